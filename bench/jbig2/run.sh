#!/usr/bin/env bash
# Decodes an A4 page at 300 and at 600 dpi, as a symbol-dictionary text page, as one
# generic region and as a halftone region, with our JBIG2 decoder and with jbig2dec
# (whole process against whole process, best of three), and prints the seconds and the
# ratio (jbig2dec time / ours: above 1 ours is faster). Goal: at least 1.5.
set -euo pipefail
: "${BUILD:?BUILD must name a build tree}"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../timing.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$BUILD/out/bin/bench_jbig2" --write "$work"

for dpi in 300 600; do
    for kind in text generic halftone; do
        ours=$(best_of_three "$BUILD/out/bin/bench_jbig2" "$work/$kind$dpi.jb2")
        peer=$(best_of_three jbig2dec -e -t pbm -o "$work/peer.pbm" /dev/null "$work/$kind$dpi.jb2")
        echo "jbig2: $kind page, $dpi dpi  ours ${ours}s  jbig2dec ${peer}s  ratio $(ratio "$peer" "$ours")"
    done
done

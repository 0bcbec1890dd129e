#!/usr/bin/env bash
# Decodes an A4 page at 300 dpi (2480x3508), once as a symbol-dictionary text page and once
# as one generic region, with our JBIG2 decoder and with jbig2dec (whole process against
# whole process, best of three), and prints the seconds and the ratio (jbig2dec time /
# ours: above 1 ours is faster). Goal: at least 0.5.
set -euo pipefail
: "${BUILD:?BUILD must name a build tree}"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../timing.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$BUILD/out/bin/bench_jbig2" --write "$work"

for kind in text generic; do
    ours=$(best_of_three "$BUILD/out/bin/bench_jbig2" "$work/$kind.jb2")
    peer=$(best_of_three jbig2dec -e -t pbm -o "$work/peer.pbm" /dev/null "$work/$kind.jb2")
    echo "jbig2: $kind page  ours ${ours}s  jbig2dec ${peer}s  ratio $(ratio "$peer" "$ours")"
done

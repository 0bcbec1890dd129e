#!/usr/bin/env bash
# Decodes an A4 page at 300 and at 600 dpi, as a symbol-dictionary text page, as one
# generic region and as a halftone region, with our JBIG2 decoder and with jbig2dec
# (whole process against whole process, best of three), and prints the seconds and the
# ratio (jbig2dec time / ours: above 1 ours is faster). Goal: at least 1.5. Both do the
# same job: decode the page and write it as a PBM, to /dev/null while timed; written to
# files once afterwards, the two pages must be byte for byte the same (else the exit
# status is 1).
set -euo pipefail
: "${BUILD:?BUILD must name a build tree}"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../timing.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ours=$BUILD/out/bin/bench_jbig2
"$ours" --write "$work"

differ=0
for dpi in 300 600; do
    for kind in text generic halftone; do
        page=$work/$kind$dpi.jb2
        t_ours=$(best_of_three "$ours" -o /dev/null "$page")
        t_peer=$(best_of_three jbig2dec -e -t pbm -o /dev/null "$page")
        "$ours" -o "$work/ours.pbm" "$page" >/dev/null
        jbig2dec -e -t pbm -o "$work/peer.pbm" "$page"
        same="pages equal"
        cmp -s "$work/ours.pbm" "$work/peer.pbm" || { same="PAGES DIFFER"; differ=1; }
        echo "jbig2: $kind page, $dpi dpi  ours ${t_ours}s  jbig2dec ${t_peer}s  ratio $(ratio "$t_peer" "$t_ours")  $same"
    done
done
exit "$differ"

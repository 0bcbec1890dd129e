#!/usr/bin/env bash
# Opens a 500-page document with object streams (made by qpdf from the writer's output),
# fetches every object and decodes every stream with the reader, and runs qpdf --check on
# the same file; prints both times and the speed ratio (above 1: the reader is faster).
set -euo pipefail
: "${BUILD:?BUILD must name a build tree}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 160x120 "plasma:fractal" -seed 7 -quality 85 "$work/page.jpg"
"$BUILD/out/bin/bench_pdfreader" --write "$work/writer.pdf" 500 "$work/page.jpg"
qpdf --object-streams=generate "$work/writer.pdf" "$work/doc.pdf"

best() {  # command...: the best of three wall-clock times
    local b=
    for _ in 1 2 3; do
        /usr/bin/time -f "%e" -o "$work/time" "$@" >/dev/null 2>&1 || true
        t=$(cat "$work/time")
        if [ -z "$b" ] || awk -v a="$t" -v b="$b" 'BEGIN { exit !(a < b) }'; then b=$t; fi
    done
    echo "$b"
}
r_s=$(best "$BUILD/out/bin/bench_pdfreader" "$work/doc.pdf")
q_s=$(best qpdf --check "$work/doc.pdf")
read -r objects streams bytes _ < <("$BUILD/out/bin/bench_pdfreader" "$work/doc.pdf")
echo "pdfreader: 500 pages, $objects objects, $streams streams, $bytes decoded bytes"
echo "pdfreader: reader $r_s s  qpdf --check $q_s s  speed ratio $(awk -v a="$r_s" -v b="$q_s" 'BEGIN { if (a == 0) a = 0.005; printf "%.2f", b / a }')"

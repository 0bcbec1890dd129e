#!/usr/bin/env bash
# The check that speed work leaves the JBIG2 decoder's output unchanged: the benchmark's
# pages, streams the jbig2_writer program makes from pictures and set text (every generic
# template, typical prediction, symbol pages arithmetic and Huffman, with and without
# globals), copies of them cut short, and the fuzz target's corpus, each decoded by
# bench_jbig2 --digest into one line of hash, byte count and name.
#   BUILD=build/release bench/jbig2/identity.sh <dir> > digests.txt   (targets bench_jbig2, jbig2_writer)
# The streams are made into <dir> on the first run and kept there, so that the digests of two
# builds (before and after a change) can be compared with diff.
set -euo pipefail
: "${BUILD:?BUILD must name a build tree}"
dir=${1:?usage: identity.sh <dir>}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mkdir -p "$dir"
if [ ! -e "$dir/.made" ]; then
    writer=$BUILD/imagepdf/readers/pdf/tools/jbig2_writer
    mkdir -p "$dir/s" "$dir/p"
    convert -size 301x217 -seed 3 plasma:fractal -colorspace gray -threshold 50% "$dir/p/plasma.pbm"
    convert -size 1203x411 -seed 7 plasma:fractal -colorspace gray -threshold 45% "$dir/p/wide.pbm"
    convert -size 1700x900 xc:white -fill black -font DejaVu-Serif -pointsize 19 \
        -annotate +20+40 "The quick brown fox jumps over the lazy dog, 0123456789." \
        -annotate +33+90 "Pack my box with five dozen liquor jugs; sphinx of black quartz." \
        -annotate +7+300 "JBIG2 symbol pages: glyphs of many widths at odd offsets." \
        -pointsize 61 -annotate +3+600 "Wide glyphs WMQ@ cross word edges" \
        -pointsize 9 -annotate +1+800 "small print, small print, small print, small print" \
        -threshold 50% "$dir/p/text.pbm"
    for pic in "$dir"/p/*.pbm; do
        p=$(basename "$pic" .pbm)
        for t in 0 1 2 3; do
            "$writer" --template "$t" "$pic" "$dir/s/$p-t$t.jb2"
            "$writer" --template "$t" --tpgdon "$pic" "$dir/s/$p-t$t-tp.jb2"
        done
        "$writer" --symbols "$pic" "$dir/s/$p-sym.jb2"
        "$writer" --symbols --huffman "$pic" "$dir/s/$p-symh.jb2"
        # With globals: the fuzz form (two bytes of globals length, globals, page).
        "$writer" --symbols "$pic" "$dir/page.tmp" "$dir/glob.tmp"
        python3 - "$dir/glob.tmp" "$dir/page.tmp" "$dir/s/$p-symg.fz" <<'PY'
import sys
g = open(sys.argv[1], 'rb').read(); p = open(sys.argv[2], 'rb').read()
open(sys.argv[3], 'wb').write(len(g).to_bytes(2, 'big') + g + p)
PY
    done
    rm -f "$dir/page.tmp" "$dir/glob.tmp"
    "$BUILD/out/bin/bench_jbig2" --write "$dir/s"
    for f in "$dir"/s/*.jb2; do
        head -c $(( $(stat -c %s "$f") * 6 / 10 )) "$f" > "${f%.jb2}-cut.jb2"
    done
    touch "$dir/.made"
fi
"$BUILD/out/bin/bench_jbig2" --digest "$dir"/s/* "$here"/../../fuzz/pdf_jbig2/corpus/* | sed "s| $dir/| |; s| $here/../../| |"

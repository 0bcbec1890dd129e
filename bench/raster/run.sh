#!/usr/bin/env bash
# Runs raster operations on a 3000x2000 BMP, whole process against whole process: the
# image library (decode, operate, encode a BMP) and ImageMagick's convert doing the same
# operation from the same file to a BMP. Prints the seconds of each (the best of three)
# and the ratio (ImageMagick's time / the library's: above 1 the library is faster).
set -euo pipefail
: "${BUILD:?BUILD must name a build tree}"
here=$(dirname "${BASH_SOURCE[0]}")
. "$here/../timing.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -seed 7 -size 3000x2000 plasma: -depth 8 -compress none bmp3:"$work/in.bmp"

timed() {  # command...: the best wall time of three runs, "-" when a run fails
    local runs=()
    for _ in 1 2 3; do
        local a b
        a=$(now)
        "$@" >/dev/null 2>&1 || { echo -; return; }
        b=$(now)
        runs+=("$(elapsed "$a" "$b")")
    done
    best "${runs[@]}"
}

echo "raster: 3000x2000 BMP in, BMP out"
for case in "rotate90:-rotate 90" "flip:-flip" "rotate30:-background white -rotate 30" \
            "half:-scale 50%" "blur5:-blur 0x2.5" "grey:-colorspace Gray"; do
    op=${case%%:*}
    peer=${case#*:}
    ours=$(timed "$BUILD/out/bin/bench_raster" "$op" "$work/in.bmp" "$work/ours.bmp")
    # shellcheck disable=SC2086  # the peer's options are words
    magick=$(timed convert "$work/in.bmp" $peer bmp3:"$work/magick.bmp")
    r=-
    [ "$ours" = - ] || [ "$magick" = - ] || r=$(ratio "$magick" "$ours")
    echo "raster: $op  library ${ours}s  ImageMagick ${magick}s  ratio $r"
done

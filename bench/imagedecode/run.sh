#!/usr/bin/env bash
# Decodes a 6000x4000 picture stored as PNG, LZW TIFF, GIF and BMP to an A4 page of
# 1240x1754 with the image library, with ImageMagick (convert -sample, the same kind of
# reduction) and with netpbm's reader of each format (full size, no reduction: pngtopam
# measures plain libpng decoding), and prints the seconds and the library's ratios
# (peer time / library time: above 1 the library is faster).
set -euo pipefail
: "${BUILD:?BUILD must name a build tree}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 1500x1000 plasma:fractal -seed 7 -resize 6000x4000! -depth 8 "$work/src.ppm"
convert "$work/src.ppm" PNG24:"$work/p.png"
convert "$work/src.ppm" -depth 8 -compress none TIFF:"$work/plain.tif"
tiffcp -c lzw "$work/plain.tif" "$work/p.tif"
convert "$work/src.ppm" -colors 256 GIF:"$work/p.gif"
convert "$work/src.ppm" -compress none bmp3:"$work/p.bmp"

seconds() {  # command...; prints the elapsed seconds, or "-" when the command fails
    if /usr/bin/time -f "%e" -o "$work/time" "$@" >/dev/null 2>&1; then cat "$work/time"; else echo -; fi
}
ratio() { [ "$1" = - ] || [ "$2" = - ] && echo - || awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

echo "imagedecode: 6000x4000 to 1240x1754"
for f in png:pngtopam tif:tifftopnm gif:giftopnm bmp:bmptopnm; do
    ext=${f%%:*}
    reader=${f#*:}
    ours=$(seconds "$BUILD/out/bin/bench_imagedecode" "$work/p.$ext" 1240 1754)
    magick=$(seconds convert "$work/p.$ext" -sample 1240x1754 ppm:"$work/m.ppm")
    netpbm=$(seconds "$reader" "$work/p.$ext")
    echo "imagedecode: $ext  library ${ours}s  ImageMagick ${magick}s (ratio $(ratio "$magick" "$ours"))  $reader ${netpbm}s (ratio $(ratio "$netpbm" "$ours"))"
done

#!/usr/bin/env bash
# Slide show: two ImageMagick pictures with a slide-in transition and a sticker, built,
# encoded, decoded and played by the slide-show host through libkrv-lib; frames through
# the transition become out/demo/slideshow/*.png for a person to look at.
set -euo pipefail
dir="$OUT/slideshow"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$dir"
convert -size 320x240 gradient:navy-orange "$work/a.png"
convert -size 320x240 plasma:fractal -seed 7 "$work/b.jpg" 2>/dev/null || convert -size 320x240 xc:teal "$work/b.jpg"
convert -size 48x48 radial-gradient:yellow-red "$work/s.png"
"$BUILD/slideshow/api/krv_make_sticker" "$work/s.alf" "$work/s.png" 320 240
classes="$BUILD/platform/hosts/slideshow/slideshowhost_java.classes:$BUILD/platform/hosts/slideshow/krvcodec_java.classes"
java -Djava.library.path="$BUILD/out/lib" -cp "$classes" slideshowhost.SlideShowHost \
    "$work" 320 240 "$work/s.alf" "$work/a.png" "$work/b.jpg" -- 1000 2500 3000 3400 3800 4200 4600 5000 2>/dev/null
for bmp in "$work"/frame-*.bmp; do
    convert "$bmp" -alpha off "$dir/$(basename "${bmp%.bmp}").png"
done
echo "slideshow: $(ls "$dir"/*.png | wc -l) frames in $dir"

#!/usr/bin/env bash
# Slide-show movie export: the host plays a two-picture content with a slide-in transition
# through libkrv-lib into raw frames, ffmpeg turns them into YUV 4:2:0, the library's
# encoder entry makes an MPEG-4 stream of them, and the host cuts that stream into the
# library's movie writer: out/demo/slideshow.mp4, read back by ffprobe and decoded by ffmpeg.
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$OUT"
convert -size 320x240 gradient:navy-orange "$work/a.png"
convert -size 320x240 plasma:fractal -seed 7 "$work/b.jpg" 2>/dev/null || convert -size 320x240 xc:teal "$work/b.jpg"
host="$BUILD/out/bin/slideshow_movie"
frames=$(cd "$work" && "$host" render "$work/frames.raw" 320 240 15 "$work/a.png" "$work/b.jpg" | cut -d' ' -f1)
ffmpeg -nostdin -v error -f rawvideo -pix_fmt bgra -s 320x240 -r 15 -i "$work/frames.raw" -vf vflip \
    -pix_fmt yuv420p -f rawvideo "$work/frames.yuv"
"$BUILD/slideshow/mp4/mp4venc" "$work/frames.yuv" "$work/show.m4v" 320 240 15 "$frames" 512 >/dev/null
"$host" mux "$work/show.m4v" "$OUT/slideshow.mp4" 320 240 15 >/dev/null
ffprobe -v error -show_entries stream=codec_tag_string,width,height,nb_frames,duration -of compact=p=0 \
    "$OUT/slideshow.mp4" | sed 's/^/slideshow.mp4: /'
decoded=$(ffmpeg -nostdin -v error -i "$OUT/slideshow.mp4" -f framemd5 - | grep -vc '^#')
echo "slideshow.mp4: ffmpeg decodes $decoded of $frames frames"
[ "$decoded" -eq "$frames" ]

#!/usr/bin/env bash
# Plays a small motion JPEG clip through the MJPEG codec body and a small MPEG-2 clip
# through the MPEG-2 body with the player stand-in, and writes the pictures as raw
# YUV 4:2:0 under $OUT/videodec/.
set -euo pipefail
out="$OUT/videodec"
mkdir -p "$out"
source=(-f lavfi -i testsrc2=size=320x240:rate=25 -frames:v 50)
ffmpeg -v error -y "${source[@]}" -c:v mjpeg -q:v 4 -pix_fmt yuvj420p -f mjpeg "$out/clip.mjpeg"
ffmpeg -v error -y "${source[@]}" -c:v mpeg2video -g 12 -bf 2 -q:v 3 -f mpeg2video "$out/clip.m2v"
for body in mjpeg:clip.mjpeg mpeg2:clip.m2v; do
    name=${body%%:*} clip=${body#*:}
    line=$("$BUILD/out/bin/bodyplayer" "$BUILD/out/lib/libzupcasterine_${name}_dl.so" "$out/$clip" \
           "$out/$name.yuv" 25 2>/dev/null)
    echo "$name: $line -> $out/$name.yuv (raw yuv420p)"
done

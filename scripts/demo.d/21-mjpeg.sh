#!/usr/bin/env bash
# Plays a small motion JPEG clip through the MJPEG codec body with the player stand-in
# and writes the pictures as raw YUV 4:2:0 under $OUT/mjpeg/.
set -euo pipefail
out="$OUT/mjpeg"
mkdir -p "$out"
clip="$out/clip.mjpeg"
ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -frames:v 50 -c:v mjpeg -q:v 4 \
       -pix_fmt yuvj420p -f mjpeg "$clip"
line=$("$BUILD/out/bin/mjpegplayer" "$BUILD/out/lib/libzupcasterine_mjpeg_dl.so" "$clip" "$out/clip.yuv" 25)
echo "mjpeg: $line -> $out/clip.yuv (raw yuv420p)"

#!/usr/bin/env bash
# Decodes one 1280x720, 300-frame MJPEG clip with the MJPEG body, with ffmpeg (one
# thread; with and without its SIMD code) and with djpeg (one process per frame), and
# prints frames per second and the body's ratio to each.
set -euo pipefail
: "${BUILD:?BUILD must name a build tree}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
clip="$work/clip.mjpeg"
ffmpeg -v error -y -f lavfi -i testsrc2=size=1280x720:rate=30 -frames:v 300 -c:v mjpeg -q:v 4 \
       -pix_fmt yuvj420p -f mjpeg "$clip"

now() { date +%s.%N; }
fps() { awk -v n="$1" -v a="$2" -v b="$3" 'BEGIN { printf "%.1f", n / (b - a) }'; }

read -r frames size secs body_fps < <("$BUILD/out/bin/bench_mjpeg" "$BUILD/out/lib/libzupcasterine_mjpeg_dl.so" "$clip")

t0=$(now); ffmpeg -v error -threads 1 -i "$clip" -f null - ; t1=$(now)
ffmpeg_fps=$(fps "$frames" "$t0" "$t1")
t0=$(now); ffmpeg -v error -cpuflags 0 -threads 1 -i "$clip" -f null - ; t1=$(now)
ffmpeg_c_fps=$(fps "$frames" "$t0" "$t1")

mkdir "$work/frames"
ffmpeg -v error -i "$clip" -c copy -f image2 "$work/frames/%04d.jpg"
t0=$(now)
for f in "$work"/frames/*.jpg; do djpeg -outfile /dev/null "$f"; done
t1=$(now)
djpeg_fps=$(fps "$frames" "$t0" "$t1")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "mjpeg: $frames frames $size"
echo "mjpeg: body                 $body_fps fps"
echo "mjpeg: ffmpeg -threads 1    $ffmpeg_fps fps   ratio body/ffmpeg $(ratio "$body_fps" "$ffmpeg_fps")"
echo "mjpeg: ffmpeg without SIMD  $ffmpeg_c_fps fps   ratio body/ffmpeg $(ratio "$body_fps" "$ffmpeg_c_fps")"
echo "mjpeg: djpeg (per process)  $djpeg_fps fps   ratio body/djpeg $(ratio "$body_fps" "$djpeg_fps")"

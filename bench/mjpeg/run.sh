#!/usr/bin/env bash
# Decodes 300-frame MJPEG clips of 1280x720 and 1920x1080 with the MJPEG body (through
# bench_mjpeg), with ffmpeg (one thread; with and without its SIMD code) and with djpeg
# (one process per frame), and prints frames per second and the body's ratio to each.
# The body and ffmpeg are timed the same way: whole processes on the same file, each
# run three times in turn, the best run counted.
set -euo pipefail
: "${BUILD:?BUILD must name a build tree}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../timing.sh"

for size in 1280x720 1920x1080; do
    clip="$work/clip-$size.mjpeg"
    ffmpeg -v error -y -f lavfi -i testsrc2=size=$size:rate=30 -frames:v 300 -c:v mjpeg -q:v 4 \
           -pix_fmt yuvj420p -f mjpeg "$clip"
    body=() ff=() ffc=()
    for run in 1 2 3; do
        t0=$(now); "$BUILD/out/bin/bench_mjpeg" "$BUILD/out/lib/libzupcasterine_mjpeg_dl.so" "$clip" >"$work/body"; t1=$(now)
        body+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')")
        t0=$(now); ffmpeg -v error -threads 1 -i "$clip" -f null - ; t1=$(now)
        ff+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')")
        t0=$(now); ffmpeg -v error -cpuflags 0 -threads 1 -i "$clip" -f null - ; t1=$(now)
        ffc+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')")
    done
    read -r frames _ < "$work/body"
    body_fps=$(fps "$frames" "$(best "${body[@]}")")
    ffmpeg_fps=$(fps "$frames" "$(best "${ff[@]}")")
    ffmpeg_c_fps=$(fps "$frames" "$(best "${ffc[@]}")")

    rm -rf "$work/frames"
    mkdir "$work/frames"
    ffmpeg -v error -i "$clip" -c copy -f image2 "$work/frames/%04d.jpg"
    t0=$(now)
    for f in "$work"/frames/*.jpg; do djpeg -outfile /dev/null "$f"; done
    t1=$(now)
    djpeg_fps=$(fps "$frames" "$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')")

    echo "mjpeg: $frames frames $size (whole processes, best of 3)"
    echo "mjpeg: body                 $body_fps fps"
    echo "mjpeg: ffmpeg -threads 1    $ffmpeg_fps fps   ratio body/ffmpeg $(ratio "$body_fps" "$ffmpeg_fps")"
    echo "mjpeg: ffmpeg without SIMD  $ffmpeg_c_fps fps   ratio body/ffmpeg $(ratio "$body_fps" "$ffmpeg_c_fps")"
    echo "mjpeg: djpeg (per process)  $djpeg_fps fps   ratio body/djpeg $(ratio "$body_fps" "$djpeg_fps")"
done

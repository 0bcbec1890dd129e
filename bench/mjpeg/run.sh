#!/usr/bin/env bash
# Decodes 300-frame MJPEG clips of 1280x720 and 1920x1080 with the MJPEG body (through
# the player stand-in), with ffmpeg (one thread; with and without its SIMD code) and with
# djpeg (one process per frame), and prints frames per second and the body's ratio to
# each. The body and ffmpeg both write every picture as raw 4:2:0 planes to /dev/null and
# are timed the same way: whole processes on the same file, each run three times in turn,
# the best run counted. The goal is 1.2 times ffmpeg -threads 1.
set -euo pipefail
: "${BUILD:?BUILD must name a build tree}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/../timing.sh"

player=("$BUILD/out/bin/bodyplayer" "$BUILD/out/lib/libzupcasterine_mjpeg_dl.so")
for size in 1280x720 1920x1080; do
    clip="$work/clip-$size.mjpeg"
    ffmpeg -v error -y -f lavfi -i testsrc2=size=$size:rate=30 -frames:v 300 -c:v mjpeg -q:v 4 \
           -pix_fmt yuvj420p -f mjpeg "$clip"
    body=$(best_of_three "${player[@]}" "$clip" /dev/null 0)
    ff=$(best_of_three ffmpeg -v error -threads 1 -i "$clip" -f rawvideo -y /dev/null)
    ffc=$(best_of_three ffmpeg -v error -cpuflags 0 -threads 1 -i "$clip" -f rawvideo -y /dev/null)
    "${player[@]}" "$clip" /dev/null 0 >"$work/body"
    read -r _ _ _ frames _ < "$work/body"
    body_fps=$(fps "$frames" "$body")
    ffmpeg_fps=$(fps "$frames" "$ff")
    ffmpeg_c_fps=$(fps "$frames" "$ffc")

    rm -rf "$work/frames"
    mkdir "$work/frames"
    ffmpeg -v error -i "$clip" -c copy -f image2 "$work/frames/%04d.jpg"
    t0=$(now)
    for f in "$work"/frames/*.jpg; do djpeg -outfile /dev/null "$f"; done
    t1=$(now)
    djpeg_fps=$(fps "$frames" "$(elapsed "$t0" "$t1")")

    echo "mjpeg: $frames frames $size (raw planes to /dev/null, whole processes, best of 3)"
    echo "mjpeg: body                 $body_fps fps"
    echo "mjpeg: ffmpeg -threads 1    $ffmpeg_fps fps   ratio body/ffmpeg $(ratio "$body_fps" "$ffmpeg_fps")"
    echo "mjpeg: ffmpeg without SIMD  $ffmpeg_c_fps fps   ratio body/ffmpeg $(ratio "$body_fps" "$ffmpeg_c_fps")"
    echo "mjpeg: djpeg (per process)  $djpeg_fps fps   ratio body/djpeg $(ratio "$body_fps" "$djpeg_fps")"
    goal "mjpeg $size ratio body/ffmpeg -threads 1" "$(ratio "$body_fps" "$ffmpeg_fps")" 1.2
done

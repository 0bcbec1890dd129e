#!/usr/bin/env bash
# Decodes long-GOP MPEG-2 streams (1920x1080 and 720x576, 25 fps, I/P/B pictures, GOP 15)
# with the MPEG-2 body through the player stand-in and with ffmpeg on one thread (with
# and without its SIMD code). Both write every picture as raw 4:2:0 video to /dev/null,
# so each pays for handing out the same planes. Whole processes on the same file, each
# run three times in turn, the best run counted; frames per second and the body's ratio
# are printed, the 1080p ratio against the goal of 1.
set -euo pipefail
: "${BUILD:?BUILD must name a build tree}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/../timing.sh"

for spec in 1920x1080:15M:200 720x576:5M:300; do
    IFS=: read -r size rate count <<< "$spec"
    clip="$work/s-$size.m2v"
    ffmpeg -v error -y -f lavfi -i testsrc2=size=$size:rate=25 -frames:v "$count" \
           -c:v mpeg2video -g 15 -bf 2 -b:v "$rate" -maxrate "$rate" -bufsize 9M -f mpeg2video "$clip"
    body=$(best_of_three "$BUILD/out/bin/bodyplayer" "$BUILD/out/lib/libzupcasterine_mpeg2_dl.so" "$clip" /dev/null 0)
    ff=$(best_of_three ffmpeg -v error -threads 1 -i "$clip" -f rawvideo -pix_fmt yuv420p -y /dev/null)
    ffc=$(best_of_three ffmpeg -v error -cpuflags 0 -threads 1 -i "$clip" -f rawvideo -pix_fmt yuv420p -y /dev/null)
    "$BUILD/out/bin/bodyplayer" "$BUILD/out/lib/libzupcasterine_mpeg2_dl.so" "$clip" /dev/null 0 >"$work/body"
    read -r _ _ _ frames _ < "$work/body"
    body_fps=$(fps "$frames" "$body")
    ffmpeg_fps=$(fps "$frames" "$ff")
    ffmpeg_c_fps=$(fps "$frames" "$ffc")
    echo "mpeg2: $frames frames $size (raw video to /dev/null, whole processes, best of 3)"
    echo "mpeg2: body                 $body_fps fps"
    echo "mpeg2: ffmpeg -threads 1    $ffmpeg_fps fps   ratio body/ffmpeg $(ratio "$body_fps" "$ffmpeg_fps")"
    echo "mpeg2: ffmpeg without SIMD  $ffmpeg_c_fps fps   ratio body/ffmpeg $(ratio "$body_fps" "$ffmpeg_c_fps")"
    if [ "$size" = 1920x1080 ]; then goal "mpeg2 1080p ratio body/ffmpeg -threads 1" "$(ratio "$body_fps" "$ffmpeg_fps")" 1; fi
done

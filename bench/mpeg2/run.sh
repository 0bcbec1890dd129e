#!/usr/bin/env bash
# Decodes a 300-frame 720x576 25 fps MPEG-2 stream with the MPEG-2 body (through the
# player stand-in, pictures written to /dev/null) and with ffmpeg on one thread (with
# and without its SIMD code), and prints frames per second and the body's ratio to each.
# All are timed the same way: whole processes on the same file, each run three times in
# turn, the best run counted.
set -euo pipefail
: "${BUILD:?BUILD must name a build tree}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/../timing.sh"

clip="$work/s.m2v"
ffmpeg -v error -y -f lavfi -i testsrc2=size=720x576:rate=25 -frames:v 300 \
       -c:v mpeg2video -g 12 -bf 2 -q:v 3 -f mpeg2video "$clip"
body=() ff=() ffc=()
for run in 1 2 3; do
    t0=$(now)
    "$BUILD/out/bin/bodyplayer" "$BUILD/out/lib/libzupcasterine_mpeg2_dl.so" "$clip" /dev/null 0 \
        >"$work/body" 2>/dev/null
    t1=$(now); body+=("$(elapsed "$t0" "$t1")")
    t0=$(now); ffmpeg -v error -threads 1 -i "$clip" -f null - ; t1=$(now)
    ff+=("$(elapsed "$t0" "$t1")")
    t0=$(now); ffmpeg -v error -cpuflags 0 -threads 1 -i "$clip" -f null - ; t1=$(now)
    ffc+=("$(elapsed "$t0" "$t1")")
done
read -r _ frames _ < "$work/body"
body_fps=$(fps "$frames" "$(best "${body[@]}")")
ffmpeg_fps=$(fps "$frames" "$(best "${ff[@]}")")
ffmpeg_c_fps=$(fps "$frames" "$(best "${ffc[@]}")")
echo "mpeg2: $frames frames 720x576 (whole processes, best of 3)"
echo "mpeg2: body                 $body_fps fps"
echo "mpeg2: ffmpeg -threads 1    $ffmpeg_fps fps   ratio body/ffmpeg $(ratio "$body_fps" "$ffmpeg_fps")"
echo "mpeg2: ffmpeg without SIMD  $ffmpeg_c_fps fps   ratio body/ffmpeg $(ratio "$body_fps" "$ffmpeg_c_fps")"

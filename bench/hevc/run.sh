#!/usr/bin/env bash
# Decodes a 300-frame 1920x1080 25 fps HEVC clip (libx265, in MP4) with the HEVC body over
# the platform's component (through the player stand-in, pictures written to /dev/null)
# and with ffmpeg on one thread, and prints frames per second and the body's ratio.
# Both are timed the same way: whole processes on the same file, each run three times in
# turn, the best run counted. The component decodes with libavcodec on one thread too, so
# the ratio shows what the body's buffer plumbing costs.
set -euo pipefail
: "${BUILD:?BUILD must name a build tree}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/../timing.sh"

clip="$work/clip.mp4"
ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v 300 \
       -c:v libx265 -preset ultrafast -x265-params log-level=error "$clip"
body=() ff=()
for run in 1 2 3; do
    t0=$(now)
    "$BUILD/out/bin/bodyplayer" "$BUILD/out/lib/libzupcasterine_qze_hevc_dl.so" "$clip" /dev/null 0 \
        >"$work/body" 2>/dev/null
    t1=$(now); body+=("$(elapsed "$t0" "$t1")")
    t0=$(now); ffmpeg -v error -threads 1 -i "$clip" -f null - ; t1=$(now)
    ff+=("$(elapsed "$t0" "$t1")")
done
read -r _ frames _ decoded _ < "$work/body"
[ "$decoded" = "$frames" ] || { echo "hevc: the body decoded $decoded of $frames frames"; exit 1; }
body_fps=$(fps "$frames" "$(best "${body[@]}")")
ffmpeg_fps=$(fps "$frames" "$(best "${ff[@]}")")
echo "hevc: $frames frames 1920x1080 (whole processes, best of 3)"
echo "hevc: body               $body_fps fps"
echo "hevc: ffmpeg -threads 1  $ffmpeg_fps fps   ratio body/ffmpeg $(ratio "$body_fps" "$ffmpeg_fps")"

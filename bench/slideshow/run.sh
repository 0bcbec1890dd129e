#!/usr/bin/env bash
# Frames per second of KRV_GetFrame at 640x480 through a transition (bench_slideshow,
# against libkrv-lib) beside ffmpeg's xfade doing the same job on the same two pictures
# given as raw BGRA (one thread, looped input, output discarded). Both are timed the
# same way: whole processes, each run three times in turn, the best run counted.
set -euo pipefail
: "${BUILD:?BUILD must name a build tree}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../timing.sh"

frames=2000
convert -size 640x480 gradient:navy-orange "$work/a.png"
convert -size 640x480 plasma:fractal -seed 7 "$work/b.png"
for p in a b; do convert "$work/$p.png" -depth 8 "bgra:$work/$p.raw"; done
raw=(-f rawvideo -pix_fmt bgra -s 640x480 -framerate 100 -stream_loop -1)
span=$(awk -v n="$frames" 'BEGIN { print n / 100 }')

# Transition id and the xfade transition that does the same.
while read -r effect xfade; do
    krv=() ff=()
    for run in 1 2 3; do
        t0=$(now)
        "$BUILD/out/bin/bench_slideshow" "$work/a.png" "$work/b.png" "$effect" "$frames" >/dev/null
        t1=$(now)
        krv+=("$(elapsed "$t0" "$t1")")
        t0=$(now)
        ffmpeg -nostdin -v error -threads 1 -filter_threads 1 "${raw[@]}" -i "$work/a.raw" "${raw[@]}" -i "$work/b.raw" \
            -filter_complex "[0:v][1:v]xfade=transition=$xfade:duration=$span:offset=0" \
            -frames:v "$frames" -f null -
        t1=$(now)
        ff+=("$(elapsed "$t0" "$t1")")
    done
    krv_fps=$(fps "$frames" "$(best "${krv[@]}")")
    ff_fps=$(fps "$frames" "$(best "${ff[@]}")")
    echo "slideshow: $effect $krv_fps fps, ffmpeg xfade $xfade $ff_fps fps, ratio krv/ffmpeg $(ratio "$krv_fps" "$ff_fps") (640x480, $frames frames, best of 3)"
done <<'LIST'
T000000050 slideright
T000000220 fade
T000000200 fadeblack
T000000201 fadewhite
LIST

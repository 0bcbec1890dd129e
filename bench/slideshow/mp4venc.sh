#!/usr/bin/env bash
# The library's raw-video encoder entry (mp4venc) beside ffmpeg's libxvid (the same codec
# library) on the same YUV 4:2:0 frames at the same bit rate, one thread each: frames per
# second (best of three whole runs), the speed ratio, and each stream's PSNR against the
# frames. Goal: a ratio of 1 or more at equal or better PSNR.
set -euo pipefail
: "${BUILD:?BUILD must name a build tree}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/../timing.sh"

frames=300 kbits=512
ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=640x480:rate=15 -frames:v "$frames" -pix_fmt yuv420p -f rawvideo \
    "$work/in.yuv"
raw=(-f rawvideo -pix_fmt yuv420p -s 640x480 -r 15)
krv_t=$(best_of_three "$BUILD/slideshow/mp4/mp4venc" "$work/in.yuv" "$work/krv.m4v" 640 480 15 "$frames" "$kbits")
ff_t=$(best_of_three ffmpeg -nostdin -v error -y -threads 1 "${raw[@]}" -i "$work/in.yuv" -c:v libxvid -threads 1 \
    -b:v $((kbits * 1024)) -f m4v "$work/ff.m4v")
psnr() {
    ffmpeg -nostdin -f m4v -i "$1" "${raw[@]}" -i "$work/in.yuv" -lavfi psnr -f null - 2>&1 |
        sed -n 's/.*average:\([0-9.inf]*\).*/\1/p'
}
krv_fps=$(fps "$frames" "$krv_t")
ff_fps=$(fps "$frames" "$ff_t")
echo "mp4venc: $krv_fps fps, PSNR $(psnr "$work/krv.m4v") dB, $(stat -c %s "$work/krv.m4v") bytes;" \
    "ffmpeg libxvid $ff_fps fps, PSNR $(psnr "$work/ff.m4v") dB, $(stat -c %s "$work/ff.m4v") bytes;" \
    "ratio mp4venc/ffmpeg $(ratio "$krv_fps" "$ff_fps") (640x480, $frames frames, $kbits kbit/s, goal >= 1)"

#!/usr/bin/env bash
# Demultiplexing speed: packets per second through the broadcast-player stand-in against
# `ffmpeg -i rec.ts -c copy -copyinkf -f null -` (which copies the video from its first
# packet, as the player does) on the same 100 MB T-DMB recording. Whole processes, each
# run three times in turn, the best run counted; the goal is 5 times ffmpeg's rate.
set -euo pipefail
: "${BUILD:?BUILD must name a build tree}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/../timing.sh"

ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -t 10 -c:v libx264 -bf 0 -g 25 \
    -b:v 2M -pix_fmt yuv420p -f h264 "$work/clip.h264"
"$BUILD/out/bin/tdmb_mux" "$work/clip.h264" "$work/probe.ts" >/dev/null
size=$(stat -c %s "$work/probe.ts")
repeat=$(( (100 * 1000 * 1000 + size - 1) / size ))
"$BUILD/out/bin/tdmb_mux" --repeat "$repeat" "$work/clip.h264" "$work/rec.ts" >/dev/null
packets=$(( $(stat -c %s "$work/rec.ts") / 188 ))

ours=$(best_of_three "$BUILD/out/bin/dmbplayer" --quiet "$work/rec.ts" /dev/null)
theirs=$(best_of_three ffmpeg -v quiet -i "$work/rec.ts" -c copy -copyinkf -f null - </dev/null)
echo "recording: $packets packets ($(( packets * 188 / 1000000 )) MB)"
echo "dmbplayer: $(fps "$packets" "$ours") packets/s ($ours s)"
echo "ffmpeg -c copy -copyinkf -f null: $(fps "$packets" "$theirs") packets/s ($theirs s)"
goal "dmb ratio dmbplayer/ffmpeg" "$(ratio "$theirs" "$ours")" 5

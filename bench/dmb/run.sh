#!/usr/bin/env bash
# Demultiplexing speed: packets per second through the broadcast-player stand-in against
# `ffmpeg -i rec.ts -c copy -copyinkf -f null -` (which copies the video from its first
# packet, as the player does) on the same 100 MB T-DMB recording, in one run.
set -euo pipefail
BUILD=${BUILD:-build/release}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -t 10 -c:v libx264 -bf 0 -g 25 \
    -b:v 2M -pix_fmt yuv420p -f h264 "$work/clip.h264"
repeat=1
"$BUILD/out/bin/tdmb_mux" "$work/clip.h264" "$work/probe.ts" >/dev/null
size=$(stat -c %s "$work/probe.ts")
repeat=$(( (100 * 1000 * 1000 + size - 1) / size ))
"$BUILD/out/bin/tdmb_mux" --repeat "$repeat" "$work/clip.h264" "$work/rec.ts" >/dev/null
packets=$(( $(stat -c %s "$work/rec.ts") / 188 ))

now() { date +%s.%N; }
t0=$(now)
"$BUILD/out/bin/dmbplayer" --quiet "$work/rec.ts" /dev/null >/dev/null 2>&1
t1=$(now)
ffmpeg -v quiet -i "$work/rec.ts" -c copy -copyinkf -f null - </dev/null
t2=$(now)

python3 - "$packets" "$t0" "$t1" "$t2" <<'PY'
import sys
packets = int(sys.argv[1])
t0, t1, t2 = map(float, sys.argv[2:])
ours, theirs = packets / (t1 - t0), packets / (t2 - t1)
print(f"recording: {packets} packets ({packets * 188 / 1e6:.0f} MB)")
print(f"dmbplayer: {ours:,.0f} packets/s ({t1 - t0:.2f} s)")
print(f"ffmpeg -c copy -copyinkf -f null: {theirs:,.0f} packets/s ({t2 - t1:.2f} s)")
print(f"ratio (dmbplayer / ffmpeg): {ours / theirs:.2f}")
PY

#!/usr/bin/env bash
# libzoomaudio on 60 s of 48 kHz stereo (noise plus a tone, the right channel 11 samples
# late) on one core: the real-time factor per mode (the zoom, mode 7, is held to 400x),
# and callgrind's instructions per stereo frame, from the difference between a 3 s and a
# 1 s run so the one-time build of the chains drops out. The factor depends on the machine
# and its load; the instruction count does not.
set -euo pipefail
: "${BUILD:?BUILD must name the release build folder}"
bench="$BUILD/bench/audiozoom/audiozoom_bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_input() {  # seconds file
    sox -D -n -r 48000 -b 16 -e signed-integer -c 2 -t raw "$2" \
        synth "$1" whitenoise gain -30 synth "$1" sine mix 700 gain -3 remix 1 1 delay 0 11s
}
make_input 60 "$work/60s.raw"
source "$(dirname "${BASH_SOURCE[0]}")/../timing.sh"
for mode in 7 4 5 1; do
    taskset -c 0 "$bench" "$work/60s.raw" "$mode" 1 45 | tee "$work/mode-$mode"
done
goal "audiozoom mode 7 real-time factor" \
    "$(sed -n 's/.* \([0-9.]*\)x real time/\1/p' "$work/mode-7")" 400

if command -v valgrind >/dev/null; then
    make_input 1 "$work/1s.raw"
    make_input 3 "$work/3s.raw"
    ir() {
        valgrind --tool=callgrind --callgrind-out-file=/dev/null "$bench" "$1" 7 1 45 2>&1 >/dev/null |
            sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
    }
    a=$(ir "$work/1s.raw")
    b=$(ir "$work/3s.raw")
    # sox's delay adds 11 frames to each file, the same to both.
    echo "mode 7: $(( (b - a) / 96000 )) instructions per stereo frame (callgrind)"
fi

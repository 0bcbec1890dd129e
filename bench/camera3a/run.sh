#!/usr/bin/env bash
# Camera 3A per-frame cost: the framework alone (null modules) and the AE pieces called
# directly (metering, convergence, program, device, flicker, LED estimate), then the camera-layer
# stand-in over 1,000 rendered frames with every module real (AE with flicker control and
# the LED monitor, AWB, scene, shading and level);
# wall time per AlAisMainProc and, under callgrind when present, instructions per frame.
set -euo pipefail
exe="$BUILD/bench/camera3a/bench_camera3a"
"$exe"
if command -v valgrind >/dev/null; then
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$exe" 2>&1 \
        | awk '/Collected/ {printf "callgrind: %d instructions for start-up, init and 1,000 frames (at most %d a frame)\n", $4, $4 / 1000}' || true
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root="$(dirname "${BASH_SOURCE[0]}")/../.."
/usr/bin/python3 "$root/camera3a/tools/scene.py" --cct 2800 --to 6500 --step-at 300 --frames 1000 --vignette 0.3 \
    --out "$work/frames.stats"
/usr/bin/python3 "$root/camera3a/tools/tuning_writer.py" "$work"
hal="$BUILD/out/bin/camera_hal"
"$hal" 1000 "$work/log" "$work/frames.stats" "$work" \
    | sed -n 's/.*; \(.*\) us per AlAisMainProc/with AE, flicker, AWB, scene, shading, level: \1 us per frame; goal 1000 us; ratio /p' \
    | awk '{print $0 sprintf("%.4f", $8 / 1000)}'
if command -v valgrind >/dev/null; then
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$hal" 1000 "$work/log" "$work/frames.stats" "$work" 2>&1 \
        | awk '/Collected/ {printf "callgrind: %d instructions for camera_hal over 1,000 frames (at most %d a frame)\n", $4, $4 / 1000}' || true
fi

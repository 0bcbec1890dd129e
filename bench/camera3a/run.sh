#!/usr/bin/env bash
# Camera 3A per-frame cost: wall time, and instructions under callgrind when present.
set -euo pipefail
exe="$BUILD/bench/camera3a/bench_camera3a"
"$exe"
if command -v valgrind >/dev/null; then
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$exe" 2>&1 \
        | awk '/Collected/ {printf "callgrind: %d instructions for start-up, init and 1,000 frames (at most %d a frame)\n", $4, $4 / 1000}'
fi

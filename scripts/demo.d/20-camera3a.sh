#!/usr/bin/env bash
# Camera 3A: the camera-layer stand-in runs 240 frames through libcamera3a_core.so.
set -euo pipefail
"$BUILD/out/bin/camera_hal" 240 "$OUT/camera3a.log" | sed 's/^/camera3a: /'
echo "camera3a: log buffer in $OUT/camera3a.log ($(head -c 4 "$OUT/camera3a.log")...$(tail -c 4 "$OUT/camera3a.log"))"

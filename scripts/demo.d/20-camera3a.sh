#!/usr/bin/env bash
# Camera 3A: the camera-layer stand-in runs 240 rendered frames, the illuminant stepping
# from 2,800 K to 6,500 K, through libcamera3a_core.so.
set -euo pipefail
/usr/bin/python3 camera3a/tools/scene.py --cct 2800 --to 6500 --step-at 60 --frames 240 \
    --out "$OUT/camera3a.stats"
"$BUILD/out/bin/camera_hal" 240 "$OUT/camera3a.log" "$OUT/camera3a.stats" | sed 's/^/camera3a: /'
echo "camera3a: log buffer in $OUT/camera3a.log ($(head -c 4 "$OUT/camera3a.log")...$(tail -c 4 "$OUT/camera3a.log"))"

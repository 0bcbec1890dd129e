#!/usr/bin/env bash
# T-DMB playback: an x264 clip (QCIF, 2 s) wrapped into a recording with ER BSAC audio
# frames, played by the broadcast-player stand-in; prints the decoder configuration and
# the first frames, and compares the Annex B output with FFmpeg's extraction.
set -euo pipefail
dir="$OUT/dmb"
mkdir -p "$dir"
ffmpeg -v error -y -f lavfi -i testsrc=size=qcif:rate=25 -t 2 -c:v libx264 -bf 0 -g 25 \
    -pix_fmt yuv420p -f h264 "$dir/clip.h264"
"$BUILD/out/bin/tdmb_mux" "$dir/clip.h264" "$dir/recording.ts" >/dev/null
"$BUILD/out/bin/dmbplayer" "$dir/recording.ts" "$dir/video.h264" 2>/dev/null >"$dir/player.txt"
head -n 4 "$dir/player.txt"
tail -n 1 "$dir/player.txt"
ffmpeg -v quiet -y -i "$dir/recording.ts" -map 0:v -c:v copy -copyinkf -f h264 "$dir/ffmpeg.h264"
# FFmpeg's output also holds the parameter sets before the first IDR, which the player
# stream starts after.
if python3 - "$dir/ffmpeg.h264" "$dir/video.h264" <<'PY'
import sys
ref = open(sys.argv[1], 'rb').read()
ours = open(sys.argv[2], 'rb').read()
sys.exit(0 if len(ours) > 0 and ref.find(ours) >= 0 else 1)
PY
then
    echo "dmb: video.h264 ($(stat -c %s "$dir/video.h264") bytes) equals ffmpeg's extraction from the first IDR"
else
    echo "dmb: video.h264 differs from ffmpeg's extraction"
    exit 1
fi

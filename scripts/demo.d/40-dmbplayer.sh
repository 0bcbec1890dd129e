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
# The player hands over the parameter sets and the coded pictures; FFmpeg's output also
# holds x264's SEI message, which the comparison leaves out.
if python3 - "$dir/ffmpeg.h264" "$dir/video.h264" <<'PY'
import re, sys
def without_sei(data):
    starts = [m.start() for m in re.finditer(b'\x00\x00\x00\x01', data)]
    units = [data[a:b] for a, b in zip(starts, starts[1:] + [len(data)])]
    return b''.join(u for u in units if u[4] & 0x1f != 6)
ref = without_sei(open(sys.argv[1], 'rb').read())
ours = open(sys.argv[2], 'rb').read()
sys.exit(0 if len(ours) > 0 and ours == ref else 1)
PY
then
    echo "dmb: video.h264 ($(stat -c %s "$dir/video.h264") bytes) equals ffmpeg's extraction without its SEI"
else
    echo "dmb: video.h264 differs from ffmpeg's extraction"
    exit 1
fi

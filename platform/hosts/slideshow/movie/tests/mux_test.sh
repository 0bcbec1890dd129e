#!/usr/bin/env bash
# The movie export's mux step on a 640x480 stream that ffmpeg encodes: ffprobe must see the
# pictures' 4:3 shape and the movie's length in the header.
set -euo pipefail
host="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
ffmpeg -nostdin -v error -f lavfi -i testsrc=size=640x480:rate=15 -t 2 -c:v libxvid -bf 0 -f m4v "$work/show.m4v"
"$host" mux "$work/show.m4v" "$work/show.mp4" 640 480 15 >/dev/null
probe=$(ffprobe -v error -show_entries stream=width,height,display_aspect_ratio,nb_frames:format=duration \
    -of default=noprint_wrappers=1 "$work/show.mp4")
echo "$probe"
grep -qx 'display_aspect_ratio=4:3' <<<"$probe"
grep -qx 'nb_frames=30' <<<"$probe"
# 30 frames of 1000 / 15 = 66 ms.
grep -qx 'duration=1.980000' <<<"$probe"
# The header itself, not a length ffprobe works out from the track: mvhd timescale and duration.
python3 - "$work/show.mp4" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
at = data.index(b'mvhd')
timescale, duration = struct.unpack('>II', data[at + 16:at + 24])
print('mvhd', timescale, duration)
sys.exit(0 if (timescale, duration) == (1000, 1980) else 1)
PY

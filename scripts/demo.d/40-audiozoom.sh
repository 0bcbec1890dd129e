#!/usr/bin/env bash
# Audio zoom: sox makes 2 s of noise from the left (the right microphone 11 samples late);
# the recording-stack stand-in runs it through the left and centre steering and the zoom
# through libzoomaudio.so. The left chain keeps the source, the centre chain suppresses it.
set -euo pipefail
sox -D -n -r 48000 -b 16 -e signed-integer -c 2 -t raw "$OUT/audiozoom_in.raw" \
    synth 2 whitenoise gain -40 remix 1 1 delay 0 11s
run() {  # name mode region range
    "$BUILD/out/bin/recorder" "$OUT/audiozoom_in.raw" "$OUT/audiozoom_$1.raw" "$2" "$3" "$4" |
        sed "s/^/audiozoom $1: /"
    sox -r 48000 -b 16 -e signed-integer -c 2 -t raw "$OUT/audiozoom_$1.raw" "$OUT/audiozoom_$1.wav"
    rm -f "$OUT/audiozoom_$1.raw"
}
run left 4 1 0
run centre 5 3 0
run zoom 7 3 30
rm -f "$OUT/audiozoom_in.raw"

#!/usr/bin/env bash
# Ten minutes of sox-made 16 kHz audio through zqvRecogPipe on one core, with the test
# model and with a random 40-256-300 network of a language pack's size: the real-time
# factor against the audio's own duration (goal: 50x with the large network), and
# callgrind's instructions per frame from a 20 s run less a run of no audio.
set -euo pipefail
: "${BUILD:?BUILD must name a build tree}"
source "$(dirname "${BASH_SOURCE[0]}")/../timing.sh"
bin="$BUILD/out/bin/bench_phrasespot"
models="$BUILD/phrasespot/test_models"
ir() {  # instructions callgrind counts for one run
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$bin" "$models" "$@" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
for net in small large; do
    arg=""; [ "$net" = large ] && arg=large
    line=$(taskset -c 0 "$bin" "$models" 600 $arg)
    echo "$net network: $line"
    frames=$(echo "$line" | awk '{print $2}')
    full=$(ir 20 $arg); none=$(ir 0 $arg)
    echo "$net network: $(awk -v a="$full" -v b="$none" 'BEGIN { printf "%.0f", (a - b) / 2000 }') instructions per frame"
done
# The trained models on held-out voices and texts, clean and in noise, beside pocketsphinx.
/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/heldout.py" --build "$BUILD"

#!/usr/bin/env bash
# Time to first sound of the speech plug-in (bench_speech_latency: the real plug-in with
# the US voice our voice builder trained) beside espeak-ng --stdout
# on the same text: each a whole process, from its start to the first byte it writes,
# best of five. The plug-in's in-process figures (first callback after synthesizeText,
# callback spacing) are printed too.
set -euo pipefail
: "${BUILD:?BUILD must name a build tree}"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../timing.sh"
source "$here/../speech_voice.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_us_voice "$work"
text="The quick brown fox jumps over the lazy dog. It was a bright cold day in April. \
Every program needs a careful test. The weather will be fine tomorrow morning."

# Seconds from the start of the command to the first byte it writes on standard output.
first_byte() {
    local t0
    t0=$(now)
    "$@" | { head -c 1 >/dev/null; now >"$work/first"; cat >/dev/null; }
    elapsed "$t0" "$(cat "$work/first")"
}

ours=() theirs=()
for run in 1 2 3 4 5; do
    ours+=("$(first_byte "$BUILD/out/bin/bench_speech_latency" "$BUILD/out/lib/libspeechplugin.so" "$work" "$text" 2>"$work/figures")")
    theirs+=("$(first_byte espeak-ng --stdout -v en-us "$text")")
done
cat "$work/figures"
a=$(best "${ours[@]}") b=$(best "${theirs[@]}")
echo "speech_latency: plug-in first sound after $(awk -v s="$a" 'BEGIN { printf "%.3f", s }') s, espeak-ng $(awk -v s="$b" 'BEGIN { printf "%.3f", s }') s, ratio plug-in/espeak-ng $(ratio "$a" "$b") (best of 5; goal: plug-in within 0.36 s)"

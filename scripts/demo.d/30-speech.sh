#!/usr/bin/env bash
# US English speech: a paragraph spoken by the real plug-in under the text-to-speech
# service host, with the US voice the voice builder trained into the build tree; prints
# the wave's duration and what a recogniser (pocketsphinx) hears in it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../bench/speech_voice.sh"
dir="$OUT/speech"
mkdir -p "$dir"
make_us_voice "$dir/device"
text="The weather is nice today. Please call me when you get home. \
We went to the beach last summer, and the children played in the sand all afternoon."
wav="$OUT/speech_en_us.wav"
DEVICE_ROOT="$dir/device" "$BUILD/out/bin/ttsservice" "$BUILD/out/lib/libspeechplugin.so" \
    eng USA FEMALE1 100 100 "$text" "$wav" >/dev/null
echo "speech: $wav, $(soxi -D "$wav") s at $(soxi -r "$wav") Hz"
sox "$wav" -r 16000 "$dir/speech_16k.wav"
echo "speech: heard \"$(pocketsphinx_continuous -infile "$dir/speech_16k.wav" -logfn /dev/null | tr '\n' ' ' | sed 's/ *$//')\""

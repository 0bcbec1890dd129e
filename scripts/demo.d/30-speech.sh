#!/usr/bin/env bash
# US and UK English speech: a paragraph spoken by the real plug-in under the
# text-to-speech service host, with the voices the voice builder trained into the build
# tree; prints each wave's duration and what a recogniser (pocketsphinx) hears in it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../bench/speech_voice.sh"
dir="$OUT/speech"
mkdir -p "$dir"
make_us_voice "$dir/device"
make_uk_voice "$dir/device"
text="The weather is nice today. Please call me when you get home. \
We went to the beach last summer, and the children played in the sand all afternoon."
say() {  # country variant wave
    DEVICE_ROOT="$dir/device" "$BUILD/out/bin/ttsservice" "$BUILD/out/lib/libspeechplugin.so" \
        eng "$1" "$2" 100 100 "$text" "$3" >/dev/null
    echo "speech: $3, $(soxi -D "$3") s at $(soxi -r "$3") Hz"
    sox -R "$3" -r 16000 "$dir/speech_16k.wav"
    echo "speech: heard \"$(pocketsphinx_continuous -infile "$dir/speech_16k.wav" -logfn /dev/null | tr '\n' ' ' | sed 's/ *$//')\""
}
say USA FEMALE1 "$OUT/speech_en_us.wav"
say USA "" "$OUT/speech_en_us_default.wav"
say GBR "" "$OUT/speech_en_gb.wav"

#!/usr/bin/env bash
# Real-time factor of the speech plug-in (bench_speech_rtf, its whole-text entry) and of
# unit selection (unitsel_say) beside espeak-ng on the same English text of over five
# minutes of speech, each a whole process timed the same way, best of three. The plug-in
# speaks with the US voice our voice builder trained; unitsel_say takes its targets from
# that voice and its units from the unit voice our unit-voice builder made.
set -euo pipefail
: "${BUILD:?BUILD must name a build tree}"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../timing.sh"
source "$here/../speech_voice.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_us_voice "$work"
# The GPL's first 1,440 words in pieces of 40 (every stage reads its input to the end).
tr -s ' \n\t' '   ' </usr/share/common-licenses/GPL-3 | tr -cd 'A-Za-z0-9 .,;:()\n-' \
    | awk '{ for (i = 1; i <= NF && n < 1440; ++i) { printf "%s ", $i; if (++n % 40 == 0) printf "\n" } }' >"$work/text.txt"

units_dir="$BUILD/speech/unitsel/tools/unit_voice_builder"
voices="$work/system/tts/lang_zirovev"
ours=() units=() theirs=() speech=0 unit_speech=0
for run in 1 2 3; do
    t0=$(now)
    speech=$(DEVICE_ROOT="$work" "$BUILD/out/bin/bench_speech_rtf" "$BUILD/out/lib/libspeechplugin.so" "$work/text.txt" "$work")
    t1=$(now)
    ours+=("$(elapsed "$t0" "$t1")")
    t0=$(now)
    unit_speech=$("$BUILD/speech/unitsel/tools/unitsel_say" "$voices/us_dic.dat" "$voices/us_zq2.dat" "$units_dir" "$work/text.txt" "$work/units.wav")
    t1=$(now)
    units+=("$(elapsed "$t0" "$t1")")
    t0=$(now)
    espeak-ng -v en-us -w "$work/espeak.wav" -f "$work/text.txt"
    t1=$(now)
    theirs+=("$(elapsed "$t0" "$t1")")
done
espeak_speech=$(soxi -D "$work/espeak.wav")
ours_rtf=$(fps "$speech" "$(best "${ours[@]}")")
theirs_rtf=$(fps "$espeak_speech" "$(best "${theirs[@]}")")
units_rtf=$(fps "$unit_speech" "$(best "${units[@]}")")
echo "speech_rtf: unit selection ${units_rtf}x real time (${unit_speech} s of speech), espeak-ng ${theirs_rtf}x (${espeak_speech} s), ratio unit selection/espeak-ng $(ratio "$units_rtf" "$theirs_rtf") (best of 3)"
echo "speech_rtf: plug-in ${ours_rtf}x real time (${speech} s of speech), espeak-ng ${theirs_rtf}x (${espeak_speech} s), ratio plug-in/espeak-ng $(ratio "$ours_rtf" "$theirs_rtf") (best of 3)"

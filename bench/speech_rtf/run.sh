#!/usr/bin/env bash
# Real-time factor of the speech plug-in and of unit selection (unitsel_say) beside flite
# (kal16) and espeak-ng on the same English text of over five minutes of speech, each a
# whole process timed the same way, best of three: wall-clock and CPU (user + system)
# real-time factors and peak memory. The plug-in speaks with the US voice our voice
# builder trained, through synthesizeText to a reader that takes each chunk at once
# ("stream", as a host does) and through its whole-text entry ("file");
# unitsel_say takes its targets from that voice and its units from the unit voice our
# unit-voice builder made.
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
# name speech-seconds-command... : runs the command three times under GNU time; prints the
# wall and CPU real-time factors of the fastest run and the largest peak memory. The
# command's standard output is the seconds of speech when speech-seconds is "-", else
# speech-seconds names the wave whose length it is.
measure() {
    local name="$1" speech="$2" best_wall="" cpu="" peak=0 out wall user sys rss
    shift 2
    for run in 1 2 3; do
        out=$(/usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@")
        read -r wall user sys rss <"$work/time"
        if [ -z "$best_wall" ] || awk -v a="$wall" -v b="$best_wall" 'BEGIN { exit !(a < b) }'; then
            best_wall=$wall cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')
        fi
        [ "$rss" -gt "$peak" ] && peak=$rss
    done
    [ "$speech" = - ] && speech=$out || speech=$(soxi -D "$speech")
    awk -v n="$name" -v a="$speech" -v w="$best_wall" -v c="$cpu" -v m="$peak" 'BEGIN {
        printf "%s %.1f %.1f %.1f %.0f\n", n, a, a / w, a / (c > 0 ? c : 0.001), m / 1024 }' >>"$work/figures"
}
measure plug-in/stream - env DEVICE_ROOT="$work" "$BUILD/out/bin/bench_speech_rtf" "$BUILD/out/lib/libspeechplugin.so" \
    "$work/text.txt" "$work" stream
measure plug-in/file - env DEVICE_ROOT="$work" "$BUILD/out/bin/bench_speech_rtf" "$BUILD/out/lib/libspeechplugin.so" \
    "$work/text.txt" "$work" file
measure unit-selection - "$BUILD/speech/unitsel/tools/unitsel_say" "$voices/us_dic.dat" "$voices/us_zq2.dat" \
    "$units_dir" "$work/text.txt" "$work/units.wav"
measure flite-kal16 "$work/flite.wav" flite -voice kal16 -f "$work/text.txt" -o "$work/flite.wav"
measure espeak-ng "$work/espeak.wav" espeak-ng -v en-us -w "$work/espeak.wav" -f "$work/text.txt"

awk '{ wall[$1] = $3; cpu[$1] = $4 }
     { printf "speech_rtf: %-15s %7.1f s of speech, wall %7.1fx real time, CPU %7.1fx, peak memory %5d MB\n", $1, $2, $3, $4, $5 }
     END {
         split("plug-in/stream plug-in/file unit-selection", ours, " ")
         for (i = 1; i <= 3; ++i)
             printf "speech_rtf: %s / flite-kal16 wall %.2f, CPU %.2f; / espeak-ng wall %.2f, CPU %.2f (best of 3)\n", ours[i],
                 wall[ours[i]] / wall["flite-kal16"], cpu[ours[i]] / cpu["flite-kal16"],
                 wall[ours[i]] / wall["espeak-ng"], cpu[ours[i]] / cpu["espeak-ng"]
     }' "$work/figures"
echo "speech_rtf: goals for the plug-in: wall >= 100x real time, CPU >= 200x"

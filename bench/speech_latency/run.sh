#!/usr/bin/env bash
# Time to first sound of the speech plug-in (bench_speech_latency: the real plug-in with
# the US voice our voice builder trained) and of the speech service (the Java service
# stand-in over libspeechservice, the same voice) beside espeak-ng --stdout on the same
# text: each a whole process, from its start to the first byte it writes, best of five.
# The plug-in's in-process figures (first callback after synthesizeText, callback
# spacing) and the service's (first PCM read after nativePlayTTS) are printed too, and
# flite kal16 writing the same text's wave to standard output (it writes the wave when
# the whole text is made).
set -euo pipefail
: "${BUILD:?BUILD must name a build tree}"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../timing.sh"
source "$here/../speech_voice.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_us_voice "$work"
service_voices="$work/sdcard/ZIdOvarORIV"
mkdir -p "$service_voices"
cp "$work/system/tts/lang_zirovev/"* "$service_voices/"
hosts="$BUILD/platform/hosts/speechservice"
service=(env DEVICE_ROOT="$work" java -Djava.library.path="$BUILD/out/lib"
         -cp "$hosts/speech_service_player_java.classes:$hosts/speech_service_java.classes"
         speechservice.ServicePlayer /sdcard/ZIdOvarORIV/)
text="The quick brown fox jumps over the lazy dog. It was a bright cold day in April. \
Every program needs a careful test. The weather will be fine tomorrow morning."

# Seconds from the start of the command to the first byte it writes on standard output.
first_byte() {
    local t0
    t0=$(now)
    "$@" | { head -c 1 >/dev/null; now >"$work/first"; cat >/dev/null; }
    elapsed "$t0" "$(cat "$work/first")"
}

ours=() theirs=() served=() inside=() flites=()
for run in 1 2 3 4 5; do
    ours+=("$(first_byte "$BUILD/out/bin/bench_speech_latency" "$BUILD/out/lib/libspeechplugin.so" "$work" "$text" 2>"$work/figures")")
    theirs+=("$(first_byte espeak-ng --stdout -v en-us "$text")")
    flites+=("$(first_byte flite -voice kal16 -t "$text" -o /dev/stdout)")
    served+=("$(first_byte "${service[@]}" "$text" "$work/service.wav")")
    inside+=("$("${service[@]}" "$text" "$work/service.wav" | awk '/^first sound/ { print $3 / 1000 }')")
done
cat "$work/figures"
a=$(best "${ours[@]}") b=$(best "${theirs[@]}") c=$(best "${served[@]}") d=$(best "${inside[@]}") f=$(best "${flites[@]}")
echo "speech_latency: service first sound after $(awk -v s="$c" 'BEGIN { printf "%.3f", s }') s (whole JVM process; $(awk -v s="$d" 'BEGIN { printf "%.3f", s }') s from nativePlayTTS to the first PCM read), ratio service/espeak-ng $(ratio "$c" "$b") (best of 5; goal: within 0.36 s)"
echo "speech_latency: plug-in first sound after $(awk -v s="$a" 'BEGIN { printf "%.3f", s }') s, espeak-ng $(awk -v s="$b" 'BEGIN { printf "%.3f", s }') s, flite kal16 $(awk -v s="$f" 'BEGIN { printf "%.3f", s }') s, ratio plug-in/espeak-ng $(ratio "$a" "$b"), plug-in/flite $(ratio "$a" "$f") (best of 5; goal: first chunk within 0.25 s of synthesizeText)"

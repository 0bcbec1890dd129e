#!/usr/bin/env bash
# Phrase spotting: a sox-made recording (noise, the test phrase's two tones, noise, the
# tones again) played at the recorder's pace through libphrasespot by the voice-shutter
# host; then "hello genie" said by a voice the trained English model never heard, after
# a sentence of other speech. Prints each spotted phrase with its time.
set -euo pipefail
dir="$OUT/phrasespot"
mkdir -p "$dir"
sox -n -r 16000 -b 16 -c 1 "$dir/shutter.wav" synth 1.0 whitenoise vol 0.05 : synth 0.3 sine 500 vol 0.5 : \
    synth 0.3 sine 1500 vol 0.5 : synth 1.5 whitenoise vol 0.05 : synth 0.3 sine 500 vol 0.5 : \
    synth 0.3 sine 1500 vol 0.5 : synth 1.0 whitenoise vol 0.05
classes="$BUILD/platform/hosts/voiceshutter/voiceshutter_java.classes:$BUILD/platform/hosts/voiceshutter/console_java.classes"
java -Djava.library.path="$BUILD/out/lib" -cp "$classes" voiceshutter.VoiceShutter \
    "$BUILD/phrasespot/models/" "$dir/shutter.wav" --paced 2>/dev/null | sed "s/^/phrasespot: /"
espeak-ng -v en-029 -w "$dir/said.wav" "please open the camera. hello genie"
sox -n -r 16000 -b 16 -c 1 "$dir/quiet.wav" synth 1.0 pinknoise vol 0.01
sox "$dir/said.wav" -r 16000 -b 16 -c 1 "$dir/said16k.wav"
sox "$dir/quiet.wav" "$dir/said16k.wav" "$dir/quiet.wav" "$dir/genie.wav"
java -Djava.library.path="$BUILD/out/lib" -cp "$classes" voiceshutter.VoiceShutter \
    "$BUILD/phrasespot/models/" "$dir/genie.wav" 1 1 --paced 2>/dev/null | sed "s/^/phrasespot: /"

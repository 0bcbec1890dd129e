#!/usr/bin/env bash
# Phrase spotting: "Q Z mobile" (qz_mobile) and "hello genie" in English and the Korean
# "지니야" (genie_ya), each said by a voice its trained model never heard after a sentence
# of other speech and a pause, played at the recorder's pace through libphrasespot by the
# voice-shutter host. Prints each spotted phrase with its time.
set -euo pipefail
dir="$OUT/phrasespot"
mkdir -p "$dir"
classes="$BUILD/platform/hosts/voiceshutter/voiceshutter_java.classes:$BUILD/platform/hosts/voiceshutter/console_java.classes"
sox -R -n -r 16000 -b 16 -c 1 "$dir/quiet.wav" synth 1.0 pinknoise vol 0.01
said() {  # name, voice, language index, phrase index, sentence, phrase
    espeak-ng -v "$2" -w "$dir/$1.sentence.wav" "$5"
    espeak-ng -v "$2" -w "$dir/$1.phrase.wav" "$6"
    sox -R "$dir/$1.sentence.wav" -r 16000 -b 16 -c 1 "$dir/$1.sentence.16k.wav"
    sox -R "$dir/$1.phrase.wav" -r 16000 -b 16 -c 1 "$dir/$1.phrase.16k.wav"
    sox -R "$dir/quiet.wav" "$dir/$1.sentence.16k.wav" "$dir/quiet.wav" "$dir/$1.phrase.16k.wav" "$dir/quiet.wav" \
        "$dir/$1.wav"
    java -Djava.library.path="$BUILD/out/lib" -cp "$classes" voiceshutter.VoiceShutter \
        "$BUILD/phrasespot/models/" "$dir/$1.wav" "$3" "$4" --paced 2>/dev/null | sed "s/^/phrasespot: /"
}
said qz_mobile en-029 1 0 "please take a picture." "Q Z mobile"
said genie en-029 1 1 "please open the camera." "hello genie"
said genie_ya ko+f3 0 3 "사진을 한 장 찍어 주세요." "지니야"

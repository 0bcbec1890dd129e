#!/usr/bin/env bash
# English, Spanish and Korean dialogue: a scripted conversation in each language
# (greeting, a call with its confirmation, a message and its contents, an alarm, a weather
# question; in English and Spanish also music, settings, applications, the calendar, places,
# web search, help, a screenshot, the stock market, directions and a social-network post)
# through libspeechdialog_en, _es and _ko under the dialogue application's
# stand-in, over resource roots the build's own tools train from each language's corpus;
# prints each turn.
set -euo pipefail
here="$(dirname "${BASH_SOURCE[0]}")"
classes="$BUILD/platform/hosts/dialogapp/dialogapp_java.classes:$BUILD/dialogue/core/jni/dialogue_native_interface_java.classes"
# Each language runs on the resources trained from its own utterance corpus.
cmake --build "$BUILD" --target dialogue_en_trained dialogue_es_trained dialogue_ko_models >/dev/null
for lang in en es ko; do
    root="$BUILD/dialogue/roots/${lang}_trained/" script=conversation_${lang}_domains.txt
    if [ "$lang" = ko ]; then
        root="$BUILD/dialogue/models/ko/" script=conversation_ko.txt
    fi
    java -Djava.library.path="$BUILD/out/lib" -cp "$classes" dialogapp.DialogApp "speechdialog_$lang" \
        "$root" "$here/../../platform/hosts/dialogapp/$script" \
        2>/dev/null | sed "/^$/d; s/^/dialogue ($lang): /"
done

#!/usr/bin/env bash
# English dialogue: a scripted conversation (greeting, a call with its confirmation, a
# message and its contents, an alarm, a weather question) through libspeechdialog_en
# under the dialogue application's stand-in, over an English resource root the build's
# own tools assemble; prints each turn.
set -euo pipefail
ctest --test-dir "$BUILD" -R '^dialogue_root_en$' >/dev/null
classes="$BUILD/platform/hosts/dialogapp/dialogapp_java.classes:$BUILD/dialogue/core/jni/dialogue_native_interface_java.classes"
java -Djava.library.path="$BUILD/out/lib" -cp "$classes" dialogapp.DialogApp speechdialog_en \
    "$BUILD/dialogue/roots/en/" "$(dirname "${BASH_SOURCE[0]}")/../../platform/hosts/dialogapp/conversation_en.txt" \
    2>/dev/null | sed "s/^/dialogue: /"

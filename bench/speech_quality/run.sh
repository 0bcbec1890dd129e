#!/usr/bin/env bash
# Word error of our US and UK voices through pocketsphinx on held-out sentences of
# numbers, dates, names, abbreviations, questions and long sentences, beside flite
# (kal16, slt) and espeak-ng (en-us, en-gb) on the same sentences (quality.py); further
# arguments go to quality.py (--only VOICE, --dev FILE for the recipes' development set).
set -euo pipefail
: "${BUILD:?BUILD must name a build tree}"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../speech_voice.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
make_us_voice "$work/device"
make_uk_voice "$work/device"
mkdir "$work/waves"
python3 "$here/quality.py" --host "$BUILD/out/bin/ttsservice" --plugin "$BUILD/out/lib/libspeechplugin.so" \
    --device "$work/device" --jobs "${JOBS:-4}" "$@" "$work/waves"

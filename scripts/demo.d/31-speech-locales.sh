#!/usr/bin/env bash
# One sentence in each locale of the speech plug-in's language table, spoken through the
# plug-in under the text-to-speech service host with an empty variant, over the data the
# build trained (data/locales for the text-processing languages, the English voices);
# prints each wave's length, or why a locale did not speak.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../bench/speech_voice.sh"
dir="$OUT/speech_locales"
rm -rf "$dir"
mkdir -p "$dir"
device="$dir/device"
voices="$device/system/tts/lang_zirovev"
make_us_voice "$device"
make_uk_voice "$device"
locales="$BUILD/data/locales"
cp "$locales"/*_dic.dat "$locales"/*_zq?.dat "$voices/"
# the French lexicon and the Korean dictionaries the front-ends read beside the voices
cp "$BUILD/speech/frontend/french/tests/fr_dic.dat" "$BUILD"/data/korean/kr_dic*.dat "$voices/"
# locale, request, sentence
while IFS='|' read -r locale lang country text; do
    wav="$dir/$locale.wav"
    if line=$(DEVICE_ROOT="$device" "$BUILD/out/bin/ttsservice" "$BUILD/out/lib/libspeechplugin.so" \
            "$lang" "$country" "" 100 100 "$text" "$wav" 2>&1) && [ -s "$wav" ]; then
        echo "speech_locales: $locale: $(soxi -D "$wav") s at $(soxi -r "$wav") Hz -> $wav"
    else
        echo "speech_locales: $locale: not spoken: $(echo "$line" | tail -1)"
    fi
done <<'TEXTS'
ko-KR|kor|KOR|오늘은 날씨가 좋습니다.
en-US|eng|USA|The weather is nice today.
en-GB|eng|GBR|The weather is nice today.
es-ES|spa|ESP|Hoy hace buen tiempo en la ciudad.
es-MX|spa|MEX|Hoy hace buen tiempo en la ciudad.
fr-FR|fra|FRA|Il fait beau aujourd'hui.
de-DE|deu|DEU|Heute ist das Wetter in der Stadt schön.
it-IT|ita|ITA|Oggi il tempo in città è bello.
pt-PT|por|PRT|Hoje o tempo está bom na cidade.
pt-BR|por|BRA|Hoje o tempo está bom na cidade.
ru-RU|rus|RUS|Сегодня в городе хорошая погода.
zh-CN|zho|CHN|今天天气很好。
zh-HK|zho|HKG|今日天氣好好。
ja-JP|jpn|JPN|今日はいい天気です。
TEXTS

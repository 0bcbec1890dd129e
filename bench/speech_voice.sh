# Shared by the speech benchmarks' run.sh: a device tree under $1 with the US lexicon and
# the US voices the voice builder trained into $BUILD (actor 0 and the default actor 1).
make_us_voice() {
    local voices="$1/system/tts/lang_zirovev"
    mkdir -p "$voices"
    "$BUILD/speech/frontend/english/tools/build_us_lexicon" "$voices/us_dic.dat" >/dev/null
    cp "$BUILD/speech/parametric/tools/voice_builder/us_zq2.dat" "$BUILD/speech/parametric/tools/voice_builder/us2_zq2.dat" \
        "$voices/"
}

# The same for UK English: the UK lexicon and letter-to-sound trees and the UK voice, all
# trained into $BUILD.
make_uk_voice() {
    local voices="$1/system/tts/lang_zirovev" uk="$BUILD/speech/frontend/english/tools/uk"
    mkdir -p "$voices"
    cp "$uk/uk_dic.dat" "$uk/uk_lts.dat" "$BUILD/speech/parametric/tools/voice_builder/uk_zq2.dat" "$voices/"
}

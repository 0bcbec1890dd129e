# Shared by the speech benchmarks' run.sh: a device tree under $1 with the US lexicon and
# the steady placeholder US voice, built with the project's own tools from $BUILD.
make_us_voice() {
    local voices="$1/system/tts/lang_zirovev"
    local sources
    sources=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    mkdir -p "$voices"
    "$BUILD/speech/frontend/english/tools/build_us_lexicon" "$voices/us_dic.dat" >/dev/null
    "$BUILD/speech/parametric/tools/parametric_model_writer" \
        "$sources/speech/engine/plugin/tests/steady_voice.model" "$voices/us_zq2.dat"
}

// Loads a mutated unit voice (first byte: the language among the unit-selection members
// that build targets, and voice actor 0 or 5; then the index file, whose length follows
// from its unit count; then up to 4 x (count + 1) bytes of offset file and the rest as the
// waveform file) and, when the load accepts it, builds the targets of one sentence over
// the voice's own phones, searches them and decodes the chosen units. A bad count, class
// start or unit number must fail the load; a bad offset, length or packet must give
// silence, never an overrun.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "decode_state.h"
#include "diphone_targets.h"
#include "phone_tables.h"
#include "engine_internal.h"
#include "speech/tts_file.h"
#include "speech/tts_services.h"
#include "speech/tts_state.h"
#include "sstream.h"
#include "target_cost.h"
#include "unit_decoder.h"
#include "unit_voice.h"
#include "unit_voice_format.h"

namespace {

struct Member {
    int language;
    int (*synthesis)();
};
const Member kMembers[] = {
    {TTS_LANG_US_ENGLISH, Synthesis_US},
    {TTS_LANG_UK_ENGLISH, Synthesis_UK},
    {TTS_LANG_SPANISH, Synthesis_SPN},
    {TTS_LANG_MEXICAN_SPANISH, Synthesis_MEX},
    {TTS_LANG_FRENCH, Synthesis_FR},
    {TTS_LANG_GERMAN, Synthesis_GER},
    {TTS_LANG_ITALIAN, Synthesis_ITA},
    {TTS_LANG_PORTUGUESE, Synthesis_POR},
    {TTS_LANG_BRAZILIAN_PORTUGUESE, Synthesis_BRA},
    {TTS_LANG_RUSSIAN, Synthesis_RUS},
    {TTS_LANG_KOREAN, Synthesis_KOR},
};

constexpr int64_t kMaxUnits = 10'000'000;  // the loader refuses more

// A file of the voice over part of the input.
FILE* Open(stIORec* rec, std::vector<uint8_t>& bytes) {
    FILE* fp = fmemopen(bytes.empty() ? nullptr : bytes.data(), bytes.size(), "rb");
    *rec = stIORec{fp, 0, static_cast<int32_t>(bytes.size()), "rb", 0};
    return fp;
}

// Search, unit list and decoding of the sentence the targets were built for.
void SearchAndDecode(const Member& m) {
    std::vector<int16_t> chunk(32000);
    gTI_pVariable->psPcmChunk = chunk.data();
    g_unTTSTotalSize = 0;
    for (int guard = 0; guard < 100 && m.synthesis() < 3; ++guard) {
    }
    if (fr_gSynthesisStep >= 3) {
        DECODE_START_FLAG = 0;
        for (int guard = 0; guard < 1000 && DECODE_TTS(nullptr) != 1; ++guard)
            g_unTTSTotalSize += 2 * static_cast<uint32_t>(g_unit_size);
    }
    gTI_pVariable->psPcmChunk = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const Member& member = kMembers[((data[0] & 0x7f) >> 1) % (sizeof kMembers / sizeof kMembers[0])];
    g_nTTS_Language = member.language;
    g_nTTS_VoiceActor = (data[0] & 1) ? 5 : 0;
    if (member.language == TTS_LANG_KOREAN && (data[0] & 0x80)) g_nTTS_VoiceActor = 2;  // the emotional voice
    g_nTTS_SmplRate = TTS_RATE_22K;
    gTI_pVariable->cLanguage = static_cast<int8_t>(member.language);
    nven::FixRequestRate();
    // The index file's own length, from its count; then the offsets and the waveform.
    const nven::unitsel::PhoneTables* tables = nven::unitsel::TablesOf(member.language);
    const uint8_t* rest = data + 1;
    size_t left = size - 1;
    int64_t t = -1;
    if (left >= 4) t = static_cast<int32_t>(rest[0] | rest[1] << 8 | rest[2] << 16 | static_cast<uint32_t>(rest[3]) << 24);
    const int64_t body = t >= 0 && t <= kMaxUnits ? nven::unitsel::IndexBodyBytes(t, tables->count, g_nTTS_VoiceActor) : 0;
    const size_t index_size = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(left), 4 + body));
    std::vector<uint8_t> index(rest, rest + index_size);
    rest += index_size, left -= index_size;
    const size_t offsets_size = t >= 0 && t <= kMaxUnits ? std::min<size_t>(left, 4 * static_cast<size_t>(t + 1)) : 0;
    std::vector<uint8_t> offsets(rest, rest + offsets_size), wave(rest + offsets_size, rest + left);
    FILE* files[] = {Open(&g_iorec_IDX, index), Open(&g_iorec_SDICT, offsets), Open(&g_iorec_DB, wave)};
    if (files[0] && Load_tts_table()) {
        // A sentence over every phone of the voice, with a pause in its middle.
        const char* sym = tables->sym;
        const std::string codes = std::string("##") + sym + "##" + sym + "##";
        g_nPhones = static_cast<int32_t>(codes.size());
        for (int j = 0; j < g_nPhones; ++j) {
            alphabet_ID[j] = static_cast<uint8_t>(codes[j]);
            st_Bnd[j] = static_cast<uint8_t>(j % 10);
            alphabet_flag[j] = static_cast<uint8_t>(j % 3 == 0);
            xpit[j] = xLdur[j] = xRdur[j] = static_cast<uint8_t>(40 + j % 60);
        }
        HTS_TargetVar& v = g_HTStargetVar;
        v.nPhone = g_nPhones;
        for (int i = 0; i < HTS_TARGET_PHONES; ++i) v.duration[i] = 6 + i % 7, v.cur[i] = static_cast<uint8_t>(i % 9 ? 1 : 0);
        for (int f = 0; f < HTS_TARGET_FRAMES; ++f) v.pitch[f] = f % 11 ? 100 + f % 40 : 0;
        g_nTTS_VoiceEmotion = data[0] % 7;
        g_nTTS_PASentence = (data[0] >> 4) % 4;
        fr_gSynthesisStep = 0;
        SearchAndDecode(member);
        fr_gSynthesisStep = 0;
        std::free(MCData);
        MCData = nullptr;
        Unload_tts_table();
    }
    for (FILE* fp : files)
        if (fp) std::fclose(fp);
    g_iorec_IDX = g_iorec_SDICT = g_iorec_DB = stIORec{};
    return 0;
}

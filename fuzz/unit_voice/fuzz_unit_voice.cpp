// Loads a mutated unit-voice index file (first byte: the language among the unit-selection
// members that build targets, and voice actor 0 or 5) and, when the load accepts it,
// builds the targets of one sentence over the voice's own phones and prunes each; a bad
// count, class start or unit number must fail the load, never an overrun later.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "diphone_targets.h"
#include "phone_tables.h"
#include "speech/tts_file.h"
#include "speech/tts_services.h"
#include "speech/tts_state.h"
#include "sstream.h"
#include "target_cost.h"
#include "unit_voice.h"

namespace {

struct Member {
    int language;
    int (*synthesis)();
    void (*prune)(int);
};
const Member kMembers[] = {
    {TTS_LANG_US_ENGLISH, Synthesis_US, PruningCandidate_TargetCost_US},
    {TTS_LANG_UK_ENGLISH, Synthesis_UK, PruningCandidate_TargetCost_UK},
    {TTS_LANG_SPANISH, Synthesis_SPN, PruningCandidate_TargetCost_SPN},
    {TTS_LANG_MEXICAN_SPANISH, Synthesis_MEX, PruningCandidate_TargetCost_MEX},
    {TTS_LANG_FRENCH, Synthesis_FR, PruningCandidate_TargetCost_FR},
    {TTS_LANG_GERMAN, Synthesis_GER, PruningCandidate_TargetCost_GER},
    {TTS_LANG_ITALIAN, Synthesis_ITA, PruningCandidate_TargetCost_ITA},
    {TTS_LANG_PORTUGUESE, Synthesis_POR, PruningCandidate_TargetCost_POR},
    {TTS_LANG_BRAZILIAN_PORTUGUESE, Synthesis_BRA, PruningCandidate_TargetCost_BRA},
    {TTS_LANG_RUSSIAN, Synthesis_RUS, PruningCandidate_TargetCost_RUS},
    {TTS_LANG_KOREAN, Synthesis_KOR, PruningCandidate_TargetCost_KOR},
};
const Member* g_member = nullptr;

int Search() {
    for (int t = 0; t < g_nUnitCount; ++t) g_member->prune(t);
    fr_gUnitSelectionStep = 1;
    return 0;
}

}  // namespace

// The search (wrapped at link time over the plug-in's stand-in) prunes every target, as
// the real search will before it uses each.
extern "C" {
int __wrap_UnitSelection_WeightedViterbi_BRA(void) { return Search(); }
int __wrap_UnitSelection_WeightedViterbi_FR(void) { return Search(); }
int __wrap_UnitSelection_WeightedViterbi_GER(void) { return Search(); }
int __wrap_UnitSelection_WeightedViterbi_ITA(void) { return Search(); }
int __wrap_UnitSelection_WeightedViterbi_KOR(void) { return Search(); }
int __wrap_UnitSelection_WeightedViterbi_MEX(void) { return Search(); }
int __wrap_UnitSelection_WeightedViterbi_POR(void) { return Search(); }
int __wrap_UnitSelection_WeightedViterbi_RUS(void) { return Search(); }
int __wrap_UnitSelection_WeightedViterbi_SPN(void) { return Search(); }
int __wrap_UnitSelection_WeightedViterbi_UK(void) { return Search(); }
int __wrap_UnitSelection_WeightedViterbi_US(void) { return Search(); }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    g_member = &kMembers[((data[0] & 0x7f) >> 1) % (sizeof kMembers / sizeof kMembers[0])];
    g_nTTS_Language = g_member->language;
    g_nTTS_VoiceActor = (data[0] & 1) ? 5 : 0;
    if (g_member->language == TTS_LANG_KOREAN && (data[0] & 0x80)) g_nTTS_VoiceActor = 2;  // the emotional voice
    std::vector<uint8_t> index(data + 1, data + size);
    FILE* fp = fmemopen(index.empty() ? nullptr : index.data(), index.size(), "rb");
    if (!fp) return 0;
    g_iorec_IDX = stIORec{fp, 0, static_cast<int32_t>(index.size()), "rb", 0};
    if (Load_tts_table()) {
        // A sentence over every phone of the voice, with a pause in its middle.
        const char* sym = nven::unitsel::TablesOf(g_member->language)->sym;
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
        g_member->synthesis();
        fr_gSynthesisStep = 0;
        Unload_tts_table();
    }
    std::fclose(fp);
    g_iorec_IDX = stIORec{};
    return 0;
}

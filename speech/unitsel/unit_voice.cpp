// Loads the unit index file of the current voice (g_iorec_IDX, opened by the engine's
// voice-data opening) into one block and checks every count, start and class in it
// before the target builder, the pruning and the search index with them; allocates the
// parametric-target buffers that the parametric engine fills.
#include "unit_voice.h"

#include <cstdlib>
#include <cstring>

#include "phone_tables.h"
#include "speech/tts_file.h"
#include "speech/tts_state.h"
#include "sstream.h"

extern "C" {

int32_t TOT_DIP_NUM = 0;
uint8_t* g_fr_memory = nullptr;
int32_t* dip_tbl = nullptr;
int32_t* cls_tbl = nullptr;
int32_t* ch_tbl = nullptr;
uint8_t* cep_tbl = nullptr;
uint8_t* pit_tbl = nullptr;
nven::unitsel::UnitRecord* pUData = nullptr;

}  // extern "C"

namespace {

using namespace nven::unitsel;

// The largest unit count accepted: every unit number and class start then fits an int32
// and the block stays far below the 32-bit file positions of the engine's file record.
constexpr int64_t kMaxUnits = 10'000'000;

void ClearTables() {
    TOT_DIP_NUM = 0;
    dip_tbl = cls_tbl = ch_tbl = nullptr;
    cep_tbl = pit_tbl = nullptr;
    pUData = nullptr;
}

void FreeTargets() {
    HTS_TargetVar& v = g_HTStargetVar;
    std::free(v.duration);
    std::free(v.prev);
    std::free(v.cur);
    std::free(v.next);
    std::free(v.pitch);
    v.duration = nullptr, v.prev = v.cur = v.next = nullptr, v.pitch = nullptr;
}

// Every place the tables index with a unit number or class start lies inside the block.
bool Consistent(int32_t t, int classes) {
    for (int32_t k = 0; k < t; ++k)
        if (dip_tbl[k] < 0 || dip_tbl[k] >= t) return false;
    for (int c = 0; c < classes; ++c) {
        if (cls_tbl[c] == -1) continue;
        if (cls_tbl[c] < 0 || ch_tbl[c] < 0 || static_cast<int64_t>(cls_tbl[c]) + ch_tbl[c] > t) return false;
    }
    for (int32_t u = 0; u < t; ++u)
        if (pUData[u].start_class >= kSpectralClasses || pUData[u].end_class >= kSpectralClasses) return false;
    return true;
}

int Fail() {
    Unload_tts_table();
    return 0;
}

}  // namespace

extern "C" {

int Load_tts_table(void) {
    Unload_tts_table();
    const int classes = ClassCountOf(g_nTTS_Language);
    int32_t t = 0;
    if (classes == 0 || nVen_TTS_fseek_fread(&g_iorec_IDX, 0, SEEK_SET, &t, 4, 1) != 1) return Fail();
    if (t < 0 || t > kMaxUnits) return Fail();
    const int actor = g_nTTS_VoiceActor;
    const int64_t size = IndexBodyBytes(t, TablesOf(g_nTTS_Language)->count, actor);
    if (g_iorec_IDX.nSize < 4 + size) return Fail();
    g_fr_memory = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
    if (!g_fr_memory ||
        nVen_TTS_fseek_fread(&g_iorec_IDX, 4, SEEK_SET, g_fr_memory, static_cast<size_t>(size), 1) != 1)
        return Fail();
    TOT_DIP_NUM = t;
    dip_tbl = reinterpret_cast<int32_t*>(g_fr_memory);
    cls_tbl = dip_tbl + t;
    ch_tbl = cls_tbl + classes;
    cep_tbl = reinterpret_cast<uint8_t*>(ch_tbl + classes);
    pit_tbl = cep_tbl + kPairTableSmall;
    pUData = reinterpret_cast<UnitRecord*>(
        cep_tbl + kPairTableSmall + (actor < kFirstLargePitchActor ? kPairTableSmall : kPairTableLarge));
    if (!Consistent(t, classes)) return Fail();

    HTS_TargetVar& v = g_HTStargetVar;
    v.duration = static_cast<int32_t*>(std::calloc(HTS_TARGET_PHONES, sizeof(int32_t)));
    v.prev = static_cast<uint8_t*>(std::calloc(HTS_TARGET_PHONES, 1));
    v.cur = static_cast<uint8_t*>(std::calloc(HTS_TARGET_PHONES, 1));
    v.next = static_cast<uint8_t*>(std::calloc(HTS_TARGET_PHONES, 1));
    v.pitch = static_cast<int32_t*>(std::calloc(HTS_TARGET_FRAMES, sizeof(int32_t)));
    if (!v.duration || !v.prev || !v.cur || !v.next || !v.pitch) return Fail();
    v.nPhone = 0;
    v.nTotalFrame = 0;
    return 1;
}

int Unload_tts_table(void) {
    std::free(g_fr_memory);
    g_fr_memory = nullptr;
    ClearTables();
    FreeTargets();
    return 1;
}

}  // extern "C"

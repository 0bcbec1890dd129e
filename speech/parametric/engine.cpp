// The parametric engine record and its lifecycle: one model heap of 3,000,000 bytes taken
// at load (model tables below a mark, each sentence's arrays above it), the settings
// taken from the rate, language, voice and speed when the data are opened, and the
// per-sentence reset and decode entries the engine core and the decode step call.
#include <algorithm>
#include <cstring>

#include "excitation.h"
#include "heap.h"
#include "hts_engine.h"
#include "platform/prefault.h"
#include "speech/nven.h"
#include "speech/tts_state.h"

using namespace htsmodel;

extern "C" {
HTS_Engine engine;
int32_t frame_no;
int32_t fisttime_0;
}

namespace {

// Duration scale by speed step -10..5 (larger is faster).
constexpr int32_t kSpeed[16] = {512, 486, 461, 435, 410, 384, 358, 333, 307, 282, 256, 230, 205, 179, 154, 128};

// Korean additions by voice actor, for steps 0, -1, -2, -3, -4, below -4, 1 or 2, 3 and up.
struct KoreanSpeed {
    int actor;
    int32_t add[8];
};
constexpr KoreanSpeed kKorean16K[] = {{0, {26, 26, 51, 77, 102, 128, 26, 26}},
                                      {1, {26, 102, 102, 205, 205, 256, 0, 0}},
                                      {2, {26, 26, 26, 26, 26, 26, 0, 0}},
                                      {5, {0, 26, 26, 26, 51, 51, 0, 13}}};
constexpr KoreanSpeed kKorean22K[] = {{0, {26, 51, 77, 102, 102, 154, 26, 26}},
                                      {1, {0, 26, 51, 77, 77, 128, 26, 26}},
                                      {2, {26, 26, 77, 77, 77, 77, 26, 38}},  // only while PASentence is 0
                                      {5, {0, 51, 51, 51, 51, 51, 0, 13}}};

int KoreanColumn(int s) {
    if (s >= 3) return 7;
    if (s >= 1) return 6;
    if (s < -4) return 5;
    return -s;
}

int32_t SpeedValue(bool wide) {
    const int s = g_nTTS_SpeechSpeed;
    int32_t value = kSpeed[(s < -10 ? -10 : s > 5 ? 5 : s) + 10];
    if (g_nTTS_Language != TTS_LANG_KOREAN) return value;
    for (const KoreanSpeed& row : wide ? kKorean22K : kKorean16K) {
        if (row.actor != g_nTTS_VoiceActor) continue;
        if (wide && row.actor == 2 && g_nTTS_PASentence != 0) break;
        value += row.add[KoreanColumn(s)];
    }
    return value;
}

void GvWeights(bool wide, int32_t* w) {
    static constexpr int32_t kUs16K[3] = {19661, 39321, 13107};
    static constexpr int32_t kRussian[3] = {3277, 6554, 6554};
    static constexpr int32_t kUs22K[3] = {32768, 26214, 13107};
    static constexpr int32_t kKorean22K[3] = {32768, 26214, 19661};
    static constexpr int32_t kOthers[3] = {13107, 6554, 6554};
    const int32_t* pick = kOthers;
    const int lang = g_nTTS_Language;
    if (!wide && lang == TTS_LANG_US_ENGLISH && g_nTTS_VoiceActor == 1) pick = kUs16K;
    if (!wide && lang == TTS_LANG_RUSSIAN) pick = kRussian;
    if (wide && lang == TTS_LANG_US_ENGLISH) pick = kUs22K;
    if (wide && lang == TTS_LANG_KOREAN) pick = kKorean22K;
    std::memcpy(w, pick, sizeof kOthers);
}

int32_t Align(int64_t n) { return static_cast<int32_t>((n + 7) & ~int64_t{7}); }

// A sentence's arrays take some 40 pages of the heap, each first written by the clearing
// below: made present a run at a time, they cost half the faults' time.
platform::WriteAhead s_heap_ahead;

void ReleaseHeap() {
    HTS_UnloadTree();
    HTS_Engine_clear(&engine);
    DefHeap_Delete(engine.heap);
    engine.heap = nullptr;
    s_heap_ahead.Forget();
    engine.heap_used = 0;
    engine.heap_mark = 0;
    engine.heap_clean = 0;
    engine.gv_weight = nullptr;
    engine.step = HTS_StepState{};
    std::memset(engine.offset, 0, sizeof engine.offset);
}

// Reads the six section offsets at the model base; each must lie inside the file.
bool LoadHeader(uint32_t base) {
    uint8_t header[kHeaderBytes];
    if (static_cast<int64_t>(base) + kHeaderBytes > g_iorec_HTS.nSize) return false;
    HTS_File_Seek(nullptr, static_cast<long>(base), 0);
    if (HTS_File_Read(header, 1, sizeof header, nullptr) != sizeof header) return false;
    for (int i = 0; i < kSectionCount; ++i) {
        int64_t at = static_cast<int64_t>(base) + GetI32(header + 4 * i);
        if (GetI32(header + 4 * i) < 0 || at >= g_iorec_HTS.nSize) return false;
        engine.offset[i] = static_cast<int32_t>(at);
    }
    return true;
}

}  // namespace

extern "C" {

void* HTS_calloc(size_t count, size_t size) {
    if (!engine.heap || (size && count > static_cast<size_t>(HTS_HEAP_SIZE) / size)) return nullptr;
    int32_t at = Align(engine.heap_used);
    int64_t end = static_cast<int64_t>(at) + static_cast<int64_t>(count * size);
    if (end > HTS_HEAP_SIZE) return nullptr;
    engine.heap_used = static_cast<int32_t>(end);
    // The heap is cleared as far as it has been handed out; beyond that it is zeroed as
    // it is first reached, so that a sentence touches only the pages it uses.
    if (end > engine.heap_clean) {
        s_heap_ahead.Reach(engine.heap, HTS_HEAP_SIZE, static_cast<size_t>(end));
        const int32_t from = std::max(at, engine.heap_clean);
        std::memset(engine.heap + from, 0, static_cast<size_t>(end - from));
        engine.heap_clean = static_cast<int32_t>(end);
    }
    return engine.heap + at;
}

int32_t** HTS_alloc_matrix_Int(int rows, int columns) {
    if (rows < 0 || columns < 0) return nullptr;
    // One block, laid out as the pointers and then each row taken in turn would be: every
    // row at the next 8-byte boundary after the one before. A sentence's matrices have
    // thousands of rows.
    const int64_t head = (int64_t{rows} * static_cast<int64_t>(sizeof(int32_t*)) + 7) & ~int64_t{7};
    const int64_t row = int64_t{columns} * static_cast<int64_t>(sizeof(int32_t));
    const int64_t stride = (row + 7) & ~int64_t{7};
    const int64_t total = rows == 0 ? 0 : head + (rows - 1) * stride + row;
    if (total > HTS_HEAP_SIZE) return nullptr;
    auto* block = static_cast<uint8_t*>(HTS_calloc(static_cast<size_t>(total), 1));
    if (!block) return nullptr;
    auto** m = reinterpret_cast<int32_t**>(block);
    for (int i = 0; i < rows; ++i) m[i] = reinterpret_cast<int32_t*>(block + head + i * stride);
    return m;
}

void HTS_free(void*) {}  // blocks go with the heap's next reset
void HTS_free_matrix_int(int32_t**, int) {}

void HTS_GStreamSet_initialize(HTS_GStreamSet* gss) { *gss = HTS_GStreamSet{}; }
void HTS_SStreamSet_initialize(HTS_SStreamSet* sss) { *sss = HTS_SStreamSet{}; }
void HTS_PStreamSet_initialize(HTS_PStreamSet* pss) { *pss = HTS_PStreamSet{}; }

void HTS_Engine_initialize(HTS_Engine* e, int nstream) {
    e->gv_weight = static_cast<int32_t*>(HTS_calloc(nstream, sizeof(int32_t)));
    e->ms = HTS_ModelSet{};
    e->ms.nstream = nstream;
    const int code = nVen_GetTTS_DBSmplRate();
    const bool wide = code == TTS_RATE_22K;
    if (code == TTS_RATE_16K || wide) {
        e->sampling_rate = wide ? 22050 : 16000;
        e->fperiod = wide ? 110 : 80;
        e->alpha = wide ? 29491 : 27525;
    }
    e->stage = 0;
    e->use_log_gain = 1;
    e->beta = 26214;
    e->option = 0;
    e->speed = SpeedValue(wide);
    if (e->gv_weight && nstream >= kStreamCount) GvWeights(wide, e->gv_weight);
}

void HTS_Engine_refresh(HTS_Engine* e) {
    HTS_GStreamSet_initialize(&e->gss);
    HTS_PStreamSet_initialize(&e->pss);
    HTS_SStreamSet_initialize(&e->sss);
}

void HTS_Engine_clear(HTS_Engine* e) { e->ms = HTS_ModelSet{}; }

void InitGlobalVAri(void) {
    frame_no = 0;
    fisttime_0 = 0;
}

int load_HTS(const char*) {
    // A second load without an unload would leak the first heap.
    if (engine.heap) ReleaseHeap();
    const uint32_t base = HTS_ModelBase();
    engine.heap = static_cast<uint8_t*>(DefHeap_New(HTS_HEAP_SIZE));
    if (!engine.heap) return 0;
    s_heap_ahead.Forget();
    engine.heap_used = 0;
    engine.heap_clean = 0;
    HTS_Engine_initialize(&engine, kStreamCount);
    bool ok = engine.gv_weight && LoadHeader(base) && HTS_LoadTree(&engine) && HTS_LoadGV(&engine) &&
              HTS_load_pdf_gv_window(&engine, &engine.ms, 1);
    if (ok) {
        engine.step = HTS_StepState{};
        engine.step.frame_flag = static_cast<uint8_t*>(HTS_calloc(HTS_MAX_FRAMES, 1));
        ok = engine.step.frame_flag != nullptr;
    }
    if (!ok) {
        ReleaseHeap();  // the engine then reports its data-file error
        return 0;
    }
    engine.heap_mark = engine.heap_used;
    return 1;
}

int unload_HTS(void) {
    ReleaseHeap();
    HTS_Engine_refresh(&engine);
    return 1;
}

void param_init_HTS(void) {
    if (!engine.heap) return;
    std::memset(engine.heap + engine.heap_mark, 0, engine.heap_used - engine.heap_mark);
    engine.heap_used = engine.heap_mark;
    uint8_t* flags = engine.step.frame_flag;
    engine.step = HTS_StepState{};
    engine.step.frame_flag = flags;
    HTS_Engine_refresh(&engine);
    InitGlobalVAri();
    if (flags) std::memset(flags, 0, HTS_MAX_FRAMES);
}

int HTS_Engine_create_gstream(HTS_Engine* e) {
    return HTS_GStreamSet_create(&e->gss, &e->pss, e->stage, e->use_log_gain, e->sampling_rate, e->fperiod,
                                 e->alpha, e->beta, e->option, &e->step);
}

int decode_HTS(int16_t* pcm, int* nsamples) {
    if (engine.step.done == 1) return 1;
    if (!engine.heap || !pcm) {
        engine.step.done = 1;  // nothing loaded: the sentence ends without PCM
        if (nsamples) *nsamples = 0;
        return 1;
    }
    engine.gss.output = pcm;
    const int32_t before = engine.step.frame;
    const int result = HTS_Engine_create_gstream(&engine);
    if (nsamples) *nsamples = result < 0 ? 0 : (engine.step.frame - before) * engine.fperiod;
    if (result == 0) return 0;
    HTS_Engine_refresh(&engine);
    engine.step.done = 1;
    return 1;
}

// ---- Accessors ----------------------------------------------------------------------
int HTS_GStreamSet_get_static_length(const HTS_GStreamSet* gss, int i) { return gss->gstream[i].static_length; }
int16_t* HTS_GStreamSet_get_speech(const HTS_GStreamSet* gss, int i) { return gss->output + i; }
int32_t HTS_GStreamSet_get_parameter(const HTS_PStreamSet* pss, int stream, int frame, int dim) {
    return pss->pstream[stream].par[frame][dim];
}
int HTS_SStreamSet_get_total_state(const HTS_SStreamSet* sss) { return sss->total_state; }
int HTS_SStreamSet_get_duration(const HTS_SStreamSet* sss, int i) { return sss->duration[i]; }
int HTS_ModelSet_get_nstate(const HTS_ModelSet* ms) { return ms->nstate; }
int HTS_ModelSet_get_nstream(const HTS_ModelSet* ms) { return ms->nstream; }
int HTS_Label_get_size(const HTS_Label* label) { return label->size; }

}  // extern "C"

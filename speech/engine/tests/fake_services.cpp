// Doubles of the engine core's neighbours for the engine tests: they follow the calling
// conventions the core relies on (completion codes, chunk hand-over, loaders reading
// through the file records) and produce a deterministic PCM stream.
#include "fake_services.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "speech/tts_services.h"

namespace fake {
Script script;
std::vector<std::string> events;
uint64_t produced = 0;
int decodeCalls = 0;
int analysisCalls = 0;
}  // namespace fake

namespace {

size_t s_sentence = 0;       // next sentence to extract
size_t s_current = 0;        // sentence being synthesised
size_t s_chunk = 0;          // next chunk of the current sentence
int s_failuresLeft = 0;
std::string s_dataRoot;      // host directory of the fixture, to pick out data-file opens

bool Fails(const char* loader) {
    auto& f = fake::script.failingLoaders;
    return std::find(f.begin(), f.end(), loader) != f.end();
}

// A loader that reads its file through the record and holds memory until unloaded.
int LoadFrom(const char* name, stIORec* rec, void*& held) {
    fake::events.push_back(name);
    unsigned char probe[4];
    if (rec && nVen_TTS_fseek_fread(rec, 0, SEEK_SET, probe, 1, sizeof probe) == 0) return 0;
    if (Fails(name)) return 0;
    held = std::malloc(4096);
    return 1;
}

void Unload(const char* name, void*& held) {
    fake::events.push_back(name);
    std::free(held);
    held = nullptr;
}

void* s_mvtp = nullptr;
void* s_hts = nullptr;
void* s_table = nullptr;
void* s_lts = nullptr;
void* s_korean = nullptr;
void* s_emotion = nullptr;

int Decode(TTSCompletionCB callback) {
    ++fake::decodeCalls;
    stTTSVar* v = gTI_pVariable;
    const auto& chunks = fake::script.sentences.at(s_current);
    if (s_chunk < chunks.size()) {
        int len = chunks[s_chunk++];
        auto* out = reinterpret_cast<unsigned char*>(v->psPcmChunk);
        for (int i = 0; i < len; ++i) out[i] = fake::PatternByte(fake::produced + i);
        fake::produced += static_cast<uint64_t>(len);
        v->nPcmChunkLen = len;
        platform::SleepMillis(fake::script.msPerChunk);
        if (callback) callback(TTS_DONE_CHUNK);
        return 0;
    }
    v->nPhraseIdx = static_cast<int16_t>(v->nPhraseCnt - 1);
    if (callback) callback(TTS_DONE_SENTENCE);
    return 1;
}

}  // namespace

extern "C" {

// ---- Settings and filters --------------------------------------------------------------
char pNewTextTTS[10000];
int32_t nven_speaking_rate = 0;
int nVen_TTS_CustomizatioToAPP(int) { return 1; }
int nVen_TTS_SettingCheck(void) { return 1; }
void nVen_SetTTS_Variable_UK(int) {}
int nVen_SetTTS_Emotion(int emotion) {
    g_nTTS_VoiceEmotion = emotion;
    g_nTTS_UseEmotionMode = 1;
    fake::events.push_back("nVen_SetTTS_Emotion");
    return 1;
}
int nVen_sms_UserDictionary(char*) { return 0; }
void nVen_Proc4AbnormalTextUSUK(char*) {}
void nVen_Proc4AbnormalTextJPN(char*) {}

// ---- Sentence drivers: one sentence per script entry -------------------------------------
int nVen_TTS_PreprocessPhase1(TTSCompletionCB callback) {
    stTTSVar* v = gTI_pVariable;
    if (v->nSentEnd == 0) s_sentence = 0;  // a new request
    if (s_sentence >= fake::script.sentences.size()) {
        v->nTextEnded = 1;
        if (callback) callback(TTS_DONE_TEXT_ENDED);
        return 0;
    }
    v->unSentStart = static_cast<uint32_t>(v->nSentEnd);
    v->nSentEnd = v->nSentEnd + 1;
    s_current = s_sentence++;
    s_chunk = 0;
    s_failuresLeft = static_cast<int>(s_current) == fake::script.failAnalysisOf
                         ? fake::script.failAnalysisTimes : 0;
    if (callback) callback(TTS_DONE_OK);
    return 1;
}

int nVen_TTS_PreprocessPhase2(TTSCompletionCB callback) {
    ++fake::analysisCalls;
    stTTSVar* v = gTI_pVariable;
    if (s_failuresLeft > 0) {
        --s_failuresLeft;
        if (callback) callback(TTS_DONE_NOTHING);
        return 0;
    }
    v->nPhraseCnt = 1;
    v->nWordCnt = 1;
    v->nPhraseIdx = 0;
    if (callback) callback(TTS_DONE_OK);
    return 1;
}

// ---- Front-end loaders ----------------------------------------------------------------------
int Load_MVTP(void) { return LoadFrom("Load_MVTP", &g_iorec_TagDict, s_mvtp); }
int Unload_MVTP(void) {
    Unload("Unload_MVTP", s_mvtp);
    return 1;
}
int nVen_init_automata_uk(void) { return LoadFrom("nVen_init_automata_uk", &g_iorec_LTS, s_lts); }
void nVen_close_automata_uk(void) { Unload("nVen_close_automata_uk", s_lts); }
int loadTTS_Korean(void) { return LoadFrom("loadTTS_Korean", &g_iorec_TagDict, s_korean); }
int unloadTTS_Korean(void) {
    Unload("unloadTTS_Korean", s_korean);
    return 1;
}
stEmotionNode* g_Emotion[11];
int LoadEmotion(const char* path, stEmotionNode**) {
    stIORec rec{};
    if (!nVen_TTS_fopen(&rec, path, "rb")) {
        fake::events.push_back("LoadEmotion");
        return 0;
    }
    int ok = LoadFrom("LoadEmotion", &rec, s_emotion);
    nVen_TTS_fclose(&rec);
    return ok;
}
void unload_Emotion(void) { Unload("unload_Emotion", s_emotion); }

// ---- Parametric synthesis --------------------------------------------------------------------
int load_HTS(const char*) { return LoadFrom("load_HTS", &g_iorec_HTS, s_hts); }
int unload_HTS(void) {
    Unload("unload_HTS", s_hts);
    return 1;
}
int param_HTS(void) { return 1; }

// ---- Unit selection and decoding -------------------------------------------------------------
int32_t fr_gSynthesisStep = 0;
static int UnitStep() { return ++fr_gSynthesisStep; }
int Synthesis_FR(void) { return UnitStep(); }
int Synthesis_UK(void) { return UnitStep(); }
int Synthesis_SPN(void) { return UnitStep(); }
int Synthesis_GER(void) { return UnitStep(); }
int Synthesis_ITA(void) { return UnitStep(); }
int Synthesis_KOR(void) { return UnitStep(); }
int Synthesis_MEX(void) { return UnitStep(); }
int Synthesis_POR(void) { return UnitStep(); }
int Synthesis_BRA(void) { return UnitStep(); }
int Synthesis_RUS(void) { return UnitStep(); }
int Synthesis_US(void) { return UnitStep(); }
int DECODE_TTS(TTSCompletionCB callback) { return Decode(callback); }
int DECODE_TTS2(TTSCompletionCB callback) { return Decode(callback); }
int Load_tts_table(void) { return LoadFrom("Load_tts_table", &g_iorec_IDX, s_table); }
int Unload_tts_table(void) {
    Unload("Unload_tts_table", s_table);
    return 1;
}
int Duration_Control_for_TTS(int16_t*, int bytes, int) { return bytes; }

// Every data-file open of the engine goes through fopen; the tests see them in order.
FILE* __real_fopen(const char* path, const char* mode);
FILE* __wrap_fopen(const char* path, const char* mode) {
    FILE* f = __real_fopen(path, mode);
    if (!s_dataRoot.empty() && std::strncmp(path, s_dataRoot.c_str(), s_dataRoot.size()) == 0)
        fake::events.push_back(std::string("open ") + (path + s_dataRoot.size()) + (f ? "" : " (missing)"));
    return f;
}

}  // extern "C"

// ---- Fixture -----------------------------------------------------------------------------------

void EngineTest::SetUp() {
    char tmpl[] = "/tmp/speech_engine_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    dataDir_ = root_ + "/sdcard/ZIdOvarORIV/";
    std::filesystem::create_directories(dataDir_);
    setenv("DEVICE_ROOT", root_.c_str(), 1);
    s_dataRoot = dataDir_;
    ring_.assign(nven::kRingSize, 0);
    g_ucTTSPlayBuffer = ring_.data();
    nven::SetTickSourceForTesting(&ticks_);
    platform::SetClockForTesting(&clock_);
}

void EngineTest::TearDown() {
    nVen_StopTTS();
    nven::SetTickSourceForTesting(nullptr);
    platform::SetClockForTesting(nullptr);
    g_ucTTSPlayBuffer = nullptr;
    s_dataRoot.clear();
    std::filesystem::remove_all(root_);
}

void EngineTest::WriteDataFile(const std::string& name, size_t size) {
    std::ofstream out(dataDir_ + name, std::ios::binary);
    for (size_t i = 0; i < size; ++i) out.put(static_cast<char>(i));
}

void EngineTest::RemoveDataFile(const std::string& name) { std::remove((dataDir_ + name).c_str()); }

void EngineTest::WriteAllDataFiles() {
    const char* prefixes[] = {"us", "fr", "uk", "sp", "ge", "it", "kr", "mx", "pt", "br", "ru",
                              "cn", "hk", "jp"};
    for (const char* p : prefixes) {
        WriteDataFile(std::string(p) + "_dic.dat");
        for (const char* u : {"_wq2", "_wq3"})
            for (const char* s : {".dat", "_pud.dat", "_dic.dat"}) WriteDataFile(p + std::string(u) + s);
    }
    for (const char* stem : {"us", "us2", "us6", "fr", "uk", "sp", "ge", "it", "kr", "kr2", "kr3",
                             "kr6", "mx", "pt", "br", "ru", "cn", "hk", "jp"})
        for (const char* s : {"_zq1.dat", "_zq2.dat"}) WriteDataFile(stem + std::string(s));
    for (const char* stem : {"us2_wq3", "kr2_wq3", "kr3_wq3"})
        for (const char* s : {".dat", "_pud.dat", "_dic.dat"}) WriteDataFile(stem + std::string(s));
    for (const char* name : {"uk_lts.dat", "kr_dic_emo_unit.dat", "sms_etts.dat", "sms_etts.idx"})
        WriteDataFile(name);
}

std::vector<std::string> EngineTest::TakeOpened() {
    std::vector<std::string> opened;
    for (const std::string& e : fake::events)
        if (e.rfind("open ", 0) == 0) opened.push_back(e.substr(5));
    fake::events.clear();
    return opened;
}

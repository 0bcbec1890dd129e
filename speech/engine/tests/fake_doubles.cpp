// Doubles of the engine core's neighbours: they follow the calling conventions the core
// relies on (completion codes, chunk hand-over, loaders reading through the file
// records) and produce a deterministic PCM stream.
#include "fake_doubles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/clock.h"
#include "speech/english_phone_sets.h"
#include "speech/frontend_services.h"
#include "speech/nven.h"
#include "speech/tts_services.h"
#include "speech/tts_whole_text.h"

namespace fake {
Script script;
std::vector<std::string> events;
uint64_t produced = 0;
int decodeCalls = 0;
int analysisCalls = 0;
std::vector<std::string> calls;
std::vector<const void*> statesSeen;
std::string textSeen;
}  // namespace fake

namespace {

size_t s_sentence = 0;       // next sentence to extract
size_t s_current = 0;        // sentence being synthesised
size_t s_chunk = 0;          // next chunk of the current sentence
int s_failuresLeft = 0;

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
    if (static_cast<int>(s_current) == fake::script.failDecodeOf) {
        if (callback) callback(TTS_DONE_FAILED);
        return 1;
    }
    if (s_chunk < chunks.size()) {
        int len = chunks[s_chunk++];
        auto* out = reinterpret_cast<unsigned char*>(v->psPcmChunk);
        for (int i = 0; i < len; ++i) out[i] = fake::PatternByte(fake::produced + i);
        fake::produced += static_cast<uint64_t>(len);
        platform::SleepMillis(fake::script.msPerChunk);
        if (IS_PLAYTTS_TO_BUFFER) {  // whole-text mode: straight into the caller's buffer
            nven::AppendLongPcm(v->psPcmChunk, len / 2);
            return 0;
        }
        v->nPcmChunkLen = len;
        if (callback) callback(TTS_DONE_CHUNK);
        if (!fake::script.endWithLastChunk || s_chunk < chunks.size()) return 0;
        if (g_nTTS_Status != TTS_ST_DECODING) return 0;  // the chunk waits for room: end later
    }
    v->nPhraseIdx = static_cast<int16_t>(v->nPhraseCnt - 1);
    if (callback) callback(TTS_DONE_SENTENCE);
    return 1;
}

}  // namespace

extern "C" {

// ---- English phone sets switched by the settings ---------------------------------------
// Zero-filled tables of the English front-end's shapes: the settings only point at them.
const stEngPhoneSetEntry USEnglishPhoneSet[ENG_US_BASE_PHONES] = {};
const stEngPhoneSetEntry UKEnglishPhoneSet[ENG_UK_BASE_PHONES] = {};
const uint8_t pcIsVowel_US[ENG_US_BASE_PHONES] = {};
const uint8_t pcIsVowel_UK[ENG_UK_BASE_PHONES] = {};
const stEngPhoneTableEntry PhoneTableEng_US[ENG_US_PHONE_CODES] = {};
const stEngPhoneTableEntry PhoneTableEng_UK[ENG_UK_PHONE_CODES] = {};
const uint8_t pcPhoneEng_US[100] = {}, pcPhoneVowelEng_US[100] = {}, pcPhoneVoicedEng_US[100] = {};
const uint8_t pcPhoneEng_UK[95] = {}, pcPhoneVowelEng_UK[95] = {}, pcPhoneVoicedEng_UK[95] = {};
const uint8_t pcPhoneAccentEng_US[95] = {}, pcPhoneAccentEng_UK[95] = {};
const uint8_t* const pcPhoneLCEng_US = pcPhoneEng_US;
const uint8_t* const pcPhoneRCEng_US = pcPhoneEng_US;
const uint8_t* const pcPhoneLCEng_UK = pcPhoneEng_UK;
const uint8_t* const pcPhoneRCEng_UK = pcPhoneEng_UK;
int nTTSNumStressPhone;
const stEngPhoneSetEntry* EnglishPhoneSet;
const uint8_t* pcIsVowel;
const stEngPhoneTableEntry* PhoneTableEng;
const uint8_t* pcPhoneEng;
const uint8_t* pcPhoneLCEng;
const uint8_t* pcPhoneRCEng;
const uint8_t* pcPhoneVowelEng;
const uint8_t* pcPhoneVoicedEng;
const uint8_t* pcPhoneAccentEng;

// ---- Front-ends: one sentence per script entry ---------------------------------------------
// A front-end operation: logged, and failing when the script names it.
static int Op(const std::string& name, const void* state = nullptr) {
    fake::calls.push_back(name);
    if (state) fake::statesSeen.push_back(state);
    auto& f = fake::script.failingOps;
    return std::find(f.begin(), f.end(), name) == f.end() ? 1 : 0;
}

int nVen_tokenStructMemAssign(void) { return Op("nVen_tokenStructMemAssign"); }

static int ExtractScripted(const char* name) {
    fake::calls.push_back(name);
    stTTSVar* v = gTI_pVariable;
    fake::textSeen = v->pcText ? v->pcText : "";
    if (fake::script.extractResult != 0) return fake::script.extractResult;
    if (v->nSentEnd == 0) s_sentence = 0;  // a new request
    if (s_sentence >= fake::script.sentences.size()) {
        v->nTextEnded = 1;
        return 0;
    }
    v->unSentStart = static_cast<uint32_t>(v->nSentEnd);
    s_current = s_sentence++;
    s_chunk = 0;
    s_failuresLeft = static_cast<int>(s_current) == fake::script.failAnalysisOf
                         ? fake::script.failAnalysisTimes : 0;
    return v->nSentEnd + 1;
}
int nVen_ExtractOneSentence(void) { return ExtractScripted("nVen_ExtractOneSentence"); }
int nVen_ExtractOneSentence_French(void) { return ExtractScripted("nVen_ExtractOneSentence_French"); }
int nVen_ExtractOneSentence_MVTP(void) { return ExtractScripted("nVen_ExtractOneSentence_MVTP"); }
int Kor_ExtractOneSentence(void) { return ExtractScripted("Kor_ExtractOneSentence"); }

// The first operation of every chain analyses the sentence, or fails as scripted.
static int AnalyseScripted(const char* name, const void* state = nullptr) {
    ++fake::analysisCalls;
    if (!Op(name, state)) return 0;
    stTTSVar* v = gTI_pVariable;
    if (s_failuresLeft > 0) {
        --s_failuresLeft;
        return 0;
    }
    v->nPhraseCnt = 1;
    v->nWordCnt = static_cast<int16_t>(fake::script.words);
    return 1;
}
int nVen_GetPOSTagFromTP(void) { return AnalyseScripted("nVen_GetPOSTagFromTP"); }
int nVen_GetPOSTagFromTP_French(void) { return AnalyseScripted("nVen_GetPOSTagFromTP_French"); }
int Process_MVTP(void) { return AnalyseScripted("Process_MVTP"); }
int GetPosTagging(char*, stTTSVar* state) { return AnalyseScripted("GetPosTagging", state); }
int nVen_GetPhoneInfo(void) { return Op("nVen_GetPhoneInfo"); }
int nVen_GetPhoneInfo_UK(void) { return Op("nVen_GetPhoneInfo_UK"); }
int nVen_Predict_BreakIndex(void) { return Op("nVen_Predict_BreakIndex"); }
int nVen_Predict_BreakIndex_US2(void) { return Op("nVen_Predict_BreakIndex_US2"); }
int nVen_Predict_BreakIndex_UK(void) { return Op("nVen_Predict_BreakIndex_UK"); }
int Pass_To_Synthesis_US(void) { return Op("Pass_To_Synthesis_US"); }
int Pass_To_Synthesis_UK(void) { return Op("Pass_To_Synthesis_UK"); }
int nVen_GetPhoneInfo_French(void) { return Op("nVen_GetPhoneInfo_French"); }
int nVen_Predict_BreakIndex_French(void) { return Op("nVen_Predict_BreakIndex_French"); }
int nVfr_Liaison(void) { return Op("nVfr_Liaison"); }
int Pass_To_Synthesis_French(void) { return Op("Pass_To_Synthesis_French"); }
int Adjust_MVTP(void) { return Op("Adjust_MVTP"); }
int Pass_To_Synthesis_MVTP(void) { return Op("Pass_To_Synthesis_MVTP"); }
int GetIPInfo(stTTSVar* state) { return Op("GetIPInfo", state); }
int GetCartInfo(stTTSVar* state) { return Op("GetCartInfo", state); }
int Kor_AdjustPhonemeForHTS(void) { return Op("Kor_AdjustPhonemeForHTS"); }
int PassToSynthesis_Kor(stTTSVar* state) { return Op("PassToSynthesis_Kor", state); }
int GetEmotion_PA(const char*, int start, int end) {
    fake::calls.push_back("GetEmotion_PA " + std::to_string(start) + "-" + std::to_string(end));
    bool whole = start == 0 && end == gTI_pVariable->nTextLen;
    int e = whole ? fake::script.emotionOfText : fake::script.emotionOfSentence;
    if (e >= 0) g_nTTS_PASentence = fake::script.patternClass;
    return e;
}
int GetEmotion_PA_RPT(const char*, int start, int end) {
    fake::calls.push_back("GetEmotion_PA_RPT " + std::to_string(start) + "-" + std::to_string(end));
    if (fake::script.emotionOfFragment >= 0) g_nTTS_PASentence = fake::script.patternClass;
    return fake::script.emotionOfFragment;
}
int GetEmotion(const stTTSVar* sentence) {
    Op("GetEmotion", sentence);
    return fake::script.emotionOfWords;
}
int CheckSimilarity(const stTTSVar* sentence, int emotion) {
    Op("CheckSimilarity " + std::to_string(emotion), sentence);
    return fake::script.similarity;
}
int CheckSimilarity_2(const stTTSVar* sentence) {
    Op("CheckSimilarity_2", sentence);
    return fake::script.similarity2;
}
int Make_HTS_Feature(void) { return Op("Make_HTS_Feature"); }
int32_t Global_seed = 1;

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

}  // extern "C"

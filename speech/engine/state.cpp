// The engine's process-wide state and its small accessors: the request record, the
// settings and control globals, the language codes and the sampling-rate resolver that
// every rate-dependent reader consults.
#include <sys/time.h>

#include "engine_config.h"
#include "engine_internal.h"
#include "speech/nven.h"

extern "C" {

stTTSVar g_stTTSVarBase;
// Both names point at the one record, so a write through either is seen through the other.
stTTSVar* const g_stTTSVar = &g_stTTSVarBase;
stTTSVar* const gTI_pVariable = &g_stTTSVarBase;
alignas(16) unsigned char g_pcShareMemory[TTS_SHARE_MEMORY_SIZE];

uint8_t alphabet_ID[TTS_MAX_PHONES];
uint8_t alphabet_flag[TTS_MAX_PHONES];
uint8_t st_Bnd[TTS_MAX_PHONES];
uint8_t xpit[TTS_MAX_PHONES];
uint8_t xLdur[TTS_MAX_PHONES];
uint8_t xRdur[TTS_MAX_PHONES];
int16_t WordIndex_of_phone[TTS_MAX_PHONES];
int32_t g_nPhones;

int32_t g_nTTS_Language = 0;
int32_t g_nTTS_VoiceActor = 0;
int32_t g_nTTS_VoiceEmotion = 0;
int32_t g_nTTS_UseEmotionMode = 0;
int32_t g_nTTS_SynthesisMode = 0;
int32_t g_nTTS_PASentence = 0;
int32_t g_nTTS_PASentence_Prev = -1;
int32_t g_nTTS_SmplRate = TTS_RATE_DEFAULT;
int32_t g_nTTS_SpeechSpeed = 0;
int32_t g_nTTS_ctrlF0 = 65536;
int32_t g_nTTS_Application = 0;
int32_t g_nTTS_Mode = 0;
char g_TTSDB_PATH[256] = "/sdcard/ZIdOvarORIV/";
int32_t HTS_SAVE_HEADER = 1;

std::atomic<int32_t> g_nTTS_Status{TTS_ST_IDLE};
std::atomic<int32_t> g_nTTS_PrevStatus{TTS_ST_IDLE};
std::atomic<uint8_t> bTTSStopFlag{0};
std::atomic<uint8_t> bTTSFunctionOutFlag{1};
std::atomic<uint8_t> g_bTTSSynthEndFlag{0};
TTSPlayCB nVen_TTS_PlayCB = nullptr;
char* pcTextCopied = nullptr;
uint8_t g_bTTSDBOpened = 0;
uint8_t IS_PLAYTTS_TO_BUFFER = 0;
int16_t* pLongPcmBuffer = nullptr;
int32_t nLongPcmBufferSize = 0;
int32_t AVR_SILENCE_LENGTH = 0;
uint8_t g_bTTSResumed = 0;
uint32_t g_unTTSStartPos = 0;
int32_t g_unSend2Buffer_Count = 0;
int32_t g_nUnitStepIdleCount = 0;

}  // extern "C"

namespace {

// For a language outside this list the default code means 16K; language 13 gets 22K only outside
// the service build.
const int kLangSupported22K[] = {0, 2, 6, 7
#ifndef NVEN_SERVICE_BUILD
                                 , 13
#endif
};

unsigned s_unInitTime;
int s_nRequestRate = TTS_RATE_16K;  // resolved rate of the running request

// An explicit 16K or 22K wins over the language. With the default code, language 6 gives 22K and
// language 1 gives 16K.
int ResolveRate(int code, int language) {
    if (code == TTS_RATE_16K || code == TTS_RATE_22K) return code;
    for (int l : kLangSupported22K)
        if (l == language) return TTS_RATE_22K;
    return TTS_RATE_16K;
}

}  // namespace

// While a request runs its rate stays the one it started with: the host may already be
// choosing the language of its next text.
int nVen_GetTTS_DBSmplRate(void) {
    auto lock = nven::LockEngine();
    // FixRequestRate has to run before the status leaves idle, or readers get the rate of the
    // request before.
    if (g_nTTS_Status != TTS_ST_IDLE) return s_nRequestRate;
    return ResolveRate(g_nTTS_SmplRate, g_nTTS_Language);
}

// Recursive because entry points call one another with the engine held. The local static is built
// on first use, so a call during another file's static initialisation still finds it ready.
std::recursive_mutex& nven::EngineMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

// Answers from the settings even while a request runs, without regard to the rate fixed for it.
int nven::RateCodeFor(int language) {
    auto lock = LockEngine();
    return ResolveRate(g_nTTS_SmplRate, language);
}

void nven::FixRequestRate() {
    auto lock = LockEngine();
    // Takes the language from the request record, not from g_nTTS_Language, which the host may
    // already have changed.
    s_nRequestRate = ResolveRate(g_nTTS_SmplRate, g_stTTSVar->cLanguage);
}

int nVen_SetTTS_Language(int code) {
    auto lock = nven::LockEngine();
    if (code >= 0 && code <= nven::kLastLanguage) {
        g_nTTS_Language = code;
        return 1;
    }
    // A refused code is not ignored: language 0 becomes current. Actor, emotion and mode are left
    // for nVen_TTS_SettingCheck to bring into line.
    g_nTTS_Language = 0;
    return 0;
}

int nVen_GetTTS_Language(void) {
    auto lock = nven::LockEngine();
    return g_nTTS_Language;
}

int nVen_TTS_SetErrorMessage(int code) {
    g_stTTSVar->nErrCode = code;
    return 1;
}

int nVen_TTS_GetStatus(void) { return g_nTTS_Status; }
int nVen_TTS_GetPrevStatus(void) { return g_nTTS_PrevStatus; }
int nVen_TTS_GetSynthEndFlag(void) { return g_bTTSSynthEndFlag == 1 ? 1 : 0; }

int nVen_TTS_SetSyntheEndFlag(int flag) {
    // Cut to a byte: 257 is stored as 1, and a value such as 2 reads back as 0.
    g_bTTSSynthEndFlag = static_cast<uint8_t>(flag);
    return 1;
}

int nVen_TTS_StateStop(void) { return bTTSStopFlag == 1 ? 1 : 0; }

int nVen_StopTTSInit(void) {
    bTTSFunctionOutFlag = 1;
    bTTSStopFlag = 0;
    return 1;
}

// Both ends count as inside, and a low above high contains nothing.
int nVen_CheckValueInRange(unsigned low, unsigned high, unsigned value) {
    return low <= value && value <= high ? 1 : 0;
}

// Wraps every 1000 seconds: 1234.567 s gives 234567, and the largest result is 999999. A
// difference taken across the wrap is short by 1000000.
unsigned nVen_TTS_GetTime_msec(void) {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return static_cast<unsigned>(tv.tv_sec % 1000) * 1000u + static_cast<unsigned>(tv.tv_usec / 1000);
}

void nVen_Init_Time(void) { s_unInitTime = nVen_TTS_GetTime_msec(); }

// The trace hook and its other names; tracing is off in both builds.
void nVen_TTS_MessageOutFrSynth(const char*) {}
void nVen_TTS_Message(const char*) {}
void nVen_TTS_MessageOut(const char*) {}
void nVen_TTS_MessageOutData(const char*) {}
void nVen_TTS_MessageOutDataSimple(const char*) {}
void nVen_TTS_MessageOutStatus(const char*) {}
void nVen_TTS_MessageOutWord(const char*) {}
void nVen_PlayTTSCb(const char*) {}

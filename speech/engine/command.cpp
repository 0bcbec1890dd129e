// The command and synthesis state machine of one speech request: text preparation,
// the commands from the host, the synthesis steps the status selects, the completion
// codes by which steps, drivers and decoders move the status, and the first burst on
// the caller's thread. Timer ticks (timer.cpp) issue command 11 after the first burst.
#include <android/log.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "engine_config.h"
#include "engine_internal.h"
#include "platform/clock.h"
#include "speech/frontend_services.h"
#include "speech/nven.h"
#include "speech/tts_services.h"

namespace {

char s_szSilenceText[2] = "a";  // stands in for texts that only ask for silence
int s_nDecodeBudgetMs = 0;
int s_nAnalysisFailures = 0;    // consecutive failed analyses of the current sentence
uint32_t s_unLastReadTotal = 0; // the player's read total at the last unit-candidate step
std::atomic<bool> s_bTextFinished{false};  // the request carried its text to the end

void AppCallback(int code) {
    if (nVen_TTS_PlayCB) nVen_TTS_PlayCB(code);
}

bool RequestEnded() { return g_nTTS_Status == TTS_ST_IDLE; }

bool Is16k() { return nVen_GetTTS_DBSmplRate() == TTS_RATE_16K; }

// A guarded command runs only while no other command runs.
void RunGuarded(int (*command)(TTSCompletionCB), TTSCompletionCB callback) {
    uint8_t idle = 1;
    if (!bTTSFunctionOutFlag.compare_exchange_strong(idle, 0)) return;
    command(callback);
    bTTSFunctionOutFlag = 1;
}

void EndRequest() {
    nVen_TTS_TimerDeReg();
    if (g_stTTSVar->pcText == pcTextCopied) g_stTTSVar->pcText = nullptr;
    std::free(pcTextCopied);
    pcTextCopied = nullptr;
    nVen_TTS_CloseDB();
    g_bTTSSynthEndFlag = 1;
    nVen_TTS_SetStatus(TTS_ST_IDLE);
}

void RunUnitSelectionStep() {
    switch (gTI_pVariable->cLanguage) {
    case TTS_LANG_FRENCH: Synthesis_FR(); break;
    case TTS_LANG_UK_ENGLISH: Synthesis_UK(); break;
    case TTS_LANG_SPANISH: Synthesis_SPN(); break;
    case TTS_LANG_GERMAN: Synthesis_GER(); break;
    case TTS_LANG_ITALIAN: Synthesis_ITA(); break;
    case TTS_LANG_KOREAN: Synthesis_KOR(); break;
    case TTS_LANG_MEXICAN_SPANISH: Synthesis_MEX(); break;
    case TTS_LANG_PORTUGUESE: Synthesis_POR(); break;
    case TTS_LANG_BRAZILIAN_PORTUGUESE: Synthesis_BRA(); break;
    case TTS_LANG_RUSSIAN: Synthesis_RUS(); break;
    default: Synthesis_US(); break;
    }
}

void GenerateParameters() {
    while (param_HTS() == 0) {
    }
}

void StepUnitCandidate() {
    stTTSVar* v = gTI_pVariable;
    v->nPhoneIdx = 0;
    v->nPcmChunkLen = 0;
    // The idle guard counts only a player that has PCM to read and has read none of it
    // since the last step. A host that reads faster than real time empties the ring at
    // every sentence: it is keeping up, not gone, and its text must not be cut short.
    uint32_t read = g_unCMXTotalSize;
    bool idle = g_unTTSTotalSize > read && read == s_unLastReadTotal;
    s_unLastReadTotal = read;
    if (idle) {
        if (++g_nUnitStepIdleCount > nven::kIdleLimit) {
            g_nUnitStepIdleCount = 0;
            nVen_TTS_CmdProcess(TTS_CMD_END);
            return;
        }
    } else {
        g_nUnitStepIdleCount = 0;
    }
    GenerateParameters();
    if (!nven::SentenceUsesUnits()) {
        nVen_TTS_SetStatus(TTS_ST_READY);
        return;
    }
    RunUnitSelectionStep();
    if (fr_gSynthesisStep >= 3) {
        fr_gSynthesisStep = 0;
        nVen_TTS_SetStatus(TTS_ST_READY);
    } else {
        nVen_TTS_SetStatus(TTS_ST_ANALYSED);
    }
}

// One decode slice. Before the play-start fill there is no time limit; after it a timer
// step stops at its budget, and the first burst stops as soon as the fill is written, so
// the caller's thread hands over to the timer instead of filling the whole ring.
void StepDecode(bool first_burst) {
    g_unSend2Buffer_Count = 0;
    nVen_TTS_SetStatus(TTS_ST_DECODING);
    int64_t start = platform::NowMillis();
    bool units = nven::SentenceUsesUnits();
    for (;;) {
        if (units)
            DECODE_TTS(nVen_Synth_CommonCB);
        else
            DECODE_TTS2(nVen_Synth_CommonCB);
        if (g_nTTS_Status != TTS_ST_DECODING) return;
        if (!g_bttsSynthRoutineExitFlag) continue;
        if (first_burst) return;
        if (platform::NowMillis() - start >= s_nDecodeBudgetMs) {
            nVen_TTS_SetStatus(TTS_ST_BUDGET_USED);
            return;
        }
    }
}

void StepSend() {
    stTTSVar* v = gTI_pVariable;
    bool resumed = g_nTTS_Status == TTS_ST_WAIT_RING;
    int len = Duration_Control_for_TTS(v->psPcmChunk, v->nPcmChunkLen, nven_speaking_rate);
    // The chunk never reaches past the chunk area, whatever a decoder claims.
    int room = TTS_SHARE_MEMORY_SIZE -
               static_cast<int>(reinterpret_cast<unsigned char*>(v->psPcmChunk) - g_pcShareMemory);
    v->nPcmChunkLen = len < 0 ? 0 : (len > room ? room : len);
    nVen_PlaySpeech_Send2PlayBuffer(nVen_Synth_CommonCB);
    if (v->nPcmChunkLen > 0) return;  // the rest waits for room (status 20)
    if (resumed) nVen_TTS_SetStatus(g_nTTS_PrevStatus);
    v->nPcmChunkLen = 0;
    std::memset(v->psPcmChunk, 0, Is16k() ? nven::kChunkClear16k : nven::kChunkClear22k);
}

// An analysis that fails is retried once; a second failure skips the sentence, so one
// sentence the front-end cannot read does not hold the request forever.
void AnalysisFailed() {
    if (++s_nAnalysisFailures < 2) return;
    s_nAnalysisFailures = 0;
    nVen_TTS_SetStatus(TTS_ST_SENTENCE_DONE);
}

}  // namespace

namespace nven {

bool TextFinished() { return s_bTextFinished; }

bool SentenceUsesUnits() {
    return g_nTTS_SynthesisMode == 2 || (g_nTTS_SynthesisMode == 1 && g_nTTS_PASentence != 0);
}

int DecodeBudgetMs() {
    if (SentenceUsesUnits()) return kDecodeBudgetUnitMs;
    int rate = nVen_GetTTS_DBSmplRate();
    return rate == TTS_RATE_16K ? kDecodeBudget16kMs : rate == TTS_RATE_22K ? kDecodeBudget22kMs : 0;
}

}  // namespace nven

int nVen_TTS_SetStatus(int status) {
    int old = g_nTTS_Status;
    if (old != TTS_ST_WAIT_RING) g_nTTS_PrevStatus = old;
    g_nTTS_Status = status;
    return 1;
}

int nVen_TTS_ErrorProcess(int code) {
    int cb = code == TTS_ERR_TEXT ? TTS_CB_EMPTY_TEXT
           : code == TTS_ERR_DB_OPEN ? TTS_CB_DATA_FILE
           : code == TTS_ERR_WORK_MEMORY ? TTS_CB_MEMORY_FAILED
           : code == TTS_ERR_PLAY_BUFFER ? TTS_CB_PLAY_BUFFER_FAILED : -1;
    if (cb >= 0) AppCallback(cb);
    return 1;
}

int nVen_TTS_CmdProcess(int command) {
    // The stop flag is raised without the engine lock, so a stop reaches a running burst.
    if (command == TTS_CMD_STOP_FLAG) {
        bTTSStopFlag = 1;
        return 1;
    }
    std::lock_guard<std::recursive_mutex> lock(nven::EngineMutex());
    switch (command) {
    case TTS_CMD_INIT: RunGuarded(nVen_TTS_Init, nVen_TTS_InitCB); return 1;
    case TTS_CMD_FIRST_SENTENCE:
        RunGuarded(nVen_TTS_InitialPreprocess, nVen_TTS_InitialProcessCB);
        return 1;
    case TTS_CMD_SYNTHESIZE: RunGuarded(nVen_TTS_Synthsize, nVen_TTS_SynthesizeCB); return 1;
    case TTS_CMD_SYNTH_ENDED: return 1;
    case TTS_CMD_NOTIFY: AppCallback(TTS_CB_NOTIFY); return 1;
    case TTS_CMD_NOP: return 1;
    case TTS_CMD_CMX_ABORTED:
    case TTS_CMD_CMX_ERROR:
    case TTS_CMD_CMX_DONE:
        g_nCMX_Status = 0;
        EndRequest();
        AppCallback(command == TTS_CMD_CMX_ABORTED ? TTS_CB_ABORTED
                    : command == TTS_CMD_CMX_ERROR ? TTS_CB_ERROR : TTS_CB_DONE);
        return 1;
    case TTS_CMD_CMX_SUCCESS:
        g_nCMX_Status = 1;
        AppCallback(TTS_CB_PLAYING);
        return 1;
    case TTS_CMD_END: EndRequest(); return 1;
    default: return 0;
    }
}

int nVen_TTS_AllocMemory(void) {
    stTTSVar* v = g_stTTSVar;
    unsigned char* base = g_pcShareMemory + 4;
    v->unScratchSize = TTS_SCRATCH_SIZE;
    v->pWorkArea1 = g_pcShareMemory + 131592;
    v->pWorkArea2 = base;
    v->pWorkArea3 = base;
    v->pWorkArea4 = g_pcShareMemory + 65796;
    v->pScratchLex = base;
    v->nPcmAreaOffset = Is16k() ? nven::kPcmAreaOffset16k : nven::kPcmAreaOffset22k;
    v->psPcmChunk = reinterpret_cast<int16_t*>(base + v->nPcmAreaOffset);
    return 1;
}

int nVen_TTS_InitGlobalData(void) {
    stTTSVar* v = g_stTTSVar;
    v->nErrCode = TTS_ERR_NONE;
    v->nSentEnd = 0;
    v->nPcmChunkLen = 0;
    v->nTextEnded = 0;
    g_stPlaySyncInfo.nNextEntry = 0;
    g_stPlaySyncInfo.nCurrEntry = 0;
    g_nLastSyncStart = -1;
    g_nLastSyncEnd = -1;
    g_bTTSSynthEndFlag = 0;
    g_nUnitStepIdleCount = 0;
    s_unLastReadTotal = 0;
    s_nAnalysisFailures = 0;
    Global_seed = 1;
    return 1;
}

int nVen_TTS_Init(TTSCompletionCB callback) {
    int err = TTS_ERR_NONE;
    if (!nVen_TTS_AllocMemory())
        err = TTS_ERR_WORK_MEMORY;
    else if (g_ucTTSPlayBuffer == nullptr || !nVen_PlaySpeech_Init() || !nVen_TTS_InitGlobalData())
        err = TTS_ERR_PLAY_BUFFER;
    if (err != TTS_ERR_NONE) g_stTTSVar->nErrCode = err;
    if (callback) callback(err == TTS_ERR_NONE ? 0 : 1);
    return err == TTS_ERR_NONE ? 1 : 0;
}

void nVen_TTS_InitCB(int code) {
    if (code == 0) {
        nVen_TTS_SetStatus(TTS_ST_INITIALISED);
    } else if (code == 1) {
        nVen_TTS_ErrorProcess(g_stTTSVar->nErrCode);
        nVen_TTS_CmdProcess(TTS_CMD_END);
    } else if (code == TTS_DONE_STOP) {
        nVen_TTS_CmdProcess(TTS_CMD_END);
    }
}

int nVen_TTS_InitialPreprocess(TTSCompletionCB callback) {
    int ok = 0;
    if (!bTTSStopFlag && nVen_TTS_PreprocessPhase1(nullptr)) ok = nVen_TTS_PreprocessPhase2(nullptr);
    if (callback) {
        if (ok) {
            callback(TTS_DONE_OK);
        } else if (bTTSStopFlag) {
            callback(TTS_DONE_STOP);
        } else {
            g_stTTSVar->nErrCode = TTS_ERR_ANALYSIS;
            callback(TTS_DONE_FAILED);
        }
    }
    return ok;
}

void nVen_TTS_InitialProcessCB(int code) {
    if (code == TTS_DONE_OK) {
        nVen_TTS_SetStatus(TTS_ST_FIRST_ANALYSED);
    } else if (code == TTS_DONE_FAILED) {
        nVen_TTS_ErrorProcess(g_stTTSVar->nErrCode);
        nVen_TTS_CmdProcess(TTS_CMD_END);
    } else if (code == TTS_DONE_STOP) {
        nVen_TTS_CmdProcess(TTS_CMD_END);
    }
}

int nVen_TTS_Synthsize(TTSCompletionCB callback) {
    if (bTTSStopFlag == 1) {
        if (callback) callback(TTS_DONE_STOP);
        return 0;
    }
    switch (g_nTTS_Status) {
    case TTS_ST_FIRST_ANALYSED: nVen_Synth_CmdProcess(TTS_STEP_FIRST_BURST); break;
    case TTS_ST_READY:
    case TTS_ST_DECODING:
    case TTS_ST_BUDGET_USED: nVen_Synth_CmdProcess(TTS_STEP_DECODE); break;
    case TTS_ST_SENTENCE_DONE: nVen_Synth_CmdProcess(TTS_STEP_EXTRACT); break;
    case TTS_ST_EXTRACTED: nVen_Synth_CmdProcess(TTS_STEP_ANALYSE); break;
    case TTS_ST_ANALYSED: nVen_Synth_CmdProcess(TTS_STEP_UNIT_CANDIDATE); break;
    case TTS_ST_WAIT_RING: nVen_Synth_CmdProcess(TTS_STEP_SEND); break;
    default: break;
    }
    if (g_bTTSSynthEndFlag == 1) nVen_TTS_CmdProcess(TTS_CMD_END);
    return 1;
}

void nVen_TTS_SynthesizeCB(int code) {
    if (code == TTS_DONE_STOP) nVen_TTS_CmdProcess(TTS_CMD_END);
}

int nVen_Synth_CmdProcess(int step) {
    s_nDecodeBudgetMs = nven::DecodeBudgetMs();
    switch (step) {
    case TTS_STEP_FIRST_BURST: return nVen_TTS_SynthsizeRoutine();
    case TTS_STEP_EXTRACT: return nVen_TTS_PreprocessPhase1(nVen_Synth_CommonCB);
    case TTS_STEP_ANALYSE: return nVen_TTS_PreprocessPhase2(nVen_Synth_CommonCB);
    case TTS_STEP_UNIT_CANDIDATE: StepUnitCandidate(); return 1;
    case TTS_STEP_BEST_SELECTION:
    case TTS_STEP_BEST_UNIT: return 1;
    case TTS_STEP_DECODE: StepDecode(false); return 1;
    case TTS_STEP_SEND: StepSend(); return 1;
    default: return 0;
    }
}

void nVen_Synth_CommonCB(int code) {
    stTTSVar* v = gTI_pVariable;
    if (bTTSStopFlag == 1) {
        nVen_TTS_CmdProcess(TTS_CMD_END);
        return;
    }
    switch (code) {
    case TTS_DONE_OK:
        if (g_nTTS_Status == TTS_ST_SENTENCE_DONE) {
            nVen_TTS_SetStatus(TTS_ST_EXTRACTED);
        } else if (g_nTTS_Status == TTS_ST_EXTRACTED) {
            s_nAnalysisFailures = 0;
            nVen_TTS_SetStatus(TTS_ST_ANALYSED);
        }
        break;
    case TTS_DONE_FAILED:
        nVen_TTS_ErrorProcess(v->nErrCode);
        nVen_TTS_CmdProcess(TTS_CMD_END);
        break;
    case TTS_DONE_NOTHING:
        if (g_nTTS_Status == TTS_ST_EXTRACTED) AnalysisFailed();
        break;
    case TTS_DONE_CHUNK: StepSend(); break;
    case TTS_DONE_SENTENCE:
        v->nPhraseIdx = static_cast<int16_t>(v->nPhraseIdx + 1);
        nVen_TTS_SetStatus(TTS_ST_SENTENCE_DONE);
        break;
    case TTS_DONE_RING_FULL: nVen_TTS_SetStatus(TTS_ST_WAIT_RING); break;
    case TTS_DONE_TEXT_ENDED:
        if (v->nPcmChunkLen > 0) StepSend();
        if (g_nTTS_Status == TTS_ST_WAIT_RING) break;
        s_bTextFinished = true;
        if (IS_PLAYTTS_TO_BUFFER)
            g_bTTSSynthEndFlag = 1;
        else
            nVen_PlaySpeech_Start(1);
        break;
    case TTS_DONE_STOP: nVen_TTS_CmdProcess(TTS_CMD_END); break;
    default: break;
    }
}

// The first burst: synthesise on the caller's thread until the ring holds the
// play-start fill, the ring is full, or the text is finished.
int nVen_TTS_SynthsizeRoutine(void) {
    for (;;) {
        if (RequestEnded()) return 1;
        int status = g_nTTS_Status;
        if (status == TTS_ST_SENTENCE_DONE) {
            nVen_Synth_CmdProcess(TTS_STEP_EXTRACT);
            if (g_nTTS_Status != TTS_ST_EXTRACTED) return 1;
            continue;
        }
        if (status == TTS_ST_EXTRACTED) {
            nVen_Synth_CmdProcess(TTS_STEP_ANALYSE);
            if (g_nTTS_Status == TTS_ST_EXTRACTED) nVen_Synth_CmdProcess(TTS_STEP_ANALYSE);
            status = g_nTTS_Status;
            if (status != TTS_ST_SENTENCE_DONE && status != TTS_ST_ANALYSED && status != TTS_ST_READY)
                return 1;
            continue;
        }
        if (status != TTS_ST_READY) {
            GenerateParameters();
            if (nven::SentenceUsesUnits()) {
                fr_gSynthesisStep = 0;
                while (fr_gSynthesisStep < 3) RunUnitSelectionStep();
                fr_gSynthesisStep = 0;
            }
            nVen_TTS_SetStatus(TTS_ST_READY);
        }
        s_nDecodeBudgetMs = nven::DecodeBudgetMs();
        StepDecode(true);
        if (RequestEnded()) return 1;
        status = g_nTTS_Status;
        if (status == TTS_ST_WAIT_RING) return 1;
        if (g_bttsSynthRoutineExitFlag) {
            // The fill is written: the timer takes over. A sentence that ended on this
            // chunk stays finished, so the next tick extracts the next sentence instead of
            // decoding one that has nothing left.
            if (status != TTS_ST_SENTENCE_DONE) nVen_TTS_SetStatus(TTS_ST_DECODING);
            return 1;
        }
        if (status != TTS_ST_SENTENCE_DONE) continue;  // decoding goes on until the fill
        if (g_nCMX_Status == 1) return 1;
    }
}

int nVen_TTS_SetInputData(char* text) {
    stTTSVar* v = g_stTTSVar;
    v->cLanguage = static_cast<int8_t>(g_nTTS_Language);
    v->unMode = static_cast<uint32_t>(g_nTTS_Mode);
    nven::FixRequestRate();
    bool k16 = Is16k();
    if (text == nullptr) text = s_szSilenceText + 1;  // treated as an empty text
    if (text[0] == '\0' || std::strcmp(text, " ") == 0) {
        AVR_SILENCE_LENGTH = k16 ? 3200 : 4410;
        text = s_szSilenceText;
    } else if (std::strcmp(text, "  ") == 0) {
        AVR_SILENCE_LENGTH = k16 ? 6400 : 8820;
        text = s_szSilenceText;
    } else {
        AVR_SILENCE_LENGTH = 0;
    }
    int language = v->cLanguage;
    if (language == TTS_LANG_US_ENGLISH || language == TTS_LANG_UK_ENGLISH ||
        language == TTS_LANG_SPANISH || language == TTS_LANG_MEXICAN_SPANISH) {
        if (nVen_sms_UserDictionary(text)) text = pNewTextTTS;
    }
    if (language == TTS_LANG_US_ENGLISH || language == TTS_LANG_UK_ENGLISH)
        nVen_Proc4AbnormalTextUSUK(text);
    if (language == TTS_LANG_JAPANESE && nven::kLastLanguage >= TTS_LANG_JAPANESE)
        nVen_Proc4AbnormalTextJPN(text);
    size_t len = std::strlen(text);
    v->nTextLen = len > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(len);
    // Word and sentence positions are 16-bit: a longer text cannot be played back.
    if (v->nTextLen < 1 || v->nTextLen > nven::kMaxTextLen) {
        // The callback can only say "empty text": the log says what was refused.
        if (v->nTextLen > nven::kMaxTextLen)
            __android_log_print(ANDROID_LOG_ERROR, "RAVODUre", "[TTS] text of %d bytes refused: the engine plays at most %d",
                                static_cast<int>(v->nTextLen), static_cast<int>(nven::kMaxTextLen));
        v->nErrCode = TTS_ERR_TEXT;
        nVen_TTS_ErrorProcess(TTS_ERR_TEXT);
        return 0;
    }
    v->pcText = text;
    if (!nVen_TTS_OpenDB()) return 0;
    nVen_TTS_SetStatus(TTS_ST_PREPARED);
    return 1;
}

int nVen_PlayTTS_Start(char* text, TTSPlayCB callback) {
    std::lock_guard<std::recursive_mutex> lock(nven::EngineMutex());
    s_bTextFinished = false;
    nVen_TTS_PlayCB = callback;
    bTTSFunctionOutFlag = 1;
    bTTSStopFlag = 0;
    if (!nVen_TTS_SetInputData(text)) return 0;
    nVen_TTS_CmdProcess(TTS_CMD_INIT);
    if (g_nTTS_Status != TTS_ST_INITIALISED) return 0;
    nVen_TTS_CmdProcess(TTS_CMD_FIRST_SENTENCE);
    if (g_nTTS_Status != TTS_ST_FIRST_ANALYSED) {
        // A text with nothing that can be analysed has been said: it was all silence.
        if (g_stTTSVar->nErrCode != TTS_ERR_ANALYSIS) return 0;
        s_bTextFinished = true;
        return 1;
    }
    nVen_TTS_CmdProcess(TTS_CMD_SYNTHESIZE);
    if (g_bTTSSynthEndFlag == 1) return 1;
    if (nVen_TTS_TimerReg()) return 1;
    // Without a timer nothing would synthesise further: end the request, and the player
    // finishes with what the first burst wrote.
    nVen_TTS_CmdProcess(TTS_CMD_END);
    return 0;
}

int nVen_PlayTTS(const char* text, TTSPlayCB callback) {
    std::lock_guard<std::recursive_mutex> lock(nven::EngineMutex());
#ifdef NVEN_SERVICE_BUILD
    __android_log_print(ANDROID_LOG_DEBUG, "RAVODUre", "[TTS] PlayTTS");
#endif
    if (g_nTTS_Status != TTS_ST_IDLE) nVen_TTS_CmdProcess(TTS_CMD_END);
    std::free(pcTextCopied);
    pcTextCopied = nullptr;
    if (text == nullptr) {
        g_stTTSVar->nErrCode = TTS_ERR_TEXT;
        return 0;
    }
    size_t len = std::strlen(text);
    pcTextCopied = static_cast<char*>(std::malloc(len + 1));
    if (pcTextCopied == nullptr) {
        g_stTTSVar->nErrCode = TTS_ERR_WORK_MEMORY;
        return 0;
    }
    std::memcpy(pcTextCopied, text, len + 1);
    if (g_nTTS_Language == TTS_LANG_US_ENGLISH || g_nTTS_Language == TTS_LANG_UK_ENGLISH)
        nVen_SetTTS_Variable_UK(g_nTTS_Language);
    g_bTTSResumed = 0;
    g_unTTSStartPos = 0;
    nVen_TTS_CustomizatioToAPP(g_nTTS_Application);
    nVen_TTS_SettingCheck();
    return nVen_PlayTTS_Start(pcTextCopied, callback);
}

int nVen_ResumeTTS(char* text, int start, TTSPlayCB callback) {
    std::lock_guard<std::recursive_mutex> lock(nven::EngineMutex());
    if (text == nullptr || start < 0 || static_cast<size_t>(start) > std::strlen(text)) {
        g_stTTSVar->nErrCode = TTS_ERR_TEXT;
        return 0;
    }
    g_bTTSResumed = 1;
    g_unTTSStartPos = static_cast<uint32_t>(start);
    return nVen_PlayTTS_Start(text + start, callback);
}

int nVen_StopTTS(void) {
    nVen_TTS_CmdProcess(TTS_CMD_END);
    return 1;
}

int nVen_PauseTTS(void) {
    std::lock_guard<std::recursive_mutex> lock(nven::EngineMutex());
    if (g_nCMX_Status == 1) {
        int16_t pos[2];
        nVen_TTS_GetPlaySyncPosition(pos);
        nVen_TTS_CmdProcess(TTS_CMD_END);
        return pos[0];
    }
    nVen_TTS_CmdProcess(TTS_CMD_END);
    return -1;
}

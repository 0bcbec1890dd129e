// The two sentence driver phases: extraction of the next sentence and its analysis, each
// dispatched by language to the front-end's chain, with the emotional Korean voice's
// emotion choice and model reload. The command machine's steps 4 and 5 and command 2 call
// them; their completion codes drive the state machine.
#include <cstdlib>

#include "engine_internal.h"
#include "speech/frontend_french.h"
#include "speech/frontend_services.h"
#include "speech/nven.h"
#include "speech/tts_services.h"

extern "C" {
int32_t g_nLoadedEmotion = 0;
}

namespace {

bool IsTextProcessing(int language) {
    return language == TTS_LANG_SPANISH || language == TTS_LANG_GERMAN ||
           language == TTS_LANG_ITALIAN || (language >= TTS_LANG_MEXICAN_SPANISH && language <= TTS_LANG_JAPANESE);
}

void Report(TTSCompletionCB callback, int code) {
    if (callback) callback(code);
}

int ExtractSentence(int language) {
    switch (language) {
    case TTS_LANG_FRENCH: return nVen_ExtractOneSentence_French();
    case TTS_LANG_KOREAN: return Kor_ExtractOneSentence();
    default:
        if (IsTextProcessing(language)) return nVen_ExtractOneSentence_MVTP();
        return nVen_ExtractOneSentence();
    }
}

// Each chain stops at the first operation that fails; the result is its last result.
int AnalyseUS() {
    int ok = nVen_GetPOSTagFromTP() && nVen_GetPhoneInfo() && nVen_Predict_BreakIndex();
    if (ok && (g_nTTS_VoiceActor == 1 || g_nTTS_VoiceActor == 5)) ok = nVen_Predict_BreakIndex_US2();
    return ok && Make_HTS_Feature();
}

int AnalyseUK() {
    int ok = nVen_GetPOSTagFromTP() && nVen_GetPhoneInfo_UK() && nVen_Predict_BreakIndex();
    if (!ok) return 0;
    nVen_Predict_BreakIndex_UK();
    return Make_HTS_Feature();
}

int AnalyseFrench() {
    return nVen_GetPOSTagFromTP_French() && nVen_GetPhoneInfo_French() &&
           nVen_Predict_BreakIndex_French() && nVfr_Liaison() && Make_HTS_Feature();
}

int AnalyseTextProcessing() {
    if (!Process_MVTP() || gTI_pVariable->nWordCnt == 0) return 0;
    return Adjust_MVTP() && Make_HTS_Feature();
}

// Emotion and class of a sentence for the emotional voice with emotion from the text.
int ChooseEmotion() {
    stTTSVar* v = gTI_pVariable;
    if (g_nTTS_VoiceEmotion == 6) g_nLoadedEmotion = 0;
    int start = static_cast<int>(v->unSentStart);
    int end = v->nSentEnd;
    int emotion = GetEmotion_PA(v->pcText, 0, v->nTextLen);
    if (emotion < 0) emotion = GetEmotion_PA(v->pcText, start, end);
    if (emotion < 0) {
        g_nTTS_PASentence = 0;
        emotion = GetEmotion_PA_RPT(v->pcText, start, end);
    }
    if (emotion < 0) {
        g_nTTS_PASentence = 0;
        emotion = GetEmotion(v);
        if (emotion == -1) emotion = 0;
    }
    if (g_nTTS_PASentence == 0) {
        g_nTTS_PASentence = CheckSimilarity(v, emotion);
        if (g_nTTS_PASentence == 0) g_nTTS_PASentence = CheckSimilarity_2(v);
    }
    int app = g_nTTS_Application;
    if (app == 1 || app == 10 || app == 11) {
        if (v->unSentStart != 0 && g_nTTS_PASentence_Prev != 0 && g_nTTS_PASentence == 0)
            g_nTTS_PASentence = 2;
        g_nTTS_PASentence_Prev = g_nTTS_PASentence;
    }
    return emotion;
}

int AnalyseKorean() {
    stTTSVar* v = gTI_pVariable;
    int ok = GetPosTagging(v->acKorText, v);
    if (ok) ok = GetIPInfo(v);
    bool emotional = g_nTTS_VoiceActor == 2;
    int use_mode = g_nTTS_UseEmotionMode;
    if (emotional && use_mode == 2) g_nTTS_VoiceEmotion = ChooseEmotion();
    else if (emotional && use_mode == 3) g_nTTS_VoiceEmotion = static_cast<int32_t>(lrand48() % 5);
    if (g_nTTS_SynthesisMode == 2 && g_nTTS_PASentence == 0) g_nTTS_PASentence = 2;
#ifdef NVEN_SERVICE_BUILD
    if (CheckStrtoHTS(v->pcText, static_cast<int>(v->unSentStart), v->nSentEnd)) g_nTTS_PASentence = 0;
#endif
    if (emotional && (use_mode == 2 || use_mode == 3) && g_nTTS_VoiceEmotion != g_nLoadedEmotion) {
        g_nLoadedEmotion = g_nTTS_VoiceEmotion;
        nVen_TTS_CloseHTSDB();
        int reopened = nVen_TTS_OpenHTSDB();
        // A failed tagging stays failed: its records are not worth labelling.
        ok = ok ? reopened : 0;
    }
    if (ok) ok = GetCartInfo(v) && Kor_AdjustPhonemeForHTS() && Make_HTS_Feature();
    return ok;
}

int PassToSynthesis(int language) {
    switch (language) {
    case TTS_LANG_US_ENGLISH: return Pass_To_Synthesis_US();
    case TTS_LANG_FRENCH: return Pass_To_Synthesis_French();
    case TTS_LANG_UK_ENGLISH: return Pass_To_Synthesis_UK();
    case TTS_LANG_KOREAN: return PassToSynthesis_Kor(gTI_pVariable);
    default:
        if (IsTextProcessing(language)) return Pass_To_Synthesis_MVTP();
        return Pass_To_Synthesis_US();
    }
}

}  // namespace

int nVen_TTS_PreprocessPhase1(TTSCompletionCB callback) {
    stTTSVar* v = gTI_pVariable;
    int language = v->cLanguage;
    // Nothing to read: the text has ended, whatever a splitter would make of it.
    if (v->pcText == nullptr || v->nTextLen <= 0) {
        v->nTextEnded = 1;
        Report(callback, TTS_DONE_TEXT_ENDED);
        return 0;
    }
    if (language == TTS_LANG_US_ENGLISH || language == TTS_LANG_FRENCH || language == TTS_LANG_UK_ENGLISH)
        nVen_tokenStructMemAssign();
    v->nSentEnd = ExtractSentence(language);
    if (v->nTextEnded == 1) {
        Report(callback, TTS_DONE_TEXT_ENDED);
        return 0;
    }
    if (v->nSentEnd < 0) {
        Report(callback, TTS_DONE_NOTHING);
        return 0;
    }
    Report(callback, TTS_DONE_OK);
    return 1;
}

int nVen_TTS_PreprocessPhase2(TTSCompletionCB callback) {
    stTTSVar* v = gTI_pVariable;
    int language = v->cLanguage;
    int ok;
    switch (language) {
    case TTS_LANG_FRENCH: ok = AnalyseFrench(); break;
    case TTS_LANG_UK_ENGLISH: ok = AnalyseUK(); break;
    case TTS_LANG_KOREAN: ok = AnalyseKorean(); break;
    default: ok = IsTextProcessing(language) ? AnalyseTextProcessing() : AnalyseUS(); break;
    }
    if (ok && nven::SentenceUsesUnits()) ok = PassToSynthesis(language);
    v->nPhraseIdx = 0;
    Report(callback, ok ? TTS_DONE_OK : TTS_DONE_NOTHING);
    return ok ? 1 : 0;
}

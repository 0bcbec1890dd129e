// Engine settings: setters and getters checked against the current language and voice,
// the application profiles and re-checks run at every request start, and the switch of
// the English phone sets. The host's setters feed it; the command machine, the voice
// data opening and the parametric engine read the globals it leaves. Each entry holds
// the engine: a host sets up its next text while the timer of the last one may still run.
#include <android/log.h>

#include <cstring>

#include "engine_internal.h"
#include "speech/english_phone_sets.h"
#include "speech/nven.h"
#include "speech/tts_settings.h"

extern "C" {
// Set while profile 1, 10, 11 or 9999 is in force. The two saved values below are refreshed only
// while it is 0, so going from one profile to another keeps what the host had before the first.
int32_t g_bAppCustomised = 0;
int32_t g_nSavedSynthesisMode = 0;
int32_t g_nSavedSpeechSpeed = 0;
int32_t nven_speaking_rate = 0;
}

namespace {

bool IsKorean() { return g_nTTS_Language == TTS_LANG_KOREAN; }
// The one voice that accepts an emotion or a synthesis mode other than 0.
bool IsEmotionalKorean() { return IsKorean() && g_nTTS_VoiceActor == 2; }

// The voice-actor rule without the emotion side effect: the stored actor, 1 if accepted.
int CheckActor(int actor) {
    // The fallback is stored even when the answer is 0: Korean actor 3 leaves 0 behind, US actor 5
    // leaves 1.
    g_nTTS_VoiceActor = nven::StoredActor(g_nTTS_Language, actor);
    return g_nTTS_VoiceActor == actor;
}

// Takes a reference so that the global is read after the lock is held; a value parameter would be
// read before.
int ReadSetting(const int32_t& setting) {
    auto lock = nven::LockEngine();
    return setting;
}

void SetEmotion(int emotion, int use_mode) {
    g_nTTS_VoiceEmotion = emotion;
    g_nTTS_UseEmotionMode = use_mode;
}

}  // namespace

int nven::StoredActor(int language, int actor) {
    if (language == TTS_LANG_KOREAN)
        return actor == 0 || actor == 1 || actor == 2 || actor == 5 ? actor : 0;
    if (language == TTS_LANG_US_ENGLISH) return actor == 0 || actor == 1 ? actor : 1;
    return 0;
}

int nVen_SetTTS_VoiceActor(int actor) {
    auto lock = nven::LockEngine();
    int ok = CheckActor(actor);
    // CheckActor must have stored the actor first, since this asks about the stored one. Emotion 6
    // brings use mode 2. The nested setter takes the engine lock again, so that lock must be
    // re-entrant.
    if (ok && IsEmotionalKorean()) nVen_SetTTS_Emotion(6);
    return ok;
}

// The number is stored as given and the use mode tells how to treat it: 0 to 4 give mode 1, 5
// gives 3 and 6 gives 2.
int nVen_SetTTS_Emotion(int emotion) {
    auto lock = nven::LockEngine();
    if (IsEmotionalKorean()) {
        if (emotion >= 0 && emotion <= 4) {
            SetEmotion(emotion, 1);
        } else if (emotion == 6) {
            SetEmotion(emotion, 2);
        } else if (emotion == 5) {
            SetEmotion(emotion, 3);
        } else {
            SetEmotion(0, 0);
            return 0;
        }
        return 1;
    }
    SetEmotion(0, 0);
    return emotion == 0;
}

int nVen_SetTTS_SynthesisMode(int mode) {
    auto lock = nven::LockEngine();
    bool emotional = IsEmotionalKorean();
    bool accepted = emotional ? (mode >= 0 && mode <= 2) : mode == 0;
    g_nTTS_SynthesisMode = accepted ? mode : 0;
    // The sentence class survives only an accepted mode on the emotional voice; otherwise it goes
    // back to 0 with the mode.
    if (!emotional || !accepted) g_nTTS_PASentence = 0;
    return accepted;
}

int nVen_SetTTS_Pitch(int step) {
    auto lock = nven::LockEngine();
    // Factors in 16.16 fixed point, 65536 being 1.0: steps -3 to 3 give 0.7 to 1.3 in tenths. Step
    // 5 is clamped to 3, index 6, 85196.
    static const int32_t kFactor[] = {45875, 52429, 58982, 65536, 72090, 78643, 85196};
    if (step < -3) step = -3;
    if (step > 3) step = 3;
    g_nTTS_ctrlF0 = kFactor[step + 3];
    return 1;
}

int nVen_TTS_PlayRate_Setting(int step) {
    auto lock = nven::LockEngine();
    g_nTTS_SpeechSpeed = step;
    nven_speaking_rate = 0;  // speed acts only on the parametric durations
    return step;
}

int nVen_SetTTS_SmplRate(int code) {
    auto lock = nven::LockEngine();
    bool ok = code == TTS_RATE_16K || code == TTS_RATE_22K || code == TTS_RATE_DEFAULT;
    // A refused code becomes 16K, not the default code, so the language then has no say in the
    // rate.
    g_nTTS_SmplRate = ok ? code : TTS_RATE_16K;
    return ok;
}

int nVen_SetTTS_Application(int code) {
    auto lock = nven::LockEngine();
    bool ok = (code >= 0 && code <= 11) || code == 9999;
    g_nTTS_Application = ok ? code : 0;
    return ok;
}

int nVen_SetTTS_Mode(int mode) {
    auto lock = nven::LockEngine();
    // Unlike the setters above, a refused value leaves the stored mode as it was.
    if (mode != 0 && mode != 1) return 0;
    g_nTTS_Mode = mode;
    return 1;
}

int nVen_SetTTS_DBPATH(const char* path) {
    auto lock = nven::LockEngine();
    if (path == nullptr) return 1;
    // One byte of the array is kept for the terminator, so a 300-byte path is cut to 255.
    size_t n = strnlen(path, sizeof g_TTSDB_PATH - 1);
    std::memcpy(g_TTSDB_PATH, path, n);
    g_TTSDB_PATH[n] = '\0';
    return 1;
}

int nVen_GetTTS_VoiceActor(void) { return ReadSetting(g_nTTS_VoiceActor); }
int nVen_GetTTS_SynthesisMode(void) { return ReadSetting(g_nTTS_SynthesisMode); }
int nVen_GetTTS_Application(void) { return ReadSetting(g_nTTS_Application); }
int nVen_GetTTS_Mode(void) { return ReadSetting(g_nTTS_Mode); }

int nVen_TTS_Check_VoiceActor(void) {
    auto lock = nven::LockEngine();
    // The language may have changed since the actor was set: Korean actor 5 under US English
    // becomes 1, and the answer is 0.
    return CheckActor(g_nTTS_VoiceActor);
}

int nVen_TTS_Check_Emotion(void) {
    auto lock = nven::LockEngine();
    int limit = IsEmotionalKorean() ? 6 : 0;
    if (g_nTTS_VoiceEmotion >= 0 && g_nTTS_VoiceEmotion <= limit) return 1;
    SetEmotion(0, 0);
    return 0;
}

// The actor is settled first because the other two checks depend on it. From Korean actor 2,
// emotion 3, mode 2, a change to US English ends as actor 1, emotion 0, mode 0.
int nVen_TTS_SettingCheck(void) {
    auto lock = nven::LockEngine();
    nVen_TTS_Check_VoiceActor();
    nVen_TTS_Check_Emotion();
    nVen_SetTTS_SynthesisMode(g_nTTS_SynthesisMode);
#ifdef NVEN_SERVICE_BUILD
    // The service build traces the settings each request starts with.
    __android_log_print(ANDROID_LOG_DEBUG, "RAVODUre", "[TTS]Setting: L%d, VA%d, VE%d F%.1f EM%d, AP%d",
                        g_nTTS_Language, g_nTTS_VoiceActor, g_nTTS_VoiceEmotion, g_nTTS_ctrlF0 / 65536.0,
                        g_nTTS_UseEmotionMode, g_nTTS_Application);
    __android_log_print(ANDROID_LOG_DEBUG, "RAVODUre", "[TTS]Setting: PS%d", g_nTTS_SpeechSpeed);
    __android_log_print(ANDROID_LOG_DEBUG, "RAVODUre", nVen_GetTTS_DBSmplRate() == TTS_RATE_22K
                                                           ? "[TTS]Setting: FS2" : "[TTS]Setting: FS1");
#endif
    return 1;
}

int nVen_TTS_CustomizatioToAPP(int code) {
    auto lock = nven::LockEngine();
    if (!g_bAppCustomised) {
        g_nSavedSynthesisMode = g_nTTS_SynthesisMode;
        g_nSavedSpeechSpeed = g_nTTS_SpeechSpeed;
    }
    // Judged before any switch of actor: Korean actor 1 under code 1 moves to actor 2 with use
    // mode 2, yet the synthesis mode stays 0 in this call.
    bool text_emotion = g_nTTS_VoiceActor == 2 && g_nTTS_UseEmotionMode == 2;
    if (code == 1 || code == 10 || code == 11) {
        g_bAppCustomised = 1;
        if (IsKorean()) {
            int actor = g_nTTS_VoiceActor;
            g_nTTS_SynthesisMode = code == 1 && text_emotion ? 1 : 0;
            nVen_TTS_PlayRate_Setting(actor == 5 ? 0 : -1);
            bool keep = code == 1 ? (actor == 2 || actor == 5) : (actor == 1 || actor == 2 || actor == 5);
            // A kept actor 2 also keeps its emotion, which the setter would turn into 6.
            if (!keep) nVen_SetTTS_VoiceActor(2);
        } else if (g_nTTS_Language == TTS_LANG_US_ENGLISH) {
            nVen_TTS_PlayRate_Setting(-1);
            nVen_SetTTS_VoiceActor(1);
        } else {
            nVen_TTS_PlayRate_Setting(0);
            nVen_SetTTS_VoiceActor(0);
        }
    } else if (code == 9999) {
        g_bAppCustomised = 1;
        if (IsKorean()) g_nTTS_SynthesisMode = text_emotion ? 1 : 0;
    } else {
        g_bAppCustomised = 0;
        // The setter checks the saved mode against the present voice, so a saved 2 comes back as 0
        // on a US voice. With no profile in force, the values saved a moment ago are put back.
        nVen_SetTTS_SynthesisMode(g_nSavedSynthesisMode);
        nVen_TTS_PlayRate_Setting(g_nSavedSpeechSpeed);
        g_nTTS_Application = 0;
    }
    return 1;
}

namespace {

// The English phone tables one language selects.
struct EnglishTables {
    const stEngPhoneSetEntry* set;
    const uint8_t* isVowel;
    int lastStressPhone;
    const uint8_t *base, *left, *right, *vowel, *voiced, *accent;
    const stEngPhoneTableEntry* codes;
};

void SelectEnglishTables(const EnglishTables& t) {
    EnglishPhoneSet = t.set;
    pcIsVowel = t.isVowel;
    nTTSNumStressPhone = t.lastStressPhone;
    pcPhoneEng = t.base;
    pcPhoneLCEng = t.left;
    pcPhoneRCEng = t.right;
    pcPhoneVowelEng = t.vowel;
    pcPhoneVoicedEng = t.voiced;
    pcPhoneAccentEng = t.accent;
    PhoneTableEng = t.codes;
}

}  // namespace

// A code other than US or UK leaves the last selected tables in place.
void nVen_SetTTS_Variable_UK(int code) {
    auto lock = nven::LockEngine();
    if (code == TTS_LANG_US_ENGLISH) {
        SelectEnglishTables({USEnglishPhoneSet, pcIsVowel_US, 78, pcPhoneEng_US, pcPhoneLCEng_US, pcPhoneRCEng_US,
                             pcPhoneVowelEng_US, pcPhoneVoicedEng_US, pcPhoneAccentEng_US, PhoneTableEng_US});
    } else if (code == TTS_LANG_UK_ENGLISH) {
        SelectEnglishTables({UKEnglishPhoneSet, pcIsVowel_UK, 81, pcPhoneEng_UK, pcPhoneLCEng_UK, pcPhoneRCEng_UK,
                             pcPhoneVowelEng_UK, pcPhoneVoicedEng_UK, pcPhoneAccentEng_UK, PhoneTableEng_UK});
    }
}

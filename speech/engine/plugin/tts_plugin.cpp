// The text-to-speech plug-in class: the service's calls mapped onto the engine. It keeps
// the language table and the installed-voice check, sets rate and pitch, starts a request
// with nVen_PlayTTS and feeds the host callback from the PCM ring until the engine has
// finished the text or the host stops. The engine's settings and ring are what it drives.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <android/log.h>

#include "engine_config.h"
#include "engine_internal.h"
#include "platform/clock.h"
#include "platform/device_path.h"
#include "plugin_internal.h"
#include "speech/nven.h"
#include "speech/tts_settings.h"

namespace android {

synthDoneCB_t* ttsSynthDoneCBPointer = nullptr;
std::atomic<uint8_t> m_bIsPlaying{0};
char* m_CurrLanguage = nullptr;
int m_CurrLangIndex = -1;
int m_CurrVoiceActor = -1;
int m_CurrPitch = 0;
int m_CurrPlayRate = 0;
char* m_pConvertedText = nullptr;
int m_LastMaxTxtLen = 0;
int8_t* pSilence = nullptr;
int nSilenceBufferSize = 2;
const char* const QZTTS_SYSTEM_DIR_PATH = "/system/tts/lang_zirovev/";

const char* const m_pSupportedLang[kSupportedLanguages] = {
    "ko-KR", "en-US", "en-GB", "es-ES", "es-MX", "fr-FR", "de-DE",
    "it-IT", "pt-PT", "pt-BR", "ru-RU", "zh-CN", "zh-HK", "ja-JP"};
const char* const m_pSupportedLanguageISO3[kSupportedLanguages] = {
    "kor", "eng", "eng", "spa", "spa", "fra", "deu", "ita", "por", "por", "rus", "zho", "zho", "jpn"};
const char* const m_pSupportedCountryISO3[kSupportedLanguages] = {
    "KOR", "USA", "GBR", "ESP", "MEX", "FRA", "DEU", "ITA", "PRT", "BRA", "RUS", "CHN", "HKG", "JPN"};
const char* const m_pSupportedPhnModelFiles_16K[kSupportedLanguages] = {
    "kr_zq1.dat", "us_zq1.dat", "uk_zq1.dat", "sp_zq1.dat", "mx_zq1.dat", "fr_zq1.dat", "ge_zq1.dat",
    "it_zq1.dat", "pt_zq1.dat", "br_zq1.dat", "ru_zq1.dat", "cn_zq1.dat", "hk_zq1.dat", "jp_zq1.dat"};
const char* const m_pSupportedPhnModelFiles_22K[kSupportedLanguages] = {
    "kr_zq2.dat", "us_zq2.dat", "uk_zq2.dat", "sp_zq1.dat", "mx_zq2.dat", "fr_zq1.dat", "ge_zq1.dat",
    "it_zq1.dat", "pt_zq1.dat", "br_zq1.dat", "ru_zq1.dat", "cn_zq1.dat", "hk_zq1.dat", "jp_zq2.dat"};
const char* const m_pSupportedDictFiles[kSupportedLanguages] = {
    "kr_dic.dat", "us_dic.dat", "uk_dic.dat", "sp_dic.dat", "mx_dic.dat", "fr_dic.dat", "ge_dic.dat",
    "it_dic.dat", "pt_dic.dat", "br_dic.dat", "ru_dic.dat", "cn_dic.dat", "hk_dic.dat", "jp_dic.dat"};
const char* const m_pSupportedVariant[kSupportedVariants] = {
    "FEMALE1", "FEMALE2", "FEMALE3", "NULL2", "NULL3", "MALE1"};

namespace {

constexpr const char* kTag = "ZA DI RAVE ZAZ";
constexpr int kEngineCodes[kSupportedLanguages] = {6, 0, 2, 3, 7, 1, 4, 5, 8, 9, 10, 11, 12, 13};
constexpr unsigned kRate22kMask = 0x2017;
constexpr size_t kMaxChunk = 8000;
constexpr int kStartDelayMs = 200;
constexpr int kEmptyRingWaitMs = 5;   // while the engine is still synthesising

bool Empty(const char* s) { return s == nullptr || s[0] == '\0'; }
bool ValidIndex(int index) { return index >= 0 && index < kSupportedLanguages; }

int FirstIndexOfLanguage(const char* lang) {
    for (int i = 0; i < kSupportedLanguages; ++i)
        if (std::strcmp(m_pSupportedLanguageISO3[i], lang) == 0) return i;
    return -1;
}

int IndexOfCountry(int first, const char* lang, const char* country) {
    for (int i = first; i < kSupportedLanguages; ++i)
        if (std::strcmp(m_pSupportedLanguageISO3[i], lang) == 0 &&
            std::strcmp(m_pSupportedCountryISO3[i], country) == 0)
            return i;
    return -1;
}

int VariantIndex(const char* variant) {
    for (int i = 0; i < kSupportedVariants; ++i)
        if (std::strcmp(m_pSupportedVariant[i], variant) == 0) return i;
    return -1;
}

// The engine has finished the request: the last chunk is in the ring, or nothing runs.
bool SynthesisOver() { return nVen_TTS_GetSynthEndFlag() == 1 || nVen_TTS_GetStatus() == 0; }

int ClampedInt(const char* value, int low, int high) {
    long v = std::strtol(value, nullptr, 10);
    return v < low ? low : v > high ? high : static_cast<int>(v);
}

int SpeedStep(int rate) {
    switch (rate) {
    case 60: return 4;
    case 75:
    case 80: return 2;
    case 150: return -2;
    case 200: return -4;
    default: return 0;
    }
}

int PitchStep(int pitch) {
    switch (pitch) {
    case 50: return -2;
    case 80: return -1;
    case 120: return 1;
    case 150: return 2;
    default: return 0;
    }
}

// The Korean text in the engine's code, in the remembered buffer; nullptr when no buffer.
const char* ConvertedKorean(const char* text) {
    int len = static_cast<int>(std::strlen(text));
    if (len + 1 > m_LastMaxTxtLen) {
        std::free(m_pConvertedText);
        m_LastMaxTxtLen = len + 1;
        m_pConvertedText = static_cast<char*>(std::malloc(static_cast<size_t>(m_LastMaxTxtLen)));
    } else if (m_pConvertedText == nullptr) {
        m_pConvertedText = static_cast<char*>(std::malloc(static_cast<size_t>(m_LastMaxTxtLen)));
    }
    if (m_pConvertedText == nullptr) return nullptr;
    convertKorean(text, len, m_pConvertedText, m_LastMaxTxtLen);
    return m_pConvertedText;
}

tts_callback_status Deliver(void* userdata, uint32_t rate, int8_t* data, size_t len,
                            tts_synth_status status) {
    int8_t* wav = data;
    size_t size = len;
    return ttsSynthDoneCBPointer(userdata, rate, TTS_AUDIO_FORMAT_PCM_16_BIT, 1, wav, size, status);
}

}  // namespace

void setTTSLanguage(int index) { nVen_SetTTS_Language(ValidIndex(index) ? kEngineCodes[index] : -1); }

int getTTSSampleRate(int index) {
    return ValidIndex(index) && ((kRate22kMask >> index) & 1) ? 22050 : 16000;
}

void InitTTSResource() {
    m_CurrLangIndex = -1;
    std::free(m_CurrLanguage);
    m_CurrLanguage = nullptr;
    std::free(m_pConvertedText);
    m_pConvertedText = nullptr;
}

int preSetTTSLanguage(int index) {
    if (ValidIndex(index) && m_CurrLanguage && std::strcmp(m_CurrLanguage, m_pSupportedLang[index]) == 0)
        return 0;
    InitTTSResource();
    m_CurrLanguage = static_cast<char*>(std::malloc(10));
    if (m_CurrLanguage == nullptr) return -1;
    setTTSLanguage(index);
    std::snprintf(m_CurrLanguage, 10, "%s", ValidIndex(index) ? m_pSupportedLang[index] : "");
    m_CurrLangIndex = index;
    return 0;
}

int hasResourcesForLanguage(int index) {
    if (!ValidIndex(index)) return 0;
    const char* model = getTTSSampleRate(index) == 22050 ? m_pSupportedPhnModelFiles_22K[index]
                                                         : m_pSupportedPhnModelFiles_16K[index];
    const char* files[2] = {model, m_pSupportedDictFiles[index]};
    for (const char* name : files) {
        char path[50];
        std::snprintf(path, sizeof path, "%s%s", QZTTS_SYSTEM_DIR_PATH, name);
        FILE* f = std::fopen(platform::MapDevicePath(path).c_str(), "r");
        if (f == nullptr) return 0;
        std::fclose(f);
    }
    return 1;
}

// A variant's own voice is installed: the model its voice actor opens (a language's other
// actors have files of their own) can be read in the system voice directory.
static bool hasVoiceForVariant(int index, int variant) {
    if (!ValidIndex(index)) return false;
    std::string model = nven::ModelFileName(kEngineCodes[index], variant);
    if (model.empty()) return false;
    std::string path = platform::MapDevicePath(std::string(QZTTS_SYSTEM_DIR_PATH) + model);
    FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

int doCountrySwitch(int index, int& out) {
    if (hasResourcesForLanguage(index)) {
        out = index;
        return 0;
    }
    for (int i = 0; i < kSupportedLanguages; ++i) {
        if (i != index && std::strcmp(m_pSupportedLanguageISO3[i], m_pSupportedLanguageISO3[index]) == 0 &&
            hasResourcesForLanguage(i)) {
            out = i;
            return 0;
        }
    }
    return -1;
}

TtsEngine::~TtsEngine() {}

tts_result TtsEngine::init(synthDoneCB_t* callback, const char*) {
    if (callback == nullptr) return TTS_FAILURE;
    ttsSynthDoneCBPointer = callback;
    InitTTSResource();
    g_unCMXTotalSize = 0;
    g_unCMXBufPos = 0;
    m_bIsPlaying = 0;
    if (pSilence == nullptr) pSilence = static_cast<int8_t*>(std::calloc(1, static_cast<size_t>(nSilenceBufferSize)));
    if (g_ucTTSPlayBuffer == nullptr) {
        g_ucTTSPlayBuffer = static_cast<unsigned char*>(std::calloc(1, nven::kRingSize));
        nven::RingZeroed(g_ucTTSPlayBuffer);
    }
    if (pSilence == nullptr || g_ucTTSPlayBuffer == nullptr) return TTS_FAILURE;
    return TTS_SUCCESS;
}

tts_result TtsEngine::shutdown() {
    nVen_StopTTS();
    std::free(pSilence);
    pSilence = nullptr;
    std::free(g_ucTTSPlayBuffer);
    g_ucTTSPlayBuffer = nullptr;
    nven::RingZeroed(nullptr);
    InitTTSResource();
    return TTS_SUCCESS;
}

tts_result TtsEngine::stop() {
    m_bIsPlaying = 0;
    return TTS_SUCCESS;
}

tts_result TtsEngine::loadLanguage(const char*, const char*, const char*) { return TTS_FAILURE; }

tts_support_result TtsEngine::isLanguageAvailable(const char* lang, const char* country,
                                                  const char* variant) {
    if (lang == nullptr) return TTS_LANG_NOT_SUPPORTED;
    int first = FirstIndexOfLanguage(lang);
    if (first < 0) return TTS_LANG_NOT_SUPPORTED;
    auto byResources = [](int index, tts_support_result found) {
        return hasResourcesForLanguage(index) ? found : TTS_LANG_MISSING_DATA;
    };
    if (Empty(country)) return byResources(first, TTS_LANG_AVAILABLE);
    int matched = IndexOfCountry(first, lang, country);
    if (matched < 0) return byResources(first, TTS_LANG_AVAILABLE);
    if (Empty(variant)) {
        m_CurrVoiceActor = -1;
        return byResources(matched, TTS_LANG_COUNTRY_AVAILABLE);
    }
    int v = VariantIndex(variant);
    if (v < 0) {
        m_CurrVoiceActor = -1;
        return byResources(matched, TTS_LANG_COUNTRY_AVAILABLE);
    }
    m_CurrVoiceActor = v;
    if (preSetTTSLanguage(matched) != 0) return TTS_LANG_NOT_SUPPORTED;
    // A variant is available only with its own voice: otherwise every text would fail.
    if (hasResourcesForLanguage(matched) && !hasVoiceForVariant(matched, v)) return TTS_LANG_MISSING_DATA;
    return byResources(matched, TTS_LANG_COUNTRY_VAR_AVAILABLE);
}

tts_result TtsEngine::setLanguage(const char* lang, const char* country, const char* variant) {
    if (lang == nullptr) return TTS_FAILURE;
    int first = FirstIndexOfLanguage(lang);
    if (first < 0) return TTS_FAILURE;
    int target = first;
    if (!Empty(country)) {
        int matched = IndexOfCountry(first, lang, country);
        if (matched >= 0) target = matched;
    }
    if (doCountrySwitch(target, target) != 0) return TTS_FAILURE;
    if (Empty(variant)) {
        m_CurrVoiceActor = -1;
    } else {
        int v = VariantIndex(variant);
        bool keeps = m_CurrVoiceActor >= 0 && (std::strcmp(lang, "kor") == 0 || std::strcmp(lang, "eng") == 0);
        if (v >= 0)
            m_CurrVoiceActor = v;
        else if (!keeps)
            m_CurrVoiceActor = -1;
    }
    return preSetTTSLanguage(target) == 0 ? TTS_SUCCESS : TTS_FAILURE;
}

tts_result TtsEngine::getLanguage(char* language, char* country, char* variant) {
    bool selected = ValidIndex(m_CurrLangIndex);
    if (language) std::strcpy(language, selected ? m_pSupportedLanguageISO3[m_CurrLangIndex] : "");
    if (country) std::strcpy(country, selected ? m_pSupportedCountryISO3[m_CurrLangIndex] : "");
    bool voice = m_CurrVoiceActor >= 0 && m_CurrVoiceActor < kSupportedVariants;
    if (variant) std::strcpy(variant, voice ? m_pSupportedVariant[m_CurrVoiceActor] : "");
    return TTS_SUCCESS;
}

tts_result TtsEngine::setAudioFormat(tts_audio_format& format, uint32_t& rate, int& channels) {
    format = TTS_AUDIO_FORMAT_PCM_16_BIT;
    rate = static_cast<uint32_t>(getTTSSampleRate(m_CurrLangIndex));
    channels = 1;
    return TTS_SUCCESS;
}

tts_result TtsEngine::setProperty(const char* property, const char* value, const size_t) {
    if (property == nullptr) return TTS_PROPERTY_UNSUPPORTED;
    if (value == nullptr) return TTS_VALUE_INVALID;
    if (std::strncmp(property, "language", 8) == 0 || std::strncmp(property, "volume", 6) == 0)
        return TTS_SUCCESS;
    if (std::strncmp(property, "rate", 4) == 0) {
        m_CurrPlayRate = ClampedInt(value, 60, 200);
        nVen_TTS_PlayRate_Setting(SpeedStep(m_CurrPlayRate));
        return TTS_SUCCESS;
    }
    if (std::strncmp(property, "pitch", 5) == 0) {
        m_CurrPitch = ClampedInt(value, 50, 150);
        nVen_SetTTS_Pitch(PitchStep(m_CurrPitch));
        return TTS_SUCCESS;
    }
    return TTS_PROPERTY_UNSUPPORTED;
}

tts_result TtsEngine::getProperty(const char* property, char* value, size_t& size) {
    if (property == nullptr) {
        __android_log_print(ANDROID_LOG_ERROR, kTag, "getProperty called with property NULL");
        return TTS_PROPERTY_UNSUPPORTED;
    }
    if (value == nullptr) {
        __android_log_print(ANDROID_LOG_ERROR, kTag, "getProperty called with value NULL");
        return TTS_VALUE_INVALID;
    }
    char text[16];
    if (std::strncmp(property, "language", 8) == 0) {
        const char* lang = m_CurrLanguage ? m_CurrLanguage : "";
        std::snprintf(text, sizeof text, "%s", lang);
    } else if (std::strncmp(property, "rate", 4) == 0) {
        std::snprintf(text, sizeof text, "%d", m_CurrPlayRate);
    } else if (std::strncmp(property, "pitch", 5) == 0) {
        std::snprintf(text, sizeof text, "%d", m_CurrPitch);
    } else if (std::strncmp(property, "volume", 6) == 0) {
        return TTS_SUCCESS;
    } else {
        __android_log_print(ANDROID_LOG_ERROR, kTag, "Unsupported property");
        return TTS_PROPERTY_UNSUPPORTED;
    }
    size_t needed = std::strlen(text) + 1;
    if (needed > size) {
        size = needed;
        return TTS_PROPERTY_SIZE_TOO_SMALL;
    }
    std::memcpy(value, text, needed);
    return TTS_SUCCESS;
}

tts_result TtsEngine::synthesizeText(const char* text, int8_t* buffer, size_t, void* userdata) {
    if (text == nullptr) return TTS_FAILURE;
    if (text[0] == '\0') return TTS_SUCCESS;
    if (buffer == nullptr || nVen_CMX_GetStatus() != 0) return TTS_FAILURE;
    if (ttsSynthDoneCBPointer == nullptr || g_ucTTSPlayBuffer == nullptr || pSilence == nullptr)
        return TTS_FAILURE;  // init has not run
    uint8_t idle = 0;
    if (!m_bIsPlaying.compare_exchange_strong(idle, 1)) return TTS_FAILURE;  // one text at a time
    platform::SleepMillis(kStartDelayMs);

    if (ValidIndex(m_CurrLangIndex) && std::strcmp(m_pSupportedLanguageISO3[m_CurrLangIndex], "kor") == 0) {
        const char* converted = ConvertedKorean(text);
        if (converted == nullptr) {
            m_bIsPlaying = 0;
            return TTS_FAILURE;
        }
        text = converted;
    }
    // The rate of the language this text starts with, whatever is selected meanwhile.
    const uint32_t rate = static_cast<uint32_t>(getTTSSampleRate(m_CurrLangIndex));
    nVen_SetTTS_VoiceActor(m_CurrVoiceActor);
    nVen_SetTTS_DBPATH(QZTTS_SYSTEM_DIR_PATH);
    bool started = m_bIsPlaying == 1 && nVen_PlayTTS(text, nullptr) == 1;

    // Feed the host until the engine has finished the text, not merely until the reader
    // catches up: a host that reads fast would otherwise end the request after the first
    // burst. The ring counters are the engine's; the timer thread writes meanwhile.
    bool halted = false;
    for (;;) {
        if (m_bIsPlaying == 0) {
            platform::SleepMillis(kStartDelayMs);
            break;
        }
        bool over = SynthesisOver();
        uint32_t written = g_unTTSTotalSize, read = g_unCMXTotalSize;
        if (read >= written) {
            if (over) break;
            // The host has taken everything written: rather than idle until the next tick,
            // this thread makes the next step itself (the engine's manual tick), so a host
            // that reads faster than real time is held back by synthesis alone. The tick
            // still paces a reader that keeps the ring full.
            if (!nven::StepForHost()) platform::SleepMillis(kEmptyRingWaitMs);
            continue;
        }
        uint32_t pos = g_unCMXBufPos;
        size_t len = kMaxChunk;
        if (written - read < len) len = written - read;
        if (nven::kRingSize - pos < len) len = nven::kRingSize - pos;
        int8_t* chunk = reinterpret_cast<int8_t*>(g_ucTTSPlayBuffer + pos);
        tts_callback_status answer = Deliver(userdata, rate, chunk, len, TTS_SYNTH_PENDING);
        // The bytes count as read only once the host has returned them: until then the
        // writer must not reuse them.
        pos += static_cast<uint32_t>(len);
        g_unCMXBufPos = pos >= nven::kRingSize ? 0 : pos;
        g_unCMXTotalSize = read + static_cast<uint32_t>(len);
        if (answer == TTS_CALLBACK_HALT) {
            m_bIsPlaying = 0;
            halted = true;
            break;
        }
    }
    if (!halted && m_bIsPlaying == 1) {
        // Done is said only of a text the engine carried to its end; one it could not
        // start or ended early (an error, its idle guards) is a failure, not a short text.
        bool spoken = started && nven::TextFinished();
        if (!spoken)
            __android_log_print(ANDROID_LOG_ERROR, kTag, "the text was not spoken: %s, engine error %d",
                                started ? "the request ended early" : "the request did not start",
                                static_cast<int>(g_stTTSVar->nErrCode));
        if (spoken) {
            std::memset(pSilence, 0, static_cast<size_t>(nSilenceBufferSize));
            Deliver(userdata, rate, pSilence, static_cast<size_t>(nSilenceBufferSize), TTS_SYNTH_DONE);
        }
        nVen_StopTTS();
        m_bIsPlaying = 0;
        return spoken ? TTS_SUCCESS : TTS_FAILURE;
    }
    // The stopped request keeps running until its idle guards end it; its timer step must
    // not move the write position between these stores.
    auto lock = nven::LockEngine();
    uint32_t total = g_unTTSTotalSize;
    g_unTTSBufPos = total;
    g_unCMXBufPos = total;
    g_unCMXTotalSize = total;
    return TTS_SUCCESS;
}

}  // namespace android


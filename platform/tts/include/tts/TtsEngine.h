// The text-to-speech service's native engine plug-in interface: the engine class whose
// virtual slots the service calls in this order, the result and status codes and the
// callback through which a plug-in hands PCM back. Plug-ins define the members of
// android::TtsEngine and export a factory; the service (or a host stand-in) calls them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace android {

// Sample format of the PCM handed to the callback.
enum tts_audio_format {
    TTS_AUDIO_FORMAT_INVALID = -1,
    TTS_AUDIO_FORMAT_DEFAULT = 0,
    TTS_AUDIO_FORMAT_PCM_16_BIT = 1,
    TTS_AUDIO_FORMAT_PCM_8_BIT = 2,
};

// Whether a synthesis request goes on after this callback.
enum tts_synth_status {
    TTS_SYNTH_DONE = 0,
    TTS_SYNTH_PENDING = 1,
};

// What the service answers from the callback: halt the request or go on.
enum tts_callback_status {
    TTS_CALLBACK_HALT = 0,
    TTS_CALLBACK_CONTINUE = 1,
};

// Results of the engine's operations.
enum tts_result {
    TTS_SUCCESS = 0,
    TTS_FAILURE = -1,
    TTS_FEATURE_UNSUPPORTED = -2,
    TTS_VALUE_INVALID = -3,
    TTS_PROPERTY_UNSUPPORTED = -4,
    TTS_PROPERTY_SIZE_TOO_SMALL = -5,
    TTS_MISSING_RESOURCES = -6,
};

// Answers of the language queries.
enum tts_support_result {
    TTS_LANG_COUNTRY_VAR_AVAILABLE = 2,
    TTS_LANG_COUNTRY_AVAILABLE = 1,
    TTS_LANG_AVAILABLE = 0,
    TTS_LANG_MISSING_DATA = -1,
    TTS_LANG_NOT_SUPPORTED = -2,
};

// Called by the plug-in with each piece of PCM of a request, on the thread that called
// synthesizeText. The buffer belongs to the plug-in and is valid during the call only.
typedef tts_callback_status(synthDoneCB_t)(void*& userdata, uint32_t rate,
                                           tts_audio_format format, int channels,
                                           int8_t*& wav, size_t& size, tts_synth_status status);

class TtsEngine {
public:
    virtual ~TtsEngine();
    virtual tts_result init(synthDoneCB_t* callback, const char* config);
    virtual tts_result shutdown();
    virtual tts_result stop();
    virtual tts_support_result isLanguageAvailable(const char* lang, const char* country,
                                                   const char* variant);
    virtual tts_result loadLanguage(const char* lang, const char* country, const char* variant);
    virtual tts_result setLanguage(const char* lang, const char* country, const char* variant);
    // Copies the selection into caller buffers of at least 4, 4 and 8 bytes (ISO 639-2
    // language, ISO 3166 country, variant name), each zero-terminated.
    virtual tts_result getLanguage(char* language, char* country, char* variant);
    virtual tts_result setAudioFormat(tts_audio_format& format, uint32_t& rate, int& channels);
    virtual tts_result setProperty(const char* property, const char* value, const size_t size);
    // size: the capacity of value on entry; the length needed when -5 is returned.
    virtual tts_result getProperty(const char* property, char* value, size_t& size);
    // Blocks until the text is spoken or stopped; PCM goes through the init callback.
    virtual tts_result synthesizeText(const char* text, int8_t* buffer, size_t bufferSize,
                                      void* userdata);
};

}  // namespace android

// The plug-in's factory, looked up by name with dlsym.
extern "C" __attribute__((visibility("default"))) android::TtsEngine* getTtsEngine();
typedef android::TtsEngine* (*getTtsEngine_t)();

// Plays the text-to-speech service for a native speech plug-in: dlopen, getTtsEngine,
// init with a callback, language, rate and pitch, then synthesizeText on this thread; the
// PCM the plug-in hands over is written to a 16-bit mono WAV file.
//   ttsservice <plugin.so> <lang> <country> <variant> <rate> <pitch> <text> <out.wav>
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tts/TtsEngine.h"

namespace {

struct Collected {
    std::vector<int8_t> pcm;
    uint32_t rate = 0;
    bool done = false;
};

android::tts_callback_status OnSpeech(void*& userdata, uint32_t rate, android::tts_audio_format,
                                      int, int8_t*& wav, size_t& size,
                                      android::tts_synth_status status) {
    auto* c = static_cast<Collected*>(userdata);
    c->rate = rate;
    if (status == android::TTS_SYNTH_DONE) {
        c->done = true;  // the closing silence is not speech
    } else if (wav && size) {
        c->pcm.insert(c->pcm.end(), wav, wav + size);
    }
    return android::TTS_CALLBACK_CONTINUE;
}

void PutLE(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool WriteWave(const char* path, const Collected& c) {
    uint32_t data = static_cast<uint32_t>(c.pcm.size() & ~size_t{1});
    std::vector<uint8_t> h;
    for (char ch : std::string("RIFF")) h.push_back(static_cast<uint8_t>(ch));
    PutLE(h, data + 36, 4);
    for (char ch : std::string("WAVEfmt ")) h.push_back(static_cast<uint8_t>(ch));
    PutLE(h, 16, 4), PutLE(h, 1, 2), PutLE(h, 1, 2), PutLE(h, c.rate, 4), PutLE(h, c.rate * 2, 4);
    PutLE(h, 2, 2), PutLE(h, 16, 2);
    for (char ch : std::string("data")) h.push_back(static_cast<uint8_t>(ch));
    PutLE(h, data, 4);
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(h.data(), 1, h.size(), f) == h.size() &&
              (data == 0 || std::fwrite(c.pcm.data(), 1, data, f) == data);
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 9) {
        std::fprintf(stderr, "usage: %s <plugin.so> <lang> <country> <variant> <rate> <pitch> <text> <out.wav>\n",
                     argv[0]);
        return 2;
    }
    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 1;
    }
    auto factory = reinterpret_cast<getTtsEngine_t>(dlsym(lib, "getTtsEngine"));
    android::TtsEngine* engine = factory ? factory() : nullptr;
    if (engine == nullptr || engine->init(OnSpeech, nullptr) != android::TTS_SUCCESS) {
        std::fprintf(stderr, "the plug-in did not start\n");
        return 1;
    }
    int status = 1;
    Collected c;
    int8_t scratch[16];
    if (engine->setLanguage(argv[2], argv[3], argv[4]) != android::TTS_SUCCESS) {
        std::printf("%s-%s: language not available\n", argv[2], argv[3]);
    } else {
        engine->setProperty("rate", argv[5], std::string(argv[5]).size());
        engine->setProperty("pitch", argv[6], std::string(argv[6]).size());
        bool ok = engine->synthesizeText(argv[7], scratch, sizeof scratch, &c) == android::TTS_SUCCESS;
        if (ok && argv[7][0] == '\0') {
            // The plug-in accepts an empty text as spoken, with nothing to hand over.
            std::printf("%s-%s: nothing to say\n", argv[2], argv[3]);
            status = 0;
        } else if (ok && c.done && WriteWave(argv[8], c)) {
            std::printf("%s-%s: %zu samples at %u Hz -> %s\n", argv[2], argv[3], c.pcm.size() / 2, c.rate, argv[8]);
            status = c.pcm.empty() ? 1 : 0;
        } else {
            std::printf("%s-%s: synthesis failed\n", argv[2], argv[3]);
        }
    }
    engine->shutdown();
    delete engine;
    return status;
}

// Plays the text-to-speech service for a native speech plug-in: dlopen, getTtsEngine,
// init with a callback, language, rate and pitch, then synthesizeText on this thread; the
// PCM the plug-in hands over is written to a 16-bit mono WAV file.
//   ttsservice <plugin.so> <lang> <country> <variant> <rate> <pitch> <text> <out.wav>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tts/TtsEngine.h"

namespace {

// The PCM goes to the file as it is handed over, behind a header whose sizes are set once
// the plug-in is done, as a player streams it: held whole, a buffer grown to a sentence's
// samples cost the process more page faults and copies than the writing. A request that
// fails leaves no file behind, not even one an earlier request wrote there.
struct Collected {
    FILE* file = nullptr;
    uint64_t bytes = 0;
    uint32_t rate = 0;
    bool done = false;
    bool lost = false;  // a piece that did not reach the file
    // The file's buffer: pieces gathered into writes of 16 KB, few writes for few pages.
    std::vector<char> buffer = std::vector<char>(size_t{1} << 14);
};

constexpr size_t kHeaderBytes = 44;

android::tts_callback_status OnSpeech(void*& userdata, uint32_t rate, android::tts_audio_format,
                                      int, int8_t*& wav, size_t& size,
                                      android::tts_synth_status status) {
    auto* c = static_cast<Collected*>(userdata);
    c->rate = rate;
    if (status == android::TTS_SYNTH_DONE) {
        c->done = true;  // the closing silence is not speech
    } else if (wav && size) {
        if (c->file == nullptr || std::fwrite(wav, 1, size, c->file) != size) c->lost = true;
        c->bytes += size;
    }
    return android::TTS_CALLBACK_CONTINUE;
}

void PutLE(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::vector<uint8_t> Header(uint32_t rate, uint32_t data) {
    std::vector<uint8_t> h;
    for (char ch : std::string("RIFF")) h.push_back(static_cast<uint8_t>(ch));
    PutLE(h, data + 36, 4);
    for (char ch : std::string("WAVEfmt ")) h.push_back(static_cast<uint8_t>(ch));
    PutLE(h, 16, 4), PutLE(h, 1, 2), PutLE(h, 1, 2), PutLE(h, rate, 4), PutLE(h, rate * 2, 4);
    PutLE(h, 2, 2), PutLE(h, 16, 2);
    for (char ch : std::string("data")) h.push_back(static_cast<uint8_t>(ch));
    PutLE(h, data, 4);
    return h;
}

// The file with room for the header, writing through the buffer given (outliving the file).
FILE* StartWave(const char* path, std::vector<char>& buffer) {
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return nullptr;
    const std::vector<uint8_t> blank(kHeaderBytes, 0);
    if (std::setvbuf(f, buffer.data(), _IOFBF, buffer.size()) != 0 ||
        std::fwrite(blank.data(), 1, blank.size(), f) != blank.size()) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

// The header with the sizes, an odd last byte cut (the data holds whole samples), closed.
bool FinishWave(Collected& c) {
    const uint32_t data = static_cast<uint32_t>(c.bytes & ~uint64_t{1});
    const std::vector<uint8_t> h = Header(c.rate, data);
    bool ok = !c.lost && std::fseek(c.file, 0, SEEK_SET) == 0 &&
              std::fwrite(h.data(), 1, h.size(), c.file) == h.size() && std::fflush(c.file) == 0 &&
              ftruncate(fileno(c.file), static_cast<off_t>(kHeaderBytes + data)) == 0;
    ok = std::fclose(c.file) == 0 && ok;
    c.file = nullptr;
    return ok;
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
        c.file = StartWave(argv[8], c.buffer);
        bool ok = engine->synthesizeText(argv[7], scratch, sizeof scratch, &c) == android::TTS_SUCCESS;
        bool kept = false;
        if (ok && argv[7][0] == '\0') {
            // The plug-in accepts an empty text as spoken, with nothing to hand over.
            std::printf("%s-%s: nothing to say\n", argv[2], argv[3]);
            status = 0;
        } else if (ok && c.done && c.file != nullptr && FinishWave(c)) {
            kept = true;
            std::printf("%s-%s: %llu samples at %u Hz -> %s\n", argv[2], argv[3],
                        static_cast<unsigned long long>(c.bytes / 2), c.rate, argv[8]);
            status = c.bytes == 0 ? 1 : 0;
        } else {
            std::printf("%s-%s: synthesis failed\n", argv[2], argv[3]);
        }
        if (c.file != nullptr) std::fclose(c.file);
        if (!kept) std::remove(argv[8]);
    }
    engine->shutdown();
    delete engine;
    return status;
}

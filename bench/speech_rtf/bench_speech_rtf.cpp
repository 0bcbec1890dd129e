// Real-time factor of the speech plug-in: loads the plug-in, chooses the first US voice
// and speaks a text file, then prints the seconds of speech made. "file" (the default)
// speaks each line through the whole-text entry nVen_PlayTTS_To_File (one piece a line,
// each under the 58 s a whole text may hold); "stream" speaks the whole file through
// synthesizeText as a host does, to a reader that takes every chunk at once. run.sh
// times the whole process.
//   bench_speech_rtf <libspeechplugin.so> <text file> <scratch dir> [file|stream]
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tts/TtsEngine.h"

namespace {

uintmax_t s_streamed = 0;  // bytes the instant reader took

android::tts_callback_status Take(void*&, uint32_t, android::tts_audio_format, int, int8_t*&, size_t& size,
                                  android::tts_synth_status) {
    s_streamed += size;
    return android::TTS_CALLBACK_CONTINUE;
}

// Speaks the whole file as one request; prints the seconds of speech. 0 when it spoke.
int Stream(android::TtsEngine* engine, const char* text_file) {
    std::ifstream in(text_file);
    std::stringstream text;
    text << in.rdbuf();
    int8_t buffer[4096];
    s_streamed = 0;
    if (engine->synthesizeText(text.str().c_str(), buffer, sizeof buffer, nullptr) != android::TTS_SUCCESS ||
        s_streamed == 0) {
        std::fprintf(stderr, "bench_speech_rtf: the text was not spoken\n");
        return 1;
    }
    std::printf("%.3f\n", static_cast<double>(s_streamed) / 2 / 22050);
    return 0;
}

// Speaks each line into the file; prints the seconds of speech. 0 when every piece spoke.
int Speak(int (*to_file)(const char*, const char*), const char* text_file, const std::string& out) {
    std::ifstream text(text_file);
    uintmax_t bytes = 0;
    int pieces = 0;
    for (std::string line; std::getline(text, line);) {
        if (line.empty()) continue;
        if (to_file(line.c_str(), out.c_str()) != 1) {
            std::fprintf(stderr, "bench_speech_rtf: piece %d was not spoken\n", pieces + 1);
            return 1;
        }
        const uintmax_t size = std::filesystem::file_size(out);
        if (size <= 44) {
            std::fprintf(stderr, "bench_speech_rtf: piece %d gave no speech\n", pieces + 1);
            return 1;
        }
        bytes += size;  // the wave header stands over the first 22 samples
        ++pieces;
    }
    std::printf("%.3f\n", static_cast<double>(bytes) / 2 / 22050);
    return pieces > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool stream = argc == 5 && std::strcmp(argv[4], "stream") == 0;
    if (argc < 4 || argc > 5 || (argc == 5 && !stream && std::strcmp(argv[4], "file") != 0)) {
        std::fprintf(stderr, "usage: %s <libspeechplugin.so> <text file> <scratch dir> [file|stream]\n", argv[0]);
        return 2;
    }
    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    auto factory = lib ? reinterpret_cast<getTtsEngine_t>(dlsym(lib, "getTtsEngine")) : nullptr;
    auto to_file = lib ? reinterpret_cast<int (*)(const char*, const char*)>(dlsym(lib, "nVen_PlayTTS_To_File")) : nullptr;
    if (factory == nullptr || to_file == nullptr) {
        std::fprintf(stderr, "bench_speech_rtf: cannot load %s\n", argv[1]);
        return 1;
    }
    android::TtsEngine* engine = factory();
    // The plug-in hands its language and voice to the engine when it speaks, so one short
    // text goes through it before the whole-text entry, which is the engine's own.
    int8_t scratch[16];
    const bool ready = engine->init(Take, nullptr) == android::TTS_SUCCESS &&
                       engine->setLanguage("eng", "USA", "FEMALE1") == android::TTS_SUCCESS &&
                       engine->synthesizeText("Ready.", scratch, sizeof scratch, nullptr) == android::TTS_SUCCESS;
    const int status = !ready ? 1
                       : stream ? Stream(engine, argv[2])
                                : Speak(to_file, argv[2], std::string(argv[3]) + "/piece.pcm");
    if (!ready) std::fprintf(stderr, "bench_speech_rtf: no US voice\n");
    engine->shutdown();
    delete engine;
    return status;
}


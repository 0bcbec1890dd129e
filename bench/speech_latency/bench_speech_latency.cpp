// Latency of a speech plug-in request with the real plug-in and a US voice: loads the
// plug-in, speaks a text of several sentences and prints the time from synthesizeText to
// the first callback and the spacing of the callbacks that follow. The first callback also
// writes a byte to standard output at once, so run.sh can time the whole process to its
// first sound the same way as its peer's.
//   bench_speech_latency <libspeechplugin.so> <device root with the voice> <text>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tts/TtsEngine.h"

namespace {

using Clock = std::chrono::steady_clock;
std::vector<Clock::time_point> s_calls;

android::tts_callback_status OnSpeech(void*&, uint32_t, android::tts_audio_format, int, int8_t*&,
                                      size_t&, android::tts_synth_status) {
    if (s_calls.empty() && write(STDOUT_FILENO, "!", 1) != 1) return android::TTS_CALLBACK_HALT;
    s_calls.push_back(Clock::now());
    return android::TTS_CALLBACK_CONTINUE;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <libspeechplugin.so> <device root> <text>\n", argv[0]);
        return 2;
    }
    setenv("DEVICE_ROOT", argv[2], 1);
    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    auto factory = lib ? reinterpret_cast<getTtsEngine_t>(dlsym(lib, "getTtsEngine")) : nullptr;
    if (factory == nullptr) {
        std::fprintf(stderr, "bench_speech_latency: cannot load %s\n", argv[1]);
        return 1;
    }
    android::TtsEngine* engine = factory();
    engine->init(OnSpeech, nullptr);
    engine->setLanguage("eng", "USA", "FEMALE1");
    int8_t scratch[16];
    auto start = Clock::now();
    engine->synthesizeText(argv[3], scratch, sizeof scratch, nullptr);
    auto end = Clock::now();
    engine->shutdown();
    delete engine;
    if (s_calls.empty()) return 1;

    std::vector<double> gaps;
    for (size_t i = 1; i < s_calls.size(); ++i) gaps.push_back(Ms(s_calls[i] - s_calls[i - 1]));
    std::sort(gaps.begin(), gaps.end());
    double mean = 0;
    for (double g : gaps) mean += g;
    mean /= gaps.empty() ? 1 : static_cast<double>(gaps.size());
    std::fprintf(stderr, "speech: callbacks %zu\n", s_calls.size());
    std::fprintf(stderr, "speech: first callback %.1f ms after synthesizeText\n", Ms(s_calls.front() - start));
    std::fprintf(stderr, "speech: callback spacing mean %.2f ms, median %.2f ms, max %.2f ms\n", mean,
                gaps.empty() ? 0 : gaps[gaps.size() / 2], gaps.empty() ? 0 : gaps.back());
    std::fprintf(stderr, "speech: request %.1f ms in all\n", Ms(end - start));
    return 0;
}

// Latency of a speech plug-in request: loads the plug-in (the test build with the scripted
// decoder until voices speak), speaks a text of several sentences and prints the time from
// synthesizeText to the first callback and the spacing of the callbacks that follow.
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "fake_doubles.h"
#include "tts/TtsEngine.h"

namespace {

using Clock = std::chrono::steady_clock;
std::vector<Clock::time_point> s_calls;

android::tts_callback_status OnSpeech(void*&, uint32_t, android::tts_audio_format, int, int8_t*&,
                                      size_t&, android::tts_synth_status) {
    s_calls.push_back(Clock::now());
    return android::TTS_CALLBACK_CONTINUE;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <plugin test build .so>\n", argv[0]);
        return 2;
    }
    char tmpl[] = "/tmp/bench_speech_XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return 1;
    std::string root = tmpl, voices = root + "/system/tts/lang_zirovev/";
    std::filesystem::create_directories(voices);
    for (const std::string& name : fake::AllDataFileNames())
        std::ofstream(voices + name, std::ios::binary) << std::string(64, 'v');
    setenv("DEVICE_ROOT", root.c_str(), 1);

    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    auto factory = lib ? reinterpret_cast<getTtsEngine_t>(dlsym(lib, "getTtsEngine")) : nullptr;
    auto script = lib ? reinterpret_cast<fake::Script* (*)()>(dlsym(lib, "FakePlugin_Script")) : nullptr;
    if (factory == nullptr || script == nullptr) {
        std::fprintf(stderr, "bench_speech_latency: cannot load %s\n", argv[1]);
        return 1;
    }
    // Twenty sentences of 2 s each at 22,050 Hz (four rings' worth), in 8,820-byte chunks.
    script()->sentences.assign(20, std::vector<int>(10, 8820));
    script()->msPerChunk = 2;
    android::TtsEngine* engine = factory();
    engine->init(OnSpeech, nullptr);
    engine->setLanguage("eng", "USA", "");
    int8_t scratch[16];
    auto start = Clock::now();
    engine->synthesizeText("A text of twenty sentences.", scratch, sizeof scratch, nullptr);
    auto end = Clock::now();
    engine->shutdown();
    delete engine;
    std::filesystem::remove_all(root);
    if (s_calls.empty()) return 1;

    std::vector<double> gaps;
    for (size_t i = 1; i < s_calls.size(); ++i) gaps.push_back(Ms(s_calls[i] - s_calls[i - 1]));
    std::sort(gaps.begin(), gaps.end());
    double mean = 0;
    for (double g : gaps) mean += g;
    mean /= gaps.empty() ? 1 : static_cast<double>(gaps.size());
    std::printf("speech: callbacks %zu\n", s_calls.size());
    std::printf("speech: first callback %.1f ms after synthesizeText\n", Ms(s_calls.front() - start));
    std::printf("speech: callback spacing mean %.2f ms, median %.2f ms, max %.2f ms\n", mean,
                gaps.empty() ? 0 : gaps[gaps.size() / 2], gaps.empty() ? 0 : gaps.back());
    std::printf("speech: request %.1f ms in all\n", Ms(end - start));
    return 0;
}

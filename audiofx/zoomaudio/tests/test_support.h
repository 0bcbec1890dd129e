// Helpers of the audio-zoom tests: raw sample files in a per-test temporary folder, and
// running the outside programs (sox, python3 with numpy and scipy) that the tests compare
// against.
#ifndef AUDIOFX_ZOOMAUDIO_TESTS_TEST_SUPPORT_H
#define AUDIOFX_ZOOMAUDIO_TESTS_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace zoomtest {

// A folder of this process's own (CTest runs cases in parallel), removed at exit.
inline const std::string& TempFolder() {
    struct Folder {
        std::string path;
        Folder() {
            std::string pattern = testing::TempDir() + "/zoomaudio_XXXXXX";
            if (mkdtemp(pattern.data()) != nullptr) path = pattern;
        }
        ~Folder() {
            std::error_code ignored;
            if (!path.empty()) std::filesystem::remove_all(path, ignored);
        }
    };
    static Folder folder;
    return folder.path;
}

inline std::string TempFile(const std::string& name) { return TempFolder() + "/" + name; }

inline std::string ScriptPath(const std::string& script) {
    const char* src = std::getenv("SOURCE_DIR");
    return std::string(src ? src : ".") + "/audiofx/zoomaudio/tests/" + script;
}

template <typename T>
void WriteRaw(const std::string& path, const std::vector<T>& v) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(T)));
}

template <typename T>
std::vector<T> ReadRaw(const std::string& path) {
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    if (!f) return {};
    const std::streamsize bytes = f.tellg();
    std::vector<T> v(static_cast<size_t>(bytes) / sizeof(T));
    f.seekg(0);
    f.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(T)));
    return v;
}

inline int Run(const std::string& command) { return std::system(command.c_str()); }

// 48 kHz 16-bit interleaved stereo made by sox, undithered: source is a synth effect
// (e.g. "synth 1 sine 1000 gain -40") copied to both channels, then effects such as
// "delay 0 11s" (the right channel 11 samples late).
inline std::vector<short> SoxStereo(const std::string& name, const std::string& source,
                                    const std::string& effects = "") {
    const std::string path = TempFile(name + ".raw");
    const std::string cmd = "sox -D -n -r 48000 -b 16 -e signed-integer -c 2 -t raw " + path +
                            " " + source + " remix 1 1 " + effects;
    EXPECT_EQ(Run(cmd), 0) << cmd;
    return ReadRaw<short>(path);
}

inline std::vector<float> Noise(size_t n, unsigned seed, float scale = 1.0f) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-scale, scale);
    std::vector<float> v(n);
    for (float& s : v) s = dist(gen);
    return v;
}

// RMS of one channel (0 left, 1 right) of interleaved stereo over frames [from, to).
inline double ChannelRms(const std::vector<short>& pcm, int channel, size_t from, size_t to) {
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) {
        const double s = pcm[2 * i + static_cast<size_t>(channel)];
        sum += s * s;
    }
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

}  // namespace zoomtest

#endif

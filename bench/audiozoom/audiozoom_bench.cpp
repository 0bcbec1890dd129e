// Times libzoomaudio on a raw 48 kHz 16-bit stereo file: the whole file goes through
// kestrindale_process in 10 ms calls, and the real-time factor (audio seconds per
// processing second) is printed. run.sh feeds it sox-made audio. The processed audio can
// be written out, to check that a faster build gives the same samples.
#include "kestrindale.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s input.raw mode [region] [range] [output.raw]\n", argv[0]);
        return 2;
    }
    std::ifstream f(argv[1], std::ios::binary | std::ios::ate);
    if (!f) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    std::vector<short> pcm(static_cast<size_t>(f.tellg()) / sizeof(short));
    f.seekg(0);
    f.read(reinterpret_cast<char*>(pcm.data()), static_cast<std::streamsize>(pcm.size() * sizeof(short)));
    const int mode = std::atoi(argv[2]);
    kestrindale_init();
    setSteeringRegion(argc > 3 ? std::atoi(argv[3]) : 3);
    kestrindale_setangle(argc > 4 ? std::atoi(argv[4]) : 45);
    kestrindale_process(nullptr, 0, mode);  // builds the chains outside the timing

    const size_t frames = pcm.size() / 2;
    constexpr size_t kCall = 480;  // 10 ms at 48 kHz
    const auto start = std::chrono::steady_clock::now();
    for (size_t done = 0; done < frames; done += kCall) {
        const size_t n = frames - done < kCall ? frames - done : kCall;
        if (kestrindale_process(pcm.data() + 2 * done, static_cast<int>(n), mode) != 0) {
            std::fprintf(stderr, "kestrindale_process failed\n");
            return 1;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double audio = static_cast<double>(frames) / 48000.0;
    std::printf("mode %d: %.1f s of audio in %.3f s, %.0fx real time\n", mode, audio, seconds,
                audio / seconds);
    if (argc > 5) {
        std::ofstream out(argv[5], std::ios::binary);
        out.write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(pcm.size() * sizeof(short)));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", argv[5]);
            return 1;
        }
    }
    return 0;
}

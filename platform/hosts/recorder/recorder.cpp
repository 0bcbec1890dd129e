// Stand-in for the camcorder recording stack that loads libzoomaudio: reads raw 48 kHz
// 16-bit stereo, hands it to kestrindale_process in 10 ms buffers with the given mode,
// steering region and zoom range, and writes the processed PCM and one summary line.
#include "kestrindale.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

double Rms(const std::vector<short>& pcm) {
    double sum = 0.0;
    for (short s : pcm) sum += static_cast<double>(s) * s;
    return pcm.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(pcm.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s in.raw out.raw mode region range\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary | std::ios::ate);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const size_t frames = static_cast<size_t>(in.tellg()) / 4;  // a trailing partial frame is dropped
    std::vector<short> pcm(2 * frames);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(pcm.data()), static_cast<std::streamsize>(pcm.size() * 2));
    const double in_rms = Rms(pcm);

    const int mode = std::atoi(argv[3]), region = std::atoi(argv[4]), range = std::atoi(argv[5]);
    kestrindale_init();
    const int region_result = setSteeringRegion(region);
    kestrindale_setangle(range);
    constexpr size_t kBuffer = 480;  // 10 ms
    int failed = 0;
    for (size_t done = 0; done < frames; done += kBuffer) {
        const size_t n = frames - done < kBuffer ? frames - done : kBuffer;
        failed += kestrindale_process(pcm.data() + 2 * done, static_cast<int>(n), mode) != 0;
    }
    kestrindale_deinit();

    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(pcm.size() * 2));
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%zu frames, mode %d, region %d (%s), range %d: %d failed, rms %.1f -> %.1f\n", frames,
                mode, region, region_result == 0 ? "ok" : "out of range", range, failed, in_rms, Rms(pcm));
    return failed == 0 ? 0 : 1;
}

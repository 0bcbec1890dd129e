// Decoding speed of the MJPEG body: loads the body like the engine does, feeds every
// frame of a motion JPEG stream to Dec (under a tick that keeps frame dropping off) and
// prints frames per second. run.sh times the whole process beside ffmpeg's and djpeg's on
// the same frames.
#include <platform/clock.h>
#include <zupSAL.h>
#include <zupcalbody/zupCALBodyTable.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <codec body .so> <stream.mjpeg>\n", argv[0]);
        return 2;
    }
    void* lib = dlopen(argv[1], RTLD_NOW);
    auto getHandle = lib ? reinterpret_cast<zupCALBody_GetHandleFn>(dlsym(lib, "GetHandle")) : nullptr;
    auto closeHandle = lib ? reinterpret_cast<zupCALBody_CloseHandleFn>(dlsym(lib, "CloseHandle")) : nullptr;
    if (getHandle == nullptr || closeHandle == nullptr) {
        std::fprintf(stderr, "bench_mjpeg: cannot load %s\n", argv[1]);
        return 1;
    }
    std::ifstream in(argv[2], std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Frames start at SOI; ffmpeg's MJPEG frames carry no EXIF, so SOI marks a frame.
    std::vector<size_t> starts;
    for (size_t i = 0; i + 2 < data.size(); ++i) {
        if (data[i] == 0xFF && data[i + 1] == 0xD8 && data[i + 2] == 0xFF) starts.push_back(i);
    }
    if (starts.empty()) {
        std::fprintf(stderr, "bench_mjpeg: no frames\n");
        return 1;
    }
    starts.push_back(data.size());

    // A second between calls: decoding never looks slow, so no frame is dropped.
    platform::ManualClock tick;
    zupSAL_SetClockForTesting(&tick);
    zupCALBodyTable* t = getHandle();
    uint32_t instance = 0;
    int32_t w = 0, h = 0, pitch = 0;
    if (t == nullptr || t->Init(0, data.data(), int32_t(starts[1]), nullptr, 0, 0, &w, &h, &pitch, nullptr, &instance) != 0) {
        std::fprintf(stderr, "bench_mjpeg: Init failed\n");
        return 1;
    }
    size_t decoded = 0;
    auto begin = std::chrono::steady_clock::now();
    for (size_t i = 0; i + 1 < starts.size(); ++i) {
        tick.Advance(1000);
        uint32_t result = 0;
        t->Dec(data.data() + starts[i], int32_t(starts[i + 1] - starts[i]), 0, 0, 0, &result, instance);
        if (result & ZUPCAL_DEC_READY) ++decoded;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    t->Close(instance);
    closeHandle(t);
    zupSAL_SetClockForTesting(nullptr);
    std::printf("%zu %dx%d %.3f %.1f\n", decoded, w, h, seconds, decoded / seconds);
    return decoded == starts.size() - 1 ? 0 : 1;
}

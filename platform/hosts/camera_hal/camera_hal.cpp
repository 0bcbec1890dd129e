// Plays the camera hardware layer for libcamera3a_core.so: provides the work memory,
// the configuration and frame records, initialises the library, feeds synthetic
// per-frame statistics through AlAisMainProc and collects the library's log buffer.
//   camera_hal FRAMES LOG_FILE
#include <camera3a/AlAis.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void Printer(const char* format, uintptr_t a0, uintptr_t a1, uintptr_t a2) {
    if (std::getenv("CAMERA_HAL_VERBOSE") == nullptr) return;
    std::fprintf(stderr, format, static_cast<unsigned>(a0), static_cast<unsigned>(a1), static_cast<unsigned>(a2));
    std::fputc('\n', stderr);
}

// A minimal UIF module for the AE, AWB and shading sections: it counts the frames its
// wrapper hands it, which is what the camera layer's own algorithm modules attach to.
uint32_t g_uifFrames = 0;
uint32_t UifProc(AlAisIif*, AlAisFrameRecord*, void*) {
    ++g_uifFrames;
    return 0x8000;
}
uint32_t UifCmd(AlAisIif*, void*, void*) { return 0x8001; }

const AlIpProperties kUifAe = {4, nullptr, UifProc, UifProc, UifCmd, 0, nullptr, 0};
const AlIpProperties kUifAwb = {5, nullptr, UifProc, UifProc, UifCmd, 0, nullptr, 0};
const AlIpProperties kUifAsc = {6, nullptr, UifProc, UifProc, UifCmd, 0, nullptr, 0};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: camera_hal FRAMES LOG_FILE\n");
        return 2;
    }
    int frames = std::atoi(argv[1]);
    std::vector<uint64_t> work(128 * 1024 / 8);
    AlAisWorkDesc desc = {work.data(), static_cast<uint32_t>(work.size() * 8)};
    AlAisFrameRecord records[2] = {};
    AlAisFrameSet set = {records, sizeof(AlAisFrameRecord), 2, &desc, 256};
    const AlAisExtIp ext[] = {{&kUifAe, 1}, {&kUifAwb, 1}, {&kUifAsc, 1}, {nullptr, 0}};
    AlAisConfig config = {nullptr, ext, &set, 1};

    AlAisInstance* inst = AlAisInit20120626(&config, nullptr, nullptr, Printer);
    if (inst == nullptr) {
        std::fprintf(stderr, "camera_hal: initialisation failed\n");
        return 1;
    }
    uint32_t sensorA[4] = {0}, sensorB[4] = {0};
    AlAisFrameInfo info = {0, 0, sensorA, sensorB, nullptr};
    int failures = 0;
    for (int f = 0; f < frames; ++f) {
        // Synthetic statistics: exposure and gains drifting frame by frame.
        sensorA[0] = 100 + f;
        sensorA[1] = 200 + 2 * f;
        sensorB[2] = 50 + f % 7;
        sensorB[3] = 60 + f % 5;
        if (AlAisMainProc(inst, &records[f % 2], &info) != 0x8000) ++failures;
    }
    AlCmdRecord collect = {0x90FF, 0, 0, 0, 0};
    AlAisLogAnswer answer = {};
    if (AlAisCommand(inst, &collect, &answer) != 0x8000) return 1;
    FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr || std::fwrite(answer.pucLog, 1, answer.ulLogSize, out) != answer.ulLogSize ||
        std::fclose(out) != 0) {
        std::fprintf(stderr, "camera_hal: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("camera_hal: %d frames, %d failed, UIF modules ran %u times, log %u bytes\n", frames, failures,
                g_uifFrames, answer.ulLogSize);
    return failures == 0 ? 0 : 1;
}

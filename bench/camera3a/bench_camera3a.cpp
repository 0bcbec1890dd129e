// Time per AlAisMainProc over 1,000 frames of synthetic statistics, against the frame
// time of a 30 frames/s camera.
#include <camera3a/AlAis.h>

#include <chrono>
#include <cstdio>
#include <vector>

int main() {
    std::vector<uint64_t> work(128 * 1024 / 8);
    AlAisWorkDesc desc = {work.data(), static_cast<uint32_t>(work.size() * 8)};
    AlAisFrameRecord records[2] = {};
    AlAisFrameSet set = {records, sizeof(AlAisFrameRecord), 2, &desc, 256};
    AlAisConfig config = {nullptr, nullptr, &set, 1};
    AlAisInstance* inst = AlAisInit20120626(&config, nullptr, nullptr, nullptr);
    if (inst == nullptr) return 1;
    uint32_t sensor[4] = {0};
    AlAisFrameInfo info = {0, 0, sensor, sensor};
    constexpr int kFrames = 1000;
    auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < kFrames; ++f) {
        sensor[0] = f;
        AlAisMainProc(inst, &records[f % 2], &info);
    }
    double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / kFrames;
    std::printf("AlAisMainProc: %.3f us per frame; frame time at 30 fps 33333 us; ratio %.6f\n", us, us / 33333.0);
    return 0;
}

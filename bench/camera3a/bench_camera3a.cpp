// Time per AlAisMainProc over 1,000 frames of synthetic statistics, against the frame
// time of a 30 frames/s camera.
#include <camera3a/AlAe.h>
#include <camera3a/AlAis.h>
#include <camera3a/AlFlk.h>
#include <camera3a/AlLed.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// The AE pieces the front-end runs each frame, called directly: metering of 32 x 16
// blocks, convergence, program and device steps, flicker detection over 32 rows under
// 100 Hz light and the LED's pre-flash estimate.
double AePerFrameUs(int frames) {
    // Static storage starts out zeroed and keeps the block arrays off the stack.
    static AlAe ae;
    static AlAeSettings set;
    static AlAeOutput out;
    static AlAeState state;
    static int32_t blk[4][ALAE_BLOCKS_MAX];
    AlAeInit(&ae, &set, &out, &state, blk[0], blk[1], blk[2], blk[3]);
    AlAeSetSttSizBC(&ae, 16, 32);
    AlAeSetSttSizUC(&ae, 64, 32);
    std::vector<uint16_t> wei(512, 1), face(512);
    std::vector<uint8_t> zone(512);
    // Maps 32 rows of 16 blocks onto a 3 x 3 grid numbered 0 to 8. Block 200 is row 12, column 8:
    // 12 * 3 / 32 = 1 and 8 * 3 / 16 = 1, so its zone is 1 * 3 + 1 = 4, the centre.
    for (int i = 0; i < 512; ++i) zone[i] = static_cast<uint8_t>((i / 16 * 3 / 32) * 3 + i % 16 * 3 / 16);
    AlAeSetMetWei(&ae, wei.data(), face.data());
    AlAeSetMet9WD(&ae, zone.data());
    AlAeSetModeMet(&ae, 2);
    static AlFlk flk;
    AlFlkInit(&flk, 1);
    AlFlkSetMode(&flk, 3);
    // Rates are 16.16 fixed point and must agree with the 27.0 and 640.0 used to build rows below;
    // at 640 rows a second, one cycle of the 100 Hz light covers 6.4 rows.
    AlFlkSetFrmRate(&flk, 27 << 16, 27 << 16);
    AlFlkSetSmpRate(&flk, 640 << 16);
    static AlLed led;
    static AlLedSettings lset;
    static AlLedResult lres;
    static AlLedWork lwork;
    static AlLedMMI mmi;
    static int32_t lbuf[4][ALAE_BLOCKS_MAX];
    AlLedInit(&led, &lset, &lres, &lwork, &mmi, lbuf[0], lbuf[1], lbuf[2], lbuf[3]);
    std::vector<uint32_t> stat(32 * ALAE_STAT_STRIDE), rows(32);
    const int32_t black[4] = {64, 64, 64, 64};
    auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        // Levels vary by block and by frame, from 100 to 499 above the black level of 64, so the
        // input never settles. Block 1 of frame 0 gets 2048 * (64 + 100 + 37).
        for (int i = 0; i < 512; ++i) stat[i] = static_cast<uint32_t>(2048 * (64 + 100 + (i * 37 + f) % 400));
        for (int i = 0; i < 32; ++i)
            rows[i] = static_cast<uint32_t>(30000 * (1 + 0.1 * std::cos(2 * M_PI * 100 * (f / 27.0 + i / 640.0))));
        AlAeExcUpd(&ae);
        AlAeExcMet(&ae, stat.data(), nullptr, black);
        AlAeExcSpd(&ae);
        AlAeExcEvp(&ae);
        AlAeExcDev(&ae);
        AlFlkUpdate(&flk);
        AlFlkMain(&flk, rows.data());
        // Takes ae as input, so it runs after the exposure steps of the same frame.
        AlLedExcEvp(&led, &ae);
    }
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / frames;
}

}  // namespace

int main() {
    // 64-bit elements give the work area 8-byte alignment; the descriptor takes its size in bytes,
    // 16384 * 8 = 131072.
    std::vector<uint64_t> work(128 * 1024 / 8);
    AlAisWorkDesc desc = {work.data(), static_cast<uint32_t>(work.size() * 8)};
    AlAisFrameRecord records[2] = {};
    AlAisFrameSet set = {records, sizeof(AlAisFrameRecord), 2, &desc, 256};
    AlAisConfig config = {nullptr, nullptr, &set, 1};
    AlAisInstance* inst = AlAisInit20120626(&config, nullptr, nullptr, nullptr);
    if (inst == nullptr) return 1;
    uint32_t sensor[4] = {0};
    // Both pointers lead to the same sensor array, so the frame number written in the loop is seen
    // through either.
    AlAisFrameInfo info = {0, 0, sensor, sensor};
    constexpr int kFrames = 1000;
    auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < kFrames; ++f) {
        sensor[0] = f;
        // The two records take turns, even frames using the first and odd frames the second.
        AlAisMainProc(inst, &records[f % 2], &info);
    }
    double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / kFrames;
    std::printf("AlAisMainProc: %.3f us per frame; frame time at 30 fps 33333 us; ratio %.6f\n", us, us / 33333.0);
    const double ae = AePerFrameUs(kFrames);
    std::printf("AE metering, convergence, program, device, flicker and LED estimate: %.3f us per frame; goal 1000 us; ratio %.4f\n",
                ae, ae / 1000.0);
    return 0;
}

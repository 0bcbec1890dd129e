// The model sensor's AE tuning, for the camera-layer stand-in and the tests: made up for
// the model sensor of scene.py, not calibrated. 16 x 16 blocks of 8 x 8 pixels; two
// metering modes (even, and centre-weighted with a heavier centre when backlight or a
// face is on); four sensitivities (automatic from Sv 5, fixed 6 to 8) and a maximum of
// Sv 7; a program that holds Av at 2.0 and trades Tv 3..10 against Sv 5..9 along lines
// of quarter-EV segments, so that its sixteenths of a segment are steps of 1/64 EV; the
// AE core's own convergence records for every speed; and a flicker control at 27 frames
// and 640 sampled rows a second.
#pragma once

#include <camera3a/AlAeCfi.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

struct ModelAeTuning {
    AlAeCfiTuning t{};
    std::vector<uint8_t> wei = std::vector<uint8_t>(2 * ALAECFI_MET_BYTES);
    std::vector<uint8_t> zone = std::vector<uint8_t>(256);
    std::vector<uint16_t> face = std::vector<uint16_t>(16, 0x100);
    std::vector<int32_t> pvp;
    AlFlkCfiTuning flk{};

    static int32_t Fix(double v) { return static_cast<int32_t>(std::lround(v * ALFIX_ONE)); }

    explicit ModelAeTuning(uint32_t bits) {
        constexpr int32_t kOne = ALFIX_ONE;
        t.tSig = {16, 16, 8, 8, bits, {}, Fix(0.18), {13932, 23435, 23435, 4731}};
        for (int32_t& w : t.tSig.alWhite) w = 94371;
        t.tRng = {Fix(2), Fix(3), Fix(5), 0, Fix(2), Fix(10), Fix(9), Fix(4), 0, Fix(4), Fix(3), Fix(9)};
        for (int i = 0; i < 256; ++i) {
            const int r = i / 16, c = i % 16;
            zone[i] = static_cast<uint8_t>((r * 3 / 16) * 3 + c * 3 / 16);
            const uint16_t centre = (r >= 4 && r < 12 && c >= 4 && c < 12) ? 4 : 1;
            for (int mode = 0; mode < 2; ++mode)
                for (int half = 0; half < 2; ++half) {
                    const uint16_t w = static_cast<uint16_t>(mode == 0 ? 1 : centre + half);
                    std::memcpy(&wei[mode * ALAECFI_MET_BYTES + half * 512 + 2 * i], &w, 2);
                }
        }
        t.pucMetWei = wei.data(), t.ulMetWeiBytes = static_cast<uint32_t>(wei.size()), t.ulMetNum = 2;
        t.aucBkL[0] = 0, t.aucBkL[1] = 1;
        t.aucExp[0] = 0, t.aucExp[1] = 3;
        t.aucLock[0] = 0, t.aucLock[1] = 1;
        for (int i = 0; i < 4; ++i) t.atIso[i] = {i == 0 ? 0u : 1u, Fix(5 + i)};
        t.ulIsoNum = 4;
        t.atMaxIso[0] = {0, 0}, t.atMaxIso[1] = {1, Fix(7)};
        t.ulMaxIsoNum = 2;
        AlAe ae;
        AlAeSettings s{};
        AlAeOutput o;
        AlAeState st;
        static int32_t blk[ALAE_BLOCKS_MAX];
        AlAeInit(&ae, &s, &o, &st, blk, nullptr, nullptr, nullptr);
        t.atSpd[0] = t.atSpd[1] = s.atSpd[0];
        t.atSpd[2] = t.atSpd[3] = s.atSpd[1];
        pvp = {2, 53, 17, Fix(-10), Fix(20), Fix(2), Fix(2), Fix(3), Fix(10), Fix(3), Fix(10), Fix(5), Fix(9), 0, Fix(4), 0, 0};
        pvp.insert(pvp.end(), {Fix(-10), Fix(2), Fix(20), Fix(2)});
        for (int q = -16; q <= 36; ++q) pvp.insert(pvp.end(), {q * kOne / 4, 0, q * kOne / 4 + Fix(5), 0, 0});
        for (int q = -36; q <= -20; ++q) pvp.insert(pvp.end(), {q * kOne / 4, 0, -q * kOne / 4, 0});
        t.plPvp = pvp.data(), t.ulPvpWords = static_cast<uint32_t>(pvp.size());
        t.ulEvpNum = 2;
        for (uint32_t i = 0; i < 7; ++i) t.alEvb[i] = static_cast<int32_t>(i) * kOne / 5;
        t.ulEvbNum = 7;
        t.pucZone = zone.data();
        t.pusFacTbl = face.data(), t.ulFacW = t.ulFacH = 4;
        t.lBkLevel = kOne;
        t.l1VdTms = Fix(33.3);
        for (auto& mif : flk.alFpd)
            for (auto& fps : mif) fps[0] = 27 * kOne, fps[1] = 640 * kOne;
        for (int i = 0; i < 6; ++i) flk.aucMode[i] = static_cast<uint8_t>(i);
        const int32_t prm[12] = {30 * kOne, 30 * kOne, 800 * kOne, 30, 18, 27, 13107, 13107, 13107, 13107, 4260, 4260};
        std::copy(prm, prm + 12, flk.alPrm);
    }
    ModelAeTuning(const ModelAeTuning&) = delete;
    ModelAeTuning& operator=(const ModelAeTuning&) = delete;
};

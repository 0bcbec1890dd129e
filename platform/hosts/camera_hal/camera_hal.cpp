// Plays the camera hardware layer for libcamera3a_core.so: provides the work memory,
// the configuration, frame records and tuning, initialises the library, feeds each
// frame's statistics through AlAisMainProc with commands in between, and collects the
// library's log buffer.
//   camera_hal FRAMES LOG_FILE [STATS_FILE [TUNING_DIR [AE_OFFSET]]]
// STATS_FILE holds frames of 1,024 little-endian u16 (R, G, B planes of 16 x 16 blocks,
// then 256 10-bit luminance samples) as camera3a/tools/scene.py writes them; its last
// frame repeats when FRAMES is larger. Without it (or with "-") the statistics are a flat
// grey on the AE target at the start position.
// TUNING_DIR ("-" for none) holds the tuning of camera3a/tools/tuning_writer.py; with it
// the AE module runs on its AE record, the AWB module runs the library's AWB core on the
// scrambled copy and its keys, and the shading module mixes the writer's shading tables
// (calibrated by its OTP grids at initialisation) at the AWB's white point, writing
// LOG_FILE.asc: per frame the white point, mix ratio, stabilised ratio and mixer progress
// (four i32), then the three calibrated tables and the output table (u16).
// The AE module runs the library's AE front-end and flicker control on each frame and
// the camera applies the exposure it chooses: the next frame's statistics are the
// scene's scaled by 2^(S - P), P the chosen Av + Tv - Sv and S the start position plus
// AE_OFFSET (0 by default; 3 starts 3 EV over); flicker control, automatic, gets the green
// sums of the block rows. LOG_FILE.ae gets, per frame, the chosen position and the
// metered brightness (two i32, Q16).
// Row timing for flicker detection: the detector reads its 32 row values as samples of
// one frame taken 1/R s apart (row i at i/R after row 0) and the frames 1/F s apart, R
// and F being the sampling and frame rates of the tuning's flicker entry for the modes
// in use (ae.bin: 640 rows and 27 frames a second). Row 2k and 2k + 1 are block row k's
// green sum, so a camera feeding this layer must read its block rows out 2/R s apart;
// statistics read out at another pace put the flicker on other bins and nothing is
// detected. At start the layer refuses a tuning whose timing leaves 100 Hz or 120 Hz
// flicker without a bin of its own (a rate that is a multiple of either, or one that
// folds both onto the same bin).
#include <camera3a/AlAeCfi.h>
#include <camera3a/AlAsc.h>
#include <camera3a/AlAwb.h>
#include <camera3a/AlAwbSup.h>
#include <camera3a/AlLvc.h>
#include <camera3a/AlScn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ae_tuning_file.h"

namespace {

constexpr size_t kFrameWords = 3 * ALAIS_GRID_BLOCKS + ALAIS_GRID_BLOCKS;
constexpr int32_t kOne = 0x10000;

void Printer(const char* format, uintptr_t a0, uintptr_t a1, uintptr_t a2) {
    if (std::getenv("CAMERA_HAL_VERBOSE") == nullptr) return;
    std::fprintf(stderr, format, static_cast<unsigned>(a0), static_cast<unsigned>(a1), static_cast<unsigned>(a2));
    std::fputc('\n', stderr);
}

// A minimal UIF module for the AE and shading sections: it counts the frames its
// wrapper hands it, which is what the camera layer's own algorithm modules attach to.
uint32_t g_uifFrames = 0;
uint32_t UifProc(AlAisIif*, AlAisFrameRecord*, void*) {
    ++g_uifFrames;
    return 0x8000;
}
uint32_t UifCmd(AlAisIif*, void*, void*) { return 0x8001; }

// The AE module: the writer's AE tuning (ae.bin of TUNING_DIR), the device callbacks of
// a sensor with 30 us lines and gain in sixteenths of an EV, and the bundle with flicker
// control. Without the tuning it only counts its frames.
struct HostAe {
    AeTuningFile tModel;
    bool bTuned = false;
    AlAei tAei{};
    AlAeCfiResult tRes{};
    std::vector<uint32_t> stat = std::vector<uint32_t>(ALAIS_GRID_BLOCKS);
    std::vector<uint32_t> rows = std::vector<uint32_t>(32);
    bool bReady = false;
    int32_t lStart = 0;
    std::vector<int32_t> trace;  // position and brightness per frame
} g_ae;

int32_t Fix(double v) { return AeTuningFile::Fix(v); }

// One exposure line is 30 us: an exposure time is a whole number of lines.
int32_t TvToLines(void*, const int32_t* a, uint32_t) {
    const double t = std::pow(2.0, -a[0] / double(kOne));
    const double lines = std::max(1.0, std::round(t / 30e-6));
    return Fix(-std::log2(lines * 30e-6));
}
int32_t SvToGainSteps(void*, const int32_t* a, uint32_t) { return (a[0] + kOne / 32) & ~(kOne / 16 - 1); }
int32_t Same(void*, const int32_t* a, uint32_t) { return a[0]; }
int32_t NoDelay(void*, const int32_t*, uint32_t) { return 0; }

uint32_t AeUifInit(AlAisIif*, const void*, const void*, AlPrinter) {
    HostAe& h = g_ae;
    if (!h.bTuned) return 0x8000;
    const AlAeiHal hal = {&h.tModel.t, &h.tModel.flk, {}, nullptr, Fix(4)};
    if (AlAeiInit(&h.tAei, &hal, nullptr) != 0 || AlFlkCfiSetModeFlk(h.tAei.ptFlkCfi, 3) != 0) return 0x8003;
    const AlFlk* flk = h.tAei.ptFlkCfi->ptFlk;
    const uint16_t k100 = flk->atAna[0].usBin, k120 = flk->atAna[1].usBin;
    if (k100 == ALFLK_NOBIN || k120 == ALFLK_NOBIN || k100 == k120) {
        std::fprintf(stderr,
                     "camera_hal: the tuning's flicker timing (%.4g frames, %.4g rows a second) gives 100 Hz bin %d "
                     "and 120 Hz bin %d: flicker cannot be told apart\n",
                     flk->alFps[0] / double(kOne), flk->lSmpRate / double(kOne), k100 == ALFLK_NOBIN ? -1 : k100,
                     k120 == ALFLK_NOBIN ? -1 : k120);
        return 0x8003;
    }
    for (AlAeHap& hap : h.tAei.ptCfi->atHap) {
        for (AlAeHapFunc& f : hap.apfFunc) f = Same;
        hap.apfFunc[ALAE_HAP_TV2DEV] = TvToLines;
        hap.apfFunc[ALAE_HAP_SV2DEV] = SvToGainSteps;
        hap.apfFunc[ALAE_HAP_SHTDLY] = hap.apfFunc[ALAE_HAP_SHTOFS] = NoDelay;
    }
    h.lStart = Fix(4);
    h.bReady = true;
    return 0x8000;
}

// The chosen exposure of set 0 as a position.
int32_t ChosenPosition() {
    const AlAeCfiExp& e = g_ae.tRes.atExp[0];
    return g_ae.tRes.atExp[0].lEv == 0 && e.lSv == 0 ? g_ae.lStart : e.lAv + e.lTv - (e.lSv - g_ae.tModel.t.alGainOfs[0]);
}

uint32_t AeUifProc(AlAisIif*, AlAisFrameRecord* frame, void* info) {
    ++g_uifFrames;
    HostAe& h = g_ae;
    const auto* fi = static_cast<const AlAisFrameInfo*>(info);
    if (!h.bReady) return 0x8000;
    AlAeCfiFrame in{};
    if (fi != nullptr && fi->pStat != nullptr && fi->pStat->pusRgbGrid != nullptr && fi->pulSensorA[1] == 0) {
        // Luminance sums of the 8 x 8-pixel blocks at 14 bits.
        const uint16_t* g = fi->pStat->pusRgbGrid;
        for (int b = 0; b < ALAIS_GRID_BLOCKS; ++b) {
            const uint32_t y = (g[b] + 2u * g[ALAIS_GRID_BLOCKS + b] + g[2 * ALAIS_GRID_BLOCKS + b]) / 4;
            h.stat[b] = (fi->pStat->ulDepth == 16 ? y >> 2 : y << 6) * 64;
        }
        in.pulStat = h.stat.data();
        // Row values for flicker detection: the green sums of each block row, two rows
        // of the detector's 32 to one of the grid's 16.
        for (int r = 0; r < 32; ++r) {
            uint32_t sum = 0;
            for (int c = 0; c < 16; ++c) sum += g[ALAIS_GRID_BLOCKS + (r / 2) * 16 + c];
            h.rows[r] = sum;
        }
        in.pulFlkRows = h.rows.data();
    }
    const auto* scene = static_cast<const AlScnBlock*>(frame != nullptr ? frame->ppvBlockTable[1] : nullptr);
    in.aulDesc[0] = fi != nullptr ? fi->ulFrameCount : 0;
    in.lZoom = kOne;  // the model lens stays at its widest: the result's Av is the zoom table's f/2.0
    if (AlAeiExec(&h.tAei, &in, scene != nullptr ? scene->pSrc : nullptr, &h.tRes) != 0) return 0x8003;
    h.trace.push_back(ChosenPosition());
    h.trace.push_back(h.tAei.ptCfi->tAeState.tMet.lBrightness);
    return 0x8000;
}

uint32_t AeUifCmd(AlAisIif*, void*, void*) { return 0x8001; }

const AlIpProperties kUifAe = {4, AeUifInit, AeUifProc, UifProc, AeUifCmd, 0, nullptr, 0};

bool WriteAeLog(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = g_ae.trace.empty() || std::fwrite(g_ae.trace.data(), 4, g_ae.trace.size(), f) == g_ae.trace.size();
    return std::fclose(f) == 0 && ok;
}

// The AWB module: the camera layer owns the core's records and its tuning, feeds the
// core each frame's statistics line by line and leaves gains and matrix in the AWB
// block for the scene and level IPs.
struct HostAwb {
    bool bTuned = false;
    std::vector<uint64_t> config, state, stat;
    AlAwb tAwb{};
    AlAwbSup tSup{};
    int32_t lLastBv = 0;
    std::vector<uint32_t> keys, xyz, whiteMap, ctemp, xweight, sources;  // words, as stored
} g_awb;

bool ReadWords(const std::string& path, std::vector<uint32_t>* out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    uint8_t b[4];
    while (std::fread(b, 1, 4, f) == 4) out->push_back(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
    std::fclose(f);
    return !out->empty();
}

bool LoadAwbTuning(const std::string& dir) {
    HostAwb& h = g_awb;
    h.bTuned = ReadWords(dir + "/keys.bin", &h.keys) && h.keys.size() == 9 && ReadWords(dir + "/xyz.scr", &h.xyz) &&
               h.xyz.size() == 9 && ReadWords(dir + "/white_map.scr", &h.whiteMap) &&
               h.whiteMap.size() * 4 == ALAWB_WHITE_MAP_BYTES && ReadWords(dir + "/ctemp.scr", &h.ctemp) &&
               h.ctemp.size() * 4 == ALAWB_CT_TABLE_BYTES && ReadWords(dir + "/xweight.scr", &h.xweight) &&
               h.xweight.size() == ALAWB_XWEIGHT_NUM && ReadWords(dir + "/sources.scr", &h.sources) &&
               h.sources.size() % ALAWB_SOURCE_WORDS == 0;
    return h.bTuned;
}

uint32_t AwbUifInit(AlAisIif* iif, const void*, const void*, AlPrinter) {
    HostAwb& h = g_awb;
    if (!h.bTuned) return 0x8000;
    uint32_t a, b, c;
    AlAwbGetWorkMemSize(&a, &b, &c);
    h.config.assign(a / 8 + 1, 0), h.state.assign(b / 8 + 1, 0), h.stat.assign(c / 8 + 1, 0);
    h.tAwb = {h.config.data(), h.state.data(), h.stat.data()};
    AlAwb* awb = &h.tAwb;
    AlAwbInitLib20130326(awb);
    AlAwbSetStatisticsBlockInfo(awb, 16, 16, 16, ALAIS_GRID_BLOCKS);
    alAwbWrite(awb, h.keys.data());
    AlAwbSetRGB2XYZMatrix(awb, reinterpret_cast<const int32_t*>(h.xyz.data()));
    AlAwbSetWhiteMap(awb, reinterpret_cast<const uint8_t*>(h.whiteMap.data()));
    AlAwbSetCTempTbl(awb, reinterpret_cast<const uint8_t*>(h.ctemp.data()));
    AlAwbSetXCoordinateTbl(awb, reinterpret_cast<const int32_t*>(h.xweight.data()));
    if (AlAwbSetColorSource(awb, reinterpret_cast<const int32_t*>(h.sources.data()),
                            static_cast<uint32_t>(h.sources.size() / ALAWB_SOURCE_WORDS)) != 0)
        return 0x8003;
    AlAwbSetXyLpfMode(awb, 1);
    AlAwbSetXyMovieLpfMode(awb, 1);  // the camera records: white balance glides
    AlAisIif_AwbSetInstanceforIif(iif->pInstance, awb);
    // The model camera's preferred cast: a touch cooler in daylight, warmer indoors.
    static const AlAwbSupPrefer kPrefer[3] = {{92275, {63570, kOne, 68157}},
                                              {163840, {kOne, kOne, kOne}},
                                              {235930, {68813, kOne, 62259}}};
    AlAwbSupInit(&h.tSup, awb, 0);
    AlAwbSupSetPreferCastParam(&h.tSup, 3, kPrefer, 20 * kOne, 20 * kOne);
    AlAisIif_AwbSetSupInstanceforIif(iif->pInstance, &h.tSup);
    return 0x8000;
}

uint32_t AwbUifProc(AlAisIif*, AlAisFrameRecord* frame, void* info) {
    ++g_uifFrames;
    const auto* fi = static_cast<const AlAisFrameInfo*>(info);
    auto* block = static_cast<AlAisAwbBlock*>(frame->ppvBlockTable[5]);
    if (block == nullptr) return 0x8000;
    *block = {{kOne, kOne, kOne}, {kOne, 0, 0, 0, kOne, 0, 0, 0, kOne}, 7 * kOne, 0};
    if (!g_awb.bTuned || fi == nullptr || fi->pStat == nullptr || fi->pStat->pusRgbGrid == nullptr ||
        fi->pulSensorA[1] != 0)
        return 0x8000;
    AlAwb* awb = &g_awb.tAwb;
    const uint16_t* grid = fi->pStat->pusRgbGrid;
    AlAwbResetStatisticsData(awb);
    for (int l = 0; l < 16; ++l) {
        uint16_t line[48];
        for (int c = 0; c < 3; ++c)
            for (int b = 0; b < 16; ++b) line[c * 16 + b] = grid[c * ALAIS_GRID_BLOCKS + l * 16 + b];
        AlAwbSetBlockLineStatistics(awb, line, 0, nullptr);
    }
    AlAwbCopyStatisticsData(awb);
    AlAwbSetDv(awb, block->lBv - g_awb.lLastBv);
    g_awb.lLastBv = block->lBv;
    AlAwbSetBv(awb, block->lBv);
    AlAwbMain(awb, block->alGain, block->alMatrix);
    AlAwbSupCorrectColorCast(&g_awb.tSup, 0, block->alGain, block->alMatrix);
    int32_t x, y;
    AlAwbGetCurrentXy(awb, &x, &y);
    AlAwbSupCorrectLed(&g_awb.tSup, block->alGain, block->alMatrix, x, y);
    AlAwbSupCorrectPreferCast(&g_awb.tSup, x, y, block->alGain);
    block->ulMapMode = AlAwbGetMapRange(awb);
    return 0x8000;
}

const AlIpProperties kUifAwb = {5, AwbUifInit, AwbUifProc, UifProc, UifCmd, 0, nullptr, 0};

// The shading module: the camera layer's control block, its three tables (which the
// shading IP calibrates before this init runs) and the output table the ISP would load;
// a quarter of the output is blended per frame.
constexpr size_t kShadingValues = ALASC_PLANES * ALASC_GRID_W * ALASC_GRID_H;
struct HostAsc {
    bool bTuned = false;
    std::vector<uint16_t> tables, out, otp;
    std::vector<int32_t> sourceWords;
    std::vector<uint64_t> block;
    AlAscChannel* pChannel = nullptr;
    AlAscColorSource tSource{};
    AlAscLimitTable tLimits{};
    AlAscSourceRecord tRecord{};
    AlAscOtp tOtp{};
    const void* apvPair[2] = {};
    std::vector<int32_t> frames;  // x, y, ratio, stabilised ratio per frame
} g_asc;

bool LoadAscTuning(const std::string& dir) {
    HostAsc& h = g_asc;
    std::vector<uint32_t> t, src, otp;
    if (!ReadWords(dir + "/shading.bin", &t) || t.size() * 2 != 3 * kShadingValues ||
        !ReadWords(dir + "/asc_sources.bin", &src) || src.empty() || src[0] > ALASC_SOURCE_MAX ||
        src.size() != 1 + 5 * src[0] || !ReadWords(dir + "/otp.bin", &otp) || otp.size() != 2 * ALASC_PLANES * 20 / 2)
        return false;
    for (uint32_t w : t) h.tables.push_back(static_cast<uint16_t>(w)), h.tables.push_back(static_cast<uint16_t>(w >> 16));
    for (uint32_t w : otp) h.otp.push_back(static_cast<uint16_t>(w)), h.otp.push_back(static_cast<uint16_t>(w >> 16));
    h.tSource.ulNum = src[0];
    std::memcpy(h.tSource.atPoint, src.data() + 1, 5 * 4 * src[0]);
    h.tOtp = {1, 0, 5, 4, h.otp.data(), h.otp.data() + ALASC_PLANES * 20, h.tables.data()};
    return h.bTuned = true;
}

uint32_t AscUifInit(AlAisIif*, const void*, const void*, AlPrinter) {
    HostAsc& h = g_asc;
    if (!h.bTuned) return 0x8000;
    const uint32_t size = AlAscGetBufSize(1);
    h.block.assign(size / 8 + 1, 0);
    h.out.assign(kShadingValues, 0);
    if (AlAscSetup(h.block.data(), size, 1) != 1) return 0x8003;
    h.pChannel = AlAscGetChannel(h.block.data(), 0);
    h.tLimits.ulNum = 1;
    h.tLimits.atRow[0] = {30000 * kOne, 0, ALASC_RATIO_MAX, 0};
    h.tRecord = {ALASC_FMT_U16, ALASC_GRID_W, ALASC_PLANES * ALASC_GRID_H, ALASC_GRID_H, 0, h.out.data()};
    for (int k = 0; k < 2; ++k) h.apvPair[k] = h.tables.data() + k * kShadingValues;
    const uint32_t stabFrames = 8;
    AlAscChannel* c = h.pChannel;
    const bool ok = AlAscSetParam(c, ALASC_PRM_INIT, nullptr) && AlAscSetParam(c, ALASC_PRM_TABLE_PAIR, h.apvPair) &&
                    AlAscSetParam(c, ALASC_PRM_TABLE_THIRD, h.tables.data() + 2 * kShadingValues) &&
                    AlAscSetParam(c, ALASC_PRM_SOURCE_RECORD, &h.tRecord) &&
                    AlAscSetParam(c, ALASC_PRM_COLOR_SOURCE, &h.tSource) &&
                    AlAscSetParam(c, ALASC_PRM_LIMIT_TABLE, &h.tLimits) &&
                    AlAscSetParam(c, ALASC_PRM_STAB_FRAMES, &stabFrames);
    return ok ? 0x8000 : 0x8003;
}

uint32_t AscUifProc(AlAisIif*, AlAisFrameRecord*, void*) {
    ++g_uifFrames;
    HostAsc& h = g_asc;
    if (h.pChannel == nullptr || !g_awb.bTuned) return 0x8000;
    int32_t x, y, ratio = -1, stable = -1;
    AlAwbGetCurrentXy(&g_awb.tAwb, &x, &y);
    if (AlAscMain(h.pChannel, x, y) != 1) return 0x8003;
    AlAscGetParam(h.pChannel, ALASC_GET_RATIO, &ratio);
    AlAscGetParam(h.pChannel, ALASC_GET_STAB_RATIO, &stable);
    h.frames.insert(h.frames.end(), {x, y, ratio, stable});
    return 0x8000;
}

const AlIpProperties kUifAsc = {6, AscUifInit, AscUifProc, UifProc, UifCmd, 0, nullptr, 0};

bool WriteAscLog(const std::string& path) {
    const HostAsc& h = g_asc;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const uint32_t frames = static_cast<uint32_t>(h.frames.size() / 4);
    bool ok = std::fwrite(&frames, 4, 1, f) == 1 &&
              std::fwrite(h.frames.data(), 4, h.frames.size(), f) == h.frames.size() &&
              std::fwrite(h.tables.data(), 2, h.tables.size(), f) == h.tables.size() &&
              std::fwrite(h.out.data(), 2, h.out.size(), f) == h.out.size();
    return std::fclose(f) == 0 && ok;
}

// The model camera's tuning: made up for the model sensor of scene.py, not calibrated.
// A 3 x 3 window map (row and column bands 0-4, 5-10, 11-15), sky and background
// memberships, and level sets that stretch whatever range the frame has.
AlScnTuning ModelSceneTuning() {
    AlScnTuning t = {};
    t.usColumns = t.usRows = 16;
    auto band = [](int i) { return i < 5 ? 0 : (i < 11 ? 1 : 2); };
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) t.aucWndMap[r * 16 + c] = static_cast<uint8_t>(band(r) * 3 + band(c));
    auto q = [](double v) { return static_cast<int32_t>(v * kOne); };
    const AlScnTriple comm[4] = {{q(9), q(1), q(3)}, {0, q(1), q(2)}, {q(0.29), q(0.02), q(0.05)}, {q(0.285), q(0.02), q(0.05)}};
    std::memcpy(t.atSkyComm, comm, sizeof comm);
    t.atSkyBlue[0] = {q(0.29), q(0.01), q(0.06)};
    t.atSkyBlue[1] = {q(0.285), q(0.01), q(0.06)};
    t.atSkyObsc[0] = t.atSkyObsc[1] = t.atSkyCloud[0] = t.atSkyCloud[1] = {q(0.3), q(0.05), q(0.1)};
    t.atBakNig[0] = {q(-2), q(1), q(3)};
    t.atBakNig[1] = {q(-1), q(0.5), q(1.5)};
    t.atBakGrn[0] = {q(7), q(2), q(4)};
    t.atBakGrn[1] = {q(0.4), q(0.1), q(0.4)};
    t.atBackLight[0] = {q(10), q(2), q(5)};
    t.atBackLight[1] = {q(0.5), q(0.5), q(2)};
    t.atBackLight[2] = {q(-2), q(0.5), q(1.5)};
    for (int i = 0; i < 9; ++i) t.alColorMatrix[i] = i % 4 == 0 ? kOne : 0;
    return t;
}

AlLvcTuning ModelLevelTuning() {
    AlLvcTuning t = {};
    t.usInBits = t.usHistBits = 8;
    t.alBvThreshold[0] = 2 * kOne;
    t.alBvThreshold[1] = 5 * kOne;
    t.alBvThreshold[2] = 8 * kOne;
    for (AlLvcPrmSet& s : t.atSet) s = {255 * kOne, 0, kOne, kOne, 2, 0, 30 * kOne, kOne / 2};
    return t;
}

bool ReadStats(const char* path, std::vector<uint16_t>* out) {
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    uint8_t pair[2];
    while (std::fread(pair, 1, 2, f) == 2) out->push_back(static_cast<uint16_t>(pair[0] | pair[1] << 8));
    std::fclose(f);
    return !out->empty() && out->size() % kFrameWords == 0;
}

uint32_t Command(AlAisInstance* inst, uint16_t cmd, uint8_t index) {
    AlCmdRecord rec = {cmd, 0, index, 0, 0};
    AlCmdRecord answer = rec;
    return AlAisCommand(inst, &rec, &answer);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 6) {
        std::fprintf(stderr, "usage: camera_hal FRAMES LOG_FILE [STATS_FILE [TUNING_DIR [AE_OFFSET]]]\n");
        return 2;
    }
    const double aeOffset = argc == 6 ? std::atof(argv[5]) : 0.0;
    int frames = std::atoi(argv[1]);
    std::vector<uint16_t> stats;
    if (argc >= 5 && std::string(argv[4]) != "-" &&
        (!LoadAwbTuning(argv[4]) || !LoadAscTuning(argv[4]) ||
         !(g_ae.bTuned = g_ae.tModel.Load(std::string(argv[4]) + "/ae.bin")))) {
        std::fprintf(stderr, "camera_hal: cannot read the AWB tuning in %s\n", argv[4]);
        return 1;
    }
    if (argc >= 4 && std::string(argv[3]) != "-" && !ReadStats(argv[3], &stats)) {
        std::fprintf(stderr, "camera_hal: cannot read whole frames of statistics from %s\n", argv[3]);
        return 1;
    }
    if (stats.empty()) stats.assign(kFrameWords, 8192);  // the model tuning's grey at the start
    const size_t statFrames = stats.size() / kFrameWords;

    std::vector<uint64_t> work(128 * 1024 / 8);
    AlAisWorkDesc desc = {work.data(), static_cast<uint32_t>(work.size() * 8)};
    AlAisFrameRecord records[2] = {};
    AlAisFrameSet set = {records, sizeof(AlAisFrameRecord), 2, &desc, 256};
    const AlAisExtIp ext[] = {{&kUifAe, 1}, {&kUifAwb, 1}, {&kUifAsc, 1}, {nullptr, 0}};
    AlAisConfig config = {nullptr, ext, &set, 1};
    static const AlScnTuning sceneTuning = ModelSceneTuning();
    static const AlLvcTuning levelTuning = ModelLevelTuning();
    const AlAisTuning tuning = {nullptr, nullptr, nullptr, &sceneTuning, &levelTuning};
    const AlAisCalibration calibration = {g_asc.bTuned ? &g_asc.tOtp : nullptr};

    AlAisInstance* inst = AlAisInit20120626(&config, &tuning, &calibration, Printer);
    if (inst == nullptr) {
        std::fprintf(stderr, "camera_hal: initialisation failed\n");
        return 1;
    }
    int failures = 0;
    if (Command(inst, 0x1901, 0) != 0x8000) ++failures;  // level control on, automatic

    uint32_t sensorA[4] = {0}, sensorB[4] = {0};
    std::vector<uint16_t> damaged(kFrameWords), exposed(kFrameWords);
    AlAisFrameStat stat = {};
    AlAisFrameInfo info = {0, 0, sensorA, sensorB, &stat};
    double procSeconds = 0;
    for (int f = 0; f < frames; ++f) {
        const uint16_t* frame = stats.data() + kFrameWords * std::min<size_t>(f, statFrames - 1);
        // Damaged statistics now and then in the first 150 frames: an all-dark frame, a
        // saturated one, a frame the sensor marks to skip.
        const bool damage = f < 150;
        sensorA[1] = (damage && f % 60 == 33) ? 1 : 0;
        if (damage && (f % 60 == 31 || f % 60 == 32)) {
            std::fill(damaged.begin(), damaged.end(), f % 60 == 31 ? 0 : 0xFFFF);
            frame = damaged.data();
        }
        // The sensor exposes the scene at the position the AE chose for it.
        const double gain = std::pow(2.0, aeOffset + (g_ae.lStart - ChosenPosition()) / double(kOne));
        for (size_t k = 0; k < 3 * ALAIS_GRID_BLOCKS; ++k)
            exposed[k] = static_cast<uint16_t>(std::min(65535.0, std::round(frame[k] * gain)));
        std::copy(frame + 3 * ALAIS_GRID_BLOCKS, frame + kFrameWords, exposed.begin() + 3 * ALAIS_GRID_BLOCKS);
        frame = exposed.data();
        stat = {frame, 16, frame + 3 * ALAIS_GRID_BLOCKS, ALAIS_GRID_BLOCKS, 1};
        sensorA[0] = 100 + f;
        sensorB[2] = 50 + f % 7;
        sensorB[3] = 60 + f % 5;
        AlAisFrameRecord* rec = &records[f % 2];
        auto start = std::chrono::steady_clock::now();
        if (AlAisMainProc(inst, rec, &info) != 0x8000) ++failures;
        procSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The camera layer's commands between frames: a flat tone for a moment.
        if (f == frames / 2 && Command(inst, 0x1901, 1) != 0x8000) ++failures;
        if (f == frames / 2 + 2 && Command(inst, 0x1901, 0) != 0x8000) ++failures;
    }
    AlCmdRecord collect = {0x90FF, 0, 0, 0, 0};
    AlAisLogAnswer answer = {};
    if (AlAisCommand(inst, &collect, &answer) != 0x8000) return 1;
    FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr || std::fwrite(answer.pucLog, 1, answer.ulLogSize, out) != answer.ulLogSize ||
        std::fclose(out) != 0 || (g_asc.bTuned && !WriteAscLog(std::string(argv[2]) + ".asc")) ||
        !WriteAeLog(std::string(argv[2]) + ".ae")) {
        std::fprintf(stderr, "camera_hal: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("camera_hal: %d frames, %d failed, UIF modules ran %u times, log %u bytes; %.1f us per AlAisMainProc\n",
                frames, failures, g_uifFrames, answer.ulLogSize, frames > 0 ? procSeconds * 1e6 / frames : 0.0);
    return failures == 0 ? 0 : 1;
}

// The output level-control IP of section 9 and its wrapper: picks the parameter set by
// scene brightness or the commanded mode, runs the histogram, range and tone once per
// frame by the control state, and answers command 0x1901.
#include <camera3a/AlLvc.h>
#include <string.h>

#include "../AlAis/AlAisInternal.h"

namespace {

// Process-wide IP state: the one level-control state, its tone and the modes.
struct LvcIp {
    // -1 is a state without a step, so the neutral tone from the init stays until a command
    // arrives.
    int32_t lState = -1;        // control state set by command 0x1901
    int32_t lPrevState = -1;
    uint32_t ulWrapMode = 0;    // 0: by brightness, 1 and 2: their sets
    uint32_t ulClass = 0;       // brightness class 0..3
    AlLvcTuning tTuning;
    // AlLvcInit places its state struct directly in these bytes, hence the alignment.
    alignas(8) uint8_t aucWork[ALLVC_WORK_BYTES];
    // Frame blocks point at this one table, so a rebuild also shows through blocks filled for
    // earlier frames.
    uint16_t ausTone[ALLVC_TONE_NUM];
    uint32_t aulHist[1u << ALLVC_HIST_BITS_MAX];
};

LvcIp g_ip;

constexpr int32_t kOne = ALFIX_ONE;

// Neutral tuning for a camera layer that gives none: 8-bit input and histogram, no
// limits, no clipping, the default speed.
AlLvcTuning DefaultTuning() {
    AlLvcTuning t = {};
    t.usInBits = 8;
    t.usHistBits = 8;
    t.alBvThreshold[0] = 2 * kOne;
    t.alBvThreshold[1] = 5 * kOne;
    t.alBvThreshold[2] = 8 * kOne;
    for (AlLvcPrmSet& set : t.atSet) set = {255 * kOne, 0, kOne, kOne, 0, 0, 30 * kOne, kOne / 2};
    return t;
}

void ApplySet(const AlLvcPrmSet& set) {
    // The results of the setters are not looked at: a refused value, such as a negative clip rate,
    // leaves the one set before in force.
    AlLvcSetLimitPrm(set.lLimitLow, set.lLimitHigh);
    AlLvcSetClipRatePrm(set.lClipBlack, set.lClipWhite);
    AlLvcSetThresholdPrm(set.lThreshold1, set.lThreshold2);
    AlLvcSetSpeedPrm(set.lSpeedFs, set.lSpeedFc);
}

void SelectSet(const AlAisAwbBlock* awb) {
    uint32_t index;
    if (g_ip.ulWrapMode == 1) {
        index = ALLVC_SET_MODE1;
    } else if (g_ip.ulWrapMode == 2) {
        index = ALLVC_SET_MODE2;
    } else {
        // The class is the number of thresholds reached. With 2.0, 5.0 and 8.0 a brightness of 6.0
        // gives class 2; without an AWB block it is 0.
        uint32_t cls = 0;
        if (awb != nullptr)
            for (int32_t t : g_ip.tTuning.alBvThreshold)
                if (awb->lBv >= t) ++cls;
        g_ip.ulClass = cls;
        index = ALLVC_SET_CLASS0 + cls;
    }
    ApplySet(g_ip.tTuning.atSet[index]);
}

void WriteRanges(uint8_t* out) {
    int32_t detect[2], current[2];
    AlLvcGetDetectRange(detect);
    AlLvcGetCurrentRange(current);
    AlAisPutU32(out, static_cast<uint32_t>(detect[0]));
    AlAisPutU32(out + 4, static_cast<uint32_t>(detect[1]));
    AlAisPutU32(out + 8, static_cast<uint32_t>(current[0]));
    AlAisPutU32(out + 12, static_cast<uint32_t>(current[1]));
}

// IP functions.
uint32_t LvcInit(AlAisIif*, const void* tuning, const void*, AlPrinter) {
    const AlAisTuning* t = static_cast<const AlAisTuning*>(tuning);
    return AlLvcWrapLvcInit(t != nullptr ? t->pLvc : nullptr) == 0 ? AL_RES_OK : AL_RES_BAD_ARGUMENT;
}

const AlAisAwbBlock* AwbBlock(AlAisFrameRecord* frame) {
    return static_cast<const AlAisAwbBlock*>(AlAisFrameBlock(frame, 5));
}

uint32_t LvcProc(AlAisIif*, AlAisFrameRecord* frame, void* info) {
    auto* block = static_cast<AlLvcBlock*>(AlAisFrameBlock(frame, 9));
    // A skipped frame does not reach AlLvcWrapLvcMain, so lPrevState stays and a pending change of
    // state still counts as new on the next processed frame.
    if (AlAisFrameSkipped(info)) {
        if (block != nullptr) block->ulUpdate = 0;
        return AL_RES_OK;
    }
    const auto* fi = static_cast<const AlAisFrameInfo*>(info);
    AlLvcWrapLvcMain(block, AwbBlock(frame), fi != nullptr ? fi->pStat : nullptr);
    return AL_RES_OK;
}

uint32_t LvcReset(AlAisIif*, AlAisFrameRecord* frame, void* info) {
    AlLvcWrapLvcReset(static_cast<AlLvcBlock*>(AlAisFrameBlock(frame, 9)), AwbBlock(frame),
                      AlAisFrameSkipped(info));
    return AL_RES_OK;
}

// The mode is the byte at offset 4 of the record, whose first 16 bits are the command code.
uint32_t LvcSetLevel(void*, void* record, void*) {
    return AlLvcWrapSetMode(static_cast<const uint8_t*>(record)[4]) == 0 ? AL_RES_OK : AL_RES_BAD_ARGUMENT;
}

const AlCmdTblEntry kLvcCommands[] = {{0x1901, 0, LvcSetLevel}};

uint32_t LvcCommand(AlAisIif* iif, void* record, void* answer) {
    AlCmdHandler handler = AlUtilCmdSearch(kLvcCommands, 1, *static_cast<const uint16_t*>(record));
    return handler != nullptr ? handler(iif, record, answer) : static_cast<uint32_t>(AL_RES_NOT_HANDLED);
}

// The section log keeps its last four bytes as they are.
void LvcGetLog(AlAisIif*, void* destination) {
    if (destination != nullptr) WriteRanges(static_cast<uint8_t*>(destination));
}

}  // namespace

extern "C" {

uint32_t AlLvcWrapLvcInit(const AlLvcTuning* tuning) {
    g_ip.tTuning = tuning != nullptr ? *tuning : DefaultTuning();
    g_ip.lState = g_ip.lPrevState = -1;
    g_ip.ulWrapMode = 0;
    g_ip.ulClass = 0;
    // AlLvcInit comes before the setters below, which refuse to work without a state and whose
    // values it would reset.
    if (AlLvcInit(g_ip.aucWork, sizeof g_ip.aucWork) == nullptr) return 1;
    if (AlLvcSetImgPrm(g_ip.tTuning.usInBits, g_ip.tTuning.usHistBits) != 0) return 1;
    ApplySet(g_ip.tTuning.atSet[ALLVC_SET_INITIAL]);
    AlLvcInitTone(1024, g_ip.ausTone);
    return 0;
}

uint32_t AlLvcWrapLvcMain(AlLvcBlock* block, const AlAisAwbBlock* awb, const AlAisFrameStat* stat) {
    uint32_t update = 0;
    // True on the first frame after a change of state, so state 1 writes its fixed tone once and
    // does not report an update on every frame.
    const bool entered = g_ip.lState != g_ip.lPrevState;
    switch (g_ip.lState) {
        case 0: {
            SelectSet(awb);
            // Without usable statistics the parameter set is still applied, but the filter does
            // not advance and the last tone stays.
            if (stat != nullptr && stat->pusLevel != nullptr &&
                AlLvcMakeHist(g_ip.aulHist, stat->pusLevel, stat->ulLevelScale, stat->ulLevelCount) == 0) {
                AlLvcCalcRange(g_ip.aulHist);
                int32_t detect[2];
                AlLvcGetDetectRange(detect);
                update = AlLvcMakeToneB2Y(g_ip.ausTone, detect);
            }
            break;
        }
        case 1:
            if (entered) {
                AlLvcInitTone(1024, g_ip.ausTone);
                update = 1;
            }
            break;
        case 3: {
            int32_t current[2];
            AlLvcGetCurrentRange(current);
            // The filter is fed its own last output, so scene changes no longer enter the range.
            // Coming from state 1 the table is rebuilt even for the same range, because
            // AlLvcInitTone dropped the remembered one.
            update = AlLvcMakeToneB2Y(g_ip.ausTone, current);
            break;
        }
        case 4:
            if (entered) {
                AlLvcInitTone(0, g_ip.ausTone);
                update = 1;
            }
            break;
        default:  // 2 and the states without a step: the tone stays
            break;
    }
    // Updated after the switch, which still needs the old value through entered.
    g_ip.lPrevState = g_ip.lState;
    if (block != nullptr) {
        // The pointer is given out whether or not the table changed; ulUpdate tells which.
        block->pusTone = g_ip.ausTone;
        block->ulUpdate = update;
    }
    return 0;
}

// Modes 0, 4 and 5 all run state 0 and differ in the parameter set: 5 gives ulWrapMode 2. Modes 1
// to 3 leave ulWrapMode alone. Values from 6 up become a state without a step, so the tone is
// held. The tone itself changes only in a later AlLvcWrapLvcMain.
uint32_t AlLvcWrapSetMode(uint32_t m) {
    if (m == 0) {
        g_ip.lState = 0;
        g_ip.ulWrapMode = 0;
    } else if (m <= 3) {
        g_ip.lState = static_cast<int32_t>(m);
    } else if (m == 4 || m == 5) {
        g_ip.lState = 0;
        g_ip.ulWrapMode = m - 3;
    } else {
        g_ip.lState = static_cast<int32_t>(m);
        g_ip.ulWrapMode = 0;
    }
    return 0;
}

uint32_t AlLvcWrapLvcReset(AlLvcBlock* block, const AlAisAwbBlock* awb, int skipped) {
    if (block != nullptr) {
        block->pusTone = g_ip.ausTone;
        // On a frame that is not skipped the tone is flagged as new although the table was not
        // rebuilt.
        block->ulUpdate = skipped ? 0 : 1;
    }
    if (g_ip.lState == 0) SelectSet(awb);
    return 0;
}

void AlLvcWrapLvcGetLog(uint8_t* out) {
    if (out == nullptr) return;
    WriteRanges(out);
    // Only the choice by brightness updates the class, so under ulWrapMode 1 or 2 this is the last
    // one found before.
    out[16] = static_cast<uint8_t>(g_ip.ulClass);
    out[17] = static_cast<uint8_t>(g_ip.ulWrapMode);
}

// The leading 9 is the same number that LvcProc and LvcReset use to fetch their block from the
// frame record.
const AlIpProperties gttAlLvcProperties = {
    9, LvcInit, LvcProc, LvcReset, LvcCommand, sizeof(AlLvcBlock), LvcGetLog, ALLVC_LOG_BYTES,
};

}  // extern "C"

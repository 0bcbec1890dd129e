// The shading mix's support layer: a one-shot ratio that holds while the scene holds,
// the recent ratios, and the log.
#include <camera3a/AlAsc.h>
#include <string.h>

#include <cstdlib>

extern "C" {

// The zeroed ratio threshold can never be met by the strict comparison in
// AlAscSupGetRatioForOneShot, so until thresholds are set a readable ratio leads to a new choice
// on every call.
void AlAscSupSetup(AlAscSup* sup, AlAscChannel* channel) {
    if (sup == nullptr) return;
    memset(sup, 0, sizeof *sup);
    sup->pChannel = channel;
}

void AlAscSupSetOneShotMixTh(AlAscSup* sup, const int32_t* th3) {
    if (sup != nullptr && th3 != nullptr) memcpy(sup->alTh, th3, sizeof sup->alTh);
}

// Drops the choice but keeps the stacked ratios, so the next one-shot request chooses afresh from
// their mean.
void AlAscSupResetIvoXy(AlAscSup* sup) {
    if (sup == nullptr) return;
    sup->lX = sup->lY = 0;
    sup->ulChosen = 0;
}

// The position is stored before the ratio is read; when that read fails, the new position stands
// and the former pair is kept.
void AlAscSupUpdateIvoXy(AlAscSup* sup, int32_t x, int32_t y) {
    if (sup == nullptr) return;
    sup->lX = x;
    sup->lY = y;
    int32_t ratio = 0;
    if (sup->pChannel == nullptr || AlAscGetParam(sup->pChannel, ALASC_GET_STAB_RATIO, &ratio) != 1) return;
    const bool upper = ratio > ALASC_ONE;
    // The two high bytes name the pair, 0 and 1 or 1 and 2, and the weight is taken within it: a
    // ratio of 1.5 selects 1 and 2 and passes 0.5 to AlAscMixWeight.
    sup->ulIvoPair = (upper ? 1u << 24 | 2u << 16 : 1u << 16) | AlAscMixWeight(upper ? ratio - ALASC_ONE : ratio);
}

// Without a readable ratio the last choice is returned, or 0 if there is none.
int32_t AlAscSupGetRatioForOneShot(AlAscSup* sup) {
    if (sup == nullptr) return 0;
    int32_t ratio = 0;
    if (sup->pChannel == nullptr || AlAscGetParam(sup->pChannel, ALASC_GET_RATIO, &ratio) != 1)
        return sup->ulChosen ? sup->lChosenRatio : 0;
    // Distances are measured from the point of the last choice, not from the last frame, so a slow
    // drift adds up and finally forces a new one. The position limits are inclusive, the ratio
    // limit is not.
    const bool holds = sup->ulChosen && std::abs(sup->lX - sup->lChosenX) <= sup->alTh[0] &&
                       std::abs(sup->lY - sup->lChosenY) <= sup->alTh[1] &&
                       std::abs(ratio - sup->lChosenRatio) < sup->alTh[2];
    if (!holds) {
        sup->lChosenX = sup->lX;
        sup->lChosenY = sup->lY;
        // One frame's ratio may be off; the recent ones settle a new choice.
        if (sup->ulStackNum != 0) {
            int64_t sum = 0;
            for (uint32_t k = 0; k < sup->ulStackNum; ++k) sum += sup->alStack[k];
            ratio = static_cast<int32_t>(sum / sup->ulStackNum);
        }
        sup->lChosenRatio = ratio;
        sup->ulChosen = 1;
    }
    return sup->lChosenRatio;
}

// Marks the stack as full, so the mean equals this ratio at once and later updates replace the
// copies one by one.
void AlAscSupFillRatioStackBuffer(AlAscSup* sup, int32_t ratio) {
    if (sup == nullptr) return;
    for (int32_t& v : sup->alStack) v = ratio;
    sup->ulStackNum = ALASC_SUP_STACK;
    sup->ulStackNext = 0;
}

// A ring: once full, the oldest ratio is overwritten. It fills from index 0, which is why the
// first ulStackNum entries are the valid ones.
void AlAscSupUpdateStackBuffer(AlAscSup* sup, int32_t ratio) {
    if (sup == nullptr) return;
    sup->alStack[sup->ulStackNext % ALASC_SUP_STACK] = ratio;
    sup->ulStackNext = (sup->ulStackNext + 1) % ALASC_SUP_STACK;
    if (sup->ulStackNum < ALASC_SUP_STACK) ++sup->ulStackNum;
}

void AlAscSupGetLogData(const AlAscSup* sup, int32_t* w) {
    if (w == nullptr) return;
    memset(w, 0, ALASC_SUP_LOG_BYTES);
    memcpy(w, "CSLA", 4);
    if (sup != nullptr) {
        // Only the low 16 bits of either coordinate survive: x = 2 and y = -1 pack to 0x0002FFFF.
        w[1] = static_cast<int32_t>(static_cast<uint32_t>(sup->lChosenX) << 16 |
                                    (static_cast<uint32_t>(sup->lChosenY) & 0xFFFF));
        w[2] = sup->lChosenRatio;
    }
    for (int k = 3; k < 8; ++k) w[k] = k;
}

void AlAscSupGetLog(const AlAscSup* sup, void* log32) {
    if (log32 == nullptr) return;
    int32_t w[8];
    AlAscSupGetLogData(sup, w);
    auto* p = static_cast<uint8_t*>(log32);
    // The tag is copied as text; the remaining words are written low byte first whatever the
    // host's byte order.
    memcpy(p, w, 4);
    for (int k = 1; k < 8; ++k)
        for (int i = 0; i < 4; ++i) p[4 * k + i] = static_cast<uint8_t>(static_cast<uint32_t>(w[k]) >> (8 * i));
}

uint32_t AlAscSupDebugPrintMark(AlAscSup* sup, uint32_t row, uint32_t cols) {
    if (sup == nullptr || sup->pChannel == nullptr || cols == 0) return 0;
    // The held ratio keeps the mark within the row, and the test for cols of 0 above keeps cols -
    // 1 from wrapping.
    const int64_t r = sup->lChosenRatio < 0 ? 0 : sup->lChosenRatio > ALASC_RATIO_MAX ? ALASC_RATIO_MAX : sup->lChosenRatio;
    const uint32_t at[2] = {row, static_cast<uint32_t>((r * (cols - 1) + ALASC_ONE) / ALASC_RATIO_MAX)};
    return AlAscSetParam(sup->pChannel, ALASC_PRM_DEBUG_MARK, at);
}

}  // extern "C"

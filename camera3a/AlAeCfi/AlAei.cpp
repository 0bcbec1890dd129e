// The AE bundle: the AE front-end and flicker control, run one after the other so that
// flicker detection sees the exposure time the AE has just chosen.
#include <camera3a/AlAeCfi.h>
#include <camera3a/AlUtil.h>

#include <cstring>

extern "C" {

uint32_t AlAeiInit(AlAei* aei, const AlAeiHal* hal, void* arg) {
    if (!aei) return 1;
    std::memset(aei, 0, sizeof *aei);
    aei->ptCfi = &aei->tCfi;
    aei->ptFlkCfi = &aei->tFlkCfi;
    if (!hal) return 1;
    std::memcpy(aei->aucCam, hal->aucCam, sizeof aei->aucCam);
    const uint32_t ae = AlAeCfiInit(aei->ptCfi, hal->ptAe, hal->pvHalData, arg, hal->lPosition);
    const uint32_t flk = AlFlkCfiInit(aei->ptFlkCfi, hal->ptFlk, 0, AlGetCamPrinter());
    return ae == 0 && flk == 0 ? 0 : 1;
}

uint32_t AlAeiExec(AlAei* aei, const AlAeCfiFrame* frame, void* arg, AlAeCfiResult* result) {
    if (!aei) return 1;
    if (aei->ulModeExc != 0) return 0;
    AlAeCfiExec(aei->ptCfi, frame, static_cast<AlScnSrc*>(arg), result);
    const AlFlkCfiFrame flk = {frame ? frame->pulFlkRows : nullptr, aei->ptCfi->tAeState.atVec[0].lTv};
    uint32_t word = 0;
    AlFlkCfiExec(aei->ptFlkCfi, &flk, &word);
    if (result) result->ulFlk = word;
    return 0;
}

uint32_t AlAeiSetModeExc(AlAei* aei, uint32_t m) {
    if (!aei || m > 1) return 1;
    aei->ulModeExc = m;
    return 0;
}

uint32_t AlAeiGetModeExc(const AlAei* aei) { return aei ? aei->ulModeExc : 0; }

// The camera layer's default image-data records: the first cleared, the second neutral
// with four unity gains.
void AlAeiSetDefIDB(void*, uint8_t* a36, int32_t* b) {
    if (a36) std::memset(a36, 0, 36);
    if (b) {
        std::memset(b, 0, 36);
        for (int k = 0; k < 4; ++k) b[5 + k] = ALFIX_ONE;
    }
}

}  // extern "C"

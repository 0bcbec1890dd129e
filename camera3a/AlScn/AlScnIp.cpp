// The scene-detection IP of section 1: one process-wide scene object fed each frame with
// the AWB gains and colour matrix and the frame's RGB grid; the section's parameter
// block points at the source record, and the 136-byte scene log is written from it.
#include <camera3a/AlScn.h>
#include <string.h>

#include "../AlAis/AlAisInternal.h"

// Backlight triples come with the scene tuning only (AlScn.cpp).
extern "C" void AlScnSetTunBackLightInternal(const AlScnTriple* t);

namespace {

// Everything the section keeps between frames. There is one instance, so all callers of these
// handlers share it, and frame records point into it.
struct ScnIp {
    AlScn tScn;
    AlScnSrc tSrc;
    AlScnWork tWork;
    // Own copy of the tuning's window map, needed because AlScnSetMetWndMap keeps just a pointer.
    uint8_t aucMap[ALAIS_GRID_BLOCKS];
    int32_t alXyz[9];
    // Kept outside tScn so that a matrix handed over before ScnInit survives the reset done by
    // AlScnInit.
    bool bXyzPending;
};

ScnIp g_scn;

// The test for 1.0 is needed because 65536 >> 8 is 256 and would wrap to 0. One half becomes 128,
// and negative values become 0.
uint8_t Byte8(int32_t v) {  // a Q16 ratio >> 8, 255 from 1.0 on
    if (v >= ALFIX_ONE) return 255;
    return static_cast<uint8_t>(v < 0 ? 0 : v >> 8);
}

// Drops eight fraction bits, leaving Q8 with the sign in two's complement: -3.0 gives -768, whose
// low 16 bits are 0xFD00.
void PutShifted16(uint8_t* p, int32_t v) { AlAisPutU16(p, static_cast<uint32_t>(v >> 8)); }

// The record receives the address of the live source, not a copy, so what an older record shows
// changes when the next frame is processed.
void SetBlock(AlAisFrameRecord* frame) {
    auto* block = static_cast<AlScnBlock*>(AlAisFrameBlock(frame, 1));
    if (block != nullptr) block->pSrc = &g_scn.tSrc;
}

// AlScnInit has to come first, since it resets the settings that the tuning then fills in. Without
// scene tuning the section still starts, but the membership triples remain as they were.
uint32_t ScnInit(AlAisIif* iif, const void* tuning, const void*, AlPrinter) {
    const AlAisTuning* t = static_cast<const AlAisTuning*>(tuning);
    const AlScnTuning* st = t != nullptr ? t->pScn : nullptr;
    if (AlScnInit(&g_scn.tScn, &g_scn.tSrc, &g_scn.tWork) == nullptr) return AL_RES_BAD_ARGUMENT;
    iif->pvIpWork = &g_scn.tScn;
    if (st == nullptr) return AL_RES_OK;  // defaults: no window map, no colour step
    // A grid size outside the accepted range fails the whole init before a triple or the map is
    // loaded.
    if (AlScnSetMetSizBC(&g_scn.tScn, st->usColumns, st->usRows) != 0) return AL_RES_BAD_ARGUMENT;
    AlScnSetTunSkyComm(st->atSkyComm);
    AlScnSetTunSkyBlue(st->atSkyBlue);
    AlScnSetTunSkyObsc(st->atSkyObsc);
    AlScnSetTunSkyCloud(st->atSkyCloud);
    AlScnSetTunBakNig(st->atBakNig);
    AlScnSetTunBakGrn(st->atBakGrn);
    AlScnSetTunBackLightInternal(st->atBackLight);
    memcpy(g_scn.aucMap, st->aucWndMap, sizeof g_scn.aucMap);
    AlScnSetMetWndMap(&g_scn.tScn, g_scn.aucMap);
    AlScnSetMetCcPram(&g_scn.tScn, st->alColorMatrix);
    return AL_RES_OK;
}

uint32_t ScnProc(AlAisIif*, AlAisFrameRecord* frame, void* info) {
    // Applied ahead of AlScnExec so that the new matrix already counts for this frame.
    if (g_scn.bXyzPending) {
        AlScnSetMetXYZPram(&g_scn.tScn, g_scn.alXyz);
        g_scn.bXyzPending = false;
    }
    const auto* awb = static_cast<const AlAisAwbBlock*>(AlAisFrameBlock(frame, 5));
    // The AWB block's matrix replaces the one from the tuning. If the block is absent, the gains
    // and matrix set last stay in use.
    if (awb != nullptr) {
        AlScnSetMetWbGain(&g_scn.tScn, awb->alGain[0], awb->alGain[1], awb->alGain[2]);
        AlScnSetMetCcPram(&g_scn.tScn, awb->alMatrix);
    }
    const auto* fi = static_cast<const AlAisFrameInfo*>(info);
    // A null grid skips only the colour step; the scores are still computed from the stored source
    // values.
    const uint16_t* grid = fi != nullptr && fi->pStat != nullptr ? fi->pStat->pusRgbGrid : nullptr;
    AlScnExec(&g_scn.tScn, grid);
    SetBlock(frame);
    return AL_RES_OK;
}

// Only links the block again; measurements and settings are carried on unchanged.
uint32_t ScnReset(AlAisIif*, AlAisFrameRecord* frame, void*) {
    SetBlock(frame);
    return AL_RES_OK;
}

// Writes ALSCN_LOG_BYTES at the destination, which must have that much room. Single bytes fill 0
// to 11 and words follow: exposure and contrast to 21, region brightness from 22, raw points from
// 40, corrected points from 76, results from 112.
void ScnGetLog(AlAisIif*, void* destination) {
    if (destination == nullptr) return;
    auto* p = static_cast<uint8_t*>(destination);
    const AlScnSrc& s = g_scn.tSrc;
    memset(p, 0, ALSCN_LOG_BYTES);
    p[0] = static_cast<uint8_t>(s.ulFacStatus);
    p[1] = static_cast<uint8_t>(s.alFacTL[0] >> 8);
    p[2] = static_cast<uint8_t>(s.alFacTL[1] >> 8);
    p[3] = static_cast<uint8_t>(s.alFacBR[0] >> 8);
    p[4] = static_cast<uint8_t>(s.alFacBR[1] >> 8);
    p[5] = Byte8(s.alResult[ALSCN_RES_SKY]);
    p[6] = Byte8(s.lBackL);
    p[7] = static_cast<uint8_t>(s.ulWbmMode);
    p[8] = Byte8(s.alWbmWhite[0]);
    p[9] = Byte8(s.alWbmWhite[1]);
    p[10] = Byte8(s.lSkin);
    p[11] = Byte8(s.lGreen);
    PutShifted16(p + 12, s.lFulBvOfs);
    // Starts at index 1; the first contrast value is not logged.
    for (int k = 1; k <= 3; ++k) PutShifted16(p + 12 + 2 * k, s.alCon[k]);
    PutShifted16(p + 20, s.lFacMv);
    for (int r = 0; r < ALSCN_REGIONS; ++r) {
        const AlScnRegion& reg = s.atRegion[r];
        PutShifted16(p + 22 + 2 * r, reg.lBv);
        // Chromaticities go out as full Q16 without the shift, since a value below 1.0 fits in 16
        // bits.
        AlAisPutU16(p + 40 + 4 * r, static_cast<uint32_t>(reg.lRcX));
        AlAisPutU16(p + 42 + 4 * r, static_cast<uint32_t>(reg.lRcY));
        AlAisPutU16(p + 76 + 4 * r, static_cast<uint32_t>(reg.lCcX));
        AlAisPutU16(p + 78 + 4 * r, static_cast<uint32_t>(reg.lCcY));
    }
    for (int k = 0; k < ALSCN_RES_NUM; ++k) PutShifted16(p + 112 + 2 * k, s.alResult[k]);
}

}  // namespace

extern "C" {

// Returns 1 when the matrix is taken and 0 for null, the reverse of the scene setters. The matrix
// waits for the next ScnProc, and a second call before then replaces the first.
uint32_t AlAisIifSetRgb2XYZMtrx(const int32_t* m9) {
    if (m9 == nullptr) return 0;
    memcpy(g_scn.alXyz, m9, sizeof g_scn.alXyz);
    g_scn.bXyzPending = true;
    return 1;
}

const AlIpProperties gttAlScnProperties = {
    1, ScnInit, ScnProc, ScnReset, AlIpWrap_NullCmd, sizeof(AlScnBlock), ScnGetLog, ALSCN_LOG_BYTES,
};

}  // extern "C"

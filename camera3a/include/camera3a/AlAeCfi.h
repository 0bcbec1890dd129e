/* AE control front-end pieces. The face-window resampler turns the camera layer's face
 * rectangle into the AE face table: the rectangle (in 1/256 of a source unit) is scaled
 * to the block grid, its size held to 3..8 blocks each way, and the tuning's face-weight
 * table resampled bilinearly onto it. */
#ifndef CAMERA3A_ALAECFI_H
#define CAMERA3A_ALAECFI_H

#include <camera3a/AlAe.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ALAECFI_FACE_MIN 3
#define ALAECFI_FACE_MAX 8

typedef struct AlAeCfiRSW {
    int32_t lSrcW, lSrcH;             /* source size, Q16 (16.0 each by default) */
    uint32_t ulCols, ulRows;          /* the block grid */
    const uint16_t* pusTbl;           /* the tuning's face-weight table */
    uint32_t ulTblW, ulTblH;
    int32_t alFrm[4];                 /* left, top, right, bottom in 1/256 source units */
    int32_t lSclX, lSclY;             /* blocks per source unit, Q16 */
    uint32_t ulDirty;
    /* the window: size, centre block and weights */
    uint32_t ulW, ulH;
    int32_t lX, lY;
    uint16_t ausWei[ALAECFI_FACE_MAX * ALAECFI_FACE_MAX];
} AlAeCfiRSW;

/* A table of 2 x 2 to 16 x 16 weights and a grid of 3 x 3 to 16 x 64 blocks; 1 when refused. */
AL_EXPORT uint32_t AlAeCfiRSWInit(AlAeCfiRSW* rsw, const uint16_t* table, uint32_t tw, uint32_t th, uint32_t cols,
                                  uint32_t rows);
AL_EXPORT void alAeCfiRSWUpdatePrm(AlAeCfiRSW* rsw);
AL_EXPORT uint32_t AlAeCfiRSWSetSrcSiz(AlAeCfiRSW* rsw, int32_t w, int32_t h);
/* right <= left or bottom <= top: no face. */
AL_EXPORT uint32_t AlAeCfiRSWSetFacFrm(AlAeCfiRSW* rsw, int32_t left, int32_t top, int32_t right, int32_t bottom);
/* The window for the current face: 1 when made (size, centre and weights in the record),
 * 0 without a face. */
AL_EXPORT uint32_t AlAeCfiRSWCalFacWei(AlAeCfiRSW* rsw);

#ifdef __cplusplus
}
#endif

#endif

/* The AWB support corrections around the core: the result mixed toward an LED's white
 * point or by a preferred cast over colour temperature, and the 72-byte AWB log. The
 * record is the caller's; Q16 throughout. */
#ifndef CAMERA3A_ALAWBSUP_H
#define CAMERA3A_ALAWBSUP_H

#include <camera3a/AlAwb.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ALAWBSUP_PREFER_MAX 63
#define ALAWBSUP_LOG_BYTES 72

/* One preferred-cast entry: its limit in 10000/CCT (ascending), then gains R, G, B. */
typedef struct AlAwbSupPrefer {
    int32_t lLimit;
    int32_t alGain[3];
} AlAwbSupPrefer;

/* What the camera layer knows of the frame: face detection and the LED flash. */
typedef struct AlAwbSupStatus {
    uint32_t ulFace;
    uint32_t ulLed;
    int32_t lLedRatio;          /* 0..1.0 */
    int32_t lLedX, lLedY;       /* the LED's white point, 0 when unknown */
    int32_t lLedX2, lLedY2;     /* the fallback point */
    uint32_t ulLedMode;         /* 0..2 */
} AlAwbSupStatus;

typedef struct AlAwbSup {
    AlAwb* pAwb;
    uint32_t ulWord;
    uint8_t ucFace, ucLed, ucLedMode, ucStatus;
    int32_t lLedRatio;
    int32_t lLedX, lLedY, lLedX2, lLedY2;
    int32_t lLedMixRatio;       /* the ratio the last LED correction applied */
    uint32_t ulPreferNum;
    AlAwbSupPrefer atPrefer[ALAWBSUP_PREFER_MAX];
    int32_t lBvLo, lBvHi;
    int32_t alPreferGain[3];
    int32_t alCastScore[2];
    int32_t alLargeY[2];        /* of maps 0 and 1, from the last colour-cast correction */
    uint32_t ulSkin, ulGreen, ulEx2;
    int32_t lCastMixRatio;
} AlAwbSup;

AL_EXPORT void AlAwbSupInit(AlAwbSup* sup, AlAwb* awb, uint32_t word);
AL_EXPORT void AlAwbSupSetCorrectStatus(AlAwbSup* sup, const AlAwbSupStatus* status);
/* Skin blocks are the first and third Ex1 classes, green ones the second Ex2 class.
 * Scores the frame's colour cast from Bv and the skin, green and map 1 white counts (the
 * scores go to the log), then gives the gains and matrix of the light mix: toward the
 * skin-safe point (21784, 22767) for a face in a warm frame with few map 0 white
 * blocks, else none. */
AL_EXPORT void AlAwbSupCorrectColorCast(AlAwbSup* sup, uint32_t spare, int32_t* gains3, int32_t* matrix9);
/* Mixes toward the LED's white point from (x, y); gains and matrix change only when the
 * flash is strong enough to count. */
AL_EXPORT void AlAwbSupCorrectLed(AlAwbSup* sup, int32_t* gains3, int32_t* matrix9, int32_t x, int32_t y);
/* n below 64; otherwise nothing changes. */
AL_EXPORT void AlAwbSupSetPreferCastParam(AlAwbSup* sup, uint32_t n, const AlAwbSupPrefer* table, int32_t bvLo,
                                          int32_t bvHi);
AL_EXPORT void AlAwbSupCorrectPreferCast(AlAwbSup* sup, int32_t x, int32_t y, int32_t* gains3);
AL_EXPORT void AlAwbSupCorrectFace(AlAwbSup* sup);
AL_EXPORT void AlAwbSupGetLog(const AlAwbSup* sup, void* log72);

#ifdef __cplusplus
}
#endif

#endif

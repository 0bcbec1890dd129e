/* The AWB unit adjustment: per-unit corrections from what the production line measured
 * on the unit against the golden sample, each with its acceptance test: a gain ratio
 * (P gain), a two-point chromaticity transform (CP1) and a seven-patch colour matrix
 * (CP2). Process-wide state; Q16 throughout; 3 x 3 matrices row-major. */
#ifndef CAMERA3A_ALLINEADJ_H
#define CAMERA3A_ALLINEADJ_H

#include <camera3a/AlFix.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ALLINEADJ_PATCHES 7

/* P gain: golden and unit are {R, Gr, Gb, B} averages. */
AL_EXPORT void AlLineAdjPGainTarget(const int32_t* golden4);
AL_EXPORT void AlLineAdjPGainThreshold(int32_t max, int32_t min);
/* out = {unit R/G / target, 1.0, 1.0, unit B/G / target}; 1 when both ratios lie in
 * [min, max], 0 otherwise (and for a zero G or target). */
AL_EXPORT uint32_t AlLineAdjPGainExec(int32_t* out4, const int32_t* unit4);

/* CP1: two target points {x1, y1, x2, y2} and the sensor RGB-to-XYZ matrix; the
 * reference transform maps the box's two points onto the reference's (identity until
 * set). Exec converts the two measured RGB triples to xy, checks each coordinate against
 * [min, max], and writes the result matrix (measured to target, after the reference
 * transform), its inverse and the transformed points. 1 on success, 0 otherwise. */
AL_EXPORT void AlLineAdjCP1Target(const int32_t* points4, const int32_t* matrix9);
AL_EXPORT void AlLineAdjCP1SetPBoxValue(const int32_t* reference4, const int32_t* box4);
AL_EXPORT void AlLineAdjCP1Threshold(int32_t max, int32_t min);
AL_EXPORT uint32_t AlLineAdjCP1Exec(int32_t* matrix9, int32_t* inverse9, int32_t* out4, const int32_t* rgb1,
                                    const int32_t* rgb2);

/* CP2: the golden RGB of seven patches (patch by patch; each channel normalised so that
 * patch 3 reads 0.75) and their weights; judgement windows {radius, angle in degrees,
 * radius tolerance, angle tolerance}. Exec fits the matrix taking the unit's patches to
 * the golden ones (weighted least squares, columns normalised to sum 1.0), and judges
 * each converted patch's polar form (of R - G, B - G) against its window; it returns the
 * failing patches' bits (bit 6 = first patch; 0 when all pass) or -1 when the fit is
 * singular, and writes the seven {radius, angle}. */
typedef struct AlLineAdjJudge {
    int32_t lRadius, lAngle, lRadiusTol, lAngleTol;
} AlLineAdjJudge;
AL_EXPORT void AlLineAdjCP2Target(const int32_t* patches21, const int32_t* weights7);
AL_EXPORT void AlLineAdjSetCP2JudgeFrames(const AlLineAdjJudge* windows7);
AL_EXPORT int32_t AlLineAdjCP2Exec(int32_t* matrix9, int32_t* polar14, const int32_t* patches21);
/* Polar form of (a, b): radius and angle in degrees, 0 to 360. */
AL_EXPORT void AlLineAdjPolar(int32_t a, int32_t b, int32_t* radius, int32_t* degrees);

#ifdef __cplusplus
}
#endif

#endif

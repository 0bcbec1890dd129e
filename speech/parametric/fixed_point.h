// The parametric engine's integer arithmetic: Q16 exponential, logarithm, product,
// reciprocal, division and square roots, and the engine's 15-bit random generator.
// Parameter generation, the excitation and the synthesis filter call them per frame and
// per sample; the tables are constant data written when the engine is built.
#pragma once

#include <cstdint>

extern "C" {

enum {
    FP_EXP_SEGMENTS = 5,
    FP_EXP_SEGMENT_SIZE = 4096,
    LOG_TABLE_SIZE = 8192,
    FP_LN_TABLE_SIZE = 256,
};

extern const int8_t FP_EXP_MTAB[17];                                   // segment by |x| >> 16
extern const int32_t FP_EXP_TAB[FP_EXP_SEGMENTS * FP_EXP_SEGMENT_SIZE];      // exp on the segment grids, Q16
extern const int32_t LogTabel[LOG_TABLE_SIZE];                               // ln((i+1)/4096), Q12
extern const uint16_t FP_LN_TAB[FP_LN_TABLE_SIZE];                           // ln(k+1), Q13
extern const uint16_t FP_RECI_TAB[8];                                  // reciprocal seeds
extern int32_t Global_seed;  // shared by randnumb and the excitation noise; 1 at load

int32_t TTS_FixedExp(int32_t x);            // Q16; saturates outside -16.0 < x < 16.0
int16_t log_fxp(uint32_t x, int q);         // ln(x * 2^-q) in Q12; -32,767 for 0
int32_t TTSMathMULFx(int32_t a, int32_t b); // Q16 product, low 32 bits
int32_t TTSMathRECIFx(int32_t a);           // 1/a in Q16; 2,147,483,647 for 0
int32_t TTSMathDIVFx(int32_t a, int32_t b); // a/b in Q16; -1 for b = 0
int32_t TTSMathsqrtFx(int32_t a);           // Q16 square root; -1 for a < 0
int32_t TTS_MELPSqrt(int32_t a);            // 4 * floor(sqrt(a)), 0 <= a
int32_t randnumb(void);                     // 0..32,767; advances Global_seed

}  // extern "C"

// One step of the engine's random generator on a seed held by the caller: the new seed,
// and bits 16 to 30 of it returned. randnumb is this step on Global_seed; a loop that
// draws many keeps the seed in a register and writes it back once.
inline int32_t RandomStep(uint32_t& seed) {
    seed = seed * 214013u + 2531011u;
    return static_cast<int32_t>((seed >> 16) & 0x7FFF);
}

// The Qn product the engine uses everywhere: 64-bit product, arithmetic shift, low 32 bits.
inline int32_t QProduct(int32_t a, int32_t b, int n) {
    return static_cast<int32_t>(static_cast<uint32_t>(
        static_cast<uint64_t>((static_cast<int64_t>(a) * b) >> n)));
}

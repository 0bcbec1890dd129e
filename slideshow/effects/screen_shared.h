// What the screen effects share beside their frame bookkeeping: the drawing engine's
// shared draw, the aged film's generator and counter, and the row routines of the turning
// bars. Class generators are ClassGenerator words (transition.h), one per class.
#pragma once

#include <cstdint>

// n = 0: 0, the state unchanged; n < 0: one step, the new state as a signed value;
// n > 0: one step, the new state modulo n. The state is the drawing engine's own word.
int Krv_2DEngineRand(int n);

// The aged film's generator (starts at 0) and its pit-interval counter.
uint32_t* _fastrand_val();
uint32_t fastrand();
void fastsrand(unsigned s);
int32_t* _pits_interval();

// Each of rows rows of width pixels copied mirrored left to right (dst may be src).
void FlipY(unsigned* src, unsigned* dst, int width, int rows);
// A bar of rows rows turning about its vertical centre line at turn value b (mirrored
// from 50 on): the turned bar is left in dst, rows packed at the returned new width.
int SetRotationBarH(int width, int rows, unsigned* src, unsigned* dst, int b);

// The engine's small arithmetic helpers: scaled products in single precision and the
// angle and exponential functions of doubles. Used by the image library's sizing,
// resolution and effect code.
#pragma once

#include <cstdint>

// value x numerator / denominator in single-precision floating point, rounded half away
// from zero; 0 for a zero denominator.
int32_t KlMulDiv(int32_t value, int32_t numerator, int32_t denominator);
double KlDegToRad(double degrees);
double KlSin(double x);
double KlCos(double x);
double KlExp(double x);

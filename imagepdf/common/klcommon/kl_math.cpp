// Scaled products and the double helpers of the engine (see kl_math.h). Fed by the image
// library; single precision on purpose, so results match the engine's rounding.
#include "klcommon/kl_math.h"

#include <cmath>

int32_t KlMulDiv(int32_t value, int32_t numerator, int32_t denominator) {
    if (denominator == 0) return 0;
    float product = static_cast<float>(value) * static_cast<float>(numerator) /
                    static_cast<float>(denominator);
    float rounded = std::round(product);
    if (rounded >= 2147483520.0f) return INT32_MAX;
    if (rounded <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(rounded);
}

double KlDegToRad(double degrees) { return degrees * M_PI / 180.0; }
double KlSin(double x) { return std::sin(x); }
double KlCos(double x) { return std::cos(x); }
double KlExp(double x) { return std::exp(x); }

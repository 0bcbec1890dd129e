// The engine's own arithmetic: scaled integer products with fixed rounding, trigonometry
// and logarithms by fixed polynomials, a power function, floor and ceiling, character
// tests and number parsing and printing. Fed by the image library, the PDF code and the
// engine string; the screen size itself lives in the event engine's state.
#pragma once

#include <cstdint>

// ---- rounding and scaling ----
int32_t KlRoundedQuotient(float a, int32_t b);        // trunc((a*10/b + 5)/10), float
int32_t KlRoundedQuotientD(double x, int32_t b);      // the same in double precision
int32_t KlRound(float x);                              // half away from zero
// value x numerator / denominator in single precision, rounded half away from zero;
// 0 for a zero denominator, saturated at the int range.
int32_t KlMulDiv(int32_t value, int32_t numerator, int32_t denominator);
// The same with the product formed in double and rounded to single before dividing.
int32_t KlMulDivD(int32_t value, int32_t numerator, int32_t denominator);
double KlHalfAway(double x);
double KlScaledHalfAway(double a, double b, double c);
double KlFixedToDouble(int32_t v);                     // 16.16 fixed point
int32_t KlScaleUp144000(int32_t v, int32_t a, int32_t b);
int32_t KlScaleUp144000T(int32_t v, int32_t a, int truncate, int32_t b);
int32_t KlScaleDown144000(int32_t v, int32_t a, int32_t b);
int32_t KlScale7200(int32_t v, int32_t s);
int32_t KlScale14400(int32_t v, int32_t s);
constexpr int32_t kKlResolutionX = 96;
constexpr int32_t kKlResolutionY = 96;
int32_t KlNormalize5760(int32_t a);

// ---- screen ----
int32_t KlGetScreenWidthAt(int32_t angle);
int32_t KlGetScreenHeightAt(int32_t angle);
void KlSetScreenResolution(int32_t r);                 // kept when r > 0
int32_t KlGetScreenResolution();                       // 200 until the host gives one

// ---- ordering ----
void KlSwapInt(int32_t* a, int32_t* b);
void KlOrderRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
void KlOrderRectD(double* left, double* top, double* right, double* bottom);
// rect: left, top, right, bottom
void KlRectIncludePoint(int32_t rect[4], int32_t x, int32_t y);
void KlBoundPoints(int32_t rect[4], const int32_t* xy, int n);   // n >= 1 pairs
void KlMinMax(int32_t a, int32_t b, int32_t* minimum, int32_t* maximum);

// ---- floating point ----
double KlDegToRad(double x);
double KlRadToDeg(double x);
double KlSin(double x);
double KlCos(double x);
double KlTan(double x);
double KlAsin(double x);
double KlAcos(double x);
double KlAtan(double x);
double KlAtan2(double y, double x);
double KlLog(double x);
double KlLog10(double x);
double KlExp(double x);
double KlPow(double a, double b);
double KlIntPow(double x, int n);
double KlSqrt(double x);
double KlFabs(double x);
double KlFrexp(double x, int* exponent);
double KlLdexp(double x, int n);
double KlModf(double x, double* integer_part);
double KlFloor(double x);
double KlCeil(double x);
double KlFloor16(double x);
double KlPoly(double x, const double* c, int n);       // c0 x^n + ... + cn
double KlPoly1(double x, const double* c, int n);      // implied leading 1
bool KlIsNaN(double x);

// ---- characters (8-bit and UTF-16 forms) ----
bool KlIsAlpha(int c);
bool KlIsDigit(int c);
bool KlIsAlnum(int c);
bool KlIsXDigit(int c);
bool KlIsSpace(int c);          // 9..13, 32
bool KlIsSpaceNbsp(int c);      // also 160
bool KlIsUpper(int c);
bool KlIsLower(int c);
bool KlIsPrint(int c);
int KlToLower(int c);           // A-Z and unit 272
int KlToUpper(int c);

// ---- numbers ----
int32_t KlAtoi(const char* text);
int32_t KlWtoi(const uint16_t* text);
int32_t KlAtoiHex(const char* text);
int32_t KlWtoiHex(const uint16_t* text);
// out needs 34 bytes (sign, 32 binary digits, NUL); base 2..36. Returns out.
char* KlUltoa(uint32_t value, char* out, int base, bool negative);
char* KlItoa(int32_t value, char* out, int base);

// Integer and float to text: the decimal forms that the library writes into its outputs
// (token attributes, XML, dumps). Fed by callers' values; feeds their text buffers.
#include <mvtp/strutil.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The text either form writes: at most 30 characters and the terminator.
constexpr int kMinDest = 31;

// Writes a marker text cut to the destination's size.
int Marker(char *dst, int size, const char *text) {
    if (dst != nullptr && size > 0) {
        int n = static_cast<int>(std::strlen(text));
        if (n > size - 1) n = size - 1;
        std::memcpy(dst, text, static_cast<size_t>(n));
        dst[n] = '\0';
    }
    return 0;
}

int Emit(char *dst, int size, const char *text, int n) {
    if (n < 0 || n >= size || n > kMinDest - 1) return Marker(dst, size, "OVERFLOW");
    std::memcpy(dst, text, static_cast<size_t>(n) + 1);
    return 1;
}

}  // namespace

int MVTP_itoa(int value, char *dst, int size) {
    if (size < kMinDest) return Marker(dst, size, "TO_SHORT");
    static const char kDigits[] = "0123456789";
    char tmp[16];
    int n = 0;
    // Magnitude in unsigned arithmetic, so the most negative value has one too.
    uint32_t mag = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do {
        tmp[n++] = kDigits[mag % 10u];
        mag /= 10u;
    } while (mag != 0);
    if (value < 0) tmp[n++] = '-';
    char text[16];
    for (int i = 0; i < n; ++i) text[i] = tmp[n - 1 - i];
    text[n] = '\0';
    return Emit(dst, size, text, n);
}

int MVTP_ftoa(float x, char *dst, int size, int precision, int format) {
    if (size < kMinDest) return Marker(dst, size, "TO_SHORT");
    int digits = precision >= 1 && precision <= 22 ? precision : (precision >= 23 ? 22 : 6);
    char text[128];
    int n;
    if (std::isnan(x)) {
        n = std::snprintf(text, sizeof text, "nan");
    } else if (std::isinf(x)) {
        n = std::snprintf(text, sizeof text, x < 0 ? "-inf" : "inf");
    } else if (format == 'f' || format == 'F') {
        // The correctly rounded decimal of the value, as printf gives it; a sign only for
        // values below zero.
        n = std::snprintf(text, sizeof text, "%.*f", digits, x == 0 ? 0.0 : static_cast<double>(x));
    } else {
        char sci[64];
        std::snprintf(sci, sizeof sci, "%.*e", digits, x == 0 ? 0.0 : static_cast<double>(x));
        char *e = std::strchr(sci, 'e');
        int exponent = 0;
        if (e != nullptr) {
            std::sscanf(e + 1, "%d", &exponent);
            *e = '\0';
        }
        if (exponent != 0) {
            n = std::snprintf(text, sizeof text, "%sE%d", sci, exponent);
        } else {
            n = std::snprintf(text, sizeof text, "%s", sci);
        }
    }
    if (n >= static_cast<int>(sizeof text)) n = -1;
    return Emit(dst, size, text, n);
}

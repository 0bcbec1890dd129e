// Byte classes, two-byte character kinds and run lengths shared by the Korean
// normalisers, and the case-insensitive comparison of the built-in word tables.
#include <cstring>

#include "korean_internal.h"
#include "speech/frontend_korean.h"

using kor::U;

namespace {

constexpr const char kPauseMarks[] = ",!.?";
constexpr const char kSymbols[] = "\"#{^-)/\\(*_~<:>}|`'[]&$=;%+@";

constexpr std::array<uint16_t, 384> CharTypes() {
    std::array<uint16_t, 384> t{};
    for (int b = -128; b < 256; ++b) {
        int c = b & 0xFF;
        uint16_t bits = 0;
        if (c >= '0' && c <= '9') bits |= 0x10 | 0x20;
        if (c >= 'a' && c <= 'z') bits |= 0x40;
        if (c >= 'A' && c <= 'Z') bits |= 0x80;
        if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) bits |= 0x20;
        if (c == ' ') bits |= 0x02;
        if (c >= '\t' && c <= '\r') bits |= 0x04 | 0x01;
        if (c < 0x20 && !(c >= '\t' && c <= '\r')) bits |= 0x01;
        if (c == 0x7F) bits |= 0x01;
        if (c > 0x20 && c < 0x7F && !(bits & (0x10 | 0x40 | 0x80))) bits |= 0x08;
        t[b + 128] = bits;
    }
    return t;
}

constexpr std::array<uint16_t, 384> LowerCase() {
    std::array<uint16_t, 384> t{};
    for (int b = -128; b < 256; ++b) {
        int c = b & 0xFF;
        t[b + 128] = static_cast<uint16_t>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    return t;
}

uint16_t TypeBits(unsigned char c) { return vw_chartype_table[static_cast<signed char>(c) + 128]; }

}  // namespace

extern "C" {

const std::array<uint16_t, 384> vw_chartype_table = CharTypes();
const std::array<uint16_t, 384> vw_buffer_tolower = LowerCase();

int check_type(unsigned char byte) {
    if (byte & 0x80) return 'H';
    uint16_t bits = TypeBits(byte);
    if (bits & 0x10) return 'N';
    if (bits & (0x40 | 0x80)) return 'E';
    if (bits & (0x02 | 0x04)) return 'S';
    if (byte && std::strchr(kPauseMarks, byte)) return ',';
    if (byte && std::strchr(kSymbols, byte)) return '!';
    return '*';
}

int get_codetype(int code) {
    int lead = code >> 8 & 0xFF, trail = code & 0xFF;
    bool high_trail = trail >= 0xA1 && trail <= 0xFE;
    if (lead >= 0xB0 && lead <= 0xC8 && high_trail) return 0;
    if (lead >= 0xCA && lead <= 0xFD && high_trail) return 1;
    bool letter_trail = kor::IsLatin(static_cast<char>(trail));
    if (lead >= 0x81 && lead <= 0xA0 && (letter_trail || (trail >= 0x81 && trail <= 0xFE))) return 3;
    if (lead >= 0xA1 && lead <= 0xC5 && (letter_trail || (trail >= 0x81 && trail <= 0xA0))) return 3;
    if (lead == 0xC6 && trail >= 0x41 && trail <= 0x52) return 3;
    return 2;
}

int designs(const char* text, int pos) {
    if (!text[pos] || !kor::IsHigh(text[pos]) || !text[pos + 1]) return -1;
    return get_codetype(U(text[pos]) << 8 | U(text[pos + 1]));
}

int getLenEng(const char* text, int pos) {
    int n = 0;
    while (n < 30) {
        char c = text[pos + n];
        if (kor::IsLatin(c) || (c == '.' && kor::IsLatin(text[pos + n + 1]))) ++n;
        else break;
    }
    return n;
}

int getLenHan(char* text, int pos) {
    int n = 0;
    while (n < 14) {
        char c = text[pos + n];
        if (!c || c == '\r' || check_type(U(c)) != 'H') break;
        int kind = designs(text, pos + n);
        if (kind != 0) {
            // A lead byte with no trail cannot be read: it becomes a blank.
            if (kind == -1) text[pos + n] = ' ';
            break;
        }
        n += 2;
    }
    return n;
}

int vw_strcasecmp(const char* a, const char* b) {
    if (a == b) return 0;
    for (;; ++a, ++b) {
        int x = vw_buffer_tolower[static_cast<signed char>(*a) + 128];
        int y = vw_buffer_tolower[static_cast<signed char>(*b) + 128];
        if (x != y) return x - y;
        if (!*a) return 0;
    }
}

int SIZECHECK(const char* text, int count) {
    if (count <= 0) return 1;
    return strnlen(text, static_cast<size_t>(count)) >= static_cast<size_t>(count) ? 1 : 0;
}

int GetPrepCode(unsigned char byte) {
    if (byte == '\n') return '#';
    if (byte == ',' || byte == ':' || byte == '/') return ',';
    if (byte == '?' || byte == '!' || byte == '.') return '.';
    int type = check_type(byte);
    return type == ',' || type == '!' ? '*' : type;
}

int PreIsHangul(const char* text, int* position, int* count) {
    int code = U(text[*position]) << 8 | (text[*position] ? U(text[*position + 1]) : 0);
    if (code < 0xB0A1 || code > 0xC8FE) return 0;
    *position += 2;
    *count += 1;
    return 1;
}

int PreIsBlank(const char* text, int* position, int* words, int* characters) {
    char c = text[*position];
    if (c == ',' || c == '!' || c == '?' || c == '\n') return 0;
    if (c == ' ') {
        if (*position == 0 || text[*position - 1] != ' ') *words += 1;
    } else {
        *characters += 1;
    }
    *position += 1;
    return 1;
}

int PREIS2BYTECODE(unsigned char byte) { return byte >> 7; }

int FindLast(const char* text, int position) { return text[position] && text[position + 1] == ' ' ? 1 : 0; }

int FindFirst(const char* text, int position) {
    for (int i = 1; i < position && text[i]; ++i)
        if (text[i] == ' ') return 1;
    return 0;
}

int getLenNum(const char*, int) { return 'E'; }

int getLenN(const char* text, int start) {
    const int length = static_cast<int>(std::strlen(text));
    int n = 0;
    while (n < kor::kDigitRunMax) {
        const char* p = text + start + n;
        if (kor::IsDigit(*p)) {
            ++n;
        } else if (*p == ',' && start + n < length - 3 && kor::IsDigit(p[1]) && kor::IsDigit(p[2]) &&
                   kor::IsDigit(p[3])) {
            ++n;
        } else if ((*p == '-' || *p == '/' || *p == '~') && kor::IsDigit(p[1])) {
            ++n;
        } else if (*p == '.' && kor::IsDigit(p[1])) {
            return n + 1;  // the integer part ends after its point
        } else {
            break;
        }
    }
    return n;
}

}  // extern "C"

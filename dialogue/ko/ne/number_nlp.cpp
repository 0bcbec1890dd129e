// Digit runs read out in Korean before the dictionary match: native numerals before the
// counters that take them, Sino-Korean otherwise, digit by digit for long numbers and
// numbers with a leading zero.
#include <dialogue/ko_ne.h>
#include <dialogue/ne_strings.h>
#include <speech/frontend_korean.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr char digit_syll[][3] = {"공", "일", "이", "삼", "사", "오", "육", "칠", "팔", "구", ""};

struct OrdinalRow {
    char digits[10];
    char reading[10];
};

constexpr const char* kUnits[] = {"", "한", "두", "세", "네", "다섯", "여섯", "일곱", "여덟", "아홉"};
constexpr const char* kTens[] = {"", "열", "스물", "서른", "마흔", "쉰", "예순", "일흔", "여든", "아흔"};

// The 99 native readings, ordered as strings ("1", "10", "11", ..., "2", "20", ...).
struct OrdinalTable {
    OrdinalRow rows[99];
    OrdinalTable() {
        int k = 0;
        for (int lead = 1; lead <= 9; ++lead) {
            Put(k++, lead);
            for (int unit = 0; unit <= 9; ++unit) Put(k++, lead * 10 + unit);
        }
    }
    void Put(int k, int n) {
        std::string reading;
        if (n < 10) reading = kUnits[n];
        else if (n == 20) reading = "스무";
        else if (n % 10 == 0) reading = kTens[n / 10];
        else reading = std::string(kTens[n / 10]) + " " + kUnits[n % 10];
        std::snprintf(rows[k].digits, sizeof(rows[k].digits), "%d", n);
        xstrncpy(rows[k].reading, reading.c_str(), sizeof(rows[k].reading));
    }
};

const OrdinalTable& ordinal() {
    static const OrdinalTable table;
    return table;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Appends src to out (holding length bytes) without passing 499 bytes or splitting a
// character; false once something had to be left out.
bool Append(char* out, size_t& length, const char* src) {
    char piece[NE_TEXT_MAX];
    xstrncpy_whole(piece, src, static_cast<int>(NE_TEXT_MAX - length));
    const size_t n = std::strlen(piece);
    std::memcpy(out + length, piece, n + 1);
    length += n;
    return n == std::strlen(src);
}

}  // namespace

int read_digit_nlp(const char* text, char* out) {
    if (!text || !out) return 0;
    size_t length = 0;
    out[0] = '\0';
    for (const char* p = text; *p; ++p) {
        const char one[2] = {*p, '\0'};
        if (!Append(out, length, IsDigit(*p) ? digit_syll[*p - '0'] : one)) break;
    }
    return static_cast<int>(length);
}

int Read_Ordinal_NLP(const char* digits, char* out) {
    for (const OrdinalRow& row : ordinal().rows) {
        if (std::strcmp(row.digits, digits) == 0) {
            std::strcpy(out, row.reading);
            return 1;
        }
    }
    xstrncpy(out, digits, NE_TEXT_MAX);
    return 0;
}

int Check_Ordinal_NLP(const char* rest, const char* digits) {
    if (!rest || !digits) return 0;
    if (std::strncmp(rest, "시간", 4) == 0 || std::strncmp(rest, "달", 2) == 0) return 1;
    if (std::strncmp(rest, "시", 2) != 0) return 0;
    long value = 0;
    for (const char* p = digits; IsDigit(*p) && value <= 12; ++p) value = value * 10 + (*p - '0');
    return value <= 12 ? 1 : 0;
}

int Get_Number_NLP(const char* text, char* digits) {
    int n = 0;
    while (text[n] && IsDigit(text[n]) && n < NE_TEXT_MAX - 1) digits[n] = text[n], ++n;
    digits[n] = '\0';
    return n;
}

int Convert_Number_NLP(const char* digits, const char* rest, char* out) {
    const size_t count = std::strlen(digits);
    const bool native = Check_Ordinal_NLP(rest, digits) && count <= 2;
    out[0] = '\0';
    if (count > 7 || digits[0] == '0') {
        read_digit_nlp(digits, out);
    } else if (native) {
        Read_Ordinal_NLP(digits, out);
    } else {
        char work[NE_TEXT_MAX] = {};
        read_Cardinal(digits, static_cast<int>(count), 0, digits, 0, digits, work);
        read_digit_nlp(work, out);
    }
    return 1;
}

int Read_Number_NLP(const char* text, char* out) {
    if (!out) return 0;
    out[0] = '\0';
    if (!text) return 0;
    size_t length = 0;
    for (const char* p = text; *p;) {
        if (IsDigit(*p)) {
            char digits[NE_TEXT_MAX], reading[NE_TEXT_MAX];
            const int n = Get_Number_NLP(p, digits);
            Convert_Number_NLP(digits, p + n, reading);
            if (!Append(out, length, reading)) break;
            p += n;
            continue;
        }
        const bool two = static_cast<unsigned char>(*p) >= 0x80 && p[1];
        const char one[3] = {p[0], two ? p[1] : '\0', '\0'};
        if (!Append(out, length, one)) break;
        p += two ? 2 : 1;
    }
    return 0;
}

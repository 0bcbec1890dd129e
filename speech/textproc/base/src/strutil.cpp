// Character classes, spans, copies, fields and number parsing over byte strings that are
// NUL-terminated or bounded by a length. Fed by every text parser of the library
// (configuration, XML, tokeniser, rules); feeds their field and number values.
#include <mvtp/io.h>
#include <mvtp/strutil.h>

#include <cstring>

// Scans byte strings where they lie and hands back counts, pointers into the caller's buffer or
// numbers; a few functions copy or rewrite in place. Helpers in the unnamed namespace do the
// walking: InClass tests a byte, the Span templates count up to a stop byte, and SkipWs and
// SkipField move an index from field to field. The exported functions wrap them, and no state is
// kept between calls, so a caller goes through a text by passing back the position it got. The
// meaning of a negative length differs between functions, so check it before replacing one call by
// another.
const char MVTP_WSPACE[] = " \n\t\r";
const char MVTP_QUOTE[] = "\"'";
const char MVTP_EOL[] = "\n";
const char MVTP_EMPTY_STRING[] = "";
const char MVTP_HASH[] = "#";

namespace {

// Class bytes and tested bytes are compared as signed 8-bit values.
bool InClass(int c, const char *cls) {
    // The cast keeps the low eight bits, so a byte gives the same answer whether the caller
    // widened it as 233 or as -23.
    signed char b = static_cast<signed char>(c);
    if (b == 0) return false;
    for (; *cls; ++cls) {
        if (static_cast<signed char>(*cls) == b) return true;
    }
    return false;
}

bool IsWs(char c) { return InClass(c, MVTP_WSPACE); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Bytes before the first byte for which stop() holds, within n bytes and before a NUL.
template <typename Stop>
int SpanUntil(const char *s, int n, Stop stop) {
    // There is no open-ended form here: a negative n gives 0, the same as an empty span.
    if (s == nullptr || n <= 0) return 0;
    int i = 0;
    while (i < n && s[i] != '\0' && !stop(s[i])) ++i;
    return i;
}

// As SpanUntil, with n -1 meaning up to the NUL.
template <typename Stop>
int SpanUntilOpen(const char *s, int n, Stop stop) {
    // Only -1 opens the range; 0 and other negative values give 0.
    if (s == nullptr || (n <= 0 && n != -1)) return 0;
    int i = 0;
    while ((n == -1 || i < n) && s[i] != '\0' && !stop(s[i])) ++i;
    return i;
}

// Skips white space from i within len; returns the new position.
int SkipWs(const char *s, int len, int i) {
    while (i < len && s[i] != '\0' && IsWs(s[i])) ++i;
    return i;
}

// Counterpart of SkipWs. Called on white space it returns i unchanged, so callers skip the white
// space first.
int SkipField(const char *s, int len, int i) {
    while (i < len && s[i] != '\0' && !IsWs(s[i])) ++i;
    return i;
}

// Sign handling shared by the integer readers: "-" then an optional "+".
int TakeSign(const char *s, int len, int *i) {
    int sign = 1;
    if (*i < len && s[*i] == '-') {
        sign = -1;
        ++*i;
    }
    if (*i < len && s[*i] == '+') ++*i;
    return sign;
}

// Common body of MVTP_atoi and MVTP_atoisep. Reading stops at the first byte that is neither a
// digit nor an accepted separator, and what was read so far is the result: "12ab" gives 12, and
// "1,234" gives 1234 with ',' as separator but 1 without.
int ReadInteger(const char *s, int len, int sep, bool use_sep) {
    if (s == nullptr) return 0;
    if (len < 0) len = static_cast<int>(std::strlen(s));
    int i = SkipWs(s, len, 0);
    if (i >= len || s[i] == '\0') return 0;
    int sign = TakeSign(s, len, &i);
    uint32_t value = 0;  // 32-bit and unchecked, as the stored numbers are
    for (; i < len && s[i] != '\0'; ++i) {
        if (IsDigit(s[i])) {
            value = value * 10u + static_cast<uint32_t>(s[i] - '0');
        } else if (!(use_sep && s[i] == static_cast<char>(sep))) {
            break;
        }
    }
    // Negating while still unsigned avoids signed overflow: "-2147483648" collects 2147483648,
    // which has no positive int32_t form but negates to the right bit pattern.
    return static_cast<int32_t>(sign < 0 ? 0u - value : value);
}

}  // namespace

int MVTP_is_whitespace(int c) { return IsWs(static_cast<char>(c)) ? 1 : 0; }
int MVTP_is_quote(int c) { return InClass(c, MVTP_QUOTE) ? 1 : 0; }
int MVTP_is_eol(int c) { return InClass(c, MVTP_EOL) ? 1 : 0; }
// Returns the quote byte itself rather than 1, so the result can serve as the byte to search for
// at the closing end.
int MVTP_is_matching_quote(int c) { return MVTP_is_quote(c) ? c : 0; }

// A negative n measures up to the NUL; otherwise the result is at most n and no byte past n is
// read.
int MVTP_strnlen(const char *s, int n) {
    if (s == nullptr) return 0;
    if (n < 0) return static_cast<int>(std::strlen(s));
    return static_cast<int>(::strnlen(s, static_cast<size_t>(n)));
}

// The stop test is the opposite of the class being counted: for "  ab" this gives 2, while
// MVTP_strlen_nws gives 0.
int MVTP_strlen_ws(const char *s, int n) { return SpanUntil(s, n, [](char c) { return !IsWs(c); }); }
int MVTP_strlen_nws(const char *s, int n) { return SpanUntil(s, n, IsWs); }
int MVTP_strlen_eol(const char *s, int n) {
    return SpanUntilOpen(s, n, [](char c) { return InClass(c, MVTP_EOL); });
}
int MVTP_strlen_quote(const char *s, int n) {
    return SpanUntilOpen(s, n, [](char c) { return InClass(c, MVTP_QUOTE); });
}
int MVTP_strlen_char(const char *s, int n, int c) {
    return SpanUntilOpen(s, n, [c](char b) { return static_cast<signed char>(b) == static_cast<signed char>(c); });
}
int MVTP_strlen_equals(const char *s, int n) { return SpanUntil(s, n, [](char c) { return c == '='; }); }
int MVTP_strlen_colon(const char *s, int n) { return SpanUntil(s, n, [](char c) { return c == ':'; }); }
int MVTP_strlen_comma(const char *s, int n) { return SpanUntil(s, n, [](char c) { return c == ','; }); }
int MVTP_strlen_digit(const char *s, int n) { return SpanUntil(s, n, IsDigit); }
int MVTP_strlen_nondigit(const char *s, int n) { return SpanUntil(s, n, [](char c) { return !IsDigit(c); }); }

// With len given, counting goes on past a NUL, so the buffer must really hold len bytes.
int MVTP_charcount(const char *s, int len, int c) {
    if (s == nullptr) return 0;
    if (len < 0) len = static_cast<int>(std::strlen(s));
    int count = 0;
    for (int i = 0; i < len; ++i) count += s[i] == static_cast<char>(c);
    return count;
}

// Looks at exactly n bytes at most and does not stop at a NUL, unlike the span functions above.
const char *MVTP_strnchr(const char *s, int n, int c) {
    if (s == nullptr || n <= 0) return nullptr;
    return static_cast<const char *>(std::memchr(s, c, static_cast<size_t>(n)));
}

// A null or empty pattern matches at the start, so text is returned as it is, even when null. The
// search itself ignores NULs in text, and len must be the real length because a negative one finds
// nothing.
const char *MVTP_strnstr(const char *text, int len, const char *pat, int plen) {
    if (pat == nullptr) return text;
    if (plen < 0) plen = static_cast<int>(std::strlen(pat));
    if (plen == 0) return text;
    if (text == nullptr) return nullptr;
    // The last start that leaves room for the pattern is len - plen: 5 bytes and a pattern of 2
    // give starts 0 to 3.
    for (int i = 0; i <= len - plen; ++i) {
        if (std::memcmp(text + i, pat, static_cast<size_t>(plen)) == 0) return text + i;
    }
    return nullptr;
}

// Tells only equal (0) from different (1); the result carries no order and cannot be used for
// sorting. With n zero or negative neither pointer is read.
int _strncmp(const char *a, const char *b, int n) {
    if (n <= 0) return 0;
    return std::strncmp(a, b, static_cast<size_t>(n)) == 0 ? 0 : 1;
}

// The result runs opposite to strcmp: 0 means different and non-zero means equal. Both arguments
// must be non-null.
int MVTP_strcmp_nocase(const char *a, const char *b) {
    size_t la = std::strlen(a), lb = std::strlen(b);
    if (la != lb) return 0;
    if (la == 0) return 1;  // two empty strings are equal
    for (size_t i = 0; i < la; ++i) {
        int d = static_cast<signed char>(a[i]) - static_cast<signed char>(b[i]);
        if (d != 0 && d != 32 && d != -32) return 0;
    }
    return -static_cast<signed char>(b[lb - 1]);
}

// Copies the leading bytes up to white space, a NUL or n, then terminates; dst needs room for n +
// 1 bytes.
char *MVTP_strcpy_ws(char *dst, const char *src, int n) {
    int len = SpanUntil(src, n, IsWs);
    std::memcpy(dst, src, static_cast<size_t>(len));
    dst[len] = '\0';
    return dst;
}

char *MVTP_strndup(const char *s, int n) {
    if (s == nullptr) return nullptr;
    int len = MVTP_strnlen(s, n);
    char *copy = static_cast<char *>(MVTP_malloc(static_cast<size_t>(len) + 1));
    if (copy != nullptr) std::memcpy(copy, s, static_cast<size_t>(len));
    return copy;
}

// Only A to Z change, so the bytes of multi-byte UTF-8 characters pass through. A null s is
// returned as null.
char *MVTP_asciilower(char *s) {
    for (char *p = s; p && *p; ++p) {
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p + 32);
    }
    return s;
}

char *MVTP_asciiupper(char *s) {
    for (char *p = s; p && *p; ++p) {
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 32);
    }
    return s;
}

// With to as 0 the loop still runs on, since its test reads the next byte and not the one just
// written. Thus "a,b,c" is cut at both commas.
char *MVTP_asciireplace(char *s, int from, int to) {
    for (char *p = s; p && *p; ++p) {
        if (*p == static_cast<char>(from)) *p = static_cast<char>(to);
    }
    return s;
}

// Finds field k, counted from 0, by walking from the start each time, so visiting all fields this
// way costs quadratic time; MVTP_strfield_next goes on from a position. The result is not
// terminated, and its length comes back in flen, which is 0 when nothing is found.
const char *MVTP_strfield(const char *s, int len, int k, int *flen) {
    if (flen) *flen = 0;
    if (s == nullptr || k < 0) return nullptr;
    int i = 0;
    for (int field = 0;; ++field) {
        i = SkipWs(s, len, i);
        if (i >= len || s[i] == '\0') return nullptr;
        int end = SkipField(s, len, i);
        if (field == k) {
            if (flen) *flen = end - i;
            return s + i;
        }
        i = end;
    }
}

// Pass the end of the previous field as p, that is its start plus its length. A p at the start of
// a field gives that same field again.
const char *MVTP_strfield_next(const char *s, int len, const char *p, int *flen) {
    if (flen) *flen = 0;
    if (s == nullptr || p == nullptr || p < s || p - s >= len) return nullptr;
    int i = SkipWs(s, len, static_cast<int>(p - s));
    if (i >= len || s[i] == '\0') return nullptr;
    if (flen) *flen = SkipField(s, len, i) - i;
    return s + i;
}

// Counts rounds of the loop, not fields: white space at the end takes one more round, so "a b "
// gives 3 where MVTP_no_strings gives 2.
int MVTP_strfield_len(const char *s, int len) {
    if (s == nullptr) return 0;
    int rounds = 0;
    int i = 0;
    while (i < len && s[i] != '\0') {
        i = SkipField(s, len, SkipWs(s, len, i));
        ++rounds;
    }
    return rounds;
}

int MVTP_no_strings(const char *s, int len) {
    if (s == nullptr) return 0;
    int fields = 0;
    int i = SkipWs(s, len, 0);
    while (i < len && s[i] != '\0') {
        ++fields;
        // Skipping white space after the field, not before it, lets the loop end without a round
        // for trailing blanks.
        i = SkipWs(s, len, SkipField(s, len, i));
    }
    return fields;
}

// Stores at most n values and returns how many were stored; the rest of out is left untouched.
int MVTP_strfield_floats(const char *s, int len, int n, float *out) {
    if (s == nullptr || out == nullptr) return 0;
    if (len < 0) len = static_cast<int>(std::strlen(s));
    int done = 0;
    int i = SkipWs(s, len, 0);
    while (done < n && i < len && s[i] != '\0') {
        int end = SkipField(s, len, i);
        out[done++] = MVTP_atof(s + i, end - i);
        i = SkipWs(s, len, end);
    }
    return done;
}

int MVTP_atoi(const char *s, int len) { return ReadInteger(s, len, 0, false); }
int MVTP_atoisep(const char *s, int len, int sep) { return ReadInteger(s, len, sep, true); }

// Reads a decimal number as an integer scaled by 10 to the power of decimals. With decimals 3,
// "1.25" collects 125 and becomes 1250, while "1.2345" collects 12345 and is cut, not rounded, to
// 1234.
int MVTP_atoifp(const char *s, int len, int decimals) {
    if (s == nullptr) return 0;
    if (len < 0) len = static_cast<int>(std::strlen(s));
    int i = SkipWs(s, len, 0);
    int sign = TakeSign(s, len, &i);
    uint32_t value = 0;
    int e = 0;  // digits after the point
    int f = 0;  // integer digits after the first non-zero one
    bool fraction = false;
    bool nonzero = false;
    for (; i < len && s[i] != '\0'; ++i) {
        if (s[i] == '.' && !fraction) {
            fraction = true;
        } else if (IsDigit(s[i])) {
            value = value * 10u + static_cast<uint32_t>(s[i] - '0');
            if (fraction) {
                ++e;
            } else {
                // Counting before the flag is set leaves out the first non-zero digit, and leading
                // zeros never count: "0050" gives f 1.
                if (nonzero) ++f;
                if (s[i] != '0') nonzero = true;
            }
        } else {
            break;
        }
    }
    // Too many digits give a fixed limit in place of a scaled value: "12345678" with decimals 3
    // has f 7, the sum reaches 10, and the result is 999999999.
    if (decimals + f >= 10) return sign * 999999999;
    for (int k = e; k < decimals; ++k) value *= 10u;
    for (int k = decimals; k < e; ++k) value /= 10u;
    return static_cast<int32_t>(sign < 0 ? 0u - value : value);
}

// Bytes other than digits, '.' and '-' are passed over up to the first white space, so "1,250.5"
// reads as 1250.5. Leading white space is not skipped and gives 0, so callers start at the field.
float MVTP_atof(const char *s, int len) {
    if (s == nullptr) return 0;
    if (len < 0) len = static_cast<int>(std::strlen(s));
    uint32_t value = 0;
    int fraction_digits = 0;
    bool fraction = false;
    bool negative = false;
    for (int i = 0; i < len && s[i] != '\0' && !IsWs(s[i]); ++i) {
        if (s[i] == '.') {
            fraction = true;
            fraction_digits = 0;
        } else if (s[i] == '-') {
            negative = true;
        } else if (IsDigit(s[i])) {
            value = value * 10u + static_cast<uint32_t>(s[i] - '0');
            if (fraction) ++fraction_digits;
        }
    }
    double result = static_cast<int32_t>(value);
    // Dividing in double keeps the loss of precision small until the final narrowing to float.
    for (int k = 0; k < fraction_digits; ++k) result /= 10.0;
    return static_cast<float>(negative ? -result : result);
}

// Reads one field as a scaled integer and returns the start of the next, so calls can be chained
// along a line. With decimals 2, "3.14159" gives 314 and "3.1" gives 310. A field without a usable
// digit leaves value 0 and absent 1, which tells it from a real zero.
const char *MVTP_unpack_noseq(const char *s, int n, int decimals, int *value, int *absent) {
    if (absent) *absent = 1;
    if (value) *value = 0;
    if (s == nullptr) return s;
    int i = SkipWs(s, n, 0);
    uint32_t v = 0;
    bool fraction = false;
    bool negative = false;
    int taken = 0;  // fraction digits taken
    for (; i < n && s[i] != '\0' && !IsWs(s[i]); ++i) {
        if (s[i] == '.') {
            fraction = true;
        } else if (s[i] == '-') {
            negative = true;
        } else if (IsDigit(s[i]) && !(fraction && taken >= decimals)) {
            v = v * 10u + static_cast<uint32_t>(s[i] - '0');
            if (fraction) ++taken;
            if (absent) *absent = 0;
        }
    }
    for (int k = taken; k < decimals; ++k) v *= 10u;
    i = SkipWs(s, n, i);
    if (value) *value = static_cast<int32_t>(negative ? 0u - v : v);
    return s + i;
}

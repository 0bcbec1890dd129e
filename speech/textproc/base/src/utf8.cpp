// Walking, checking and converting UTF-8, the library's text form. Fed by the tokeniser,
// the lexicon and the text parsers; feeds them character boundaries and code points.
#include <mvtp/strutil.h>

#include <cstring>

namespace {

// Steps through UTF-8 text, checks it and converts it to and from code points. Two ways of finding
// a character's end live side by side: MVTP_u8_seqlen and the copying functions trust the length
// that the lead byte claims, taken from the table this function fills, while MVTP_u8_inc and the
// functions built on it look for continuation bytes. On well-formed text they agree; on damaged
// text they can differ, so MVTP_check_utf8 is the one that finds the first bad position.
constexpr unsigned char Trailing(unsigned b) {
    return b < 0xC0 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : b < 0xF8 ? 3 : b < 0xFC ? 4 : 5;
}

bool IsCont(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
unsigned Byte(const char *s, int i) { return static_cast<unsigned char>(s[i]); }

}  // namespace

// Indexed by the byte itself, so the macros must expand in rising order. The values are
// compile-time constants, which makes the table usable from other static initialisers.
const unsigned char MVTP_UTF8_TRAILING[256] = {
#define T4(b) Trailing(b), Trailing(b + 1), Trailing(b + 2), Trailing(b + 3)
#define T16(b) T4(b), T4(b + 4), T4(b + 8), T4(b + 12)
#define T64(b) T16(b), T16(b + 16), T16(b + 32), T16(b + 48)
    T64(0), T64(64), T64(128), T64(192)
#undef T64
#undef T16
#undef T4
};

// Gives 1 to 6 from the lead byte alone; a stray continuation byte gives 1. The bytes that follow
// are not looked at.
int MVTP_u8_seqlen(const char *s) { return 1 + MVTP_UTF8_TRAILING[Byte(s, 0)]; }

// Must not be called at the terminating NUL, as it first steps one byte on. From a character it
// stops at the NUL at the latest, which is no continuation byte.
void MVTP_u8_inc(const char *s, int *i) {
    ++*i;
    for (int k = 0; k < 3 && IsCont(s[*i]); ++k) ++*i;
}

void MVTP_u8_dec(const char *s, int *i, int limit) {
    // Outside 1 to limit nothing is read and the index only drops by one, so stepping back from 0
    // gives -1, which ends a backward loop.
    if (*i < 1 || *i > limit) {
        --*i;
        return;
    }
    --*i;
    for (int k = 0; k < 3 && *i > 0 && IsCont(s[*i]); ++k) --*i;
}

int MVTP_u8_strlen(const char *s) {
    int n = 0;
    for (int i = 0; s[i] != '\0'; MVTP_u8_inc(s, &i)) ++n;
    return n;
}

// Stops at the terminating NUL when the string has fewer than n characters, whereas
// MVTP_u8_bytelen returns 0 in that case.
const char *MVTP_u8_at(const char *s, int n) {
    int i = 0;
    for (int k = 0; k < n && s[i] != '\0'; ++k) MVTP_u8_inc(s, &i);
    return s + i;
}

int MVTP_u8_bytelen(const char *s, int n) {
    if (n <= 0) return 0;
    int i = 0;
    for (int k = 0; k < n; ++k) {
        if (s[i] == '\0') return 0;
        MVTP_u8_inc(s, &i);
    }
    return i;
}

// Returns the offset of the first bad byte, or -1 when all len bytes are well formed. A NUL within
// len counts as bad.
int MVTP_check_utf8(const char *s, int len, int *skip) {
    int dummy;
    if (skip == nullptr) skip = &dummy;
    for (int i = 0; i < len;) {
        unsigned lead = Byte(s, i);
        if (lead == 0) {
            *skip = 1;
            return i;
        }
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // Covers continuation bytes without a lead, and 0xC0 and 0xC1, which could only start
        // overlong forms.
        if (lead < 0xC2) {
            *skip = 1;
            return i;
        }
        int t = MVTP_UTF8_TRAILING[lead];
        int left = len - i;
        // Also guards the reads below: past this test all t trailing bytes lie within len.
        if (lead > 0xF4 || left < t + 1) {
            *skip = lead == 0xFF ? 2 : (left <= t ? left : t);
            return i;
        }
        if (!IsCont(s[i + 1])) {
            *skip = t;
            return i;
        }
        unsigned first = Byte(s, i + 1);
        // After 0xE0 a low second byte is an overlong form, and after 0xED a high one is a
        // surrogate.
        if ((lead == 0xE0 && first < 0xA0) || (lead == 0xED && first > 0x9F)) {
            *skip = 2;
            return i;
        }
        // The same bounds for four bytes: overlong after 0xF0, above 0x10FFFF after 0xF4.
        if ((lead == 0xF0 && first < 0x90) || (lead == 0xF4 && first > 0x8F)) {
            *skip = 3;
            return i;
        }
        for (int k = 2; k <= t; ++k) {
            if (!IsCont(s[i + k])) {
                *skip = t - k + 1;
                return i;
            }
        }
        i += t + 1;
    }
    *skip = -1;
    return -1;
}

int MVTP_utf82unicode(uint32_t *cp, const char *s) {
    unsigned b0 = Byte(s, 0);
    if (b0 < 0x80) {
        *cp = b0;
        return 1;
    }
    int t = b0 >= 0xC0 && b0 <= 0xF7 ? MVTP_UTF8_TRAILING[b0] : 0;
    *cp = 0;
    if (t == 0) return 0;
    // The shift leaves the payload bits of the lead: 0x1F, 0x0F or 0x07 for t 1, 2 or 3. E2 82 AC
    // starts with 2 and ends as 0x20AC.
    uint32_t v = b0 & (0x3Fu >> t);
    for (int k = 1; k <= t; ++k) {
        if (!IsCont(s[k])) return 0;
        v = (v << 6) | (Byte(s, k) & 0x3Fu);
    }
    *cp = v;
    return 1;
}

// out needs 5 bytes, four for the longest form and one for the NUL. Code point 0xE9 becomes C3 A9;
// a value above 0x10FFFF returns 0 and leaves an empty string.
int MVTP_unicode2utf8(uint32_t cp, char *out) {
    std::memset(out, 0, 5);
    if (cp > 0x10FFFF) return 0;
    unsigned char *o = reinterpret_cast<unsigned char *>(out);
    if (cp < 0x80) {
        o[0] = static_cast<unsigned char>(cp);
    } else if (cp < 0x800) {
        o[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        o[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        o[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
        o[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        o[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    } else {
        o[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
        o[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
        o[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        o[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    }
    return 1;
}

// dst needs 7 bytes, since a lead byte may claim six. Returns the bytes copied, 0 at the end of
// the string.
int MVTP_next_utf8_char(const char *src, char *dst) {
    int want = MVTP_u8_seqlen(src);
    int n = 0;
    // Never past the end of the source string, whatever the lead byte claims.
    while (n < want && src[n] != '\0') {
        dst[n] = src[n];
        ++n;
    }
    dst[n] = '\0';
    return n;
}

char *MVTP_utf8_strncpy(char *dst, const char *src, int n) {
    int end = 0;
    while (src[end] != '\0') {
        int len = MVTP_u8_seqlen(src + end);
        // Only whole characters are copied: with n 2, an 'a' followed by a two-byte character
        // yields just "a". The strnlen test stops at a character cut short by the NUL. dst needs n
        // + 1 bytes.
        if (end + len > n || ::strnlen(src + end, static_cast<size_t>(len)) < static_cast<size_t>(len)) break;
        end += len;
    }
    std::memcpy(dst, src, static_cast<size_t>(end));
    dst[end] = '\0';
    return dst;
}

// Takes an ISO 8859-1 byte and writes its UTF-8 form: 0xE9 becomes C3 A9. The result is 1 when two
// bytes were needed and 0 for ASCII.
int MVTP_utf82ISO88591(unsigned char c, char *out) {
    std::memset(out, 0, 3);
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 0;
    }
    if (c < 0xC0) {
        out[0] = static_cast<char>(0xC2);
        out[1] = static_cast<char>(c);
    } else {
        out[0] = static_cast<char>(0xC3);
        out[1] = static_cast<char>(c - 0x40);
    }
    return 1;
}

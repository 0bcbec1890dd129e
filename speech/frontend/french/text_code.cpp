// The French one-byte text: the converters from UTF-8, UTF-16 and one-byte Western text,
// the UTF-8 conversion with a map back to the input offsets that the normaliser uses, and
// the sorted-row search and bounded append that the French tables and buffers share.
#include <cstring>

#include "french_internal.h"

#include "text_code.h"

namespace {

// Code of the Latin-1 letter U+00C0 + (second & 0x3F), upper and lower case alike, as
// the second byte after 0xC3 in UTF-8; 0 for a letter without a one-byte form.
char LetterCode(unsigned second) {
    switch (second & ~0x20u) {
    case 0x80: return 'A';  // à
    case 0x82: return 'B';  // â
    case 0x84: return 'a';  // ä
    case 0x87: return 'C';  // ç
    case 0x88: return 'D';  // è
    case 0x89: return 'E';  // é
    case 0x8A: return 'F';  // ê
    case 0x8B: return 'G';  // ë
    case 0x8E: return 'H';  // î
    case 0x8F: return 'I';  // ï
    case 0x94: return 'O';  // ô
    case 0x96: return 'P';  // ö
    case 0x99: return 'U';  // ù
    case 0x9B: return 'V';  // û
    case 0x9C: return 'W';  // ü
    case 0x9F: return second == 0xBF ? 'y' : 0;  // ÿ (0x9F itself is ß)
    default: return 0;
    }
}

// The same letter from its ISO 8859-1 (and Unicode) code 0xC0 to 0xFF.
char Latin1Code(unsigned code) { return LetterCode(0x80 | (code & 0x3F) | (code & 0x20)); }

char Plain(unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); }

// One UTF-8 step: writes the character's form to out (one or two bytes, a blank when it
// has none) and returns the input bytes it took. A lead byte takes the byte after it
// whatever that byte is, also the one past the range.
size_t Utf8Step(const unsigned char* in, char* out, size_t* written) {
    unsigned lead = in[0];
    *written = 1;
    if (lead < 0x80) {
        out[0] = Plain(static_cast<unsigned char>(lead));
        return 1;
    }
    if (lead == 0xC3) {
        char c = LetterCode(in[1]);
        out[0] = c ? c : ' ';
        return 2;
    }
    if (lead == 0xC5) {
        if (in[1] == 0x92 || in[1] == 0x93) {
            out[0] = 'o';
            out[1] = 'e';
            *written = 2;
        } else {
            out[0] = in[1] == 0xB8 ? 'y' : ' ';
        }
        return 2;
    }
    out[0] = ' ';
    return 1;
}

}  // namespace

extern "C" {

int utf2ascii(const char* text, int32_t length, char* out) {
    auto in = reinterpret_cast<const unsigned char*>(text);
    size_t o = 0;
    for (int32_t i = 0; i < length;) {
        size_t n = 0;
        i += static_cast<int32_t>(Utf8Step(in + i, out + o, &n));
        o += n;
    }
    out[o] = '\0';
    return 0;
}

int Unicode2Ascii_French(const char* text, int32_t length, char* out) {
    auto in = reinterpret_cast<const unsigned char*>(text);
    int32_t units = length > 0 ? (length + 1) / 2 : 0;
    int o = 0;
    for (int32_t u = 0; u < units; ++u) {
        unsigned code = in[2 * u] | (in[2 * u + 1] << 8);
        if (code < 0x80) {
            out[o++] = Plain(static_cast<unsigned char>(code));
        } else if (code >= 0xC0 && code <= 0xFF) {
            char c = (code & ~0x20u) == 0xD6 ? 'o' : Latin1Code(code);
            if (c) out[o++] = c;
        } else if (code == 0x152 || code == 0x153) {
            out[o++] = 'o';
            out[o++] = 'e';
        } else if (code == 0x178) {
            out[o++] = 'Y';
        } else if (code == 0x20AC) {
            out[o++] = '#';
        } else if (code == 0x2019) {
            out[o++] = '\'';
        }
    }
    out[o] = '\0';
    return o;
}

int western2ascii(const char* text, int32_t length, char* out) {
    auto in = reinterpret_cast<const unsigned char*>(text);
    int32_t i = 0;
    for (; i < length; ++i) {
        unsigned c = in[i];
        if (c < 0x80) out[i] = Plain(static_cast<unsigned char>(c));
        else if (c == 0x92) out[i] = '\'';
        else if (c >= 0xC0) out[i] = Latin1Code(c) ? Latin1Code(c) : ' ';
        else out[i] = ' ';
    }
    out[i > 0 ? i : 0] = '\0';
    return 0;
}

int strlen_unicode(const char* text) {
    int n = 0;
    while (text[n] != 0 || text[n + 1] != 0) n += 2;
    // The warning stays for hosts that feed runaway text; a library never waits on the
    // host's standard input, so there is no pause after it.
    if (n >= 2000) std::printf(" WARNNING !!! The string length(=%d) is too long at function strlen_unicode() \n", n);
    return n;
}

char* fgets_unicode(char* buffer, int limit, FILE* file) {
    if (std::feof(file)) return nullptr;
    if (limit < 1) {
        buffer[0] = buffer[1] = 0;
        return buffer;
    }
    int stored = 0;
    bool ended = false;
    while (stored < limit) {
        int lo = std::fgetc(file);
        int hi = lo == EOF ? EOF : std::fgetc(file);
        if (hi == EOF) {
            ended = true;
            break;
        }
        if (hi == 0 && lo == 0x0A) break;
        if (hi == 0 && lo == 0x0D) continue;
        buffer[stored++] = static_cast<char>(lo);
        buffer[stored++] = static_cast<char>(hi);
    }
    buffer[stored] = buffer[stored + 1] = 0;
    return ended && stored == 0 ? nullptr : buffer;
}

}  // extern "C"

namespace fr {

size_t ConvertToFrench(const char* in, size_t in_len, char* out, uint16_t* map, size_t cap) {
    auto bytes = reinterpret_cast<const unsigned char*>(in);
    size_t o = 0;
    for (size_t i = 0; i < in_len && o + 2 < cap;) {
        size_t n = 0;
        size_t taken = Utf8Step(bytes + i, out + o, &n);
        for (size_t k = 0; k < n; ++k) map[o + k] = static_cast<uint16_t>(i);
        o += n;
        i += taken;
    }
    out[o] = '\0';
    map[o] = static_cast<uint16_t>(in_len);
    return o;
}

int SearchRows(const char* table, int row, int key_width, const char* key, int lo, int hi) {
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int cmp = std::strncmp(key, table + static_cast<size_t>(mid) * row, static_cast<size_t>(key_width));
        if (cmp == 0) return mid;
        if (cmp < 0) hi = mid - 1;
        else lo = mid + 1;
    }
    return -1;
}

bool Append(char* buffer, size_t cap, const char* text) {
    size_t used = strnlen(buffer, cap - 1);
    size_t n = std::strlen(text);
    bool whole = used + n < cap;
    if (!whole) n = cap - 1 - used;
    std::memcpy(buffer + used, text, n);
    buffer[used + n] = '\0';
    return whole;
}

}  // namespace fr

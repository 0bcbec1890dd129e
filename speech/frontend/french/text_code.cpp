// French one-byte text: UTF-8 input becomes lower-case letters and one upper-case accent
// code per accented letter, with a map back to the input offsets; plus the sorted-row
// search and the bounded append that the French tables and buffers use. The normaliser
// feeds it chunks of the request text.
#include <cctype>
#include <cstring>

#include "french_internal.h"

namespace fr {

namespace {

// Accent code of the letter U+00C0 + k (upper and lower case alike), or 0.
char AccentCode(unsigned second) {
    switch (second & ~0x20u) {
    case 0x80: return 'A';  // à
    case 0x82: return 'B';  // â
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
    default: return 0;
    }
}

size_t Utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;  // a stray continuation byte
}

}  // namespace

size_t ConvertToFrench(const char* in, size_t in_len, char* out, uint16_t* map, size_t cap) {
    size_t o = 0;
    for (size_t i = 0; i < in_len && o + 1 < cap;) {
        auto lead = static_cast<unsigned char>(in[i]);
        size_t n = Utf8Length(lead);
        if (i + n > in_len) n = in_len - i;
        char c = 0;
        if (n == 1 && lead < 0x80) c = static_cast<char>(std::tolower(lead));
        else if (n == 2 && lead == 0xC3) c = AccentCode(static_cast<unsigned char>(in[i + 1]));
        if (c != 0) {  // other characters have no French one-byte form and are dropped
            map[o] = static_cast<uint16_t>(i);
            out[o++] = c;
        }
        i += n;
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

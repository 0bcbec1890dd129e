// Code-page conversion of the dialogue engine: UTF-8 <-> CP949 through one table built
// at compile time from the published mapping (cp949_pairs.inc), and Windows-1252 to
// UTF-8. Fed by the resource lookups and the Korean pack; feeds SQLite and the packs.
#include <dialogue/codepage.h>

#include <array>
#include <cstddef>

namespace {

struct CodePair {
    uint32_t cp949;
    uint32_t unicode;
};

constexpr CodePair kPairs[] = {
#include "cp949_pairs.inc"
};

// Entry k: the code point of CP949 code k, and the CP949 code of code point k.
struct ConvertEntry {
    uint32_t to_unicode;
    uint32_t to_cp949;
};

using ConvertTable = std::array<ConvertEntry, 65536>;

constexpr ConvertTable BuildTable() {
    ConvertTable table{};
    for (uint32_t k = 0x01; k <= 0x7F; ++k) table[k] = {k, k};
    for (const CodePair& pair : kPairs) {
        table[pair.cp949].to_unicode = pair.unicode;
        table[pair.unicode].to_cp949 = pair.cp949;
    }
    return table;
}

}  // namespace

// Named as the rest of the engine knows it; 512 KB of constant data.
constexpr ConvertTable cp949_unicode_convert_table = BuildTable();

uint32_t Convert_cp949_to_uni20_extend(uint32_t k) {
    return k < cp949_unicode_convert_table.size() ? cp949_unicode_convert_table[k].to_unicode : 0;
}

uint32_t Convert_uni20_to_cp949_extend(uint32_t k) {
    return k < cp949_unicode_convert_table.size() ? cp949_unicode_convert_table[k].to_cp949 : 0;
}

namespace {

// Code point of the UTF-8 character at in; *length gets the bytes it takes. Only the
// lead bytes whose ranges hold CP949 characters are decoded; others, and a sequence
// that the terminating NUL cuts short, give 0.
uint32_t DecodeUtf8(const unsigned char* in, size_t* length) {
    const unsigned char lead = in[0];
    *length = 1;
    if (lead < 0x80) return lead;
    if ((lead >= 0xC2 && lead <= 0xC5) || lead == 0xCB || (lead >= 0xCE && lead <= 0xD1)) {
        if (in[1] == '\0') return 0;
        *length = 2;
        return (uint32_t(lead & 0x1F) << 6) | (in[1] & 0x3F);
    }
    if ((lead >= 0xE2 && lead <= 0xED) || lead == 0xEF) {
        if (in[1] == '\0' || in[2] == '\0') return 0;
        *length = 3;
        return (uint32_t(lead & 0x0F) << 12) | (uint32_t(in[1] & 0x3F) << 6) | (in[2] & 0x3F);
    }
    return 0;
}

size_t EncodeUtf8(uint32_t code, unsigned char* out) {
    if (code < 0x80) {
        out[0] = static_cast<unsigned char>(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (code >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (code & 0x3F));
        return 2;
    }
    out[0] = static_cast<unsigned char>(0xE0 | (code >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    return 3;
}

}  // namespace

void utf8_to_cp949(const char* in, char* out) {
    auto* src = reinterpret_cast<const unsigned char*>(in);
    auto* dst = reinterpret_cast<unsigned char*>(out);
    while (*src != '\0') {
        size_t length;
        const uint32_t code = DecodeUtf8(src, &length);
        if (code == 0) break;
        if (code <= 0x7F) {
            *dst++ = static_cast<unsigned char>(code);
        } else {
            const uint32_t cp949 = Convert_uni20_to_cp949_extend(code);
            if (cp949 == 0) break;
            *dst++ = static_cast<unsigned char>(cp949 >> 8);
            *dst++ = static_cast<unsigned char>(cp949 & 0xFF);
        }
        src += length;
    }
    *dst = '\0';
}

void cp949_to_utf8(const char* in, char* out) {
    auto* src = reinterpret_cast<const unsigned char*>(in);
    auto* dst = reinterpret_cast<unsigned char*>(out);
    while (*src != '\0') {
        uint32_t code = *src;
        if (code >= 0x80) {
            if (src[1] == '\0') break;
            code = Convert_cp949_to_uni20_extend((code << 8) | src[1]) & 0xFFFF;
            if (code == 0) break;
            src += 2;
        } else {
            src += 1;
        }
        dst += EncodeUtf8(code, dst);
    }
    *dst = '\0';
}

void cp1252_to_utf8(const char* in, char* out) {
    auto* src = reinterpret_cast<const unsigned char*>(in);
    auto* dst = reinterpret_cast<unsigned char*>(out);
    for (; *src != '\0'; ++src) {
        const unsigned char c = *src;
        const bool kept = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                          (c >= 'a' && c <= 'z') || c == ' ' || c == ':';
        if (kept) {
            *dst++ = c;
        } else if (c >= 0xC0 && c <= 0xFC) {
            *dst++ = 0xC3;
            *dst++ = static_cast<unsigned char>(c - 0x40);
        } else {
            *dst++ = ' ';
        }
    }
    *dst = '\0';
}

// Writes the plug-in's table of the Korean code (CP949) of each character of the Basic
// Multilingual Plane as the converter library gives it, for korean_text.cpp to include:
// korean_code_table OUT. An entry is the one byte, or the lead byte times 256 plus the
// trail byte; 0 marks a character the converter does not encode as itself (it would
// substitute), which the plug-in leaves to the converter.
#include <unicode/ucnv.h>

#include <cstdio>
#include <cstring>

namespace {

int Utf8(unsigned c, char* out) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | c >> 6);
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | c >> 12);
    out[1] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
}

// The character's code as the plug-in's call makes it, when a converter that stops at a
// substitution gives the same bytes; else 0.
unsigned Entry(unsigned c, UConverter* strict) {
    if (c == 0 || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    char in[4], out[8], check[8];
    const int n = Utf8(c, in);
    UErrorCode err = U_ZERO_ERROR;
    const int32_t got = ucnv_convert("windows-949", "utf-8", out, sizeof out, in, n, &err);
    if (U_FAILURE(err) || got < 1 || got > 2) return 0;
    const UChar unit = static_cast<UChar>(c);
    err = U_ZERO_ERROR;
    ucnv_reset(strict);
    const int32_t again = ucnv_fromUChars(strict, check, sizeof check, &unit, 1, &err);
    if (U_FAILURE(err) || again != got || std::memcmp(out, check, static_cast<size_t>(got)) != 0) return 0;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(out);
    if (got == 1) return b[0];
    return b[0] == 0 ? 0 : b[0] * 256u + b[1];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT\n", argv[0]);
        return 2;
    }
    UErrorCode err = U_ZERO_ERROR;
    UConverter* strict = ucnv_open("windows-949", &err);
    if (U_SUCCESS(err)) ucnv_setFromUCallBack(strict, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    if (U_FAILURE(err)) {
        std::fprintf(stderr, "%s: no windows-949 converter: %s\n", argv[0], u_errorName(err));
        return 1;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "// Written by korean_code_table from the converter library; not to be edited.\n");
    std::fprintf(out, "const uint16_t kKoreanCode[0x10000] = {");
    for (unsigned c = 0; c < 0x10000; ++c)
        std::fprintf(out, "%s%u,", c % 16 ? " " : "\n    ", Entry(c, strict));
    std::fprintf(out, "\n};\n");
    ucnv_close(strict);
    bool ok = !std::ferror(out);
    if (std::fclose(out) != 0) ok = false;
    if (!ok) std::fprintf(stderr, "%s: write failed\n", argv[1]);
    return ok ? 0 : 1;
}

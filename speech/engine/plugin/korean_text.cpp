// Korean request text from the host's UTF-8 into the engine's two-byte Korean code. The
// plug-in class calls it before a Korean text reaches the engine. The CP949 converter is
// used: it gives the same bytes as EUC-KR for every EUC-KR character and also encodes the
// syllables only CP949 has, which the Korean front-end reads.
#include <android/log.h>
#include <dlfcn.h>
#include <unicode/ucnv.h>

#include <cstdint>

#include "plugin_internal.h"

namespace {

// The converter's own code of every character it encodes as itself, written from it when
// the plug-in is built (tools/korean_code_table.cpp).
#include "korean_code_table.inc"

#define NVEN_ICU_NAME(f) NVEN_ICU_TEXT(f)
#define NVEN_ICU_TEXT(f) #f

using Convert = decltype(&ucnv_convert);

// The converter's library is opened at the first Korean text, not with the plug-in: only
// Korean converts, and loading and relocating it cost a fresh process about a fortieth of
// a short European request. It stays open for the life of the process; the name is the
// version the plug-in was built with.
Convert Converter() {
    static const Convert convert = []() -> Convert {
        void* lib = dlopen("libicuuc.so." U_ICU_VERSION_SHORT, RTLD_NOW | RTLD_LOCAL);
        auto convert = lib ? reinterpret_cast<Convert>(dlsym(lib, NVEN_ICU_NAME(ucnv_convert))) : nullptr;
        // Linked, the plug-in would not have loaded at all; opened late, every Korean text
        // comes out empty, so say why once.
        if (!convert)
            __android_log_print(ANDROID_LOG_ERROR, "ZA DI RAVE ZAZ", "Korean text converter not opened: %s",
                                dlerror());
        return convert;
    }();
    return convert;
}

// The code point of the well-formed one- to three-byte UTF-8 sequence at s (n bytes
// left) and its length, or a length of 0 for anything else.
int Decode(const unsigned char* s, int n, unsigned* c) {
    const unsigned b = s[0];
    if (b < 0x80) return *c = b, 1;
    auto trail = [&](int i) { return i < n && (s[i] & 0xC0) == 0x80; };
    if (b >= 0xC2 && b <= 0xDF && trail(1)) return *c = (b & 0x1F) << 6 | (s[1] & 0x3F), 2;
    if (b >= 0xE0 && b <= 0xEF && trail(1) && trail(2)) {
        *c = (b & 0x0F) << 12 | (s[1] & 0x3F) << 6 | (s[2] & 0x3F);
        // overlong forms and surrogates are not characters
        return *c >= 0x800 && (*c < 0xD800 || *c > 0xDFFF) ? 3 : 0;
    }
    return 0;
}

// The text through the table, as much of it as dst holds (the converter's call fills the
// buffer the same way); -1 when a character is not in the table (or the input is not
// plain UTF-8), for the converter to handle as it does.
int FromTable(const char* src, int length, char* dst, int dst_size) {
    const auto* s = reinterpret_cast<const unsigned char*>(src);
    int n = 0;
    for (int i = 0; i < length;) {
        unsigned c = 0;
        const int used = Decode(s + i, length - i, &c);
        const unsigned code = used ? kKoreanCode[c] : 0;
        if (code == 0) return -1;
        i += used;
        // What passes the buffer is not counted: the result is cut there anyway.
        if (code > 0xFF && n < dst_size) dst[n++] = static_cast<char>(code >> 8);
        if (n < dst_size) dst[n++] = static_cast<char>(code & 0xFF);
    }
    return n;
}

// A result that does not fit is cut at the buffer; the text is always terminated.
int Terminated(char* dst, int dst_size, int n) {
    if (n > dst_size - 1) n = dst_size - 1;
    dst[n] = '\0';
    return n;
}

}  // namespace

namespace android {

int convertKorean(const char* src, int length, char* dst, int dst_size) {
    if (src == nullptr || dst == nullptr || dst_size <= 0 || length < 0) return 0;
    // Opening the converter's library costs a fresh process more than a millisecond and a
    // hundred page faults; a text of characters it encodes as themselves needs only their
    // codes, which it gave when the plug-in was built.
    const int n = FromTable(src, length, dst, dst_size);
    return n >= 0 ? Terminated(dst, dst_size, n) : convertKoreanByConverter(src, length, dst, dst_size);
}

int convertKoreanByConverter(const char* src, int length, char* dst, int dst_size) {
    if (src == nullptr || dst == nullptr || dst_size <= 0 || length < 0) return 0;
    Convert convert = Converter();
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = convert ? convert("windows-949", "utf-8", dst, dst_size, src, length, &err) : 0;
    if (n < 0 || (U_FAILURE(err) && err != U_BUFFER_OVERFLOW_ERROR)) n = 0;
    return Terminated(dst, dst_size, n);
}

}  // namespace android

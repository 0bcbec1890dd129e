// The whole-text readers of the tagging and phrasing tables share one way to read a text
// file: its bytes and a terminator, or a printed message and null.
#pragma once

#include <mvtp/io.h>

#include <cstdint>
#include <cstdio>

namespace mvtp_tagdata {

// MVTP_free the result.
inline char *ReadTextFile(const char *path) {
    FILE *f = path ? std::fopen(path, "r") : nullptr;
    if (f == nullptr) {
        std::printf("Can't open file: %s\n", path ? path : "");
        return nullptr;
    }
    long size = MVTP_filesize(f);
    char *text = size >= 0 && size < INT32_MAX ? static_cast<char *>(MVTP_malloc(static_cast<size_t>(size) + 1)) : nullptr;
    if (text != nullptr) {
        int got = MVTP_fread(text, 1, static_cast<int>(size), f);
        text[got > 0 ? got : 0] = '\0';
    }
    std::fclose(f);
    return text;
}

// Serialised objects written into a caller's buffer: the size without one, -1 when it is
// too small, 1 after writing.
template <typename T, typename SizeFn, typename WriteFn>
int WriteInto(const T *obj, MVTP_fixedbuf *out, SizeFn size, WriteFn write) {
    int n = size(obj);
    if (out == nullptr) return n;
    if (n <= 0 || out->size < n) return -1;
    return write(obj, out->buf, nullptr) ? 1 : -1;
}

}  // namespace mvtp_tagdata

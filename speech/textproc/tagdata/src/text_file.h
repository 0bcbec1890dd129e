// What the readers and writers of the tagging and phrasing tables share: loading a table
// from a file or from its text, and writing one into a caller's buffer.
#pragma once

#include <mvtp/io.h>

#include <cstdint>
#include <cstdio>

namespace mvtp_tagdata {

// A table read from a file opened with mode "rb"; null when it cannot be opened.
template <typename T>
T *LoadFile(const char *path, T *(*read)(FILE *, int)) {
    FILE *f = path ? std::fopen(path, "rb") : nullptr;
    if (f == nullptr) return nullptr;
    T *t = read(f, 0);
    std::fclose(f);
    return t;
}

// A table built from the text of a whole file; null when it cannot be read.
template <typename T>
T *FromTextFile(const char *path, T *(*parse)(const char *)) {
    char *text = MVTP_file_text(path);
    T *t = text != nullptr ? parse(text) : nullptr;
    MVTP_free(text);
    return t;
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

// The abstract output stream of the PDF code: the writer's file stream derives from it,
// and the reader's table writes through its formatted print.
#pragma once

#include <cstdint>

class PDFOutStream {
public:
    PDFOutStream() = default;
    PDFOutStream(const PDFOutStream&) = delete;
    PDFOutStream& operator=(const PDFOutStream&) = delete;
    virtual ~PDFOutStream() = default;
    virtual void close() = 0;
    virtual long getPos() = 0;
    virtual void put(char c) = 0;
    virtual void printf(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
    virtual void write(const void* data, int length) = 0;

    int32_t refs_ = 1;
};

// Reads a PDF reader stream the way the fuzz targets and benchmarks do: reset, up to limit
// bytes, close, as many times as asked; the byte count of the last pass.
#pragma once

#include <pdfreader/pdf_stream.h>

inline long DrainStream(PDFStream* stream, int passes, long limit) {
    long n = 0;
    for (int pass = 0; pass < passes; ++pass) {
        stream->Reset();
        for (n = 0; n < limit && stream->NextByte() >= 0; ++n) {
        }
        stream->Close();
    }
    return n;
}

// Fuzz target: the JPX decoder's boxes, headers, packets and code-block passes, and the
// ImageParams inspection, over one JP2 file or bare codestream.
#include "../imagepdf_heap.h"
#include "../pdf_drain.h"

#include <pdfreader/pdf_jpx.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzEngineHeap(16);   // a small heap keeps fuzzed images small enough to run fast
    if (size > (1 << 20)) return 0;
    PDFObject none;
    none.InitNull();
    auto* source = PDFNew<PDFMemoryStream>(data, 0, static_cast<long>(size), &none);
    auto* decoder = PDFNew<PDFJPXDecoder>(source);
    int32_t bits = 0, mode = 0;
    decoder->ImageParams(&bits, &mode);
    // Decoding is what is fuzzed: an image may be large, so only its start is read.
    DrainStream(decoder, 2, 1L << 20);
    PDFStreamRelease(decoder);
    return 0;
}

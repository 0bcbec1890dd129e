// Fuzz target: the JBIG2 decoder's segment reading and region decoding. The first two
// bytes give the length of the globals stream that follows; the rest is the page stream.
#include "../imagepdf_heap.h"
#include "../pdf_drain.h"

#include <pdfreader/pdf_jbig2.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzEngineHeap();
    if (size < 2 || size > (1 << 20)) return 0;
    size_t globals_size = static_cast<size_t>(data[0] << 8 | data[1]);
    if (globals_size > size - 2) globals_size = size - 2;
    PDFObject none;
    none.InitNull();
    auto* globals_base = PDFNew<PDFMemoryStream>(data + 2, 0, static_cast<long>(globals_size), &none);
    PDFObject globals;
    globals.InitStream(globals_base);
    none.InitNull();
    auto* page = PDFNew<PDFMemoryStream>(data + 2 + globals_size, 0, static_cast<long>(size - 2 - globals_size), &none);
    auto* decoder = PDFNew<PDFJBIG2Decoder>(page, &globals);
    globals.Free();
    // Decoding is what is fuzzed: a page may be tens of megabytes, so only its start is read.
    DrainStream(decoder, 2, 1L << 20);
    PDFStreamRelease(decoder);
    return 0;
}

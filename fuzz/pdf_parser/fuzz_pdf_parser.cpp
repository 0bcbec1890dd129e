// Fuzz target: the PDF tokenizer and object parser over a memory block, with streams
// allowed and no table (as a cross-reference section is read).
#include "../imagepdf_heap.h"

#include <pdfreader/pdf_xref.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzEngineHeap();
    if (size > (1 << 20)) return 0;
    auto* base = PDFNew<PDFMemoryStream>(data, 0, static_cast<long>(size), nullptr);
    auto* tokenizer = PDFNew<PDFTokenizer>(nullptr, base);
    auto* parser = PDFNew<PDFObjectParser>(nullptr, tokenizer, true);
    for (int i = 0; i < 10000; ++i) {
        PDFObject o;
        parser->NextObject(&o);
        bool end = o.IsEOF();
        if (o.IsStream()) {
            PDFStream* s = o.GetStream();
            s->Reset();
            for (int n = 0; n < (1 << 20) && s->NextByte() >= 0; ++n) {
            }
        }
        o.Free();
        if (end) break;
    }
    PDFDelete(parser);
    return 0;
}

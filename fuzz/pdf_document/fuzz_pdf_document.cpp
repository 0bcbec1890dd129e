// Fuzz target: a whole PDF file opened through its cross-reference data (or the rebuild),
// every object fetched and every stream decoded.
#include "../imagepdf_heap.h"

#include <pdfreader/pdf_xref.h>

#include <cstdint>

// Opens the input through the cross-reference table, then fetches up to 5000 entries, draining and
// closing each stream before its object is freed. The catalog and document information follow, and
// the table is deleted before its base stream is released.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzEngineHeap();
    if (size > (1 << 20)) return 0;
    auto* base = PDFNew<PDFMemoryStream>(data, 0, static_cast<long>(size), nullptr);
    auto* xref = PDFNew<PDFXRef>(base);
    if (xref->IsOk()) {
        int32_t n = xref->Size() < 5000 ? xref->Size() : 5000;
        for (int32_t i = 0; i < n; ++i) {
            const PDFXRefEntry* e = xref->Entry(i);
            PDFObject o;
            // Objects inside object streams have generation 0 by the PDF format, so the entry's
            // own field is not used for them.
            xref->Fetch(i, e->type == kPDFEntryCompressed ? 0 : e->generation, &o);
            if (o.IsStream()) {
                PDFStream* s = o.GetStream();
                s->Reset();
                for (int k = 0; k < (1 << 22) && s->NextByte() >= 0; ++k) {
                }
                s->Close();
            }
            o.Free();
        }
        PDFObject catalog;
        xref->Catalog(&catalog)->Free();
        xref->DocInfo(&catalog)->Free();
    }
    PDFDelete(xref);
    PDFStreamRelease(base);
    return 0;
}

// Fuzz target: each decode filter and the predictors. The first byte picks a filter and
// its parameters from a table; the rest is the encoded data.
#include "../imagepdf_heap.h"

#include <pdfreader/pdf_xref.h>

#include <cstdint>
#include <cstring>

namespace {

// Turns a table entry into a parsed dictionary, hangs it on a memory stream over the remaining
// input, and lets the reader build the filter chain from it. The chain is then drained twice, with
// peeks mixed into the reads.
const char* const kFilters[] = {
    "/Filter /AHx",
    "/Filter /A85",
    "/Filter /LZW",
    "/Filter /LZW /DecodeParms << /EarlyChange 0 /Predictor 2 /Colors 3 /Columns 7 /BitsPerComponent 4 >>",
    "/Filter /RL",
    "/Filter /Fl",
    "/Filter /Fl /DecodeParms << /Predictor 12 /Colors 3 /Columns 5 >>",
    "/Filter /Fl /DecodeParms << /Predictor 2 /Colors 2 /Columns 9 /BitsPerComponent 16 >>",
    "/Filter /Fl /DecodeParms << /Predictor 2 /Columns 33 /BitsPerComponent 1 >>",
    "/Filter /DCT",
    "/Filter /CCF /DecodeParms << /K -1 /Columns 64 /Rows 16 /EndOfBlock false >>",
    "/Filter /CCF /DecodeParms << /K 0 /Columns 40 /EndOfLine true >>",
    "/Filter /CCF /DecodeParms << /K 4 /Columns 33 /EndOfLine true /EncodedByteAlign true >>",
    "/Filter /CCF /DecodeParms << /K -1 /Columns 3 /EncodedByteAlign true /BlackIs1 true >>",
    "/Filter [/AHx /Fl /RL]",
    "/Filter [/A85 /LZW] /DecodeParms [null << /Predictor 15 /Columns 4 >>]",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzEngineHeap();
    if (size < 1 || size > (1 << 20)) return 0;
    // The remainder keeps any byte in range: with 16 entries, 19 picks index 3, LZW with
    // parameters. Adding or reordering entries changes what existing inputs select.
    const char* entries = kFilters[data[0] % (sizeof(kFilters) / sizeof(kFilters[0]))];
    char text[256];
    // The wrapper adds six characters, so an entry over 249 would be cut and lose its closing
    // brackets.
    snprintf(text, sizeof(text), "<< %s >>", entries);
    auto* dict_source = PDFNew<PDFMemoryStream>(reinterpret_cast<const uint8_t*>(text), 0, static_cast<long>(strlen(text)), nullptr);
    auto* tokenizer = PDFNew<PDFTokenizer>(nullptr, dict_source);
    auto* parser = PDFNew<PDFObjectParser>(nullptr, tokenizer, false);
    PDFObject dict;
    parser->NextObject(&dict);
    PDFDelete(parser);
    auto* base = PDFNew<PDFMemoryStream>(data + 1, 0, static_cast<long>(size - 1), &dict);
    PDFStream* chain = PDFMakeFilters(base, base->Dict());
    // The second pass checks that Reset restarts the chain after an end or a capped read.
    for (int pass = 0; pass < 2; ++pass) {
        chain->Reset();
        // The cap bounds input that expands enormously.
        for (int n = 0; n < (1 << 22); ++n) {
            if (n % 7 == 3) chain->PeekByte();
            if (chain->NextByte() < 0) break;
        }
    }
    PDFStreamRelease(chain);
    return 0;
}

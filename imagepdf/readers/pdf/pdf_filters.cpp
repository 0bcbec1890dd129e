// The filter factory: the chain a stream dictionary's Filter and DecodeParms name.
#include "pdfreader/pdf_decoders.h"
#include "pdfreader/pdf_jbig2.h"
#include "pdfreader/pdf_jpx.h"

#include <klcommon/kl_engine.h>
#include <klcommon/kl_try.h>
#include <klimage/kl_error.h>

#include <cstring>

namespace {

// Falls back when params is null or not a dictionary, and when the key is absent or holds
// something other than an integer, so a malformed entry acts like a missing one. Freeing v comes
// last, once the value has been copied out of it.
int IntParam(PDFObject* params, const char* key, int fallback) {
    if (!params || !params->IsDict()) return fallback;
    PDFObject v;
    params->DictLookup(key, &v);
    int r = v.IsInt() ? v.GetInt() : fallback;
    v.Free();
    return r;
}

bool BoolParam(PDFObject* params, const char* key, bool fallback) {
    if (!params || !params->IsDict()) return fallback;
    PDFObject v;
    params->DictLookup(key, &v);
    bool r = v.IsBool() ? v.GetBool() : fallback;
    v.Free();
    return r;
}

// b is the short form of the name; null marks a filter that has none, and then only a is compared.
bool Is(const char* name, const char* a, const char* b) {
    return strcmp(name, a) == 0 || (b && strcmp(name, b) == 0);
}

// A predicted decoder with its predictor; null (decoder gone) when memory runs out.
template <typename T>
PDFStream* WithPredictor(T* decoder, PDFObject* params) {
    if (!decoder) return nullptr;
    if (!decoder->SetPredictor(IntParam(params, "Predictor", 1), IntParam(params, "Columns", 1),
                               IntParam(params, "Colors", 1), IntParam(params, "BitsPerComponent", 8))) {
        // On failure the source still belongs to PDFMakeFilter, which releases it when it gets
        // null back. The decoder is detached from it first so that deleting the decoder leaves it
        // alone.
        decoder->source_ = nullptr;
        PDFDelete(decoder);
        return nullptr;
    }
    return decoder;
}

}  // namespace

// Takes over source whatever happens: on success the new decoder holds it, on failure it is
// released here, so a caller that gets null must not touch source again.
PDFStream* PDFMakeFilter(const char* name, PDFStream* source, PDFObject* params) {
    PDFStream* made;
    if (Is(name, "ASCIIHexDecode", "AHx")) {
        made = PDFNew<PDFASCIIHexDecoder>(source);
    } else if (Is(name, "ASCII85Decode", "A85")) {
        made = PDFNew<PDFASCII85Decoder>(source);
    } else if (Is(name, "LZWDecode", "LZW")) {
        made = WithPredictor(PDFNew<PDFLZWDecoder>(source, IntParam(params, "EarlyChange", 1)), params);
    } else if (Is(name, "RunLengthDecode", "RL")) {
        made = PDFNew<PDFRunLengthDecoder>(source);
    } else if (Is(name, "CCITTFaxDecode", "CCF")) {
        PDFCCITTParams p;
        p.k = IntParam(params, "K", 0);
        p.end_of_line = BoolParam(params, "EndOfLine", false);
        p.byte_align = BoolParam(params, "EncodedByteAlign", false);
        // The same key falls back to 1 in WithPredictor; a fax row without Columns is 1728 pixels
        // wide.
        p.columns = IntParam(params, "Columns", 1728);
        p.rows = IntParam(params, "Rows", 0);
        p.end_of_block = BoolParam(params, "EndOfBlock", true);
        p.black_is_1 = BoolParam(params, "BlackIs1", false);
        made = PDFNew<PDFCCITTFaxDecoder>(source, p);
    } else if (Is(name, "DCTDecode", "DCT")) {
        made = PDFNew<PDFDCTDecoder>(source);
    } else if (Is(name, "FlateDecode", "Fl")) {
        made = WithPredictor(PDFNew<PDFFlateDecoder>(source), params);
    } else if (Is(name, "JBIG2Decode", nullptr)) {
        PDFObject globals;
        if (params && params->IsDict()) params->DictLookup("JBIG2Globals", &globals);
        else globals.InitNull();
        made = PDFNew<PDFJBIG2Decoder>(source, &globals);
        globals.Free();
    } else if (Is(name, "JPXDecode", nullptr)) {
        made = PDFNew<PDFJPXDecoder>(source);
    } else {
        // Unknown names: no decoder here, no data.
        made = PDFNew<PDFEndStream>(source);
    }
    if (!made) {
        KlSetLastError(-1);
        PDFStreamRelease(source);
    }
    return made;
}

// Each filter wraps the chain before it, so the array's first name reads the raw source and the
// last is the stream returned: [A85 Fl] gives Flate over ASCII85 over source. With no filter
// named, source comes back unchanged. Null means source is already released.
PDFStream* PDFMakeFilters(PDFStream* source, PDFDict* dict) {
    PDFStream* chain = source;
    if (!dict) return chain;
    PDFObject filter, params;
    dict->Lookup("Filter", &filter);
    // The short key counts only when the long one is null; the object is freed before the second
    // lookup reuses it.
    if (filter.IsNull()) {
        filter.Free();
        dict->Lookup("F", &filter);
    }
    dict->Lookup("DecodeParms", &params);
    if (params.IsNull()) {
        params.Free();
        dict->Lookup("DP", &params);
    }
    if (filter.IsName()) {
        // If params is an array here, the decoder's lookups find no dictionary and use their
        // defaults.
        chain = PDFMakeFilter(filter.GetName(), chain, &params);
    } else if (filter.IsArray() && filter.ArrayGetLength() > kPDFMaxFilters) {
        KlSetLastError(kKlErrorInvalid);
        chain = PDFNew<PDFEndStream>(chain);
        if (!chain) {
            KlSetLastError(-1);
            PDFStreamRelease(source);
        }
    } else if (filter.IsArray()) {
        // A null chain ends the loop, since the failed step has already released everything built
        // so far.
        for (int i = 0; chain && i < filter.ArrayGetLength(); ++i) {
            PDFObject name, p;
            filter.ArrayGet(i, &name);
            // Parameters pair with filters by index; when params is not an array, each filter gets
            // null and so its defaults.
            if (params.IsArray()) params.ArrayGet(i, &p);
            else p.InitNull();
            if (name.IsName()) {
                chain = PDFMakeFilter(name.GetName(), chain, &p);
            } else {
                // An entry that is not a name ends the data at this point, yet later names are
                // still wrapped around it.
                PDFStream* end = PDFNew<PDFEndStream>(chain);
                if (!end) {
                    KlSetLastError(-1);
                    PDFStreamRelease(chain);
                }
                chain = end;
            }
            name.Free();
            p.Free();
        }
    }
    filter.Free();
    params.Free();
    return chain;
}

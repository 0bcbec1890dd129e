// The object model's reads that resolve references, through the document's cross-reference
// table (the PDF reader's): apart from the rest of the model, so that a user of objects
// that fetches nothing (a decoder and its host) links no part of the reader it does not use.
#include "pdf4/pdf_object.h"

#include <pdfreader/pdf_xref.h>

PDFObject* PDFObject::Fetch(PDFXRef* xref, PDFObject* to) const {
    if (kind == kPDFRef && xref) return xref->Fetch(ref.num, ref.gen, to);
    return Copy(to);
}

PDFObject* PDFObject::ArrayGet(int i, PDFObject* to) const { return array->Get(i, to); }

PDFObject* PDFObject::DictLookup(const char* key, PDFObject* to) const { return dict->Lookup(key, to); }

PDFObject* PDFObject::DictGetVal(int i, PDFObject* to) const { return dict->GetVal(i, to); }

PDFObject* PDFArray::Get(int i, PDFObject* to) const {
    if (i < 0 || i >= count_) return to->InitNull();
    return elements_[i].Fetch(xref_, to);
}

PDFObject* PDFDict::Lookup(const char* key, PDFObject* to) const {
    const PDFDictEntry* e = Find(key);
    return e ? e->value.Fetch(xref_, to) : to->InitNull();
}

bool PDFDict::LookupInt(const char* key, const char* alternative, int32_t* value) const {
    PDFObject o;
    Lookup(key, &o);
    if (o.IsNull() && alternative) Lookup(alternative, &o);
    bool ok = o.IsInt();
    if (ok) *value = o.integer;
    o.Free();
    return ok;
}

PDFObject* PDFDict::GetVal(int i, PDFObject* to) const { return entries_[i].value.Fetch(xref_, to); }

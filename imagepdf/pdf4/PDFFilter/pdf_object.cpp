// The PDF object model (see pdf_object.h): ownership of object values, array and
// dictionary growth, lookups from the last entry, and the debug dump.
#include "pdf4/pdf_object.h"

#include <pdfreader/pdf_stream.h>

#include <klcommon/kl_engine.h>
#include <klcommon/kl_try.h>

#include <cstring>

namespace {

void SetError(int32_t code) {
    KlLastError = code;
    KlErrorHook();
}

// Indexed by the kind number, so the order here must match the kind values. PDFKindName sends
// numbers outside the range to "none" instead of reading past the table.
const char* const kKindNames[] = {"boolean", "integer", "real", "string", "name", "null", "array",
                                  "dictionary", "stream", "ref", "cmd", "error", "eof", "none"};

// Every piece of the dump goes through one 64-byte buffer.
template <typename... Args>
void Dump(FILE* out, const char* format, Args... args) {
    // snprintf cuts a piece at 63 characters plus the terminator, so a long name is shown
    // shortened.
    char buffer[64];
    snprintf(buffer, sizeof(buffer), format, args...);
    fputs(buffer, out);
}

}  // namespace

// The caller owns the copy and frees it with PDFFree. Exactly n bytes are taken, so text needs
// that many readable bytes but no terminator; a negative n gives an empty string.
char* PDFCopyStringN(const char* text, int n) {
    if (n < 0) n = 0;
    char* copy = static_cast<char*>(PDFMalloc(n + 1));
    if (!copy) {
        SetError(-1);
        return nullptr;
    }
    memcpy(copy, text, static_cast<size_t>(n));
    copy[n] = '\0';
    return copy;
}

const char* PDFKindName(int32_t kind) { return kind >= 0 && kind <= kPDFNone ? kKindNames[kind] : "none"; }

// ---- PDFObject ----

PDFObject* PDFObject::InitName(const char* text) {
    real = 0;
    name = PDFCopyString(text);
    // Without memory for the text the object becomes none, so that a later Free or print does not
    // use a null name.
    kind = name ? kPDFName : kPDFNone;
    return this;
}
PDFObject* PDFObject::InitCmd(const char* text) {
    real = 0;
    name = PDFCopyString(text);
    kind = name ? kPDFCmd : kPDFNone;
    return this;
}
PDFObject* PDFObject::InitNewArray(PDFXRef* xref) {
    real = 0;
    array = PDFNew<PDFArray>(xref);
    kind = array ? kPDFArray : kPDFNone;
    if (!array) SetError(-1);
    return this;
}
PDFObject* PDFObject::InitNewDict(PDFXRef* xref) {
    real = 0;
    dict = PDFNew<PDFDict>(xref);
    kind = dict ? kPDFDict : kPDFNone;
    if (!dict) SetError(-1);
    return this;
}
// The dictionary is shared: its count goes up here because Free takes one off again, and the
// caller keeps its own reference.
PDFObject* PDFObject::InitDict(PDFDict* shared) {
    kind = kPDFDict;
    real = 0;
    dict = shared;
    dict->IncRef();
    return this;
}
// Unlike InitDict this raises no count: the object takes over the caller's reference, and Free
// hands it to PDFStreamRelease.
PDFObject* PDFObject::InitStream(PDFStream* s) {
    kind = kPDFStream;
    real = 0;
    stream = s;
    return this;
}

bool PDFObject::IsName(const char* text) const { return kind == kPDFName && strcmp(name, text) == 0; }
bool PDFObject::IsDict(const char* type) const { return kind == kPDFDict && dict->Is(type); }
bool PDFObject::IsStream(const char* type) const {
    return kind == kPDFStream && stream->Dict() && stream->Dict()->Is(type);
}

// Text belongs to this object alone and goes at once; arrays and dictionaries go with their last
// reference. The object ends as none, so a second Free does nothing. The Init methods above
// overwrite without freeing, so a value already held must be freed before them.
void PDFObject::Free() {
    switch (kind) {
    case kPDFString:
        PDFDelete(string);
        break;
    case kPDFName:
    case kPDFCmd:
        PDFFree(name);
        break;
    case kPDFArray:
        if (array->DecRef() == 0) PDFDelete(array);
        break;
    case kPDFDict:
        if (dict->DecRef() == 0) PDFDelete(dict);
        break;
    case kPDFStream:
        PDFStreamRelease(stream);
        break;
    default:
        break;
    }
    InitNone();
}

// The bitwise copy comes first, then the kinds that own something are put right: text is
// duplicated and shared values gain a reference. What the target held before is overwritten, not
// freed. Afterwards both objects need their own Free.
PDFObject* PDFObject::Copy(PDFObject* to) const {
    *to = *this;
    switch (kind) {
    case kPDFString:
        to->string = PDFNew<PDFString>(*string);
        if (!to->string) to->InitNone();
        break;
    case kPDFName:
    case kPDFCmd:
        to->name = PDFCopyString(name);
        if (!to->name) to->InitNone();
        break;
    case kPDFArray:
        array->IncRef();
        break;
    case kPDFDict:
        dict->IncRef();
        break;
    case kPDFStream:
        ++stream->refs_;
        break;
    default:
        break;
    }
    return to;
}

// No text is duplicated and no count raised, so both objects hold the same value and just one of
// them may be freed.
void PDFObject::ShallowCopyTo(PDFObject* to) const { memcpy(static_cast<void*>(to), this, sizeof(*this)); }

// The calls from here to DictGetValNF go through the pointer without looking at kind, so the
// object must already be an array or a dictionary to match.
int PDFObject::ArrayGetLength() const { return array->GetLength(); }
void PDFObject::ArrayAdd(PDFObject* element) { array->Add(element); }
PDFObject* PDFObject::ArrayGetNF(int i, PDFObject* to) const { return array->GetNF(i, to); }
int PDFObject::DictGetLength() const { return dict->GetLength(); }
void PDFObject::DictAdd(char* key, PDFObject* value) { dict->Add(key, value); }
void PDFObject::DictSet(const char* key, PDFObject* value) { dict->Set(key, value); }
PDFObject* PDFObject::DictLookupNF(const char* key, PDFObject* to) const { return dict->LookupNF(key, to); }
const char* PDFObject::DictGetKey(int i) const { return dict->GetKey(i); }
PDFObject* PDFObject::DictGetValNF(int i, PDFObject* to) const { return dict->GetValNF(i, to); }

void PDFObject::StreamReset() { stream->Reset(); }
long PDFObject::StreamGetPos() { return stream->Tell(); }
PDFDict* PDFObject::StreamGetDict() { return stream->Dict(); }

// Nested arrays and dictionaries are printed by recursion. A reference is shown as its two numbers
// and not followed, so a cycle made through references cannot loop here.
void PDFObject::print(FILE* out) const {
    switch (kind) {
    case kPDFBool: Dump(out, "%s", boolean ? "true" : "false"); break;
    case kPDFInt: Dump(out, "%d", integer); break;
    case kPDFReal: Dump(out, "%g", real); break;
    case kPDFString:
        fputc('(', out);
        // Written by length and not through Dump, so zero bytes and long strings come out whole.
        fwrite(string->Text(), 1, static_cast<size_t>(string->Length()), out);
        fputc(')', out);
        break;
    case kPDFName: Dump(out, "/%s", name); break;
    case kPDFNull: Dump(out, "null"); break;
    case kPDFArray:
        fputc('[', out);
        for (int i = 0; i < array->count_; ++i) {
            if (i > 0) fputc(' ', out);
            array->elements_[i].print(out);
        }
        fputc(']', out);
        break;
    case kPDFDict:
        fputs("<<", out);
        for (int i = 0; i < dict->count_; ++i) {
            Dump(out, " /%s ", dict->entries_[i].key);
            dict->entries_[i].value.print(out);
        }
        fputs(">>", out);
        break;
    case kPDFStream: Dump(out, "<stream>"); break;
    case kPDFRef: Dump(out, "%d %d R", ref.num, ref.gen); break;
    case kPDFCmd: Dump(out, "%s", name); break;
    case kPDFError: Dump(out, "<error>"); break;
    case kPDFEOF: Dump(out, "<EOF>"); break;
    default: Dump(out, "<none>"); break;
    }
}

// ---- PDFArray ----

PDFArray::PDFArray(PDFXRef* xref) : xref_(xref), elements_(nullptr), capacity_(0), count_(0), refs_(1) {}
PDFArray::~PDFArray() {
    for (int i = 0; i < count_; ++i) elements_[i].Free();
    PDFFree(elements_);
}
// Takes over the element's value by a bitwise copy, so the caller must not free it afterwards,
// even when growing fails. Capacity goes 0, 8, 16, 32: the ninth element causes the second
// allocation.
void PDFArray::Add(PDFObject* element) {
    if (count_ == capacity_) {
        int grown = capacity_ == 0 ? 8 : capacity_ * 2;
        auto* block = static_cast<PDFObject*>(PDFReallocN(elements_, grown, sizeof(PDFObject)));
        if (!block) {
            SetError(16);
            element->Free();   // the array took it over
            return;
        }
        elements_ = block;
        capacity_ = grown;
    }
    elements_[count_++] = *element;
}
PDFObject* PDFArray::GetNF(int i, PDFObject* to) const {
    // A bad index gives a null object, not an error. A good one gives a copy that the caller
    // frees, with a reference left unresolved.
    if (i < 0 || i >= count_) return to->InitNull();
    return elements_[i].Copy(to);
}
// References are not resolved, so an element that refers to a string gives false. The output
// string changes only on success.
bool PDFArray::GetString(int i, PDFString* out) const {
    if (i < 0 || i >= count_ || !elements_[i].IsString()) return false;
    const PDFString* s = elements_[i].string;
    out->Clear();
    out->Append(*s);
    return true;
}

// ---- PDFDict ----

PDFDict::PDFDict(PDFXRef* xref) : xref_(xref), entries_(nullptr), capacity_(0), count_(0), refs_(1) {}
PDFDict::~PDFDict() {
    for (int i = 0; i < count_; ++i) {
        PDFFree(entries_[i].key);
        entries_[i].value.Free();
    }
    PDFFree(entries_);
}
// Takes over the value and the key, which PDFFree must be able to release. Equal keys are not
// looked for, so duplicates can build up; Set is the call that replaces.
void PDFDict::Add(char* key, PDFObject* value) {
    if (count_ == capacity_) {
        int grown = capacity_ == 0 ? 8 : capacity_ * 2;
        auto* block = static_cast<PDFDictEntry*>(PDFReallocN(entries_, grown, sizeof(PDFDictEntry)));
        if (!block) {
            SetError(-1);
            PDFFree(key);
            value->Free();
            return;
        }
        entries_ = block;
        capacity_ = grown;
    }
    entries_[count_].key = key;
    entries_[count_].value = *value;
    ++count_;
}
// Searching backwards makes the latest of equal keys win: after adding A with 1 and then A with 2,
// lookups give 2. The result points into the entry block and goes stale when Add grows it.
const PDFDictEntry* PDFDict::Find(const char* key) const {
    for (int i = count_ - 1; i >= 0; --i)
        if (strcmp(entries_[i].key, key) == 0) return &entries_[i];
    return nullptr;
}
// The value is taken over on every path: stored in the found entry, passed to Add with a copy of
// the key, or freed when that copy fails. The caller keeps its own key.
void PDFDict::Set(const char* key, PDFObject* value) {
    if (auto* e = const_cast<PDFDictEntry*>(Find(key))) {
        e->value.Free();
        e->value = *value;
        return;
    }
    char* copy = PDFCopyString(key);
    if (!copy) {
        value->Free();
        return;
    }
    Add(copy, value);
}
PDFObject* PDFDict::LookupNF(const char* key, PDFObject* to) const {
    const PDFDictEntry* e = Find(key);
    return e ? e->value.Copy(to) : to->InitNull();
}
// Returns the numbers without following them. A missing key and a direct value both give -1, -1,
// where LookupRefNum gives 0, so the two results need different tests.
PDFRefValue PDFDict::LookupRef(const char* key) const {
    const PDFDictEntry* e = Find(key);
    if (e && e->value.IsRef()) return e->value.ref;
    return {-1, -1};
}
int32_t PDFDict::LookupRefNum(const char* key) const {
    const PDFDictEntry* e = Find(key);
    return e && e->value.IsRef() ? e->value.ref.num : 0;
}
bool PDFDict::Is(const char* type) const {
    const PDFDictEntry* e = Find("Type");
    return e && e->value.IsName(type);
}
// On success the key and value belong to the caller, who must free both; on failure the outputs
// are untouched.
bool PDFDict::Remove(const char* key, char** key_out, PDFObject* value_out) {
    for (int i = 0; i < count_; ++i) {
        if (strcmp(entries_[i].key, key) != 0) continue;
        *key_out = entries_[i].key;
        *value_out = entries_[i].value;
        // The last entry fills the gap, which changes the order: removing A from A, B, C leaves C,
        // B. Indexes taken before the call may no longer fit.
        entries_[i] = entries_[--count_];
        return true;
    }
    return false;
}
// Nested arrays and dictionaries are shared with the copy, not duplicated, so a change inside one
// shows in both. An entry whose key cannot be copied is left out.
PDFDict* PDFDict::Copy() const {
    PDFDict* d = PDFNew<PDFDict>(xref_);
    if (!d) {
        SetError(-1);
        return nullptr;
    }
    for (int i = 0; i < count_; ++i) {
        PDFObject v;
        char* key = PDFCopyString(entries_[i].key);
        entries_[i].value.Copy(&v);
        if (key) d->Add(key, &v);
        else v.Free();
    }
    return d;
}

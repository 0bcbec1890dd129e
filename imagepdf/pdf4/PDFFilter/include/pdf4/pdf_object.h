// The PDF object model: the tagged value PDFObject, reference-counted PDFArray and
// PDFDict (entries in insertion order, the last of a key wins) and the pass-throughs to
// a read document's cross-reference table and streams. Built by the PDF writer and the
// readers; all memory is the engine heap's (PDFMalloc and friends).
#pragma once

#include "pdf4/pdf_string.h"

#include <klcommon/kl_heap.h>

#include <new>

#include <cstdint>
#include <cstdio>

class PDFArray;
class PDFDict;
class PDFXRef;
class PDFStream;

enum PDFObjectKind : int32_t {
    kPDFBool = 0, kPDFInt = 1, kPDFReal = 2, kPDFString = 3, kPDFName = 4, kPDFNull = 5,
    kPDFArray = 6, kPDFDict = 7, kPDFStream = 8, kPDFRef = 9, kPDFCmd = 10, kPDFError = 11,
    kPDFEOF = 12, kPDFNone = 13,
};

// A heap copy of n bytes of text plus a NUL; null with last error -1.
char* PDFCopyStringN(const char* text, int n);
const char* PDFKindName(int32_t kind);

struct PDFRefValue {
    int32_t num;
    int32_t gen;
};

// A plain record: copying the bytes changes no ownership (use Copy for that).
struct PDFObject {
    int32_t kind;
    union {
        int32_t boolean;
        int32_t integer;
        double real;
        PDFString* string;
        char* name;
        PDFArray* array;
        PDFDict* dict;
        PDFStream* stream;
        PDFRefValue ref;
    };

    PDFObject* InitNone() { kind = kPDFNone; real = 0; return this; }
    PDFObject* InitBool(bool b) { kind = kPDFBool; real = 0; boolean = b; return this; }
    PDFObject* InitInt(int32_t i) { kind = kPDFInt; real = 0; integer = i; return this; }
    PDFObject* InitReal(double r) { kind = kPDFReal; real = r; return this; }
    PDFObject* InitString(PDFString* s) { kind = kPDFString; real = 0; string = s; return this; }
    PDFObject* InitNull() { kind = kPDFNull; real = 0; return this; }
    PDFObject* InitRef(int32_t num, int32_t gen) { kind = kPDFRef; ref = {num, gen}; return this; }
    PDFObject* InitError() { kind = kPDFError; real = 0; return this; }
    PDFObject* InitEOF() { kind = kPDFEOF; real = 0; return this; }
    // Copies the text; kind none (last error -1) when out of memory.
    PDFObject* InitName(const char* text);
    PDFObject* InitCmd(const char* text);
    PDFObject* InitNewArray(PDFXRef* xref);
    PDFObject* InitNewDict(PDFXRef* xref);
    PDFObject* InitDict(PDFDict* shared);
    PDFObject* InitStream(PDFStream* s);

    bool IsBool() const { return kind == kPDFBool; }
    bool IsInt() const { return kind == kPDFInt; }
    bool IsReal() const { return kind == kPDFReal; }
    bool IsNum() const { return kind == kPDFInt || kind == kPDFReal; }
    bool IsString() const { return kind == kPDFString; }
    bool IsName() const { return kind == kPDFName; }
    bool IsName(const char* text) const;
    bool IsNull() const { return kind == kPDFNull; }
    bool IsArray() const { return kind == kPDFArray; }
    bool IsDict() const { return kind == kPDFDict; }
    bool IsDict(const char* type) const;
    bool IsStream() const { return kind == kPDFStream; }
    bool IsStream(const char* type) const;
    bool IsRef() const { return kind == kPDFRef; }
    bool IsCmd() const { return kind == kPDFCmd; }
    bool IsError() const { return kind == kPDFError; }
    bool IsEOF() const { return kind == kPDFEOF; }
    bool IsNone() const { return kind == kPDFNone; }

    bool GetBool() const { return boolean != 0; }
    int32_t GetInt() const { return integer; }
    double GetReal() const { return real; }
    double GetNum() const { return kind == kPDFInt ? integer : real; }
    PDFString* GetString() const { return string; }
    const char* GetName() const { return name; }
    const char* GetCmd() const { return name; }
    PDFArray* GetArray() const { return array; }
    PDFDict* GetDict() const { return dict; }
    PDFStream* GetStream() const { return stream; }
    PDFRefValue GetRef() const { return ref; }
    int32_t GetRefNum() const { return ref.num; }
    int32_t GetRefGen() const { return ref.gen; }
    int32_t GetKind() const { return kind; }
    const char* GetKindName() const { return PDFKindName(kind); }

    void Free();
    PDFObject* Copy(PDFObject* to) const;
    PDFObject* Fetch(PDFXRef* xref, PDFObject* to) const;
    void ShallowCopyTo(PDFObject* to) const;   // bytes only, no ownership change
    void ClearValue() { real = 0; }

    // Array pass-throughs.
    int ArrayGetLength() const;
    void ArrayAdd(PDFObject* element);
    PDFObject* ArrayGet(int i, PDFObject* to) const;
    PDFObject* ArrayGetNF(int i, PDFObject* to) const;
    // Dictionary pass-throughs.
    int DictGetLength() const;
    void DictAdd(char* key, PDFObject* value);
    void DictSet(const char* key, PDFObject* value);
    PDFObject* DictLookup(const char* key, PDFObject* to) const;
    PDFObject* DictLookupNF(const char* key, PDFObject* to) const;
    const char* DictGetKey(int i) const;
    PDFObject* DictGetVal(int i, PDFObject* to) const;
    PDFObject* DictGetValNF(int i, PDFObject* to) const;

    // Stream pass-throughs (kind 8 only; the stream class is the reader's).
    void StreamReset();
    long StreamGetPos();
    PDFDict* StreamGetDict();

    // A readable dump (not the writer's form).
    void print(FILE* out) const;
};

class PDFArray {
public:
    explicit PDFArray(PDFXRef* xref);
    ~PDFArray();
    // Takes over what element owns; on growth failure last error 16 and nothing is added.
    void Add(PDFObject* element);
    PDFObject* Get(int i, PDFObject* to) const;
    PDFObject* GetNF(int i, PDFObject* to) const;
    bool GetString(int i, PDFString* out) const;
    int GetLength() const { return count_; }
    int IncRef() { return ++refs_; }
    int DecRef() { return --refs_; }

    PDFXRef* xref_;
    PDFObject* elements_;
    int32_t capacity_;
    int32_t count_;
    int32_t refs_;
};

struct PDFDictEntry {
    char* key;
    PDFObject value;
};

class PDFDict {
public:
    explicit PDFDict(PDFXRef* xref);
    ~PDFDict();
    // Takes over key (a PDFMalloc text) and value; on failure last error -1, key freed.
    void Add(char* key, PDFObject* value);
    void Set(const char* key, PDFObject* value);
    PDFObject* Lookup(const char* key, PDFObject* to) const;
    PDFObject* LookupNF(const char* key, PDFObject* to) const;
    // The integer of key, else of alternative; false when neither is an integer.
    bool LookupInt(const char* key, const char* alternative, int32_t* value) const;
    PDFRefValue LookupRef(const char* key) const;          // -1, -1 when absent
    int32_t LookupRefNum(const char* key) const;           // 0 when absent
    bool Is(const char* type) const;
    // Hands back the removed entry's key and value (the caller frees them); false when absent.
    bool Remove(const char* key, char** key_out, PDFObject* value_out);
    const char* GetKey(int i) const { return entries_[i].key; }
    PDFObject* GetVal(int i, PDFObject* to) const;
    PDFObject* GetValNF(int i, PDFObject* to) const { return entries_[i].value.Copy(to); }
    int GetLength() const { return count_; }
    PDFDict* Copy() const;
    int IncRef() { return ++refs_; }
    int DecRef() { return --refs_; }

    PDFXRef* xref_;
    PDFDictEntry* entries_;
    int32_t capacity_;
    int32_t count_;
    int32_t refs_;

private:
    const PDFDictEntry* Find(const char* key) const;
};

// The reader's cross-reference table (pdfreader/pdf_xref.h); the writer binds none.
class PDFXRef;

// Objects of the engine heap: placement on PDFMalloc, freed with PDFFree.
template <typename T, typename... Args>
T* PDFNew(Args&&... args) {
    void* p = PDFMalloc(static_cast<int>(sizeof(T)));
    return p ? new (p) T(static_cast<Args&&>(args)...) : nullptr;
}
template <typename T>
void PDFDelete(T* p) {
    if (!p) return;
    p->~T();
    PDFFree(p);
}

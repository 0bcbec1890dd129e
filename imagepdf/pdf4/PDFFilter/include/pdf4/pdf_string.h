// PDFString, the PDF code's growable byte string (23 bytes inline, longer texts on the
// engine heap), with PDF-name encoding and the "{0:d}"-style formatter that builds
// object names and content-stream operators. Used by the object model and the writer.
#pragma once

#include <cstdarg>
#include <cstdint>

class PDFString {
public:
    PDFString() { InitEmpty(); }
    PDFString(const char* text, int n);
    explicit PDFString(const char* text);
    PDFString(const PDFString& other);
    PDFString(const PDFString& a, const PDFString& b);            // joined
    PDFString(const PDFString& other, int start, int length);     // part
    PDFString& operator=(const PDFString&) = delete;
    ~PDFString();

    // A heap string holding value in decimal; null when out of memory.
    static PDFString* NewInteger(int32_t value);
    // A heap string with the formatted text; null when out of memory.
    static PDFString* NewFormat(const char* format, ...);

    void InitEmpty();
    int Length() const { return length_; }
    const char* Text() const { return data_; }
    char At(int i) const { return data_[i]; }
    void SetAt(int i, char c) { data_[i] = c; }
    // False (string unchanged, last error -1) when the heap refuses.
    bool Resize(int n);
    void Clear() { Resize(0); }
    void Delete(int start, int n);
    void Insert(int position, const char* text, int n = -1);
    void Insert(int position, const PDFString& other) { Insert(position, other.data_, other.length_); }
    void InsertChar(int position, char c) { Insert(position, &c, 1); }
    bool Append(const char* text, int n = -1);
    bool Append(const PDFString& other) { return Append(other.data_, other.length_); }
    bool AppendChar(char c) { return Append(&c, 1); }
    void Assign(const char* a, int na, const char* b, int nb);
    int Compare(const PDFString& other) const;
    int Compare(const char* text) const;
    int CompareN(const PDFString& other, int n) const;
    int CompareN(const char* text, int n) const;
    bool IsUnicode() const;    // starts FE FF
    void ToLower();
    void ToUpper();
    // A new string: bytes outside "!".."~" and ()<>[]{}/%# as "#xx"; with digit_prefix
    // a leading digit gets an "f" in front.
    PDFString* EncodeName(bool digit_prefix) const;
    // Appends the formatted text; false when the table of arguments cannot be made.
    bool Format(const char* format, ...);
    bool FormatV(const char* format, va_list args);

    // Heap capacity for a length (24 inline up to 23).
    static int CapacityFor(int length);

    char inline_[24];
    int32_t length_;
    char* data_;
};

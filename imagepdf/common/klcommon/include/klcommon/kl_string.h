// KlString, the engine's text: reference-counted UTF-16 code units with copy-on-write
// sharing and a cached 8-bit copy for the porting layer's byte-string calls. Fed by the
// image-to-PDF driver, the image library and the readers; all memory is KlHeap's.
#pragma once

#include <cstdint>
#include <type_traits>

struct KlStringData {
    int32_t refs;
    uint16_t* units;          // capacity units, or null
    char* ascii;              // 8-bit copy built on demand, or null
    int32_t length;
    uint32_t capacity : 30;
    uint32_t ascii_stale : 1;
    uint32_t unused : 1;
};

// A handle; the functions below work on the handle they are called on. Handles are
// plain records (no constructor) so that they can sit in engine records and on task
// stacks that a long jump leaves; each Init... is balanced by Release.
class KlString {
public:
    // ---- construction ----
    void InitEmpty();
    void InitCopy(const KlString& other);
    void InitFromAscii(const char* text);
    void InitFromAscii(const char* text, int max_length);   // negative: no maximum
    void InitWithCapacity(int n);
    void InitFromUnit(uint16_t unit);
    void InitFromUnits(const uint16_t* units, int count);
    void InitFromNumber(int64_t value, int base);
    void InitFromDouble(double value, char conversion, int precision);

    // ---- release ----
    void Release();
    void ReleaseAndClear();
    void Destroy();

    // ---- assignment ----
    void Assign(const KlString& other);
    void SetUnits(const uint16_t* units, int count);
    void SetAscii(const char* text, int n = -1);
    void Fill(uint16_t unit, int n = -1);
    void SetNumber(int64_t value, int base);
    void SetDouble(double value, char conversion, int precision);

    // ---- access ----
    int Length() const { return d_ ? d_->length : 0; }
    bool IsNull() const { return !d_ || !d_->units; }
    bool IsEmpty() const { return Length() == 0; }
    const uint16_t* Units() const { return d_ ? d_->units : nullptr; }
    uint16_t At(int i) const { return i >= 0 && i < Length() ? d_->units[i] : 0; }
    int Capacity() const { return d_ ? static_cast<int>(d_->capacity) : 0; }
    int RefCount() const { return d_ ? d_->refs : 0; }
    void SetAt(int i, uint16_t unit);
    const char* ToAscii();
    uint32_t Hash();
    // Units above 255 become 0; a 0 ends the copy when there is room. Units copied.
    int CopyTo16(uint16_t* out, int size) const;

    // ---- editing ----
    bool SetLength(int n);
    void Truncate(int n);
    void Detach();
    void Extend(int n);                       // n zero units more
    void AppendByte(char c);
    void AppendChar(uint16_t unit);
    void Append(const KlString& other);
    void Insert(int i, const uint16_t* units, int n);
    void Insert(int i, const KlString& other);
    void InsertChar(int i, uint16_t unit);
    void Prepend(const KlString& other);
    void PrependChar(uint16_t unit);
    void PrependByte(char c);
    void Remove(int i, int n);
    void Replace(int i, int n, const uint16_t* units, int m);
    void Replace(int i, int n, const KlString& other);

    // ---- derived strings (new handles) ----
    KlString Left(int n) const;
    KlString Right(int n) const;
    KlString Mid(int start, int n) const;
    KlString Upper() const;
    KlString Lower() const;
    KlString Trimmed() const;
    KlString Simplified() const;
    KlString PadLeft(int width, uint16_t fill, bool cut) const;
    KlString PadRight(int width, uint16_t fill, bool cut) const;

    // ---- comparison ----
    int Compare(const KlString& other) const;
    int Compare(const char* text) const;
    bool Equals(const KlString& other) const;
    bool Equals(const char* text) const;
    bool StartsWith(const KlString& prefix) const;
    int CompareNoCase(const KlString& other, int n) const;

    // ---- search: index or -1; negative from counts from the end ----
    int Find(const KlString& pattern, int from = 0, bool case_sensitive = true) const;
    int Find(const char* text, int from = 0, bool case_sensitive = true) const;
    int FindChar(uint16_t unit, int from = 0, bool case_sensitive = true) const;
    int FindRev(const KlString& pattern, int from = -1, bool case_sensitive = true) const;
    int FindWord(const KlString& pattern, int from = 0, bool case_sensitive = true) const;
    int FindWordRev(const KlString& pattern, int from = -1, bool case_sensitive = true) const;
    int Count(const KlString& pattern, bool case_sensitive = true) const;
    int Count(const char* text, bool case_sensitive = true) const;

    // ---- formatting: replaces the lowest "%digit" placeholder ----
    KlString Arg(const KlString& r, int width = 0) const;
    KlString Arg(const char* text, int width = 0) const;
    KlString ArgChar(uint16_t unit, int width = 0) const;
    KlString ArgNumber(int64_t value, int width = 0, int base = 10) const;
    KlString ArgDouble(double value, int width = 0, char conversion = 'g', int precision = -1) const;

    // ---- characters ----
    static int Category(uint16_t unit);
    static bool IsSpace(uint16_t unit);

    KlStringData* d_;
};

bool operator<(const KlString& a, const KlString& b);
bool operator==(const KlString& a, const KlString& b);

// Handles sit in frames that engine throws leave by long jumps.
static_assert(std::is_trivially_destructible_v<KlString>);

// Forgets the shared empty string (the engine reset frees all heap memory at once).
void KlStringResetShared();

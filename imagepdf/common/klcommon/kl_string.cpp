// KlString (see kl_string.h): shared UTF-16 records with copy-on-write, the two growth
// rules, search, comparison and argument substitution. Fed by the driver, the image
// library and the readers; takes its memory from KlHeap.
#include "klcommon/kl_string.h"

#include "klcommon/kl_heap.h"
#include "klcommon/kl_math.h"
#include "klcommon/kl_try.h"

#include <cstdio>
#include <cstring>

namespace {

// One record shared by the empty strings made through SharedEmpty. This pointer holds no count of
// its own, so the record goes away with its last user and is made again on demand.
KlStringData* g_empty = nullptr;

// Unicode general categories of the Latin-1 units, by ranges (first unit, category).
const struct { uint8_t first; uint8_t category; } kCategoryRanges[] = {
    {0x00, 10}, {0x20, 7},  {0x21, 26}, {0x24, 28}, {0x25, 26}, {0x28, 22}, {0x29, 23},
    {0x2A, 26}, {0x2B, 27}, {0x2C, 26}, {0x2D, 21}, {0x2E, 26}, {0x30, 4},  {0x3A, 26},
    {0x3C, 27}, {0x3F, 26}, {0x41, 15}, {0x5B, 22}, {0x5C, 26}, {0x5D, 23}, {0x5E, 29},
    {0x5F, 20}, {0x60, 29}, {0x61, 16}, {0x7B, 22}, {0x7C, 27}, {0x7D, 23}, {0x7E, 27},
    {0x7F, 10}, {0xA0, 7},  {0xA1, 26}, {0xA2, 28}, {0xA6, 30}, {0xA8, 29}, {0xA9, 30},
    {0xAA, 16}, {0xAB, 24}, {0xAC, 27}, {0xAD, 21}, {0xAE, 30}, {0xAF, 29}, {0xB0, 30},
    {0xB1, 27}, {0xB2, 6},  {0xB4, 29}, {0xB5, 16}, {0xB6, 30}, {0xB7, 26}, {0xB8, 29},
    {0xB9, 6},  {0xBA, 16}, {0xBB, 25}, {0xBC, 6},  {0xBF, 26}, {0xC0, 15}, {0xD7, 27},
    {0xD8, 15}, {0xDF, 16}, {0xF7, 27}, {0xF8, 16},
};

// Word separators of the whole-word searches; the first four are kept as they stand,
// so tab and line feed do not separate words.
const uint16_t kSeparators[40] = {
    0x5B00, 0x0900, 0x0D0A, 0x000D, ' ', '~', '\\', '`', '!', '@', '#', '$', '%', '^',
    '&', '*', '(', ')', '-', '_', '+', '=', '|', '\\', '{', '}', '[', ']', ';', ':',
    '\'', '"', '<', '>', '?', ',', '.', '/', ']', 0x00A0,
};

bool IsSeparator(uint16_t u) {
    for (uint16_t s : kSeparators)
        if (s == u) return true;
    return false;
}

// Only units below 256 are folded, so case-insensitive compares and searches treat anything above
// Latin-1 as case-sensitive.
uint16_t LowerUnit(uint16_t u) { return (u >> 8) == 0 && KlIsUpper(u) ? static_cast<uint16_t>(u + 32) : u; }
uint16_t UpperUnit(uint16_t u) { return (u >> 8) == 0 ? static_cast<uint16_t>(KlToUpper(u)) : u; }

// Capacity counts units, not bytes. Failure to get the record itself ends in KlTerminate, so null
// comes back only when the unit buffer cannot be had; with capacity 0 there is no buffer to fail.
// The new record carries one reference, which belongs to the caller.
KlStringData* NewRecord(int capacity) {
    auto* d = static_cast<KlStringData*>(KlHeapAlloc(sizeof(KlStringData)));
    if (!d) KlTerminate();
    memset(d, 0, sizeof(*d));
    d->refs = 1;
    if (capacity > 0) {
        d->units = static_cast<uint16_t*>(KlHeapAlloc(capacity * 2));
        if (!d->units) {
            KlHeapFree(d);
            return nullptr;
        }
        d->capacity = static_cast<uint32_t>(capacity);
    }
    return d;
}

KlStringData* SharedEmpty() {
    if (!g_empty) {
        g_empty = NewRecord(0);
        g_empty->refs = 0;
    }
    ++g_empty->refs;
    return g_empty;
}

void Unref(KlStringData* d) {
    if (!d || --d->refs > 0) return;
    KlHeapFree(d->units);
    KlHeapFree(d->ascii);
    // Without this, SharedEmpty would hand out the freed record next time.
    if (d == g_empty) g_empty = nullptr;
    KlHeapFree(d);
}

// Growth rule of SetUnits: doubling from 4, so 3 gives 4, 5 gives 8 and 65 gives 128.
int PowerOfTwoAtLeast(int n) {
    int c = 4;
    while (c < n) c *= 2;
    return c;
}

// A temporary handle over a text widened unit by unit.
KlString Widen(const char* text) {
    KlString s;
    s.InitFromAscii(text);
    return s;
}

// With n at 0 neither pointer is read and the answer is true, so null buffers are fine there and
// an empty pattern matches.
bool UnitsEqual(const uint16_t* a, const uint16_t* b, int n, bool case_sensitive) {
    for (int i = 0; i < n; ++i)
        if (case_sensitive ? a[i] != b[i] : LowerUnit(a[i]) != LowerUnit(b[i])) return false;
    return true;
}

}  // namespace

// Drops the pointer without freeing the record. Strings still holding the old record keep their
// counts valid and free it as an ordinary one, while the next empty string gets a new record.
void KlStringResetShared() { g_empty = nullptr; }

// ---- construction ----

void KlString::InitEmpty() { d_ = SharedEmpty(); }
// Shares the record instead of copying units; a null source yields the shared empty record,
// whereas Assign passes the null on. Like the other Init methods it overwrites d_ without
// releasing it, so the handle must hold nothing yet.
void KlString::InitCopy(const KlString& other) {
    d_ = other.d_;
    if (d_) ++d_->refs;
    else InitEmpty();
}
void KlString::InitFromAscii(const char* text) { InitFromAscii(text, -1); }
void KlString::InitFromAscii(const char* text, int max_length) {
    InitEmpty();
    if (!text) return;
    int n = static_cast<int>(strlen(text));
    if (max_length >= 0 && n > max_length) n = max_length;
    SetAscii(text, n);
}
void KlString::InitWithCapacity(int n) {
    if (n <= 0) {
        InitEmpty();
        return;
    }
    d_ = NewRecord(n);
    if (!d_) KlTerminate();
}
void KlString::InitFromUnit(uint16_t unit) { InitFromUnits(&unit, 1); }
void KlString::InitFromUnits(const uint16_t* units, int count) {
    if (count <= 0) {
        InitEmpty();
        return;
    }
    d_ = NewRecord(count);
    if (!d_) KlTerminate();
    if (units) {
        memcpy(d_->units, units, static_cast<size_t>(count) * 2);
        d_->length = count;
    }
}
void KlString::InitFromNumber(int64_t value, int base) {
    InitEmpty();
    SetNumber(value, base);
}
void KlString::InitFromDouble(double value, char conversion, int precision) {
    InitEmpty();
    SetDouble(value, conversion, precision);
}

// ---- release ----

void KlString::Release() { Unref(d_); }
// Clearing d_ makes a second call harmless, since Unref ignores null; after plain Release the
// handle still points at a record that may be gone.
void KlString::ReleaseAndClear() {
    Unref(d_);
    d_ = nullptr;
}
void KlString::Destroy() { ReleaseAndClear(); }

// ---- assignment ----

void KlString::Assign(const KlString& other) {
    // Count first, release second: on self-assignment with a single reference the other order
    // would free the record being assigned.
    if (other.d_) ++other.d_->refs;
    Unref(d_);
    d_ = other.d_;
}

void KlString::SetUnits(const uint16_t* units, int count) {
    if (count <= 0) {
        Unref(d_);
        InitEmpty();
        return;
    }
    int cap = Capacity();
    // Write in place only as the sole owner, and only if the text fills at least a quarter of the
    // buffer or the buffer is minimal. With capacity 64, 16 units stay (4 * 16 = 64), while 15
    // move to a new record of 16, giving the surplus back.
    if (d_ && d_->refs == 1 && d_->units && cap >= count && (4 * count >= cap || cap <= 4)) {
        memmove(d_->units, units, static_cast<size_t>(count) * 2);
        d_->length = count;
        d_->ascii_stale = 1;
        return;
    }
    // The old record is released only after the copy, because units may point into it; if no
    // memory is found the string keeps its old text.
    KlStringData* n = NewRecord(PowerOfTwoAtLeast(count));
    if (!n) return;
    memcpy(n->units, units, static_cast<size_t>(count) * 2);
    n->length = count;
    Unref(d_);
    d_ = n;
}

void KlString::SetAscii(const char* text, int n) {
    if (!text) {
        Unref(d_);
        InitEmpty();
        return;
    }
    if (n < 0) n = static_cast<int>(strlen(text));
    if (n == 0) {
        Unref(d_);
        d_ = NewRecord(0);
        return;
    }
    uint16_t small[64] = {};
    uint16_t* wide = n <= 64 ? small : static_cast<uint16_t*>(KlHeapAlloc(n * 2));
    if (!wide) return;
    // Through uint8_t, byte 0xE9 becomes 0x00E9; a signed char widened directly would become
    // 0xFFE9.
    for (int i = 0; i < n; ++i) wide[i] = static_cast<uint8_t>(text[i]);
    SetUnits(wide, n);
    if (wide != small) KlHeapFree(wide);
}

void KlString::Fill(uint16_t unit, int n) {
    if (n < 0) n = Length();
    if (!SetLength(n)) return;
    for (int i = 0; i < n; ++i) d_->units[i] = unit;
}

void KlString::SetNumber(int64_t value, int base) {
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    if (base < 2 || base > 36) base = 10;
    // Base 2 is the longest case: 64 digits, a sign and the terminator make 66.
    char text[72];
    int p = sizeof(text);
    text[--p] = '\0';
    // Negated as unsigned, so the lowest int64_t, which has no positive counterpart, still gives
    // 2^63.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // At least one pass, so 0 prints as "0". Digits are written backwards from the end: -255 in
    // base 16 gives f, f, then the sign, read as -ff.
    do {
        text[--p] = kDigits[magnitude % static_cast<uint64_t>(base)];
        magnitude /= static_cast<uint64_t>(base);
    } while (magnitude);
    if (value < 0) text[--p] = '-';
    SetAscii(text + p);
}

void KlString::SetDouble(double value, char conversion, int precision) {
    char format[16];
    if (precision < 0) snprintf(format, sizeof(format), "%%l%c", conversion);
    else snprintf(format, sizeof(format), "%%.%dl%c", precision > 99 ? 99 : precision, conversion);
    if (!strchr("eEfFgG", conversion)) snprintf(format, sizeof(format), "%%g");
    // Room for the widest case: the largest double in %f has 309 digits, and sign, point and 99
    // decimals bring it to 410.
    char text[512];
    snprintf(text, sizeof(text), format, value);
    SetAscii(text);
}

// ---- access ----

void KlString::SetAt(int i, uint16_t unit) {
    if (i < 0) return;
    int old = Length();
    if (!d_ || d_->refs > 1 || i >= old) {
        if (!SetLength(i + 1 > old ? i + 1 : old)) return;
        for (int k = old; k < i; ++k) d_->units[k] = ' ';
    }
    d_->ascii_stale = 1;
    d_->units[i] = unit;
}

const char* KlString::ToAscii() {
    if (!d_ || !d_->units) return nullptr;
    // The cached copy belongs to the record, so the pointer lives until that record is freed or
    // ToAscii rebuilds it after a change. Code that writes units must set ascii_stale, or go
    // through SetLength, for this test to hold.
    if (d_->ascii && !d_->ascii_stale) return d_->ascii;
    KlHeapFree(d_->ascii);
    d_->ascii = static_cast<char*>(KlHeapAlloc(d_->length + 1));
    if (!d_->ascii) return nullptr;
    // Units above 255 turn into a zero byte, so the result can read as shorter than Length().
    for (int i = 0; i < d_->length; ++i)
        d_->ascii[i] = (d_->units[i] >> 8) == 0 ? static_cast<char>(d_->units[i]) : '\0';
    d_->ascii[d_->length] = '\0';
    d_->ascii_stale = 0;
    return d_->ascii;
}

uint32_t KlString::Hash() {
    const char* a = ToAscii();
    if (!a) return 0;
    uint32_t sum = 0;
    int n = Length();
    for (int i = 0; i < n; ++i) {
        int32_t b = static_cast<signed char>(a[i]);
        // Each term equals (b * 32) ^ (n - 1 - i). For "ab" that is 3104 ^ 1 = 3105 plus 3136 ^ 0
        // = 3136, in all 6241; "ba" gives the same sum, so equal hashes still need a comparison.
        sum += static_cast<uint32_t>(~((b * 32) ^ (i - n)));
    }
    return sum;
}

int KlString::CopyTo16(uint16_t* out, int size) const {
    int n = Length() < size ? Length() : size;
    for (int i = 0; i < n; ++i) out[i] = d_->units[i] > 255 ? 0 : d_->units[i];
    // Zero-terminated only if there is room: when Length() reaches size, the buffer is filled and
    // has no terminator.
    if (n < size) out[n] = 0;
    return n;
}

// ---- editing ----

bool KlString::SetLength(int n) {
    if (n < 0) n = 0;
    int cap = Capacity();
    // In place, units gained by growing keep whatever the buffer held; callers that lengthen a
    // string must fill them.
    if (d_ && d_->refs == 1 && d_->units && cap >= n) {
        d_->length = n;
        d_->ascii_stale = 1;
        return true;
    }
    int grown = cap;
    // Growth rule for edits: steps of 50 and at least one, so capacity 4 asked for 60 goes to 54,
    // then 104. A shared record of enough capacity also takes this path and grows by 50.
    do grown += 50;
    while (grown < n);
    KlStringData* fresh = NewRecord(grown);
    if (!fresh) return false;
    int keep = Length() < n ? Length() : n;
    if (keep) memcpy(fresh->units, d_->units, static_cast<size_t>(keep) * 2);
    memset(fresh->units + keep, 0, static_cast<size_t>(grown - keep) * 2);
    fresh->length = n;
    Unref(d_);
    d_ = fresh;
    return true;
}

void KlString::Truncate(int n) {
    if (n < Length()) SetLength(n);
}
void KlString::Detach() {
    if (d_ && d_->refs > 1) SetLength(Length());
}
void KlString::Extend(int n) {
    int old = Length();
    if (n > 0 && SetLength(old + n)) memset(d_->units + old, 0, static_cast<size_t>(n) * 2);
}
void KlString::AppendByte(char c) { AppendChar(static_cast<uint8_t>(c)); }
void KlString::AppendChar(uint16_t unit) { Insert(Length(), &unit, 1); }
void KlString::Append(const KlString& other) { Insert(Length(), other); }

void KlString::Insert(int i, const uint16_t* units, int n) {
    if (n <= 0 || i < 0 || !units) return;
    // Units out of this string's own buffer move during the resize: copy them aside.
    uint16_t small[32];
    uint16_t* source = const_cast<uint16_t*>(units);
    // Tested against capacity, not length. It also catches another string sharing this record, so
    // appending a string to itself works.
    bool aside = d_ && d_->units && units >= d_->units && units < d_->units + Capacity();
    if (aside) {
        source = n <= 32 ? small : static_cast<uint16_t*>(KlHeapAlloc(n * 2));
        if (!source) return;
        memcpy(source, units, static_cast<size_t>(n) * 2);
    }
    int old = Length();
    if (i < old) {
        if (SetLength(old + n)) {
            memmove(d_->units + i + n, d_->units + i, static_cast<size_t>(old - i) * 2);
            memcpy(d_->units + i, source, static_cast<size_t>(n) * 2);
        }
    } else if (SetLength(i + n)) {
        for (int k = old; k < i; ++k) d_->units[k] = ' ';
        memcpy(d_->units + i, source, static_cast<size_t>(n) * 2);
    }
    if (aside && source != small) KlHeapFree(source);
}
void KlString::Insert(int i, const KlString& other) { Insert(i, other.Units(), other.Length()); }
void KlString::InsertChar(int i, uint16_t unit) { Insert(i, &unit, 1); }
void KlString::Prepend(const KlString& other) { Insert(0, other); }
void KlString::PrependChar(uint16_t unit) { Insert(0, &unit, 1); }
void KlString::PrependByte(char c) { PrependChar(static_cast<uint8_t>(c)); }

void KlString::Remove(int i, int n) {
    int len = Length();
    if (i < 0 || n <= 0 || i >= len) return;
    if (i + n >= len) {
        Truncate(i);
        return;
    }
    Detach();
    memmove(d_->units + i, d_->units + i + n, static_cast<size_t>(len - i - n) * 2);
    SetLength(len - n);
}

void KlString::Replace(int i, int n, const uint16_t* units, int m) {
    if (n == m && i >= 0 && i + n <= Length()) {
        Detach();
        memmove(d_->units + i, units, static_cast<size_t>(m) * 2);
        d_->ascii_stale = 1;
        return;
    }
    // Remove shifts the buffer before Insert reads units, so for unequal lengths units must not
    // lie in this string's own buffer; the overload below takes care of that.
    Remove(i, n);
    Insert(i, units, m);
}
void KlString::Replace(int i, int n, const KlString& other) {
    KlString keep;   // the replacement may be this very string
    // If so, the extra reference makes the record shared, and the edits below go to a fresh one
    // and leave the replacement's units alone.
    keep.InitCopy(other);
    Replace(i, n, keep.Units(), keep.Length());
    keep.Release();
}

// ---- derived strings ----

KlString KlString::Mid(int start, int n) const {
    int len = Length();
    // A negative start is moved to 0 with n unchanged; a negative or too large n means the rest,
    // as in Mid(3, 10) of "hello", which gives "lo".
    if (start < 0) start = 0;
    if (n < 0 || start + n > len) n = len - start;
    KlString r;
    if (n <= 0) r.InitEmpty();
    else r.InitFromUnits(d_->units + start, n);
    return r;
}
// Mid reads a negative count as everything, so it is raised to 0 first.
KlString KlString::Left(int n) const { return Mid(0, n < 0 ? 0 : n); }
KlString KlString::Right(int n) const {
    int len = Length();
    if (n > len) n = len;
    return Mid(len - (n < 0 ? 0 : n), n < 0 ? 0 : n);
}
KlString KlString::Upper() const {
    // Mid copies the units into a record of its own, so writing straight into r leaves this string
    // alone.
    KlString r = Mid(0, -1);
    for (int i = 0; i < r.Length(); ++i) r.d_->units[i] = UpperUnit(r.d_->units[i]);
    return r;
}
KlString KlString::Lower() const {
    KlString r = Mid(0, -1);
    for (int i = 0; i < r.Length(); ++i) r.d_->units[i] = LowerUnit(r.d_->units[i]);
    return r;
}
KlString KlString::Trimmed() const {
    int len = Length(), b = 0, e = len;
    while (b < e && IsSpace(d_->units[b])) ++b;
    while (e > b && IsSpace(d_->units[e - 1])) --e;
    if (b == 0 && e == len) {
        KlString r;
        r.InitCopy(*this);
        return r;
    }
    return Mid(b, e - b);
}
KlString KlString::Simplified() const {
    KlString r;
    r.InitWithCapacity(Length());
    bool pending_space = false;
    for (int i = 0; i < Length(); ++i) {
        uint16_t u = d_->units[i];
        if (IsSpace(u)) {
            // The space is only noted here and written before the next non-space unit, so leading
            // and trailing runs vanish: "  a  b " gives "a b".
            pending_space = r.Length() > 0;
            continue;
        }
        if (pending_space) r.AppendChar(' ');
        pending_space = false;
        r.AppendChar(u);
    }
    return r;
}
KlString KlString::PadLeft(int width, uint16_t fill, bool cut) const {
    KlString r = Mid(0, -1);
    int pad = width - Length();
    if (pad > 0) {
        KlString f;
        f.InitEmpty();
        f.Fill(fill, pad);
        r.Prepend(f);
        f.Release();
    } else if (cut) {
        r.Truncate(width);
    }
    return r;
}
KlString KlString::PadRight(int width, uint16_t fill, bool cut) const {
    KlString r = Mid(0, -1);
    int pad = width - Length();
    for (int i = 0; i < pad; ++i) r.AppendChar(fill);
    if (pad < 0 && cut) r.Truncate(width);
    return r;
}

// ---- comparison ----

int KlString::Compare(const KlString& other) const {
    const uint16_t* a = Units();
    const uint16_t* b = other.Units();
    if (a == b) return 0;
    // A missing buffer sorts after any text; two missing ones were equal above.
    if (!a) return 1;
    if (!b) return -1;
    int la = Length(), lb = other.Length();
    int n = la < lb ? la : lb;
    for (int i = 0; i < n; ++i)
        if (a[i] != b[i]) return static_cast<int>(a[i]) - static_cast<int>(b[i]);
    if (la < lb) return -static_cast<int>(b[la]);
    if (lb < la) return static_cast<int>(a[lb]);
    return 0;
}
int KlString::Compare(const char* text) const {
    KlString t = Widen(text);
    int r = Compare(t);
    t.Release();
    return r;
}
bool KlString::Equals(const KlString& other) const {
    if (Length() != other.Length() || IsNull() != other.IsNull()) return false;
    return Length() == 0 || memcmp(Units(), other.Units(), static_cast<size_t>(Length()) * 2) == 0;
}
bool KlString::Equals(const char* text) const {
    KlString t = Widen(text);
    bool r = Equals(t);
    t.Release();
    return r;
}
bool KlString::StartsWith(const KlString& prefix) const {
    return prefix.Length() <= Length() && UnitsEqual(Units(), prefix.Units(), prefix.Length(), true);
}
int KlString::CompareNoCase(const KlString& other, int n) const {
    for (int i = 0; i < n; ++i) {
        int a = i < Length() ? LowerUnit(d_->units[i]) : 0;
        int b = i < other.Length() ? LowerUnit(other.d_->units[i]) : 0;
        if (a != b) return a - b;
        if (a == 0) return 0;
    }
    return 0;
}
bool operator<(const KlString& a, const KlString& b) { return a.Compare(b) < 0; }
bool operator==(const KlString& a, const KlString& b) { return a.Equals(b); }

// ---- search ----

int KlString::Find(const KlString& pattern, int from, bool cs) const {
    int len = Length(), pl = pattern.Length();
    // Negative positions count from the end: -1 in a string of 5 is 4. A from equal to the length
    // is allowed, and there an empty pattern still matches.
    if (from < 0) from += len;
    if (from < 0 || from > len) return -1;
    for (int i = from; i + pl <= len; ++i)
        if (UnitsEqual(d_->units + i, pattern.Units(), pl, cs)) return i;
    return -1;
}
int KlString::Find(const char* text, int from, bool cs) const {
    KlString t = Widen(text);
    int r = Find(t, from, cs);
    t.Release();
    return r;
}
int KlString::FindChar(uint16_t unit, int from, bool cs) const {
    KlString t;
    t.InitFromUnit(unit);
    int r = Find(t, from, cs);
    t.Release();
    return r;
}
int KlString::FindRev(const KlString& pattern, int from, bool cs) const {
    int len = Length(), pl = pattern.Length();
    if (from < 0) from += len;
    if (from < 0 || pl > len) return -1;
    int start = from < len - pl ? from : len - pl;
    for (int i = start; i >= 0; --i)
        if (UnitsEqual(d_->units + i, pattern.Units(), pl, cs)) return i;
    return -1;
}

static bool IsWholeWord(const KlString& s, int i, int n) {
    return (i == 0 || IsSeparator(s.At(i - 1))) && (i + n >= s.Length() || IsSeparator(s.At(i + n)));
}
int KlString::FindWord(const KlString& pattern, int from, bool cs) const {
    for (int i = Find(pattern, from, cs); i >= 0; i = Find(pattern, i + 1, cs))
        if (IsWholeWord(*this, i, pattern.Length())) return i;
    return -1;
}
int KlString::FindWordRev(const KlString& pattern, int from, bool cs) const {
    // At i = 0 the loop must stop by itself: from = -1 would mean the last unit and start the
    // search over.
    for (int i = FindRev(pattern, from, cs); i >= 0; i = i > 0 ? FindRev(pattern, i - 1, cs) : -1)
        if (IsWholeWord(*this, i, pattern.Length())) return i;
    return -1;
}
int KlString::Count(const KlString& pattern, bool cs) const {
    int pl = pattern.Length(), count = 0;
    if (pl == 0) return 0;
    // Moves one unit at a time, so overlaps count: "aa" occurs twice in "aaa".
    for (int i = 0; i + pl <= Length(); ++i)
        if (UnitsEqual(d_->units + i, pattern.Units(), pl, cs)) ++count;
    return count;
}
int KlString::Count(const char* text, bool cs) const {
    KlString t = Widen(text);
    int r = Count(t, cs);
    t.Release();
    return r;
}

// ---- formatting ----

KlString KlString::Arg(const KlString& r, int width) const {
    int best = -1;
    for (int i = 0; i + 1 < Length(); ++i) {
        uint16_t p = d_->units[i], digit = d_->units[i + 1];
        // Pick the lowest digit, and the leftmost on a tie. Just one digit is read, so %10 is %1
        // followed by 0. Chained calls fill markers in number order: "%2 of %1" with a, then b,
        // becomes "%2 of a", then "b of a".
        if (p == '%' && digit >= '0' && digit <= '9' && (best < 0 || digit < d_->units[best + 1])) best = i;
    }
    KlString padded = r.Mid(0, -1);
    // Positive width aligns right with spaces in front, negative aligns left; longer text is never
    // cut.
    int w = width < 0 ? -width : width;
    for (int pad = w - r.Length(); pad > 0; --pad) {
        if (width > 0) padded.PrependChar(' ');
        else padded.AppendChar(' ');
    }
    KlString out = Mid(0, -1);
    if (best < 0) {
        out.AppendChar(' ');
        out.Append(padded);
    } else {
        out.Replace(best, 2, padded);
    }
    padded.Release();
    return out;
}
KlString KlString::Arg(const char* text, int width) const {
    KlString t = Widen(text);
    KlString r = Arg(t, width);
    t.Release();
    return r;
}
KlString KlString::ArgChar(uint16_t unit, int width) const {
    KlString t;
    t.InitFromUnit(unit);
    KlString r = Arg(t, width);
    t.Release();
    return r;
}
KlString KlString::ArgNumber(int64_t value, int width, int base) const {
    KlString t;
    t.InitFromNumber(value, base);
    KlString r = Arg(t, width);
    t.Release();
    return r;
}
KlString KlString::ArgDouble(double value, int width, char conversion, int precision) const {
    KlString t;
    t.InitFromDouble(value, conversion, precision);
    KlString r = Arg(t, width);
    t.Release();
    return r;
}

// ---- characters ----

int KlString::Category(uint16_t unit) {
    if (unit > 255) return 15;
    int category = 10;
    // No early exit: the last range starting at or below the unit wins, so the table must stay in
    // ascending order. 0x62 passes 0x61 and gets 16.
    for (const auto& range : kCategoryRanges)
        if (unit >= range.first) category = range.category;
    return category;
}
bool KlString::IsSpace(uint16_t unit) {
    if ((unit >> 8) != 0) return false;
    int c = Category(unit);
    // Units 9 to 13 are tested by value because the table puts them in category 10 with the other
    // control units; 0x20 and 0xA0 pass through category 7.
    return (unit >= 9 && unit <= 13) || c == 7 || c == 8 || c == 9;
}

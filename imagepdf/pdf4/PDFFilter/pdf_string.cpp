// PDFString (see pdf_string.h): the inline/heap buffer rule, editing, name encoding and
// the formatter. Arguments of the formatter are read from the variadic list with the
// type of the conversion that introduces them.
#include "pdf4/pdf_string.h"

#include <klcommon/kl_engine.h>
#include <klcommon/kl_heap.h>
#include <klcommon/kl_try.h>

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <new>

namespace {

void OutOfMemory() {
    KlLastError = -1;
    KlErrorHook();
}

// A negative n means zero-terminated text, with null counting as empty; any other n is taken as
// given.
int TextLength(const char* text, int n) { return n < 0 ? (text ? static_cast<int>(strlen(text)) : 0) : n; }

// One value of the argument table.
struct FormatValue {
    char type;   // 'i' int32, 'u' uint32, 'f' double, 'c' byte, 's' text, 't' PDFString
    union {
        int32_t i;
        uint32_t u;
        double f;
        const char* s;
        const PDFString* t;
    };
};

// The conversions in the order they are tried as prefixes.
const struct { const char* name; char type; int base; } kConversions[] = {
    {"d", 'i', 10}, {"x", 'i', 16}, {"o", 'i', 8}, {"b", 'i', 2},
    {"ud", 'u', 10}, {"ux", 'u', 16}, {"uo", 'u', 8}, {"ub", 'u', 2},
    {"ld", 'i', 10}, {"lx", 'i', 16}, {"lo", 'i', 8}, {"lb", 'i', 2},
    {"uld", 'u', 10}, {"ulx", 'u', 16}, {"ulo", 'u', 8}, {"ulb", 'u', 2},
    {"f", 'f', 0}, {"g", 'g', 0}, {"c", 'c', 0}, {"s", 's', 0}, {"t", 't', 0}, {"w", 'w', 0},
};

// Holds 32 binary digits and a sign with room for padding. Text is built backwards from the end
// and has no terminator, so its length is the end minus its first byte.
constexpr int kArea = 65;

// Digits of magnitude written right to left ending at end; returns the first byte.
char* IntegerText(char* area, uint32_t magnitude, bool negative, int base, bool zero_pad, int width) {
    static const char kDigits[] = "0123456789abcdef";
    char* end = area + kArea;
    char* p = end;
    // Runs at least once so that zero gives "0". Stopping at area + 1 keeps the first byte free
    // for the sign.
    do {
        *--p = kDigits[magnitude % static_cast<uint32_t>(base)];
        magnitude /= static_cast<uint32_t>(base);
    } while (magnitude && p > area + 1);
    // The width counts the sign, so a negative number needs one digit less: -5 at width 4 is
    // padded to 005 and then becomes -005.
    if (zero_pad)
        while (end - p < width - (negative ? 1 : 0) && p > area + 1) *--p = '0';
    if (negative) *--p = '-';
    return p;
}

char* RealText(char* area, double value, int precision, bool trim) {
    bool negative = value < 0;
    double v = std::floor(0.5 + std::pow(10.0, precision) * std::fabs(value));
    char* p = area + kArea;
    bool wrote = false;
    for (int i = 0; i < precision && p > area + 1; ++i) {
        // Adding 0.5 keeps rounding errors from pushing the quotient below a whole number when v
        // is a multiple of ten: 310.5 * 0.1 still floors to 31.
        double q = std::floor((v + 0.5) * 0.1);
        int digit = static_cast<int>(std::floor(v - 10 * q + 0.5));
        v = q;
        if (trim && !wrote && digit == 0) continue;
        *--p = static_cast<char>('0' + digit);
        wrote = true;
    }
    if ((wrote || !trim) && p > area + 1) *--p = '.';
    do {
        double q = std::floor((v + 0.5) * 0.1);
        int digit = static_cast<int>(std::floor(v - 10 * q + 0.5));
        v = q;
        *--p = static_cast<char>('0' + digit);
    } while (v > 0 && p > area + 1);
    if (negative && p > area) *--p = '-';
    return p;
}

// Leaves the value untouched when there is no digit, so the caller's default holds. Once 100000 is
// reached, further digits are passed over but not added, which keeps the result at 999999 or less.
bool ReadNumber(const char*& p, int* value) {
    if (*p < '0' || *p > '9') return false;
    int v = 0;
    while (*p >= '0' && *p <= '9') {
        if (v < 100000) v = v * 10 + (*p - '0');
        ++p;
    }
    *value = v;
    return true;
}

}  // namespace

// Buffer size for a length, terminator included: 23 gives 24, 24 gives 32, 100 gives 104, 300
// gives 512. No capacity is stored; Resize works out the present one from the length by this rule,
// so each buffer must have been sized by it.
int PDFString::CapacityFor(int length) {
    if (length <= 23) return 24;
    if (length < 256) return (length + 1 + 7) & ~7;
    return (length + 1 + 255) & ~255;
}

// Short text lives inside the object and data_ points there, so a PDFString must not be copied
// byte by byte. This has to run before the first Append, which reads both data_ and length_.
void PDFString::InitEmpty() {
    inline_[0] = '\0';
    length_ = 0;
    data_ = inline_;
}

PDFString::PDFString(const char* text, int n) {
    InitEmpty();
    Append(text, n);
}
PDFString::PDFString(const char* text) : PDFString(text, -1) {}
PDFString::PDFString(const PDFString& other) : PDFString(other.data_, other.length_) {}
PDFString::PDFString(const PDFString& a, const PDFString& b) {
    InitEmpty();
    Assign(a.data_, a.length_, b.data_, b.length_);
}
// A range that does not fit is not cut but gives an empty string: 3 bytes from position 4 of a
// 6-byte string yield nothing.
PDFString::PDFString(const PDFString& other, int start, int length) {
    InitEmpty();
    if (start >= 0 && length > 0 && start + length <= other.length_) Append(other.data_ + start, length);
}
PDFString::~PDFString() {
    if (data_ && data_ != inline_) PDFFree(data_);
}

// The block comes from PDFMalloc and the constructor runs in place, so the owner must run the
// destructor before freeing it. Null means no memory for the object.
PDFString* PDFString::NewInteger(int32_t value) {
    PDFString* s = static_cast<PDFString*>(PDFMalloc(sizeof(PDFString)));
    if (!s) return nullptr;
    new (s) PDFString();
    s->Format("{0:d}", value);
    return s;
}

PDFString* PDFString::NewFormat(const char* format, ...) {
    PDFString* s = static_cast<PDFString*>(PDFMalloc(sizeof(PDFString)));
    if (!s) return nullptr;
    new (s) PDFString();
    va_list args;
    va_start(args, format);
    s->FormatV(format, args);
    va_end(args);
    return s;
}

// Moves the text between the inline buffer and the heap as the length asks. Bytes gained by
// growing are not set, so the caller must fill them. On failure the text and length stay as they
// were.
bool PDFString::Resize(int n) {
    if (n < 0) n = 0;
    int new_cap = CapacityFor(n);
    int old_cap = CapacityFor(length_);
    // Equal sizes need no other buffer: going from 24 to 30 bytes stays within 32.
    if (data_ && new_cap == old_cap) {
        length_ = n;
        data_[n] = '\0';
        return true;
    }
    // Text on the heap comes back inline here, copied before its block is freed. A string that was
    // already inline returned above, since both sizes are then 24.
    if (n <= 23) {
        if (data_ && data_ != inline_) {
            memcpy(inline_, data_, static_cast<size_t>(length_ < n ? length_ : n));
            PDFFree(data_);
        }
        data_ = inline_;
    } else if (!data_ || data_ == inline_) {
        char* heap = static_cast<char*>(PDFMalloc(new_cap));
        if (!heap) {
            OutOfMemory();
            return false;
        }
        if (data_) memcpy(heap, data_, static_cast<size_t>(length_ < n ? length_ : n));
        data_ = heap;
    } else {
        char* heap = static_cast<char*>(PDFRealloc(data_, new_cap));
        if (!heap) {
            OutOfMemory();
            return false;
        }
        data_ = heap;
    }
    length_ = n;
    data_[n] = '\0';
    return true;
}

// A range past the end stops at the end. Deleting 2 bytes at 1 from abcdef moves the tail def down
// and leaves adef. The move comes before Resize, which may cut the tail or change buffers.
void PDFString::Delete(int start, int n) {
    if (start < 0 || n <= 0 || start >= length_) return;
    if (start + n > length_) n = length_ - start;
    memmove(data_ + start, data_ + start + n, static_cast<size_t>(length_ - start - n));
    Resize(length_ - n);
}

void PDFString::Insert(int position, const char* text, int n) {
    n = TextLength(text, n);
    if (n <= 0 || position < 0 || position > length_) return;
    // text may lie in this string. Copies made here sit in frame holders: the resize
    // below may end in the engine's fatal error, a long jump out of this frame.
    KlFrameObject<PDFString> keep;
    keep.Make(text, n);
    int old = length_;
    if (Resize(old + n)) {
        // The tail moves up before the gap is filled: for cd put at 2 in abef, ef goes to 4 and cd
        // to 2. The tail's old and new places can overlap, hence memmove.
        memmove(data_ + position + n, data_ + position, static_cast<size_t>(old - position));
        memcpy(data_ + position, keep->data_, static_cast<size_t>(n));
    }
    keep.Destroy();
}

bool PDFString::Append(const char* text, int n) {
    n = TextLength(text, n);
    if (n <= 0) return true;
    int old = length_;
    if (text >= data_ && text < data_ + length_) {   // from this string: copy first
        // Resize could move the buffer and leave the text pointer dangling. The copy lies outside
        // this string, so the inner Append takes the plain path.
        KlFrameObject<PDFString> keep;
        keep.Make(text, n);
        bool done = Append(keep->data_, n);
        keep.Destroy();
        return done;
    }
    if (!Resize(old + n)) return false;
    memcpy(data_ + old, text, static_cast<size_t>(n));
    return true;
}

// Either part may lie in this string, so both are joined elsewhere before Resize touches the
// buffer.
void PDFString::Assign(const char* a, int na, const char* b, int nb) {
    na = TextLength(a, na);
    nb = TextLength(b, nb);
    KlFrameObject<PDFString> joined;
    joined.Make();
    joined->Append(a, na);
    joined->Append(b, nb);
    if (Resize(joined->length_)) memcpy(data_, joined->data_, static_cast<size_t>(joined->length_));
    joined.Destroy();
}

// Bytes compare as unsigned, and a string that begins another sorts before it: ab against abc
// gives -1.
int PDFString::Compare(const PDFString& other) const {
    int n = length_ < other.length_ ? length_ : other.length_;
    int r = memcmp(data_, other.data_, static_cast<size_t>(n));
    return r ? r : length_ - other.length_;
}
int PDFString::Compare(const char* text) const { return Compare(PDFString(text)); }
// Past its end a string counts as -1, below even a zero byte: ab against abc with n of 3 gives -1
// - 99 = -100. Strings that end together are equal.
int PDFString::CompareN(const PDFString& other, int n) const {
    for (int i = 0; i < n; ++i) {
        int a = i < length_ ? static_cast<uint8_t>(data_[i]) : -1;
        int b = i < other.length_ ? static_cast<uint8_t>(other.data_[i]) : -1;
        if (a != b) return a - b;
        if (a < 0) return 0;
    }
    return 0;
}
int PDFString::CompareN(const char* text, int n) const { return CompareN(PDFString(text), n); }
// FE FF is the byte order mark of big-endian UTF-16 text.
bool PDFString::IsUnicode() const {
    return length_ >= 2 && static_cast<uint8_t>(data_[0]) == 0xFE && static_cast<uint8_t>(data_[1]) == 0xFF;
}
void PDFString::ToLower() {
    for (int i = 0; i < length_; ++i)
        if (data_[i] >= 'A' && data_[i] <= 'Z') data_[i] = static_cast<char>(data_[i] + 32);
}
void PDFString::ToUpper() {
    for (int i = 0; i < length_; ++i)
        if (data_[i] >= 'a' && data_[i] <= 'z') data_[i] = static_cast<char>(data_[i] - 32);
}

// Bytes that a PDF name cannot hold as they are become # and two hex digits, so "A B" gives A#20B.
// With the prefix asked for, 1st gives f1st. The caller owns the new string; null means no memory
// for it.
PDFString* PDFString::EncodeName(bool digit_prefix) const {
    PDFString* out = static_cast<PDFString*>(PDFMalloc(sizeof(PDFString)));
    if (!out) return nullptr;
    new (out) PDFString();
    if (digit_prefix && length_ > 0 && data_[0] >= '0' && data_[0] <= '9') out->AppendChar('f');
    for (int i = 0; i < length_; ++i) {
        // Unsigned, so that bytes from 128 up give table indexes of 8 to 15 below and not negative
        // ones.
        uint8_t c = static_cast<uint8_t>(data_[i]);
        if (c < '!' || c > '~' || strchr("()<>[]{}/%#", c)) {
            static const char kHex[] = "0123456789abcdef";
            char esc[3] = {'#', kHex[c >> 4], kHex[c & 15]};
            out->Append(esc, 3);
        } else {
            out->AppendChar(static_cast<char>(c));
        }
    }
    return out;
}

bool PDFString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    bool ok = FormatV(format, args);
    va_end(args);
    return ok;
}

// Appends to the text already held. Arguments enter a table at first use, so new indexes must come
// as 0, 1, 2 and so on, while earlier ones may repeat. A malformed placeholder ends the work and
// keeps the text so far; false comes back only when the first table cannot be allocated.
bool PDFString::FormatV(const char* format, va_list args) {
    int capacity = 8, count = 0;
    FormatValue* values = static_cast<FormatValue*>(PDFMallocN(capacity, sizeof(FormatValue)));
    if (!values) {
        OutOfMemory();
        return false;
    }
    int pending_width = -1;
    const char* p = format;
    while (*p) {
        if (p[0] == '{' && p[1] == '{') {
            AppendChar('{');
            p += 2;
            continue;
        }
        if (p[0] == '}') {
            AppendChar('}');
            p += p[1] == '}' ? 2 : 1;
            continue;
        }
        if (p[0] != '{') {
            const char* run = p;
            while (*p && *p != '{' && *p != '}') ++p;
            Append(run, static_cast<int>(p - run));
            continue;
        }
        // A placeholder: {index:[-][width][.precision]conversion}
        ++p;
        int index, width = -1, precision = 0;
        bool left = false, zero = false;
        if (!ReadNumber(p, &index) || *p != ':') break;
        ++p;
        if (*p == '-') {
            left = true;
            ++p;
        }
        // The zero is only noted here and then read again as part of the width: {0:04x} with 255
        // has width 4 and gives 00ff.
        if (*p == '0') zero = true;
        ReadNumber(p, &width);
        if (*p == '.') {
            ++p;
            if (!ReadNumber(p, &precision)) break;
        }
        int match = -1;
        for (int k = 0; k < static_cast<int>(sizeof(kConversions) / sizeof(kConversions[0])); ++k) {
            size_t len = strlen(kConversions[k].name);
            // The brace must follow at once, so only a whole name matches, and p then stands
            // behind the placeholder.
            if (strncmp(p, kConversions[k].name, len) == 0 && p[len] == '}') {
                match = k;
                p += len + 1;
                break;
            }
        }
        // An index beyond count would skip arguments of unknown type, which a variadic list cannot
        // do.
        if (match < 0 || index > count) break;
        char type = kConversions[match].type;
        if (index == count) {
            if (count == capacity) {
                FormatValue* grown = static_cast<FormatValue*>(PDFReallocN(values, capacity * 2, sizeof(FormatValue)));
                if (!grown) break;
                values = grown;
                capacity *= 2;
            }
            FormatValue& v = values[count++];
            v.type = type;
            switch (type) {
            case 'i': case 'w': v.i = va_arg(args, int32_t); break;
            case 'u': v.u = va_arg(args, uint32_t); break;
            case 'f': case 'g': v.f = va_arg(args, double); break;
            case 'c': v.i = va_arg(args, int); break;
            case 's': v.s = va_arg(args, const char*); break;
            case 't': v.t = va_arg(args, const PDFString*); break;
            }
        }
        const FormatValue& v = values[index];
        // A repeated index must be used with a conversion of the same argument type.
        char vt = v.type == 'g' ? 'f' : v.type == 'w' ? 'i' : v.type;
        char ct = type == 'g' ? 'f' : type == 'w' ? 'i' : type;
        if (vt != ct) break;
        // This conversion prints nothing but sets the width of the next placeholder that prints,
        // unless that has its own: {0:w}{1:d} with 5 and 42 gives three spaces and 42.
        if (type == 'w') {
            pending_width = v.i;
            continue;
        }
        if (width < 0 && pending_width >= 0) width = pending_width;
        pending_width = -1;
        char area[kArea];
        const char* text;
        int length;
        bool is_number = true;
        switch (type) {
        case 'i': {
            // Negating as unsigned avoids signed overflow for the smallest value: -2147483648
            // gives 2147483648.
            uint32_t magnitude = v.i < 0 ? 0u - static_cast<uint32_t>(v.i) : static_cast<uint32_t>(v.i);
            text = IntegerText(area, magnitude, v.i < 0, kConversions[match].base, zero, width);
            length = static_cast<int>(area + kArea - text);
            break;
        }
        case 'u':
            text = IntegerText(area, v.u, false, kConversions[match].base, zero, width);
            length = static_cast<int>(area + kArea - text);
            break;
        case 'f': case 'g':
            text = RealText(area, v.f, precision, type == 'g');
            length = static_cast<int>(area + kArea - text);
            break;
        case 'c':
            area[0] = static_cast<char>(v.i);
            text = area;
            length = 1;
            is_number = false;
            break;
        case 's':
            text = v.s ? v.s : "";
            length = static_cast<int>(strlen(text));
            is_number = false;
            break;
        default:
            text = v.t ? v.t->Text() : "";
            length = v.t ? v.t->Length() : 0;
            is_number = false;
            break;
        }
        int pad = width > length ? width - length : 0;
        // Numbers are set right and text left, and a minus in the placeholder turns either round.
        // At width 5, 42 gets three spaces before it and ab three after.
        bool spaces_before = is_number ? !left : left;
        for (int k = 0; spaces_before && k < pad; ++k) AppendChar(' ');
        Append(text, length);
        for (int k = 0; !spaces_before && k < pad; ++k) AppendChar(' ');
    }
    PDFFree(values);
    return true;
}

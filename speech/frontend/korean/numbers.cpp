// Reading numbers, dates, clock times and telephone numbers in Korean text: native
// Korean before counter words, Sino-Korean up to seven digits, digit by digit otherwise.
// Digits left before the unit words and in digit-by-digit readings stay ASCII; the
// sentence preparation names them.
#include <cstring>

#include "korean_internal.h"
#include "speech/frontend_korean.h"

using kor::IsDigit;

namespace {

// Output of a copying pass: bounded, cut silently at its limit.
struct Out {
    // Not owned. Since Finish writes a terminator at buf[n], the memory must hold limit + 1 bytes.
    char* buf;
    // Offset of the next write. Callers that append start it at their current output position
    // instead of 0.
    int n;
    int limit;
    // Stays set after the first piece that does not fit. Later, shorter pieces are then dropped
    // too, so the output ends at one point and has no gaps.
    bool full = false;
    void Put(const char* s, int len) {
        if (full) return;
        if (n + len > limit) {
            full = true;
            return;
        }
        std::memcpy(buf + n, s, len);
        n += len;
    }
    void Put(const char* s) { Put(s, static_cast<int>(std::strlen(s))); }
    void Put(char c) { Put(&c, 1); }
};

// The reading of the first cardinal row whose key equals the digits. The rows part tens
// and units by a blank (or the '/' the preparation reads as one); a number below ten
// thousand is one word, so the reading is written without them: a blank would make "13"
// two eojeols, "십" and "삼...", tagged and phrased apart.
void Lookup(Out& out, const char* digits, int count) {
    for (const kor::Reading& row : kor::kCardinal) {
        // The digits are not terminated after count, as they may run on into the rest of a longer
        // number. The key length is therefore tested as well: with count 2, "13" must not match a
        // key such as "130". If no row matches, nothing is written.
        if (static_cast<int>(std::strlen(row.key)) == count && std::strncmp(row.key, digits, count) == 0) {
            for (const char* r = row.reading; *r; ++r)
                if (*r != ' ' && *r != '/') out.Put(*r);
            return;
        }
    }
}

// A leading 1 is silent and a 0 writes nothing, while other digits stay ASCII: "1300" starts with
// "천", "2300" with "2천".
void Thousands(Out& out, const char* d) {
    if (d[0] == '0') return;
    if (d[0] == '1') {
        out.Put("천");
        return;
    }
    out.Put(d[0]);
    out.Put("천");
}

// Follows the rule of Thousands for one digit: '0' gives nothing, '1' gives "백", '5' gives "5백".
void Hundreds(Out& out, char d) {
    if (d == '0') return;
    if (d == '1') {
        out.Put("백");
        return;
    }
    out.Put(d);
    out.Put("백");
}

// Writes the Sino-Korean reading of 1 to 7 digits.
void Cardinal(Out& out, const char* d, int n) {
    switch (n) {
    case 1:
        // A zero is spoken only when it is the whole number; in the thousands and hundreds places
        // it is passed over.
        if (d[0] == '0') out.Put("영");
        else Lookup(out, d, 1);
        break;
    case 2: Lookup(out, d, 2); break;
    case 3: Hundreds(out, d[0]); Lookup(out, d + 1, 2); break;
    case 4: Thousands(out, d); Hundreds(out, d[1]); Lookup(out, d + 2, 2); break;
    case 5:
        // The leading 1 is silent before 만, so "15000" starts with "만 " and "25000" with "2만 ".
        if (d[0] == '1') out.Put("만 ");
        else if (d[0] != '0') out.Put(d[0]), out.Put("만 ");
        Thousands(out, d + 1);
        Hundreds(out, d[2]);
        Lookup(out, d + 3, 2);
        break;
    case 6:
        Lookup(out, d, 2);
        // The unit word is left out when both digits above it are zero, as there is nothing for it
        // to count.
        if (std::strncmp(d, "00", 2) != 0) out.Put("만 ");
        Thousands(out, d + 2);
        Hundreds(out, d[3]);
        Lookup(out, d + 4, 2);
        break;
    case 7:
        if (d[0] == '1') out.Put("백");
        else if (d[0] != '0') out.Put(d[0]), out.Put("백");
        Lookup(out, d + 1, 2);
        if (!(d[0] == '0' && d[1] == '0')) out.Put("만 ");
        Thousands(out, d + 3);
        Hundreds(out, d[4]);
        Lookup(out, d + 5, 2);
        break;
    default: break;
    }
}

// Picks the sound of 1, 2 and 6 by the digit just before it. In "1126" the second 1 becomes "릴",
// the 2 after a 1 becomes "리", and the 6 after a 2 becomes "륙". A separator in between breaks this
// link, so in "1-1" both digits stay plain.
void Digits(Out& out, const char* text, int start, int count) {
    for (int i = start; i < start + count && text[i]; ++i) {
        // The neighbour comes from the input, even from before start. At the beginning of the text
        // it is '\0', which has to be excluded before strchr, because strchr also finds a string's
        // terminator.
        char c = text[i], previous = i > 0 ? text[i - 1] : '\0';
        if (c == '.') out.Put("쩜 ");
        else if (c == '-' || c == ',' || c == ':') out.Put(", ");
        else if (c == '/') out.Put("/ ");
        else if (!IsDigit(c)) continue;
        else if (previous == '1' && c == '1') out.Put("릴");
        else if (previous == '1' && c == '2') out.Put("리");
        else if (c == '6' && previous && std::strchr("1245789", previous)) out.Put("륙");
        else if (c == '6' && (previous == '3' || previous == '6')) out.Put("뉵");
        else out.Put(c);
    }
}

// Binary search over 99 rows, which must be sorted in the order vw_strcasecmp gives. Returns null
// if no key equals the digits.
const kor::Reading* Ordinal(const char* digits) {
    int low = 0, high = 98;
    // The loop below tests only rows strictly between low and high, so both end rows are compared
    // first.
    if (vw_strcasecmp(digits, kor::kOrdinal[low].key) == 0) return &kor::kOrdinal[low];
    if (vw_strcasecmp(digits, kor::kOrdinal[high].key) == 0) return &kor::kOrdinal[high];
    while (high - low > 1) {
        int middle = low + (high - low) / 2;
        int c = vw_strcasecmp(digits, kor::kOrdinal[middle].key);
        if (c == 0) return &kor::kOrdinal[middle];
        if (c > 0) low = middle;
        else high = middle;
    }
    return nullptr;
}

void Finish(Out& out) { out.buf[out.n] = '\0'; }

// Copies a rewritten text back into the sentence.
int CopyBack(char* text, const char* built, int n) {
    // The rewritten text can be longer than the one it replaces, so the caller's buffer must have
    // room for n + 1 bytes.
    std::memmove(text, built, n);
    text[n] = '\0';
    return n;
}

// Stops at the first character that is not a digit, the terminator included, so a short text is
// not read past its end.
bool DigitRunAt(const char* t, int at, int count) {
    for (int k = 0; k < count; ++k)
        if (!IsDigit(t[at + k])) return false;
    return true;
}

bool ValidMonth(const char* m) {
    // Judged on the two characters: after a leading 1 only 0 to 2 may follow, so "13" is refused.
    return (m[0] == '0' && IsDigit(m[1])) || (m[0] == '1' && m[1] >= '0' && m[1] <= '2');
}

bool ValidDay(const char* d) {
    // After a leading 3 only 0 or 1 is accepted, whatever the month is.
    return ((d[0] >= '0' && d[0] <= '2') && IsDigit(d[1])) || (d[0] == '3' && (d[1] == '0' || d[1] == '1'));
}

bool IsSeparator(char c) { return c == '.' || c == '-' || c == '/'; }

}  // namespace

extern "C" {

// Appends at outPos and returns the new position, without a terminator. Input that is empty or
// longer than seven digits leaves the output alone and returns outPos unchanged.
int read_Cardinal(const char* digits, int runLength, int, const char* digitText, int outPos,
                  const char*, char* out) {
    const char* d = digitText ? digitText : digits;
    // The cap of 8 is enough to tell a number that is too long from one of seven digits.
    int n = static_cast<int>(strnlen(d, 8));
    if (n < 1 || n > 7) return outPos;
    (void)runLength;
    Out o{out, outPos, kor::kCopyLimit};
    Cardinal(o, d, n);
    return o.n;
}

// Returns 0 when the flag is off, which read_Number takes as nothing written. is_OrdiNAL lets
// through at most two digits with no leading zero, which fits the 99 rows searched by Ordinal.
int read_OrdiNAL(int flag, int, int, const char* digitText, int outPos, char* out) {
    if (!flag) return 0;
    Out o{out, outPos, kor::kCopyLimit};
    if (const kor::Reading* hit = Ordinal(digitText)) o.Put(hit->reading);
    return o.n;
}

int is_OrdiNAL(const char* following, int runLength, const char* digitText) {
    // Tested before the table, since a row that is just the beginning of one of these words would
    // match it too. "3개월" is thus left to the Sino-Korean reading.
    if (kor::StartsWith(following, "개월") || kor::StartsWith(following, "달러")) return 0;
    if (runLength > 2 || digitText[0] == '0') return 0;
    for (int i = 0; i < kor::kWithOrdiRows; ++i)
        if (kor::StartsWith(following, kor::kWithOrdi[i])) return 1;
    return 0;
}

int is_CardiNAL(const char*, int, const char* digitText) { return digitText[0] != '0' ? 1 : 0; }

// The bytes go into out even when the result is 0, which happens if the range does not end in a
// digit. The returned position is what makes them count: a caller that keeps its old position
// overwrites them.
int read_Digits(int count, int start, int outPos, const char* text, char* out) {
    Out o{out, outPos, kor::kCopyLimit};
    Digits(o, text, start, count);
    int last = start + count - 1;
    return last >= 0 && IsDigit(text[last]) ? o.n : 0;
}

int read_SingleLetter(int flag, int count, int start, int outPos, const char* text, char* out, int, int) {
    return flag ? read_Digits(count, start, outPos, text, out) : 0;
}

// Copies other characters one at a time and hands each digit run to one of the readers, which
// append to the same buffer at o.n. The buffer must hold 300 bytes for the clearing and kCopyLimit
// + 1 for the text.
int read_Number(const char* text, char* out) {
    std::memset(out, 0, 300);
    Out o{out, 0, kor::kCopyLimit};
    const int length = static_cast<int>(std::strlen(text));
    for (int i = 0; i < length && !o.full;) {
        char c = text[i];
        if (!IsDigit(c)) {
            // A point is spoken only between two digits; one that ends a sentence is copied as it
            // is.
            if (c == '.' && i > 0 && IsDigit(text[i - 1]) && IsDigit(text[i + 1])) o.Put("쩜 ");
            else o.Put(c == '\t' ? ' ' : c);
            ++i;
            continue;
        }
        int run = getLenN(text, i);
        bool integer_part = text[i + run - 1] == '.';
        if (integer_part) --run;  // the point is read on its own, the fraction as a run
        // Takes the digits without their separators, so "12,000" becomes "12000". The copying loop
        // has no bound of its own: a run must not hold more than kDigitRunMax digits.
        char digits[kor::kDigitRunMax + 1];
        int n = 0;
        // Set by '-' or '/' inside the run, so "12-34" is spelled out instead of being read as
        // 1234. A comma does not set it.
        bool by_digit = false;
        for (int k = i; k < i + run; ++k) {
            if (IsDigit(text[k])) digits[n++] = text[k];
            else if (text[k] == '-' || text[k] == '/') by_digit = true;
        }
        digits[n] = '\0';
        bool fraction = i >= 2 && text[i - 1] == '.' && IsDigit(text[i - 2]);
        int written = o.n;
        // This test comes first because digits after a decimal point are spelled out whatever
        // their count, and Cardinal stops at seven digits.
        if (fraction || n > 7) {
            written = read_Digits(run, i, o.n, text, out);
        } else if (!integer_part && is_OrdiNAL(text + i + run, run, digits)) {
            written = read_OrdiNAL(1, run, i, digits, o.n, out);
        } else if (!by_digit && (digits[0] != '0' || integer_part)) {
            // A leading zero normally means spelling out, but the whole part of a decimal is
            // exempt: the 0 of "0.5" is read here as "영".
            written = read_Cardinal(digits, run, i, digits, o.n, text, out);
        } else {
            written = read_Digits(run, i, o.n, text, out);
        }
        // On 0 the position stays where it was, and the next output replaces whatever the reader
        // left behind.
        if (written > 0) o.n = written;
        i += run;
    }
    // Needed although the buffer was cleared, because a reader that returned 0 may have left bytes
    // after o.n.
    Finish(o);
    return o.n;
}

// Puts hyphens into unbroken runs of 8 to 11 digits, in place, and returns the new length. Both
// text and the scratch buffer out need KOR_WORK_BUF bytes.
int readPhoneNumberFormat(char* text, char* out) {
    static const char* const kCodes[] = {"031", "032", "033", "041", "042", "043", "051", "052",
                                         "053", "054", "055", "060", "061", "062", "063", "064",
                                         "080", "010", "011", "016", "017", "018", "019"};
    int length = static_cast<int>(std::strlen(text));
    for (int i = 0; i <= kor::kCopyLimit && i < length - 6; ++i) {
        // Only the first digit of a run is examined, so the tail of a longer number is not taken
        // for a telephone number.
        if (!IsDigit(text[i]) || (i > 0 && IsDigit(text[i - 1]))) continue;
        int run = 0;
        while (IsDigit(text[i + run])) ++run;
        bool seoul = text[i] == '0' && text[i + 1] == '2';
        bool area = false;
        for (const char* code : kCodes) area = area || std::strncmp(text + i, code, 3) == 0;
        int first = 0, second = 0;  // digits of the first group and the middle one
        // The last group keeps four digits here and the middle one takes the rest: "0212345678"
        // becomes "02-1234-5678" and "01012345678" becomes "010-1234-5678". Eight digits without
        // the 02 prefix get one hyphen, "1234-5678".
        if ((run == 10 || run == 11) && seoul) first = 2, second = run - 6;
        else if ((run == 10 || run == 11) && area) first = 3, second = run - 7;
        else if (run == 9 && seoul) first = 2, second = 3;
        else if (run == 9 && area) first = 3, second = 3;
        else if (run == 8 && seoul) first = 2, second = 3;
        else if (run == 8) first = 4, second = 0;
        if (!first) {
            i += run - 1;
            continue;
        }
        if (length + 2 >= KOR_WORK_BUF) break;  // no room for the hyphens
        Out o{out, 0, KOR_WORK_BUF - 1};
        o.Put(text, i + first);
        o.Put('-');
        if (second) {
            o.Put(text + i + first, second);
            o.Put('-');
        }
        o.Put(text + i + first + second);
        Finish(o);
        length = CopyBack(text, out, o.n);
        // With the loop's own step this lands just after the rewritten number: 11 digits and 2
        // hyphens move i by 13.
        i += run + (second ? 2 : 1) - 1;
    }
    return length;
}

// Rewrites a clock time after 오전 or 오후, so "오전 10:30" becomes "오전 10시 30분". Other colons are
// copied. The result can be longer, so text must have room for KOR_WORK_BUF bytes.
int read_ExceptionTime(char* text) {
    char built[KOR_SENTENCE_BUF];
    Out o{built, 0, KOR_WORK_BUF - 1};
    const int length = static_cast<int>(std::strlen(text));
    for (int p = 0; p < length; ++p) {
        bool time = text[p] == ':' && p >= 6 && IsDigit(text[p - 1]) && IsDigit(text[p + 1]);
        // Compares the four bytes ending at the given offset, counting two bytes per Hangul
        // syllable.
        auto word_ends = [&](int at) {
            return at >= 3 && (std::strncmp(text + at - 3, "오전", 4) == 0 || std::strncmp(text + at - 3, "오후", 4) == 0);
        };
        // The word may end three bytes before the colon, as in "오전10:" or "오전 9:", or four bytes
        // before it, as in "오전 10:".
        if (!time || !(word_ends(p - 3) || (p != 6 && word_ends(p - 4)))) {
            o.Put(text[p]);
            continue;
        }
        o.Put("시 ");
        int minutes = IsDigit(text[p + 2]) ? 2 : 1;
        o.Put(text + p + 1, minutes);
        int after = p + 1 + minutes;
        bool has_bun = std::strncmp(text + after, "분", 2) == 0;
        // The unit is not doubled if it already follows the minutes, and it is also left out when
        // exactly one byte remains after them.
        if (!has_bun && length - after != 1) o.Put("분");
        p = after - 1;
    }
    Finish(o);
    return CopyBack(text, built, o.n);
}

// Rewrites yy-mm-dd and yyyy-mm-dd, with the same separator in both places, as year, month and day
// words. Text beyond kCopyLimit is cut off first.
int readDateFormat(char* text, char* out) {
    if (std::strlen(text) > static_cast<size_t>(kor::kCopyLimit)) text[kor::kCopyLimit] = '\0';
    int length = static_cast<int>(std::strlen(text));
    // The bound keeps text[i + 4], read below without a prior check, no further than the
    // terminator.
    for (int i = 0; i < length - 3; ++i) {
        int year = 0;
        char sep = text[i + 2];
        if (DigitRunAt(text, i, 2) && IsSeparator(sep) && DigitRunAt(text, i + 3, 2) && text[i + 5] == sep &&
            DigitRunAt(text, i + 6, 2) && text[i + 8] != sep && !IsDigit(text[i + 8]))
            year = 2;
        sep = text[i + 4];
        // A four-digit year is met at its first digit, before its last two could pass as a short
        // year. "2024-03-05." is refused here because of the final point, but matches two
        // characters later as a short year and gives the same text.
        if (!year && DigitRunAt(text, i, 4) && IsSeparator(sep) && DigitRunAt(text, i + 5, 2) &&
            text[i + 7] == sep && DigitRunAt(text, i + 8, 2) && !IsSeparator(text[i + 10]) && !IsDigit(text[i + 10]))
            year = 4;
        if (!year) continue;
        const char* month = text + i + year + 1;
        const char* day = month + 3;
        if (!ValidMonth(month) || !ValidDay(day)) continue;
        // A date grows by 6 bytes: two separators go, and three two-byte unit words and two blanks
        // come in.
        if (length + 6 >= KOR_WORK_BUF) break;
        Out o{out, 0, KOR_WORK_BUF - 1};
        o.Put(text, i + year);
        o.Put("년 ");
        // A leading zero becomes a blank, so "03" is read as 3 and the field keeps its width.
        o.Put(month[0] == '0' ? ' ' : month[0]);
        o.Put(month[1]);
        o.Put("월 ");
        o.Put(day[0] == '0' ? ' ' : day[0]);
        o.Put(day[1]);
        o.Put("일");
        o.Put(day + 2);
        Finish(o);
        length = CopyBack(text, out, o.n);
        i += 15 - 1;
    }
    return length;
}

// Splits the text at the delimiters and joins the pieces with blanks, adding a comma where one
// piece ends and the next begins with a digit: "10 20" becomes " 10, 20". The delimiters are lost,
// so passes that look for ':' or '/' have to run earlier.
void Add_IP_at_Number(char* text) {
    char built[KOR_SENTENCE_BUF];
    Out o{built, 0, KOR_SENTENCE_BUF - 1};
    const char* delimiters = " \t\n/_:()<>*=+";
    char previous_last = '\0';
    for (const char* p = text; *p;) {
        size_t skip = std::strspn(p, delimiters);
        p += skip;
        size_t len = std::strcspn(p, delimiters);
        if (len == 0) break;
        size_t kept = len;
        while (kept > 0 && (p[kept - 1] == '\r' || p[kept - 1] == '\n')) --kept;
        if (kept > 0) {
            if (IsDigit(previous_last) && IsDigit(p[0])) o.Put(',');
            o.Put(' ');
            o.Put(p, static_cast<int>(kept));
            previous_last = p[kept - 1];
        }
        p += len;
    }
    Finish(o);
    CopyBack(text, built, o.n);
}

// A slash between two digits is read as a range, so "3/5" becomes "3에서 5"; other slashes are kept.
int read_zUvovuzOvad(char* text) {
    char built[KOR_SENTENCE_BUF];
    Out o{built, 0, KOR_WORK_BUF - 1};
    for (int i = 0; text[i]; ++i) {
        if (text[i] == '/' && i > 0 && IsDigit(text[i - 1]) && IsDigit(text[i + 1])) o.Put("에서 ");
        else o.Put(text[i]);
    }
    Finish(o);
    return CopyBack(text, built, o.n);
}

// Looks up length + 2 characters from position as one key among 34 sorted rows, testing both end
// rows first as Ordinal does. A key with no row is written out unchanged.
int read_Time(const char*, int length, int position, const char* text, char* out, int outPos) {
    char key[12] = {};
    int n = length + 2;
    // Leaves at least one zero byte at the end of key, which strncpy would not add when it copies
    // n full characters.
    if (n < 0 || n >= static_cast<int>(sizeof key)) return outPos;
    std::strncpy(key, text + position, n);
    Out o{out, outPos, kor::kCopyLimit};
    const kor::Reading* hit = nullptr;
    int low = 0, high = 33;
    if (vw_strcasecmp(key, kor::kClock[low].key) == 0) hit = &kor::kClock[low];
    else if (vw_strcasecmp(key, kor::kClock[high].key) == 0) hit = &kor::kClock[high];
    while (!hit && high - low > 1) {
        int middle = low + (high - low) / 2;
        int c = vw_strcasecmp(key, kor::kClock[middle].key);
        if (c == 0) hit = &kor::kClock[middle];
        else if (c > 0) low = middle;
        else high = middle;
    }
    o.Put(hit ? hit->reading : key);
    return o.n;
}

}  // extern "C"

// Reads digit strings as English words for the normaliser's chunk readers: cardinal and
// ordinal numbers in groups of three with scale words, digit by digit, years, month names,
// and the month-word tests around a day number. Every out buffer holds ENG_READ_BUF bytes;
// the readings keep the extra spaces of groups that read as nothing, which the normaliser
// drops when it cuts the chunk into words.
#include <cstdlib>
#include <cstring>

#include "english/eng_lexicon.h"
#include "english/eng_text.h"

using nven::eng::AppendRead;
using nven::eng::IsDigit;

namespace {

// Entry 0 is empty so that a zero inside a number adds no word; "zero" and "oh" come from
// nVen_Num1Cipher.
const char* const kDigit[10] = {"", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
const char* const kDigitOrd[10] = {"", "first", "second", "third", "fourth", "fifth", "sixth",
                                   "seventh", "eighth", "ninth"};
// Indexed by the value less 10, whereas kTens is indexed by the tens digit.
const char* const kTeen[10] = {"ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen",
                               "sixteen", "seventeen", "eighteen", "nineteen"};
const char* const kTeenOrd[10] = {"tenth", "eleventh", "twelfth", "thirteenth", "fourteenth",
                                  "fifteenth", "sixteenth", "seventeenth", "eighteenth", "nineteenth"};
const char* const kTens[10] = {"", "ten", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
const char* const kTensOrd[10] = {"", "tenth", "twentieth", "thirtieth", "fortieth", "fiftieth",
                                  "sixtieth", "seventieth", "eightieth", "ninetieth"};
// Indexed by how many groups of three digits stand to the right: 1 for thousand, 2 for million.
const char* const kScale[5] = {"", "thousand", "million", "billion", "trillion"};
const char* const kScaleOrd[5] = {"", "thousandth", "millionth", "billionth", "trillionth"};
const char* const kMonth[12] = {"January", "February", "March", "April", "May", "June", "July",
                                "August", "September", "October", "November", "December"};
// Compared as whole lower-case words, so dotted forms need entries of their own.
const char* const kMonthWords[] = {
    "jan", "feb", "mar", "apr", "jun", "jul", "aug", "sep", "sept.", "oct", "nov", "dec",
    "jan.", "feb.", "mar.", "apr.", "may.", "jun.", "jul.", "aug.", "sep.", "oct.", "nov.", "dec.",
    "january", "february", "march", "april", "may", "june", "july", "august", "september",
    "october", "november", "december"};
const char* const kMonthAbbrev[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                      "jul", "aug", "sep", "oct", "nov", "dec"};

// nVen_read_number rewrites szCipherBuf for each group, so nVen_read_year, which calls it, keeps
// its pairs in szYearBuf. The buffers are shared by all calls, so two readings must not run at
// once.
char szCipherBuf[ENG_READ_BUF];
char szYearBuf[ENG_READ_BUF];
char szMonthKey[61];

// The digit text as a C string of at most n characters, for the group readings.
void Slice(const char* digits, size_t at, size_t n, char* out) {
    // out needs n + 1 bytes, and at + n must not pass the end of the text.
    std::memcpy(out, digits + at, n);
    out[n] = '\0';
}

}  // namespace

extern "C" {

const char* nVen_Num1Cipher(int value, int kind) {
    // Kind 0 gives the ordinal and higher kinds the cardinal; zero has a word only with kinds 2
    // and 3. Bad values give "" and not null, so callers can append the result untested.
    if (kind < 0 || value < 0 || value > 9) return "";
    if (value == 0) return kind == 2 ? "zero" : kind == 3 ? "oh" : "";
    return kind == 0 ? kDigitOrd[value] : kDigit[value];
}

const char* nVen_Num2Cipher_1Word(int value, int kind) {
    if (value < 10 || value > 19 || (kind != 0 && kind != 1)) return "";
    return kind == 0 ? kTeenOrd[value - 10] : kTeen[value - 10];
}

const char* nVen_Num2Cipher(int value, int kind) {
    // Only whole tens pass: 40 gives "forty", 45 gives "".
    if (value < 10 || value > 90 || value % 10 != 0 || (kind != 0 && kind != 1)) return "";
    return kind == 0 ? kTensOrd[value / 10] : kTens[value / 10];
}

const char* nVen_CipherUnit(int scale, int kind) {
    if (scale < 1 || scale > 4 || (kind != 0 && kind != 1)) return "";
    return kind == 0 ? kScaleOrd[scale] : kScale[scale];
}

// Reads one group of up to three digits into out. Kinds 0 and 1 form a number, kinds 2 and 3 name
// each digit. With kind 4 or more, out is left untouched although the result is 1.
int nVen_Num3Cipher(const char* digits, char* out, int kind) {
    if (kind >= 4) return 1;
    int v = std::atoi(digits);
    int h = v / 100, t = (v % 100) / 10, u = v % 10;
    size_t len = std::strlen(digits);
    if (kind == 2 || kind == 3) {
        out[0] = '\0';
        // The text length decides how many digits are named, since atoi has lost the leading
        // zeros: "007" with kind 2 gives "zero zero seven", "05" with kind 3 gives "oh five".
        if (len > 2) {
            AppendRead(out, nVen_Num1Cipher(h, kind));
            AppendRead(out, " ");
        }
        if (len > 1) {
            AppendRead(out, nVen_Num1Cipher(t, kind));
            AppendRead(out, " ");
        }
        if (len > 0) AppendRead(out, nVen_Num1Cipher(u, kind));
        return 1;
    }
    if (h != 0) {
        // More than three significant digits fail here, before out is written.
        if (h < 1 || h > 9) return -1;
        out[0] = '\0';
        AppendRead(out, nVen_Num1Cipher(h, 1));
        AppendRead(out, " ");
        // Only the last word of an ordinal changes: "100" gives "one hundredth", "120" gives "one
        // hundred twentieth" and "121" gives "one hundred twenty first".
        if (t == 0 && u == 0 && kind == 0) {
            AppendRead(out, "hundredth");
            return 1;
        }
        AppendRead(out, "hundred");
        if (t == 0) {
            if (u > 0) {
                AppendRead(out, " ");
                AppendRead(out, nVen_Num1Cipher(u, kind));
            }
        } else if (t == 1) {
            AppendRead(out, " ");
            AppendRead(out, nVen_Num2Cipher_1Word(10 + u, kind));
        } else {
            AppendRead(out, " ");
            if (u == 0 && kind == 0) {
                AppendRead(out, nVen_Num2Cipher(t * 10, 0));
            } else {
                AppendRead(out, nVen_Num2Cipher(t * 10, 1));
                if (u > 0) {
                    AppendRead(out, " ");
                    AppendRead(out, nVen_Num1Cipher(u, kind));
                }
            }
        }
        return 1;
    }
    out[0] = '\0';
    // "000" ends here with an empty reading, which nVen_read_number uses to leave out the scale
    // word.
    if (t == 0) {
        AppendRead(out, nVen_Num1Cipher(u, kind));
    } else if (t == 1) {
        AppendRead(out, nVen_Num2Cipher_1Word(10 + u, kind));
    } else if (u == 0) {
        AppendRead(out, nVen_Num2Cipher(t * 10, kind));
    } else {
        // The tens word stays cardinal before a unit, so "45" with kind 0 gives "forty fifth".
        AppendRead(out, nVen_Num2Cipher(t * 10, 1));
        AppendRead(out, " ");
        AppendRead(out, nVen_Num1Cipher(u, kind));
    }
    return 1;
}

int nVen_read_number_by_one(const char* digits, char* out, int) {
    // out is cleared at the first character, so an empty string leaves it as it was, and out must
    // not be the buffer that holds digits. Characters other than digits add no word but keep their
    // blank.
    for (size_t i = 0; digits[i] != '\0'; ++i) {
        int c = static_cast<unsigned char>(digits[i]);
        const char* word = IsDigit(c) ? nVen_Num1Cipher(c - '0', 2) : "";
        if (i == 0) {
            out[0] = '\0';
        } else {
            AppendRead(out, " ");
        }
        AppendRead(out, word);
    }
    return 1;
}

// Tries the year form first, then digit by digit for a leading zero, then groups of three. An
// empty string gives an empty reading.
int nVen_read_number(const char* digits, char* out, int kind, int year) {
    size_t len = std::strlen(digits);
    char pair1[3], pair2[3];
    if (year == 1 && len == 4) {
        Slice(digits, 0, 2, pair1);
        Slice(digits, 2, 2, pair2);
        bool d1zero = digits[1] == '0', d2zero = digits[2] == '0';
        // "1999" splits into "nineteen ninety nine" and "2045" into "twenty forty five". With a
        // zero in second place and a second pair below 30 the split is refused, so "2010" falls
        // through to "two thousand ten".
        if ((!d1zero && !d2zero) || (d1zero && !d2zero && std::atoi(pair2) >= 30)) {
            nVen_Num3Cipher(pair1, szCipherBuf, 1);
            out[0] = '\0';
            AppendRead(out, szCipherBuf);
            AppendRead(out, " ");
            nVen_Num3Cipher(pair2, szCipherBuf, 1);
            AppendRead(out, szCipherBuf);
            return 1;
        }
        // "1900" gives "nineteen hundred" and "1905" gives "nineteen o five". "2005" has zeros in
        // both places and goes on to the groups.
        if (!d1zero && d2zero) {
            nVen_Num3Cipher(pair1, szCipherBuf, 1);
            out[0] = '\0';
            AppendRead(out, szCipherBuf);
            if (digits[3] == '0') {
                AppendRead(out, " hundred");
            } else {
                AppendRead(out, " o ");
                nVen_Num3Cipher(pair2, szCipherBuf, 1);
                AppendRead(out, szCipherBuf);
            }
            return 1;
        }
    }
    // Without this, "0" would read as nothing, since zero has no word in the group reading; "007"
    // gives "zero zero seven".
    if (len > 0 && digits[0] == '0' && kind == 1) return nVen_read_number_by_one(digits, out, 0);
    out[0] = '\0';
    // The short group comes first: "1234567" has q 2 and r 1, so it is cut into "1", "234" and
    // "567".
    size_t q = len / 3, r = len % 3;
    size_t groups = q + (r > 0 ? 1 : 0);
    size_t at = 0;
    char group[4];
    for (size_t k = 0; k < groups; ++k) {
        size_t n = (k == 0 && r > 0) ? r : 3;
        Slice(digits, at, n, group);
        at += n;
        bool last = k + 1 == groups;
        // Only the last group takes the ordinal form; the ones before it stay cardinal, as in "two
        // thousand fifth".
        nVen_Num3Cipher(group, szCipherBuf, (kind == 2 || last) ? kind : 1);
        AppendRead(out, szCipherBuf);
        if (kind == 0 || kind == 1) {
            // A group of zeros gets a blank and no scale word, so "1000005" gives "one million
            // five". As the last group it leaves the closing blank that the chunk reader's ordinal
            // rule looks for.
            if (szCipherBuf[0] == '\0') {
                AppendRead(out, " ");
            } else if (!last) {
                AppendRead(out, " ");
                size_t scale = groups - 1 - k;
                // Groups beyond the trillions, in numbers of more than 15 digits, get no scale
                // word.
                AppendRead(out, scale <= 4 ? nVen_CipherUnit(static_cast<int>(scale), 1) : "");
            }
        }
        if (!last) AppendRead(out, " ");
    }
    return 1;
}

// Unlike the year form of nVen_read_number, this reads "2010" as "twenty ten" and "1905" as
// "nineteen oh five". The pairs are cut from the first four characters, so the year must start the
// text without leading zeros.
int nVen_read_year(const char* digits, char* out) {
    int v = std::atoi(digits);
    int c = v / 100, y = v % 100;
    if (c < 10 || c > 99) return nVen_read_number(digits, out, 1, 1);
    // The first years of a round century, such as "2005", are left to nVen_read_number, which
    // gives "two thousand five".
    if (y <= 9 && c % 10 == 0) return nVen_read_number(digits, out, 1, 1);
    char pair1[3], pair2[3];
    Slice(digits, 0, 2, pair1);
    Slice(digits, 2, 2, pair2);
    nVen_read_number(pair1, szYearBuf, 1, 1);
    out[0] = '\0';
    AppendRead(out, szYearBuf);
    if (y > 9) {
        AppendRead(out, " ");
        // Reuses szYearBuf, so the first pair must already be in out.
        nVen_read_number(pair2, szYearBuf, 1, 1);
        AppendRead(out, szYearBuf);
    } else if (y == 0) {
        AppendRead(out, " hundred");
    } else {
        AppendRead(out, " oh ");
        AppendRead(out, nVen_Num1Cipher(y, 1));
    }
    return 1;
}

int nVen_read_month(const char* digits, char* out) {
    int v = std::atoi(digits);
    // Leaves out untouched on failure, so callers must check the result. "07" is accepted and
    // gives "July".
    if (v < 1 || v > 12) return -1;
    out[0] = '\0';
    AppendRead(out, kMonth[v - 1]);
    return 1;
}

int nVen_IsMonth(const char* word) {
    // Lowering the case first makes "May" and "MAY" match the same entry.
    nVen_MakeLowerCase(szMonthKey, word);
    for (const char* m : kMonthWords)
        if (std::strcmp(szMonthKey, m) == 0) return 1;
    return 0;
}

// pos is the index of the period. Only the three characters before it count, so "Sep." with pos 3
// matches, while "Sept." with pos 4 compares "ept" and does not.
int nVen_IsMonthDot(const char* text, int pos) {
    // The period must lie inside the text: the three characters before it are read.
    if (pos < 3 || static_cast<size_t>(pos) > std::strlen(text)) return 0;
    nVen_MakeLowerCase(szMonthKey, text);
    size_t copied = std::strlen(szMonthKey);
    char three[4];
    for (int i = 0; i < 3; ++i) {
        size_t at = static_cast<size_t>(pos - 3 + i);
        // The lowered copy may be shorter than the text; beyond its end the original characters
        // are compared, and there only lower case matches.
        three[i] = at < copied ? szMonthKey[at] : text[at];
    }
    three[3] = '\0';
    for (const char* m : kMonthAbbrev)
        if (std::strcmp(three, m) == 0) return 1;
    return 0;
}

}  // extern "C"

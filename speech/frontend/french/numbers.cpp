// French readings of numbers, numeric dates, month and weekday abbreviations, clock
// times, telephone numbers and percentages. The normaliser offers each word and the one
// after it; a reader rewrites the word in place into the French words to be spoken and
// answers with its result code (100: the following word went into the reading).
#include "numbers.h"

#include <cstdlib>
#include <cstring>

#include "french_internal.h"

extern "C" {

// The index is the number itself, so clock, date and cardinal readers use it directly with values
// 0 to 99. Entry 80 carries the plural s; code that puts "mille" or an ordinal ending after it has
// to take that s off.
const char g_szNumberString[100][30] = {
    "zEro", "un", "deux", "trois", "quatre", "cinq", "six", "sept", "huit", "neuf",
    "dix", "onze", "douze", "treize", "quatorze", "quinze", "seize", "dix-sept", "dix-huit", "dix-neuf",
    "vingt", "vingt-et-un", "vingt-deux", "vingt-trois", "vingt-quatre", "vingt-cinq", "vingt-six",
    "vingt-sept", "vingt-huit", "vingt-neuf",
    "trente", "trente-et-un", "trente-deux", "trente-trois", "trente-quatre", "trente-cinq",
    "trente-six", "trente-sept", "trente-huit", "trente-neuf",
    "quarante", "quarante-et-un", "quarante-deux", "quarante-trois", "quarante-quatre",
    "quarante-cinq", "quarante-six", "quarante-sept", "quarante-huit", "quarante-neuf",
    "cinquante", "cinquante-et-un", "cinquante-deux", "cinquante-trois", "cinquante-quatre",
    "cinquante-cinq", "cinquante-six", "cinquante-sept", "cinquante-huit", "cinquante-neuf",
    "soixante", "soixante-et-un", "soixante-deux", "soixante-trois", "soixante-quatre",
    "soixante-cinq", "soixante-six", "soixante-sept", "soixante-huit", "soixante-neuf",
    "soixante-dix", "soixante-et-onze", "soixante-douze", "soixante-treize", "soixante-quatorze",
    "soixante-quinze", "soixante-seize", "soixante-dix-sept", "soixante-dix-huit", "soixante-dix-neuf",
    "quatre-vingts", "quatre-vingt-un", "quatre-vingt-deux", "quatre-vingt-trois",
    "quatre-vingt-quatre", "quatre-vingt-cinq", "quatre-vingt-six", "quatre-vingt-sept",
    "quatre-vingt-huit", "quatre-vingt-neuf",
    "quatre-vingt-dix", "quatre-vingt-onze", "quatre-vingt-douze", "quatre-vingt-treize",
    "quatre-vingt-quatorze", "quatre-vingt-quinze", "quatre-vingt-seize", "quatre-vingt-dix-sept",
    "quatre-vingt-dix-huit", "quatre-vingt-dix-neuf",
};

// Column 0 is matched against the word, column 1 is spoken. September fills two rows, 8 and 9, so
// from October on the row is the month number itself, not the number less one.
// Process_YearMonthDay relies on this order.
const char g_szMonthString[13][2][14] = {
    {"jan.", "janvier"}, {"fEv.", "fEvrier"}, {"mars.", "mars."}, {"avril.", "avril"},
    {"mai.", "mai"}, {"juin.", "juin"}, {"juill.", "juillet"}, {"aoVt.", "aoVt"},
    {"septembre", "septembre"}, {"sep.", "septembre"}, {"oct.", "octobre"},
    {"nov.", "novembre"}, {"dEc.", "dEcembre"},
};

// The abbreviations match with their full stop, which keeps "mar." (mardi) apart from the month
// entry "mars.".
const char g_szWeekString[7][2][12] = {
    {"lun.", "lundi"}, {"mar.", "mardi"}, {"mercredi", "mercredi"}, {"jeudi", "jeudi"},
    {"ven.", "vendredi"}, {"sam.", "samedi"}, {"dim.", "dimanche"},
};

// Rows follow the result of Is_AmPm, 0 then 1. The trailing blank matches the one PutClock leaves
// behind.
const char STRING_AMPM[2][10] = {"a.m. ", "p.m. "};
// Rows here and in the plural table are moneyUnit - 1: 1 is dollar, 2 is euro. The leading blank
// separates the unit from the amount before it.
const char STRING_MONEY_UNIT[2][20] = {" dollar", " euro"};
const char STRING_MONEY_UNITS[2][20] = {" dollars", " euros"};

}  // extern "C"

namespace {

// Taken with sizeof, so g_szReadingBuffer must stay an array of known size; a pointer would yield
// only the pointer's own size.
constexpr size_t kReading = sizeof g_szReadingBuffer;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The digit, cardinal, ordinal and telephone readers all build their text in this one buffer and
// clear it first, so a caller must copy a reading out before asking for the next one.
void Put(const char* text) { fr::Append(g_szReadingBuffer, kReading, text); }

// Value of the leading digits, saturated so that a long run still reads as "too big".
long LeadingValue(const char* digits) {
    // Stops at the first character that is not a digit; empty text gives 0.
    long v = 0;
    for (const char* p = digits; IsDigit(*p); ++p) {
        v = v * 10 + (*p - '0');
        if (v > 999999999L) return 999999999L;
    }
    return v;
}

// The groups below the millions, shared by the cardinal and the ordinal readers.
void PutBelowMillion(long v, bool cents_plural) {
    // Splits off the thousands t (as hundreds b and rest c), the hundreds d and the last two
    // digits r; millions are discarded by the modulo. For 280300, t is 280, b 2, c 80, d 3 and r
    // 0, giving " deux cent quatre-vingt mille trois cents". Each group starts with a blank, so a
    // reading below a million has a leading one.
    long t = (v / 1000) % 1000, b = t / 100, c = t % 100;
    long d = (v / 100) % 10, r = v % 100;
    if (t >= 1) {
        Put(" ");
        if (b >= 1) {
            if (b > 1) {
                Put(g_szNumberString[b]);
                Put(" ");
            }
            Put("cent ");
        }
        // One thousand is plain "mille", so the count is left out when t is 1; 101000 still gets
        // its "un", as t is 101.
        if (c >= 1 && t != 1) {
            // "mille" is no noun: quatre-vingt mille, without the s of quatre-vingts.
            Put(c == 80 ? "quatre-vingt" : g_szNumberString[c]);
            Put(" ");
        }
        Put("mille");
    }
    if (d >= 1) {
        Put(" ");
        // A single hundred is "cent" without "un" and takes no s.
        if (d == 1) {
            Put("cent");
        } else {
            Put(g_szNumberString[d]);
            Put(" ");
            // A multiplied "cent" with nothing after it takes the s, also after the
            // thousands and millions (mille deux cents).
            Put(cents_plural && r == 0 ? "cents" : "cent");
        }
    }
    if (r >= 1) {
        Put(" ");
        Put(g_szNumberString[r]);
    }
}

// Digit reading for a number that a cardinal or ordinal cannot hold.
bool TooBig(const char* digits, long v) { return v > 99999999L || std::strlen(digits) > 8; }

}  // namespace

extern "C" {

// Each digit word is preceded by a blank and other characters are passed over. The result is the
// length of the text given, not the number of digits read: "1-2" returns 3.
int Process_Number2Digit(const char* digits) {
    g_szReadingBuffer[0] = '\0';
    for (const char* p = digits; *p; ++p)
        if (IsDigit(*p)) {
            Put(" ");
            Put(STRING_DIGIT[*p - '0']);
        }
    return static_cast<int>(std::strlen(digits));
}

int Process_Number2Cardinal(const char* digits) {
    g_szReadingBuffer[0] = '\0';
    if (digits[0] == '-') return Process_Number2Digit(digits), 0;
    long v = LeadingValue(digits);
    // Keeps the millions at 99 or less, which is what makes the table lookup below stay in range.
    // The length counts too, so nine digits with leading zeros are read digit by digit even if
    // their value is small.
    if (TooBig(digits, v)) return Process_Number2Digit(digits), 1;
    // With every group zero the code below would add nothing and leave the reading empty. Text
    // without a leading digit also ends up here.
    if (v == 0) {
        Put("zEro");
        return 1;
    }
    g_szReadingBuffer[0] = '\0';
    long m = v / 1000000;
    // "million" is a noun: unlike "mille" it takes "un" and a plural, and 80 keeps its s before it
    // (quatre-vingts millions).
    if (m == 1) Put("un million");
    else if (m > 1) {
        Put(g_szNumberString[m]);
        Put(" millions");
    }
    PutBelowMillion(v, true);
    return 1;
}

int Process_Number2Ordinal(const char* digits) {
    g_szReadingBuffer[0] = '\0';
    if (digits[0] == '-') return Process_Number2Digit(digits), 0;
    long v = LeadingValue(digits);
    // Only 1 itself is "premier"; 21 goes through the general path and ends in "vingt-et-un" plus
    // the ending.
    if (v == 1 && !TooBig(digits, v)) {
        Put("premier");
        return 1;
    }
    if (TooBig(digits, v)) return Process_Number2Digit(digits), 1;
    long m = v / 1000000;
    if (m == 1) Put("million");
    else if (m > 1) {
        Put(g_szNumberString[m]);
        Put(" million");
    }
    PutBelowMillion(v, false);
    size_t n = std::strlen(g_szReadingBuffer);
    if (n > 0) {
        // Fits the last word to the ending: quatre loses its e, neuf becomes neuv, cinq becomes
        // cinqu, and quatre-vingts loses its s. Words such as deux or vingt stay as they are.
        char& last = g_szReadingBuffer[n - 1];
        bool trois = n >= 5 && std::strcmp(g_szReadingBuffer + n - 5, "trois") == 0;
        // "trois" keeps its s (troisiDme); the s of quatre-vingts goes like a final e.
        if (last == 'e' || (last == 's' && !trois)) last = '\0';
        else if (last == 'f') last = 'v';
        else if (last == 'q') Put("u");
    }
    Put("iDme");
    return 1;
}

// Accepts "Dme" or "e" directly after the number and moves position past it only on success. The
// letter test keeps the e of "2euros" from being taken for an ordinal ending.
int Is_OrdinaryNumber(const char* rest, int* position) {
    int skip = 0;
    if (rest[0] == 'D' && rest[1] == 'm' && rest[2] == 'e') skip = 3;
    else if (rest[0] == 'e') skip = 1;
    if (skip == 0 || IsLetter(rest[skip])) return 0;
    *position += skip;
    return 1;
}

int Is_Million(const char* rest, int* position) {
    int skip = 0;
    // The plural has to be tried first: "million" would also match the start of "millions", and
    // the s left over would then fail the letter test.
    if (std::strncmp(rest, "millions", 8) == 0) skip = 8;
    else if (std::strncmp(rest, "million", 7) == 0) skip = 7;
    if (skip == 0 || IsLetter(rest[skip])) return 0;
    *position += skip;
    return 1;
}

int Is_MoneyUnit(char character, int* position) {
    if (character != '$') return 0;
    *position += 1;
    return 1;
}

// Appends to destination, which must be a kTokenSize buffer holding a terminated string. Kind 1
// reads an ordinal, 2 single digits, anything else a cardinal. The result is the length of the
// whole destination, including what was there before.
int Process_Number_buff(const char* numberText, char* destination, int kind, int moneyUnit, int million) {
    char integer[64] = "", decimals[16] = "";
    size_t ni = 0, nd = 0;
    bool comma = false;
    // Sorts the digits to either side of the first comma and ignores the rest, so the blanks of
    // "12 500" vanish and it reads as 12500. Digits beyond the capacity of either array are
    // dropped.
    for (const char* p = numberText; *p; ++p) {
        if (*p == ',' && !comma) comma = true;
        else if (IsDigit(*p) && !comma && ni + 1 < sizeof integer) integer[ni++] = *p;
        else if (IsDigit(*p) && comma && nd + 1 < sizeof decimals) decimals[nd++] = *p;
    }
    integer[ni] = decimals[nd] = '\0';
    auto put = [&](const char* text) { fr::Append(destination, fr::kTokenSize, text); };
    // Ordinals and digit readings end here: decimals, money unit and million play no part in them.
    if (kind == 2 || kind == 1) {
        if (kind == 2) Process_Number2Digit(integer);
        else Process_Number2Ordinal(integer);
        put(g_szReadingBuffer);
        return static_cast<int>(std::strlen(destination));
    }
    Process_Number2Cardinal(integer);
    // Copied out now because reading the decimals below overwrites the shared buffer.
    put(g_szReadingBuffer);
    bool money = moneyUnit >= 1 && moneyUnit <= 2 && !million;
    // French uses the singular below two, so an amount of 0 or 1 before the comma gets "dollar" or
    // "euro" whatever its decimals.
    if (money) put(LeadingValue(integer) < 2 ? STRING_MONEY_UNIT[moneyUnit - 1] : STRING_MONEY_UNITS[moneyUnit - 1]);
    if (nd > 0) {
        long cents = LeadingValue(decimals);
        if (money) {
            put(" ");
            // Zero cents are left unsaid: 3,00 with a unit is just the whole amount. 12,50 with
            // unit 2 reads as douze euros, cinquante centimes.
            if (cents != 0) {
                Process_Number2Cardinal(decimals);
                put(g_szReadingBuffer);
                if (cents == 1) put(" centime");
                else if (cents < 100) put(" centimes");
            }
            return static_cast<int>(std::strlen(destination));
        }
        put(" virgule");
        // Decimals are read digit by digit so that leading zeros are heard: 3,05 gives virgule,
        // zero, five. Decimals that are all zero shrink to a single zero.
        Process_Number2Digit(cents == 0 ? "0" : decimals);
        put(g_szReadingBuffer);
    }
    if (million) {
        put(" million");
        if (moneyUnit >= 1 && moneyUnit <= 2) put(STRING_MONEY_UNIT[moneyUnit - 1]);
    }
    // A comma with no digits after it is punctuation, as in "12,", and is put back to keep its
    // pause.
    if (comma && nd == 0) put(",");
    return static_cast<int>(std::strlen(destination));
}

// Scans the word once, building the reading in out, and i moves past whatever each branch
// consumes. The result stays 0 if no number was met. The word must own kTokenSize bytes, since the
// whole of out is copied back.
int Process_Numbers(char* word, int moneyUnit, int nextIsMillion) {
    char out[fr::kTokenSize] = "";
    // The caller's unit serves only a number at the very start; after a number or any other copied
    // character it is cleared, and "$" sets it anew.
    int unit = moneyUnit, r = 0;
    int n = static_cast<int>(std::strlen(word));
    for (int i = 0; i < n;) {
        char c = word[i];
        // A number with a leading zero, such as 007, is a code rather than a quantity and is read
        // digit by digit. "0,5" is excluded so that it reaches the decimal reading.
        if (c == '0' && word[i + 1] != ',') {
            char run[51] = "";
            int k = 0;
            while (i < n && IsDigit(word[i]) && k < 50) run[k++] = word[i++];
            run[k] = '\0';
            Process_Number2Digit(run);
            fr::Append(out, sizeof out, g_szReadingBuffer);
            fr::Append(out, sizeof out, " ");
            r = 11;
            unit = 0;
        } else if (IsDigit(c)) {
            // At most 50 characters, a comma, 8 decimals and the terminator make 60, which fits.
            // Raising either limit means enlarging this array.
            char number[64] = "";
            int k = 0;
            while (i < n && (IsDigit(word[i]) || word[i] == ' ') && k < 50) number[k++] = word[i++];
            if (word[i] == ',') {
                number[k++] = word[i++];
                for (int d = 0; d < 8 && IsDigit(word[i]); ++d) number[k++] = word[i++];
                // Steps over the blank after decimals so that the suffix tests see "millions" in
                // "2,5 millions"; without a comma the loop above has already taken the blank.
                if (word[i] == ' ') ++i;
            }
            number[k] = '\0';
            int kind = 0, million = 0;
            // The suffix tests advance i themselves when they match, so the order matters: ordinal
            // ending, then a million in the next word, then one inside this word.
            if (Is_OrdinaryNumber(word + i, &i)) {
                kind = 1;
                if (r != 100) r = 11;
            } else if (word[i] == '\0' && nextIsMillion) {
                // Applies only when the number ends the word; code 100 tells the caller that the
                // following "million" is already spoken.
                million = 1;
                r = 100;
            } else {
                million = Is_Million(word + i, &i);
                if (r != 100) r = 11;
            }
            Process_Number_buff(number, out, kind, unit, million);
            // The blank after the number was consumed with it, so one is put back before following
            // text: "50 pour cent" must not run together.
            if (IsLetter(word[i]) || IsDigit(word[i])) fr::Append(out, sizeof out, " ");
            unit = 0;
        } else if (c == '$') {
            ++i;
            if (word[i] == ' ') {
                fr::Append(out, sizeof out, " ");
                ++i;
            }
            // The sign is not spoken where it stands but remembered, so "$5" reads as the amount
            // followed by "dollars".
            unit = 1;
        } else {
            char one[2] = {c, '\0'};
            fr::Append(out, sizeof out, one);
            ++i;
            unit = 0;
        }
    }
    std::memcpy(word, out, sizeof out);
    return r;
}

// Returns 1 for year first, 2 for day first, 3 for month first and 0 for no date. The outputs may
// have been written even when the result is 0, so they count only after a nonzero one. yearDigits
// needs room for 5 characters.
int Find_YearMonthDay(const char* word, int* year, int* month, int* day, char* yearDigits) {
    size_t n = std::strlen(word);
    // The shortest form is 1/1/2020 with 8 characters, the longest 31/12/2020 with 10.
    if (!IsDigit(word[0]) || n < 8 || n > 10) return 0;
    char field[3][5];
    size_t len[3] = {0, 0, 0};
    int f = 0;
    for (size_t i = 0; i < n; ++i) {
        if (word[i] == '-' || word[i] == '/') {
            // Checked before f is used again as an index, so a third separator cannot lead past
            // the three fields.
            if (++f > 2) return 0;
        } else if (!IsDigit(word[i]) || len[f] >= 4) {
            return 0;
        } else {
            field[f][len[f]++] = word[i];
        }
    }
    if (f != 2) return 0;
    for (int k = 0; k < 3; ++k) {
        if (len[k] == 0) return 0;
        field[k][len[k]] = '\0';
    }
    auto small = [&](int k) { return len[k] == 1 || len[k] == 2; };
    if (len[0] == 4) {
        if (!small(1) || !small(2)) return 0;
        *year = std::atoi(field[0]);
        *month = std::atoi(field[1]);
        *day = std::atoi(field[2]);
        std::memcpy(yearDigits, field[0], 5);
        return *year >= 1000 && *year <= 2999 && *month >= 1 && *month <= 12 && *day >= 1 && *day <= 31;
    }
    if (len[2] != 4 || !small(0) || !small(1)) return 0;
    *day = std::atoi(field[0]);
    *month = std::atoi(field[1]);
    *year = std::atoi(field[2]);
    std::memcpy(yearDigits, field[2], 5);
    if (*year < 1000 || *year > 2999) return 0;
    // Day first wins whenever it is possible: 03/04/2020 is the third of April. Only a middle
    // field above 12, as in 05/13/2020, causes the swap below, giving 13 May.
    if (*month >= 1 && *month <= 12 && *day >= 1 && *day <= 31) return 2;
    if (*month >= 13 && *month <= 31 && *day >= 1 && *day <= 12) {
        int swap = *month;
        *month = *day;
        *day = swap;
        return 3;
    }
    return 0;
}

int Process_YearMonthDay(char* word) {
    Remove_LastSymbol(word);
    int year = 0, month = 0, day = 0;
    char digits[5] = "";
    int kind = Find_YearMonthDay(word, &year, &month, &day, digits);
    // Restores the word before the result is tested, so a word that is no date goes back
    // unchanged.
    Add_LastSymbol(word);
    if (kind == 0) return 0;
    char out[fr::kTokenSize] = "le ";
    fr::Append(out, sizeof out, day == 1 ? "premier" : g_szNumberString[day]);
    fr::Append(out, sizeof out, " ");
    // Skips the second September row: month 9 uses row 8, month 10 uses row 10.
    fr::Append(out, sizeof out, g_szMonthString[month <= 9 ? month - 1 : month][1]);
    fr::Append(out, sizeof out, " ");
    Process_Number2Cardinal(digits);
    fr::Append(out, sizeof out, g_szReadingBuffer);
    fr::Append(out, sizeof out, ",");
    std::memcpy(word, out, sizeof out);
    return 6;
}

int Find_Month(const char* word) {
    for (int i = 0; i < 13; ++i)
        if (std::strcmp(word, g_szMonthString[i][0]) == 0) return i;
    return -1;
}

int Find_DayOfWeek(const char* word) {
    for (int i = 0; i < 7; ++i)
        if (std::strcmp(word, g_szWeekString[i][0]) == 0) return i;
    return -1;
}

int Process_Date(char* word) {
    const char* name = nullptr;
    // Months are tried before weekdays; both need an exact match, full stop included, and a word
    // in neither table is left alone.
    if (int m = Find_Month(word); m >= 0) name = g_szMonthString[m][1];
    else if (int d = Find_DayOfWeek(word); d >= 0) name = g_szWeekString[d][1];
    if (name == nullptr) return 0;
    std::memmove(word, name, std::strlen(name) + 1);
    return 7;
}

int Is_HourMinute(const char* word, int* hour, int* minute) {
    size_t n = std::strlen(word);
    auto d = [&](size_t i) { return IsDigit(word[i]); };
    auto sep = [&](size_t i) { return word[i] == ':' || word[i] == 'h'; };
    // Accepts 14:30 or 14h30, 9:05 or 9h05, and the bare hours 14h and 9h, for which the minute is
    // 0. The exact length means that trailing punctuation must be stripped first.
    if (n == 5 && d(0) && d(1) && sep(2) && d(3) && d(4)) {
        *hour = (word[0] - '0') * 10 + word[1] - '0';
        *minute = (word[3] - '0') * 10 + word[4] - '0';
    } else if (n == 4 && d(0) && sep(1) && d(2) && d(3)) {
        *hour = word[0] - '0';
        *minute = (word[2] - '0') * 10 + word[3] - '0';
    } else if (n == 3 && d(0) && d(1) && word[2] == 'h') {
        *hour = (word[0] - '0') * 10 + word[1] - '0';
        *minute = 0;
    } else if (n == 2 && d(0) && word[1] == 'h') {
        *hour = word[0] - '0';
        *minute = 0;
    } else {
        return 0;
    }
    // The limits also keep both values inside g_szNumberString. Hour and minute are already
    // written when this test fails.
    return *hour <= 24 && *minute <= 60;
}

// Answers with the hour, and with -1 for no match because 0 is a valid hour.
int Is_Hour(const char* word) {
    size_t n = std::strlen(word);
    if (n == 2 && IsDigit(word[0]) && word[1] == 'h') return word[0] - '0';
    if (n == 3 && IsDigit(word[0]) && IsDigit(word[1]) && word[2] == 'h') {
        int h = (word[0] - '0') * 10 + word[1] - '0';
        return h <= 24 ? h : -1;
    }
    return -1;
}

int Is_Minute(const char* word) {
    // Exactly two digits are required, so "05" is a minute but "5" is not.
    if (std::strlen(word) != 2 || !IsDigit(word[0]) || !IsDigit(word[1])) return -1;
    int m = (word[0] - '0') * 10 + word[1] - '0';
    return m <= 60 ? m : -1;
}

int Is_AmPm(const char* word) {
    static const char* const kForms[2][4] = {{"am", "am.", "a.m.", "am,"}, {"pm", "pm.", "p.m.", "pm,"}};
    for (int k = 0; k < 2; ++k)
        for (const char* form : kForms[k])
            if (std::strcmp(word, form) == 0) return k;
    return -1;
}

}  // extern "C"

namespace {

// "une heure", or the hour's word and "heures"; then the minute's word when above 0.
void PutClock(char* out, int hour, int minute) {
    if (hour == 1) fr::Append(out, fr::kTokenSize, "une heure");
    else {
        fr::Append(out, fr::kTokenSize, g_szNumberString[hour]);
        fr::Append(out, fr::kTokenSize, " heures");
    }
    // Ends in a blank in every case, so that STRING_AMPM can follow directly or KeepMark can
    // replace it.
    fr::Append(out, fr::kTokenSize, " ");
    if (minute > 0) {
        fr::Append(out, fr::kTokenSize, g_szNumberString[minute]);
        fr::Append(out, fr::kTokenSize, " ");
    }
}

// A clock time that ends its clause or sentence keeps the mark that ended it, so that a
// question stays a question and a comma still makes its pause: the reading's last word
// takes the mark in place of its trailing blank. Other symbols stay dropped.
void KeepMark(char* out, char mark) {
    if (mark != ',' && mark != '.' && mark != '!' && mark != '?') return;
    size_t n = std::strlen(out);
    while (n > 0 && out[n - 1] == ' ') out[--n] = '\0';
    char text[2] = {mark, '\0'};
    fr::Append(out, fr::kTokenSize, text);
}

}  // namespace

extern "C" {

// Tries three readings in turn: a full time with am/pm next ("9:05" and "pm"), an hour with its
// minutes next ("14h" and "30"), then a time in this word alone. The first two consume nextWord
// and leave it without its last symbol.
int Process_Time(char* word, char* nextWord) {
    Remove_LastSymbol(nextWord);
    int hour = 0, minute = 0;
    char out[fr::kTokenSize] = "";
    if (Is_HourMinute(word, &hour, &minute)) {
        int ampm = Is_AmPm(nextWord);
        if (ampm >= 0) {
            PutClock(out, hour, minute);
            fr::Append(out, sizeof out, STRING_AMPM[ampm]);
            std::memcpy(word, out, sizeof out);
            return 100;
        }
    }
    int h = Is_Hour(word), m = Is_Minute(nextWord);
    if (h >= 0 && m >= 0) {
        PutClock(out, h, m);
        // The mark comes from nextWord, the last one stripped: "14h" and "30?" give "quatorze
        // heures trente?".
        KeepMark(out, g_cLastSymbol);
        std::memcpy(word, out, sizeof out);
        return 100;
    }
    // nextWord gets its symbol back before word is stripped, because g_cLastSymbol holds just one;
    // in the other order the first symbol would be lost.
    Add_LastSymbol(nextWord);
    Remove_LastSymbol(word);
    if (Is_HourMinute(word, &hour, &minute)) {
        PutClock(out, hour, minute);
        KeepMark(out, g_cLastSymbol);
        std::memcpy(word, out, sizeof out);
        return 8;
    }
    Add_LastSymbol(word);
    return 0;
}

// Answers 1 or 0, not a position. A plus sign may stand only in front, and at least one hyphen is
// needed, so plain digits stay ordinary numbers. A date such as 2020-05-17 passes too, so the
// reading it gets depends on which reader is tried first.
int Get_PhoneNumberEndPosition(const char* word) {
    size_t n = std::strlen(word);
    if (n < 2 || (word[0] != '+' && !IsDigit(word[0]))) return 0;
    bool hyphen = false;
    for (size_t i = 1; i < n; ++i) {
        if (word[i] == '-') hyphen = true;
        else if (!IsDigit(word[i])) return 0;
    }
    return hyphen ? 1 : 0;
}

int Process_PhoneNumber2Text(const char* word) {
    g_szReadingBuffer[0] = '\0';
    for (const char* p = word; *p; ++p) {
        // Hyphens become commas, so each group of digits is followed by a pause; a leading plus
        // sign adds nothing.
        if (*p == '-') {
            Put(", ");
        } else if (IsDigit(*p)) {
            Put(STRING_DIGIT[*p - '0']);
            if (p[1] == '\0') Put(", ");
            else if (p[1] != '-') Put(" ");
        }
    }
    return 1;
}

int Process_PhoneNumber(char* word) {
    Remove_LastSymbol(word);
    int phone = Get_PhoneNumberEndPosition(word);
    Add_LastSymbol(word);
    if (!phone) return 0;
    Process_PhoneNumber2Text(word);
    char out[fr::kTokenSize] = "";
    fr::Append(out, sizeof out, g_szReadingBuffer);
    std::memcpy(word, out, sizeof out);
    return 9;
}

// Only the percent sign is turned into words. The digits stay digits, and Process_Numbers can read
// the resulting "50 pour cent".
int Process_Percent(char* word, char* nextWord) {
    size_t n = std::strlen(word);
    if (n >= 1 && IsDigit(word[n - 1]) && std::strcmp(nextWord, "%") == 0) {
        fr::Append(word, fr::kTokenSize, " pour cent");
        return 100;
    }
    // Here the sign is attached, as in "50%", and is cut off before the words are added. The
    // following word is untouched, hence 10 and not 100.
    if (n >= 2 && word[n - 1] == '%' && IsDigit(word[n - 2])) {
        word[n - 1] = '\0';
        fr::Append(word, fr::kTokenSize, " pour cent");
        return 10;
    }
    return 0;
}

}  // extern "C"

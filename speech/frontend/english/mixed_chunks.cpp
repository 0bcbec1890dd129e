// Reads the chunks that are not plain numbers for the normaliser: fractions, dates and
// lists with slashes, clock times, durations and colon lists, tokens that mix letters,
// digits and symbols, and words that carry symbols. Each builds its reading in szNormOut
// and writes it back into the chunk, within the chunk's 120 characters.
#include <cstdlib>
#include <cstring>

#include "english/eng_lexicon.h"
#include "english/eng_text.h"

using namespace nven::eng;

namespace {

// nTokenLen can be shorter than the text. For a class 2 chunk "well,," the normaliser keeps one
// mark and sets it to 5, so the readers stop after the first comma. strnlen covers the opposite
// case and keeps n within ENG_CHUNK_CHARS, which the run buffers of ENG_CHUNK_TEXT count on.
size_t Limit(const stEngChunk* chunk) {
    size_t len = strnlen(chunk->szText, ENG_CHUNK_CHARS);
    return nTokenLen < len ? nTokenLen : len;
}

// Appends a reading: a space first once one has been written.
void AppendReading(const char* reading) {
    // The test is on the shared cReadCount, not on szNormOut itself, so code that appends directly
    // has to raise the count or the next reading is joined on without a space.
    if (cReadCount != 0) AppendRead(szNormOut, " ");
    AppendRead(szNormOut, reading);
    ++cReadCount;
}

// The digit run at i (within n) into run; returns the position after it.
size_t DigitRun(const char* t, size_t i, size_t n, char* run) {
    // The run may be empty: with no digit at i the function returns i unchanged and run is "". The
    // buffer needs room for n - i characters and the NUL.
    size_t w = 0;
    while (i < n && IsDigit(static_cast<unsigned char>(t[i]))) run[w++] = t[i++];
    run[w] = '\0';
    return i;
}

// Passes over what is not a digit and cuts the next digit run; false at the end.
bool NextRun(const char* t, size_t& i, size_t n, char* run) {
    while (i < n && !IsDigit(static_cast<unsigned char>(t[i]))) ++i;
    // On false, run keeps its previous content and i stands at n, so callers use run only after
    // true.
    if (i >= n) return false;
    i = DigitRun(t, i, n, run);
    return true;
}

// The reading's last word in the plural: "ninety" "nineties", "hundred" "hundreds"; the
// number reader's trailing spaces go.
void PluralOfLastWord(char* reading, size_t size) {
    size_t len = std::strlen(reading);
    while (len > 0 && reading[len - 1] == ' ') reading[--len] = '\0';
    if (len == 0) return;
    const bool y = reading[len - 1] == 'y', x = reading[len - 1] == 'x';
    const char* ending = y ? "ies" : x ? "es" : "s";
    if (y) --len;
    // Only the counter has moved so far, so when the plural does not fit the singular stays whole.
    // With room, "eighty" is cut to length 5 and "ies" written over the "y", giving "eighties".
    if (len + std::strlen(ending) + 1 > size) return;
    std::strcpy(reading + len, ending);
}

// A field's value as the 16-bit signed number the date and fraction rules compare.
int Value16(const char* run) { return static_cast<int16_t>(std::atoi(run)); }

}  // namespace

extern "C" {

// The number of slashes picks the form: one is a fraction, two a date, any other number a list.
// The reading is added to szNormOut and cReadCount, which the normaliser clears before each chunk.
int nVen_tokenize_Slash(stEngChunk* chunk) {
    const char* t = chunk->szText;
    size_t n = Limit(chunk);
    bool trailingComma = false;
    if (n > 0 && (t[n - 1] == ',' || t[n - 1] == '.')) {
        trailingComma = t[n - 1] == ',';
        // Just one closing mark is taken off, so the last digit run ends exactly at n; the date
        // branch recognises its last field by that. A comma is put back at the end, a period is
        // not.
        --n;
        nTokenLen = static_cast<uint16_t>(n);
    }
    size_t slashes = 0;
    for (size_t k = 0; k < n; ++k) slashes += t[k] == '/';
    char run[ENG_CHUNK_TEXT];
    char reading[ENG_READ_BUF];
    if (slashes == 1) {
        size_t at = std::strchr(t, '/') - t;
        // Everything before the slash goes to the number reader, not just a digit run. The slash
        // was counted within n, so strchr finds it and the copy fits.
        std::memcpy(run, t, at);
        run[at] = '\0';
        nVen_read_number(run, reading, 1, 1);
        AppendReading(reading);
        DigitRun(t, at + 1, n, run);
        int v = Value16(run);
        // Denominators up to ten, other than 2, use the form that days of a month get below (third
        // argument 0). Larger ones are read as plain numbers after "over", so "3/4" takes the
        // first way and "3/16" the second.
        if (v == 2) {
            CopyCut(reading, sizeof reading, "half");
        } else if (v <= 10) {
            nVen_read_number(run, reading, 0, 1);
        } else {
            AppendRead(szNormOut, " over ");
            ++cReadCount;
            nVen_read_number(run, reading, 1, 1);
        }
        AppendReading(reading);
    } else if (slashes == 2) {
        // For "12/25/1999" field 1 is 12 and goes to the month reader, 25 is read as a day, and
        // 1999 reaches the end and is read as a year after a comma. For "1999/12/25" the first
        // field sets yearFirst, so 12 becomes the month and 25 the day.
        bool yearFirst = false;
        int field = 0;
        size_t i = 0;
        while (NextRun(t, i, n, run)) {
            // The value wraps at 16 bits: 40000 becomes -25536. The tests for v < 0 below send
            // such fields to the number reader, which works from the digits in run and not from v.
            int v = Value16(run);
            if (i >= n) {
                // The run that reaches the end is the last field.
                if (v >= 1000 && v <= 9999 && !yearFirst) {
                    AppendRead(szNormOut, ", ");
                    nVen_read_year(run, reading);
                } else if (yearFirst || v < 0 || v >= 100) {
                    // After a leading year the last field is the day, so it must not reach the
                    // year reader even when it is below 100.
                    nVen_read_number(run, reading, 0, 1);
                } else {
                    // A short year such as the 99 in "12/25/99" comes here and gets no comma
                    // before it, unlike a four-digit one.
                    nVen_read_year(run, reading);
                }
                AppendRead(szNormOut, reading);
                ++cReadCount;
                break;
            }
            ++field;
            // The buffer is emptied for each field because the month reader can leave it
            // untouched; otherwise the previous field's words would be appended again.
            reading[0] = '\0';
            bool year = false;
            if (field == 1) {
                if (v >= 1000 && v <= 9999) {
                    nVen_read_year(run, reading);
                    yearFirst = year = true;
                } else if (v > 12) {
                    nVen_read_number(run, reading, 1, 1);
                } else {
                    // A month number outside 1 to 12 writes nothing for its field.
                    nVen_read_month(run, reading);
                }
            } else if (field == 2) {
                // In second place the order of the date decides: after a year, 0 to 12 is a month;
                // without one, 0 to 31 is a day. Anything else is a plain number, as 13 is in
                // "1999/13/05".
                if (yearFirst && v >= 0 && v <= 12) nVen_read_month(run, reading);
                else if (yearFirst || v < 0 || v > 31) nVen_read_number(run, reading, 1, 1);
                else nVen_read_number(run, reading, 0, 1);
            } else {
                // Runs after the second field read as plain numbers.
                nVen_read_number(run, reading, 1, 1);
            }
            AppendRead(szNormOut, reading);
            ++cReadCount;
            AppendRead(szNormOut, year ? ", " : " ");
        }
        AppendRead(szNormOut, ",");
    } else {
        size_t i = 0;
        while (NextRun(t, i, n, run)) {
            nVen_read_number(run, reading, 1, 1);
            // The separator is written here and not by AppendReading, which would put only a space
            // between the items.
            if (cReadCount != 0) AppendRead(szNormOut, ", ");
            AppendRead(szNormOut, reading);
            ++cReadCount;
        }
    }
    char out[ENG_READ_BUF];
    CopyCut(out, sizeof out, szNormOut);
    // An overlong reading is cut and loses the trailing comma, since there is no room left for it
    // in the chunk.
    if (std::strlen(out) > ENG_CHUNK_CHARS) out[ENG_CHUNK_CHARS] = '\0';
    else if (trailingComma) AppendRead(out, ", ");
    SetChunkText(chunk, out);
    return 1;
}

// MixedRules passes 1 for spoken, which leaves out "colon" in a pair that is no valid time and
// "o'clock" after a full hour.
int nVen_tokenize_Digit_Time(stEngChunk* chunk, int spoken) {
    const char* t = chunk->szText;
    size_t n = Limit(chunk);
    char scratch[ENG_READ_BUF];
    char h[ENG_CHUNK_TEXT], m[ENG_CHUNK_TEXT], sec[ENG_CHUNK_TEXT];
    size_t colons = 0;
    for (size_t k = 0; k < n; ++k) colons += t[k] == ':';
    if (n == 0 || colons == 0) {
        SetChunkText(chunk, n == 0 ? "" : szNormOut);
        return 1;
    }
    size_t i = DigitRun(t, 0, n, h);
    if (colons == 1) {
        if (i < n && t[i] == ':') ++i;
        i = DigitRun(t, i, n, m);
        // The minutes must have exactly two digits, so "7:30" is a time while "7:5" is read as two
        // numbers.
        bool valid = std::atoi(h) <= 24 && std::atoi(m) <= 60 && std::strlen(m) == 2;
        nVen_read_number(h, scratch, 1, 1);
        CopyCut(szNormOut, sizeof szNormOut, scratch);
        if (valid) {
            // Minutes of "00" are not read at all; the full hour stands alone or takes "o'clock"
            // below.
            if (std::atoi(m) != 0) {
                nVen_read_number(m, scratch, 1, 1);
                AppendRead(szNormOut, " ");
                AppendRead(szNormOut, scratch);
                AppendRead(szNormOut, " ");
            }
        } else {
            AppendRead(szNormOut, " ");
            if (spoken == 0) AppendRead(szNormOut, "colon ");
            nVen_read_number(m, scratch, 1, 1);
            AppendRead(szNormOut, scratch);
        }
        // What follows the minutes is kept as written: in "7:30pm" i is 4 and n is 6, so "pm" is
        // appended.
        if (i < n) {
            char rest[ENG_CHUNK_TEXT];
            std::memcpy(rest, t + i, n - i);
            rest[n - i] = '\0';
            AppendRead(szNormOut, " ");
            AppendRead(szNormOut, rest);
            AppendRead(szNormOut, " ");
        } else if (valid && spoken == 0 && std::strcmp(m, "00") == 0) {
            AppendRead(szNormOut, "o'clock");
        }
    } else {
        size_t j = i;
        if (j < n && t[j] == ':') ++j;
        j = DigitRun(t, j, n, m);
        bool haveSeconds = false;
        // Seconds count only after two-digit minutes up to 60, and need two digits up to 60
        // themselves. The hours are not limited, so "36:15:20" is a duration of 36 hours. If a
        // test fails, the whole text is read again as a colon list.
        if (std::atoi(m) <= 60 && std::strlen(m) == 2 && j + 1 < n && t[j] == ':' &&
            IsDigit(static_cast<unsigned char>(t[j + 1]))) {
            j = DigitRun(t, j + 1, n, sec);
            haveSeconds = std::strlen(sec) == 2 && std::atoi(sec) <= 60;
        }
        if (haveSeconds) {
            auto field = [&](const char* f, const char* one, const char* many) {
                // A leading zero is dropped before reading, "05" to "5" and "00" to "0". The unit
                // is singular only for the value 1.
                const char* digits = (std::strlen(f) == 2 && std::atoi(f) < 10) ? f + 1 : f;
                nVen_read_number(digits, scratch, 1, 0);
                AppendRead(szNormOut, scratch);
                AppendRead(szNormOut, std::atoi(f) == 1 ? one : many);
            };
            szNormOut[0] = '\0';
            field(h, " hour ", " hours ");
            field(m, " minute and ", " minutes and ");
            field(sec, " second , ", " seconds , ");
            // Fields after the seconds, as the 04 in "01:02:03:04", are read as bare numbers, with
            // a comma for a colon between them.
            if (j < n && t[j] == ':') ++j;
            char run[ENG_CHUNK_TEXT];
            while (j < n) {
                if (!IsDigit(static_cast<unsigned char>(t[j]))) {
                    ++j;
                    continue;
                }
                j = DigitRun(t, j, n, run);
                nVen_read_number(run, scratch, 1, 0);
                AppendRead(szNormOut, scratch);
                if (j < n) {
                    if (t[j] == ':') AppendRead(szNormOut, " , ");
                    ++j;
                }
            }
        } else {
            cReadCount = 0;
            char run[ENG_CHUNK_TEXT];
            size_t k = 0;
            bool atRun = true;
            // atRun keeps the loop going for one more pass when the text ends in a colon; that
            // pass has an empty run.
            while (k < n || atRun) {
                if (atRun) {
                    k = DigitRun(t, k, n, run);
                    nVen_read_number(run, scratch, 1, 0);
                    if (cReadCount == 0) {
                        CopyCut(szNormOut, sizeof szNormOut, scratch);
                        cReadCount = 1;
                    } else {
                        AppendRead(szNormOut, "  ");
                        AppendRead(szNormOut, scratch);
                        ++cReadCount;
                    }
                    atRun = false;
                    continue;
                }
                // A run is read only at the start or right after a colon. In "1:2a3:4" the "a3" is
                // passed over.
                if (t[k] == ':') {
                    AppendRead(szNormOut, " colon ");
                    atRun = true;
                } 
                ++k;
            }
        }
    }
    SetChunkText(chunk, szNormOut);
    return 1;
}

int nVen_tokenize_Word_Digit(stEngChunk* chunk) {
    const char* t = chunk->szText;
    size_t n = Limit(chunk);
    bool monthDot = false;
    char run[ENG_CHUNK_TEXT];
    size_t i = 0;
    // The '$' branch skips this check through its continue, so the amount is written before the
    // word: "$5b" gives the number, "dollars", then "b". The state is cleared at once, so the word
    // comes once for each sign.
    auto dollarCheck = [&]() {
        if (nDollarState != 1) return;
        if (cReadCount != 0) AppendRead(szNormOut, " ");
        AppendRead(szNormOut, "dollars");
        nDollarState = 0;
    };
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(t[i]);
        if (IsDigit(c)) {
            i = DigitRun(t, i, n, run);
            // szReadBuf is shared and held the chunk's text for MixedRules; from here on it holds
            // just the current digit run.
            CopyCut(szReadBuf, sizeof szReadBuf, run);
            if (chunk->cSubClass == 6 || chunk->cSubClass == 7) {
                nVen_read_number_by_one(szReadBuf, szNumBuf, 0);
            } else if (std::atoi(szReadBuf) <= 31 && monthDot) {
                monthDot = false;
                nVen_read_number(szReadBuf, szNumBuf, 0, 1);
            } else {
                nVen_read_number(szReadBuf, szNumBuf, 1, 1);
                // A decade or century ("1990s", "80s", "1900s") is the plural of its
                // last number word, not the number and a letter "s".
                const size_t digits = std::strlen(run);
                // The "s" must not begin a longer word: "80s" becomes "eighties", while in "80sq"
                // the letters stay a piece of their own.
                if (digits >= 2 && run[digits - 1] == '0' && i < n && t[i] == 's' &&
                    (i + 1 >= n || !IsAlpha(static_cast<unsigned char>(t[i + 1])))) {
                    PluralOfLastWord(szNumBuf, sizeof szNumBuf);
                    ++i;
                }
            }
            AppendReading(szNumBuf);
        } else if (IsAlpha(c)) {
            // Periods and apostrophes stay inside a letter run, so the "p.m." of "7p.m." is one
            // piece and its periods do not reach the '.' branch.
            size_t w = 0;
            while (i < n && (IsAlpha(static_cast<unsigned char>(t[i])) || t[i] == '\'' || t[i] == '.'))
                run[w++] = t[i++];
            run[w] = '\0';
            AppendReading(run);
        } else if (c == '$') {
            nDollarState = 1;
            ++i;
            continue;
        } else if (c == '\'') {
            size_t w = 0;
            run[w++] = t[i++];
            while (i < n && IsAlpha(static_cast<unsigned char>(t[i]))) run[w++] = t[i++];
            run[w] = '\0';
            AppendReading(run);
        } else if (c == ',') {
            AppendReading(",");
            ++i;
        } else if (c == '%') {
            AppendReading("percent");
            ++i;
        } else if (c == ':') {
            AppendRead(szNormOut, " colon ");
            ++i;
        } else if (c == '@') {
            AppendRead(szNormOut, " at , ");
            ++i;
        } else if (c == '.') {
            auto meridiem = [&](char a, char b) {
                return ((a == 'A' || a == 'P') && b == 'M') || ((a == 'a' || a == 'p') && b == 'm');
            };
            if (i >= 2 && i + 1 < n && meridiem(t[i - 1], t[i + 1])) {
                AppendRead(szNormOut, "M");
                i += 2;
            } else if (nVen_IsMonthDot(t, static_cast<int>(i))) {
                monthDot = true;
                ++i;
            } else if (i + 1 < n && IsDigit(static_cast<unsigned char>(t[i + 1])) &&
                       (i == 0 || IsDigit(static_cast<unsigned char>(t[i - 1])))) {
                // A period between digits, as in "3.5", or at the start before a digit, as in
                // ".5", is a decimal point. Other periods read as "dot", except one that ends the
                // text, which is silent.
                AppendReading("point");
                ++i;
            } else {
                if (i + 1 < n) AppendReading("dot");
                ++i;
            }
        } else {
            // Symbols without a branch are not spoken but still part the pieces: "5-a" is read as
            // the number and "a".
            ++i;
        }
        dollarCheck();
    }
    SetChunkText(chunk, szNormOut);
    return 1;
}

int nVen_tokenize_Word_Symbol(stEngChunk* chunk) {
    const char* t = chunk->szText;
    // These fixed forms are compared with the whole text, before Limit, and return without
    // touching szNormOut.
    if (std::strcmp(t, "s/w") == 0 || std::strcmp(t, "S/W") == 0) {
        ++cReadCount;
        SetChunkText(chunk, "software");
        return 1;
    }
    if (std::strcmp(t, "$US") == 0 || std::strcmp(t, "$US.") == 0) {
        cReadCount = static_cast<int8_t>(cReadCount + 3);
        SetChunkText(chunk, "U S dollar");
        return 1;
    }
    size_t n = Limit(chunk);
    bool address = chunk->cSubClass == 6 || chunk->cSubClass == 7;
    size_t i = 0;
    // szNumBuf keeps the last word read while symbols are handled, so it must start empty for the
    // count at the loop's end.
    szNumBuf[0] = '\0';
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(t[i]);
        if (IsAlpha(c)) {
            size_t w = 0;
            while (i < n && IsAlpha(static_cast<unsigned char>(t[i]))) szNumBuf[w++] = t[i++];
            szNumBuf[w] = '\0';
            // The entry's first character is a marker, skipped when the replacement is copied. For
            // the four replacement texts listed, the letters stay as written.
            if (nVen_SearchTaggerDic(szNumBuf, &aDicData, 2) == 1 &&
                (aDicData.szText[0] == '#' || aDicData.szText[0] == '$')) {
                const char* text = aDicData.szText + 1;
                if (std::strcmp(text, "payment") != 0 && std::strcmp(text, "I 'm") != 0 &&
                    std::strcmp(text, "work") != 0 && std::strcmp(text, "text") != 0)
                    CopyCut(szNumBuf, sizeof szNumBuf, text);
            }
            // An entry holding nothing but its marker empties szNumBuf, so that word is left out
            // of the reading.
            if (szNumBuf[0] != '\0') {
                if (cReadCount != 0) AppendRead(szNormOut, " ");
                AppendRead(szNormOut, szNumBuf);
            }
        } else {
            // The order matters: a period in subclass 6 or 7 is tested before the plain period,
            // giving "dot" inside the text and a full stop at its end. Characters that match no
            // test are dropped.
            if (c == '@') AppendRead(szNormOut, " at , ");
            else if (c == '.' && address) AppendRead(szNormOut, i + 1 == nTokenLen ? " . " : " dot ,");
            else if (std::strchr(",:()[]{}<>", c) && c != '\0') AppendRead(szNormOut, " , ");
            // The sentence's marks reach the extraction as pieces of their own, which set
            // the word's punctuation code ("!" 3, "?" 4).
            else if (c == '?') AppendRead(szNormOut, " ? ");
            else if (c == '!') AppendRead(szNormOut, " ! ");
            else if (c == '&') AppendRead(szNormOut, " and ");
            else if (c == '.') AppendRead(szNormOut, " . ");
            ++i;
        }
        // Symbols after a word raise the count too, so here it only tells whether a word has come
        // before. CutIntoWords later sets it from the words it cuts.
        if (szNumBuf[0] != '\0') ++cReadCount;
    }
    SetChunkText(chunk, szNormOut);
    return 1;
}

}  // extern "C"

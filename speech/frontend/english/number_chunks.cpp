// Reads the number chunks of a sentence for the normaliser: plain numbers with grouping
// commas, decimals, dollar amounts with cents, ordinals, a dollar amount with its scale
// word, digit strings, hyphenated ranges and phone-like groups, and a day next to a month.
// Each builds its reading in szNormOut and writes it back into the chunk, within the
// chunk's 120 characters.
#include <cstdlib>
#include <cstring>

#include "english/eng_text.h"

using namespace nven::eng;

namespace {

char* Text(stEngChunk* chunk) { return chunk->szText; }
// strnlen stops at the chunk's capacity, so the length stays bounded even when no terminator lies
// within it.
size_t Len(const stEngChunk* chunk) { return strnlen(chunk->szText, ENG_CHUNK_CHARS); }

// Separator before a reading once one has been written.
void Separate() {
    // The count decides, not the text: while cReadCount is 0 the first reading gets no blank in
    // front.
    if (cReadCount != 0) AppendRead(szNormOut, " ");
}

// Common start steps 3 to 6; numeral selects the wider set of integer-part ends.
void CommonStart(stEngChunk* chunk, bool numeral, bool grouping) {
    char* t = Text(chunk);
    // Results go to shared state (cIntPartLen, bCommaGrouped, nDollarState and, when a period is
    // cut, nTokenLen), so callers must ask Limit after this call, not before it.
    size_t len = Len(chunk);
    // 3. Trailing period behind any blanks.
    size_t e = len;
    while (e > 0 && (t[e - 1] == ' ' || t[e - 1] == '\t' || t[e - 1] == '\n')) --e;
    // Cutting at the period also drops the blanks behind it: "12. " becomes "12" with nTokenLen 2.
    // Without a period, the blanks and nTokenLen stay as they were.
    if (e > 0 && t[e - 1] == '.') {
        t[e - 1] = '\0';
        len = e - 1;
        nTokenLen = static_cast<uint16_t>(len);
    }
    // 4. Integer part and kind.
    if (chunk->cClass == 3) {
        // Class 3 is an ordinal: kind 0 makes the number readers pick ordinal words, and the
        // integer part leaves out the two-letter suffix, so "21st" gives 2. Other classes keep the
        // cNumberKind set before the call.
        cNumberKind = 0;
        cIntPartLen = static_cast<int8_t>(len >= 2 ? len - 2 : 0);
    } else {
        // "1,234.50" stops at the point and gives 5. When no end is found the whole text counts,
        // less a trailing dollar sign, so "500$" gives 3.
        const char* ends = numeral ? ".?!'\")" : ".";
        size_t at = std::strcspn(t, ends);
        if (at < len) cIntPartLen = static_cast<int8_t>(at);
        else cIntPartLen = static_cast<int8_t>(len > 0 && t[len - 1] == '$' ? len - 1 : len);
    }
    // 5. Grouping commas.
    if (grouping) {
        // Four characters cannot hold a digit, a comma and three more digits, so nothing that
        // short is grouped.
        if (len <= 4) {
            bCommaGrouped = 0;
        } else if (cIntPartLen > 4) {
            bool all = true;
            // Walks left from the end of the integer part in steps of four. "1,234,567" has 9
            // characters, so positions 5 and 1 are tested and both are commas; "12,34,567" fails
            // at position 1.
            for (int p = cIntPartLen - 4; p > 0; p -= 4)
                if (t[p] != ',') all = false;
            bCommaGrouped = all ? 1 : 0;
        }
    } else {
        bCommaGrouped = 0;
    }
    // 6.
    nDollarState = 0;
    // Only class 1 clears the flag here; for other classes the value from before the call carries
    // on.
    if (chunk->cClass == 1) bAfterPoint = 0;
}

size_t Limit(const stEngChunk* chunk) {
    // nTokenLen is kept apart from the text and may differ from its real length; the smaller of
    // the two keeps the loops inside both.
    size_t n = nTokenLen, len = Len(chunk);
    return n < len ? n : len;
}

// Cuts the digit run at i into szNumBuf (commas inside it left out when grouped).
size_t CutRun(const char* t, size_t i, size_t n, bool grouped) {
    size_t w = 0;
    while (i < n && (IsDigit(static_cast<unsigned char>(t[i])) || (grouped && t[i] == ','))) {
        // Digits that do not fit are dropped, yet i still moves past them, so the caller goes on
        // behind the whole run. "1,234" gives "1234" and index 5 when grouped, "1" and index 1
        // when not.
        if (t[i] != ',' && w + 1 < sizeof szNumBuf) szNumBuf[w++] = t[i];
        ++i;
    }
    szNumBuf[w] = '\0';
    return i;
}

bool PointFollows(const char* t, size_t i, size_t n) {
    // The bound is tested first, so t[i + 1] stays in range. "3.5" has a point at index 1; the
    // period of "3." does not count as one.
    return i + 1 < n && t[i] == '.' && IsDigit(static_cast<unsigned char>(t[i + 1]));
}

// The ordinal of a number ending in whole thousands takes "th" for its last space.
void OrdinalRule() {
    nNormLen = static_cast<uint16_t>(std::strlen(szNormOut));
    // nVen_read_number leaves a blank where the last group of three is all zeros, so a closing
    // blank marks a reading that has no ordinal ending yet. "21st" ends in "first" and is left
    // alone.
    if (nNormLen > 0 && szNormOut[nNormLen - 1] == ' ' && cNumberKind == 0 && std::atoi(szNumBuf) % 1000 == 0) {
        szNormOut[nNormLen - 1] = '\0';
        AppendRead(szNormOut, "th");
    }
}

}  // namespace

extern "C" {

// Walks the text once, turning digit runs into words and adding currency words as amounts
// complete. It appends to szNormOut and counts on in cReadCount without resetting either, so
// whatever they hold on entry becomes part of the result.
int nVen_tokenize_Numeral(stEngChunk* chunk) {
    char* t = Text(chunk);
    size_t len = Len(chunk);
    // 1. Closing parenthesis.
    if (len > 0 && t[len - 1] == ')') {
        // The parenthesis has to go before CommonStart runs, so that the period of "5.)" is then
        // the last character and can be cut.
        t[--len] = '\0';
        nTokenLen = static_cast<uint16_t>(len);
    }
    // 2. Separator flag.
    bool separator = len > 1 && std::strcspn(t, ".,") < len - 1;
    // The separator flag ignores a mark in last place: "1999." may still be read as a year, while
    // "1,999" may not.
    CommonStart(chunk, true, true);
    size_t n = Limit(chunk);
    bool dollar = false, dollarWord = false, cents = false, seenPoint = false;
    bool lastFollowedByPoint = false;
    char lastRun[ENG_CHUNK_TEXT] = "";
    // The pound sign (UTF-8, as the plug-in hands text over) reads as the dollar sign does,
    // in its own words: "£15" is fifteen pounds, not fifteen.
    struct Currency {
        const char *one, *many, *hundredth;
    };
    static const Currency kDollar = {" dollar ", " dollars ", " cents"}, kPound = {" pound ", " pounds ", " pence"};
    const Currency* currency = &kDollar;
    // Called once a currency sign has been seen. Waiting for a count above 0 puts the word behind
    // the amount: with "$5" it is held back until "five" is written, with "5$" it is added at the
    // sign.
    auto dollarStep = [&]() {
        if (cReadCount <= 0) return;
        if (dollarWord) {
            AppendRead(szNormOut, std::strcmp(lastRun, "1") == 0 ? currency->one : currency->many);
            // A point behind the amount turns the next run into cents. "$5.50" gives "five dollars
            // and fifty cents"; in "$5.00" the run "00" is neither written nor named.
            cents = lastFollowedByPoint;
        } else if (cents && std::strcmp(lastRun, "00") != 0) {
            AppendRead(szNormOut, currency->hundredth);
        } else {
            return;
        }
        ++cReadCount;
        dollarWord = false;
        // The point took 10 from this state. Back at 0, it lets the cents pass the number test in
        // the loop below.
        nDollarState = 0;
    };
    size_t i = 0;
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(t[i]);
        if (!IsDigit(c)) {
            bool pound = IsPoundAt(t, i, n);
            if (c == '$' || pound) {
                currency = pound ? &kPound : &kDollar;
                // The pound sign is two bytes long in UTF-8; this step takes one and the shared
                // step below the other.
                if (pound) ++i;
                dollar = dollarWord = true;
                cents = false;
                ++nDollarState;
            } else if (c == ',') {
                // A comma gets here only when CutRun has not taken it into a grouped run.
                AppendRead(szNormOut, " ,");
            }
            ++i;
            if (dollar) dollarStep();
            continue;
        }
        i = CutRun(t, i, n, bCommaGrouped == 1);
        bool point = false;
        if (PointFollows(t, i, n)) {
            ++i;
            // The first point leaves the flag at 0 because this run is still the integer part. In
            // "1.2.3" the second run finds seenPoint set and is read as decimals.
            bAfterPoint = seenPoint ? 1 : 0;
            seenPoint = true;
            nDollarState -= 10;
            point = true;
        }
        size_t digits = std::strlen(szNumBuf);
        bool asNumber;
        if (bAfterPoint == 1) {
            // Digits behind a point are read singly unless a currency word has reset nDollarState.
            // "3.25" reaches its second run with -20 and gives "three point two five"; the cents
            // of "$3.25" arrive with 0 and give "twenty five".
            asNumber = nDollarState >= 0 && digits <= 9 && chunk->cClass != 6 && chunk->cClass != 7;
            if (asNumber) bAfterPoint = 0;
        } else {
            asNumber = true;
        }
        if (asNumber || dollar) {
            // More than 9 digits, or class 6, are spelled singly even with a currency sign. The
            // year form needs neither currency nor separator, so "1999" can become "nineteen
            // ninety nine" but "$1999" cannot.
            if (digits > 9 || chunk->cClass == 6)
                nVen_read_number_by_one(szNumBuf, szReadBuf, 0);
            else
                nVen_read_number(szNumBuf, szReadBuf, cNumberKind, (!dollar && !separator) ? 1 : 0);
        } else {
            nVen_read_number_by_one(szNumBuf, szReadBuf, 0);
        }
        // The number test above may just have cleared the flag; runs after a point must still find
        // it set.
        if (seenPoint) bAfterPoint = 1;
        Separate();
        if (std::strcmp(szNumBuf, "00") != 0) {
            if (cents) AppendRead(szNormOut, " and ");
            AppendRead(szNormOut, szReadBuf);
        } else if (!cents) {
            AppendRead(szNormOut, szReadBuf);
        }
        ++cReadCount;
        CopyCut(lastRun, sizeof lastRun, szNumBuf);
        lastFollowedByPoint = point;
        // With a currency sign the word "point" is skipped, since the cents wording takes its
        // place.
        if (dollar) {
            dollarStep();
            continue;
        }
        if (point) {
            AppendRead(szNormOut, " point");
            nDollarState -= 10;
        }
    }
    OrdinalRule();
    if (std::strlen(szNormOut) > ENG_CHUNK_CHARS) {
        // 118 characters and the comma make 119, which fits the chunk.
        szNormOut[118] = '\0';
        AppendRead(szNormOut, ",");
        SetChunkText(chunk, szNormOut);
    } else {
        SetChunkText(chunk, szNormOut);
        // t points into the chunk, so this measures the new reading; a text of 120 characters
        // would have no room for the comma.
        if (chunk->cClass == 6 && std::strlen(t) <= 119) Append(t, ENG_CHUNK_TEXT, ",");
    }
    return 1;
}

// Reads the amount, then adds the scale word from unitChunk and the currency: "$1.5" with
// "million" gives "one point five million dollars". Without a leading pound sign the currency is
// dollars.
int nVen_tokenize_Numeral_Unit(stEngChunk* chunk, stEngChunk* unitChunk) {
    CommonStart(chunk, false, true);
    char* t = Text(chunk);
    size_t n = Limit(chunk);
    bool point = false;
    size_t i = 0;
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(t[i]);
        if (!IsDigit(c)) {
            if (c == ',') AppendRead(szNormOut, " ,");
            szNumBuf[0] = '\0';
            ++i;
            continue;
        }
        i = CutRun(t, i, n, bCommaGrouped == 1);
        if (PointFollows(t, i, n)) {
            ++i;
            bAfterPoint = point ? 1 : 0;
            point = true;
            nDollarState -= 10;
        }
        if (szNumBuf[0] == '\0') continue;
        // point is tested as well because bAfterPoint may hold a value from before this call.
        if (point && bAfterPoint == 1) nVen_read_number_by_one(szNumBuf, szReadBuf, 0);
        else nVen_read_number(szNumBuf, szReadBuf, cNumberKind, 0);
        Separate();
        AppendRead(szNormOut, szReadBuf);
        ++cReadCount;
        if (point) {
            bAfterPoint = 1;
            // i has moved past a point only if a digit follows it, so this finds runs that end at
            // a decimal point.
            if (i > 0 && t[i - 1] == '.') AppendRead(szNormOut, " point ");
        }
    }
    OrdinalRule();
    // The unit words go behind a reading cut to leave them room, so the chunk stays within
    // its 120 characters and the amount keeps its unit.
    char* unit = Text(unitChunk);
    size_t ulen = Len(unitChunk);
    bool comma = ulen > 0 && unit[ulen - 1] == ',';
    // The comma moves behind the currency word, so "million," ends as "million dollars,". It is
    // also gone from unitChunk afterwards.
    if (comma) unit[--ulen] = '\0';
    // "£1.5 million" is so many million pounds, as "$1.5 million" is dollars.
    const bool pound = IsPoundAt(t, 0, std::strlen(t));
    char tail[ENG_READ_BUF] = " ";
    AppendRead(tail, unit);
    AppendRead(tail, pound ? (comma ? " pounds," : " pounds ") : (comma ? " dollars," : " dollars "));
    // " million dollars " takes 17 characters and leaves 103 for the number.
    size_t room = std::strlen(tail) < ENG_CHUNK_CHARS ? ENG_CHUNK_CHARS - std::strlen(tail) : 0;
    char out[ENG_READ_BUF];
    CopyCut(out, sizeof out, szNormOut);
    if (std::strlen(out) > room) out[room] = '\0';
    AppendRead(out, tail);
    // The chunk is overwritten last because the pound test above still needed its original text.
    SetChunkText(chunk, out);
    return 1;
}

int nVen_tokenize_Numeral_digit(stEngChunk* chunk) {
    CommonStart(chunk, false, false);
    char* t = Text(chunk);
    size_t n = Limit(chunk);
    bool dollar = false;
    size_t i = 0;
    while (i < n) {
        while (i < n && !IsDigit(static_cast<unsigned char>(t[i])) && t[i] != ',') {
            // The sign is only noted here and its word waits for the end of the loop, so "$12"
            // gives "one two dollars".
            if (t[i] == '$') dollar = true;
            ++i;
        }
        if (i >= n) break;
        i = CutRun(t, i, n, true);
        // Commas without digits give an empty run. nVen_read_number_by_one does not touch its
        // output for an empty string, so without this test the previous reading would be written
        // again.
        if (szNumBuf[0] != '\0') {
            nVen_read_number_by_one(szNumBuf, szReadBuf, 0);
            Separate();
            AppendRead(szNormOut, szReadBuf);
            ++cReadCount;
            if (i < n && t[i] == '.') AppendRead(szNormOut, " point ");
        }
        ++i;
    }
    if (dollar) AppendRead(szNormOut, " dollars ");
    SetChunkText(chunk, szNormOut);
    return 1;
}

// Does not call CommonStart, so the text and nTokenLen are used as the caller left them. One
// hyphen means two numbers or a local phone number; any other count is spelled in groups.
int nVen_tokenize_Hyphen_Number(stEngChunk* chunk, int prevClass) {
    char* t = Text(chunk);
    size_t n = Limit(chunk);
    if (n > 0) {
        size_t hyphens = 0;
        for (size_t k = 0; k < n; ++k) hyphens += t[k] == '-';
        size_t i = 0;
        // A local phone number ("555-1234": three digits, a hyphen, four) is read digit by
        // digit as the longer phone numbers are, not as a range of two numbers.
        auto digits = [&](size_t from, size_t count) {
            for (size_t k = from; k < from + count; ++k)
                if (!IsDigit(static_cast<unsigned char>(t[k]))) return false;
            return true;
        };
        size_t body = n;  // without the sentence's mark after it
        while (body > 0 && !IsDigit(static_cast<unsigned char>(t[body - 1]))) --body;
        // The length test precedes the character tests, so positions 0 to 7 exist. "555-1234."
        // also has body 8, as the period is not counted.
        const bool phone = hyphens == 1 && body == 8 && t[3] == '-' && digits(0, 3) && digits(4, 4);
        if (hyphens == 1) {
            bool afterPoint = false;
            while (i < n) {
                if (IsDigit(static_cast<unsigned char>(t[i]))) {
                    size_t w = 0;
                    while (i < n && IsDigit(static_cast<unsigned char>(t[i]))) szReadBuf[w++] = t[i++];
                    szReadBuf[w] = '\0';
                    // The reading needs its own buffer because szReadBuf holds the digits, and the
                    // readers write output while still reading input.
                    char reading[ENG_READ_BUF];
                    if (w > 4 || prevClass == 6 || phone) {
                        nVen_read_number_by_one(szReadBuf, reading, 0);
                    } else if (afterPoint) {
                        afterPoint = false;
                        nVen_read_number_by_one(szReadBuf, reading, 0);
                    } else {
                        // Kind 1 spells runs that start with 0, so "05-10" gives "zero five,
                        // ten,".
                        nVen_read_number(szReadBuf, reading, 1, 0);
                    }
                    if (cReadCount == 0) {
                        // Copying instead of appending discards anything put into szNormOut before
                        // the first number.
                        CopyCut(szNormOut, sizeof szNormOut, reading);
                        cReadCount = 1;
                    } else {
                        AppendRead(szNormOut, ", ");
                        AppendRead(szNormOut, reading);
                        ++cReadCount;
                    }
                }
                if (i >= n) break;
                if (t[i] == '.') {
                    ++i;
                    if (i < n && IsDigit(static_cast<unsigned char>(t[i]))) {
                        AppendRead(szNormOut, " point ");
                        afterPoint = true;
                    }
                } else if (t[i] == '%') {
                    AppendRead(szNormOut, " percent ");
                    ++i;
                } else {
                    ++i;
                }
            }
            if (!phone) chunk->cClass = 15;  // a phone number keeps the class of the longer ones
        } else {
            while (i < n) {
                if (IsDigit(static_cast<unsigned char>(t[i]))) {
                    size_t w = 0;
                    while (i < n && IsDigit(static_cast<unsigned char>(t[i]))) szNumBuf[w++] = t[i++];
                    szNumBuf[w] = '\0';
                    // "800-555-1234" gives "eight zero zero, five five five, one two three four,".
                    nVen_read_number_by_one(szNumBuf, szReadBuf, 0);
                    if (cReadCount != 0) AppendRead(szNormOut, ", ");
                    AppendRead(szNormOut, szReadBuf);
                    ++cReadCount;
                }
                ++i;
            }
        }
    }
    AppendRead(szNormOut, ",");
    SetChunkText(chunk, szNormOut);
    return 1;
}

int nVen_tokenzie_Numeral_date(stEngChunk* chunk, int mode) {
    // Kind 0 gives the ordinal, so "5" becomes "the fifth of" in mode 0 and "fifth" in mode 1. The
    // chunk must hold bare digits, because nVen_read_number splits the text by its length.
    nVen_read_number(Text(chunk), szReadBuf, 0, 1);
    if (mode == 0) {
        CopyCut(szNormOut, sizeof szNormOut, "the ");
        AppendRead(szNormOut, szReadBuf);
        AppendRead(szNormOut, " of");
    } else if (mode == 1) {
        CopyCut(szNormOut, sizeof szNormOut, szReadBuf);
    }
    SetChunkText(chunk, szNormOut);
    return 1;
}

}  // extern "C"

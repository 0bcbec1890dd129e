// Korean text normalisation: the sentence is rewritten in place, pass after pass, until
// only Hangul, Latin letters to be spelled, digits in their reading form and pause marks
// remain. Each pass bounds its output and drops what lies beyond.
#include <cstring>
#include <initializer_list>

#include "korean_internal.h"
#include "speech/frontend_korean.h"
#include "speech/tts_state.h"

using kor::U;

namespace {

// A work result back into the sentence buffer.
void CopyBack(char* text, const char* work) {
    // Bounded by the work buffer's size; text must have room for KOR_WORK_BUF bytes.
    size_t n = strnlen(work, KOR_WORK_BUF - 1);
    std::memmove(text, work, n);
    text[n] = '\0';
}

// The first row whose key is a prefix of the text at p, or null.
const kor::Reading* PrefixHit(const kor::Reading* rows, int count, const char* p) {
    // The first match wins, not the longest, so a key that begins with another row's key has to
    // stand before it in the table.
    for (int i = 0; i < count; ++i)
        if (kor::StartsWith(p, rows[i].key)) return &rows[i];
    return nullptr;
}

// The row equal to the word (case-insensitively) in a table sorted that way: both ends
// first, then by halving.
const kor::Reading* SortedHit(const kor::Reading* rows, int count, const char* word) {
    // Both ends are tested first because the halving looks only strictly between low and high. It
    // stops once they are neighbours: with five rows it tries row 2, then 1 or 3. A row out of
    // alphabetical order may not be found.
    if (count <= 0) return nullptr;
    int low = 0, high = count - 1;
    if (vw_strcasecmp(word, rows[low].key) == 0) return &rows[low];
    if (vw_strcasecmp(word, rows[high].key) == 0) return &rows[high];
    while (high - low > 1) {
        int middle = low + (high - low) / 2;
        int c = vw_strcasecmp(word, rows[middle].key);
        if (c == 0) return &rows[middle];
        if (c > 0) low = middle;
        else high = middle;
    }
    return nullptr;
}

bool DigitBefore(const char* text, int i) { return i > 0 && kor::IsDigit(text[i - 1]); }

// Inserts s at text[at] (text is a NUL-terminated sentence buffer of KOR_SENTENCE_BUF).
bool Insert(char* text, int at, const char* s) {
    // Refuses, leaving the text as it was, when the result and its NUL would not fit. The move
    // takes len - at + 1 bytes so that the NUL goes along; at must not exceed the length.
    size_t len = std::strlen(text), n = std::strlen(s);
    if (len + n >= KOR_SENTENCE_BUF) return false;
    std::memmove(text + at + n, text + at, len - at + 1);
    std::memcpy(text + at, s, n);
    return true;
}

}  // namespace

extern "C" {

// Replaces each occurrence in place until the result would reach kReplaceLimit; replacements
// already made stay. With 190 bytes of text, a 2-byte pattern and a 12-byte replacement, the
// result would be 200 bytes and the function returns.
void ReplaceWord(char* text, const char* pattern, const char* replacement) {
    size_t pattern_len = std::strlen(pattern), replacement_len = std::strlen(replacement);
    // An empty pattern matches everywhere, so the loop would make no real progress through the
    // text.
    if (pattern_len == 0) return;
    char* from = text;
    while (char* hit = std::strstr(from, pattern)) {
        size_t offset = hit - text;
        size_t rest = std::strlen(hit + pattern_len);
        if (offset + replacement_len + rest >= kor::kReplaceLimit) return;
        // Large enough for the tail, which the test above holds below kReplaceLimit. The tail is
        // saved first because a longer replacement would overwrite it.
        char kept[212];
        std::memcpy(kept, hit + pattern_len, rest + 1);
        std::memcpy(hit, replacement, replacement_len);
        std::memcpy(hit + replacement_len, kept, rest + 1);
        // The search goes on behind the replacement, so a reading that contains its own pattern is
        // not replaced again.
        from = hit + replacement_len;
    }
}

int read_KorUserDictionary(char* text) {
    // Each row works on the result of the rows before it, so a reading put in by one row can be
    // rewritten by a later one, and the table's order matters.
    for (int i = 0; i < kor::kUserDictionaryRows; ++i)
        ReplaceWord(text, kor::kUserDictionary[i].key, kor::kUserDictionary[i].reading);
    return 1;
}

// Gives symbols their reading and turns brackets into pauses. Returns the output length. dst must
// hold at least 300 bytes; the loop stops once the output has passed kCopyLimit, and the rest of
// the sentence is dropped.
int read_Special(char* src, char* dst) {
    std::memset(dst, 0, 300);
    int n = 0;
    for (int i = 0; src[i] && n <= kor::kCopyLimit;) {
        // Changes the source itself, so the tab is classed and copied as a space.
        if (src[i] == '\t') src[i] = ' ';
        char c = src[i], next = src[i + 1];
        int type = check_type(U(c));
        if (type == 'N' || type == 'S') {
            dst[n++] = c;
            ++i;
            continue;
        }
        // Adds a space after a comma that runs straight into the next word. A following digit is
        // left alone so that the comma in "1,000" stays inside the number.
        if (type == ',' && next && next != ' ' && !kor::IsDigit(next) && !kor::IsLatin(next)) {
            dst[n++] = c;
            dst[n++] = ' ';
            ++i;
            continue;
        }
        if (type != 'H') {
            // Closing marks vanish, while opening brackets and '~' become a pause. If a comma
            // already follows, neither rule applies, which avoids two pauses in a row.
            if ((c == ')' || c == '"') && next != ',') {
                ++i;
            } else if ((c == '~' || c == '(' || c == '[' || c == ']') && next != ',') {
                dst[n++] = ',';
                dst[n++] = ' ';
                // Right after a digit a symbol is looked up in the table of readings for numbers;
                // without a digit before it, it is copied unchanged.
                ++i;
            } else if (const kor::Reading* hit = DigitBefore(src, i) ? PrefixHit(kor::kOneSpecialNum, kor::kOneSpecialNumRows, src + i) : nullptr) {
                n = kor::Append(dst, n, hit->reading, 299);
                if (n < 0) break;
                i += static_cast<int>(std::strlen(hit->key));
            } else {
                dst[n++] = c;
                ++i;
            }
            continue;
        }
        // designs sorts the two-byte character: 0 starts a run that is copied whole, 2 is looked
        // up as a symbol, -1 ends the pass, and other kinds are copied as they stand.
        int kind = designs(src, i);
        if (kind == -1) break;
        if (kind == 0) {
            int run = getLenHan(src, i);
            std::memcpy(dst + n, src + i, run);
            n += run;
            i += run;
        } else if (kind == 2) {
            // The same symbol can be read differently after a number, so the byte before it picks
            // the table. A symbol without a row is kept for read_twoSpecial.
            const kor::Reading* hit = DigitBefore(src, i)
                ? PrefixHit(kor::kTwoSpecialNum, kor::kTwoSpecialNumRows, src + i)
                : PrefixHit(kor::kSpecial, kor::kSpecialRows, src + i);
            if (hit) {
                n = kor::Append(dst, n, hit->reading, 299);
                if (n < 0) break;
                i += 2;
            } else {
                dst[n++] = src[i++];
                dst[n++] = src[i++];
            }
        } else {
            dst[n++] = src[i++];
            dst[n++] = src[i++];
        }
    }
    // Append returned -1 and the length was lost. It can be found again because dst was zeroed at
    // the start, so the output so far is already terminated.
    if (n < 0) n = static_cast<int>(std::strlen(dst));
    dst[n] = '\0';
    return n;
}

// Replaces single jamo by their names and the remaining two-byte symbols by a pause. Unlike
// read_Special it returns 0 and not a length.
int read_twoSpecial(const char* src, char* dst) {
    std::memset(dst, 0, 300);
    // The output may pass the input only by what the jamo names add; and it never passes
    // the work buffer, which a sentence of jamo alone would otherwise overrun.
    int limit = static_cast<int>(std::strlen(src));
    int n = 0;
    // Writes a piece whole or not at all. A refusal ends the pass, so a piece is not cut in the
    // middle.
    auto put = [&](const char* s, int len) {
        if (n + len > limit || n + len > KOR_WORK_BUF - 1) return false;
        std::memcpy(dst + n, s, len);
        n += len;
        return true;
    };
    for (int i = 0; src[i];) {
        char c = src[i];
        int type = check_type(U(c));
        bool ok = true;
        if (c == '\n' || type == '!' || type == ',' || type == 'S') {
            ok = put(src + i, 1);
            i += 1;
        } else if (type == '*') {
            ok = put(",", 1);
            i += 1;
        } else if (type == 'E') {
            int run = getLenEng(src, i);
            ok = put(src + i, run);
            i += run;
        } else if (type == 'N') {
            int run = getLenN(src, i);
            ok = put(src + i, run);
            i += run;
        } else {
            int kind = designs(src, i);
            if (kind == -1) break;
            if (kind == 1) {
                ok = put(", ", 2);
            } else if (kind == 3) {
                ok = put(src + i, 2);
            } else if (kind == 0) {
                int run = getLenHan(const_cast<char*>(src), i);
                ok = put(src + i, run);
                // Two less than the run, because the shared step at the end of this branch adds 2.
                i += run - 2;
            } else {
                const kor::Reading* two = nullptr;
                for (int r = 0; r < kor::kSingleHan2Rows && !two; ++r)
                    if (kor::Is2(src + i, kor::kSingleHan2[r].key)) two = &kor::kSingleHan2[r];
                const kor::Reading* three = nullptr;
                for (int r = 0; r < kor::kSingleHan3Rows && !two && !three; ++r)
                    if (kor::Is2(src + i, kor::kSingleHan3[r].key)) three = &kor::kSingleHan3[r];
                if (two) {
                    // A two-byte jamo becomes four bytes, so the limit grows by the difference.
                    // For a four-byte input with one such jamo, the limit goes from 4 to 6 and the
                    // output of 2 + 4 bytes just fits.
                    limit += 2;
                    ok = put(two->reading, 4);
                } else if (three) {
                    limit += 4;
                    ok = put(three->reading, 6);
                } else {
                    // Neither a jamo with a name nor a known symbol: a pause of the same two
                    // bytes, which leaves the length unchanged.
                    ok = put(", ", 2);
                }
            }
            i += 2;
        }
        if (!ok) break;
    }
    dst[n] = '\0';
    return 0;
}

// Replaces Latin words found in the table by their Korean reading and copies the others letter by
// letter. It edits src while reading it, so src must be a sentence buffer that Insert can extend.
// dst must hold KOR_WORK_BUF bytes.
int read_English(char* src, char* dst) {
    std::memset(dst, 0, KOR_WORK_BUF);
    int n = 0;
    for (int i = 0; src[i] && n <= kor::kCopyLimit;) {
        char c = src[i];
        if (!src[i + 1] && !kor::IsLatin(c)) {
            dst[n++] = c;
            break;
        }
        if (!kor::IsLatin(c)) {
            if (c == '@' && kor::IsLatin(src[i + 1])) {
                n = kor::Append(dst, n, ", 엣, ", KOR_WORK_BUF - 1);
                if (n < 0) break;
            } else {
                dst[n++] = c;
            }
            ++i;
            continue;
        }
        int run = getLenEng(src, i);
        const char* dot = static_cast<const char*>(std::memchr(src + i, '.', run));
        if (dot && std::strlen(src) < 496) {
            // "a.b" is read as two words with the word for point between them.
            int at = static_cast<int>(dot - src);
            // The point becomes a space and its reading is inserted after it, so "a.b" turns into
            // "a 쩜, b" in the source. The run is then cut to "a", and the main loop meets the rest
            // later as ordinary text.
            src[at] = ' ';
            Insert(src, at + 1, "쩜, ");
            run = at - i;
        }
        char word[200];
        std::memcpy(word, src + i, run);
        word[run] = '\0';
        // A word beginning with AS or IT is not looked up whole. Its first letter is copied and
        // the remainder is treated as a new word, so "ITEM" gives 'I' and then a lookup of "TEM".
        if (run >= 2 && ((word[0] == 'A' && word[1] == 'S') || (word[0] == 'I' && word[1] == 'T'))) {
            dst[n++] = src[i++];
            continue;
        }
        if (const kor::Reading* hit = SortedHit(kor::kEng2Han, kor::kEng2HanRows, word)) {
            n = kor::Append(dst, n, hit->reading, KOR_WORK_BUF - 1);
            if (n < 0) break;
            // The match covers the whole word, so the key's length equals the run's.
            i += static_cast<int>(std::strlen(hit->key));
            continue;
        }
        for (int k = 0; k < run && n >= 0; ++k) {
            if (word[k] == '.') n = kor::Append(dst, n, "쩜, ", KOR_WORK_BUF - 1);
            else if (n < KOR_WORK_BUF - 1) dst[n++] = word[k];
        }
        if (n < 0) break;
        i += run;
    }
    if (n < 0) n = static_cast<int>(std::strlen(dst));
    dst[n] = '\0';
    return n;
}

// Puts a space between a two-byte character and a digit or Latin letter that follows it: "제3"
// becomes "제 3", while "3월" stays as it is. Text beyond kCopyLimit is dropped.
void Spacing_NUM_ALPHA_before_HAN(char* text) {
    char out[KOR_SENTENCE_BUF];
    int n = 0;
    bool previous_high = false;
    for (int i = 0; text[i] && n < kor::kCopyLimit;) {
        char c = text[i];
        if (kor::IsHigh(c)) {
            out[n++] = c;
            if (text[i + 1] && n < kor::kCopyLimit) out[n++] = text[i + 1];
            i += text[i + 1] ? 2 : 1;
            previous_high = true;
            continue;
        }
        if (previous_high && (kor::IsDigit(c) || kor::IsLatin(c))) {
            out[n++] = ' ';
            if (n >= kor::kCopyLimit) break;
        }
        out[n++] = c;
        ++i;
        previous_high = false;
    }
    out[n] = '\0';
    std::memcpy(text, out, n + 1);
}

}  // extern "C"

namespace {

using kor::In;

// Whether the ending at p ends a sentence there.
bool EndsSentence(int ending, const char* text, int p) {
    // The ending is three bytes long and begins at p; previous is the syllable before it and next
    // is what follows. The caller has made sure that p is above 2 and that at least one byte
    // follows, so both pointers stay inside the text.
    const char* previous = text + p - 2;
    const char* next = text + p + 3;
    auto before_previous = [&](const char* s) { return p >= 4 && kor::Is2(text + p - 4, s); };
    switch (ending) {
    case 0: return In(previous, {"보", "더", "으", "되", "하", "자", "아"});
    case 1:
        // The following syllable is tested first, since it rules out a sentence end whatever
        // stands before the ending.
        if (In(next, {"하", "합", "한", "했", "마"})) return false;
        if (In(previous, {"하", "마", "되", "지", "나", "오", "내", "르", "않", "러"})) return true;
        // A syllable that usually allows a sentence end is refused when it closes a particular
        // word: "가" counts, but not in "참가".
        if (kor::Is2(previous, "가")) return !before_previous("참");
        if (kor::Is2(previous, "리")) return !before_previous("관");
        if (kor::Is2(previous, "보")) return !before_previous("후");
        return false;
    case 2:
        if (In(previous, {"어", "데", "구", "아", "든", "돼", "에", "예", "쎄", "세", "되", "워",
                                "해", "네"}))
            return true;
        // "고" counts only as the tail of a longer word, so the byte before it must not be a space.
        return kor::Is2(previous, "고") && p >= 3 && text[p - 3] != ' ';
    case 3:
        if (In(previous, {"니", "했", "한", "이", "었", "랬", "았", "된", "거", "됐"})) return true;
        return kor::Is2(previous, "하") && !kor::Is2(next, "말");
    case 4: return In(previous, {"니", "느", "거", "해", "쳐", "봐", "가", "와", "어", "래", "바"});
    case 5: return In(previous, {"이", "야", "거", "했", "있", "르", "니"});
    case 6: return In(previous, {"올", "갈", "볼", "할", "바", "그", "럴", "을", "줄", "니"});
    default: return In(previous, {"줄", "할", "를", "을", "낼", "올", "갈", "될", "럴"});
    }
}

}  // namespace

extern "C" {

// Marks sentence ends that carry no punctuation, by writing a point over the ending's third byte
// and a space after it. The index into kEndChar selects the case in EndsSentence, so the two
// orders must agree.
void ProcessSentEnd_Char(char* text) {
    for (int e = 0; e < 8; ++e) {
        for (char* hit = std::strstr(text, kor::kEndChar[e]); hit; hit = std::strstr(hit + 3, kor::kEndChar[e])) {
            // Ends the whole pass, not just this ending, once the text has grown above the limit;
            // marks already set remain.
            if (std::strlen(text) > kor::kInPlaceLimit) return;
            int p = static_cast<int>(hit - text);
            // Skips an ending with no full syllable before it, one set off by a space, and one
            // that closes the text, where nothing is left to separate.
            if (p <= 2 || text[p - 1] == ' ' || !text[p + 3]) continue;
            if (!EndsSentence(e, text, p)) continue;
            // The space goes in before the point is written, so a refused insertion leaves the
            // text untouched.
            if (!Insert(text, p + 3, " ")) return;
            text[p + 2] = '.';
        }
    }
}

// Trims the outer spaces, then sets a comma after certain phrases to give long sentences a pause.
void ProcessSentEbook(char* text) {
    size_t len = std::strlen(text);
    while (len > 0 && text[len - 1] == ' ') text[--len] = '\0';
    size_t lead = std::strspn(text, " ");
    if (lead) std::memmove(text, text + lead, len - lead + 1);
    for (int e = 0; e < 34; ++e) {
        const char* phrase = kor::kEbookText[e];
        size_t plen = std::strlen(phrase);
        for (char* hit = std::strstr(text, phrase); hit; hit = std::strstr(hit + plen, phrase)) {
            if (std::strlen(text) > kor::kInPlaceLimit) return;
            int p = static_cast<int>(hit - text);
            // The first 17 phrases get a pause only if a space stands somewhere before them, so
            // not within the sentence's first word.
            if (e <= 16) {
                bool space_before = false;
                for (int j = 1; j < p && !space_before; ++j) space_before = text[j] == ' ';
                if (!space_before) continue;
            }
            const char* after = hit + plen;
            // Without a later space only one word remains, and no pause is set before it.
            if (!std::strchr(after, ' ')) continue;
            // Exceptions tied to table positions: moving a row in kEbookText means changing these
            // numbers as well. For row 4 the phrase must also have at least 8 bytes before it.
            if (e == 12 && In(after, {"사", "살"})) continue;
            if (e == 2 && In(after, {"말", "않"})) continue;
            if (e == 4 && (p < 8 || (p >= 2 && In(text + p - 2, {"오", "올"})))) continue;
            if (!Insert(text, p + static_cast<int>(plen), " ")) return;
            // The comma replaces the phrase's last byte, and the space just inserted follows it.
            text[p + plen - 1] = ',';
            // With the loop's own step of plen, the search resumes just behind the inserted space.
            hit += 1;
        }
    }
}

// Counts the bytes that would be heard; 0 means there is nothing to read. Punctuation counts only
// after a readable byte and a space only before one. "가 a!" gives 2 + 1 + 1 + 1 = 5, and "..."
// gives 0.
int do_Read(const char* text) {
    int count = 0;
    auto readable = [](char c) { return kor::IsLatin(c) || kor::IsDigit(c) || kor::IsHigh(c); };
    for (int i = 0; text[i]; ++i) {
        char c = text[i];
        if (kor::IsLatin(c) || kor::IsDigit(c)) {
            ++count;
        } else if (kor::IsHigh(c)) {
            if (!text[i + 1]) break;
            // These three jamo are counted although designs does not class them with the
            // syllables.
            if (designs(text, i) == 0 || kor::Is2(text + i, "ㅋ") || kor::Is2(text + i, "ㅎ") ||
                kor::Is2(text + i, "ㅉ"))
                count += 2;
            // Steps over the trail byte, so it is not examined as a character of its own.
            ++i;
        } else if (std::strchr(",!.?", c)) {
            if (i > 0 && readable(text[i - 1])) ++count;
        } else if (c == ' ') {
            char next = text[i + 1];
            if ((next && readable(next)) || (next == '@' && kor::IsDigit(text[i + 2]))) ++count;
        }
    }
    return count;
}

// Runs the passes in a fixed order over text, with work as the second buffer, and returns what
// read_Number returns. text must be a buffer of KOR_SENTENCE_BUF bytes, since passes lengthen it
// in place.
int Kor_TextNormalization(char* text) {
    char work[KOR_WORK_BUF];
    // A sentence from a caller other than the splitter may fill the whole buffer: the
    // passes read at most what fits their work buffer.
    text[strnlen(text, KOR_SENTENCE_BUF - 1)] = '\0';
    if (std::strlen(text) >= KOR_WORK_BUF) text[KOR_WORK_BUF - 1] = '\0';
    // Comes first so that the dictionary sees the sentence as written; its readings then go
    // through all later passes.
    read_KorUserDictionary(text);
    // Must precede read_twoSpecial, which turns the symbols it has no name for into pauses;
    // symbols with a reading would be lost.
    read_Special(text, work);
    CopyBack(text, work);
    read_twoSpecial(text, work);
    CopyBack(text, work);
    read_English(text, work);
    CopyBack(text, work);
#ifndef NVEN_SERVICE_BUILD
    // Where this step is compiled out, words that read_English did not find stay in the text as
    // Latin letters.
    EngToKorTransLiteration(text, work);
    CopyBack(text, work);
#endif
    Spacing_NUM_ALPHA_before_HAN(text);
    ProcessSentEnd_Char(text);
    ProcessSentEbook(text);
    if (g_nTTS_Application == 8) read_zUvovuzOvad(text);
    readPhoneNumberFormat(text, work);
    read_ExceptionTime(text);
    readDateFormat(text, work);
    Add_IP_at_Number(text);
    // The general number reader runs last, so phone numbers, times and dates have been offered to
    // their own readers first.
    int n = read_Number(text, work);
    CopyBack(text, work);
    return n;
}

}  // extern "C"

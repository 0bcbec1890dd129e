// Rewrites every chunk of the sentence into the words to be spoken: lexicon replacements
// and emoticons, the dispatch of numbers, amounts, dates, times and mixed tokens to their
// readers, lone symbols, hyphenated words, and the final cut of the chunk text into
// NUL-separated words with their offsets. Owns the working state the readers share.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "english/eng_lexicon.h"
#include "english/eng_pron.h"
#include "english/eng_text.h"

extern "C" {
char szNormOut[ENG_READ_BUF];
char szReadBuf[ENG_READ_BUF];
char szNumBuf[ENG_READ_BUF];
char szTokenCopy[ENG_CHUNK_TEXT];
uint16_t nTokenLen;
uint16_t nNormLen;
int8_t cReadCount;
int8_t cNumberKind;
int8_t bCommaGrouped;
int32_t nDollarState;
int8_t cIntPartLen;
int8_t bAfterPoint;
}

namespace nven::eng {

void Append(char* out, size_t cap, const char* text) {
    size_t have = strnlen(out, cap);
    if (have + 1 >= cap) return;
    size_t n = strnlen(text, cap - 1 - have);
    std::memcpy(out + have, text, n);
    out[have + n] = '\0';
}

void CopyCut(char* out, size_t cap, const char* text) {
    if (cap == 0) return;
    out[0] = '\0';
    Append(out, cap, text);
}

void SetChunkText(stEngChunk* chunk, const char* text, size_t limit) {
    if (limit > ENG_CHUNK_CHARS) limit = ENG_CHUNK_CHARS;
    // text may be the chunk's own text or overlap the working buffers: copy through a
    // scratch buffer.
    char cut[ENG_CHUNK_TEXT];
    size_t n = strnlen(text, limit);
    std::memcpy(cut, text, n);
    cut[n] = '\0';
    std::memcpy(chunk->szText, cut, n + 1);
}

size_t CutOnCharacter(const char* text, size_t limit) {
    size_t i = 0;
    while (text[i] != '\0') {
        size_t step = static_cast<unsigned char>(text[i]) >= 0x80 && text[i + 1] != '\0' ? 2 : 1;
        if (i + step > limit) break;
        i += step;
    }
    return i;
}

}  // namespace nven::eng

using namespace nven::eng;

namespace {

bool IsMark(char c, bool abbreviation) {
    if (c == '.') return !abbreviation;
    return c == ',' || c == '\'' || c == ':' || c == '`' || c == '~' || c == '"' || c == ';';
}

// Chunk text becomes the text cut into words at its spaces.
void CutIntoWords(stEngChunk* chunk) {
    char* t = chunk->szText;
    size_t len = strnlen(t, ENG_CHUNK_CHARS);
    t[len] = '\0';
    nNormLen = static_cast<uint16_t>(len);
    if (len > 0 && t[len - 1] == ' ') t[--len] = '\0';
    int words = 1;
    chunk->pcWordOffset[0] = 0;
    for (size_t i = 0; i < len; ++i) {
        if (t[i] != ' ') continue;
        t[i] = '\0';
        chunk->pcWordOffset[words++] = static_cast<int8_t>(i + 1);
    }
    chunk->cWordCount = static_cast<int8_t>(words);
    cReadCount = static_cast<int8_t>(words - 1);
}

void SymbolWords(stEngChunk* chunk) {
    if (chunk->cSubClass == 6 || chunk->cSubClass == 7) return;
    const char* t = chunk->szText;
    const char* word = nullptr;
    if (std::strcmp(t, "$") == 0) word = "dollar";
    else if (std::strcmp(t, "&") == 0) word = "and";
    else if (std::strcmp(t, "@") == 0) word = "at";
    else if (std::strcmp(t, "*") == 0) word = "asterisk";
    else if (std::strcmp(t, "#") == 0) word = "sharp";
    else if (std::strcmp(t, ":") == 0 || std::strcmp(t, ";") == 0) word = ",";
    else if (t[0] == '%') word = "percent";
    else if (t[0] == '/') word = "slash";
    if (word) SetChunkText(chunk, word);
}

// Class 2, subclass 1: the hyphens among the first nTokenLen characters part the words.
void HyphenSplit(stEngChunk* chunk) {
    size_t n = nTokenLen;
    if (n == 0) {
        chunk->cWordCount = 1;
        chunk->pcWordOffset[0] = 0;
        return;
    }
    char* t = chunk->szText;
    size_t len = strnlen(t, ENG_CHUNK_CHARS);
    if (n > len) n = len;
    int words = 1;
    chunk->pcWordOffset[0] = 0;
    for (size_t i = 0; i < n; ++i) {
        if (t[i] != '-') continue;
        t[i] = '\0';
        chunk->pcWordOffset[words++] = static_cast<int8_t>(i + 1);
    }
    t[n] = '\0';
    chunk->cWordCount = static_cast<int8_t>(words);
    cReadCount = static_cast<int8_t>(words - 1);
}

void MixedRules(stEngChunk* chunk, stEngChunk* next, bool stripped) {
    if (!stripped) CopyCut(szReadBuf, sizeof szReadBuf, chunk->szText);
    if (chunk->cSubClass != 3) {
        nVen_tokenize_Word_Digit(chunk);
        return;
    }
    if (!IsDigit(static_cast<unsigned char>(szReadBuf[0])) || nVen_hasOtherSymbol(szReadBuf)) {
        nVen_tokenize_Word_Digit(chunk);
        return;
    }
    size_t l = std::strlen(szReadBuf);
    auto isAP = [](char c) { return c == 'a' || c == 'A' || c == 'p' || c == 'P'; };
    auto isM = [](char c) { return c == 'm' || c == 'M'; };
    if (l > 4 && isM(szReadBuf[l - 1]) && isAP(szReadBuf[l - 2])) {
        nVen_tokenize_Digit_Time(chunk, 1);
        return;
    }
    if (l > 5 && isM(szReadBuf[l - 1]) && szReadBuf[l - 2] == '.' && isAP(szReadBuf[l - 3])) {
        nVen_tokenize_Digit_Time(chunk, 1);
        return;
    }
    if (next) {
        static const char* const kMeridiem[] = {"am", "AM", "pm", "PM", "a.m", "A.M", "p.m", "P.M"};
        for (const char* m : kMeridiem) {
            if (std::strcmp(next->szText, m) == 0) {
                nVen_tokenize_Digit_Time(chunk, 1);
                return;
            }
        }
    }
    if (nVen_hasAlpha(szReadBuf)) nVen_tokenize_Word_Digit(chunk);
    else nVen_tokenize_Digit_Time(chunk, 1);
}

// A month word, also with the period that a chunk like "Jan." keeps once the built-in
// table has written the month out ("January."): "Jan. 1" is a date as "Jan 1" is.
bool MonthChunk(const char* text) {
    if (nVen_IsMonth(text)) return true;
    char word[ENG_CHUNK_TEXT];
    CopyCut(word, sizeof word, text);
    const size_t n = std::strlen(word);
    if (n < 2 || word[n - 1] != '.') return false;
    word[n - 1] = '\0';
    return nVen_IsMonth(word) == 1;
}

// Returns true when the reader took the following chunk as well.
bool NumberRules(stEngSentence* s, int i) {
    stEngChunk* chunk = &s->ptChunk[i];
    stEngChunk* next = i + 1 < s->nChunkCount ? &s->ptChunk[i + 1] : nullptr;
    int c = chunk->cClass, sub = chunk->cSubClass;
    if (sub != 0 && sub != 4) {
        if (c == 1 && (sub == 6 || sub == 7)) nVen_tokenize_Numeral_digit(chunk);
        else if (c == 1 || c == 3) nVen_tokenize_Numeral(chunk);
        else SymbolWords(chunk);
        return false;
    }
    if (c == 8) {
        nVen_tokenize_Numeral_digit(chunk);
        return false;
    }
    if (c == 1) {
        int value = std::atoi(chunk->szText);
        if (value <= 31 && next && MonthChunk(next->szText)) {
            nVen_tokenzie_Numeral_date(chunk, 0);
            return false;
        }
        if (value <= 31 && i > 0 && MonthChunk(s->ptChunk[i - 1].szText)) {
            nVen_tokenzie_Numeral_date(chunk, 1);
            return false;
        }
    }
    size_t len = std::strlen(chunk->szText);
    // The emergency number is said digit by digit: "nine hundred eleven" is no number to call.
    if (c == 1 && std::strcmp(chunk->szText, "911") == 0) {
        nVen_tokenize_Numeral_digit(chunk);
        return false;
    }
    // Ten digits, or eleven after a leading 1, written without separators are a telephone
    // number: said digit by digit, as when they are written with hyphens, not as billions.
    const bool phone = c == 1 && sub == 0 && (len == 10 || (len == 11 && chunk->szText[0] == '1')) &&
                       std::strspn(chunk->szText, "0123456789") == len;
    if (phone || (sub == 4 && len > 14) || (sub == 0 && len > 12)) {
        nVen_tokenize_Numeral_digit(chunk);
        return false;
    }
    if (next && (chunk->szText[0] == '$' || IsPoundAt(chunk->szText, 0, len)) &&
        (std::strncmp(next->szText, "million", 7) == 0 || std::strncmp(next->szText, "billion", 7) == 0 ||
         std::strncmp(next->szText, "trillion", 8) == 0)) {
        nVen_tokenize_Numeral_Unit(chunk, next);
        return true;
    }
    nVen_tokenize_Numeral(chunk);
    return false;
}

enum class Lexicon { Dispatch, Done, Cut };

bool IsAbbreviation(const char* t, char first, char second) {
    return t[0] == first && t[1] == second && (t[2] == '\0' || (t[2] == '.' && t[3] == '\0'));
}

bool CapitalAt(const stEngSentence* s, int i, int count) {
    return i >= 0 && i < count && IsUpper(static_cast<unsigned char>(s->ptChunk[i].szText[0]));
}

// How the names around a chunk read a street abbreviation, or nullptr for its lexicon
// word: "St." is "saint" before a name (St. Louis) unless a name stands before it too
// (Main St.); "Dr." is "drive" after a name (Lake Dr.) unless a name follows it (Dr. Smith).
const char* StreetReading(const stEngSentence* s, int i, int count) {
    const char* t = s->ptChunk[i].szText;
    const bool before = CapitalAt(s, i - 1, count), after = CapitalAt(s, i + 1, count);
    if (IsAbbreviation(t, 'S', 't') && after && !before) return "saint";
    if (IsAbbreviation(t, 'D', 'r') && before && !after) return "drive";
    return nullptr;
}

// The lexicon's word for an entry, or the street reading where it takes the entry's place.
const char* EntryWord(const char* entry, const char* street) {
    if (street != nullptr &&
        (std::strcmp(entry, "#street") == 0 || std::strcmp(entry, "#doctor") == 0))
        return street;
    return entry + 1;
}

// The lexicon steps of one chunk; Done leaves the chunk as one word.
Lexicon LexiconStep(stEngChunk* chunk, char mark, const char* kept, const char* street) {
    char text[ENG_READ_BUF];
    if (mark == '\0') {
        if (chunk->cClass == 1) return Lexicon::Dispatch;
        if (nVen_SearchTaggerDic(chunk->szText, &aDicData, 2) != 1) return Lexicon::Dispatch;
        const char* entry = aDicData.szText;
        if (entry[0] == '#') {
            if (std::strcmp(chunk->szText, "MT") == 0 && std::strcmp(entry, "#meet") == 0) return Lexicon::Done;
            SetChunkText(chunk, EntryWord(entry, street));
        } else if (entry[0] == '$') {
            std::snprintf(text, sizeof text, "emoticon , %s ,", entry + 1);
            SetChunkText(chunk, text);
        } else {
            return Lexicon::Done;
        }
        chunk->cClass = 2;
        nTokenLen = static_cast<uint16_t>(std::strlen(chunk->szText));
        return Lexicon::Dispatch;
    }
    if (nVen_SearchTaggerDic(kept, &aDicData, 2) != 1) return Lexicon::Dispatch;
    const char* entry = aDicData.szText;
    if (entry[0] == '#') {
        std::snprintf(text, sizeof text, "%s %c", EntryWord(entry, street), mark);
    } else if (entry[0] == '$') {
        std::snprintf(text, sizeof text, "emoticon , %s , %c", entry + 1, mark);
    } else {
        if (mark == ',' && chunk->cClass == 16) {
            std::snprintf(text, sizeof text, "%s , ", kept);
            SetChunkText(chunk, text);
            return Lexicon::Cut;
        }
        return Lexicon::Done;
    }
    SetChunkText(chunk, text);
    chunk->cClass = 2;
    nTokenLen = static_cast<uint16_t>(std::strlen(chunk->szText));
    return Lexicon::Dispatch;
}

// A word in capitals the lexicon lacks is spelled out, and one word's spelling holds
// kSpelledCodesMax codes: a longer run of capitals is cut into words that each hold theirs,
// instead of losing its last letters. Returns whether the text was cut.
bool CutLongSpelling(stEngChunk* chunk) {
    const char* t = chunk->szText;
    const size_t len = std::strlen(t);
    if (len < 2 || std::strspn(t, "ABCDEFGHIJKLMNOPQRSTUVWXYZ") != len) return false;
    if (nven::eng::SpelledCodes(t, len) <= nven::eng::kSpelledCodesMax) return false;
    stDicItem entry;
    if (nVen_SearchTaggerDic(t, &entry, 2) == 1) return false;
    char out[ENG_CHUNK_TEXT];
    size_t n = 0, from = 0;
    for (size_t i = 1; i <= len; ++i) {
        if (i < len && nven::eng::SpelledCodes(t + from, i + 1 - from) <= nven::eng::kSpelledCodesMax) continue;
        if (n + (i - from) + 1 >= sizeof out) return false;  // no room for the blanks: as before
        if (n > 0) out[n++] = ' ';
        std::memcpy(out + n, t + from, i - from);
        n += i - from;
        from = i;
    }
    out[n] = '\0';
    SetChunkText(chunk, out);
    return true;
}

void OneWord(stEngChunk* chunk) {
    chunk->cWordCount = 1;
    chunk->pcWordOffset[0] = 0;
}

}  // namespace

extern "C" {

int nVen_hasAlpha(const char* text) {
    for (; *text; ++text)
        if (IsAlpha(static_cast<unsigned char>(*text))) return 1;
    return 0;
}

int nVen_hasOtherSymbol(const char* text) {
    for (; *text; ++text) {
        unsigned char c = static_cast<unsigned char>(*text);
        if (!IsAlnum(c) && std::strchr(":?.!,", c) == nullptr) return 1;
    }
    return 0;
}

int nVen_TextNormalization(stEngSentence* s) {
    if (s == nullptr) return 0;
    int count = s->nChunkCount;
    if (count > ENG_MAX_CHUNKS) count = ENG_MAX_CHUNKS;
#if defined(ENG_TAGGING_ONLY)
    // Tagging reads the words as written: every token stays one piece, numbers stay digits.
    for (int i = 0; i < count; ++i) {
        stEngChunk* chunk = &s->ptChunk[i];
        chunk->szText[ENG_CHUNK_CHARS] = '\0';
        chunk->pcWordOffset[0] = 0;
        chunk->cWordCount = 1;
    }
    return 1;
#endif
    for (int i = 0; i < count; ++i) {
        stEngChunk* chunk = &s->ptChunk[i];
        stEngChunk* next = i + 1 < count ? &s->ptChunk[i + 1] : nullptr;
        char* t = chunk->szText;
        t[ENG_CHUNK_CHARS] = '\0';
        // 1. Start values.
        cNumberKind = 1;
        bCommaGrouped = 1;
        cReadCount = 0;
        cIntPartLen = 0;
        nDollarState = 0;
        szNormOut[0] = szNumBuf[0] = szReadBuf[0] = '\0';
        size_t len = std::strlen(t);
        nTokenLen = static_cast<uint16_t>(len);
        CopyCut(szTokenCopy, sizeof szTokenCopy, t);
        // 2. Plural possessive.
        if (len > 2 && t[len - 2] == 's' && t[len - 1] == '\'') {
            t[len - 2] = '\'';
            t[len - 1] = 's';
            CopyCut(szTokenCopy, sizeof szTokenCopy, t);
            chunk->cClass = 7;
            chunk->cSubClass = 5;
        }
        // 3. Trailing punctuation.
        char mark = '\0';
        int c = chunk->cClass;
        if ((c == 2 || c == 16 || (c == 4 && chunk->cSubClass != 2)) && len > 0) {
            bool abbrev = c == 16;
            char last = t[len - 1];
            if (IsMark(last, abbrev) || (abbrev && last == '.')) {
                size_t kept = len;
                while (kept > 0 && IsMark(t[kept - 1], abbrev)) {
                    mark = t[kept - 1];
                    --kept;
                    std::memcpy(szReadBuf, t, kept);
                    szReadBuf[kept] = '\0';
                }
                if (mark != '\0') {
                    nTokenLen = static_cast<uint16_t>(kept + 1);
                } else {
                    // A class-16 chunk ending in its period keeps it.
                    nTokenLen = static_cast<uint16_t>(len + 1);
                }
            }
        }
        // 4. Lexicon.
        Lexicon step = LexiconStep(chunk, mark, szReadBuf, StreetReading(s, i, count));
        if (step == Lexicon::Done) {
            OneWord(chunk);
            continue;
        }
        if (step == Lexicon::Cut) {
            CutIntoWords(chunk);
            continue;
        }
        // 5. Dispatch.
        c = chunk->cClass;
        int sub = chunk->cSubClass;
        bool tookNext = false;
        if (c == 1 || c == 3 || c == 8) {
            // A number written with its sign ("-5", the chunk beginning with the "-") is
            // negative: the reading says so.
            const bool minus = c == 1 && sub == 0 && t[0] == '-' && IsDigit(static_cast<unsigned char>(t[1]));
            tookNext = NumberRules(s, i);
            if (minus && std::strncmp(chunk->szText, "minus ", 6) != 0) {
                char text[ENG_CHUNK_TEXT + 8];
                std::snprintf(text, sizeof text, "minus %s", chunk->szText);
                SetChunkText(chunk, text);
            }
        } else if (c == 4 && sub == 2 && std::strstr(t, "://") == nullptr) {
            nVen_tokenize_Slash(chunk);
        } else if (c == 2 && sub == 1) {
            HyphenSplit(chunk);
            continue;
        } else if (c == 5) {
            if (sub == 0 || sub == 1 || sub == 3 || sub == 6 || sub == 7 || sub == 8)
                nVen_tokenize_Hyphen_Number(chunk, i > 0 ? s->ptChunk[i - 1].cClass : c);
            else
                SymbolWords(chunk);
        } else if (c == 6) {
            nVen_tokenize_Numeral(chunk);
        } else if (c == 4 || c == 7) {
            MixedRules(chunk, next, mark != '\0');
        } else if (c == 2) {
            nVen_tokenize_Word_Symbol(chunk);
        } else {
            SymbolWords(chunk);
        }
        // 6. Cut into words.
        if (CutLongSpelling(chunk)) CutIntoWords(chunk);
        else if (std::strcmp(chunk->szText, szTokenCopy) == 0) OneWord(chunk);
        else CutIntoWords(chunk);
        // 7. The unit chunk a dollar reader took yields no words.
        if (tookNext) {
            next->cWordCount = 0;
            ++i;
        }
    }
    return 1;
}

}  // extern "C"

// Sentence extraction of French and the shared chunk splitter: the next chunk of the
// request text ends at a sentence mark, a comma, a symbol boundary, a blank or a fixed
// step. The engine's first phase (French) and the text-processing bridge (its languages)
// call it; French chunks go on to the normaliser.
#include <cctype>
#include <cstddef>
#include <cstring>

#include "english/eng_workspace.h"
#include "french_internal.h"
#include "speech/frontend_french.h"
#include "speech/tts_state.h"

extern "C" {
// Cuts the request text into chunks and, for French, feeds them to the normaliser until one yields
// words. Process_text_sep sizes the search windows for the text ahead, then tries the separators
// in a fixed order, and the first that answers decides the cut. The windows live in the SEARCH_
// globals, so Process_adjust_search_range must have run for the same position before the
// separators do. Those return a length from their start pointer, 0 for nothing found, while
// Process_text_sep returns an offset into the whole text. nVen_ExtractOneSentence_French keeps its
// place between calls in nSentEnd.
int32_t SEARCH_START = 0;
int32_t SEARCH_END = 200;
int32_t SEARCH_REMAIN = 100;
int32_t SEARCH_START_SPACE = 50;
int32_t SEARCH_END_SPACE = 160;
}

namespace {

// The normaliser's tagger view of the workspace sentence: the two records must agree
// field for field.
#define SAME_FIELD(a, fa, b, fb) \
    static_assert(offsetof(a, fa) == offsetof(b, fb) && sizeof(a::fa) == sizeof(b::fb), #fa)
// TaggerView reinterprets one record type as the other, so a field moved or resized on one side
// has to stop the build here.
static_assert(sizeof(stTaggerSentence) == sizeof(stEngSentence) && sizeof(stTaggerSlot) == sizeof(stEngChunk) &&
              sizeof(stTaggerNode) == sizeof(stEngToken) && sizeof(stTaggerWord) == sizeof(stEngTaggedWord) &&
              sizeof(stTaggerResult) == sizeof(stEngWordList));
SAME_FIELD(stTaggerSentence, ptSlots, stEngSentence, ptChunk);
SAME_FIELD(stTaggerSentence, ptNodes, stEngSentence, ptToken);
SAME_FIELD(stTaggerSentence, ptResult, stEngSentence, ptWordList);
SAME_FIELD(stTaggerSentence, nWordCnt, stEngSentence, nChunkCount);
SAME_FIELD(stTaggerSlot, pcText, stEngChunk, szText);
SAME_FIELD(stTaggerSlot, cFlag, stEngChunk, cWordCount);
SAME_FIELD(stTaggerSlot, usStart, stEngChunk, nTextStart);
SAME_FIELD(stTaggerSlot, usEnd, stEngChunk, nTextEnd);
SAME_FIELD(stTaggerSlot, cNumClass, stEngChunk, cClass);
SAME_FIELD(stTaggerSlot, cSymbolFlag, stEngChunk, cSubClass);
SAME_FIELD(stTaggerResult, ptWords, stEngWordList, ptWord);
SAME_FIELD(stTaggerWord, pcText, stEngTaggedWord, szWord);
SAME_FIELD(stTaggerWord, cCode, stEngTaggedWord, cTag);
SAME_FIELD(stTaggerWord, pcPron, stEngTaggedWord, szPron);
#undef SAME_FIELD

stTaggerSentence* TaggerView(stEngSentence* sentence) { return reinterpret_cast<stTaggerSentence*>(sentence); }

constexpr int kPointWordSize = 10;
// Must match the table's row count: a larger value would pad it with empty rows and break the
// ascending order the search needs.
constexpr int kPointWordRows = 105;
constexpr int kFallbackStep = 20;

// Abbreviations that never end a sentence; sorted in byte order for the binary search.
const char PointWord[kPointWordRows][kPointWordSize] = {
    "a.m.", "a.r.", "aly.", "am.", "aovt.", "app.", "apr.", "apt.", "art.", "auj.", "av.",
    "av.j.-c.", "ave.", "avril.", "b.b.q.", "b.p.", "bd.", "bld.", "blvd.", "boul.", "c.-a-d.",
    "cal.", "capt.", "ch.-l.", "chap.", "cir.", "co.", "contr.", "ctr.", "dec.", "dept.", "dim.",
    "dr.", "e.-u.", "e.-u.a.", "e.g.", "ed.", "env.", "etc.", "ex.", "fem.", "fev.", "fig.",
    "fn.", "gen.", "gov.", "hab.", "inc.", "int.", "jan.", "jeu.", "jr.", "juill.", "juin.",
    "ltd.", "lun.", "mai.", "mar.", "masc.", "mer.", "mlle.", "mme.", "mr.", "ms.", "mt.",
    "mtn.", "no.", "nov.", "oct.", "p.-v.", "p.ex.", "p.m.", "p.s.", "pl.", "pm.", "r.-v.",
    "r.a.s.", "rd.", "rdv.", "rev.", "rsvp.", "sam.", "sec.", "sect.", "sep.", "sept.", "sing.",
    "sq.", "sr.", "st.", "ste.", "stp.", "suiv.", "sup.", "suppl.", "svp.", "tel.", "ter.",
    "u.c.", "u.e.", "univ.", "v.f.", "v.o.", "ven.", "w.c.",
};

bool IsWhite(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsSentenceMark(char c) { return c == '.' || c == '?' || c == '!'; }
bool IsAsciiLetter(unsigned char c) { return c < 128 && std::isalpha(c); }
bool Bytes(const char* s, unsigned char a, unsigned char b, unsigned char c) {
    return static_cast<unsigned char>(s[0]) == a && static_cast<unsigned char>(s[1]) == b &&
           static_cast<unsigned char>(s[2]) == c;
}

int Clamp(int value, int floor) { return value < floor ? floor : value; }

}  // namespace

int Search_PointWord(const char* word, int32_t lo, int32_t hi) {
    return fr::SearchRows(&PointWord[0][0], kPointWordSize, kPointWordSize, word, lo, hi);
}

// Tells whether the mark at pos may end a sentence: 0 for a listed abbreviation, a single letter
// ("J.") or dotted letters ("U.S."), 1 otherwise, as for "5.". A word of ten or more bytes, mark
// included, would not fit the buffer and gives 1 without a lookup.
int Check_LastWord(const char* s, int32_t pos) {
    if (pos < 0 || IsWhite(static_cast<unsigned char>(s[pos]))) return 1;
    int begin = pos;
    while (begin > 0 && !IsWhite(static_cast<unsigned char>(s[begin - 1])) && pos - begin + 1 < 10) --begin;
    int n = pos - begin + 1;
    if (n < 2 || n > 9) return 1;
    char word[kPointWordSize];
    for (int k = 0; k < n; ++k) word[k] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[begin + k])));
    word[n] = '\0';
    if (Search_PointWord(word, 0, kPointWordRows - 1) >= 0) return 0;
    unsigned char before = static_cast<unsigned char>(s[pos - 1]);
    if (n == 2) return IsAsciiLetter(before) ? 0 : 1;
    return s[pos - 2] == '.' && IsAsciiLetter(before) ? 0 : 1;
}

int Process_text_sep_endmark(const char* s) {
    for (int i = SEARCH_START; i < SEARCH_END - 1; ++i) {
        if (s[i] == '\0') {
            // The terminator came before any end mark: the chunk stops at the first newline, from
            // index 1 on, that does not follow another, or takes the whole rest. Empty text gives
            // 0.
            for (int j = 1; j <= i; ++j)
                if (s[j] == '\n' && s[j - 1] != '\n') return j;
            return i;
        }
        // The blank goes with the chunk: in "Oui. Non" the mark is at 3 and the result is 5. A
        // mark without a blank after it, as in "3.5", cuts nothing.
        if (IsSentenceMark(s[i]) && IsWhite(static_cast<unsigned char>(s[i + 1])) && Check_LastWord(s, i) == 1)
            return i + 2;
        if (Bytes(s + i, 227, 128, 130)) return s[i + 3] == '\n' || s[i + 3] == '\r' ? i + 4 : i + 3;
    }
    return 0;
}

int Process_text_sep_comma(const char* s) {
    for (int i = SEARCH_START; i < SEARCH_END - 1; ++i) {
        if (s[i] == '\0') return 0;
        // Needs a blank after the comma, so "3,5" stays whole; unlike at an end mark, that blank
        // is left to the next chunk.
        if (s[i] == ',' && IsWhite(static_cast<unsigned char>(s[i + 1]))) return i + 1;
        if (Bytes(s + i, 239, 188, 140) || Bytes(s + i, 227, 128, 129)) return i + 3;
    }
    return 0;
}

int Process_text_sep_symbols(const char* s) {
    for (int i = SEARCH_START; i < SEARCH_END; ++i) {
        if (s[i] == '\0') return 0;
        // The opening bracket ends this chunk rather than starting the next.
        if (s[i] == ' ' && s[i + 1] == '(') return i + 2;
        if (s[i] == ' ' && (s[i + 1] == ':' || s[i + 1] == ';' || s[i + 1] == '-') && s[i + 2] == ' ')
            return i + 3;
        if (s[i] == '\n' && s[i + 1] == '\r' && s[i + 2] == '\n') return i + 3;
        if (s[i] == ')' && s[i + 1] == ' ') return i + 2;
    }
    return 0;
}

int Process_text_sep_space(const char* s) {
    // The window may start past the text's end: stop at the terminator on the way.
    for (int i = 0; i < SEARCH_END_SPACE; ++i) {
        if (s[i] == '\0') return 0;
        if (i >= SEARCH_START_SPACE && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n')) return i + 1;
    }
    return 0;
}

int Process_adjust_search_range(const char* s) {
    // The end-mark search below reads SEARCH_END, so the defaults must be restored first, whatever
    // the previous call left.
    SEARCH_END = 200;
    SEARCH_REMAIN = 100;
    SEARCH_END_SPACE = 160;
    SEARCH_START_SPACE = 50;
    int span = Process_text_sep_endmark(s);
    if (span == 0) span = static_cast<int>(std::strlen(s));
    int digits = 0;
    for (int i = 0; i < span; ++i)
        if (s[i] >= '0' && s[i] <= '9') ++digits;
    // Digits narrow the windows down to a floor: 10 digits give 140, 40, 40 and 130, while 40
    // digits give 20, 30, 20 and 80.
    SEARCH_END = Clamp(200 - 6 * digits, 20);
    SEARCH_REMAIN = Clamp(100 - 6 * digits, 30);
    SEARCH_START_SPACE = Clamp(50 - digits, 20);
    SEARCH_END_SPACE = Clamp(160 - 3 * digits, 80);
    int language = gTI_pVariable->cLanguage;
    // Takes in every language code from Russian to Japanese, so it depends on their numbering.
    // Doubling comes after the floors and leaves SEARCH_START_SPACE alone.
    if (language >= TTS_LANG_RUSSIAN && language <= TTS_LANG_JAPANESE) {
        SEARCH_END *= 2;
        SEARCH_REMAIN *= 2;
        SEARCH_END_SPACE *= 2;
    }
    return 1;
}

// A result other than 0 is greater than start, which the extraction loop needs in order to
// advance; 0 means nothing is left to cut. The searches stop at a terminator, so text must have
// one.
int Process_text_sep(const char* text, int32_t length, int32_t start) {
    int32_t remaining = length - start;
    if (text == nullptr || remaining <= 0 || start < 0) return 0;
    const char* s = text + start;
    Process_adjust_search_range(s);
    if (int e = Process_text_sep_endmark(s)) return start + e;
    if (int e = Process_text_sep_comma(s)) return start + e;
    // SEARCH_REMAIN is at least 30 here, so beyond this line s[20], where the fixed step first
    // looks, lies inside the text.
    if (remaining < SEARCH_REMAIN) return length;
    if (int e = Process_text_sep_symbols(s)) return start + e;
    if (int e = Process_text_sep_space(s)) return start + e;
    // The fixed step never splits a UTF-8 character: move back to its lead byte, or on
    // past it when the character began at the chunk's start.
    int cut = kFallbackStep;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    if (cut == 0) {
        cut = kFallbackStep;
        while (cut < remaining && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) ++cut;
    }
    return start + cut;
}

int nVen_TextAnalysis_small_new_MVTP(void) {
    const stTTSVar* v = gTI_pVariable;
    return Process_text_sep(v->pcText, v->nTextLen, v->nSentEnd);
}

int nVen_TextAnalysis_small_new_French(void) { return nVen_TextAnalysis_small_new_MVTP(); }

int nVen_ExtractOneSentence_French(void) {
    stTTSVar* v = gTI_pVariable;
    v->nWordCnt = 0;
    if (v->pcText == nullptr) {
        v->nTextEnded = 1;  // nothing to read: the drivers must not ask again
        return 0;
    }
    for (;;) {
        int end = nVen_TextAnalysis_small_new_French();
        if (end == 0) {
            v->nSentEnd = 0;
            v->nTextEnded = 1;
            v->nTextLen = 0;
            v->nWordCnt = 0;
            return 0;
        }
        v->unSentStart = static_cast<uint32_t>(v->nSentEnd);
        int next = nVen_TextNormalization_French(TaggerView(tSentence), end);
        // With text still ahead, an empty chunk only moves nSentEnd forward; at the text's end it
        // falls through and finishes the request below.
        if (v->nWordCnt == 0 && end < v->nTextLen) {
            v->nSentEnd = end;  // a chunk of symbols or blanks is passed over
            continue;
        }
        // A positive result from the normaliser replaces the chunk's end as the place where the
        // next call resumes.
        v->nSentEnd = next > 0 ? next : end;
        if (v->nWordCnt != 0) return v->nSentEnd;
        v->nTextEnded = 1;
        return 0;
    }
}

// Takes the next English sentence out of the request's text and writes its words into the
// engine's word records and the workspace's word list: tokenising until something readable
// turns up, lower-casing a sentence written in capitals, the built-in word table, the
// normaliser, and the split of each word from its punctuation and contraction, which
// becomes the punctuation code that phrasing reads. Also the character tests the other
// front-ends share and the digit-run rewriting of the text-processing extractor.
#include <cstring>

#include "english/eng_lexicon.h"
#include "english/eng_text.h"
#include "speech/tts_state.h"

using namespace nven::eng;

namespace {

// Positions are 16-bit: the engine refuses longer texts, and the "+" rewrite stays within
// the same limit.
constexpr int kMaxTextLen = 32767;

// The request's text with every "+" spelled out, when the first sentence found one.
char s_szRewritten[kMaxTextLen + 1];

// One rule of the built-in table; key is compared with the case as written, so "Mon" and "MON" are
// separate rows with different replacements.
struct TableRow {
    const char* key;
    const char* replacement;
};
// The built-in word table, in order (the product-name rows are left out).
const TableRow kWordTable[] = {
    {"DEVICE", "device"}, {"SYSTEM", "system"},
    {"MON", "m-o-n"}, {"TUE", "t-u-e"}, {"WED", "w-e-d"}, {"THU", "t-h-u"}, {"FRI", "f-r-i"},
    {"SAT", "s-ay-t"}, {"SUN", "s-u-n"}, {"JAN", "j-ae-n"}, {"FEB", "f-e-b"}, {"MAR", "m-ae-r"},
    {"APR", "ae-p-r"}, {"MAY", "m-ae-y"}, {"JUN", "j-u-n"}, {"JUL", "j-u-l"}, {"AUG", "ae-u-g"},
    {"SEP", "s-e-p"}, {"OCT", "o-c-t"}, {"NOV", "n-o-v"}, {"DEC", "d-e-c"}, {"feb", "fep"},
    {"Mon", "Monday"}, {"Tue", "Tuesday"}, {"Wed", "Wednesday"}, {"Thu", "Thursday"},
    {"Fri", "Friday"}, {"Sat", "Saturday"}, {"Sun", "Sunday"}, {"Jan", "January"},
    {"Feb", "February"}, {"Mar", "March"}, {"Jun", "June"}, {"Jul", "July"}, {"Aug", "August"},
    {"Sep", "September"}, {"Oct", "October"}, {"Nov", "November"}, {"Dec", "December"},
};

// Spells out every "+" of the first sentence's text into a buffer of its own: the engine's
// copy of the text has no room to grow. A text that would pass the limit keeps its "+".
[[maybe_unused]] void RewritePlus(stTTSVar* v) {
    const char* t = v->pcText;
    int len = v->nTextLen;
    int plus = 0;
    for (int i = 0; i < len; ++i) plus += t[i] == '+';
    // The service build's rewrite has no space after the comma.
#if defined(ENG_SERVICE_BUILD)
    static constexpr char kPlus[] = "plus,";
#else
    static constexpr char kPlus[] = "plus, ";
#endif
    // sizeof counts the terminator and the "+" itself gives back one byte. With "plus, " the
    // growth is 7 - 2 = 5, so "a+b" goes from 3 bytes to 8, "aplus, b".
    constexpr int kGrowth = static_cast<int>(sizeof kPlus) - 2;  // bytes beyond the "+"
    // The final length is checked before anything is written, so the copy needs no bounds tests
    // and the terminator still fits at index kMaxTextLen.
    if (plus == 0 || len + kGrowth * plus > kMaxTextLen) return;
    int w = 0;
    for (int i = 0; i < len; ++i) {
        if (t[i] == '+') {
            std::memcpy(s_szRewritten + w, kPlus, sizeof kPlus - 1);
            w += static_cast<int>(sizeof kPlus) - 1;
        } else {
            s_szRewritten[w++] = t[i];
        }
    }
    s_szRewritten[w] = '\0';
    // From here on every text position counts in the rewritten text, not in the caller's. The new
    // text holds no "+", so running this again on it returns early instead of copying the buffer
    // onto itself.
    v->pcText = s_szRewritten;
    v->nTextLen = w;
}

bool HasLower(const char* s) {
    for (; *s; ++s)
        if (IsLower(static_cast<unsigned char>(*s))) return true;
    return false;
}

// Works on the whole sentence or not at all: one lower-case letter in any chunk leaves every chunk
// alone. A sentence of a single chunk keeps its capitals, so an abbreviation standing alone is not
// turned into a word.
void LowerCaseCapitals(stEngSentence* s) {
    if (s->nChunkCount < 2) return;
    for (int i = 0; i < s->nChunkCount; ++i)
        if (HasLower(s->ptChunk[i].szText)) return;
    for (int i = 0; i < s->nChunkCount; ++i)
        for (char* p = s->ptChunk[i].szText; *p; ++p)
            if (IsUpper(static_cast<unsigned char>(*p))) *p = static_cast<char>(*p - 'A' + 'a');
}

// Runs after LowerCaseCapitals, so in a sentence written all in capitals "MON" arrives here as
// "mon" and matches no row. Subclasses 6 and 7, the ones IsAddress accepts, are passed over so
// that addresses keep their spelling.
[[maybe_unused]] void ApplyWordTable(stEngSentence* s) {
    for (int i = 0; i < s->nChunkCount; ++i) {
        stEngChunk& chunk = s->ptChunk[i];
        int sub = chunk.cSubClass;
        if (sub == 1 || sub == 6 || sub == 7) continue;
        char* t = chunk.szText;
        size_t len = std::strlen(t);
        for (const TableRow& row : kWordTable) {
            if (std::strcmp(t, row.key) == 0) {
                SetChunkText(&chunk, row.replacement);
                break;
            }
            char lastChar[2] = {len > 0 ? t[len - 1] : '\0', '\0'};
            // Second chance for a chunk with one symbol behind the key: "Mon," has length 4, its
            // first 3 bytes equal the key and key[3] is the terminator, so it becomes "Monday,".
            // The equal prefix guarantees that key[len - 1] lies inside the key.
            if (len > 1 && nVen_isOnlySymbol(lastChar) && std::strncmp(t, row.key, len - 1) == 0 &&
                row.key[len - 1] == '\0') {
                char out[ENG_CHUNK_TEXT];
                CopyCut(out, sizeof out, row.replacement);
                Append(out, sizeof out, lastChar);
                SetChunkText(&chunk, out);
                break;
            }
        }
    }
}

// True when the extraction should move on to the next sentence. With several chunks only the first
// one's text is examined. A count of 0 is also empty, which lets the caller index chunk 0 after
// this returns false.
bool IsEmptySentence(const stEngSentence* s) {
    if (s->nChunkCount <= 0) return true;
    const char* first = s->ptChunk[0].szText;
    if (s->nChunkCount == 1) {
        size_t len = std::strlen(first);
        if (len == 0 || (len == 1 && !IsAlnum(static_cast<unsigned char>(first[0])))) return true;
    }
    return nVen_isOnlySymbol(first) == 1;
}

// Gives one word its class, which can differ from its chunk's. The word must not be empty and
// still carries its punctuation, since this runs before nVen_StripWord; that is why "am," and
// "aM," are listed beside the bare forms.
int WordClass(const stEngSentence* s, int ci, int wordInChunk, const char* word, const char* prevWordInChunk) {
    const stEngChunk& chunk = s->ptChunk[ci];
    // The words of such a chunk are told apart by their commas. For "may fifth, twenty ten" the
    // classes are 11, 13, 11, 12: first word, word with a comma, word right after a comma, any
    // other.
    if (chunk.cClass == 5 && chunk.cSubClass == 1) {
        if (wordInChunk == 0) return 11;
        size_t n = std::strlen(word);
        if (n > 0 && word[n - 1] == ',') return 13;
        size_t p = prevWordInChunk ? std::strlen(prevWordInChunk) : 0;
        return p > 0 && prevWordInChunk[p - 1] == ',' ? 11 : 12;
    }
    static const char* const kMeridiem[] = {"aM", "pM", "AM", "PM", "am", "pm", "am,", "aM,"};
    if (ci > 0 && (s->ptChunk[ci - 1].cClass == 1 || s->ptChunk[ci - 1].cClass == 4)) {
        for (const char* m : kMeridiem)
            if (std::strcmp(word, m) == 0) return 17;
    }
    // A single letter standing alone in these classes gets 17 as well, except "s".
    if ((chunk.cClass == 4 || chunk.cClass == 7) && IsAlpha(static_cast<unsigned char>(word[0])) &&
        word[1] == '\0' && word[0] != 's')
        return 17;
    return chunk.cClass;
}

bool IsNumberClass(int c) { return c == 1 || c == 3; }
bool IsAddress(int sub) { return sub == 6 || sub == 7; }

// Turns normalised chunks into word records. n_ indexes both the engine's records and the
// workspace's word list, so the two stay in step, and TTS_MAX_WORDS must not exceed
// ENG_MAX_WORD_ENTRIES. Punctuation gets no record: it becomes a code on the word before it, so a
// code can still change after its word is written.
class Emitter {
public:
    explicit Emitter(stTTSVar* v, stEngSentence* s) : v_(v), s_(s) {}

    void Chunk(int ci) {
        stEngChunk& chunk = s_->ptChunk[ci];
        int count = chunk.cWordCount;
        const char* prevWord = nullptr;
        bool first = true;
        bool lastChunk = ci == s_->nChunkCount - 1;
        for (int w = 0; w < count && !Full(); ++w) {
            int off = chunk.pcWordOffset[w];
            if (off < 0 || off >= ENG_CHUNK_TEXT) continue;
            const char* word = chunk.szText + off;
            if (word[0] == '\0') continue;
            int cls = WordClass(s_, ci, w, word, prevWord);
            prevWord = word;
            // Only the first non-empty word of a chunk can set a pause before the chunk. Code 5
            // overwrites what the previous word had: in "Yes, 5" the comma first gives "Yes" code
            // 1, and a number chunk behind it then makes that 5.
            if (first) {
                first = false;
                // n_ can still be 0 here when the earlier chunks held only symbols, and Prev()
                // would then index before the first record.
                if (ci > 0 && n_ > 0) {
                    const stEngChunk& prev = s_->ptChunk[ci - 1];
                    if (IsNumberClass(chunk.cClass) && !IsNumberClass(prev.cClass) && prev.cSubClass != 4)
                        Prev().cPunct = 5;
                    if (IsAddress(chunk.cSubClass) && !IsAddress(prev.cSubClass)) Prev().cPunct = 5;
                }
            }
            // szText reads only as far as its first NUL, so this compares the chunk's first word,
            // and it is tested again at each word of the chunk.
            if (ci > 0 && n_ > 0 && IsAddress(chunk.cSubClass) && std::strcmp(chunk.szText, "at,") == 0)
                Prev().cPunct = 5;
            // nVen_StripWord eats its input, so it gets a copy; the chunk's own text must survive
            // because prevWord and the "at," test still read it.
            CopyCut(szNumBuf, ENG_CHUNK_TEXT, word);
            // In the last chunk a closing mark ends the sentence and is always split off, unless
            // the class is 16. Elsewhere nVen_StripWord may leave it on the word.
            int cut = lastChunk && chunk.cClass != 16 ? 1 : 0;
            // Each call removes at least one byte from a non-empty buffer, so the loop ends.
            while (szNumBuf[0] != '\0' && !Full()) {
                nVen_StripWord(szNumBuf, szReadBuf, 1, cut);
                Piece(chunk, cls, szReadBuf);
            }
        }
    }
    int Count() const { return n_; }
    bool Full() const { return n_ >= TTS_MAX_WORDS; }

private:
    stTTSWord& Prev() { return v_->astWord[n_ - 1]; }

    void Piece(const stEngChunk& chunk, int cls, const char* piece) {
        if (piece[0] == '\0') return;
        char c = piece[0];
        // The empty piece has to be gone by now, because strchr also finds the terminator. With no
        // word yet to carry the code, a mark fails this test and is dropped by the symbol test
        // below.
        if (n_ > 0 && std::strchr(",(!):;<>[]{}|.?", c)) {
            switch (c) {
            case ',': case '(': Prev().cPunct = 1; break;
            case '!': Prev().cPunct = 3; break;
            case '.': if (chunk.cClass != 16) Prev().cPunct = 2; break;
            case '?': Prev().cPunct = 4; break;
            default: Prev().cPunct = 1; break;
            }
            return;
        }
        if (!IsAlnum(static_cast<unsigned char>(c)) && nVen_isOnlySymbol(piece)) return;
        stTTSWord& word = v_->astWord[n_];
        size_t len = CutOnCharacter(piece, ENG_WORD_CHARS);
        // Clearing the whole field also supplies the terminator, as the copy that follows writes
        // only the text bytes.
        std::memset(word.szWord, 0, sizeof word.szWord);
        std::memcpy(word.szWord, piece, len);
        char* listWord = s_->ptWordList->ptWord[n_].szWord;
        std::memcpy(listWord, piece, len);
        listWord[len] = '\0';
        // Every word takes the span of its whole chunk, so a number read as several words gives
        // all of them the same start and end.
        word.nTextStart = chunk.nTextStart;
        word.nTextEnd = chunk.nTextEnd;
        word.cClass = static_cast<int8_t>(cls);
        word.cSubClass = chunk.cSubClass;
        word.cPunct = 0;
        static const char* const kPauseAfter[] = {"trillion", "billion", "million", "thousand", "cents", "point"};
        // Inside numbers a pause follows the scale words. A mark after the word replaces this code
        // later, since Piece then writes to the same record.
        if (IsNumberClass(chunk.cClass)) {
            for (const char* p : kPauseAfter)
                if (std::strcmp(piece, p) == 0) word.cPunct = 5;
        }
        // The pause moves behind the currency: in "two million dollars", "million" was given 5,
        // which goes back to 0 while "dollars" takes the 5.
        if (std::strcmp(piece, "dollars") == 0 && n_ > 0 && Prev().cPunct == 5) {
            Prev().cPunct = 0;
            word.cPunct = 5;
        }
        ++n_;
    }

    stTTSVar* v_;
    stEngSentence* s_;
    // Words written so far, and the index of the next free record.
    int n_ = 0;
};

}  // namespace

extern "C" {

// strchr would match its own terminator, so 0 is ruled out first.
int nVen_IsPunctuation(int ch) { return ch != 0 && std::strchr(".,?!:;", ch) != nullptr; }

// An empty string passes and returns 1.
int nVen_isAllEosSymbol(const char* s) {
    for (; *s; ++s)
        if (!std::strchr("?.!;", *s)) return 0;
    return 1;
}

// Digits only: a sign, point or comma gives 0, while an empty string gives 1.
int nVen_isNumber(const char* s) {
    for (; *s; ++s)
        if (!IsDigit(static_cast<unsigned char>(*s))) return 0;
    return 1;
}

// The answer depends on the language of the current request, so gTI_pVariable must be set. An
// empty string returns 1 for every language.
int nVen_isOnlySymbol(const char* s) {
    const unsigned char* t = reinterpret_cast<const unsigned char*>(s);
    size_t n = std::strlen(s);
    int language = gTI_pVariable->cLanguage;
    auto cont = [](unsigned char b) { return b >= 0x80 && b <= 0xBF; };
    if (language == TTS_LANG_RUSSIAN) {
        if (n == 0) return 1;
        size_t i = 0;
        // The loop stops one byte early so that t[i + 1] stays inside the text; the last byte is
        // tested on its own after it.
        for (; i + 1 < n;) {
            unsigned char b = t[i];
            if (IsAlnum(b)) return 0;
            if (b >= 0x80) {
                unsigned char b2 = t[i + 1];
                if ((b == 0xD0 && cont(b2)) || (b == 0xD1 && b2 >= 0x81 && b2 <= 0x91)) return 0;
                i += 2;
            } else {
                ++i;
            }
        }
        return IsAlnum(t[n - 1]) ? 0 : 1;
    }
#if defined(ENG_SERVICE_BUILD)
    // The service build has no Japanese: its text reads as any other language's.
    constexpr bool kJapanese = false;
#else
    constexpr bool kJapanese = true;
#endif
    if (language == TTS_LANG_MANDARIN || language == TTS_LANG_CANTONESE || (kJapanese && language == TTS_LANG_JAPANESE)) {
        bool japanese = language == TTS_LANG_JAPANESE;
        // The last bytes are too few for a character: only ASCII counts there.
        size_t tail = japanese ? 3 : 2;
        size_t scanEnd = n > tail ? n - tail : 0;
        auto at = [&](size_t i) -> unsigned char { return i < n ? t[i] : 0; };
        for (size_t i = 0; i < scanEnd; ++i) {
            unsigned char b = t[i], b1 = at(i + 1), b2 = at(i + 2);
            if (IsAlnum(b)) return 0;
            // These are UTF-8 lead and second bytes for U+5000 to U+9FFF, U+4E00 to U+4FFF, U+F900
            // to U+FAFF and U+33C0 to U+343F. Stepping one byte at a time is harmless, because
            // continuation bytes end at 0xBF, below every lead byte tested.
            bool ideograph = (b >= 0xE5 && b <= 0xE9 && cont(b1)) ||
                             (((b == 0xE4 && b1 >= 0xB8 && b1 <= 0xBF) || (b == 0xEF && b1 >= 0xA4 && b1 <= 0xAB) ||
                               (b == 0xE3 && (b1 == 0x8F || b1 == 0x90))) && cont(b2));
            if (ideograph) return 0;
            // Kana, U+3040 to U+30FF, and the iteration mark U+3005 count as readable only for
            // Japanese.
            if (japanese && b == 0xE3 &&
                (((b1 == 0x81 || b1 == 0x82 || b1 == 0x83) && cont(b2)) || (b1 == 0x80 && b2 == 0x85)))
                return 0;
        }
        for (size_t k = scanEnd; k < n; ++k)
            if (IsAlnum(t[k])) return 0;
        return 1;
    }
    for (size_t i = 0; i < n; ++i)
        if (IsAlnum(t[i])) return 0;
    return 1;
}

// Cuts one piece off the front of word, in place, and the caller repeats until word is empty.
// "can't," comes out as "can", "n't" and ",". Leading spaces are dropped with the piece.
void nVen_StripWord(char* word, char* piece, int, int cutFinalMark) {
    size_t skip = 0;
    while (word[skip] == ' ') ++skip;
    char* w = word + skip;
    size_t len = std::strlen(w);
    size_t take = len;  // bytes of w that make the piece
    size_t keepN = 0;   // the "n" that "an't" leaves on its first part
    if (len > 0) {
        // A mark standing alone is not split further; it becomes a piece itself, which the emitter
        // turns into a punctuation code.
        bool markAtEnd = len > 1 && nVen_IsPunctuation(static_cast<unsigned char>(w[len - 1]));
        size_t core = markAtEnd ? len - 1 : len;
        static const char* const kEndings[] = {"'s", "'d", "'m", "'re", "'ve", "'ll", "'S", "'D",
                                               "'M", "'RE", "'VE", "'LL", "n't", "N'T"};
        bool split = false;
        for (const char* e : kEndings) {
            size_t el = std::strlen(e);
            // core must be longer than the ending, otherwise the remainder "n't" or "'s" would be
            // split again into an empty piece.
            if (core > el && std::memcmp(w + core - el, e, el) == 0) {
                take = core - el;
                // For "can't", take is 2 and leaves "ca"; the "n" is added to the piece but not
                // consumed, so the rest is still the full "n't".
                if ((e[0] == 'n' && w[take - 1] == 'a') || (e[0] == 'N' && w[take - 1] == 'A')) keepN = 1;
                split = true;
                break;
            }
        }
        if (!split && markAtEnd) {
            bool stays = false;
            if (!cutFinalMark) {
                // A mark stays when the word has an earlier period, as in "U.S.", or when the
                // tagger dictionary lookup returns 1 for the word with its mark.
                stays = std::memchr(w, '.', core) != nullptr || nVen_SearchTaggerDic(w, &aDicData, 1) == 1;
            }
            if (!stays) take = core;
        }
    }
    // A word text holds 59 bytes: a longer piece goes on in the next call.
    size_t n = take;
    if (n + keepN > ENG_WORD_CHARS) {
        n = CutOnCharacter(w, ENG_WORD_CHARS);
        // Taking at least one byte keeps the caller's loop moving even when no whole character
        // fits.
        if (n == 0) n = 1;
        keepN = 0;
    }
    std::memcpy(piece, w, n);
    if (keepN) piece[n++] = 'n';
    piece[n] = '\0';
    size_t consumed = keepN ? n - 1 : n;
    // Source and destination overlap, hence memmove; the extra byte carries the terminator along.
    std::memmove(word, w + consumed, std::strlen(w + consumed) + 1);
}

// Returns the position after the sentence, or 0 when the text is finished. A non-zero return can
// come with nWordCnt 0, when a sentence had chunks but yielded no word and text remains, so
// callers must check both.
int nVen_ExtractOneSentence(void) {
    stTTSVar* v = gTI_pVariable;
    stEngSentence* s = tSentence;
    v->nWordCnt = 0;
    if (v->pcText == nullptr || s == nullptr) {
        v->nTextEnded = 1;
        return 0;
    }
#if !defined(ENG_TAGGING_ONLY)
    // Tagging takes the text as written: no "+" expansion, no built-in word table.
    if (v->nSentEnd == 0) RewritePlus(v);
#endif
    // Puts nSentEnd back to 0, the value that marks a first sentence, and empties the text length.
    auto ended = [&]() {
        v->nTextEnded = 1;
        v->nSentEnd = 0;
        v->nTextLen = 0;
        v->nWordCnt = 0;
        return 0;
    };
    int next;
    for (;;) {
        s->nChunkCount = 0;
        next = nVen_TextAnalysis_small_new(s);
        LowerCaseCapitals(s);
#if !defined(ENG_TAGGING_ONLY)
        ApplyWordTable(s);
#endif
        if (next == 0) return ended();
        if (!IsEmptySentence(s)) break;
        // Skips a sentence with nothing to read by recording its end and tokenising again, until
        // the text runs out.
        v->nSentEnd = next;
        if (next >= v->nTextLen) return ended();
    }
    // Must come before the emitter: cWordCount is 0 until normalisation, so the chunks would give
    // no words.
    nVen_TextNormalization(s);
    Emitter emit(v, s);
    for (int ci = 0; ci < s->nChunkCount && !emit.Full(); ++ci) emit.Chunk(ci);
    v->nWordCnt = static_cast<int16_t>(emit.Count());
    // The word texts are already in the list, but this counts entries completed by the best path,
    // which has not run yet.
    s->ptWordList->nWordCount = 0;
    v->unSentStart = static_cast<uint32_t>(s->ptChunk[0].nTextStart);
    v->nSentTextStart = s->ptChunk[0].nTextStart;
    v->nSentTextEnd = s->ptChunk[s->nChunkCount - 1].nTextEnd;
    v->nSentEnd = next;
    if (emit.Count() > 0) return next;
    if (next < v->nTextLen - 1) return next;
    v->nTextEnded = 1;
    return 0;
}

// Replaces each run of at least minDigits digits by three-byte numerals. The result is built in
// out and copied back only when it all fits, so a return of 0 leaves g_szSentence untouched.
int read4NumberMD(int minDigits) {
    char out[MVTP_SENTENCE_BUF];
    size_t w = 0;
    const char* t = g_szSentence;
    size_t n = strnlen(t, MVTP_SENTENCE_BUF - 1);
    auto put = [&](const char* bytes, size_t k) {
        // Refusing equality as well keeps one byte free for the terminator.
        if (w + k >= MVTP_SENTENCE_BUF) return false;
        std::memcpy(out + w, bytes, k);
        w += k;
        return true;
    };
    size_t i = 0;
    while (i < n) {
        if (!IsDigit(static_cast<unsigned char>(t[i]))) {
            if (!put(t + i, 1)) return 0;
            ++i;
            continue;
        }
        size_t j = i;
        while (j < n && IsDigit(static_cast<unsigned char>(t[j]))) ++j;
        if (static_cast<int>(j - i) < minDigits) {
            if (!put(t + i, j - i)) return 0;
            i = j;
            continue;
        }
        char numerals[3 * MVTP_SENTENCE_BUF];
        covertNumToCharacterNum(numerals, t + i, static_cast<int>(j - i));
        if (!put(numerals, 3 * (j - i))) return 0;
        i = j;
        // Only a point that follows a converted run and precedes a digit is replaced. With
        // minDigits 4, "1234.5" gives 12 bytes of numerals, 3 for the point and a plain "5", since
        // that run is too short.
        if (i + 1 < n && t[i] == '.' && IsDigit(static_cast<unsigned char>(t[i + 1]))) {
            char point[3];
            insertPeriodMark(point);
            if (!put(point, 3)) return 0;
            ++i;
        }
    }
    out[w] = '\0';
    std::memcpy(g_szSentence, out, w + 1);
    return 1;
}

// Digit k owns bytes 3k to 3k + 2 of out, and no terminator is added; the caller works out the
// length from the digit count.
void covertNumToCharacterNum(char* out, const char* digits, int count) {
    static const unsigned kNumeral[10] = {0x96F6, 0x4E00, 0x4E8C, 0x4E09, 0x56DB,
                                          0x4E94, 0x516D, 0x4E03, 0x516B, 0x4E5D};
    [[maybe_unused]] int language = gTI_pVariable->cLanguage;
    for (int k = 0; k < count; ++k) {
        char* at = out + 3 * k;
        int d = digits[k] - '0';
        if (d < 0 || d > 9) continue;
#if !defined(ENG_SERVICE_BUILD)
        // The service build writes the Mandarin zero for every language.
        if (d == 0 && language != TTS_LANG_MANDARIN) {
            // Two spaces pad the ASCII zero to the three bytes of its slot.
            if (language == TTS_LANG_JAPANESE) std::memcpy(at, "0  ", 3);
            continue;
        }
#endif
        unsigned cp = kNumeral[d];
        // Plain three-byte UTF-8: 0x4E8C becomes E4 BA 8C.
        at[0] = static_cast<char>(0xE0 | (cp >> 12));
        at[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        at[2] = static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Writes exactly three bytes and no terminator, so the caller must pass the length on.
char* insertPeriodMark(char* out) {
    out[0] = static_cast<char>(0xE7);  // U+70B9
    out[1] = static_cast<char>(0x82);
    out[2] = static_cast<char>(0xB9);
    return out;
}

// Shortens each run of periods to one, so "Wait...ok" becomes "Wait.ok". It can work in place
// because w never passes i.
int removeContinuousPeriodMark(void) {
    char* t = g_szSentence;
    size_t n = strnlen(t, MVTP_SENTENCE_BUF - 1);
    t[n] = '\0';
    size_t w = 0;
    for (size_t i = 0; i < n;) {
        if (t[i] == '.') {
            t[w++] = '.';
            while (i < n && t[i] == '.') ++i;
        } else if (i + 2 < n + 0 && static_cast<unsigned char>(t[i]) == 0xE2 &&
                   static_cast<unsigned char>(t[i + 1]) == 0x80 && static_cast<unsigned char>(t[i + 2]) == 0xA6) {
            // Three spaces replace the three bytes of the ellipsis character U+2026, so the text
            // after it does not shift.
            t[w++] = ' ';
            t[w++] = ' ';
            t[w++] = ' ';
            i += 3;
        } else {
            t[w++] = t[i++];
        }
    }
    t[w] = '\0';
    return 1;
}

}  // extern "C"

// The phones of every word of an English sentence: built-in readings of abbreviations,
// spelling, the lexicon pronunciation (with an exception list that drops it), the US
// letter-to-sound rules or the UK trees, units after numbers, titles before names and a
// separate "'s"; then the joins with the following word ("do" + "n't", "the" before a
// vowel, "you" + "'re") and the store into the word record. Words are handled last to
// first so that the next word's phones are there when a word looks at them.
#include <cstring>
#include <initializer_list>

#include "english/eng_pron.h"
#include "english/eng_tagger.h"
#include "english/phone_inventory.h"

extern "C" {

// Working copy of the current word: sixty characters and a terminator. The steps of Convert change
// it in place, since spelling drops whatever is not a letter and the "'s" check cuts the end, so
// later tests on it see the changed text. Steps that need the original take a fresh Text from the
// record.
char pcInput4G2P[61];
// Room for a string of 120 codes with its terminator, and for what the post-processing
// reads before it refuses a longer one.
uint8_t aPhonemeBuff[256];

// Matched whole and with case, so "Jan" is hit but "JAN" and "January" are not. Entries must stay
// shorter than ten characters to keep their terminator, which the comparison relies on.
const char EngExceptPronUserDic[35][10] = {
    "jan", "feb", "mar", "apr", "jun", "jul", "aug", "sep", "oct", "nov", "dec", "mon",
    "tue", "wed", "thu", "fri", "sat", "Jan", "Feb", "Mar", "Apr", "Jun", "Jul", "Aug",
    "Sep", "Oct", "Nov", "Dec", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "CAM"};

// One letter's name as phone codes. Just the first count entries are valid; the longest name, W,
// takes seven of the eight places.
struct stAlphabetRow {
    int16_t count;
    uint8_t phones[8];
};

}  // extern "C"

namespace {

// English phone codes of the US and UK tables (they agree up to 78).
enum : uint8_t {
    AA1 = 2, AE1 = 5, AH0 = 7, AH1 = 8, AW1 = 14, AY1 = 17, B = 19, CH = 20, D = 21, DH = 22,
    EH1 = 24, ER0 = 26, EY1 = 30, F = 32, G = 33, IH0 = 35, IH1 = 36, IY0 = 38, IY1 = 39, IY2 = 40,
    JH = 41, K = 42, L = 43, M = 44, N = 45, OW0 = 47, OW1 = 48, OW2 = 49, P = 53, R = 54, S = 55,
    SH = 56, T = 57, TH = 58, UH1 = 60, UW0 = 62, UW1 = 63, UW2 = 64, V = 65, W = 66, Y = 67, Z = 68,
    ZH = 69, EH2 = 25, IH2 = 37, EH0 = 23, UH0 = 59, AH2 = 9,
};

}  // namespace

// Indexed by letter minus 'A' with no check of its own, so the text must be known to hold capitals
// A to Z before a row is taken.
extern "C" const stAlphabetRow Alphabet[26] = {
    {1, {EY1}},        {2, {B, IY1}},  {2, {S, IY1}},  {2, {D, IY1}},  {1, {IY1}},
    {2, {EH1, F}},     {2, {JH, IY1}}, {2, {EY1, CH}}, {1, {AY1}},     {2, {JH, EY1}},
    {2, {K, EY1}},     {2, {EH1, L}},  {2, {EH1, M}},  {2, {EH1, N}},  {1, {OW1}},
    {2, {P, IY1}},     {3, {K, Y, UW1}}, {2, {AA1, R}}, {2, {EH1, S}}, {2, {T, IY1}},
    {2, {Y, UW1}},     {2, {V, IY1}},  {7, {D, AH1, B, AH0, L, Y, UW0}}, {3, {EH1, K, S}},
    {2, {W, AY1}},     {2, {Z, IY1}},
};

namespace {

using nven::eng::kLetterMark;

// The word text of a record, NUL-terminated (the record holds 60 bytes without one).
struct Text {
    char s[TTS_WORD_TEXT + 1];
    // The length is bounded by the field size because a word that fills the field has no
    // terminator. The copy is a snapshot, so later changes to the record do not show in it.
    explicit Text(const stTTSWord& w) {
        size_t n = strnlen(w.szWord, sizeof w.szWord);
        std::memcpy(s, w.szWord, n);
        s[n] = '\0';
    }
    bool Is(const char* t) const { return std::strcmp(s, t) == 0; }
    bool IsCase(const char* t) const { return nven_strcasecmp(s, t) == 0; }
};

bool OneOf(const char* w, std::initializer_list<const char*> list) {
    for (const char* t : list)
        if (std::strcmp(w, t) == 0) return true;
    return false;
}

stTTSWord& Word(int i) { return gTI_pVariable->astWord[i]; }
// Clamped to the size of the word array, so loops over the result stay inside it even if the
// stored count is negative or too large.
int WordCount() {
    int n = gTI_pVariable->nWordCnt;
    return n < 0 ? 0 : n > TTS_MAX_WORDS ? TTS_MAX_WORDS : n;
}
int Pos(const stTTSWord& w) { return TTS_WordPosCode(&w); }

// Writes from the start of the buffer, replacing any earlier reading, and adds no terminator; the
// returned count has to be kept by the caller.
int Set(uint8_t* phones, std::initializer_list<uint8_t> codes) {
    int n = 0;
    for (uint8_t c : codes) phones[n++] = c;
    return n;
}

size_t LexLen(const stTTSWord& w) { return strnlen(w.szLexPron, sizeof w.szLexPron); }

int CopyLex(uint8_t* phones, const stTTSWord& w) {
    size_t n = LexLen(w);
    std::memcpy(phones, w.szLexPron, n);
    return static_cast<int>(n);
}

// Spells the work copy: upper-cased, then, when asked, its first character lower-cased
// again (a spelled "a.m" reads on as "aM").
int Spell(stTTSWord& rec, uint8_t* phones, bool lowerFirst) {
    nVen_MakeUpperCases(pcInput4G2P);
    int n = nVen_alphabet_read(pcInput4G2P, phones);
    if (n > 0) {
        rec.cWordKind = 2;
        rec.cPronSource = 1;
    }
    if (lowerFirst && pcInput4G2P[0] != '\0') pcInput4G2P[0] = static_cast<char>(pcInput4G2P[0] + 32);
    return n;
}

// The phones of the word before a separate "'s".
int PreviousPron(int a, bool uk, uint8_t* out) {
    if (a == 0) return 0;
    const stTTSWord& prev = Word(a - 1);
    if (LexLen(prev) > 0) return CopyLex(out, prev);
    char text[TTS_WORD_TEXT + 1];
    std::strcpy(text, Text(prev).s);
    uint8_t us[256];
    int n = nVen_get_phs_with_stress(us, text);
    // For UK English the US rules serve as a gate: the trees run if the rules found something, and
    // their result replaces it.
    if (n > 0 && uk) {
        std::strcpy(text, Text(prev).s);
        n = nVen_run_automata_uk(text, out, 1);
    } else if (n > 0) {
        std::memcpy(out, us, static_cast<size_t>(n));
    }
    if (n > 0) return n;
    std::strcpy(text, Text(prev).s);
    if (!uk) nVen_MakeUpperCases(text);
    return nVen_alphabet_read(text, out);
}

// Runs the steps in order on one count, n, where 0 means that no reading has been found yet. Later
// steps may overwrite an earlier reading, so their order decides which one wins. Returns the
// number of codes, with a terminator written after them.
int Convert(uint8_t* phones, int a, bool uk) {
    stTTSWord& rec = Word(a);
    const int words = WordCount();
    const bool last = a == words - 1;
    char* w = pcInput4G2P;
    std::strcpy(w, Text(rec).s);
    // Stays 0 for lexicon readings; Spell sets 1 and letter-to-sound sets 2.
    rec.cPronSource = 0;
    int n = 0;
    auto spell = [&](bool lowerFirst) { return Spell(rec, phones, lowerFirst); };

    // 1. Abbreviations.
    bool done = false;
    if (std::strcmp(w, "ET") == 0 && rec.cClass == 2) {
        n = Set(phones, {IY1, S, T, AH0, N, T, AY1, M, Z});
        done = true;
    }
    if (!done && std::strcmp(w, "US") == 0 && (rec.cClass == 2 || rec.cClass == 17)) done = (n = spell(true)) > 0;
    if (!done) {
        // Without dots, "am" may be the verb, so it is spelled after a word of class 1 or subclass
        // 3. A word whose own class is 17 is spelled whatever its text.
        bool afterNumber = a > 0 && (Word(a - 1).cClass == 1 || Word(a - 1).cSubClass == 3);
        if (OneOf(w, {"a.m", "p.m", "A.M", "P.M"}) ||
            (OneOf(w, {"aM", "pM", "AM", "PM", "am", "pm"}) && afterNumber) || rec.cClass == 17)
            done = (n = spell(true)) > 0;
    }
    if (!done && std::strcmp(w, "AM") == 0) {
        // Keeps the verb in "I AM" and, at the start of a sentence, in "AM I". A sentence made of
        // this one word is not spelled here and goes on to the later steps.
        bool notI = a == 0 ? words > 1 && !Text(Word(1)).Is("i") && !Text(Word(1)).Is("I")
                           : !Text(Word(a - 1)).Is("i") && !Text(Word(a - 1)).Is("I");
        if (notI) done = (n = spell(true)) > 0;
    }
    if (!done && std::strlen(w) == 1) {
        char c = w[0];
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (rec.cClass == 4 && (c == 's' || c == 'S')) {
            // A lone "s" of class 4 gets the bare sound S, not the name of the letter.
            n = Set(phones, {S});
        } else if (letter && (rec.cSubClass != 0 || last || (c == 'A' && (a > 0 || Pos(Word(0)) != 10)))) {
            n = spell(true);
        }
    }
    // 2. Words read by their letters.
    if ((std::strcmp(w, "co") == 0 && (rec.cSubClass == 6 || rec.cSubClass == 7)) ||
        OneOf(w, {"ID", "IM", "BAL", "PMT", "MIN", "CA", "FAQ", "FAQs", "PA", "Rev", "dso", "APIs", "VIPs"}))
        n = spell(false);
    // 3. Words of addresses.
    if (rec.cSubClass == 6 || rec.cSubClass == 7) {
        // Replaces any reading from the steps above: in these subclasses "go" is spoken as
        // "government", and "ca" as its two letters.
        if (std::strcmp(w, "go") == 0) {
            n = Set(phones, {G, AH1, V, ER0, N, M, AH0, N, T});
            rec.cPronSource = 0;
        } else if (std::strcmp(w, "ca") == 0) {
            n = Set(phones, {S, IY1, EY1});
            rec.cPronSource = 0;
        } else if (nVen_IsAllCapitalString(w) == 1) {
            n = nVen_alphabet_read(w, phones);
            if (n > 0) rec.cWordKind = 2, rec.cPronSource = 0;
        } else if (n > 0) {
            rec.cPronSource = 0;
        }
    }
    // 4. A final "'s" comes off.
    const int apos = nVen_check_apostrophe_s(w);
    // 5. Words in capitals: the lexicon, else their letters.
    bool toExceptions = false;
    // Tested on the record's text, because the working copy may by now be lower-cased at the front
    // or have lost its "'s".
    const bool capitals = nVen_IsAllCapitalString(Text(rec).s) == 1;
    // The two varieties differ here: US enters only when nothing has been read yet, while UK
    // enters on part-of-speech code 0, even over a reading that is already there.
    if (capitals && (uk ? Pos(rec) == 0 : n == 0)) {
        // A pronunciation already in the record is used as it is. A failed lookup empties the
        // field, so that the length test below does not take leftovers for a result.
        if (LexLen(rec) == 0 && nVen_Eng_Tagger_GetPron(w, rec.szLexPron) != 1) rec.szLexPron[0] = '\0';
        if (LexLen(rec) > 0) {
            n = CopyLex(phones, rec);
            rec.cPronSource = 0;
            toExceptions = true;
        } else if ((n = nVen_alphabet_read(w, phones)) > 0) {
            rec.cWordKind = 2;
            rec.cPronSource = 1;
            toExceptions = true;
        }
    }
    // 6. The lexicon.
    if (!toExceptions && n == 0) {
        // With nPosCount above 1 the pronunciation is fetched again for this word, and a failed
        // lookup clears it, which leaves the word to letter-to-sound. After a cut "'s", a count of
        // exactly two keeps what the record holds.
        if (rec.nPosCount > 1 && !(apos == 1 && rec.nPosCount == 2) &&
            nVen_Eng_Tagger_GetPron(w, rec.szLexPron) != 1)
            rec.szLexPron[0] = '\0';
        uint8_t* lex = reinterpret_cast<uint8_t*>(rec.szLexPron);
        size_t len = LexLen(rec);
        static const uint8_t kData[] = {D, AE1, T, AH0};
        static const uint8_t kIndonesian[] = {IH2, N, D, OW0, N, IY1, S, IY0, OW0, N, Z};
        // Compares the full four codes, so just "data" changes, from D AE1 T AH0 to D EY1 T AH0;
        // longer words that begin the same way keep their vowel.
        if (len == 4 && std::memcmp(lex, kData, 4) == 0) lex[1] = EY1;
        // Length 10 is the singular and 11 the plural with its final Z. Index 8 is the second-last
        // vowel, OW0, which is weakened to AH0.
        if ((len == 10 || len == 11) && std::memcmp(lex, kIndonesian, len) == 0) lex[8] = AH0;
        if (len > 0) {
            n = CopyLex(phones, rec);
            rec.cPronSource = 0;
        }
    }
    // 7. Words whose lexicon reading is wrong in running text.
    {
        Text own(rec);
        size_t len = std::strlen(own.s);
        // Lets "Jan." at the end of a sentence match the entry "Jan". A one-word sentence keeps
        // its full stop and so does not match.
        if (last && words >= 2 && len > 0 && own.s[len - 1] == '.') own.s[len - 1] = '\0';
        for (const auto& e : EngExceptPronUserDic)
            if (strncmp(own.s, e, sizeof e) == 0 && std::strlen(own.s) <= sizeof e) n = 0;
    }
    // 8. Letter-to-sound, else the letters.
    if (n == 0) {
        if (rec.cSubClass == 6 || rec.cSubClass == 7) {
            n = spell(false);
        } else {
            n = uk ? nVen_run_automata_uk(w, phones, Pos(rec) == 20 ? 0 : 1) : nVen_get_phs_with_stress(phones, w);
            if (n > 0) rec.cPronSource = 2;
            else n = spell(false);
        }
    }
    // 9. Units after a number.
    if (a > 0 && (Word(a - 1).cClass == 1 || Word(a - 1).cClass == 4)) {
        const Text own(rec);
        const bool one = Text(Word(a - 1)).Is("one");
        // Sets the singular and tells the caller whether to make it plural, which is the case
        // unless the word before is exactly "one". So "ft" is F UH1 T after "one" and F IY1 T
        // otherwise. The units in the last branch work the other way: they keep the reading found
        // earlier and lose its final phone after "one".
        auto unit = [&](std::initializer_list<uint8_t> singular) {
            n = Set(phones, singular);
            return !one;
        };
        if (own.Is("cm")) { if (unit({S, EH1, N, T, AH0, M, IY2, T, ER0})) phones[n++] = Z; }
        else if (own.Is("gal")) { if (unit({G, AE1, L, AH0, N})) phones[n++] = Z; }
        else if (own.Is("mi")) { if (unit({M, AY1, L})) phones[n++] = Z; }
        else if (own.Is("min")) { if (unit({M, IH1, N, IH0, T})) phones[n++] = S; }
        else if (own.Is("oz")) { if (unit({AW1, N, S})) phones[n++] = IH0, phones[n++] = Z; }
        else if (own.Is("sec")) { if (unit({S, EH1, K, AH0, N, D})) phones[n - 1] = Z; }
        else if (own.Is("ft")) { if (unit({F, UH1, T})) n = Set(phones, {F, IY1, T}); }
        else if (OneOf(own.s, {"hr", "kg", "km", "lb", "ml", "mm", "ms"}) && n > 0 && one) --n;
    }
    // 10. Titles before a name.
    if (!last && nVen_IsFirstCapital(Text(Word(a + 1)).s) == 1) {
        const Text own(rec);
        if (own.Is("st.") || own.Is("St.")) n = Set(phones, {S, EY1, N, T});
        else if (own.Is("dr.") || own.Is("Dr.")) n = Set(phones, {D, AA1, K, T, ER0});
    }
    // 11. A separate "'s" sounds by the word before it.
    if (apos == 1) {
        uint8_t prev[256];
        int pn = PreviousPron(a, uk, prev);
        // The ending is chosen from a zero-terminated string, so a missing previous reading has to
        // become an empty one.
        prev[pn > 0 ? pn : 0] = 0;
        nVen_add_apostophe_s_sound_new(prev, phones, &n);
    }
    phones[n] = 0;
    if (rec.cClass == 11 || rec.cClass == 12 || rec.cClass == 13) rec.cPronSource = 0;
    return n;
}

// The uk flag switches only the "'re" joins; the conversion itself picks its rules by cLanguage,
// so the two must agree. Returns 0 at the first word that fails, with the words after it already
// stored and those before it untouched.
int SentenceLoop(bool uk) {
    const int words = WordCount();
    for (int i = words - 1; i >= 0; --i) {
        stTTSWord& rec = Word(i);
        uint8_t* buf = aPhonemeBuff;
        std::memset(buf, 0, sizeof aPhonemeBuff);
        rec.cWordKind = (rec.cClass == 1 || rec.cClass == 11 || rec.cClass == 12 || rec.cClass == 13) ? 3 : 0;
        int n = nVen_convert_letter2sound(buf, i);
        n = nVen_postprocessPhone(buf, n);
        if (n > TTS_WORD_PHONES) return 0;
        const Text own(rec);
        if (i < words - 1) {
            stTTSWord& next = Word(i + 1);
            const Text nt(next);
            if (own.IsCase("do") && nt.IsCase("n't") && n > 1 && buf[0] == D) {
                // "do" takes the vowel of "don't" and keeps its stress level: UW1 becomes OW1, UW2
                // becomes OW2.
                if (buf[1] == UW1) buf[1] = OW1;
                else if (buf[1] == UW2) buf[1] = OW2;
                else if (buf[1] == UW0) buf[1] = OW0;
            }
            // Drops the N of "can", leaving that sound to "n't". It must come before lastPhone is
            // read, which is then the vowel, so the syllabic form below is not chosen.
            if (own.IsCase("can") && nt.IsCase("n't") && n > 2 && buf[2] == N) n = 2;
            const uint8_t lastPhone = n > 0 ? buf[n - 1] : 0;
            // Rewrites the following word, already stored: after D, V, Z or T, as in "did",
            // "have", "is", the ending needs a vowel of its own, AH0 N T.
            if (nt.Is("n't") && (lastPhone == D || lastPhone == V || lastPhone == Z || lastPhone == T)) {
                next.nPhoneCount = static_cast<int16_t>(Set(next.acPhone, {AH0, N, T}));
            }
            if (nt.Is("'ll") && lastPhone == T) next.nPhoneCount = static_cast<int16_t>(Set(next.acPhone, {AH0, L}));
            // Comes after the rewrites above, so it sees the next word's final phones. The range
            // test must stay ahead of the vowel table lookup. "THE" in capitals is not matched.
            if (next.nPhoneCount >= 1 && next.acPhone[0] <= nTTSNumStressPhone && pcPhoneVowelEng[next.acPhone[0]] &&
                (own.Is("The") || own.Is("the")))
                n = Set(buf, {DH, IY0});
        }
        if (!uk) {
            // "you're" is joined in two turns of the loop. First "'re" shrinks to R, judging by
            // the pronoun's text because its phones are not known yet; on the next turn the
            // pronoun changes its own vowel, giving Y UH1 and then R.
            if (i != 0 && own.IsCase("'re") && n == 1 && buf[0] == ER0) {
                const Text pt(Word(i - 1));
                if (pt.IsCase("you") || pt.IsCase("we") || pt.IsCase("they")) buf[0] = R;
            }
            if (i < words - 1 && Text(Word(i + 1)).IsCase("'re") && n == 2) {
                if (own.IsCase("you") && buf[0] == Y && buf[1] == UW1) buf[1] = UH1;
                else if (own.IsCase("we") && buf[0] == W && buf[1] == IY1) buf[1] = IH1;
                else if (own.IsCase("they") && buf[0] == DH && buf[1] == EY1) buf[1] = 24;  // EH1
            }
        }
        // The joins may have shortened the word, and the store below reads up to the first zero.
        buf[n] = 0;
        if (nVen_GetWordPhoneInfo(buf, i) == 0) return 0;
    }
    return 1;
}

}  // namespace

extern "C" {

// Works in place and also removes every character that is not an ASCII letter or a space: "a.m"
// becomes "AM". The write position never passes the read position.
int nVen_MakeUpperCases(char* text) {
    size_t o = 0;
    for (size_t i = 0; text[i] != '\0'; ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z') text[o++] = static_cast<char>(c - 32);
        else if ((c >= 'A' && c <= 'Z') || c == ' ') text[o++] = c;
    }
    text[o] = '\0';
    return 1;
}

// Text that is just "'s" becomes empty, and the caller learns of the cut from the return value.
int nVen_check_apostrophe_s(char* text) {
    size_t n = std::strlen(text);
    if (n >= 2 && text[n - 2] == '\'' && (text[n - 1] == 's' || text[n - 1] == 'S')) {
        text[n - 2] = '\0';
        return 1;
    }
    return 0;
}

}  // extern "C"

// Counts what nVen_alphabet_read would write, without its length cap: "FAQ" gives 2 + 1 + 3 codes
// and two marks between letters, 8 in all. The text must be capitals A to Z.
int nven::eng::SpelledCodes(const char* text, size_t len) {
    int n = 0;
    for (size_t i = 0; i < len; ++i) n += Alphabet[text[i] - 'A'].count;
    return n + (len >= 3 ? static_cast<int>(len) - 1 : 0);
}

extern "C" {

int nVen_alphabet_read(const char* text, uint8_t* phones) {
    const size_t len = std::strlen(text);
    if (len == 0) return 0;
    // One character outside A to Z refuses the whole word before anything is written, so the
    // buffer keeps its earlier content.
    for (size_t i = 0; i < len; ++i)
        if (text[i] < 'A' || text[i] > 'Z') return 0;
    int n = 0;
    // Codes stop at 115 and one mark may follow, so at most 116 are written plus the terminator;
    // letters beyond that are dropped. Marks stand between letters of words of three or more, so
    // "US" has none.
    for (size_t i = 0; i < len && n <= 114; ++i) {
        const stAlphabetRow& row = Alphabet[text[i] - 'A'];
        for (int k = 0; k < row.count && n < 115; ++k) phones[n++] = row.phones[k];
        if (len >= 3 && i + 1 < len) phones[n++] = kLetterMark;
    }
    phones[n] = 0;
    return n;
}

void nVen_add_apostophe_s_sound_new(const uint8_t* previous, uint8_t* phones, int* count) {
    size_t n = std::strlen(reinterpret_cast<const char*>(previous));
    uint8_t last = n > 0 ? previous[n - 1] : 0;
    // Hissing sounds need a vowel before the ending, as in "boss's"; other voiceless ones take S,
    // as in "cat's". Everything else takes Z, including an empty previous word.
    if (last == CH || last == JH || last == S || last == SH || last == Z || last == ZH) {
        *count = Set(phones, {IH0, Z});
    } else if (last == F || last == K || last == P || last == T || last == TH) {
        *count = Set(phones, {S});
    } else {
        *count = Set(phones, {Z});
    }
}

int nVen_postprocessPhone(uint8_t* phones, int count) {
    // ER before a vowel becomes AH and R; the result can double in length, so it is built
    // apart and cut off once it passes 120 codes, which the caller then refuses.
    uint8_t out[TTS_WORD_PHONES + 2];
    int n = 0;
    // Each turn may add two codes, so the limit is tested here and again before the R. The count
    // therefore ends at 121 at most, which is enough for the caller to see that the word is too
    // long.
    for (int i = 0; i < count && n <= TTS_WORD_PHONES; ++i) {
        uint8_t c = phones[i];
        const int top = nTTSNumStressPhone;  // the tables end there; letter marks lie beyond
        bool er = c <= top && pcPhoneEng[c] == 12;
        if (er && i + 1 < count && phones[i + 1] <= top && pcPhoneVowelEng[phones[i + 1]]) {
            // The codes of ER and AH lie 19 apart, so ER0, 26, becomes AH0, 7. The sequence D ER0
            // IH0 turns into D AH0 R IH0.
            out[n++] = static_cast<uint8_t>(c - 19);
            if (n <= TTS_WORD_PHONES) out[n++] = R;
        } else {
            out[n++] = c;
        }
    }
    std::memcpy(phones, out, static_cast<size_t>(n));
    if (n <= TTS_WORD_PHONES) phones[n] = 0;
    return n;
}

// Takes a zero-terminated string and stores it in the record; an empty one is stored as the single
// phone K. Letter marks are counted but kept out of acPhone, so the joins can treat its first
// entry as a real phone.
int nVen_GetWordPhoneInfo(const uint8_t* phones, int word) {
    stTTSWord& rec = Word(word);
    static const uint8_t kAlone[] = {K, 0};
    if (phones[0] == 0) phones = kAlone;
    int n = 0, marks = 0;
    for (const uint8_t* p = phones; *p != 0; ++p) {
        if (*p == kLetterMark) {
            ++marks;
            continue;
        }
        // On refusal acPhone already holds the codes read so far, while nPhoneCount keeps its old
        // value.
        if (*p > nTTSNumStressPhone || n == TTS_WORD_PHONES) return 0;
        rec.acPhone[n++] = *p;
    }
    std::memset(rec.acPhone + n, 0, sizeof rec.acPhone - static_cast<size_t>(n));
    rec.nPhoneCount = static_cast<int16_t>(n);
    rec.cLetterMarkCount = static_cast<int8_t>(marks);
    return 1;
}

int nVen_convert_letter2sound(uint8_t* phones, int word) {
    return Convert(phones, word, gTI_pVariable->cLanguage == 2);
}

// Turns phone names separated by spaces into codes, stopping at TTS_WORD_PHONES. Names that are
// unknown, or have eight or more characters, are skipped without an error, so the count can be
// lower than the number of names. No terminator is written.
int nVen_SetPhone(const char* names, uint8_t* phones) {
    int n = 0;
    for (const char* p = names; *p != '\0' && n < TTS_WORD_PHONES;) {
        while (*p == ' ') ++p;
        size_t len = std::strcspn(p, " ");
        if (len == 0) break;
        char name[8];
        if (len < sizeof name) {
            std::memcpy(name, p, len);
            name[len] = '\0';
            for (int c = 0; c <= nTTSNumStressPhone; ++c)
                if (PhoneTableEng[c].name[0] && std::strcmp(PhoneTableEng[c].name, name) == 0) {
                    phones[n++] = static_cast<uint8_t>(c);
                    break;
                }
        }
        p += len;
    }
    return n;
}

int nVen_GetPhoneInfo(void) { return SentenceLoop(false); }
int nVen_GetPhoneInfo_UK(void) { return SentenceLoop(true); }

}  // extern "C"

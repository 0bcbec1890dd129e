// The tagger's word analysis: for each word of the sentence, where its candidate tags and
// pronunciations come from (its own lexicon entry, a base form's entry by derivation, or
// the unknown-word guesses), then its slot and the forward scores. Also the lexicon
// pronunciation word pronunciation asks for, and the small word tests of the best path.
#include <algorithm>
#include <cstring>

#include "english/eng_lexicon.h"
#include "english/eng_tagger.h"
#include "english/eng_text.h"

extern "C" {
char szPureWord[60];
char szBaseWord[60];
// FindBase leaves the lower-cased word here and AcceptUK reads it back to build second base forms,
// so nothing may overwrite it between those two calls.
char szTmpWord[61];
char szTagSets[ENG_TAG_SOURCE];
// The slot the next FillAndScore fills. Neither analysis resets it, so it has to be 0 before a
// sentence starts.
int nTagProcIdx = 0;
char szWordTagSet[ENG_TAG_SOURCE];
// Start and end offsets, within szWordTagSet, of the segment nVen_Eng_Tagger_GetPron looked at
// last.
int nPronNodeIdx = 0, nPronProcIdx = 0;
}

namespace {

using nven::eng::IsDigit;
using nven::eng::IsUpper;

// Stands between the segments of an entry. Being a char, it compares equal to the same byte in a
// text whether char is signed or not.
constexpr char kSeparator = '\xff';

// How a base form was reached. The analyses negate the value when the base form is not accepted,
// which keeps the word from being treated as derived.
enum Type { kNone = 0, kPlural = 1, kAdverb = 2, kContraction = 3, kLetters = 4, kRepeat = 5,
            kPast = 6, kGerund = 7, kAgent = 8, kMent = 9 };

bool EndsWith(const char* word, size_t n, const char* suffix) {
    size_t s = std::strlen(suffix);
    return n >= s && std::memcmp(word + n - s, suffix, s) == 0;
}

void CopyWord(char* out, size_t cap, const char* text) { nven::eng::CopyCut(out, cap, text); }

// Appends to szTagSets without passing its end.
void AppendSource(const char* text) { nven::eng::Append(szTagSets, sizeof szTagSets, text); }

// The tag is stored as tag + 1 because a zero byte would end the string: tag 4 becomes 'T',
// '\x05', '1'. The separator goes in front only when a segment is already there.
void AppendTag(int tag) {
    if (szTagSets[0] != '\0') AppendSource("\xff");
    char seg[4] = {'T', static_cast<char>(tag + 1), '1', '\0'};
    AppendSource(seg);
}

// Answers for whatever entry is in aDicData now, so each Lookup changes what it speaks about.
bool HasTag(int tag) { return nVen_DicDataHasTag(tag) == 1; }

bool Lookup(const char* word) { return nVen_SearchTaggerDic(word, &aDicData, 1) == 1; }

// Copies text without its last `cut` characters into szBaseWord, with `add` behind.
const char* Stem(const char* text, size_t cut, const char* add = "") {
    size_t n = strnlen(text, sizeof szTmpWord);
    // A cut longer than the text leaves an empty stem. Stem("making", 3, "e") keeps "mak" and
    // gives "make".
    n = n > cut ? n - cut : 0;
    char stem[sizeof szBaseWord];
    n = std::min(n, sizeof stem - 1);
    std::memcpy(stem, text, n);
    stem[n] = '\0';
    nven::eng::Append(stem, sizeof stem, add);
    CopyWord(szBaseWord, sizeof szBaseWord, stem);
    return szBaseWord;
}

// Tests run in a fixed order and the first match decides the type. The base is only a proposal, as
// "loved" gives "lov"; the caller has to look it up. The base buffer needs the 60 bytes of
// szBaseWord.
int FindBase(const char* word, char* base, bool uk) {
    nVen_MakeLowerCase(szTmpWord, word);
    const char* w = szTmpWord;
    size_t n = std::strlen(w);
    auto strip = [&](size_t cut) {
        size_t keep = n - cut;
        std::memcpy(base, w, keep);
        base[keep] = '\0';
    };
    // Reads the entry left by the word's own lookup, so the UK search must run before any other
    // Lookup. A word tagged as a proper noun and not as a plural keeps its final "s" or other
    // ending.
    if (uk && HasTag(TAG_NNP) && !HasTag(TAG_NNS)) return kNone;
    // The minimum of four characters also lets the two-character "'s" get past this test to the
    // contraction table.
    if (n >= 4 && w[n - 1] == 's' && std::strcmp(w, "pass") != 0) return strip(1), kPlural;
    if (n >= 4 && EndsWith(w, n, "ed")) return strip(2), kPast;
    if (EndsWith(w, n, "ly")) return strip(2), kAdverb;
    if (!uk) {
        if (n >= 4 && std::strncmp(w, "re", 2) == 0) {
            std::memmove(base, w + 2, n - 1);  // with its NUL
            return kRepeat;
        }
    } else {
        if (n >= 4 && EndsWith(w, n, "ing")) return strip(3), kGerund;
        if (n >= 3 && EndsWith(w, n, "er")) return strip(2), kAgent;
        if (n >= 5 && EndsWith(w, n, "ment")) return strip(4), kMent;
    }
    static const char* const kContractions[][2] = {{"'re", "are"}, {"'em", "them"}, {"'ll", "will"},
                                                   {"'m", "am"},   {"n't", "not"},  {"'d", "would"},
                                                   {"'s", "is"}};
    // Compares the whole word, so a contraction matches only as a token of its own: "n't" gives
    // "not", while "don't" goes on to the letters-only step.
    for (const auto& c : kContractions) {
        if (std::strcmp(w, c[0]) == 0) {
            std::strcpy(base, c[1]);
            return kContraction;
        }
    }
    if (n <= 1) return kNone;
    size_t k = 0;
    bool dropped = false;
    // Keeps only the letters: "o'clock" gives "oclock" and kLetters. With nothing dropped the base
    // equals the word, so kNone is returned.
    for (size_t i = 0; i < n; ++i) {
        bool letter = w[i] >= 'a' && w[i] <= 'z';
        dropped |= !letter;
        if (letter && k < sizeof szBaseWord - 1) base[k++] = w[i];  // 59, like every word buffer
    }
    base[k] = '\0';
    return dropped ? kLetters : kNone;
}

// The candidate source for the entry now in aDicData; returns the unknown flag.
int TakeSource(const char* word) {
    // No entry at all: the tags are guessed from the spelling.
    if (aDicData.szText[0] == '\0') return nVen_HandleUnk(word);
    // An entry that opens with a tag segment is complete and is used alone, as a known word.
    if (aDicData.szText[0] == 'T') {
        CopyWord(szTagSets, sizeof szTagSets, aDicData.szText);
        return 0;
    }
    // The entry has text but does not open with a tag. Guessed tags go first and the entry
    // follows; the order matters because nVen_HandleUnk empties szTagSets.
    nVen_HandleUnk(word);
    AppendSource("\xff");
    AppendSource(aDicData.szText);
    return 1;
}

// Fills slot nTagProcIdx for word i and extends the scores; false past the last slot.
bool FillAndScore(int i, int unknown, int type, bool derived, bool uk) {
    if (nTagProcIdx > ENG_MAX_TOKENS - 1) return false;
    stEngToken& slot = tSentence->ptToken[nTagProcIdx];
    slot.nWordIdx = static_cast<int16_t>(i);
    if (derived)
        uk ? nVen_InsertBaseWordNode_UK(nTagProcIdx, unknown, type) : nVen_InsertBaseWordNode(nTagProcIdx, unknown, type);
    else
        nVen_InsertWordNode(nTagProcIdx, unknown, 0);
    // The first slot has no predecessor to extend, so it starts the scores; each later one builds
    // on the slot before it.
    if (nTagProcIdx == 0)
        nVen_CompDelta_Begin(0);
    else
        nVen_CompDelta(nTagProcIdx, nTagProcIdx - 1);
    // Advanced last, since the insertion and the scoring above both work on the current index.
    ++nTagProcIdx;
    return true;
}

// The UK acceptance of a base form by type; may look up a second base form.
bool AcceptUK(int type) {
    const char* w = szTmpWord;
    size_t n = std::strlen(w);
    // Each further Lookup below replaces this entry. On acceptance aDicData therefore holds the
    // base form that passed, which TakeSource then reads.
    bool found = Lookup(szBaseWord);
    switch (type) {
    case kPlural:
        if (found && (HasTag(TAG_NN) || HasTag(TAG_VB) || HasTag(TAG_VBP))) return true;
        // Second try for plurals in "es": "boxes" was first cut to "boxe", and the "x" before "es"
        // allows "box". "potatoes" gives "potato", because a consonant stands before the "o".
        if (n > 3 && EndsWith(w, n, "es")) {
            char a = n >= 3 ? w[n - 3] : 0, b = n >= 4 ? w[n - 4] : 0;
            bool sibilant = a == 's' || a == 'x' || ((a == 'h') && (b == 's' || b == 'c'));
            bool o = a == 'o' && std::strchr("aeiou", b) == nullptr;
            if (sibilant || o) {
                Stem(w, 2);
                return Lookup(szBaseWord) &&
                       (HasTag(TAG_NN) || HasTag(TAG_NNP) || HasTag(TAG_VB) || HasTag(TAG_VBP));
            }
        }
        return false;
    case kAdverb: return found && HasTag(TAG_JJ);
    case kPast:
    case kAgent:
        if (found && (HasTag(TAG_VB) || HasTag(TAG_VBP))) return true;
        // Restores a final "e" by cutting one letter instead of two: "loved" gives "love", "baker"
        // gives "bake".
        Stem(w, 1);
        return Lookup(szBaseWord) && HasTag(TAG_VB);
    case kGerund:
        if (found && (HasTag(TAG_VB) || HasTag(TAG_VBP))) return true;
        Stem(w, 3, "e");
        return Lookup(szBaseWord) && (HasTag(TAG_VB) || HasTag(TAG_VBP));
    case kMent:
        if (found && (HasTag(TAG_VB) || HasTag(TAG_VBP))) return true;
        // "argument" first gives "argu", then "argue".
        Stem(w, 4, "e");
        return Lookup(szBaseWord) && HasTag(TAG_VB);
    default: return found;  // contractions and letters only
    }
}

// Whether the UK word's own entry already holds the tag the derivation gives.
bool EntryAllowsUK(int type) {
    // Must run while aDicData still holds the word's own entry, before AcceptUK looks up a base. A
    // "glass" tagged only as a singular noun fails the plural test and is not cut to "glas".
    switch (type) {
    case kPlural: return HasTag(TAG_VBZ) || HasTag(TAG_NNS);
    case kAdverb: return HasTag(TAG_RB);
    case kPast: return HasTag(TAG_VBD) || HasTag(TAG_VBN);
    case kGerund: return HasTag(TAG_VBG);
    case kAgent:
    case kMent: return HasTag(TAG_NN);
    default: return true;
    }
}

bool HasPronunciation(const char* entry) {
    // Only a 'P' directly behind a separator counts, so a pronunciation segment at the very start
    // of the entry is not found.
    for (const char* p = entry; *p != '\0'; ++p)
        if (*p == kSeparator && p[1] == 'P') return true;
    return false;
}

}  // namespace

extern "C" {

// Tries the word itself, then one base form. Whichever lookup came last leaves its entry in
// aDicData for TakeSource. Returns 0 when words or slots run out, with the slots filled so far
// left in place.
int nVen_Eng_MorphAnal_Text(int count) {
    stEngWordList* list = tSentence->ptWordList;
    for (int i = 0; i < count; ++i) {
        if (i >= ENG_MAX_TOKENS) return 0;  // the word list and the slots end together
        CopyWord(szPureWord, sizeof szPureWord, list->ptWord[i].szWord);
        int type = kNone;
        if (!Lookup(szPureWord)) {
            szBaseWord[0] = '\0';
            type = nVen_FindBaseWord(szPureWord, szBaseWord);
            if (type != kNone && !Lookup(szBaseWord)) type = -type;
        }
        int unknown = TakeSource(szPureWord);
        // kLetters is left out: an entry found by dropping punctuation is inserted like the word's
        // own. Negated types match nothing here either.
        bool derived = type == kPlural || type == kAdverb || type == kContraction || type == kRepeat || type == kPast;
        if (!FillAndScore(i, unknown, type, derived, false)) return 0;
    }
    return 1;
}

// Unlike the other analysis, this one also tries a base form for a word that has an entry but no
// pronunciation in it, provided that entry allows the derived tag.
int nVen_Eng_MorphAnal_Text_UK(int count) {
    stEngWordList* list = tSentence->ptWordList;
    for (int i = 0; i < count; ++i) {
        if (i >= ENG_MAX_TOKENS) return 0;  // the word list and the slots end together
        CopyWord(szPureWord, sizeof szPureWord, list->ptWord[i].szWord);
        bool own = Lookup(szPureWord);
        int type = kNone;
        bool derived = false;
        if (!(own && HasPronunciation(aDicData.szText))) {
            szBaseWord[0] = '\0';
            type = nVen_FindBaseWord_UK(szPureWord, szBaseWord);
            if (type != kNone && (!own || EntryAllowsUK(type))) {
                if (AcceptUK(type)) {
                    derived = type != kLetters;
                } else {
                    // A refused base form may have left its entry behind. Emptying it makes
                    // TakeSource guess from the spelling, even where the word had an entry of its
                    // own.
                    aDicData.szText[0] = '\0';
                    aDicData.nSize = 1;
                    type = -type;
                }
            } else {
                type = kNone;  // the word's own entry (or nothing) serves
            }
        }
        int unknown = TakeSource(szPureWord);
        if (!FillAndScore(i, unknown, type, derived, true)) return 0;
    }
    return 1;
}

int nVen_FindBaseWord(const char* word, char* base) { return FindBase(word, base, false); }
int nVen_FindBaseWord_UK(const char* word, char* base) { return FindBase(word, base, true); }

// Starts szTagSets afresh and always returns 1, the unknown flag. The first matching test wins,
// and letter case counts: "WALKED" misses the "ed" suffix and becomes a proper noun.
int nVen_HandleUnk(const char* word) {
    szTagSets[0] = '\0';
    size_t n = std::strlen(word);
    bool digit = std::any_of(word, word + n, [](char c) { return IsDigit(static_cast<unsigned char>(c)); });
    bool upper = IsUpper(static_cast<unsigned char>(word[0]));
    auto two = [](int a, int b) { AppendTag(a), AppendTag(b); };
    auto is = [&](const char* s) { return std::strcmp(word, s) == 0; };
    auto ends = [&](const char* s, size_t least) { return n >= least && EndsWith(word, n, s); };
    // The least length demands some letters before the suffix. Tag -1 marks "ed", which gets two
    // candidates, VBN and VBD.
    static const struct { const char* suffix; size_t least; int tag; } kSuffixes[] = {
        {"able", 6, TAG_JJ}, {"al", 4, TAG_JJ},   {"ance", 6, TAG_NN}, {"ed", 4, -1},
        {"ery", 5, TAG_JJ},  {"ful", 5, TAG_JJ},  {"ible", 6, TAG_JJ}, {"ic", 4, TAG_JJ},
        {"ing", 5, TAG_VBG}, {"ion", 5, TAG_NN},  {"ish", 5, TAG_JJ},  {"ive", 5, TAG_JJ},
        {"ize", 5, TAG_VB},  {"less", 6, TAG_JJ}, {"ly", 4, TAG_RB},   {"ment", 6, TAG_NN},
        {"ship", 5, TAG_NN}, {"ory", 5, TAG_JJ},  {"ous", 5, TAG_JJ},  {"sm", 4, TAG_NN},
    };
    // Digits are tested before the quotes, so "'90s" is a plural or a number and not a closing
    // quote.
    if (digit && n > 0 && word[n - 1] == 's') return two(TAG_NNS, TAG_CD), 1;
    if (digit) return two(TAG_CD, TAG_JJ), 1;
    if (is("#")) return AppendTag(TAG_HASH), 1;
    if (is("''") || word[0] == '"' || word[0] == '\'') return AppendTag(TAG_CLOSE_QUOTE), 1;
    if (is("(")) return AppendTag(TAG_LPAREN), 1;
    if (is(")")) return AppendTag(TAG_RPAREN), 1;
    if (is(",")) return AppendTag(TAG_COMMA), 1;
    if (is(".") || is("!") || is("?")) return AppendTag(TAG_PERIOD), 1;
    if (is(":")) return AppendTag(TAG_COLON), 1;
    if (is("``") || is("`")) return AppendTag(TAG_OPEN_QUOTE), 1;
    for (const auto& s : kSuffixes) {
        if (!ends(s.suffix, s.least)) continue;
        if (s.tag < 0) return two(TAG_VBN, TAG_VBD), 1;
        return AppendTag(s.tag), 1;
    }
    // "cats" becomes NNS and "Germans" NNPS, while a final "ss", as in "glass", falls through to
    // the singular tags.
    if (n > 0 && word[n - 1] == 's' && !ends("ss", 2)) return AppendTag(upper ? TAG_NNPS : TAG_NNS), 1;
    return AppendTag(upper ? TAG_NNP : TAG_NN), 1;
}

int nVen_TagIdx(const char* name) {
    for (int i = 0; i < ENG_MODEL_TAGS; ++i)
        if (std::strcmp(VWTAGSET[i], name) == 0) return i;
    // An unknown name gives the tag count, one past the last valid index, so callers must check
    // before indexing with it.
    return ENG_MODEL_TAGS;
}

int nVen_DicDataHasTag(int tag) {
    const char* p = aDicData.szText;
    size_t n = strnlen(p, sizeof aDicData.szText);
    // Compared as unsigned, so a stored byte above 127 still matches its tag.
    for (size_t i = 0; i + 1 < n; ++i)
        if (p[i] == 'T' && static_cast<unsigned char>(p[i + 1]) == tag + 1) return 1;
    return 0;
}

// Searches into aWordDictData, which leaves the analysis entry in aDicData alone. The first 'P'
// segment containing a '|' supplies the codes behind the bar; pron needs ENG_PRON_CODES + 1 bytes.
// Without one, pron is empty and the result is -1.
int nVen_Eng_Tagger_GetPron(const char* word, char* pron) {
    pron[0] = '\0';
    if (nVen_SearchTaggerDic(word, &aWordDictData, 1) != 1) return -1;
    CopyWord(szWordTagSet, sizeof szWordTagSet, aWordDictData.szText);
    size_t n = std::strlen(szWordTagSet);
    for (size_t at = 0; at < n;) {
        size_t end = at;
        while (end < n && szWordTagSet[end] != kSeparator) ++end;
        // Ends the segment in the working copy; for the last segment this rewrites the terminating
        // NUL.
        szWordTagSet[end] = '\0';
        nPronNodeIdx = static_cast<int>(at);
        nPronProcIdx = static_cast<int>(end);
        if (szWordTagSet[at] == 'P') {
            const char* bar = static_cast<const char*>(std::memchr(szWordTagSet + at, '|', end - at));
            if (bar != nullptr) {
                // A pronunciation holds at most 29 codes; the segment ends where it ends.
                size_t len = std::min<size_t>(szWordTagSet + end - (bar + 1), ENG_PRON_CODES);
                std::memcpy(pron, bar + 1, len);
                pron[len] = '\0';
                return 1;
            }
        }
        at = end + 1;
    }
    return -1;
}

// Only a lower-case letter fails the test, so "42" and an empty text also give 1.
int nVen_IsAllUpperCase(const char* text) {
    for (const char* p = text; *p != '\0'; ++p)
        if (nven::eng::IsLower(static_cast<unsigned char>(*p))) return 0;
    return 1;
}

int nVen_IsSpellOutTarget(const stEngTaggedWord* word) {
    return nVen_IsAllUpperCase(word->szWord) == 1 && word->cTag == TAG_NNP ? 1 : 0;
}

// 0 means no letters, 1 all lower case, 2 a capital first letter only, 3 a capital after the first
// letter. "3rd" gives 1, "Hello" 2, "BBC" and "eBook" 3, and a lone "A" 2.
int nVen_GetWordType(const char* text) {
    int type = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (!nven::eng::IsAlpha(c)) continue;
        if (type == 0)
            type = IsUpper(c) ? 2 : 1;
        else if (IsUpper(c))
            type = 3;
    }
    return type;
}

}  // extern "C"

// The building blocks of the English break rules: tests on a part-of-speech code, on a
// word's text and on a word in its sentence, the idiom recognisers, and the chink test
// with the chink/chunk pass that marks where chunks end (and retags conjunction idioms).
#include <cstring>

#include "english/break_words.h"
#include "english/eng_phrase.h"

extern "C" {
// One flag per word, written by Parsing_ChinkChunk: 0 where a chink opens or where a conjunction
// idiom's leading words were retagged, 1 elsewhere.
int16_t ChinkChunkFlag[TTS_MAX_WORDS];
}

using namespace nven::eng::brk;
using nven::eng::brk::Text;

namespace {
char Mark(const stTTSVar* v, int k) { return MarkOf(v, k); }
}  // namespace

extern "C" {

int IsWh(int pos) { return pos >= 43 && pos <= 46; }
int IsVerb(int pos) { return pos >= 37 && pos <= 42; }
int IsVerbal(int pos) { return IsVerb(pos) || pos == MD; }
int IsNoun(int pos) { return pos >= 19 && pos <= 22; }
int IsPronoun(int pos) { return pos == 26 || pos == 27; }
int IsNounStyle(int pos) { return IsNoun(pos) || IsPronoun(pos) || pos == CD || pos == DT; }
int IsAdjective(int pos) { return pos >= 14 && pos <= 16; }
// Narrower than IsVerbal by one code: VBG is refused, while MD still passes.
int IsVerb_ITCART_MD(int pos) { return pos == MD || (IsVerb(pos) && pos != VBG); }
// Leaves out 37 and 39 from the 37 to 42 range that IsVerb accepts.
int IsVerb_Limit_Cart(int pos) { return pos == 38 || pos == 40 || pos == 41 || pos == 42; }
int IsVerb_CONJ_RULE(int pos) { return pos == MD || IsVerb(pos); }
int Cond_CC_CS(int pos) { return pos == CC || pos == CS; }

int Modify_Prp_Pos_inform(const char* text) { return IsAny(text, {"i", "he", "she", "they", "we"}); }
int Prepostion_Lead_Paragraph(const char* text) { return IsAny(text, {"after", "before", "until", "since", "till"}); }
int Sverb_For_PRPS(const char* text) {
    return IsAny(text, {"is", "was", "are", "were", "have", "has", "had", "do", "did", "does", "make", "made",
                        "makes", "said", "say", "says"});
}
int ChechErr_NN_ToVerb(const char* text) { return IsAny(text, {"is", "was", "are", "were"}); }
int Modify_IN_Pos_inform(const char* text) { return Is(text, "of"); }

// "it" and "you" have the same form as subject and object, so they count as objects only straight
// after a verb; the words in the first list count wherever they stand.
int IsObjectivePronoun(const char* text, const stTTSVar* words, int k) {
    if (IsAny(text, {"me", "us", "him", "them", "her"})) return 1;
    if (IsAny(text, {"it", "you"})) return k > 0 && IsVerb(Pos(words, k - 1)) ? 1 : 0;
    return 0;
}
int Objective_Pronoun_Form(const stTTSVar* words, int k) { return IsAny(Text(words, k).s, {"them", "him", "her", "me"}); }
// "not" is accepted after any word: the comparison with "do" and "did" never decides.
int Check_negative_Codition(const stTTSVar* words, int k) { return IsAny(Text(words, k).s, {"no", "not"}); }
int Compare_THAN_Cond(const stTTSVar* words, int k) {
    int p = Pos(words, k - 1);
    return k > 0 && (p == JJR || p == RB || p == RBR) && WordIs(words, k, "than");
}
// Both bounds are kept clear: with lo 0 and hi 6, k may be 1 to 4. A '_' mark on either neighbour
// also rules the position out.
int Limited_Position(int lo, int hi, const stTTSVar* words, int k) {
    return lo < k && k < hi - 1 && Mark(words, k - 1) != '_' && Mark(words, k + 1) != '_';
}
int YES_BOUNDARY_CHECK(const stTTSVar* words, int k) { return Mark(words, k) != 'd'; }

// k is the idiom's last word, and the result is how many words before it belong to the idiom:
// "such as" gives 1 at "as", "in order to" gives 2 at "to". IsChink uses that number to walk back
// over them.
int IsIdiomsConjunction(const stTTSVar* words, int k) {
    if (k <= 0) return 0;
    const Text prev(words, k - 1), cur(words, k);
    static const char* const kTwo[][2] = {{"such", "as"},     {"even", "if"},       {"even", "though"},
                                          {"due", "to"},      {"nothing", "but"},   {"anything", "but"}};
    for (const auto& row : kTwo)
        if (Is(prev.s, row[0]) && Is(cur.s, row[1])) return 1;
    if (k < 2) return 0;
    const Text first(words, k - 2);
    // The middle word is not looked at, so "as soon as" and "as long as" both match.
    if (Is(first.s, "as") && Is(cur.s, "as")) return 2;
    if (Is(first.s, "in") && Is(prev.s, "order") && Is(cur.s, "to")) return 2;
    return 0;
}

// k is the joining word in the middle. An idiom whose first word is word 0 is not recognised,
// since k would be 1, and the word after k must come before the sentence's last entry: with 5
// words, "and" can match at 2 but not at 3.
int IsIdioms(const stTTSVar* words, int k) {
    if (k < 2) return 0;
    const int n = Count(words);
    const Text cur(words, k), prev(words, k - 1), next(words, k + 1), after(words, k + 2);
    if (Is(cur.s, "and") && k + 1 < n - 1) {
        static const char* const kAnd[][2] = {{"up", "down"}, {"to", "fro"},    {"one", "all"},
                                              {"over", "over"}, {"cats", "dogs"}, {"safe", "sound"}};
        for (const auto& row : kAnd)
            if (Is(prev.s, row[0]) && Is(next.s, row[1])) return 1;
        return 0;
    }
    if (Is(cur.s, "after") && k + 2 < n - 1 && Is(prev.s, "one")) {
        if (Is(next.s, "another")) return 1;
        if (Is(next.s, "the") && Is(after.s, "other")) return 1;
    }
    if (Is(cur.s, "by") && k + 1 < n - 1 && ((Is(prev.s, "one") && Is(next.s, "one")) || (Is(prev.s, "step") && Is(next.s, "step"))))
        return 1;
    if (Is(cur.s, "to") && k + 1 < n - 1 && Is(prev.s, "second") && Is(next.s, "none")) return 1;
    return 0;
}

// The preposition at k picks the list, and the word before it decides.
int IsPrepositionIdioms(const stTTSVar* words, int k) {
    if (k < 2) return 0;
    const Text cur(words, k), prev(words, k - 1);
    if (Is(cur.s, "to")) return IsAny(prev.s, {"succeed", "repect", "regard"});
    if (Is(cur.s, "in")) return IsAny(prev.s, {"succeed", "participate"});
    if (Is(cur.s, "from")) return Is(prev.s, "far");
    if (Is(cur.s, "for")) return Is(prev.s, "answer");
    if (Is(cur.s, "at")) return Is(prev.s, "up");
    if (Is(cur.s, "with")) return IsAny(prev.s, {"up", "pace", "accordance", "connection", "agreement", "touch"});
    return 0;
}

// Besides answering for word k, this changes earlier words when k ends a conjunction idiom, so it
// is not a pure test. The order of the checks matters: idioms are settled first, which keeps the
// "to" of "in order to" or the "as" of "such as" from reaching the tag rules below.
int IsChink(int tag, stTTSVar* words, int k, int16_t* flags) {
    const int n = Count(words);
    int c = IsIdiomsConjunction(words, k);
    if (c > 0) {
        // For "such as" ending at k = 4, word 3 gets flag 0 and the tag CC. Word 4 keeps its own
        // tag, and the 0 returned makes the caller set its flag to 1.
        for (int j = k - c; j < k; ++j) {
            flags[j] = 0;
            TTS_SetWordPosCode(&words->astWord[j], CC);
        }
        return 0;
    }
    if (IsIdioms(words, k)) return 0;
    // At k = 0 the previous index is -1; the rules below test k before they rely on prev.
    const int prev = Pos(words, k - 1), next = Pos(words, k + 1);
    if (tag == CS) {
        if (k <= 0 || !WordIs(words, k, "as")) return 1;
        return IsVerb(prev) || IsAdjective(prev) ? 0 : 1;
    }
    if (tag == CC) {
        if (k + 1 >= n - 1) return 1;
        // Works with the wh rule further down: in "and who" the chink opens at "and", and "who"
        // then sees CC before it and opens no second one.
        if (IsWh(next) && k > 0 && !IsWh(prev)) return 1;
        return IsVerb(next) || next == MD ? 1 : 0;
    }
    if (tag == IN) return 0;
    if (tag == TO) {
        if (k > 0 && (IsVerb(prev) || IsAdjective(prev))) return 0;
        // Near the sentence's end the following tag is not consulted, and the word before "to"
        // decides alone.
        if (k + 1 < n - 1 && !IsVerb(next)) return 0;
        if (k <= 0) return 1;
        return WordIs(words, k - 1, "not") ? 0 : 1;
    }
    if (IsWh(tag)) return k <= 0 || prev != CC ? 1 : 0;
    if (IsPronoun(tag)) {
        if (IsObjectivePronoun(Text(words, k).s, words, k)) return 0;
        if (k <= 0) return 1;
        return prev == CC || IsWh(prev) || prev == IN ? 0 : 1;
    }
    if (IsVerb(tag)) {
        // Other verb codes open a chink anywhere; VBG and VBN do so only at the start or right
        // after another verb.
        if (tag != VBG && tag != VBN) return 1;
        return k <= 0 || IsVerb(prev) ? 1 : 0;
    }
    return 0;
}

// The pass must run forwards: IsChink clears flags of words already visited, and a backward pass
// would overwrite them with its own result. The last word is never tested and gets 1. The count
// returned covers only words where IsChink answered nonzero, not flags cleared for an idiom.
int16_t Parsing_ChinkChunk(stTTSVar* words) {
    const int n = Count(words);
    int16_t count = 0;
    for (int k = 0; k < n; ++k) {
        if (k < n - 1 && IsChink(Pos(words, k), words, k, ChinkChunkFlag) != 0) {
            ChinkChunkFlag[k] = 0;
            ++count;
        } else {
            ChinkChunkFlag[k] = 1;
        }
    }
    return count;
}

}  // extern "C"

// French break prediction: one break mark per word for the boundary after it, from
// punctuation, the fixed-expression and phrase-opener lists, the joined-word marks and,
// for everything else, the break tree corrected by the French rules. Reads the tagger's
// codes and the phones of the word pronunciation; the liaison reads the marks.
#include <cstring>
#include <string_view>

#include "fr_tagger.h"
#include "french_internal.h"
#include "phone_set.h"
#include "phrasing.h"
#include "pos_codes.h"

namespace fr {

// szWord may fill its field without a NUL, so the copy is bounded by the field and closed here;
// text needs one byte more than szWord.
WordText::WordText(const stTTSWord& w) {
    const size_t n = strnlen(w.szWord, sizeof w.szWord);
    std::memcpy(text, w.szWord, n);
    text[n] = '\0';
}

// A count outside 0 to TTS_MAX_WORDS is clamped, so loops bounded by this result stay inside
// astWord.
int WordCount(const stTTSVar* v) {
    return v->nWordCnt < 0 ? 0 : v->nWordCnt > TTS_MAX_WORDS ? int{TTS_MAX_WORDS} : v->nWordCnt;
}

int PhoneCount(const stTTSWord& w) {
    return w.nPhoneCount < 0 ? 0 : w.nPhoneCount > TTS_WORD_PHONES ? int{TTS_WORD_PHONES} : w.nPhoneCount;
}

}  // namespace fr

extern "C" {

// Only the rows that show each list's kind are known; the rest of the lists is vendor
// data this system does not have.
const char chunk_word_2[][FR_EXPRESSION_ROW] = {"A-califourchon", "a-priori", "carte-postale", "rendez-vous",
                                                "y-compris"};
const char chunk_word_3[][FR_EXPRESSION_ROW] = {"A-bas-de", "au-moyen-des", "chevaux-de-bois", "goutte-A-goutte",
                                                "vert-de-gris"};
// An elided word such as l' is a word of its own in the key, so "A-l'-instar-du" counts as four
// words and the apostrophe is followed by a hyphen.
const char chunk_word_4[][FR_EXPRESSION_ROW] = {"A-chaque-fois-que", "A-l'-instar-du", "je-ne-sais-quoi",
                                                "vis-A-vis-de"};
const char ip_word_2[][FR_EXPRESSION_ROW] = {"afin-de", "ainsi-que", "grBce-aux", "tandis-que", "vu-que"};
const char ip_word_3[][FR_EXPRESSION_ROW] = {"A-cause-des", "au-delA-du", "de-sorte-que", "tout-de-mFme",
                                             "une-fois-qu'"};
const char ip_word_4[][FR_EXPRESSION_ROW] = {"A-l'-encontre-de", "dans-le-cas-de", "jusqu'-A-ce-qu'",
                                             "quant-A-ce-que"};
const int chunk_word_2_rows = sizeof chunk_word_2 / FR_EXPRESSION_ROW;
const int chunk_word_3_rows = sizeof chunk_word_3 / FR_EXPRESSION_ROW;
const int chunk_word_4_rows = sizeof chunk_word_4 / FR_EXPRESSION_ROW;
const int ip_word_2_rows = sizeof ip_word_2 / FR_EXPRESSION_ROW;
const int ip_word_3_rows = sizeof ip_word_3 / FR_EXPRESSION_ROW;
const int ip_word_4_rows = sizeof ip_word_4 / FR_EXPRESSION_ROW;

BreakFeatureFrRecord BreakFeatureFr;

}  // extern "C"

namespace {

constexpr size_t kWordInKey = 59;
// Four words of 59 bytes, three hyphens and the NUL make 240 bytes, so Key stays inside its buffer
// even when the joined text is too long for a list row.
constexpr size_t kKeySize = 4 * kWordInKey + 3 + 1;

bool IsPunct(char p) { return p >= 1 && p <= 4; }
bool Joined(char flag) { return flag == 1 || flag == 10; }
int Pos(const stTTSWord& w) { return TTS_WordPosCode(&w); }
bool IsVerb(int c) { return c >= FR_VB && c <= FR_VFS; }
bool IsNoun(int c) { return c == FR_NP || c == FR_NNS || c == FR_NNP; }

bool TextIs(const stTTSWord& w, std::string_view t) {
    return std::string_view(w.szWord, strnlen(w.szWord, sizeof w.szWord)) == t;
}

// Words first .. first + count - 1 joined by hyphens; false when no row could hold it.
bool Key(const stTTSVar* v, int first, int count, char (&key)[kKeySize]) {
    size_t used = 0;
    for (int k = 0; k < count; ++k) {
        const stTTSWord& w = v->astWord[first + k];
        size_t n = strnlen(w.szWord, kWordInKey);
        if (k > 0) key[used++] = '-';
        std::memcpy(key + used, w.szWord, n);
        used += n;
    }
    key[used] = '\0';
    return used < FR_EXPRESSION_ROW;
}

bool InList(const stTTSVar* v, int first, int count, const char (*table)[FR_EXPRESSION_ROW], int rows) {
    char key[kKeySize];
    return Key(v, first, count, key) && Search_Chunk_French(key, table, 0, rows - 1) >= 0;
}

}  // namespace

extern "C" {

int Search_Chunk_French(const char* key, const char (*table)[FR_EXPRESSION_ROW], int first, int last) {
    if (first < 0 || strnlen(key, FR_EXPRESSION_ROW) >= FR_EXPRESSION_ROW) return -1;
    return fr::SearchRows(table[0], FR_EXPRESSION_ROW, FR_EXPRESSION_ROW, key, first, last);
}

int Parsing_ChunkWord_French(stTTSVar* v) {
    const int n = fr::WordCount(v);
    if (n <= 1) return 1;
    for (int i = 0; i < n - 1;) {
        // Four words are tried before three and two, so a short row cannot cut a longer
        // expression. In "vis-A-vis-de" the first three words get the mark, and i moves by 3 onto
        // "de", whose own mark stays open and which may start another expression.
        if (i < n - 3 && InList(v, i, 4, chunk_word_4, chunk_word_4_rows)) {
            v->astWord[i].cBreak = v->astWord[i + 1].cBreak = v->astWord[i + 2].cBreak = TTS_BND_CHUNK;
            i += 3;
        } else if (i < n - 2 && InList(v, i, 3, chunk_word_3, chunk_word_3_rows)) {
            v->astWord[i].cBreak = v->astWord[i + 1].cBreak = TTS_BND_CHUNK;
            i += 2;
        } else {
            if (InList(v, i, 2, chunk_word_2, chunk_word_2_rows)) v->astWord[i].cBreak = TTS_BND_CHUNK;
            i += 1;
        }
    }
    return 1;
}

int Parsing_IP_Word_French(stTTSVar* v) {
    const int n = fr::WordCount(v);
    if (n <= 1) return 1;
    for (int i = 1; i < n;) {
        // The break belongs on the word before the expression, which is why the walk starts at
        // word 1. A word with one of the codes below keeps its mark, whatever follows.
        stTTSWord& before = v->astWord[i - 1];
        switch (Pos(before)) {
        case FR_AT: case FR_ATC: case FR_ATD: case FR_ATI: case FR_CJC: case FR_CJS: case FR_PRE:
            ++i;
            continue;
        default: break;
        }
        // A chunk mark means that this boundary lies inside a fixed expression, so
        // Parsing_ChunkWord_French has to run first.
        if (before.cBreak == TTS_BND_CHUNK) {
            ++i;
        } else if (i < n - 3 && InList(v, i, 4, ip_word_4, ip_word_4_rows)) {
            before.cBreak = TTS_BND_IP;
            i += 3;
        } else if (i < n - 2 && InList(v, i, 3, ip_word_3, ip_word_3_rows)) {
            before.cBreak = TTS_BND_IP;
            i += 2;
        } else {
            if (i < n - 1 && InList(v, i, 2, ip_word_2, ip_word_2_rows)) before.cBreak = TTS_BND_IP;
            i += 1;
        }
    }
    return 1;
}

int Get_SyllableCount_French(stTTSVar* v) {
    const int n = fr::WordCount(v);
    int total = 0;
    for (int i = 0; i < n; ++i) {
        stTTSWord& w = v->astWord[i];
        int vowels = 0;
        // Codes from FR_PHONE_COUNT up are left out before the vowel table is indexed with them.
        for (int k = 0; k < fr::PhoneCount(w); ++k)
            if (w.acPhone[k] < FR_PHONE_COUNT && pcPhoneVowelFre[w.acPhone[k]] != 0) ++vowels;
        w.nSylCount = static_cast<int16_t>(vowels);
        total += vowels;
    }
    v->nSylTotal = static_cast<int16_t>(total);
    return total;
}

char PostProcessBI_French(const stTTSVar* v, int i, int tree_class) {
    // Only tree class 3 reaches the rules below. They are tried in order and the first that fits
    // decides, so moving one can change the result; a boundary that fits none becomes TTS_BND_IP.
    if (tree_class == 2) return TTS_BND_MINOR;
    if (tree_class != 3) return TTS_BND_WORD;
    const int n = fr::WordCount(v);
    const stTTSWord* w = v->astWord;
    // These helpers answer 0 or false outside the sentence, so rules may look at i - 1 or i + 2
    // without checks of their own.
    auto pos = [&](int k) { return k >= 0 && k < n ? Pos(w[k]) : 0; };
    auto text = [&](int k, std::string_view t) { return k >= 0 && k < n && TextIs(w[k], t); };
    auto joined = [&](int k) { return k >= 0 && k < n && Joined(w[k].cSymbolFlag); };
    auto punct = [&](int k) { return k >= 0 && k < n && IsPunct(w[k].cPunct); };
    if (i == 0) return TTS_BND_MINOR;
    if (punct(i - 1)) return TTS_BND_MINOR;
    // Marks left of i are already final, because the caller works from left to right. A full break
    // here would close a phrase of just words i - 1 and i.
    if (i >= 2 && w[i - 2].cBreak == TTS_BND_IP && joined(i - 1)) return TTS_BND_MINOR;
    // Only the last word follows, so a full break would leave it alone in its phrase.
    if (i == n - 2) return TTS_BND_MINOR;
    if (punct(i + 1)) return TTS_BND_MINOR;
    if (i == 1 && joined(0)) return TTS_BND_MINOR;
    if (i == n - 3 && joined(i + 1)) return TTS_BND_MINOR;
    if (pos(i) == FR_AV && pos(i + 1) == FR_RPS) return TTS_BND_MINOR;
    if (IsVerb(pos(i)) && pos(i + 1) == FR_AX) return TTS_BND_WORD;
    if (text(i, "donc") || text(i, "maintenant") || text(i, "hier")) return TTS_BND_MINOR;
    if (IsNoun(pos(i)) && (text(i + 1, "et") || text(i + 1, "ou")) && IsNoun(pos(i + 2))) return TTS_BND_WORD;
    if (i >= 2 && text(i + 1, "et") && (text(i - 1, "entre") || text(i - 2, "entre"))) return TTS_BND_WORD;
    if (IsVerb(pos(i)) && (text(i + 1, "vous") || text(i + 1, "nous"))) return TTS_BND_WORD;
    if (Find_AX_In_word(i)) return TTS_BND_WORD;
    if (text(i, "ne")) return TTS_BND_WORD;
    if (text(i + 1, "pas") || text(i + 1, "jamais") || text(i + 1, "plus") || text(i + 1, "point"))
        return TTS_BND_WORD;
    if (pos(i) == FR_IT && pos(i + 1) == FR_AV) return TTS_BND_WORD;
    return TTS_BND_IP;
}

int Check_Question_End_French(void) {
    const stTTSVar* v = gTI_pVariable;
    const int n = fr::WordCount(v);
    return n > 0 && v->astWord[n - 1].cPunct == 4 ? 1 : 0;
}

int nVen_Predict_BreakIndex_French(void) {
    stTTSVar* v = gTI_pVariable;
    const int n = fr::WordCount(v);
    // A sentence without words has no last word to carry the final mark.
    if (n == 0) return 1;
    // The new code stays in the word records, and the change has to come before the lists, the
    // features and the rules read the codes.
    for (int i = 0; i < n; ++i)
        if (Pos(v->astWord[i]) == FR_VFP) TTS_SetWordPosCode(&v->astWord[i], FR_VB);
    Parsing_ChunkWord_French(v);
    Parsing_IP_Word_French(v);
    const int total = Get_SyllableCount_French(v);
    // Both counts run since the last TTS_BND_IP; a minor break does not reset them here.
    int32_t syllables = 0, words = 0;
    for (int i = 0; i < n - 1; ++i) {
        stTTSWord& w = v->astWord[i];
        // A mark from the expression lists holds only once more than 5 words have been counted
        // since the last full break. With words at 3, the word falls through to the branches
        // below, which overwrite the mark.
        if (IsPunct(w.cPunct) || (w.cBreak == TTS_BND_IP && words > 5)) {
            w.cBreak = TTS_BND_IP;
            syllables = words = 0;
        } else if (Joined(w.cSymbolFlag) || w.cBreak == TTS_BND_CHUNK) {
            // TTS_BND_CHUNK is a working mark: it ends as an ordinary word boundary, and the word
            // still adds to both counts.
            w.cBreak = TTS_BND_WORD;
            words += 1;
            syllables += w.nSylCount;
        } else if (w.cNumClass == 2) {
            w.cBreak = TTS_BND_IP;
            syllables = words = 0;
        } else {
            // BreakFeatureFr is one shared record, refilled for each boundary that gets this far
            // and read by mk_ipd right after.
            GetBIFeature_French(v, total, &syllables, &words, i, BreakFeatureFr.value);
            int32_t tree_class = 1;
            mk_ipd(&BreakFeatureFr, &tree_class);
            w.cBreak = PostProcessBI_French(v, i, tree_class);
            if (w.cBreak == TTS_BND_IP) syllables = words = 0;
        }
    }
    // The loop stops before the last word, so a one-word sentence gets just this mark.
    v->astWord[n - 1].cBreak = v->astWord[n - 1].cPunct == 4 ? TTS_BND_QUESTION : TTS_BND_PHRASE;
    return 1;
}

}  // extern "C"

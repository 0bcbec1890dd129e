// The French tagger over the sentence workspace: each word's candidates and emission
// scores, the path scores from the French transition table, the back-trace shared with
// the English tagger, the chosen codes into the engine's word records and the context
// rules over them. Runs first in the engine's second phase for French sentences.
#include "fr_tagger.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base_words.h"
#include "english/eng_tagger.h"
#include "french/fr_lexicon.h"
#include "speech/frontend_services.h"

extern "C" {

// Tags a sentence by a search over a lattice with one node per word. For each word, the dictionary
// content or a guess is gathered as items in szTagSets, FillNode turns them into scored
// candidates, and the path scores are extended from the node before. After the last word the
// back-trace fixes one candidate per node, the codes go into the word records, and only then do
// the context rules run. The steps share aDicData, szTagSets, szPureWord and nTagProcIdx, so one
// sentence must be finished before another starts.
const int32_t TagFreq_fr[FR_TAG_COUNT] = {
    34, 2348, 1558, 26659, 1541, 10419, 6881, 542, 7452, 12135, 26497, 3453, 4119, 6157, 2826, 435, 6172,
    9244, 1758, 38331, 894, 160, 160, 456, 3028, 1314, 186, 2885, 45433, 19444, 775, 5173, 2536, 5981,
};

// Row 0 is the trained start row. Rows 1 to 33 are a placeholder until the trained
// transitions are supplied: each is the log unigram ln(TagFreq_fr / total), so that
// every row's probabilities sum to 1 as the search expects.
#define FR_UNIGRAM_ROW {-4682110, -2461772, -2676815, -1187981, -2682567, -1680548, -1898058, -3230406, -1856262, -1600613, -1191177, -2259565, -2167098, -1956345, -2364622, -3345708, -1955069, -1743282, -2613494, -997596, -2968032, -3870086, -3870086, -3320989, -2328426, -2766115, -3791142, -2353789, -908477, -1353441, -3042922, -2047643, -2421389, -1971550}
// Rows are the previous word's code, columns the current one's. Values are natural logarithms
// times 524288: code 0 has frequency 34 out of 256986, the ln of that ratio is -8.9304, and the
// product is the -4682110 that opens each unigram row. A changed TagFreq_fr needs these rows
// computed again.
const int32_t TranProb_Fr[FR_TAG_COUNT][FR_TAG_COUNT] = {
    {-4734950, -1769662, -2387615, -1192432, -3191265, -2856160, -3527790, -2090838, -1734262, -2129344,
     -650869, -2256483, -3390270, -2606139, -2305103, -4734950, -2530547, -3047357, -2342012, -1014721,
     -2310160, -3644726, -3068828, -2969547, -1597717, -3114431, -4734950, -3477839, -863360, -2870976,
     -4734950, -2988001, -3714817, -2431089},
    FR_UNIGRAM_ROW, FR_UNIGRAM_ROW, FR_UNIGRAM_ROW, FR_UNIGRAM_ROW, FR_UNIGRAM_ROW, FR_UNIGRAM_ROW,
    FR_UNIGRAM_ROW, FR_UNIGRAM_ROW, FR_UNIGRAM_ROW, FR_UNIGRAM_ROW, FR_UNIGRAM_ROW, FR_UNIGRAM_ROW,
    FR_UNIGRAM_ROW, FR_UNIGRAM_ROW, FR_UNIGRAM_ROW, FR_UNIGRAM_ROW, FR_UNIGRAM_ROW, FR_UNIGRAM_ROW,
    FR_UNIGRAM_ROW, FR_UNIGRAM_ROW, FR_UNIGRAM_ROW, FR_UNIGRAM_ROW, FR_UNIGRAM_ROW, FR_UNIGRAM_ROW,
    FR_UNIGRAM_ROW, FR_UNIGRAM_ROW, FR_UNIGRAM_ROW, FR_UNIGRAM_ROW, FR_UNIGRAM_ROW, FR_UNIGRAM_ROW,
    FR_UNIGRAM_ROW, FR_UNIGRAM_ROW, FR_UNIGRAM_ROW,
};
#undef FR_UNIGRAM_ROW

}  // extern "C"

namespace {

// Starting value for the best predecessor. It remains, with back-pointer 0, when the previous node
// has no candidates.
constexpr int32_t kFloor = -1000000000;
constexpr unsigned char kSeparator = 0xFF;

int32_t Saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Stops at the first byte that is not a digit; no digits give 0. The cap is applied after each
// digit, so the next multiplication cannot overflow.
int32_t ReadCount(const unsigned char* p, const unsigned char* end) {
    int64_t v = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) v = std::min<int64_t>(v * 10 + (*p - '0'), INT32_MAX);
    return static_cast<int32_t>(v);
}

// Walks szTagSets (using it up) into node's candidates; code_of gives a "T" item's code
// from its tag byte, or -1 to pass it over.
template <class CodeOf>
void FillNode(int index, int unknown, CodeOf code_of) {
    // An item is 'T', a tag byte and a decimal count, or begins with 'S', which only raises the
    // spell flag; other items are ignored.
    stEngToken& node = tSentence->ptToken[index];
    auto* text = reinterpret_cast<unsigned char*>(szTagSets);
    size_t length = strnlen(szTagSets, sizeof szTagSets - 1);
    text[length] = '\0';
    int count = 0, spell = 0;
    for (size_t at = 0; at <= length;) {
        size_t end = at;
        while (end < length && text[end] != kSeparator) ++end;
        text[end] = '\0';
        nNodeIdx = static_cast<int>(at);
        nProcIdx = static_cast<int>(end);
        const unsigned char* item = text + at;
        if (end > at + 1 && item[0] == 'T') {
            int code = code_of(item[1]);
            // Codes outside the transition table are passed over; a node has room for 19.
            if (code >= 0 && code < FR_TAG_COUNT && count < ENG_MAX_CAND) {
                node.pcTag[count] = static_cast<uint8_t>(code);
                // The emission score is log count minus log tag frequency. A count of 26 stands
                // for 26/34 with code 0 but 26/26659 with code 3, so the same count weighs more
                // for a rare tag.
                node.pnEmitScore[count] = node.pnPathScore[count] =
                    Saturate(int64_t{nVen_LogE_(ReadCount(item + 2, text + end))} - nVen_LogE_(TagFreq_fr[code]));
                node.ppcPron[count][0] = '\0';
                nPronNull[count] = 0;
                ++count;
                // The end mark lies behind the newest candidate and is overwritten by the next
                // one; in a full node it lands at index ENG_MAX_CAND.
                node.pcTag[count] = kSeparator;
            }
        } else if (end > at && item[0] == 'S') {
            spell = 1;
        }
        at = end + 1;
    }
    if (count == 0) {  // the cleared list: code 0 at index 0, no back-pointer of its own
        node.pcTag[0] = 0;
        node.pnPrevBest[0] = 0;
    }
    node.nSpellFlag = static_cast<int16_t>(spell);
    node.nUnkType = static_cast<int16_t>(unknown);
    // A node without candidates gets -1, so loops over its candidates run zero times, and
    // nVen_GetBestPath_French falls back to the code 0 stored above.
    node.nLastCand = static_cast<int16_t>(count - 1);
}

std::string_view RecordText(const stTTSWord& w) { return {w.szWord, strnlen(w.szWord, sizeof w.szWord)}; }

bool OneOf(std::string_view text, std::initializer_list<std::string_view> list) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

// Replaces the dictionary content by one item of code with count 1.
void SingleItem(int code) {
    aDicData.szText[0] = 'T';
    // Tag bytes hold the code plus 1, since code 0 would otherwise write a NUL and end the text
    // before its count.
    aDicData.szText[1] = static_cast<char>(code + 1);
    aDicData.szText[2] = '1';
    aDicData.szText[3] = '\0';
    aDicData.nSize = 4;
}

void EmptyContent() {
    aDicData.szText[0] = '\0';
    aDicData.nSize = 0;
}

void LookUp(const char* word) {
    if (nVen_SearchTaggerDic_French(word, &aDicData) != 1) EmptyContent();
}

}  // namespace

extern "C" {

// Compares the whole tag byte, so an item with a mark in its top two bits does not match: code 4
// needs byte 5, and 0x45 fails.
int InPOSinTaggerDict(const char* content, int code) {
    for (const char* p = content; *p != '\0';) {
        if (*p == 'T') {
            if (static_cast<int8_t>(p[1]) == code + 1) return 1;
            while (*p != '\0' && static_cast<unsigned char>(*p) != kSeparator) ++p;
            if (*p == '\0') return 0;
        }
        ++p;
    }
    return 0;
}

// The low six bits of the tag byte are the code plus 1, the top two a mark. Byte 0x45 is passed
// over for a known word and gives code 4 for an unknown one. The third parameter is not used.
void nVen_InsertWordNode_French(int node, int unknown, int) {
    FillNode(node, unknown, [unknown](unsigned b) {
        if ((b & 0xC0) != 0 && unknown == 0) return -1;  // marked items count only for unknown words
        return static_cast<int>(b & 0x3F) - 1;
    });
}

// Used when the content belongs to a base word. With type 6 the codes FR_AQS and FR_NNS are
// replaced before FillNode scores them, so the emission uses the frequency of the new code. Marked
// items are dropped even for unknown words.
void nVen_InsertBaseWordNode_French(int node, int unknown, int type) {
    FillNode(node, unknown, [type](unsigned b) {
        if (b <= 1 || b >= 64) return -1;  // NULL, and tag bytes beyond the code set
        int code = static_cast<int>(b) - 1;
        if (type == 6 && code == FR_AQS) code = FR_AQP;
        if (type == 6 && code == FR_NNS) code = FR_NNP;
        return code;
    });
}

void nVen_CompDelta_Begin_French(int index) {
    stEngToken& node = tSentence->ptToken[index];
    for (int k = 0; k <= node.nLastCand; ++k) {
        node.pnPathScore[k] = Saturate(int64_t{node.pnEmitScore[k]} + TranProb_Fr[0][node.pcTag[k]]);
        node.pnPrevBest[k] = 0;
    }
}

// One Viterbi step, keeping the best predecessor of each candidate. The previous node's path
// scores must be final, so nodes are processed from left to right.
void nVen_CompDelta_French(int index, int previous) {
    stEngToken& node = tSentence->ptToken[index];
    const stEngToken& prev = tSentence->ptToken[previous];
    for (int k = 0; k <= node.nLastCand; ++k) {
        int64_t best = kFloor;
        int16_t from = 0;
        for (int j = 0; j <= prev.nLastCand; ++j) {
            // Both codes passed FillNode's range test, so the index is valid. Previous scores -50
            // and -30 with transitions -20 and -40 both give -70, and candidate 0 is kept.
            int64_t v = int64_t{prev.pnPathScore[j]} + TranProb_Fr[prev.pcTag[j]][node.pcTag[k]];
            if (v > best) {  // equal sums keep the smaller index
                best = v;
                from = static_cast<int16_t>(j);
            }
        }
        // The emission is the same for every predecessor, so it is added after the choice. Behind
        // an empty node it alone separates the candidates.
        node.pnPathScore[k] = Saturate(best + node.pnEmitScore[k]);
        node.pnPrevBest[k] = from;
    }
}

// Tries the dictionary, an adjective base, a verb base and the guess for unknown words, each only
// if the ones before left aDicData empty. Returns 0 when the lattice is full, keeping the nodes
// already built.
int nVen_MorphAnal_Text_French(int count) {
    for (int i = 0; i < count && i < ENG_MAX_WORD_ENTRIES; ++i) {
        const char* text = tSentence->ptWordList->ptWord[i].szWord;
        size_t n = strnlen(text, sizeof szPureWord - 1);
        std::memcpy(szPureWord, text, n);
        szPureWord[n] = '\0';
        LookUp(szPureWord);
        szTagSets[0] = '\0';
        int b = 0;
        if (aDicData.szText[0] == '\0') {
            b = nVen_FindBaseWord_French(szPureWord, szBaseWord);
            if (b != 0) {
                LookUp(szBaseWord);
                bool adjective = InPOSinTaggerDict(aDicData.szText, FR_AQS) == 1;
                if (b == FR_AV) {
                    if (adjective) SingleItem(FR_AV);
                    else EmptyContent();
                    b = 0;
                } else if (!adjective) {
                    EmptyContent();
                }
            }
        }
        if (aDicData.szText[0] == '\0') {
            int verb = nVen_FindBaseWord_French2(szPureWord, szBaseWord);
            if (verb != 0) {
                LookUp(szBaseWord);
                if (InPOSinTaggerDict(aDicData.szText, FR_VB) == 1) SingleItem(verb);
                else EmptyContent();
            }
            // Clears the result of a failed adjective search, so that guesses go through
            // nVen_InsertWordNode_French, which accepts marked items for unknown words.
            b = 0;
        }
        int unknown = 1;
        if (aDicData.szText[0] == '\0') {
            nVen_HandleUnk_French(szPureWord);
        } else if (aDicData.szText[0] == 'T') {
            std::memcpy(szTagSets, aDicData.szText, strnlen(aDicData.szText, sizeof szTagSets - 1) + 1);
            szTagSets[sizeof szTagSets - 1] = '\0';
            unknown = 0;
        } else {
            // Content that starts with another kind of item, such as 'S', follows the guesses
            // behind a separator, and the word still counts as unknown.
            nVen_HandleUnk_French(szPureWord);
            size_t used = std::strlen(szTagSets);
            szTagSets[used++] = static_cast<char>(kSeparator);
            size_t room = sizeof szTagSets - 1 - used;
            size_t n2 = std::min(strnlen(aDicData.szText, sizeof aDicData.szText), room);
            std::memcpy(szTagSets + used, aDicData.szText, n2);
            szTagSets[used + n2] = '\0';
        }
        if (nTagProcIdx >= ENG_MAX_TOKENS) return 0;
        int node = nTagProcIdx;
        tSentence->ptToken[node].nWordIdx = static_cast<int16_t>(i);
        if (b == FR_AQS || b == FR_AQP) nVen_InsertBaseWordNode_French(node, unknown, b);
        else nVen_InsertWordNode_French(node, unknown, 0);
        if (node == 0) nVen_CompDelta_Begin_French(node);
        else nVen_CompDelta_French(node, node - 1);
        ++nTagProcIdx;
    }
    return 1;
}

int nVen_GetBestPath_French(int count, int first) {
    stEngWordList* list = tSentence->ptWordList;
    list->nWordCount = 0;
    count = std::min(count, static_cast<int>(ENG_MAX_TOKENS));
    int choice = first;
    for (int m = 0; m < count; ++m) {
        const stEngToken& node = tSentence->ptToken[m];
        // An index outside the candidates becomes 0. For an empty node nLastCand is -1, the limit
        // becomes 0, and slot 0 holds code 0.
        if (choice < 0 || choice > std::max<int>(node.nLastCand, 0)) choice = 0;
        stEngTaggedWord& w = list->ptWord[m];
        w.nWordIdx = node.nWordIdx;
        w.cTag = static_cast<int8_t>(node.pcTag[choice]);
        w.szPron[0] = '\0';
        w.nSpellOut = 0;
        choice = node.nNextBest;
        ++list->nWordCount;
    }
    return 1;
}

int nVen_TagAnal_Text_French(int count) {
    if (tSentence == nullptr) return 0;  // no sentence was laid out
    if (tSentence->nChunkCount == 0) {
        tSentence->ptWordList->nWordCount = 0;
        return 0;
    }
    nTagProcIdx = 0;
    int result = nVen_MorphAnal_Text_French(std::max(count, 0));
    if (nTagProcIdx == 0) return result;
    int first = nVen_BackTracking(nTagProcIdx);
    nVen_GetBestPath_French(nTagProcIdx, first);
    return result;
}

// Looks through all the candidates, including those the search rejected. Word and node share one
// index, so the lattice must still be that of the current sentence.
int Find_AX_In_word(int index) {
    if (tSentence == nullptr || index < 0 || index >= nTagProcIdx) return 0;
    const stEngToken& node = tSentence->ptToken[index];
    for (int k = 0; k <= node.nLastCand; ++k)
        if (node.pcTag[k] == FR_AX) return 1;
    return 0;
}

// Returns 0 when probe is not a prefix of text, 1 when they are equal and 2 when text goes on:
// "les" against "le" gives 2.
int nVfr_strncmp(const char* text, const char* probe) {
    size_t n = std::strlen(probe);
    if (std::strncmp(text, probe, n) != 0) return 0;
    return text[n] == '\0' ? 1 : 2;
}

// Applies at most one rule to word k. The previous word is judged by its text and symbol flag; the
// next word's code is still the search's choice, as words are settled from left to right.
int PostProcess_POSTag(stTTSWord* words, int k) {
    int n = gTI_pVariable->nWordCnt;
    stTTSWord& w = words[k];
    int t = TTS_WordPosCode(&w);
    std::string_view T = RecordText(w);
    std::string_view P = k > 0 ? RecordText(words[k - 1]) : std::string_view();
    bool last = k + 1 >= n;
    std::string_view N = last ? std::string_view() : RecordText(words[k + 1]);
    int next = last ? 0 : TTS_WordPosCode(&words[k + 1]);
    int code = t;
    // Settles whether "un" is a number: punctuation on the word, "et" before it as in "vingt et
    // un", or a month after it gives FR_AN.
    if (T == "un" && t == FR_ATI) {
        if (w.cPunct != 0) code = FR_AN;
        else if (k > 0 && (P == "et" || P == "vingts" || words[k - 1].cSymbolFlag == 1)) code = FR_AN;
        else if (last) code = t;
        else if (next == FR_AD || next == FR_AT || next == FR_ATC || next == FR_ATD || next == FR_ATI ||
                 next == FR_PRE)
            code = FR_AN;
        else if (OneOf(N, {"virgule", "pourcent", "million", "janvier", "fEvrier", "mars", "avril", "mai", "juin",
                           "juillet", "aoVt", "septembre", "octobre", "novembre", "dEcembre"}))
            code = FR_AN;
    } else if (OneOf(T, {"le", "la", "les"}) && t == FR_ATD && IsVerb_fr(next)) {
        code = FR_RPC;
    } else if (IsVerb_fr(t) && IsVerb_fr(next) && Find_AX_In_word(k)) {
        // Of two verbs in a row the first gets FR_AX, but only if that code was among its
        // candidates.
        code = FR_AX;
    } else if (OneOf(T, {"tous", "tout"}) && t == FR_AI && IsVerb_fr(next)) {
        code = FR_RI;
    } else if (OneOf(P, {"je", "j'", "tu", "vous", "nous"}) && (t == FR_VFP || t == FR_VFS)) {
        code = FR_VB;
    }
    if (code != t) TTS_SetWordPosCode(&w, static_cast<int16_t>(code));
    return 1;
}

// Returns 1 only if every word received a code. With fewer it returns 0 before the context rules,
// though the codes already copied stay in the records.
int nVen_GetPOSTagFromTP_French(void) {
    stTTSVar* v = gTI_pVariable;
    int n = v->nWordCnt;
    if (nVen_TagAnal_Text_French(n) < 0) return 0;
    int written = 0;
    if (tSentence != nullptr) {
        const stEngWordList* list = tSentence->ptWordList;
        for (int m = 0; m < list->nWordCount && m < TTS_MAX_WORDS; ++m, ++written) {
            stTTSWord& w = v->astWord[m];
            w.nPosCount = 1;
            TTS_SetWordPosCode(&w, static_cast<int16_t>(list->ptWord[m].cTag));
            std::memset(w.szStoredPron, 0, sizeof w.szStoredPron);  // French candidates carry none
        }
    }
    if (written != n) return 0;
    // The rules read the next word's code, so they start once all the codes have been written.
    for (int k = 0; k < written; ++k) PostProcess_POSTag(v->astWord, k);
    return 1;
}

}  // extern "C"

/*
 * Turns the best-path decoder's state at the current frame into named segments and scores. A
 * result starts from a final state chosen by its score, whose back pointer is handed to the
 * traceback store to build the alignment lists. The lists are named before the garbage scores are
 * applied, because relabelling reads and replaces the segment texts. Token scores are relative to
 * each frame's best, so the cumulative best of the last frame is added to make them absolute.
 */
#include "vit_result.h"

#include <string.h>

#include <initializer_list>

#include "../support/ps_support.h"

namespace vitresult {

char* dupText(const char* text) {
    size_t n = strlen(text) + 1;
    char* copy = static_cast<char*>(DBMalloc(n));
    memcpy(copy, text, n);
    return copy;
}

const char* poolName(const SearchNetwork* n, uint32_t label) {
    return label < n->nameCount ? n->names + n->nameOffsets[label] : "";
}

namespace {

// The name of unit `position` in a names object, or null.
const char* unitName(const Names3* names, uint32_t position) {
    if (names == nullptr || position >= static_cast<uint32_t>(names->nameCount) || names->text == nullptr) return nullptr;
    int32_t at = names->nameOffsets[position];
    // The terminator must lie inside the text block, otherwise the strlen in dupText would run
    // past its end.
    if (at < 0 || at >= names->textLength || memchr(names->text + at, 0, names->textLength - at) == nullptr)
        return nullptr;
    return reinterpret_cast<const char*>(names->text + at);
}

}  // namespace

bool finalLabels(const SearchNetwork* n, uint32_t k, uint16_t* word, uint16_t* phone) {
    *word = *phone = TB_NOT_WANTED;
    if (n->stateSuccCount[k] == NET_NO_ENTRIES) return false;
    // A state's successor entries follow its predecessor entries in `arcs`, so the predecessor
    // count is skipped; NET_NO_ENTRIES means none to skip.
    uint32_t at = (n->arcStart[k] & NET_ARC_START_MASK) +
                  (n->statePredCount[k] == NET_NO_ENTRIES ? 0 : n->statePredCount[k]);
    for (uint32_t i = 0; i < n->stateSuccCount[k]; ++i) {
        uint32_t e = n->arcs[at + i];
        // Entries below stateCount are states, the rest are labels with words first. With 100
        // states and 3 words, entry 102 is word label 2 and entry 105 is phone label 5.
        if (e < n->stateCount) continue;
        uint32_t label = e - n->stateCount;
        if (label < n->wordCount) *word = static_cast<uint16_t>(label);
        else *phone = static_cast<uint16_t>(label);
    }
    return *word != TB_NOT_WANTED;
}

void nameSegments(const SearchNetwork* n, Names3* const* names, AlignmentList* words, AlignmentList* phones,
                  AlignmentList* states, bool stateIndex) {
    for (AlignmentList* l : {words, phones})
        if (l != nullptr)
            for (uint32_t i = 0; i < l->count; ++i) l->text[i] = dupText(poolName(n, l->id[i]));
    if (states == nullptr) return;
    for (uint32_t i = 0; i < states->count; ++i) {
        uint32_t out = states->id[i];
        // The index is saved before `id` is overwritten with the output id, which the name lookup
        // below needs. An index beyond the network maps to output 0.
        if (stateIndex) {
            states->stateIndex[i] = states->id[i];
            out = states->id[i] < n->stateCount ? n->descriptors[n->stateDesc[states->id[i]]].outputId : 0;
            states->id[i] = static_cast<uint16_t>(out);
        }
        const char* name = nullptr;
        if (names != nullptr && n->modelCount != 0) {
            uint32_t slot = Vit_NamesIndex(n->modelOutputStart, n->modelCount, out);
            if (names[slot] != nullptr && out >= n->modelOutputStart[slot])
                name = unitName(names[slot], out - n->modelOutputStart[slot]);
        }
        states->text[i] = dupText(name != nullptr ? name : "nope!");
    }
}

int32_t garbageSum(const int16_t* perFrame, uint32_t stepped, uint32_t a, uint32_t b) {
    int32_t sum = 0;
    if (perFrame == nullptr) return 0;
    // The bound by `stepped` keeps the sum inside the frames already written; an empty or reversed
    // range gives 0.
    for (uint32_t i = a; i < b && i < stepped; ++i) sum += perFrame[i];
    return sum;
}

void applyGarbage(AlignmentList* words, AlignmentList* phones, int mode, const int16_t* perFrame, uint32_t stepped) {
    const char* labels[2] = {"*garbage", ".garbage"};
    AlignmentList* lists[2] = {words, phones};
    for (int which = 0; which < 2; ++which) {
        AlignmentList* l = lists[which];
        if (l == nullptr) continue;
        for (uint32_t i = 0; i < l->count; ++i) {
            const int32_t g = garbageSum(perFrame, stepped, l->startFrame[i], l->endFrame[i]);
            if (mode == VIT_GARBAGE_RELABEL) {
                // Segments without text keep their score and label. The others are replaced only
                // when the garbage output scored strictly better over the same frames.
                if (l->text[i] != nullptr && l->text[i][0] != '\0' && l->segmentScore[i] < g) {
                    DBFree(l->text[i]);
                    l->text[i] = dupText(labels[which]);
                    l->segmentScore[i] = g;
                }
            } else if (mode == VIT_GARBAGE_RATIO && l->segmentScore[i] != 0) {
                // The segment score is replaced by a ratio in 1/4096 units: garbage -300 against a
                // score of -400 gives 3072, or 0.75. The product is formed in 64 bits so that it
                // cannot overflow, and a zero score is left as it is.
                l->segmentScore[i] = static_cast<int32_t>(int64_t{g} * 4096 / l->segmentScore[i]);
            }
        }
    }
}

void finishResult(AlignmentList* lists[TB_KINDS], AlignmentList** words, AlignmentList** phones,
                  AlignmentList** states, int32_t absolute, int32_t* confidence, int garbageMode,
                  const int16_t* perFrame, uint32_t stepped) {
    if (confidence != nullptr)
        *confidence = perFrame != nullptr && absolute != 0
                          ? static_cast<int32_t>(int64_t{garbageSum(perFrame, stepped, 0, stepped)} * 4096 / absolute)
                          : absolute;
    if (perFrame != nullptr && garbageMode != VIT_GARBAGE_NONE)
        applyGarbage(lists[TB_WORD], lists[TB_PHONE], garbageMode, perFrame, stepped);
    // `places` and `lists` are paired by index, so the order here must match the word, phone and
    // state kinds. The fourth list is not handled here and stays with the caller.
    AlignmentList** places[3] = {words, phones, states};
    for (int k = 0; k < 3; ++k) {
        if (places[k] != nullptr) *places[k] = lists[k];
        else AlignmentList_Free(lists[k]);
    }
}

}  // namespace vitresult

using namespace vitresult;

int32_t Vit_GarbageSum(const VitDecoder* v, uint32_t a, uint32_t b) {
    return garbageSum(v->garbagePerFrame, v->frame, a, b);
}

namespace {

int32_t cumulativeBefore(const VitDecoder* v) {
    // At frame 0 nothing has been accumulated, and the index frame - 1 would wrap.
    return v->cumulativeBest != nullptr && v->frame > 0 ? v->cumulativeBest[v->frame - 1] : 0;
}

uint32_t backPointer(const VitDecoder* v, uint32_t k) { return v->tb->wide ? v->bp32[k] : v->bp16[k]; }

}  // namespace

int Vit_Result(VitDecoder* v, AlignmentList** words, AlignmentList** phones, AlignmentList** states,
               int32_t* score, int32_t* confidence, int garbageMode) {
    const SearchNetwork* n = v->net;
    for (AlignmentList** out : {words, phones, states})
        if (out != nullptr) *out = nullptr;
    const int32_t s = *score;
    const bool marking = s == 0;
    // A negative input is an absolute score, converted here to the relative scale of the tokens.
    // With a cumulative best of -5000, an input of -5120 gives the limit -120, so a token at -120
    // is passed over and one at -130 qualifies.
    const int32_t limit = s >= 0 ? 2048 : static_cast<int16_t>(s - cumulativeBefore(v));
    int32_t best = VIT_NO_SCORE;
    int64_t bestFinal = -1;
    uint16_t bestWord = 0, bestPhone = TB_NOT_WANTED;
    for (uint16_t i = 0; i < n->finalCount; ++i) {
        const uint32_t f = n->finalStates[i];
        uint16_t word, phone;
        if (v->entry[f] == VIT_INACTIVE || !finalLabels(n, f, &word, &phone)) continue;
        // The strict upper limit excludes the result that set it, and `>=` lets the later of two
        // equal final states win.
        if (v->score[f] < limit && v->score[f] >= best) {
            best = v->score[f];
            bestFinal = f;
            bestWord = word;
            bestPhone = phone;
        }
    }
    // On this return `score` and `confidence` keep what the caller put in them.
    if (bestFinal < 0) return 0;
    const uint32_t f = static_cast<uint32_t>(bestFinal);
    // 2049 fails the limit of 2048, so the next call with score 0 finds another final state.
    // `best` still holds the real score. Since `*score` is overwritten below, the caller must set
    // it to 0 again before each such call.
    if (marking) v->score[f] = 2049;
    const int32_t absolute = best + cumulativeBefore(v);
    *score = absolute;

    uint16_t ids[TB_KINDS] = {TB_NOT_WANTED, TB_NOT_WANTED, TB_NOT_WANTED, TB_NOT_WANTED};
    if (words != nullptr) ids[TB_WORD] = bestWord;
    // Phones were asked for, so a final state without a phone label still needs a valid id, and
    // label 0 stands in.
    if (phones != nullptr && (v->level & VIT_LEVEL_PHONES)) ids[TB_PHONE] = bestPhone == TB_NOT_WANTED ? 0 : bestPhone;
    const bool stateIndex = (v->level & VIT_LEVEL_STATE_INDEX) != 0;
    if (states != nullptr && (v->level & VIT_LEVEL_STATE_LIST))
        ids[TB_STATE] = stateIndex ? static_cast<uint16_t>(f) : n->descriptors[n->stateDesc[f]].outputId;
    AlignmentList* lists[TB_KINDS];
    const uint32_t count = Tb_Extract(v->tb, backPointer(v, f), ids, lists, 0, v->frame, v->cumulativeBest, best);
    AlignmentList_Free(lists[3]);
    nameSegments(n, v->names, lists[TB_WORD], lists[TB_PHONE], lists[TB_STATE], stateIndex);

    finishResult(lists, words, phones, states, absolute, confidence, garbageMode, v->garbagePerFrame, v->frame);
    return static_cast<int>(count);
}

float Vit_GarbageRatio(VitDecoder* v) {
    const SearchNetwork* n = v->net;
    int32_t best = VIT_NO_SCORE;
    int64_t bestFinal = -1;
    uint16_t bestWord = 0;
    for (uint16_t i = 0; i < n->finalCount; ++i) {
        const uint32_t f = n->finalStates[i];
        if (v->entry[f] == VIT_INACTIVE || v->score[f] < best) continue;
        uint16_t word, phone;
        finalLabels(n, f, &word, &phone);
        best = v->score[f];
        bestFinal = f;
        // Unlike Vit_Result, a final state without a word label can win here and is extracted
        // under word label 0.
        bestWord = word == TB_NOT_WANTED ? 0 : word;
    }
    if (bestFinal < 0) return 0;
    uint16_t ids[TB_KINDS] = {bestWord, TB_NOT_WANTED, TB_NOT_WANTED, TB_NOT_WANTED};
    AlignmentList* lists[TB_KINDS];
    Tb_Extract(v->tb, backPointer(v, static_cast<uint32_t>(bestFinal)), ids, lists, 0, v->frame, v->cumulativeBest,
               best);
    AlignmentList* w = lists[TB_WORD];
    nameSegments(n, v->names, w, nullptr, nullptr, false);
    float garbage = 0, scores = 0;
    for (uint32_t i = 0; i < w->count; ++i) {
        const char c = w->text[i][0];
        // Unnamed segments and those whose names start with '*' or '.', such as ".pau", count on
        // neither side of the ratio.
        if (c == '\0' || c == '*' || c == '.') continue;
        garbage += static_cast<float>(Vit_GarbageSum(v, w->startFrame[i], w->endFrame[i]));
        scores += static_cast<float>(w->segmentScore[i]);
    }
    AlignmentList_Free(w);
    return scores != 0 ? garbage / scores : 0;
}

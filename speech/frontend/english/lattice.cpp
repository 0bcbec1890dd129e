// The tagger's lattice: a slot's candidates from the candidate-source string, the
// fixed-point logarithm its scores are kept in, the Viterbi forward step, the back-trace
// and the best path into the word list, and the driver the word records are tagged by.
// Fed by the word analysis; feeds the pronunciation fixes and the tags into word records.
#include <algorithm>
#include <cstring>

#include "english/eng_tagger.h"
#include "speech/tts_state.h"

extern "C" {
int nPronNull[20];
int nNodeIdx = 0, nProcIdx = 0, nProcIdx2 = 0;
}

namespace nven::eng {
namespace {

constexpr int32_t kFloor = -1000000000;
constexpr uint8_t kSeparator = 0xFF;

int32_t Saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Tag numbers the model knows; anything else in a tag byte is not a candidate.
bool ModelTag(int tag) { return tag >= 0 && tag < ENG_MODEL_TAGS; }

// A decimal count read to the end of its segment; digits beyond the int32 range saturate.
int32_t ReadCount(const unsigned char* p, const unsigned char* end) {
    int64_t v = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) v = std::min<int64_t>(v * 10 + (*p - '0'), INT32_MAX);
    return static_cast<int32_t>(v);
}

void AddCandidate(stEngToken& slot, int& count, int tag, int32_t emit) {
    if (count >= ENG_MAX_CAND) return;  // a slot holds 19; later candidates are dropped
    slot.pcTag[count] = static_cast<uint8_t>(tag);
    slot.pnEmitScore[count] = slot.pnPathScore[count] = emit;
    slot.ppcPron[count][0] = '\0';
    nPronNull[count] = 0;
    ++count;
    slot.pcTag[count] = 255;
}

struct PlainRules : SlotRules {
    int unknown, mark;
    PlainRules(int u, int m) : unknown(u), mark(m) {}
    int CandidateTag(int b) const override {
        if (unknown == 0 && (b >> 6) != mark) return -1;
        return (b & 0x3F) - 1;
    }
    bool ServesFirst(int u, int tag, bool empty) const override { return empty && TagByteNames(u, tag); }
    bool Pronounce(const char* pron, int n, char* out) const override {
        n = std::min(n, static_cast<int>(ENG_PRON_CODES));
        std::memcpy(out, pron, static_cast<size_t>(n));
        out[n] = '\0';
        return true;
    }
};

}  // namespace

void FillSlot(int index, int unknown, const SlotRules& rules) {
    stEngToken& slot = tSentence->ptToken[index];
    unsigned char* text = reinterpret_cast<unsigned char*>(szTagSets);
    size_t length = strnlen(szTagSets, sizeof szTagSets - 1);
    text[length] = '\0';
    int count = 0, spell = 0;
    bool sawPron = false;
    slot.pcTag[0] = 255;
    for (size_t at = 0; at <= length;) {
        size_t end = at;
        while (end < length && text[end] != kSeparator) ++end;
        text[end] = '\0';  // the walk uses the string up
        nNodeIdx = static_cast<int>(at);
        nProcIdx = static_cast<int>(end);
        const unsigned char* seg = text + at;
        const unsigned char* segEnd = text + end;
        if (seg < segEnd && *seg == 'T' && seg + 1 < segEnd) {
            int tag = rules.CandidateTag(seg[1]);
            if (ModelTag(tag))
                AddCandidate(slot, count, tag, Saturate(int64_t{nVen_LogE_(ReadCount(seg + 2, segEnd))} -
                                                        nVen_LogE_(TagFreq[tag])));
        } else if (seg < segEnd && *seg == 'P' && rules.usePronunciations) {
            const unsigned char* bar = static_cast<const unsigned char*>(std::memchr(seg, '|', segEnd - seg));
            if (bar != nullptr) {
                text[bar - text] = '\0';
                nProcIdx2 = static_cast<int>(bar + 1 - text);
                const char* pron = reinterpret_cast<const char*>(bar + 1);
                int n = static_cast<int>(segEnd - (bar + 1));
                bool first = !sawPron;
                sawPron = true;
                for (const unsigned char* t = seg + 1; t < bar; ++t) {
                    for (int m = 0; m < count; ++m) {
                        char* own = slot.ppcPron[m];
                        bool empty = own[0] == '\0';
                        if (rules.ServesFirst(*t, slot.pcTag[m], empty)) {
                            if (!rules.Pronounce(pron, n, own)) own[0] = '\0';
                        } else if ((first || *t == TAG_NULL + 1) && empty) {
                            if (!rules.Pronounce(pron, n, own)) own[0] = '\0';
                            nPronNull[m] = 1;
                        } else if (TagByteNames(*t, slot.pcTag[m]) && !first && nPronNull[m] == 1) {
                            if (!rules.Pronounce(pron, n, own)) own[0] = '\0';
                        }
                    }
                }
            }
        } else if (seg < segEnd && *seg == 'S') {
            spell = 1;
        }
        at = end + 1;
    }
    slot.nSpellFlag = static_cast<int16_t>(spell);
    slot.nUnkType = static_cast<int16_t>(unknown);
    if (count == 0) {
        for (int tag : {TAG_NNP, TAG_NN}) AddCandidate(slot, count, tag, -nVen_LogE_(TagFreq[tag]));
    }
    slot.nLastCand = static_cast<int16_t>(count - 1);
}

}  // namespace nven::eng

using namespace nven::eng;

extern "C" {

int nVen_Log_2(int32_t value, int32_t* exponent, int32_t* mantissa) {
    int32_t e = 0;
    int32_t m = Log2Mantissa(value, &e);
    if (exponent) *exponent = e;
    if (mantissa) *mantissa = m;
    return value < 1 ? value : m;
}

int32_t nVen_LogE_(int32_t value) { return LogE(value); }

int nven_strcasecmp(const char* a, const char* b) {
    if (a == b) return 0;
    auto lower = [](unsigned char c) { return static_cast<int16_t>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
    while (*a != '\0' && lower(*a) == lower(*b)) {
        ++a;
        ++b;
    }
    return lower(*a) - lower(*b);
}

int nVen_strcasecmp(const char* a, const char* b) { return nven_strcasecmp(a, b); }

void nVen_InsertWordNode(int slot, int unknown, int mark) { FillSlot(slot, unknown, PlainRules(unknown, mark)); }

void nVen_CompDelta_Begin(int index) {
    stEngToken& slot = tSentence->ptToken[index];
    for (int i = 0; i <= slot.nLastCand; ++i) {
        slot.pnPathScore[i] = Saturate(int64_t{slot.pnEmitScore[i]} + TranProb[TAG_SBEGIN][slot.pcTag[i]]);
        slot.pnPrevBest[i] = 0;
    }
}

void nVen_CompDelta(int index, int previous) {
    stEngToken& slot = tSentence->ptToken[index];
    const stEngToken& prev = tSentence->ptToken[previous];
    int16_t recorded = 0;
    for (int i = 0; i <= slot.nLastCand; ++i) {
        int64_t best = kFloor;
        for (int j = 0; j <= prev.nLastCand; ++j) {
            int64_t e = int64_t{prev.pnPathScore[j]} + TranProb[prev.pcTag[j]][slot.pcTag[i]];
            if (e > best) {
                best = e;
                recorded = static_cast<int16_t>(j);
            }
        }
        slot.pnPathScore[i] = Saturate(best + slot.pnEmitScore[i]);
        slot.pnPrevBest[i] = recorded;
    }
}

int nVen_BackTracking(int count) {
    if (count <= 0) return 0;
    count = std::min(count, static_cast<int>(ENG_MAX_TOKENS));
    stEngToken* slots = tSentence->ptToken;
    const stEngToken& last = slots[count - 1];
    int32_t best = kFloor;
    int choice = 0;
    for (int i = 0; i <= last.nLastCand; ++i) {
        if (last.pnPathScore[i] > best) {
            best = last.pnPathScore[i];
            choice = i;
        }
    }
    for (int i = count - 1; i >= 1; --i) {
        slots[i - 1].nNextBest = static_cast<int16_t>(choice);
        choice = slots[i].pnPrevBest[choice];
    }
    return choice;
}

int nVen_GetBestPath(int count, int first) {
    stEngWordList* list = tSentence->ptWordList;
    list->nWordCount = 0;
    count = std::min(count, static_cast<int>(ENG_MAX_TOKENS));
    int choice = first;
    for (int i = 0; i < count; ++i) {
        const stEngToken& slot = tSentence->ptToken[i];
        if (choice < 0 || choice > slot.nLastCand) choice = 0;  // a back-pointer never leaves the slot
        stEngTaggedWord& w = list->ptWord[i];
        w.nWordIdx = slot.nWordIdx;
        w.cTag = static_cast<int8_t>(slot.pcTag[choice]);
        std::memcpy(w.szPron, slot.ppcPron[choice], ENG_PRON_TEXT);
        w.szPron[ENG_PRON_CODES] = '\0';
        w.nSpellOut = 0;
        if (nVen_IsSpellOutTarget(&w) == 1 && slot.nSpellFlag != 0 && w.szPron[0] == '\0') w.nSpellOut = 1;
        nVen_PronPostprocess(i, count);
        choice = slot.nNextBest;
        ++list->nWordCount;
    }
    return 1;
}

int nVen_Eng_TagAnal_Text(int count) {
    if (tSentence == nullptr) return 0;  // no sentence was laid out
    if (tSentence->nChunkCount == 0) {
        tSentence->ptWordList->nWordCount = 0;
        return 0;
    }
    count = std::max(count, 0);
    nTagProcIdx = 0;
    int result = 0;
    switch (gTI_pVariable->cLanguage) {
    case TTS_LANG_US_ENGLISH: result = nVen_Eng_MorphAnal_Text(count); break;
    case TTS_LANG_UK_ENGLISH: result = nVen_Eng_MorphAnal_Text_UK(count); break;
    default: return 0;
    }
    if (nTagProcIdx == 0) return result;
    int first = nVen_BackTracking(nTagProcIdx);
    nVen_GetBestPath(nTagProcIdx, first);
    return result;
}

}  // extern "C"

#include "vit_decide.h"

#include <string.h>

#include <initializer_list>

#include "../support/ps_support.h"
#include "vit_result.h"

using vitresult::dupText;
using vitresult::poolName;

namespace {

void freeAll(AlignmentList** lists, int count) {
    for (int i = 0; i < count; ++i) {
        AlignmentList_Free(lists[i]);
        lists[i] = nullptr;
    }
}

// Hands lists to the caller's places; what has no place is freed.
void handOut(AlignmentList** lists, AlignmentList** words, AlignmentList** phones, AlignmentList** states) {
    AlignmentList** places[3] = {words, phones, states};
    for (int i = 0; i < 3; ++i) {
        if (places[i] != nullptr) *places[i] = lists[i];
        else AlignmentList_Free(lists[i]);
        lists[i] = nullptr;
    }
}

int32_t candidateScore(const VitDecoder* v, uint32_t k) {
    int32_t e = v->score[k];
    const SearchDescriptor& d = v->net->descriptors[v->net->stateDesc[k]];
    int32_t held = v->frame - v->entry[k] + 1;
    if ((v->mode & VIT_MODE_MIN_DURATION) && d.minDuration > held) e += (d.minDuration - held) * v->earlyExit;
    return e;
}

bool live(const VitDecoder* v, uint32_t k) { return v->entry[k] <= v->frame && v->score[k] != VIT_NO_SCORE; }

}  // namespace

uint32_t namesEntryCount(const Names3* names, bool extra) {
    if (names == nullptr) return 0;
    int16_t n = extra ? names->mapCount : names->phoneCount;
    return n > 0 ? static_cast<uint32_t>(n) : 0;
}

const char* namesEntryName(const Names3* names, uint32_t index) {
    uint32_t main = namesEntryCount(names, false);
    int32_t at = index < main ? names->phones[index].word
                 : index - main < namesEntryCount(names, true) ? names->maps[index - main].word : -1;
    if (at < 0 || at >= names->textLength || memchr(names->text + at, 0, names->textLength - at) == nullptr)
        return nullptr;
    return reinterpret_cast<const char*>(names->text + at);
}

bool namesEntryStats(const Names3* names, uint32_t index, int16_t* e, int16_t* f) {
    uint32_t main = namesEntryCount(names, false);
    if (index < main) {
        *e = names->phones[index].values[0];
        *f = names->phones[index].values[1];
        return true;
    }
    if (index - main < namesEntryCount(names, true)) {
        *e = names->maps[index - main].values[0];
        *f = names->maps[index - main].values[1];
        return true;
    }
    return false;
}

int32_t namesPauseOutput(const Names3* names) {
    if (names == nullptr || names->value6 < 0 || static_cast<uint32_t>(names->value6) >= namesEntryCount(names, false))
        return -1;
    return static_cast<uint16_t>(names->phones[names->value6].values[2]);
}

void Vit_Backtrace(VitDecoder* v, uint32_t k, int32_t score, double posterior, AlignmentList** words,
                   AlignmentList** phones, AlignmentList** states) {
    const SearchNetwork* n = v->net;
    uint16_t ids[TB_KINDS] = {TB_NOT_WANTED, TB_NOT_WANTED, TB_NOT_WANTED, TB_NOT_WANTED};
    uint32_t at = (n->arcStart[k] & NET_ARC_START_MASK) +
                  (n->statePredCount[k] == NET_NO_ENTRIES ? 0 : n->statePredCount[k]);
    uint32_t succs = n->stateSuccCount[k] == NET_NO_ENTRIES ? 0 : n->stateSuccCount[k];
    uint16_t word = 0, phone = TB_NOT_WANTED;
    for (uint32_t i = 0; i < succs; ++i) {
        uint32_t e = n->arcs[at + i];
        if (e < n->stateCount) continue;
        uint32_t label = e - n->stateCount;
        if (label < n->wordCount) word = static_cast<uint16_t>(label);
        else phone = static_cast<uint16_t>(label);
    }
    ids[TB_WORD] = word;
    if (phones != nullptr && (v->level & VIT_LEVEL_PHONES)) ids[TB_PHONE] = phone == TB_NOT_WANTED ? 0 : phone;
    const uint16_t output = n->descriptors[n->stateDesc[k]].outputId;
    if (states != nullptr && (v->level & VIT_LEVEL_STATE_LIST))
        ids[TB_STATE] = (v->level & VIT_LEVEL_STATE_INDEX) ? static_cast<uint16_t>(k) : output;
    AlignmentList* lists[TB_KINDS];
    uint32_t bp = v->tb->wide ? v->bp32[k] : v->bp16[k];
    Tb_Extract(v->tb, bp, ids, lists, 0, v->frame, v->cumulativeBest, score);
    AlignmentList_Free(lists[3]);

    AlignmentList* w = lists[TB_WORD];
    for (uint32_t i = 0; i < w->count; ++i)
        w->text[i] = dupText(w->id[i] == TB_ROOT_LABEL ? "dummy" : poolName(n, w->id[i]));
    const Names3* first = v->names[0];
    if (AlignmentList* p = lists[TB_PHONE]) {
        for (uint32_t i = 0; i < p->count; ++i) {
            const char* text = poolName(n, p->id[i]);
            p->text[i] = dupText(text);
            if (first == nullptr) {
                p->id[i] = 0xFFFF;
                continue;
            }
            uint32_t total = namesEntryCount(first, false) + namesEntryCount(first, true), x = 0;
            while (x < total) {
                const char* name = namesEntryName(first, x);
                if (name != nullptr && strcmp(name, text) == 0) break;
                ++x;
            }
            p->id[i] = static_cast<uint16_t>(x);
        }
    }
    vitresult::nameSegments(n, v->names, nullptr, nullptr, lists[TB_STATE], (v->level & VIT_LEVEL_STATE_INDEX) != 0);
    // The root segment goes; the others start where it ended.
    if (w->count > 0) {
        uint16_t rootEnd = w->endFrame[0];
        DBFree(w->text[0]);
        for (uint32_t i = 1; i < w->count; ++i) {
            w->startFrame[i - 1] = w->startFrame[i];
            w->endFrame[i - 1] = w->endFrame[i];
            w->segmentScore[i - 1] = w->segmentScore[i];
            w->id[i - 1] = w->id[i];
            w->text[i - 1] = w->text[i];
        }
        --w->count;
        if (w->count > 0) w->startFrame[0] = rootEnd;
        for (AlignmentList* l : {lists[TB_PHONE], lists[TB_STATE]})
            if (l != nullptr && l->count > 0) l->startFrame[0] = rootEnd;
    }
    w->score = w->adjustedScore = score;
    w->confidence = posterior;
    *words = w;
    if (phones != nullptr) *phones = lists[TB_PHONE];
    else AlignmentList_Free(lists[TB_PHONE]);
    if (states != nullptr) *states = lists[TB_STATE];
    else AlignmentList_Free(lists[TB_STATE]);
}

uint32_t Fix_Sqrt(uint32_t a) {
    // The refinement below never settles on 0 (it swings between 0 and all ones).
    if (a == 0) return 0;
    uint32_t i = 0;
    while (a > 4095) {
        a >>= 2;
        ++i;
    }
    uint32_t b = a * 4096 / 200, c = 200;
    while (b - 1 > c || b + 1 < c) {
        c = (b + c) >> 1;
        b = c != 0 ? a * 4096 / c : 0xFFFFFFFFu;
    }
    return i >= 32 ? 0 : c << i;
}

int32_t Fix_Log(uint32_t x) {
    uint32_t a = x << 5;
    int32_t c = 0;
    if (a > 0x7FFF) c = 1597, a >>= 9;
    if (a > 1023) a >>= 5, c += 887;
    if (a > 255) a >>= 2, c += 355;
    if (a > 127) a >>= 2, c += 354;
    else if (a > 63) a >>= 1, c += 177;
    if (a > 48) a -= a >> 2, c += 74;
    if (a > 40) a -= a >> 3, c += 34;
    if (a > 37) a -= a >> 3, c += 34;
    return (static_cast<int32_t>(a) - 32) * 8 + c;
}

int32_t Dur_Score(const AlignmentList* phones, const Names3* names, int32_t a) {
    if (a >= 33 || phones->count >= 128) return -8191;
    const int32_t pause = names != nullptr ? names->value6 : -1;
    auto eligible = [&](uint32_t i, int16_t* e, int16_t* f) {
        uint32_t x = phones->id[i];
        return names != nullptr && static_cast<int32_t>(x) != pause && namesEntryStats(names, x, e, f) && *e < *f;
    };
    uint64_t b = 0, c = 0;
    for (uint32_t i = 0; i < phones->count; ++i) {
        int16_t e, f;
        if (!eligible(i, &e, &f)) continue;
        b += static_cast<uint32_t>(phones->endFrame[i] - phones->startFrame[i]);
        c += Fix_Sqrt(static_cast<uint32_t>(f * (e > a ? e : a)));
    }
    if (b > 0x7FFFF) return -8191;
    int64_t d = static_cast<int64_t>((c + 32) >> 6);
    int64_t bb = static_cast<int64_t>(b) * a;
    while (bb > 4095) d >>= 1, bb >>= 1;
    if (d == 0) return -8191;
    const int64_t h = d >> 1;
    int64_t sum = 0, count = 0;
    for (uint32_t i = 0; i < phones->count; ++i) {
        int16_t e, f;
        if (!eligible(i, &e, &f)) continue;
        int64_t g = (h + bb * 128) / d;
        int64_t o = Fix_Sqrt(static_cast<uint32_t>(f * (e > a ? e : a)));
        g = g * (o / 8);
        int64_t r = static_cast<int64_t>(a * (phones->endFrame[i] - phones->startFrame[i])) << 10;
        while (g > 4095 || r > 4095) g >>= 1, r >>= 1;
        if (g == 0) return 1;
        int64_t u = Fix_Log(static_cast<uint32_t>(((g >> 1) + r * 128) / g)) - 1242;
        sum += (u * u) >> 4;
        ++count;
    }
    if (count == 0) return 0;
    int64_t result = -sum / (2 * count);
    return static_cast<int32_t>(result < -8191 ? -8191 : result);
}

void Vit_FreeSlot(VitDecoder* v, uint32_t slot) {
    if (v->slotLists != nullptr && slot < v->net->finalCount) freeAll(v->slotLists + 3 * slot, 3);
}

namespace {

int slotDecide(VitDecoder* v, int flags, AlignmentList** words, AlignmentList** phones, AlignmentList** states) {
    const SearchNetwork* n = v->net;
    const int32_t F = (flags & VIT_DECIDE_ACCEPT_NEGATIVE) ? -32767 : 0;
    uint16_t* cd = v->slotCountdown;
    AlignmentList** sl = v->slotLists;
    for (uint16_t i = 0; i < n->finalCount; ++i) {
        uint32_t k = n->finalStates[i];
        if (!live(v, k) || v->postCount[k] == 0) continue;
        int32_t d = candidateScore(v, k);
        if (d < F || (cd[i] != 0 && sl[3 * i] != nullptr && sl[3 * i]->score >= d)) continue;
        AlignmentList* fresh[3] = {nullptr, nullptr, nullptr};
        Vit_Backtrace(v, k, d, v->postSum[k] / v->postCount[k], &fresh[0], phones ? &fresh[1] : nullptr,
                      states ? &fresh[2] : nullptr);
        if (phones != nullptr && n->durWeightCount != 0 && fresh[1] != nullptr &&
            fresh[1]->score - ((-Dur_Score(fresh[1], v->names[0], static_cast<int32_t>(n->framePeriod)) *
                                n->durWeights[i]) >> 11) < 0) {
            freeAll(fresh, 3);
            continue;
        }
        Vit_FreeSlot(v, i);
        for (int j = 0; j < 3; ++j) sl[3 * i + j] = fresh[j];
        cd[i] = static_cast<uint16_t>(v->delay + 1);
    }
    if (flags & VIT_DECIDE_FORCE)
        for (uint16_t i = 0; i < n->finalCount; ++i)
            if (cd[i] != 0) cd[i] = 0xFFFF;
    for (uint16_t j = 0; j < n->finalCount; ++j) {
        if (cd[j] == 0) continue;
        if (cd[j] != 0xFFFF) {
            if (cd[j]-- != 1) continue;
            cd[j] = 0xFFFF;
        }
        bool won = true;
        for (uint16_t k = 0; k < n->finalCount && won; ++k) {
            if (k == j || cd[k] == 0) continue;
            if (cd[k] != 0xFFFF) {
                won = false;  // another slot is still counting: wait for it
            } else if (sl[3 * k]->confidence > sl[3 * j]->confidence) {
                Vit_FreeSlot(v, j);
                cd[j] = 0;
                won = false;
            } else {
                Vit_FreeSlot(v, k);
                cd[k] = 0;
            }
        }
        if (!won) continue;
        handOut(sl + 3 * j, words, phones, states);
        cd[j] = 0;
        return 1;
    }
    return 0;
}

}  // namespace

int Vit_SpotDecide(VitDecoder* v, int32_t* limit, int flags, AlignmentList** words, AlignmentList** phones,
                   AlignmentList** states) {
    const SearchNetwork* n = v->net;
    if (words != nullptr) *words = nullptr;
    if (phones != nullptr) *phones = nullptr;
    if (states != nullptr) *states = nullptr;
    if (v->mode & VIT_MODE_SLOTS) {
        int32_t best = (flags & VIT_DECIDE_ACCEPT_NEGATIVE) ? -32767 : 0;
        for (uint16_t i = 0; i < n->finalCount; ++i)
            if (live(v, n->finalStates[i]) && candidateScore(v, n->finalStates[i]) > best)
                best = candidateScore(v, n->finalStates[i]);
        *limit = best;
        return slotDecide(v, flags, words, phones, states);
    }
    const bool lockoutOn = v->delay == VIT_NO_DELAY;
    const uint16_t B = v->delay == VIT_NO_DELAY ? 0 : v->delay == VIT_DELAY_ASAP ? 1 : v->delay;
    const int32_t F = (flags & VIT_DECIDE_ACCEPT_NEGATIVE) ? -32767 : 0;
    const bool forced = (flags & VIT_DECIDE_FORCE) != 0;
    int best = -1;
    int32_t bestScore = F;
    for (uint16_t i = 0; i < n->finalCount; ++i) {
        uint32_t k = n->finalStates[i];
        if (!live(v, k)) continue;
        int32_t e = candidateScore(v, k);
        if (F < e && e < *limit && (best < 0 || e > bestScore)) {
            best = i;
            bestScore = e;
        }
    }
    *limit = best >= 0 ? bestScore : F;
    if (best >= 0 && (v->pending[0] == nullptr || v->pending[0]->score < bestScore)) {
        v->pendingCountdown = static_cast<uint16_t>(B + 1);
        AlignmentList* fresh[3] = {nullptr, nullptr, nullptr};
        Vit_Backtrace(v, n->finalStates[best], bestScore, 0, &fresh[0], &fresh[1], &fresh[2]);
        freeAll(v->pending, 3);
        for (int j = 0; j < 3; ++j) v->pending[j] = fresh[j];
        v->pendingDurWeight = n->durWeightCount != 0 ? n->durWeights[best] : 0;
    }
    if (v->pendingCountdown == 0) return 0;
    const uint16_t before = v->pendingCountdown--;
    if (before != 1 && !forced) return 0;
    v->pendingCountdown = 0;
    if (!forced && v->lookAhead != nullptr && v->pending[2] != nullptr && v->pending[2]->count != 0) {
        const AlignmentList* ps = v->pending[2];
        const uint16_t last = ps->stateIndex[ps->count - 1];
        const int32_t ref = ps->score + (last < n->stateCount ? v->lookAhead[last] : 0);
        for (uint32_t i = 0; i < n->stateCount; ++i) {
            if (v->entry[i] > v->frame) continue;
            if (v->score[i] + v->lookAhead[i] + 100 < ref) continue;
            bool onPath = false;
            for (uint32_t s = 0; s < ps->count && !onPath; ++s) onPath = ps->stateIndex[s] == i;
            if (onPath) continue;
            v->pendingCountdown = 1;
            return 0;
        }
    }
    AlignmentList* w = v->pending[0];
    if (n->durWeightCount != 0 && v->pending[1] != nullptr) {
        int32_t D = Dur_Score(v->pending[1], v->names[0], static_cast<int32_t>(n->framePeriod));
        int32_t adjusted = v->pending[1]->score - ((-D * v->pendingDurWeight) >> 11);
        if (adjusted < 0 && !(flags & VIT_DECIDE_ACCEPT_NEGATIVE)) {
            freeAll(v->pending, 3);
            return 0;
        }
        w->adjustedScore = adjusted;
    } else {
        w->adjustedScore = w->score;
    }
    if (lockoutOn) {
        const char* text = w->count != 0 ? w->text[w->count - 1] : "";
        uint16_t j = 0;
        for (uint16_t i = 0; i < n->wordCount; ++i)
            if (strcmp(poolName(n, i), text) == 0) {
                j = i;
                break;
            }
        uint16_t c = n->wordMapCount != 0 ? n->wordMap[j] : j;
        const uint32_t now = v->frameBase + v->frame;
        const bool reject = c != j || now <= v->lockout[j];
        v->lockout[c] = static_cast<uint32_t>(static_cast<float>(now) + 300.0f / n->framePeriod);
        if (reject) {
            freeAll(v->pending, 3);
            return 0;
        }
    }
    handOut(v->pending, words, phones, states);
    return 1;
}

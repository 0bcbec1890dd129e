// Creation, reset, mode switches and the frame step of the best-path decoder.
#include "vit_decoder.h"

#include <math.h>
#include <string.h>

#include <vector>

#include "../support/ps_support.h"
#include "vit_decide.h"
#include "android/log.h"

namespace {

constexpr uint32_t ROOT = 0xFFFFFFFFu;  // "the predecessor is the frame's root node"

// States below bufferedCount write a frame's results to the next* arrays and are committed when
// the frame ends. The others are updated in place, so a predecessor with a lower index than its
// successor has to be buffered, or the ascending state loop would read its new values as old ones.
bool isBuffered(const VitDecoder* v, uint32_t k) { return k < v->net->bufferedCount; }
// The empty marker follows the store's present width. Ask for it again instead of keeping a copy,
// since the store can turn wide while decoding.
uint32_t bpNone(const VitDecoder* v) { return v->tb->wide ? TB_NONE32 : TB_NONE16; }

uint32_t getBp(const VitDecoder* v, uint32_t k, bool next = false) {
    if (v->tb->wide) return (next ? v->nextBp32 : v->bp32)[k];
    return (next ? v->nextBp16 : v->bp16)[k];
}

void setBp(VitDecoder* v, uint32_t k, uint32_t value, bool next = false) {
    if (v->tb->wide) (next ? v->nextBp32 : v->bp32)[k] = value;
    else (next ? v->nextBp16 : v->bp16)[k] = static_cast<uint16_t>(value);
}

// Passes the addresses of the array pointers, not the arrays, because widening the store moves the
// back pointers from the 16-bit pair to the 32-bit pair.
TbBackPointers owner(VitDecoder* v) {
    return {&v->bp16, &v->nextBp16, &v->bp32, &v->nextBp32, v->net->stateCount};
}

const SearchDescriptor& desc(const VitDecoder* v, uint32_t k) { return v->net->descriptors[v->net->stateDesc[k]]; }

// Saturates to the symmetric range -32767 to 32767, so a stored score is never -32768: 40000
// becomes 32767 and -40000 becomes -32767.
int16_t clamp16(int32_t x) { return static_cast<int16_t>(x < -32766 ? -32767 : x > 32766 ? 32767 : x); }

template <class F>
void forPredecessors(const VitDecoder* v, uint32_t k, F&& f) {
    netForPredecessors(v->net, k, f);
}

template <class F>
void forSuccessorEntries(const VitDecoder* v, uint32_t k, F&& f) {
    netForSuccessorEntries(v->net, k, f);
}

// True only when the mode bit is set and the posterior arrays exist, so callers may index them
// without another null test.
bool slots(const VitDecoder* v) { return (v->mode & VIT_MODE_SLOTS) != 0 && v->postSum != nullptr; }

// Clears each pointer after freeing, so the same array can be released again by a later reset or
// free.
void freeLists(AlignmentList** lists, int count) {
    for (int i = 0; i < count; ++i) {
        AlignmentList_Free(lists[i]);
        lists[i] = nullptr;
    }
}

// Fills one look-ahead value per state from three averages: A, the path length from an entry
// state, B, the length to a final state, and C, the entry thresholds met on the way. For a plain
// chain 2, 1, 0 with entry 2 at threshold 640 and final state 0, state 2 has a = 0, b = 2 and C =
// 320, which gives -120 - 320 = -440.
void buildLookAhead(VitDecoder* v) {
    const SearchNetwork* n = v->net;
    const uint32_t S = n->stateCount;
    std::vector<float> A(S, 0), B(S, 0), C(S, 0);
    std::vector<int> entryOf(S, -1);
    std::vector<bool> isFinal(S, false);
    for (uint16_t j = 0; j < n->entryCount; ++j) entryOf[n->entryStates[j]] = j;
    for (uint16_t j = 0; j < n->finalCount; ++j) isFinal[n->finalStates[j]] = true;
    auto threshold = [&](int j) { return n->entryThresholds != nullptr ? static_cast<float>(v->thresholds[j]) : 0.0f; };
    // Runs downwards because a state without a predecessor list follows state k + 1, whose
    // averages must be ready first.
    for (uint32_t k = S; k-- > 0;) {
        if (n->statePredCount[k] == NET_NO_ENTRIES) {
            float a = k + 1 < S ? A[k + 1] : 0, c = k + 1 < S ? C[k + 1] : 0;
            // An entry state inside a chain has two ways in, from k + 1 or from the start with
            // length 0, so the two are averaged with equal weight.
            if (entryOf[k] >= 0) {
                A[k] = a * 0.5f + 1;
                C[k] = (threshold(entryOf[k]) + c) * 0.5f;
            } else {
                A[k] = a + 1;
                C[k] = c;
            }
        } else {
            float sa = 0, sc = 0, count = 0;
            forPredecessors(v, k, [&](uint32_t p) {
                sa += A[p];
                sc += C[p];
                ++count;
            });
            // The start counts as one more predecessor, with length 0 and this entry's threshold.
            if (entryOf[k] >= 0) {
                sc += threshold(entryOf[k]);
                ++count;
            }
            A[k] = (count > 0 ? sa / count : 0) + 1;
            C[k] = count > 0 ? sc / count : 0;
        }
    }
    // The mirror pass runs upwards, since a state without a successor list leads to state k - 1.
    // Ending in a final state counts as a way out of length 0.
    for (uint32_t k = 0; k < S; ++k) {
        if (n->stateSuccCount[k] == NET_NO_ENTRIES) {
            float b = k > 0 ? B[k - 1] : 0;
            if (isFinal[k]) b *= 0.5f;
            B[k] = b + 1;
        } else {
            float sb = 0, count = isFinal[k] ? 1 : 0;
            forSuccessorEntries(v, k, [&](uint32_t s) {
                // Successor entries at or above S are word or phone labels, not states, and have
                // no length to add.
                if (s < S) {
                    sb += B[s];
                    ++count;
                }
            });
            B[k] = (count > 0 ? sb / count : 0) + 1;
        }
    }
    v->lookAhead = static_cast<int16_t*>(DBCalloc(sizeof(int16_t) * (S ? S : 1)));
    for (uint32_t k = 0; k < S; ++k) {
        // Both lengths counted the state itself, so one is taken off each.
        float a = A[k] - 1, b = B[k] - 1, c = C[k];
        // A state that is both start and end would otherwise divide by zero.
        float sum = a + b != 0 ? a + b : 1;
        // Paths shorter than 12 states from the start pay 10 score units for each state they lack;
        // the rest is the threshold share in proportion to the distance still to go.
        float la = a >= 12 ? -c * b / sum : (12 - a) * -10 - b * c / sum;
        v->lookAhead[k] = static_cast<int16_t>(la);
    }
}

// Compares each model's checksum with its names object. The first model without a checksum ends
// the test with success but leaves `keep` false, so the decoder then runs without names; `keep` is
// set only when the whole loop has matched.
bool namesMatch(const SearchNetwork* net, Names3** names, bool* keep) {
    *keep = false;
    for (uint16_t i = 0; i < net->modelCount; ++i) {
        uint32_t expected = static_cast<uint32_t>(net->modelChecksum[i]);
        if (net->modelChecksum[i] == NET_NO_CHECKSUM) return true;
        if (names == nullptr || names[i] == nullptr) {
            __android_log_print(ANDROID_LOG_INFO, "SDK", "CRC = %u but names = NULL\n", expected);
            __android_log_print(ANDROID_LOG_INFO, "SDK", "CRC mismatch!\n");
            return false;
        }
        uint32_t actual = NamesChecksum(names[i]);
        if (actual != expected) {
            __android_log_print(ANDROID_LOG_INFO, "SDK", "%u != %u\n", expected, actual);
            __android_log_print(ANDROID_LOG_INFO, "SDK", "CRC mismatch!\n");
            return false;
        }
    }
    *keep = true;
    return true;
}

}  // namespace

int16_t vitScoreUnits(double value) {
    double x = floor(value * 32 + 0.5);
    return static_cast<int16_t>(x < -32767 ? -32767 : x > 32767 ? 32767 : x);
}

// Makes state k live from `frame` on with no history. A buffered state is written to the next
// arrays only, so the frame in progress still sees it as it was. An entry frame later than the
// current one means waiting: the frame loop passes over the state until then.
void Vit_Activate(VitDecoder* v, uint32_t k, uint16_t frame, int16_t score) {
    if (isBuffered(v, k)) {
        v->nextEntry[k] = frame;
        v->nextScore[k] = score;
        setBp(v, k, bpNone(v), true);
        if (slots(v)) v->nextPostSum[k] = 0, v->nextPostCount[k] = 0;
    } else {
        v->entry[k] = frame;
        v->score[k] = score;
        setBp(v, k, bpNone(v));
        if (slots(v)) v->postSum[k] = 0, v->postCount[k] = 0;
    }
}

// The frame loop visits only states with an entry frame, so a state has to be seeded one frame
// before a path can move into it. States already live keep their path, and label entries are
// skipped.
void Vit_SeedSuccessors(VitDecoder* v, uint32_t k, uint16_t frame, int16_t score) {
    forSuccessorEntries(v, k, [&](uint32_t s) {
        if (s < v->net->stateCount && v->entry[s] == VIT_INACTIVE) Vit_Activate(v, s, frame, score);
    });
}

// Frames at or before the shift become 0 instead of wrapping round.
void Vit_RebaseList(AlignmentList* l, uint32_t shift) {
    if (l == nullptr) return;
    for (uint32_t i = 0; i < l->count; ++i) {
        l->startFrame[i] = static_cast<uint16_t>(l->startFrame[i] > shift ? l->startFrame[i] - shift : 0);
        l->endFrame[i] = static_cast<uint16_t>(l->endFrame[i] > shift ? l->endFrame[i] - shift : 0);
    }
}

// `which` is a bit set: 1 switches the phrase slots by `enable`, 2 sets the delay from `delayMs`.
// Both refusals come before any change, so a return of 0 leaves the decoder as it was.
int Vit_SetMode(VitDecoder* v, int which, int enable, uint16_t delayMs) {
    const SearchNetwork* n = v->net;
    if ((which & 1) && enable && (n->netFlags & NET_FLAG_SV) == 0) return 0;
    // As-soon-as-possible mode stores state indices as 16-bit labels, so the network must not have
    // more states than fit.
    if ((which & 2) && delayMs == VIT_DELAY_ASAP && n->stateCount > 65535) return 0;
    if (which & 1) {
        const uint32_t S = n->stateCount ? n->stateCount : 1, B = n->bufferedCount ? n->bufferedCount : 1;
        if (enable && v->postSum == nullptr) {
            v->postSum = static_cast<double*>(DBCalloc(sizeof(double) * S));
            v->postCount = static_cast<int16_t*>(DBCalloc(sizeof(int16_t) * S));
            v->nextPostSum = static_cast<double*>(DBCalloc(sizeof(double) * B));
            v->nextPostCount = static_cast<int16_t*>(DBCalloc(sizeof(int16_t) * B));
            v->slotCountdown = static_cast<uint16_t*>(DBCalloc(sizeof(uint16_t) * (n->finalCount + 1u)));
            // Three lists for each final state; the extra one keeps the allocation above zero size
            // when there are no final states.
            v->slotLists = static_cast<AlignmentList**>(DBCalloc(sizeof(AlignmentList*) * 3 * (n->finalCount + 1u)));
        } else if (!enable && v->postSum != nullptr) {
            DBFree(v->postSum);
            DBFree(v->postCount);
            DBFree(v->nextPostSum);
            DBFree(v->nextPostCount);
            v->postSum = v->nextPostSum = nullptr;
            v->postCount = v->nextPostCount = nullptr;
            // The lists have to go before the array that holds them.
            freeLists(v->slotLists, 3 * n->finalCount);
            DBFree(v->slotLists);
            DBFree(v->slotCountdown);
            v->slotLists = nullptr;
            v->slotCountdown = nullptr;
        }
        v->mode = static_cast<uint16_t>(enable ? v->mode | VIT_MODE_SLOTS : v->mode & ~VIT_MODE_SLOTS);
    }
    if (which & 2) {
        const uint16_t old = v->delay;
        // The look-ahead table exists only while the as-soon-as-possible mode is on; leaving the
        // mode drops it and entering builds it again.
        if (old == VIT_DELAY_ASAP && delayMs != VIT_DELAY_ASAP) {
            DBFree(v->lookAhead);
            v->lookAhead = nullptr;
        }
        if (delayMs == VIT_DELAY_ASAP) {
            if (old != VIT_DELAY_ASAP || v->lookAhead == nullptr) buildLookAhead(v);
            // From here on state nodes carry state indices instead of output ids, and the
            // traceback needs the wide store for them.
            v->level |= VIT_LEVEL_STATE_NODES | VIT_LEVEL_STATE_LIST | VIT_LEVEL_STATE_INDEX;
            TbBackPointers o = owner(v);
            Tb_Widen(v->tb, &o);
            v->delay = VIT_DELAY_ASAP;
        } else if (delayMs >= 0xFFFF) {
            v->delay = VIT_NO_DELAY;
        } else {
            // A delay longer than 16 bits of frames stays the longest plain delay rather
            // than wrapping into the no-delay or as-soon-as-possible markers.
            double frames = floor(delayMs / n->framePeriod);
            // With a frame period of 10, a delay of 205 ms gives 20 frames; the part frame is
            // dropped.
            v->delay = static_cast<uint16_t>(frames < 0xFFFD ? frames : 0xFFFD);
        }
    }
    return 1;
}

// Builds a decoder, or returns null for a null or invalid network, names that do not match, or too
// many states for index labels. The network and names objects are kept by pointer and are not
// released by Vit_Free, so they must outlive the decoder.
VitDecoder* initFastSearch(SearchNetwork* net, Names3** names, float factor, float beam, float absBeam,
                           float earlyExitProb, float overstayProb, uint16_t level, uint16_t delayMs) {
    if (net == nullptr || searchCheck(net) != nullptr) return nullptr;
    bool keepNames = false;
    if (!namesMatch(net, names, &keepNames)) return nullptr;
    // The next lines complete the level, since each kind of detail needs the ones below it: state
    // indices need the state list, and the list needs state nodes. The store width is chosen from
    // the result.
    if (net->durWeightCount != 0) level |= VIT_LEVEL_PHONES;
    if (delayMs == VIT_DELAY_ASAP) level |= VIT_LEVEL_STATE_INDEX;
    if (level & VIT_LEVEL_STATE_LIST) level |= VIT_LEVEL_STATE_NODES;
    if (level & VIT_LEVEL_STATE_INDEX) level |= VIT_LEVEL_STATE_NODES | VIT_LEVEL_STATE_LIST;
    if ((level & VIT_LEVEL_STATE_INDEX) && net->stateCount > 65535) return nullptr;

    auto* v = static_cast<VitDecoder*>(DBCalloc(sizeof(VitDecoder)));
    v->net = net;
    v->names = static_cast<Names3**>(DBCalloc(sizeof(Names3*) * (net->modelCount ? net->modelCount : 1)));
    if (keepNames)
        for (uint16_t i = 0; i < net->modelCount; ++i) v->names[i] = names[i];
    v->pauseOutput = keepNames ? namesPauseOutput(names[0]) : -1;
    v->level = level;
    v->mode = static_cast<uint16_t>(net->netFlags & (VIT_MODE_ENTRY_PRIOR | VIT_MODE_MIN_DURATION));
    const VitTuning t = vitTuning(factor, beam, absBeam, earlyExitProb, overstayProb);
    v->factor = t.values[0];
    v->maxBeam = v->beam = t.values[1];
    v->absFloor = t.values[2];
    v->earlyExit = t.values[3];
    v->overstay = t.values[4];
    v->frameGrowth = 100;
    v->delay = VIT_NO_DELAY;
    const uint32_t S = net->stateCount ? net->stateCount : 1, B = net->bufferedCount ? net->bufferedCount : 1;
    v->score = static_cast<int16_t*>(DBCalloc(sizeof(int16_t) * S));
    v->entry = static_cast<uint16_t*>(DBCalloc(sizeof(uint16_t) * S));
    v->nextScore = static_cast<int16_t*>(DBCalloc(sizeof(int16_t) * B));
    v->nextEntry = static_cast<uint16_t*>(DBCalloc(sizeof(uint16_t) * B));
    const bool wide = (level & (VIT_LEVEL_PHONES | VIT_LEVEL_STATE_LIST)) != 0;
    v->tb = Tb_Create(100, 100, !wide);
    if (v->tb->wide) {
        v->bp32 = static_cast<uint32_t*>(DBCalloc(sizeof(uint32_t) * S));
        v->nextBp32 = static_cast<uint32_t*>(DBCalloc(sizeof(uint32_t) * S));
    } else {
        v->bp16 = static_cast<uint16_t*>(DBCalloc(sizeof(uint16_t) * S));
        v->nextBp16 = static_cast<uint16_t*>(DBCalloc(sizeof(uint16_t) * S));
    }
    // Whether thresholds exist selects the scoring scheme everywhere else: with them scores are
    // kept absolute against the thresholds, without them each frame is normalised to its best
    // state.
    if (net->thresholdCount != 0) v->thresholds = DBDup(net->entryThresholds, net->thresholdCount);
    v->needed = static_cast<uint8_t*>(DBCalloc(net->outputCount ? net->outputCount : 1));
    v->scores = static_cast<int16_t*>(DBCalloc(sizeof(int16_t) * (net->outputCount ? net->outputCount : 1)));
    v->lockout = static_cast<uint32_t*>(DBCalloc(sizeof(uint32_t) * (net->wordCount ? net->wordCount : 1)));
    // The order matters: slot arrays must exist before the reset clears their entries, and the
    // delay comes last because its mode may widen back pointers that the reset has just set.
    Vit_SetMode(v, 1, (net->netFlags & NET_FLAG_SV) != 0, 0);
    Vit_Reset(v, 0);
    Vit_SetMode(v, 2, 0, delayMs);
    return v;
}

// Puts the settings into score units, with probabilities as logs and the absolute beam negated
// into a floor. A factor of 1 gives 4096, a beam of 100 gives 3200 and an early-exit probability
// of 0.5 gives -22.
VitTuning vitTuning(float factor, float beam, float absBeam, float earlyExitProb, float overstayProb) {
    VitTuning t;
    t.values[0] = vitScoreUnits(factor * 128.0);  // factor * 4096 = (factor * 128) * 32
    t.values[1] = vitScoreUnits(beam);
    t.values[2] = static_cast<int16_t>(-vitScoreUnits(absBeam));
    t.values[3] = vitScoreUnits(log(earlyExitProb));
    t.values[4] = vitScoreUnits(log(overstayProb));
    return t;
}

// Undoes the scaling of vitTuning, because initFastSearch applies it again: a stored beam of 3200
// goes in as 100.0 and comes out as 3200.
VitDecoder* vitFromTuning(SearchNetwork* net, Names3** names, const VitTuning& t, uint16_t level, uint16_t delayMs) {
    return initFastSearch(net, names, t.values[0] / 4096.0f, t.values[1] / 32.0f, -t.values[2] / 32.0f,
                          expf(t.values[3] / 32.0f), expf(t.values[4] / 32.0f), level, delayMs);
}

// Returns the decoder to frame 0 and drops all pending results. With `release` the per-frame
// arrays are freed too; otherwise they are kept at their grown size for the next run.
void Vit_Reset(VitDecoder* v, int release) {
    const SearchNetwork* n = v->net;
    if (release) {
        DBFree(v->garbagePerFrame);
        DBFree(v->cumulativeBest);
        v->garbagePerFrame = nullptr;
        v->cumulativeBest = nullptr;
        v->frameCapacity = 0;
    }
    Tb_Clear(v->tb, release);
    memset(v->needed, 0, n->outputCount);
    for (uint32_t k = 0; k < n->stateCount; ++k) v->entry[k] = VIT_INACTIVE;
    for (uint32_t k = 0; k < n->bufferedCount; ++k) v->nextEntry[k] = VIT_INACTIVE;
    const bool th = v->thresholds != nullptr;
    // With thresholds, all starting paths share one root node at frame 0; without them they start
    // with the empty marker.
    uint32_t root = bpNone(v);
    if (th) root = Tb_Add(v->tb, TB_ROOT_LABEL, 0, bpNone(v), 0, TB_WORD, nullptr);
    for (uint16_t j = 0; j < n->entryCount; ++j) {
        uint32_t e = n->entryStates[j];
        v->entry[e] = 0;
        // With thresholds an entry state begins with no score, and the frame step raises it to its
        // threshold; otherwise it begins at 0.
        v->score[e] = th ? VIT_NO_SCORE : 0;
        if (slots(v)) v->postSum[e] = 0, v->postCount[e] = 0;
        if (isBuffered(v, e)) {
            v->nextScore[e] = VIT_NO_SCORE;
            v->nextEntry[e] = 0;
        }
        setBp(v, e, root);
        if (isBuffered(v, e)) setBp(v, e, root, true);
    }
    // Done after all entry states are live, so that seeding cannot overwrite one of them. Frame 1
    // is the earliest at which a path can leave a state scored in frame 0.
    for (uint16_t j = 0; j < n->entryCount; ++j) Vit_SeedSuccessors(v, n->entryStates[j], 1, VIT_NO_SCORE);
    // Marks the outputs whose scores the first step will read for live or waiting states.
    for (uint32_t k = 0; k < n->stateCount; ++k)
        if (v->entry[k] != VIT_INACTIVE || (isBuffered(v, k) && v->nextEntry[k] != VIT_INACTIVE))
            v->needed[desc(v, k).outputId] = 1;
    v->prevBest = VIT_NO_SCORE;
    v->beam = v->maxBeam;
    v->frame = 0;
    v->frameBase = 0;
    if (!th && v->cumulativeBest == nullptr) {
        if (v->frameCapacity == 0) v->frameCapacity = v->frameGrowth;
        v->garbagePerFrame = static_cast<int16_t*>(DBCalloc(sizeof(int16_t) * v->frameCapacity));
        v->cumulativeBest = static_cast<int32_t*>(DBCalloc(sizeof(int32_t) * v->frameCapacity));
    }
    v->pendingCountdown = 0;
    freeLists(v->pending, 3);
    for (uint16_t w = 0; w < n->wordCount; ++w) v->lockout[w] = 0;
    if (v->slotCountdown != nullptr) {
        for (uint16_t f = 0; f < n->finalCount; ++f) v->slotCountdown[f] = 0;
        freeLists(v->slotLists, 3 * n->finalCount);
    }
}

void Vit_Free(VitDecoder* v) {
    if (v == nullptr) return;
    // Switching the slots off releases their lists and arrays, so these do not appear in the list
    // below.
    Vit_SetMode(v, 1, 0, 0);
    freeLists(v->pending, 3);
    Tb_Free(v->tb);
    // For the names only the pointer array is freed, not the objects it points to.
    for (void* p : {static_cast<void*>(v->names), static_cast<void*>(v->score), static_cast<void*>(v->entry),
                    static_cast<void*>(v->bp16), static_cast<void*>(v->bp32), static_cast<void*>(v->nextScore),
                    static_cast<void*>(v->nextEntry), static_cast<void*>(v->nextBp16), static_cast<void*>(v->nextBp32),
                    static_cast<void*>(v->needed), static_cast<void*>(v->scores), static_cast<void*>(v->thresholds),
                    static_cast<void*>(v->garbagePerFrame), static_cast<void*>(v->cumulativeBest),
                    static_cast<void*>(v->lockout), static_cast<void*>(v->lookAhead)})
        DBFree(p);
    DBFree(v);
}

namespace {

// Moves all stored frame numbers down before the 16-bit counter reaches the inactive marker. The
// shift s is the oldest frame still in use, but at least 0x7FFF, so that room is won even when
// something very old is held; frames before s become 0. If the oldest is 0x1000, s is 0x7FFF and
// the counter restarts at 0x7FFF.
void rebase(VitDecoder* v) {
    const SearchNetwork* n = v->net;
    TbStore* tb = v->tb;
    uint32_t s = 0xFFFF;
    for (uint32_t k = 0; k < n->stateCount; ++k) s = v->entry[k] < s ? v->entry[k] : s;
    for (uint32_t k = 0; k < n->bufferedCount; ++k) s = v->nextEntry[k] < s ? v->nextEntry[k] : s;
    for (uint32_t i = 0; i < tb->capacity; ++i)
        if (!Tb_IsFree(tb, i) && tb->frame[i] < s) s = tb->frame[i];
    // The pending word list holds the shift back so its first start stays exact. Slot lists do
    // not, so their old frames may be cut to 0.
    if (v->pending[0] != nullptr && v->pending[0]->count != 0 && v->pending[0]->startFrame[0] < s)
        s = v->pending[0]->startFrame[0];
    if (s <= 0x7FFE) s = 0x7FFF;
    v->frame = static_cast<uint16_t>(s > 0xFFFD ? 0 : 0xFFFE - s);
    auto shift = [s](uint16_t x) { return static_cast<uint16_t>(x > s ? x - s : 0); };
    for (uint32_t k = 0; k < n->stateCount; ++k)
        if (v->entry[k] != VIT_INACTIVE) v->entry[k] = shift(v->entry[k]);
    for (uint32_t k = 0; k < n->bufferedCount; ++k)
        if (v->nextEntry[k] != VIT_INACTIVE) v->nextEntry[k] = shift(v->nextEntry[k]);
    for (uint32_t i = 0; i < tb->capacity; ++i)
        if (!Tb_IsFree(tb, i)) tb->frame[i] = shift(tb->frame[i]);
    for (AlignmentList* l : v->pending) Vit_RebaseList(l, s);
    if (v->slotLists != nullptr)
        for (uint32_t i = 0; i < 3u * n->finalCount; ++i) Vit_RebaseList(v->slotLists[i], s);
    // frameBase gathers the shifts, so frameBase plus a frame number still gives the position
    // since the reset.
    v->frameBase += s;
}

// Whether p's descriptor wins a tie against c's.
bool winsTie(const SearchDescriptor& p, const SearchDescriptor& c) {
    // A full tie returns false, which leaves the current choice in place and makes the result
    // independent of chance.
    if (p.maxDuration != c.maxDuration) return p.maxDuration < c.maxDuration;
    if (p.outputId != c.outputId) return p.outputId < c.outputId;
    return p.minDuration < c.minDuration;
}

}  // namespace

// Advances all live states by one frame from v->scores. Each state picks the best of staying,
// coming from a predecessor or starting anew, is pruned or scored, and records a traceback node
// when the path moved. Buffered results are then committed, unused nodes released, and the needed
// outputs and the beam set for the next frame.
void Vit_Step(VitDecoder* v) {
    const SearchNetwork* n = v->net;
    if (v->frame == 0xFFFE) rebase(v);
    const uint16_t t = v->frame;
    const uint16_t next = static_cast<uint16_t>(t + 1);
    // Acoustic scores carry 1024 units per 1.0, and the shift by 5 brings them to the 32 units
    // used by path scores.
    const int32_t g = v->scores[n->outputCount - 3] >> 5;
    const bool th = v->thresholds != nullptr;
    const bool prior = (n->netFlags & NET_FLAG_ENTRY_PRIOR) != 0;
    const bool slot = slots(v);
    if (!th) {
        if (t >= v->frameCapacity) {
            uint32_t grown = v->frameCapacity + v->frameGrowth;
            v->garbagePerFrame = static_cast<int16_t*>(DBRealloc(v->garbagePerFrame, sizeof(int16_t) * grown));
            v->cumulativeBest = static_cast<int32_t*>(DBRealloc(v->cumulativeBest, sizeof(int32_t) * grown));
            v->frameCapacity = grown;
        }
        v->garbagePerFrame[t] = static_cast<int16_t>(g);
    }
    uint32_t root = 0;
    bool rootMade = false;
    // Makes the root node on first use, so a frame adds at most one and all paths starting in it
    // share it.
    auto rootNode = [&]() {
        if (!rootMade) {
            TbBackPointers o = owner(v);
            root = Tb_Add(v->tb, TB_ROOT_LABEL, t, bpNone(v), 0, TB_WORD, &o);
            rootMade = true;
        }
        return root;
    };
    // Without entry priors a new start is offered before the state loop: an entry state that is
    // idle or below its threshold restarts there. It writes the current arrays even for a buffered
    // state, since the loop reads them in this same frame.
    if (th && !prior) {
        for (uint16_t j = 0; j < n->entryCount; ++j) {
            uint32_t e = n->entryStates[j];
            if (v->entry[e] > t || v->score[e] < v->thresholds[j]) {
                Vit_SeedSuccessors(v, e, next, VIT_NO_SCORE);
                v->entry[e] = t;
                v->score[e] = v->thresholds[j];
                setBp(v, e, rootNode());
            }
        }
    }
    // The beam is measured from m. Without thresholds the last frame's scores were shifted so that
    // the best is 0, and so m is 0.
    const int32_t m = th ? v->prevBest : 0;
    const int32_t r = th ? g : 0;
    int32_t best = VIT_NO_SCORE;
    // Walks the entry states from last to first while k rises, which relies on entryStates being
    // in descending order.
    int l = static_cast<int>(n->entryCount) - 1;
    const int32_t beam = v->beam;
    auto active = [&](uint32_t p) { return p < n->stateCount && v->entry[p] <= t; };
    auto acoustic = [&](uint32_t k) { return static_cast<int32_t>(v->scores[desc(v, k).outputId] >> 5); };
    // Only states flagged NET_SV_STATE add to the posterior sum and count, and the score is turned
    // back from a log by exp.
    auto posterior = [&](uint32_t k, double* ps, int16_t* pc) {
        if ((n->arcStart[k] & NET_SV_STATE) == 0) return;
        *ps += exp(v->scores[desc(v, k).outputId] / 1024.0);
        ++*pc;
    };

    for (uint32_t k = 0; k < n->stateCount; ++k) {
        if (v->entry[k] > t) continue;
        const bool buffered = isBuffered(v, k);
        const int32_t L = v->score[k];
        const int32_t d = t - v->entry[k] + 1;
        double ps = slot ? v->postSum[k] : 0;
        int16_t pc = slot ? v->postCount[k] : 0;
        // Staying is the default, so entry frame and back pointer are carried over first and
        // replaced below if another path wins.
        if (buffered) {
            v->nextEntry[k] = v->entry[k];
            setBp(v, k, getBp(v, k), true);
        }
        const SearchDescriptor& dk = desc(v, k);
        int32_t val = L;
        // A path that stays past the maximum duration pays the overstay penalty again in each
        // further frame. With thresholds, the pause output may not overstay at all and loses its
        // score.
        if (d > dk.maxDuration) {
            bool pause = v->pauseOutput >= 0 && dk.outputId == v->pauseOutput;
            val = th && pause ? VIT_NO_SCORE : L + v->overstay;
        }
        uint32_t C = k;
        forPredecessors(v, k, [&](uint32_t p) {
            if (!active(p)) return;
            const SearchDescriptor& dp = desc(v, p);
            int32_t held = t - v->entry[p] + 1;
            int32_t V = v->score[p];
            // Leaving early costs one penalty per missing frame: with a minimum of 5 and 3 frames
            // held, earlyExit is added twice.
            if (dp.minDuration > held) V += (dp.minDuration - held) * v->earlyExit;
            if (!prior) V += dp.cost;
            const SearchDescriptor& dc = C == ROOT ? dk : desc(v, C);
            if (V > val || (V == val && winsTie(dp, dc))) {
                val = V;
                C = p;
                if (slot) ps = v->postSum[p], pc = v->postCount[p];
            }
        });
        bool skipPrune = false;
        // With priors the new start competes here, after the predecessors. Entry states skip
        // pruning, so they stay live and l keeps in step with k.
        if (th && prior && l >= 0 && n->entryStates[l] == k) {
            if (val < v->thresholds[l]) {
                val = v->thresholds[l];
                C = ROOT;
                ps = 0;
                pc = 0;
            }
            --l;
            skipPrune = true;
        }
        // With priors the frame's acoustic score is added before pruning, so the beam sees it;
        // without priors it is added further down, after pruning.
        if (prior) {
            val += acoustic(k) - dk.cost;
            if (slot) posterior(k, &ps, &pc);
        }
        if (!skipPrune) {
            // Uses the old entry frame, so a state held for more than 2000 frames is dropped even
            // if a predecessor has just won.
            if (t - v->entry[k] > 2000) {
                (buffered ? v->nextEntry : v->entry)[k] = VIT_INACTIVE;
                continue;
            }
            const bool floors = n->floorCount != 0;
            if (val - m < -beam || val < v->absFloor || (floors && val < n->stateFloors[k])) {
                // Successors are seeded only when a path enters a state, not while it stays there.
                // A pruned state with a predecessor still inside the limits is therefore left
                // waiting, or that predecessor could no longer move into it.
                bool hope = false;
                forPredecessors(v, k, [&](uint32_t p) {
                    if (p >= n->stateCount || v->entry[p] == VIT_INACTIVE) return;
                    int32_t s = v->score[p];
                    if (s - m >= -beam && s >= v->absFloor && (!floors || s >= n->stateFloors[p])) hope = true;
                });
                if (hope) Vit_Activate(v, k, next, VIT_NO_SCORE);
                else (buffered ? v->nextEntry : v->entry)[k] = VIT_INACTIVE;
                continue;
            }
        }
        if (!prior) {
            // With thresholds r is the frame's garbage score, so paths gain only by what they
            // score above it.
            val += acoustic(k) - r;
            if (!th && slot) posterior(k, &ps, &pc);
        }
        // The entry frame is set to the next frame, so held times count frames already scored:
        // entered in frame 9, the state stores 10, and frame 12 sees 12 - 10 + 1 = 3.
        if (C != k) {
            (buffered ? v->nextEntry : v->entry)[k] = next;
            uint32_t b;
            if (C == ROOT) {
                b = rootNode();
            } else {
                // Extends the predecessor's chain: first the state node if requested, then the
                // labels on its way out, each linked to the one before.
                b = getBp(v, C);
                const int16_t sc = v->score[C];
                if (v->level & VIT_LEVEL_STATE_NODES) {
                    TbBackPointers o = owner(v);
                    uint16_t label = (v->level & VIT_LEVEL_STATE_INDEX) ? static_cast<uint16_t>(C) : desc(v, C).outputId;
                    b = Tb_Add(v->tb, label, t, b, sc, TB_STATE, &o);
                }
                forSuccessorEntries(v, C, [&](uint32_t e) {
                    if (e < n->stateCount) return;
                    // Entries above the states are labels, words first and phones after them. With
                    // 100 states and 3 words, entry 101 is word label 1 and entry 104 is phone
                    // label 4.
                    uint32_t label = e - n->stateCount;
                    int kind = label < n->wordCount ? TB_WORD : TB_PHONE;
                    if (kind == TB_PHONE && (v->level & VIT_LEVEL_PHONES) == 0) return;
                    TbBackPointers o = owner(v);
                    b = Tb_Add(v->tb, static_cast<uint16_t>(label), t, b, sc, kind, &o);
                });
            }
            setBp(v, k, b, buffered);
            Vit_SeedSuccessors(v, k, next, VIT_NO_SCORE);
        }
        const int16_t stored = clamp16(val);
        if (stored > best) best = stored;
        (buffered ? v->nextScore : v->score)[k] = stored;
        if (slot) {
            (buffered ? v->nextPostSum : v->postSum)[k] = ps;
            (buffered ? v->nextPostCount : v->postCount)[k] = pc;
        }
    }

    // Threshold mode keeps raw scores so they stay comparable with the thresholds; otherwise the
    // best is subtracted below and remembered in cumulativeBest.
    const int32_t norm = th ? 0 : best;
    memset(v->needed, 0, n->outputCount);
    // Mark and sweep: all nodes count as free until the chains of the live states are marked
    // again. No node may be added between here and the end of that marking.
    Tb_MarkAllFree(v->tb);
    // Commits the buffered states before the loop below, which reads scores and back pointers from
    // the current arrays only.
    for (uint32_t k = 0; k < n->bufferedCount; ++k) {
        v->entry[k] = v->nextEntry[k];
        if (v->entry[k] == VIT_INACTIVE) continue;
        setBp(v, k, getBp(v, k, true));
        v->score[k] = v->nextScore[k];
        if (slot) v->postSum[k] = v->nextPostSum[k], v->postCount[k] = v->nextPostCount[k];
    }
    uint32_t activeCount = 0;
    for (uint32_t k = 0; k < n->stateCount; ++k) {
        if (v->entry[k] == VIT_INACTIVE) continue;
        Tb_MarkChain(v->tb, getBp(v, k));
        v->score[k] = clamp16(v->score[k] - norm);
        v->needed[desc(v, k).outputId] = 1;
        ++activeCount;
    }
    v->beam = Vit_AdaptBeam(v->beam, v->maxBeam, activeCount, n->stateCount, v->factor);
    // Keeps the running sum of what normalisation removed, so the full score of a path up to frame
    // t can be restored.
    if (!th) v->cumulativeBest[t] = best + (t > 0 ? v->cumulativeBest[t - 1] : 0);
    v->prevBest = static_cast<int16_t>(best);
    v->frame = next;
}

namespace {

// q is the number of live states in sixteenths of the target, so 16 is on target. Too many live
// states shrink the beam and too few widen it: q = 40 scales by about 0.8, turning 320 into 256,
// while q below 3 doubles it.
int32_t adaptBeam(int32_t b, int32_t q) {
    if (q > 80) return b >> 1;
    if (q >= 33) return (b * 3277) >> 12;
    if (q >= 21) return (b * 3686) >> 12;
    if (q >= 17) return ((b * 131072) / (q + 16)) >> 12;
    if (q == 16) return b;
    if (q >= 13) return (b >> 1) + (((b * 32768) / q) >> 12);
    if (q >= 8) return (b * 4506) >> 12;
    if (q >= 3) return (b * 5) >> 2;
    return b * 2;
}

}  // namespace

// The target is factor / 4096 of all states, at least 1 to keep the division valid. With 400
// states and factor 1024 it is 100, so 250 live states give q = 40.
int16_t Vit_AdaptBeam(int16_t beam, int16_t maxBeam, uint32_t activeCount, uint32_t stateCount, int16_t factor) {
    int32_t target = static_cast<int32_t>((static_cast<int64_t>(stateCount) * factor) >> 12);
    if (target == 0) target = 1;
    int32_t q = static_cast<int32_t>((static_cast<int64_t>(activeCount) * 4096 / target) >> 8);
    int32_t nb = adaptBeam(beam, q);
    // The lower limit is applied first, so a maxBeam below 80 still wins.
    if (nb < 80) nb = 80;
    if (nb > maxBeam) nb = maxBeam;
    return static_cast<int16_t>(nb);
}

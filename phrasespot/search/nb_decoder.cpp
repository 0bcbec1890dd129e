/*
 * Runs a frame-by-frame Viterbi search in which a network state can hold several tokens, one per
 * word history, so that competing word sequences survive to the end. Nb_Reset seeds the entry
 * states and flags in needed the outputs to score; scores must be filled before each Nb_Step. A
 * step merges a state's own tokens with those of its predecessors and adds trace-back nodes only
 * for arrivals that survive. Stored scores are relative to the best of the previous frame;
 * cumulativeBest keeps the subtracted total, which Nb_Result adds back when it reads a result from
 * the final states.
 */
#include "nb_decoder.h"

#include <math.h>
#include <string.h>

#include <initializer_list>

#include "../support/ps_support.h"
#include "vit_decoder.h"
#include "vit_result.h"

namespace {

constexpr uint16_t NB_INACTIVE = 0xFFFF;  // an entry frame that ends the filled tokens

// A token that may occupy the state in this frame. For a staying token bp is its present
// back-pointer; for an arriving one it is none, and extend makes the real one after the merge.
struct Candidate {
    int32_t score;
    uint32_t source;  // state the token comes from
    uint16_t token;
    uint16_t key;
    uint16_t entry;
    uint32_t bp;
    bool own;         // the token stays in its state
};

// At most N candidates per state and frame, one per word history.
struct MergeList {
    Candidate c[NB_MAX_TOKENS];
    // While there is room, writeAt is the first empty slot and worst is INT32_MIN. Once the list
    // is full, writeAt is the slot with the lowest score and worst is that score. dropBelow does
    // not maintain either, so no insert may follow it.
    uint32_t filled = 0, capacity = 0, writeAt = 0;
    int32_t worst = INT32_MIN;

    void recomputeWorst() {
        writeAt = 0;
        worst = c[0].score;
        for (uint32_t i = 1; i < filled; ++i)
            if (c[i].score < worst) worst = c[i].score, writeAt = i;
    }
    void insert(const Candidate& x) {
        // A full list can refuse at once even a key it holds, since that entry scores at least
        // worst. On equal scores the earlier candidate stays, and Nb_Step offers the state's own
        // tokens first.
        if (filled == capacity && x.score <= worst) return;
        // With two slots, key 5 at -40 and key 9 at -70, a new key 9 at -60 replaces the -70 entry
        // and worst becomes -60. Key 7 at -50 then takes that slot and worst becomes -50.
        for (uint32_t i = 0; i < filled; ++i) {
            if (c[i].key != x.key) continue;
            if (c[i].score < x.score) {
                c[i] = x;
                if (filled == capacity && i == writeAt) recomputeWorst();
            }
            return;
        }
        c[writeAt] = x;
        if (filled < capacity) ++filled;
        if (filled < capacity) {
            writeAt = filled;
            worst = INT32_MIN;
        } else {
            recomputeWorst();
        }
    }
    void dropBelow(int32_t floor) {
        for (uint32_t i = 0; i < filled;) {
            // The last entry fills the hole and is tested next, because i does not move. Tokens
            // are left in no score order, so slot 0 of a state need not be its best.
            if (c[i].score < floor) c[i] = c[--filled];
            else ++i;
        }
    }
};

// The store's form decides which pair of back-pointer arrays is in use; the two must change
// together.
bool wide(const NbDecoder* d) { return d->store.tb->wide != 0; }
uint32_t none(const NbDecoder* d) { return wide(d) ? TB_NONE32 : TB_NONE16; }
// States below bufferedCount come first and have next-frame copies of their fields. The others are
// overwritten at their turn in Nb_Step, so a successor visited later in the same pass would read
// the new tokens.
bool buffered(const NbDecoder* d, uint32_t k) { return k < d->net->bufferedCount; }
const SearchDescriptor& desc(const NbDecoder* d, uint32_t k) { return d->net->descriptors[d->net->stateDesc[k]]; }

uint32_t getBp(const NbDecoder* d, uint32_t at, bool next = false) {
    if (wide(d)) return (next ? d->nextBp32 : d->bp32)[at];
    return (next ? d->nextBp16 : d->bp16)[at];
}

void setBp(NbDecoder* d, uint32_t at, uint32_t value, bool next = false) {
    if (wide(d)) (next ? d->nextBp32 : d->bp32)[at] = value;
    else (next ? d->nextBp16 : d->bp16)[at] = static_cast<uint16_t>(value);
}

// The range is symmetric: -40000 becomes -32767, never -32768.
int16_t clamp16(int32_t x) { return static_cast<int16_t>(x < -32767 ? -32767 : x > 32767 ? 32767 : x); }

uint16_t nodeKey(const NbDecoder* d, uint32_t node) {
    // A none value lies outside the store and gives 0, the key of an empty word history.
    return node < d->store.keyCapacity && node < d->store.tb->capacity ? d->store.key[node] : 0;
}

// 16-bit back-pointers become 32-bit ones: a node index stays, anything else is none.
void widenBackPointers(uint16_t** narrow, uint32_t** wideArray, uint32_t count) {
    auto* w = static_cast<uint32_t*>(DBMalloc(sizeof(uint32_t) * count));
    for (uint32_t i = 0; i < count; ++i) w[i] = (*narrow)[i] < TB_NONE16 ? (*narrow)[i] : TB_NONE32;
    DBFree(*wideArray);
    *wideArray = w;
    DBFree(*narrow);
    *narrow = nullptr;
}

void allocBackPointers(NbDecoder* d, bool wideForm) {
    const uint32_t S = d->net->stateCount ? d->net->stateCount : 1, B = d->net->bufferedCount ? d->net->bufferedCount : 1;
    // The current arrays cover all states, the next-frame arrays only the buffered ones. Zeroed
    // slots mean node 0, not none, so a slot must be set before a token in it is used.
    const size_t all = size_t{S} * d->tokens, next = size_t{B} * d->tokens;
    if (wideForm) {
        d->bp32 = static_cast<uint32_t*>(DBCalloc(sizeof(uint32_t) * all));
        d->nextBp32 = static_cast<uint32_t*>(DBCalloc(sizeof(uint32_t) * next));
    } else {
        d->bp16 = static_cast<uint16_t*>(DBCalloc(sizeof(uint16_t) * all));
        d->nextBp16 = static_cast<uint16_t*>(DBCalloc(sizeof(uint16_t) * next));
    }
}

void freeBackPointers(NbDecoder* d) {
    DBFree(d->bp16);
    DBFree(d->bp32);
    DBFree(d->nextBp16);
    DBFree(d->nextBp32);
    d->bp16 = d->nextBp16 = nullptr;
    d->bp32 = d->nextBp32 = nullptr;
}

// Replaces store and back-pointers with empty ones of the given form.
void rebuildStore(NbDecoder* d, bool wideForm) {
    // Back-pointers into the old store lose their meaning here, so each caller runs Nb_Reset
    // before decoding goes on.
    Tb_Free(d->store.tb);
    DBFree(d->store.key);
    d->store.tb = Tb_Create(100, 100, !wideForm);
    d->store.key = static_cast<uint16_t*>(DBCalloc(sizeof(uint16_t) * d->store.tb->capacity));
    d->store.keyCapacity = d->store.tb->capacity;
    freeBackPointers(d);
    allocBackPointers(d, wideForm);
}

// Adds a node with its history key, keeping the key array as long as the store and the
// back-pointers in the store's form when it widens on growth.
uint32_t addNode(NbDecoder* d, uint16_t label, uint16_t frame, uint32_t parent, int16_t score, int kind) {
    TbStore* tb = d->store.tb;
    const bool wasWide = tb->wide != 0;
    // Taken before Tb_Add, because none(d) changes its value if the store widens during the call,
    // while parent is still in the old form.
    const uint32_t noParent = none(d);
    const bool hasParent = parent != noParent && parent < tb->capacity;
    const uint16_t parentKey = hasParent ? nodeKey(d, parent) : 0;
    uint32_t node = Tb_Add(tb, label, frame, parent, score, kind, nullptr);
    if (!wasWide && tb->wide) {
        // The store outgrew the 16-bit form: every token's back-pointers follow it.
        const uint32_t S = d->net->stateCount ? d->net->stateCount : 1;
        const uint32_t B = d->net->bufferedCount ? d->net->bufferedCount : 1;
        widenBackPointers(&d->bp16, &d->bp32, S * d->tokens);
        // The next-frame array is converted too, since buffered states visited earlier in this
        // step have already written tokens there.
        widenBackPointers(&d->nextBp16, &d->nextBp32, B * d->tokens);
    }
    // After a releasing reset keyCapacity is 0, so the first node added builds the whole array
    // again here.
    if (d->store.keyCapacity < tb->capacity) {
        d->store.key = static_cast<uint16_t*>(DBRealloc(d->store.key, sizeof(uint16_t) * tb->capacity));
        for (uint32_t i = d->store.keyCapacity; i < tb->capacity; ++i) d->store.key[i] = 0;
        d->store.keyCapacity = tb->capacity;
    }
    uint16_t key;
    // The key is a 16-bit hash of the word sequence. Word 4 on an empty history gives 5, and word
    // 2 after it gives 3 + 5 * 7919 = 39598. The + 1 keeps word 0 apart from no word. Phone and
    // state nodes pass their parent's key on, so they do not split histories.
    if (kind == TB_WORD) key = static_cast<uint16_t>(label + 1 + (hasParent ? parentKey * 7919 : 0));
    else key = parentKey;
    d->store.key[node] = key;
    return node;
}

// The word label that opens k's successor list, or -1.
int32_t leadingWord(const SearchNetwork* n, uint32_t k) {
    if (n->stateSuccCount[k] == NET_NO_ENTRIES || n->stateSuccCount[k] == 0) return -1;
    // A state's arcs hold its predecessors first and its successors after them.
    const uint32_t at = (n->arcStart[k] & NET_ARC_START_MASK) +
                        (n->statePredCount[k] == NET_NO_ENTRIES ? 0 : n->statePredCount[k]);
    const uint32_t e = n->arcs[at];
    // Entries below stateCount are states, then come the word labels, then the phone labels. With
    // 50 states and 10 words, entry 53 is word 3, while 60 is a phone label and gives -1.
    return e >= n->stateCount && e - n->stateCount < n->wordCount ? static_cast<int32_t>(e - n->stateCount) : -1;
}

// A waiting state is active but has no token yet: its entry slot holds a frame, while its score
// and back-pointer are stale and must not be read.
bool holding(const NbDecoder* d, uint32_t k) { return d->entry[k * d->tokens] != NB_INACTIVE && !d->waiting[k]; }

}  // namespace

namespace {

uint16_t* entryField(NbDecoder* d, uint32_t k) { return buffered(d, k) ? d->nextEntry : d->entry; }
uint8_t* waitingField(NbDecoder* d, uint32_t k) { return buffered(d, k) ? d->nextWaiting : d->waiting; }

// Inside the step: an inactive successor of k starts waiting at frame f (the next-frame
// field for a double-buffered successor); back-pointers are left alone.
void activateSuccessors(NbDecoder* d, uint32_t k, uint16_t f) {
    const uint32_t N = d->tokens;
    netForSuccessorEntries(d->net, k, [&](uint32_t s) {
        if (s >= d->net->stateCount) return;
        uint16_t* e = entryField(d, s);
        // A successor that already holds tokens or waits is left as it is; overwriting it would
        // lose its tokens.
        if (e[s * N] != NB_INACTIVE) return;
        e[s * N] = f;
        waitingField(d, s)[s] = 1;
        if (N > 1) e[s * N + 1] = NB_INACTIVE;
    });
}

// The token's back-pointer carried across the labels of the state it leaves: a state node
// at level bit 1, then a word node per word label and, at level bit 0, a phone node per
// phone label.
uint32_t extend(NbDecoder* d, uint32_t p, uint16_t token, uint16_t t) {
    const SearchNetwork* n = d->net;
    const uint32_t at = p * d->tokens + token;
    // The nodes get the score stored after the previous frame, without the exit cost or early-exit
    // penalty of this transition.
    const int16_t sc = d->score[at];
    uint32_t b = getBp(d, at);
    if (d->level & VIT_LEVEL_STATE_NODES) {
        const uint16_t label = (d->level & VIT_LEVEL_STATE_INDEX) ? static_cast<uint16_t>(p) : desc(d, p).outputId;
        b = addNode(d, label, t, b, sc, TB_STATE);
    }
    netForSuccessorEntries(n, p, [&](uint32_t e) {
        if (e < n->stateCount) return;
        const uint32_t label = e - n->stateCount;
        const int kind = label < n->wordCount ? TB_WORD : TB_PHONE;
        if (kind == TB_PHONE && (d->level & VIT_LEVEL_PHONES) == 0) return;
        // Each node becomes the parent of the next, so labels are chained in arc order. A phone
        // keeps its number after the words: with 10 words the first phone is label 10.
        b = addNode(d, static_cast<uint16_t>(label), t, b, sc, kind);
    });
    return b;
}

int32_t cumulativeBefore(const NbDecoder* d) {
    // Added to a stored relative score, this gives the absolute one. Before the first step nothing
    // has been subtracted, hence 0.
    return d->cumulativeBest != nullptr && d->frame > 0 ? d->cumulativeBest[d->frame - 1] : 0;
}

}  // namespace

// Returns null for a missing or rejected network, too many tokens, or a model whose names are
// missing or have another checksum. These tests come before the first allocation, so there is
// nothing to free on failure.
NbDecoder* Nb_Create(SearchNetwork* net, Names3** names, float factor, float beam, float earlyExitProb,
                     float overstayProb, uint16_t level, uint16_t tokens) {
    if (net == nullptr || searchCheck(net) != nullptr) return nullptr;
    if (tokens == 0) tokens = 1;
    if (tokens > NB_MAX_TOKENS) return nullptr;
    for (uint16_t i = 0; i < net->modelCount; ++i)
        if (names == nullptr || names[i] == nullptr || NamesChecksum(names[i]) != static_cast<uint32_t>(net->modelChecksum[i]))
            return nullptr;
    // A state list is read from state nodes, so asking for the list turns on the nodes.
    if (level & VIT_LEVEL_STATE_LIST) level |= VIT_LEVEL_STATE_NODES;
    auto* d = static_cast<NbDecoder*>(DBCalloc(sizeof(NbDecoder)));
    d->net = net;
    // The pointer table is the decoder's own copy. The network and the Names3 objects are
    // borrowed, not freed by Nb_Free, and must outlive the decoder.
    d->names = static_cast<Names3**>(DBCalloc(sizeof(Names3*) * (net->modelCount ? net->modelCount : 1)));
    for (uint16_t i = 0; i < net->modelCount; ++i) d->names[i] = names[i];
    d->factor = vitScoreUnits(factor * 128.0);  // factor * 4096
    d->maxBeam = d->beam = vitScoreUnits(beam);
    // Probabilities below one have negative logarithms, so Nb_Step adds these values as penalties.
    d->earlyExit = vitScoreUnits(log(earlyExitProb));
    d->overstay = vitScoreUnits(log(overstayProb));
    d->level = level;
    d->tokens = tokens;
    d->frameGrowth = 100;
    const size_t S = net->stateCount ? net->stateCount : 1, B = net->bufferedCount ? net->bufferedCount : 1;
    d->score = static_cast<int16_t*>(DBCalloc(sizeof(int16_t) * S * tokens));
    d->entry = static_cast<uint16_t*>(DBCalloc(sizeof(uint16_t) * S * tokens));
    d->nextScore = static_cast<int16_t*>(DBCalloc(sizeof(int16_t) * B * tokens));
    d->nextEntry = static_cast<uint16_t*>(DBCalloc(sizeof(uint16_t) * B * tokens));
    d->waiting = static_cast<uint8_t*>(DBCalloc(S));
    d->nextWaiting = static_cast<uint8_t*>(DBCalloc(B));
    // Phone and state lists add many more nodes, so those levels start in the wide form; the
    // others start narrow and widen in addNode when the store outgrows it.
    rebuildStore(d, (level & (VIT_LEVEL_PHONES | VIT_LEVEL_STATE_LIST)) != 0);
    d->needed = static_cast<uint8_t*>(DBCalloc(net->outputCount ? net->outputCount : 1));
    d->scores = static_cast<int16_t*>(DBCalloc(sizeof(int16_t) * (net->outputCount ? net->outputCount : 1)));
    Nb_Reset(d, 0);
    return d;
}

void Nb_Reset(NbDecoder* d, int release) {
    const SearchNetwork* n = d->net;
    const uint32_t N = d->tokens;
    if (release) {
        DBFree(d->garbagePerFrame);
        DBFree(d->cumulativeBest);
        d->garbagePerFrame = nullptr;
        d->cumulativeBest = nullptr;
        d->frameCapacity = 0;
    }
    Tb_Clear(d->store.tb, release);
    if (release) {
        DBFree(d->store.key);
        d->store.key = nullptr;
        d->store.keyCapacity = 0;
    }
    memset(d->needed, 0, n->outputCount);
    for (uint32_t i = 0; i < n->stateCount * N; ++i) d->entry[i] = NB_INACTIVE;
    memset(d->waiting, 0, n->stateCount);
    memset(d->nextWaiting, 0, n->bufferedCount);
    for (uint32_t i = 0; i < n->bufferedCount * N; ++i) {
        d->nextEntry[i] = NB_INACTIVE;
        d->nextScore[i] = VIT_NO_SCORE;
    }
    // An entry state starts with one token of score 0 and no history. It is not waiting, so the
    // first step can pass the token on.
    for (uint16_t j = 0; j < n->entryCount; ++j) {
        const uint32_t e = n->entryStates[j];
        d->entry[e * N] = 0;
        d->score[e * N] = 0;
        for (uint32_t l = 0; l < N; ++l) setBp(d, e * N + l, none(d));
        if (buffered(d, e)) {
            d->nextEntry[e * N] = 0;
            for (uint32_t l = 0; l < N; ++l) setBp(d, e * N + l, none(d), true);
        }
    }
    // A second loop, because an entry state may also be a successor of another one. With all entry
    // states already active, the test below skips it instead of marking it as waiting.
    for (uint16_t j = 0; j < n->entryCount; ++j)
        netForSuccessorEntries(n, n->entryStates[j], [&](uint32_t s) {
            if (s >= n->stateCount || d->entry[s * N] != NB_INACTIVE) return;
            d->entry[s * N] = 0;  // waiting from frame 0
            d->waiting[s] = 1;
            if (N > 1) d->entry[s * N + 1] = NB_INACTIVE;
            setBp(d, s * N, none(d));
            if (buffered(d, s)) {
                d->nextEntry[s * N] = 0;
                d->nextWaiting[s] = 1;
                setBp(d, s * N, none(d), true);
            }
        });
    // Waiting states count as well, since a token may reach them in the coming step and needs
    // their output's score.
    for (uint32_t k = 0; k < n->stateCount; ++k)
        if (d->entry[k * N] != NB_INACTIVE) d->needed[desc(d, k).outputId] = 1;
    d->best = VIT_NO_SCORE;
    d->beam = d->maxBeam;
    d->frame = 0;
    // Without release the grown arrays are kept with old values in them; readers stay below
    // d->frame.
    if (d->cumulativeBest == nullptr) {
        if (d->frameCapacity == 0) d->frameCapacity = d->frameGrowth;
        d->garbagePerFrame = static_cast<int16_t*>(DBCalloc(sizeof(int16_t) * d->frameCapacity));
        d->cumulativeBest = static_cast<int32_t*>(DBCalloc(sizeof(int32_t) * d->frameCapacity));
    }
}

void Nb_Free(NbDecoder* d) {
    if (d == nullptr) return;
    Tb_Free(d->store.tb);
    freeBackPointers(d);
    for (void* p : {static_cast<void*>(d->names), static_cast<void*>(d->score), static_cast<void*>(d->entry),
                    static_cast<void*>(d->nextScore), static_cast<void*>(d->nextEntry),
                    static_cast<void*>(d->waiting), static_cast<void*>(d->nextWaiting),
                    static_cast<void*>(d->store.key), static_cast<void*>(d->needed), static_cast<void*>(d->scores),
                    static_cast<void*>(d->garbagePerFrame), static_cast<void*>(d->cumulativeBest)})
        DBFree(p);
    DBFree(d);
}

void Nb_Step(NbDecoder* d) {
    const SearchNetwork* n = d->net;
    const uint16_t t = d->frame;
    // The 16-bit frame counter cannot go further, so a call at this point changes nothing.
    if (t == 0xFFFF) return;
    const uint16_t next = static_cast<uint16_t>(t + 1);
    const uint32_t N = d->tokens, S = n->stateCount;
    if (t >= d->frameCapacity) {
        const uint32_t grown = d->frameCapacity + d->frameGrowth;
        d->garbagePerFrame = static_cast<int16_t*>(DBRealloc(d->garbagePerFrame, sizeof(int16_t) * grown));
        d->cumulativeBest = static_cast<int32_t*>(DBRealloc(d->cumulativeBest, sizeof(int32_t) * grown));
        d->frameCapacity = grown;
    }
    // Output scores are 32 times finer than token scores, hence the shift. The third output from
    // the end is read whether or not needed flags it, so it must be filled for each frame, and the
    // network needs at least three outputs.
    d->garbagePerFrame[t] = static_cast<int16_t>(d->scores[n->outputCount - 3] >> 5);
    int32_t best = VIT_NO_SCORE;
    const int32_t beam = d->beam;
    for (uint32_t k = 0; k < S; ++k) {
        const uint16_t e0 = d->entry[k * N];
        // An entry frame beyond t marks a state that an earlier state activated during this same
        // pass; its turn comes in the next step.
        if (e0 == NB_INACTIVE || e0 > t) continue;
        const bool buf = buffered(d, k);
        const SearchDescriptor& dk = desc(d, k);
        MergeList m;
        m.capacity = N;
        if (!d->waiting[k])
            for (uint32_t l = 0; l < N && d->entry[k * N + l] != NB_INACTIVE; ++l) {
                const uint32_t at = k * N + l;
                int32_t s = d->score[at];
                // The penalty is added again in each further frame that the token overstays.
                if (t - d->entry[at] + 1 > dk.maxDuration) s += d->overstay;
                const uint32_t bp = getBp(d, at);
                m.insert({s, k, static_cast<uint16_t>(l), nodeKey(d, bp), d->entry[at], bp, true});
            }
        bool hope = false;
        netForPredecessors(n, k, [&](uint32_t p) {
            if (p >= S || !holding(d, p)) return;
            // A predecessor with a token is reason enough to keep this state waiting, even if the
            // beam drops all its candidates now.
            hope = true;
            const SearchDescriptor& dp = desc(d, p);
            const int32_t word = leadingWord(n, p);
            for (uint32_t l = 0; l < N && d->entry[p * N + l] != NB_INACTIVE; ++l) {
                const uint32_t at = p * N + l;
                int32_t s = d->score[at];
                // An arriving token stores t + 1 as its entry, so this counts the frames already
                // scored in p. Entering at frame 9 stores 10; leaving at frame 10 gives 1, and
                // with a minimum of 3 it costs two early-exit penalties.
                const int32_t held = t - d->entry[at] + 1;
                if (dp.minDuration > held) s += (dp.minDuration - held) * d->earlyExit;
                s += dp.cost;
                uint16_t key = nodeKey(d, getBp(d, at));
                // The same formula as in addNode: it foretells the key the token will have once
                // extend adds the word, so that arrivals compare correctly with tokens already
                // here.
                if (word >= 0) key = static_cast<uint16_t>(word + 1 + key * 7919);
                m.insert({s, p, static_cast<uint16_t>(l), key, next, none(d), false});
            }
        });
        // The best token of the previous frame stands at 0, so the floor is simply -beam. Pruning
        // comes before the acoustic score and before extend, which saves adding nodes for lost
        // candidates.
        m.dropBelow(-beam);
        uint16_t* entries = entryField(d, k);
        if (m.filled == 0) {
            // With a live predecessor the state goes on waiting; otherwise it turns inactive until
            // a predecessor is entered again.
            entries[k * N] = hope ? t : NB_INACTIVE;
            waitingField(d, k)[k] = hope ? 1 : 0;
            if (N > 1) entries[k * N + 1] = NB_INACTIVE;
            setBp(d, k * N, none(d), buf);
            continue;
        }
        bool fromOther = false;
        const int32_t acoustic = d->scores[dk.outputId] >> 5;
        // Extensions read the sources' current tokens, which the writes below (to k's own
        // tokens, or to next-frame fields) leave alone until every candidate is placed.
        uint32_t bps[NB_MAX_TOKENS];
        const bool wasWide = wide(d);
        for (uint32_t i = 0; i < m.filled; ++i) {
            const Candidate& c = m.c[i];
            if (c.own) {
                bps[i] = c.bp;
            } else {
                // Nodes are added only now, for arrivals that survived both merge and beam.
                bps[i] = extend(d, c.source, c.token, t);
                fromOther = true;
            }
        }
        if (!wasWide && wide(d))  // an extension widened the store: no parent is now the wide none
            for (uint32_t i = 0; i < m.filled; ++i)
                if (m.c[i].own && bps[i] >= TB_NONE16) bps[i] = TB_NONE32;
        for (uint32_t i = 0; i < m.filled; ++i) {
            const int16_t s = clamp16(m.c[i].score + acoustic);
            if (s > best) best = s;
            (buf ? d->nextScore : d->score)[k * N + i] = s;
            entries[k * N + i] = m.c[i].entry;
            waitingField(d, k)[k] = 0;
            setBp(d, k * N + i, bps[i], buf);
        }
        if (m.filled < N) entries[k * N + m.filled] = NB_INACTIVE;
        // Needed only on an arrival. While tokens merely stay, the successors were activated
        // earlier and hope keeps them waiting.
        if (fromOther) activateSuccessors(d, k, next);
    }

    memset(d->needed, 0, n->outputCount);
    // Marking starts afresh: all nodes count as free until the loop below marks the chains of live
    // tokens. The buffered states must be copied back first, as their new back-pointers are read
    // from the current arrays.
    Tb_MarkAllFree(d->store.tb);
    for (uint32_t k = 0; k < n->bufferedCount; ++k) {
        d->entry[k * N] = d->nextEntry[k * N];
        d->waiting[k] = d->nextWaiting[k];
        if (!holding(d, k)) continue;
        for (uint32_t l = 0; l < N; ++l) {
            const uint32_t at = k * N + l;
            d->entry[at] = d->nextEntry[at];
            // The end mark is copied before leaving; the slots behind it keep old values that are
            // not read.
            if (d->entry[at] == NB_INACTIVE) break;
            setBp(d, at, getBp(d, at, true));
            d->score[at] = d->nextScore[at];
        }
    }
    uint32_t activeCount = 0;
    for (uint32_t k = 0; k < S; ++k) {
        if (d->entry[k * N] == NB_INACTIVE) continue;
        ++activeCount;
        d->needed[desc(d, k).outputId] = 1;
        if (!holding(d, k)) continue;
        for (uint32_t l = 0; l < N && d->entry[k * N + l] != NB_INACTIVE; ++l) {
            Tb_MarkChain(d->store.tb, getBp(d, k * N + l));
            // The best token moves to 0, which keeps scores within 16 bits over long input. With a
            // best of -120, a token at -300 becomes -180.
            d->score[k * N + l] = clamp16(d->score[k * N + l] - best);
        }
    }
    // The new width applies from the next frame. Waiting states are part of activeCount.
    d->beam = Vit_AdaptBeam(d->beam, d->maxBeam, activeCount, S, d->factor);
    d->best = static_cast<int16_t>(best);
    d->cumulativeBest[t] = best + (t > 0 ? d->cumulativeBest[t - 1] : 0);
    d->frame = next;
}

int Nb_Result(NbDecoder* d, AlignmentList** words, AlignmentList** phones, AlignmentList** states, int32_t* score,
              int32_t* confidence, int garbageMode) {
    const SearchNetwork* n = d->net;
    const uint32_t N = d->tokens;
    for (AlignmentList** out : {words, phones, states})
        if (out != nullptr) *out = nullptr;
    const int32_t s = *score;
    // A negative *score asks for the next result below it. With -5000 accumulated, -5200 gives a
    // limit of -200: a token at -200 is passed over and one at -260 is returned as -5260.
    const int32_t limit = s >= 0 ? 2048 : static_cast<int16_t>(s - cumulativeBefore(d));
    int32_t best = VIT_NO_SCORE;
    int64_t winner = -1;
    uint32_t winnerState = 0;
    uint16_t bestWord = 0, bestPhone = TB_NOT_WANTED;
    for (uint16_t i = 0; i < n->finalCount; ++i) {
        const uint32_t f = n->finalStates[i];
        uint16_t word, phone;
        if (!holding(d, f) || !vitresult::finalLabels(n, f, &word, &phone)) continue;
        for (uint32_t l = 0; l < N && d->entry[f * N + l] != NB_INACTIVE; ++l) {
            const int32_t sc = d->score[f * N + l];
            if (sc < limit && sc > best) {
                best = sc;
                winner = f * N + l;
                winnerState = f;
                bestWord = word;
                bestPhone = phone;
            }
        }
    }
    // Without a match the lists stay null and *score keeps its input value.
    if (winner < 0) return 0;
    // 2049 lies above the limit of 2048, so later calls pass over this token.
    if (s == 0) d->score[winner] = 2049;
    const int32_t absolute = best + cumulativeBefore(d);
    *score = absolute;
    uint16_t ids[TB_KINDS] = {TB_NOT_WANTED, TB_NOT_WANTED, TB_NOT_WANTED, TB_NOT_WANTED};
    // Label nodes are added only when a token leaves a state, so the final state's own labels are
    // not in the chain yet and are handed to Tb_Extract separately.
    if (words != nullptr) ids[TB_WORD] = bestWord;
    if (phones != nullptr && (d->level & VIT_LEVEL_PHONES)) ids[TB_PHONE] = bestPhone == TB_NOT_WANTED ? 0 : bestPhone;
    const bool named = n->modelCount != 0 && d->names[0] != nullptr;
    if (states != nullptr && named && (d->level & VIT_LEVEL_STATE_LIST))
        ids[TB_STATE] = n->descriptors[n->stateDesc[winnerState]].outputId;
    // The first segment starts at the first frame with a nonzero running total; if there is none,
    // at the current frame.
    uint16_t firstStart = d->frame;
    for (uint16_t i = 0; i < d->frame; ++i)
        if (d->cumulativeBest[i] != 0) {
            firstStart = i;
            break;
        }
    AlignmentList* lists[TB_KINDS];
    const uint32_t count = Tb_Extract(d->store.tb, getBp(d, static_cast<uint32_t>(winner)), ids, lists, firstStart,
                                      d->frame, d->cumulativeBest, best);
    AlignmentList_Free(lists[3]);
    vitresult::nameSegments(n, d->names, lists[TB_WORD], lists[TB_PHONE], lists[TB_STATE], false);
    vitresult::finishResult(lists, words, phones, states, absolute, confidence, garbageMode, d->garbagePerFrame,
                            d->frame);
    return static_cast<int>(count);
}

int Nb_Narrow(NbDecoder* d) {
    // Only level 0 may go back to the narrow form. If the store is narrow already, decoding state
    // is kept; otherwise it is rebuilt and decoding starts again at frame 0.
    if (d->level != 0) return 0;
    if (!wide(d)) return 1;
    rebuildStore(d, false);
    Nb_Reset(d, 0);
    return 1;
}

int Nb_Widen(NbDecoder* d) {
    if (wide(d)) return 1;
    // Unlike the widening inside addNode, which carries the tokens over, this one discards them
    // and restarts.
    rebuildStore(d, true);
    Nb_Reset(d, 0);
    return 1;
}

int32_t Nb_GarbageSum(const NbDecoder* d, uint32_t a, uint32_t b) {
    // Passing d->frame limits the sum to frames already decoded.
    return vitresult::garbageSum(d->garbagePerFrame, d->frame, a, b);
}

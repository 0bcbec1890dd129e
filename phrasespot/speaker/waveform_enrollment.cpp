// Enrollment from a waveform. The search gets a runtime of its own, built from the
// settings its decoder was made with, so a recogniser bound to the same search keeps its
// state; only the network's per-state floors are lifted for the run and put back.
#include "waveform_enrollment.h"

#include <math.h>
#include <string.h>

#include <memory>
#include <vector>

#include "../search/vit_decide.h"
#include "../search/vit_decoder.h"
#include "../support/ps_support.h"
#include "android/log.h"
#include "enrollment.h"
#include "holders.h"

#define SPEAKER_LOG(...) __android_log_print(ANDROID_LOG_INFO, "QuillonSpeaker", __VA_ARGS__)

namespace {


// Lifts the network's per-state floors for as long as it lives.
class FloorsLifted {
public:
    explicit FloorsLifted(SearchNetwork* n) : n_(n), floors_(n->stateFloors), count_(n->floorCount) {
        n->stateFloors = nullptr;
        n->floorCount = 0;
    }
    ~FloorsLifted() {
        n_->stateFloors = floors_;
        n_->floorCount = count_;
    }
    FloorsLifted(const FloorsLifted&) = delete;
    FloorsLifted& operator=(const FloorsLifted&) = delete;

private:
    SearchNetwork* n_;
    int16_t* floors_;
    uint32_t count_;
};

// Rows over a block of `count` frames of `dim` values.
int16_t** RowsOver(int16_t* block, uint32_t count, uint32_t dim) {
    auto** rows = static_cast<int16_t**>(DBMalloc(sizeof(int16_t*) * (count ? count : 1)));
    rows[0] = block;
    for (uint32_t i = 1; i < count; ++i) rows[i] = block + static_cast<size_t>(i) * dim;
    return rows;
}

}  // namespace

int computeWaveFeats(featOb* frontEnd, const featObC* desc, const int16_t* samples, uint32_t count,
                     int16_t*** frames, uint32_t* frameCount, uint32_t* dimension) {
    if (frames == nullptr || frameCount == nullptr || dimension == nullptr) return 0;
    *frames = nullptr;
    *frameCount = *dimension = 0;
    std::unique_ptr<featOb, FeatDeleter> own;
    if (frontEnd == nullptr) {
        own.reset(desc != nullptr ? imfccddInit(desc) : nullptr);
        if (own == nullptr) {
            SPEAKER_LOG("Error in imfccddInit(%p)\n", static_cast<const void*>(desc));
            return 0;
        }
        frontEnd = own.get();
    }
    if (samples == nullptr && count != 0) return 0;
    int16_t* block = nullptr;
    uint32_t n = 0, dim = 0;
    if (!featWaveform(frontEnd, frontEnd->c, 0, samples, count, &block, &n, &dim)) return 0;
    *frames = RowsOver(block, n, dim);
    *frameCount = n;
    *dimension = dim;
    return 1;
}

int getFeatsFromWaveform(const featObC* desc, const int16_t* extraScores, const CnnC* net, zqvSearch* search,
                         int searchType, const int16_t* samples, uint32_t count, int16_t*** frames,
                         uint32_t* frameCount, uint32_t* dimension, AlignmentList* alignments[3],
                         uint32_t* startMs) {
    if (frames != nullptr) *frames = nullptr;
    if (frameCount != nullptr) *frameCount = 0;
    if (dimension != nullptr) *dimension = 0;
    if (startMs != nullptr) *startMs = 0;
    if (alignments != nullptr)
        for (int k = 0; k < 3; ++k) alignments[k] = nullptr;
    if (desc == nullptr) {
        SPEAKER_LOG("Error: getFeatsFromWaveform() called with NULL featObC\n");
        return 0;
    }
    if (net == nullptr) {
        SPEAKER_LOG("Error: getFeatsFromWaveform() called with NULL nnc\n");
        return 0;
    }
    if (search == nullptr) {
        SPEAKER_LOG("Error: called getFeatsFromWaveform with NULL search object\n");
        return 0;
    }
    SearchNetwork* sn = search->net;
    if (sn == nullptr) {
        SPEAKER_LOG("Error: called getFeatsFromWaveform with NULL search ROM obj.\n");
        return 0;
    }
    const int spotFlag = sn->thresholdCount != 0 ? 1 : 0;
    if (searchType != SPEAKER_SEARCH_PHRASESPOT && searchType != SPEAKER_SEARCH_STANDARD) {
        SPEAKER_LOG("Error: searchType should be %d (phrasespot) or %d (standard)\n", SPEAKER_SEARCH_PHRASESPOT,
                    SPEAKER_SEARCH_STANDARD);
        return 0;
    }
    if (searchType == SPEAKER_SEARCH_PHRASESPOT && !spotFlag) {
        SPEAKER_LOG("Error: specified 'phrasespot' search, but search flag = %d\n", spotFlag);
        return 0;
    }
    if (searchType == SPEAKER_SEARCH_STANDARD && spotFlag) {
        SPEAKER_LOG("Error: specified 'standard' search, but search flag = %d\n", spotFlag);
        return 0;
    }
    if (samples == nullptr) {
        SPEAKER_LOG("Error: getFeatsFromWaveform() called with NULL wav\n");
        return 0;
    }
    if (sn->modelCount != 1) {
        SPEAKER_LOG("Error: number of acoustic models, %d, not equal to 1\n", sn->modelCount);
        return 0;
    }
    if (count == 0) {
        SPEAKER_LOG("Warning: getFeatsFromWaveform() called with zero-length wav\n");
        return 3;
    }
    if (frames == nullptr || frameCount == nullptr || dimension == nullptr || alignments == nullptr) return 0;
    // The network writes its outputs from the model's first output on and the last three
    // entries take the extra scores: both must lie inside the score vector.
    const uint32_t first = sn->modelOutputStart != nullptr ? sn->modelOutputStart[0] : 0;
    if (sn->outputCount < 3 || first + net->numOutputs > sn->outputCount) {
        SPEAKER_LOG("Error: network has %d outputs, search has room for %d\n", net->numOutputs,
                    sn->outputCount < 3 ? 0 : sn->outputCount - 3 - first);
        return 0;
    }
    return DBCatchPanic(
        [&]() -> int {
            std::unique_ptr<VitDecoder, VitDeleter> v(
                vitFromTuning(sn, search->vit != nullptr ? search->vit->names : nullptr, search->tuning, VIT_LEVEL_PHONES | VIT_LEVEL_STATE_NODES |
                              VIT_LEVEL_STATE_LIST, static_cast<uint16_t>(sn->framePeriod * 254)));
            if (v == nullptr) {
                SPEAKER_LOG("Error in initFastSearch()\n");
                return 0;
            }
            // The phrase is found by its best path alone: no entry threshold or floor
            // may cut it short.
            for (uint16_t j = 0; j < sn->thresholdCount && v->thresholds != nullptr; ++j) v->thresholds[j] = 0;
            FloorsLifted lifted(sn);
            std::unique_ptr<CnnEval, EvalDeleter> eval(cnnInit(net));
            if (eval == nullptr) {
                SPEAKER_LOG("Error in cnnInt(%p)\n", static_cast<const void*>(net));
                return 0;
            }
            int16_t** raw = nullptr;
            uint32_t n = 0, dim = 0;
            if (!computeWaveFeats(nullptr, desc, samples, count, &raw, &n, &dim)) {
                SPEAKER_LOG("Error in getFeats()\n");
                return 0;
            }
            Rows rows(raw);
            if (dim + 1 != net->numInputs) {
                SPEAKER_LOG("Error: feature dimension %d not the same as expected value %d\n", dim,
                            net->numInputs - 1);
                return 0;
            }
            Vit_Reset(v.get(), 0);
            Lists best;
            for (uint32_t i = 0; i < n; ++i) {
                cnnEvaluate(eval.get(), rows.get()[i], v->scores + first, nullptr);
                for (int k = 0; k < 3; ++k)
                    v->scores[sn->outputCount - 3 + k] = extraScores != nullptr ? extraScores[k] : 0;
                Vit_Step(v.get());
                if (!spotFlag) continue;
                int32_t limit = 0x7FFFFFFF;
                Lists found;
                const int flags = i + 1 == n ? VIT_DECIDE_FORCE : 0;
                if (!Vit_SpotDecide(v.get(), &limit, flags, &found.l[0], &found.l[1], &found.l[2])) continue;
                if (!found.complete()) continue;
                if (best.complete() && found.l[0]->score <= best.l[0]->score) continue;
                // Lists are kept in frames of the whole waveform: the decoder may rebase.
                Lists kept;
                for (int k = 0; k < 3; ++k) kept.l[k] = alignmentCopy(found.l[k], v->frameBase);
                if (!kept.complete()) continue;
                best.clear();
                for (int k = 0; k < 3; ++k) std::swap(best.l[k], kept.l[k]);
            }
            if (!best.complete()) return 1;
            const AlignmentList* st = best.l[2];
            const uint32_t begin = st->startFrame[0], end = st->endFrame[st->count - 1];
            if (end <= begin || end > n) return 1;
            const uint32_t length = end - begin;
            memmove(rows.get()[0], rows.get()[begin], sizeof(int16_t) * static_cast<size_t>(length) * dim);
            for (AlignmentList* a : best.l)
                for (uint32_t e = 0; e < a->count; ++e) {
                    a->startFrame[e] = static_cast<uint16_t>(a->startFrame[e] > begin ? a->startFrame[e] - begin : 0);
                    a->endFrame[e] = static_cast<uint16_t>(a->endFrame[e] > begin ? a->endFrame[e] - begin : 0);
                }
            *frames = rows.release();
            *frameCount = length;
            *dimension = dim;
            for (int k = 0; k < 3; ++k) std::swap(alignments[k], best.l[k]);
            if (startMs != nullptr) *startMs = static_cast<uint32_t>(begin * sn->framePeriod);
            return 1;
        },
        0);
}

int storeFeatsFromWaveform(Speaker* s, int subjectId, const featObC* desc, const int16_t* extraScores,
                           const CnnC* net, zqvSearch* search, int searchType, const int16_t* samples,
                           uint32_t count, int16_t force) {
    if (s == nullptr) {
        SPEAKER_LOG("Error: storeFeatsFromWaveform() called with NULL spkr\n");
        return 0;
    }
    const uint16_t subject = speakerSubjectIndex(s, subjectId);
    if (subject == SPEAKER_NO_SUBJECT) return 0;
    if (search != nullptr && search->net != nullptr && search->net->modelCount != 1) {
        SPEAKER_LOG("Error: number of acoustic models, %d, not equal to 1\n", search->net->modelCount);
        return 0;
    }
    int16_t** raw = nullptr;
    uint32_t n = 0, dim = 0, startMs = 0;
    Lists lists;
    const int got = getFeatsFromWaveform(desc, extraScores, net, search, searchType, samples, count, &raw, &n, &dim,
                                         lists.l, &startMs);
    Rows rows(raw);
    if (got == 0) return 0;
    if (!lists.complete() || rows == nullptr) return 0xFFFF;
    if (dim != s->featDim) {
        SPEAKER_LOG("Error: feature dimension %d not the same as expected value %d\n", dim, s->featDim);
        return 0;
    }
    const AlignmentList* units = lists.l[1];
    // Fillers (pauses, and the garbage models past the network's own outputs) do not
    // count towards how well the phrase matched.
    const uint32_t garbageLimit = search->net->outputCount - 3;
    int32_t score = 0;
    for (uint32_t e = 0; e < units->count; ++e) {
        const char* text = units->text != nullptr ? units->text[e] : nullptr;
        if (text != nullptr && strncmp(text, ".pau", 4) == 0) continue;
        if (units->id[e] >= garbageLimit) continue;
        score += units->segmentScore[e];
    }
    const int slot = takeRecordingSlot(s, subject, static_cast<int16_t>(score), force);
    if (slot == -1) {
        SPEAKER_LOG("Warning: score not high enough; not storing\n");
        return 1;
    }
    if (slot < 0) return 0;
    std::vector<uint16_t> labels(n, 0xFFFF);
    const uint32_t origin = units->count != 0 ? units->startFrame[0] : 0;
    uint32_t e = 0;
    for (uint32_t i = 0; i < n; ++i) {
        while (e + 1 < units->count && i + origin >= units->endFrame[e]) ++e;
        if (units->count != 0) labels[i] = units->id[e];
    }
    speakerStoreFrames(s, subject, slot, n, dim, rows.get(), labels.data());
    return 1;
}

// Verification. The re-alignment runs the subject's own network through the caller's
// search runtime with its phrase-spot thresholds, floors and beams lifted, so the whole
// phrase is aligned; every setting it touches is put back before it returns.
#include "verification.h"

#include <math.h>
#include <string.h>

#include <memory>
#include <vector>

#include "../search/vit_decide.h"
#include "../support/ps_support.h"
#include "android/log.h"
#include "enrollment.h"
#include "holders.h"

#define SPEAKER_LOG(...) __android_log_print(ANDROID_LOG_INFO, "QuillonSpeaker", __VA_ARGS__)

namespace {

// Both averages start at this value, and it is reported unchanged when the re-alignment finds no
// path. Real averages are means of exponentials and never negative, so a caller can tell "no path"
// from the 0 that bad arguments give.
constexpr float kNoAverage = -1000.0f;


// Lifts the runtime's thresholds, floors and beams while it lives.
class SearchOpened {
public:
    // Saves every setting before overwriting it. Both `v` and `v->net` are dereferenced without a
    // check, so the caller must have tested them, and the decoder must outlive this object.
    explicit SearchOpened(VitDecoder* v)
        : v_(v), maxBeam_(v->maxBeam), beam_(v->beam), absFloor_(v->absFloor), floors_(v->net->stateFloors),
          floorCount_(v->net->floorCount) {
        const uint16_t n = v->net->thresholdCount;
        // The thresholds are zeroed in place, so their values have to be copied. The floors are
        // only unhooked by pointer, and saving the pointer and its count is enough.
        if (v->thresholds != nullptr) thresholds_.assign(v->thresholds, v->thresholds + n);
        for (uint16_t j = 0; j < n && v->thresholds != nullptr; ++j) v->thresholds[j] = 0;
        v->net->stateFloors = nullptr;
        v->net->floorCount = 0;
        v->maxBeam = v->beam = 32767;
        v->absFloor = -32767;
    }
    // Restores the settings first and resets the search last, so no path scored under the lifted
    // limits carries over into the caller's next use of the decoder.
    ~SearchOpened() {
        if (!thresholds_.empty()) memcpy(v_->thresholds, thresholds_.data(), thresholds_.size() * sizeof(int16_t));
        v_->net->stateFloors = floors_;
        v_->net->floorCount = floorCount_;
        v_->maxBeam = maxBeam_;
        v_->beam = beam_;
        v_->absFloor = absFloor_;
        Vit_Reset(v_, 0);
    }
    // A copy would restore and reset the decoder a second time, possibly after the caller had
    // changed it again.
    SearchOpened(const SearchOpened&) = delete;
    SearchOpened& operator=(const SearchOpened&) = delete;

private:
    VitDecoder* v_;
    int16_t maxBeam_, beam_, absFloor_;
    int16_t* floors_;
    uint32_t floorCount_;
    std::vector<int16_t> thresholds_;
};

bool Ignored(const SpeakerSubject& sub, uint16_t label) {
    for (int16_t i = 0; i < sub.numIgnoredCats && sub.ignoredCats != nullptr; ++i)
        if (sub.ignoredCats[i] == label) return true;
    return false;
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// The last phrase cut out of the ring with one label per frame.
struct Phrase {
    std::unique_ptr<int16_t*, RowsDeleter> rows;
    std::vector<uint16_t> labels;
    uint32_t frames = 0;
    // On false the phrase must not be used: `rows` may already be filled while `labels` is still
    // empty. The label array is copied into the vector and released here, so only the rows stay
    // owned by a smart pointer.
    bool Cut(Speaker* s) {
        uint32_t dim = 0;
        rows.reset(Speaker_linearizeData(s, &frames, &dim));
        if (rows == nullptr) return false;
        uint16_t* l = lastResultLabels(s, frames);
        if (l == nullptr) return false;
        labels.assign(l, l + frames);
        DBFree(l);
        return true;
    }
    // Moves `start`, the labels and the frame count together, so that Rows()[i] and labels[i]
    // still describe the same frame. The rows themselves are neither moved nor freed.
    void TrimLead(uint32_t keep) {
        const uint32_t drop = speakerLeadingExcess(labels.data(), frames, keep);
        start += drop;
        labels.erase(labels.begin(), labels.begin() + drop);
        frames -= drop;
    }
    // The rows from the first kept frame (row 0 of the cut owns the block).
    int16_t* const* Rows() const { return rows.get() + start; }
    uint32_t start = 0;
};

}  // namespace

// Counts only the run of equal labels at the very beginning. Labels 7 7 7 7 3 with `keep` 2 have a
// run of 4, so 2 frames are surplus; with `keep` 4 or more the answer is 0.
uint32_t speakerLeadingExcess(const uint16_t* labels, uint32_t count, uint32_t keep) {
    if (count == 0) return 0;
    uint32_t run = 1;
    while (run < count && labels[run] == labels[0]) ++run;
    return run > keep ? run - keep : 0;
}

// Ids below firstTiedId stand for themselves, and the next tiedCount ids go through tiedTable.
// With 40 models and 5 tied ids, 42 reads tiedTable[2]. The target must itself be below 40, so one
// lookup is enough and chains are refused. 0xFFFF means no model, both going in and coming out.
uint16_t resolveModel(uint16_t model, const Names3* names) {
    if (model == 0xFFFF || names == nullptr) return model;
    const int32_t models = names->firstTiedId, tied = names->tiedCount;
    if (model < models) return model;
    if (model < models + tied && names->tiedTable != nullptr) {
        const int16_t to = names->tiedTable[model - models];
        if (to < 0 || to >= models) {
            SPEAKER_LOG("ERROR in resolveModel: %d >= %d\n", to, models);
            return 0xFFFF;
        }
        return static_cast<uint16_t>(to);
    }
    SPEAKER_LOG("ERROR in resolveModel: %d - %d >= %d\n", model, models, tied);
    return 0xFFFF;
}

// Works in two passes: the speaker network's scores drive the search to find the best path, then
// the frames are scored again under the labels of that path. `labels` is both input and output:
// the incoming values are only range-checked, and the aligned frames are overwritten. Either
// average pointer may be null.
int getSpeakerModelScore(Speaker* s, uint16_t subjectIndex, VitDecoder* search, int16_t* const* frames,
                         uint32_t frameCount, uint16_t* labels, float* speakerAverage, float* antiAverage) {
    float spk = kNoAverage, anti = kNoAverage;
    auto report = [&](int result) {
        if (speakerAverage != nullptr) *speakerAverage = spk;
        if (antiAverage != nullptr) *antiAverage = anti;
        return result;
    };
    if (s == nullptr || subjectIndex >= s->numSubjects || s->subjects[subjectIndex].speakerNet == nullptr) {
        SPEAKER_LOG("Error: called getSpeakerModelScore() with no speaker model\n");
        spk = anti = 0;
        return report(0);
    }
    const SpeakerSubject& sub = s->subjects[subjectIndex];
    const CnnC* net = sub.speakerNet;
    const uint32_t outputs = net->numOutputs;
    // The extra input is the bias. The search table must hold the network's outputs plus three
    // filler entries at its end, which the loop below relies on when it computes O - 3.
    if (search == nullptr || search->net == nullptr || (frameCount != 0 && (frames == nullptr || labels == nullptr)) ||
        net->numInputs != s->featDim + 1u || search->net->outputCount < outputs + 3) {
        SPEAKER_LOG("Error: getSpeakerModelScore() needs a search over the speaker network's %u outputs\n", outputs);
        spk = anti = 0;
        return report(0);
    }
    return DBCatchPanic(
        [&]() -> int {
            Eval speakerEval(cnnInit(net));
            Eval antiEval(sub.hasAntiNet && sub.antiNet != nullptr ? cnnInit(sub.antiNet) : nullptr);
            if (speakerEval == nullptr) {
                spk = anti = 0;
                return report(0);
            }
            const uint32_t O = search->net->outputCount;
            std::vector<int16_t> out(outputs);
            AlignmentList* best[3] = {nullptr, nullptr, nullptr};
            auto freeAll = [](AlignmentList** l) {
                for (int k = 0; k < 3; ++k) {
                    alignmentFree(l[k]);
                    l[k] = nullptr;
                }
            };
            {
                // The scope ends before the labels are rewritten, so the caller's settings are
                // back by then, also on the early return inside the loop. The lists in `best` are
                // read after that reset.
                SearchOpened opened(search);
                Vit_Reset(search, 0);
                for (uint32_t i = 0; i < frameCount; ++i) {
                    if (labels[i] >= outputs) {
                        SPEAKER_LOG("Error: category %d out of range 0 to %d\n", labels[i], outputs - 1);
                        freeAll(best);
                        spk = anti = 0;
                        return report(0);
                    }
                    cnnEvaluate(speakerEval.get(), frames[i], out.data(), search->needed);
                    // Entries that the network does not have, or that the search does not need,
                    // get VIT_NO_SCORE, so stale values in `out` are never read. With 40 outputs
                    // and O = 45, entries 0 to 39 can carry scores, 40 and 41 never do, and 42 to
                    // 44 are the fillers.
                    for (uint32_t j = 0; j < O - 3; ++j)
                        search->scores[j] = (j < outputs && search->needed[j]) ? out[j] : VIT_NO_SCORE;
                    // The frames are the phrase: the filler entries (this tree's garbage
                    // loop scores them) must not take them over.
                    for (uint32_t j = O - 3; j < O; ++j) search->scores[j] = VIT_NO_SCORE;
                    Vit_Step(search);
                    AlignmentList* found[3] = {nullptr, nullptr, nullptr};
                    int32_t limit = 0x7FFFFFFF;
                    // With the thresholds lifted a path's score is the sum of its log
                    // posteriors, below 0: the best path is taken whatever its sign.
                    const int flags = VIT_DECIDE_ACCEPT_NEGATIVE | (i + 1 == frameCount ? VIT_DECIDE_FORCE : 0);
                    if (!Vit_SpotDecide(search, &limit, flags, &found[0], &found[1], &found[2])) continue;
                    // Only a strictly better score replaces the current best, so on a tie the
                    // earlier path stays. The three lists of one decision are kept or freed as a
                    // set.
                    if (found[2] == nullptr || found[2]->count == 0 ||
                        (best[2] != nullptr && found[2]->score <= best[2]->score)) {
                        freeAll(found);
                        continue;
                    }
                    // The old lists must go before the pointers are overwritten. Afterwards `best`
                    // owns the new ones, which is why `found` is not freed on this path.
                    freeAll(best);
                    for (int k = 0; k < 3; ++k) best[k] = found[k];
                }
            }
            // Also reached with zero frames, as the loop never ran. The labels are untouched and
            // both averages are still kNoAverage.
            if (best[2] == nullptr) {
                freeAll(best);
                return report(0);
            }
            // Relabel the frames from the re-alignment.
            const AlignmentList* st = best[2];
            // End frames are exclusive. With ends 3 and 7 and ids 5 and 9, frames 0 to 2 become 5
            // and frames 3 to 6 become 9. Frames from `n` on keep their old labels and are not
            // scored.
            uint32_t e = 0, n = st->endFrame[st->count - 1];
            if (n > frameCount) n = frameCount;
            for (uint32_t i = 0; i < n; ++i) {
                while (e + 1 < st->count && i >= st->endFrame[e]) ++e;
                labels[i] = st->id[e];
            }
            freeAll(best);
            double spkSum = 0, antiSum = 0;
            uint32_t spkCount = 0, antiCount = 0;
            // A mask with one output switched on at a time. The entry is cleared after each frame,
            // so the next frame asks for its own label alone.
            std::vector<uint8_t> only(outputs, 0);
            for (uint32_t i = 0; i < n; ++i) {
                const uint16_t c = labels[i];
                // Frames aligned to a filler entry have no network output; they are skipped and do
                // not dilute the average.
                if (c >= outputs && c < outputs + 3) continue;
                if (c >= outputs) {
                    SPEAKER_LOG("Error: category %d out of range 0 to %d\n", c, outputs - 1);
                    spk = anti = 0;
                    return report(0);
                }
                if (Ignored(sub, c)) continue;
                only[c] = 1;
                cnnEvaluate(speakerEval.get(), frames[i], out.data(), only.data());
                // Outputs are log posteriors in units of 1/1024, so -1024 gives exp(-1), about
                // 0.37. The mean is taken over posteriors, not over logs.
                spkSum += exp(out[c] / 1024.0);
                ++spkCount;
                // The anti average has its own count, because a label may lie beyond the anti
                // network's outputs. Without an anti network it stays 0, and the callers'
                // difference is then the speaker average alone.
                if (antiEval != nullptr && c < antiEval->net->numOutputs) {
                    std::vector<int16_t> a(antiEval->net->numOutputs);
                    cnnEvaluate(antiEval.get(), frames[i], a.data(), only.data());
                    antiSum += exp(a[c] / 1024.0);
                    ++antiCount;
                }
                only[c] = 0;
            }
            spk = spkCount ? static_cast<float>(spkSum / spkCount) : 0.0f;
            anti = antiCount ? static_cast<float>(antiSum / antiCount) : 0.0f;
            return report(1);
        },
        0);
}

int Speaker_evalRecording(Speaker*, uint16_t, int16_t* const*) { return 1; }

int Speaker_verify(Speaker* s, int subjectId, VitDecoder* search, void*, float* score, float* speakerPosterior,
                   float* antiPosterior, uint16_t* evaluate) {
    // The three results are optional and are zeroed before any check, so every early return leaves
    // zeros behind.
    auto set = [&](float a, float b, float c) {
        if (score != nullptr) *score = a;
        if (speakerPosterior != nullptr) *speakerPosterior = b;
        if (antiPosterior != nullptr) *antiPosterior = c;
    };
    set(0, 0, 0);
    if (s == nullptr) {
        SPEAKER_LOG("Error: called Speaker_verify() with NULL spkr\n");
        return 0;
    }
    const uint16_t subject = speakerSubjectIndex(s, subjectId);
    if (subject == SPEAKER_NO_SUBJECT) return 0;
    const SpeakerSubject& sub = s->subjects[subject];
    if (sub.speakerNet == nullptr || !sub.adapted) {
        SPEAKER_LOG("Error: called Speaker_verify() with no adapted network.\n");
        return 0;
    }
    Phrase p;
    if (!p.Cut(s)) return 0;
    // A null `evaluate`, or a non-zero value, leads on to scoring. A value of 0 ends here with
    // success and the three results still 0.
    if (evaluate != nullptr) {
        if (!Speaker_evalRecording(s, subject, p.Rows())) {
            SPEAKER_LOG("Error in Speaker_evalRecording(); continuing to verify\n");
            *evaluate = 1;
        } else if (*evaluate == 0) {
            return 1;
        }
    }
    float spk = 0, anti = 0;
    // A phrase that could not be re-aligned is not verified.
    if (!getSpeakerModelScore(s, subject, search, p.Rows(), p.frames, p.labels.data(), &spk, &anti)) {
        SPEAKER_LOG("Error: the phrase could not be scored for subject %d\n", subjectId);
        return 0;
    }
    set(Clamp(spk - anti, -1, 1), Clamp(spk, 0, 1), Clamp(anti, 0, 1));
    return 1;
}

// With `ids`, scores follow the order of the list; without it, `count` is ignored and every
// subject is scored in index order, so `scores` needs numSubjects entries. All subjects are
// checked first, and one that is unknown or not adapted fails the call before any score is
// written.
int Speaker_getScores(Speaker* s, const uint16_t* ids, uint16_t count, VitDecoder* search, float* scores) {
    if (s == nullptr) {
        SPEAKER_LOG("Error: called Speaker_getScores() with NULL spkr\n");
        return 0;
    }
    std::vector<uint16_t> order;
    if (ids != nullptr) {
        if (count == 0) {
            SPEAKER_LOG("Error: called Speaker_getScores() with numSpeakers=0\n");
            return 0;
        }
        for (uint16_t i = 0; i < count; ++i) {
            const uint16_t k = speakerSubjectIndex(s, ids[i]);
            if (k == SPEAKER_NO_SUBJECT) return 0;
            if (!s->subjects[k].adapted || s->subjects[k].speakerNet == nullptr) {
                SPEAKER_LOG("Error: called Speaker_getScores(s=%d) before adaptation.\n", ids[i]);
                return 0;
            }
            order.push_back(k);
        }
    } else {
        for (uint16_t k = 0; k < s->numSubjects; ++k) {
            if (!s->subjects[k].adapted || s->subjects[k].speakerNet == nullptr) {
                SPEAKER_LOG("Error: called Speaker_getScores(sIdx=%d) before adaptation.\n", k);
                return 0;
            }
            order.push_back(k);
        }
    }
    if (scores == nullptr || search == nullptr || search->net == nullptr) return 0;
    Phrase p;
    if (!p.Cut(s)) return 0;
    const float period = search->net->framePeriod;
    // Limits the leading run of one label: a period of 10 keeps 9 frames, so a run of 30 loses 21.
    // A period of 0 or less would break the division; keeping p.frames then trims nothing.
    p.TrimLead(period > 0 ? static_cast<uint32_t>(90 / period) : p.frames);
    for (size_t i = 0; i < order.size(); ++i) {
        // Each subject needs a fresh copy, because scoring rewrites the labels. Reused ones could
        // hold filler ids, which the range check would reject for the next subject.
        std::vector<uint16_t> labels = p.labels;
        float spk = 0, anti = 0;
        // A failed subject scores 0 and the others continue. The floor is 0 here, unlike in
        // Speaker_verify: 0.7 against 0.9 gives 0, not -0.2.
        if (!getSpeakerModelScore(s, order[i], search, p.Rows(), p.frames, labels.data(), &spk, &anti)) spk = anti = 0;
        scores[i] = Clamp(spk - anti, 0, 1);
    }
    return 1;
}

// `scores` is laid out as models, tied ids, extras, then the rest up to `total`, and must have
// room for all of it. With 40 models, 5 tied, 2 extras and 60 names, the tied ids are 40 to 44,
// the extras 45 and 46, and 47 to 59 start as `fill`. The mask holds back only tied ids and list
// targets.
void completeModelScores(float* scores, const Names3* names, const uint8_t* mask, const float* extra, float fill) {
    if (scores == nullptr || names == nullptr) return;
    const int32_t T = names->firstTiedId, K = names->tiedCount, X = names->extraCount;
    const int32_t total = names->nameCount > T + K + X ? names->nameCount : T + K + X;
    auto allowed = [&](int32_t i) { return mask == nullptr || mask[i] != 0; };
    for (int32_t j = 0; j < K && names->tiedTable != nullptr; ++j) {
        const int16_t to = names->tiedTable[j];
        if (allowed(T + j) && to >= 0 && to < T) scores[T + j] = scores[to];
    }
    for (int32_t j = 0; j < X; ++j) scores[T + K + j] = extra != nullptr ? extra[j] : fill;
    if (T + K + X >= total) return;
    for (int32_t i = T + K + X; i < total; ++i) scores[i] = fill;
    const int32_t N = names->phoneCount;
    // The first N entries of a list are members and entry N is the id that receives their maximum.
    // With N = 3 and the list 5, -1, 9, 50, the -1 reads as 0xFFFF and is skipped, and scores[50]
    // becomes the larger of scores[5] and scores[9]. The first member always sets `top`, so a
    // maximum below `fill` still counts.
    auto best = [&](const int16_t* list, int16_t length) {
        if (list == nullptr || length <= N) return;
        const uint16_t any = static_cast<uint16_t>(list[N]);
        if (any >= total || !allowed(any)) return;
        bool found = false;
        float top = fill;
        for (int32_t k = 0; k < N; ++k) {
            const uint16_t m = static_cast<uint16_t>(list[k]);
            if (m == 0xFFFF || m >= total) continue;
            if (!found || scores[m] > top) top = scores[m];
            found = true;
        }
        if (found) scores[any] = top;
    };
    // Order matters: a list that names an earlier list's target reads the maximum already stored
    // there.
    for (int32_t p = 0; p < N && names->phones != nullptr; ++p) {
        best(names->phones[p].aList, names->phones[p].aLength);
        best(names->phones[p].bList, names->phones[p].bLength);
    }
}

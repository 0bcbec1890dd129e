// Speaker network adaptation. Every class gets its quota of rows: frames are drawn so
// that exactly the quota is taken when enough exist, and short classes are padded with
// dithered copies, so one talkative category cannot swamp the others.
#include "adaptation.h"

#include <string.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../search/vit_decide.h"
#include "../support/ps_support.h"
#include "../support/random.h"
#include "android/log.h"
#include "enrollment.h"
#include "verification.h"

#define SPEAKER_LOG(...) __android_log_print(ANDROID_LOG_INFO, "QuillonSpeaker", __VA_ARGS__)

namespace {

const char* const kFillers[] = {".pau", ".garbage", ".any", ".nota"};
const char* const kSvDefault =
    ".pau b b-j b: b_c c c' c-h d d-j d: d_c dr dr: g g-j g: g_c J K k k' k-h k-j K: k: k_c k_h p p' p-h p-j p: "
    "p_c p_h t t' t-h t-j t: t_c t_h tq tq: tr tr: t_( z D v s T f h";

// These deleters let the many early returns of Speaker_adaptNet release what was built so far,
// each kind through its own free function.
struct RandomDeleter {
    void operator()(RandomState* r) const { randomFree(r); }
};
struct NetDeleter {
    void operator()(CnnC* n) const { netFree(n); }
};
struct FloatDeleter {
    void operator()(CnnFloat* n) const { floatNetFree(n); }
};

std::vector<std::string> Split(const char* text) {
    std::vector<std::string> out;
    std::string cur;
    for (const char* p = text; *p != '\0'; ++p) {
        // Runs of separators yield no empty names: "a  b " gives "a" and "b".
        if (*p == ' ' || *p == '\t' || *p == '\n') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

int32_t PhonemeIndex(const Names3* names, const std::string& name) {
    for (uint32_t i = 0; i < namesEntryCount(names, false); ++i) {
        const char* n = namesEntryName(names, i);
        if (n != nullptr && name == n) return static_cast<int32_t>(i);
    }
    return -1;
}

// The first model whose name is `name`, or 0xFFFF.
uint16_t ModelNamed(const Names3* names, const char* name) {
    // Missing offsets end the search at once, and a name without a terminator inside the text
    // block is passed over, since strcmp would read beyond it.
    for (int16_t i = 0; i < names->nameCount && names->nameOffsets != nullptr; ++i) {
        const int32_t at = names->nameOffsets[i];
        if (at < 0 || at >= names->textLength) continue;
        if (memchr(names->text + at, 0, names->textLength - at) == nullptr) continue;
        if (strcmp(reinterpret_cast<const char*>(names->text + at), name) == 0) return static_cast<uint16_t>(i);
    }
    return 0xFFFF;
}

// The categories of a subject's recordings, frame by frame, through `f(label)`; false
// (logged with `stage`) at the first label at or beyond `cats`.
template <class F>
bool ForEachLabel(const Speaker* s, const SpeakerSubject& sub, uint32_t cats, int stage, F&& f) {
    // A recording is a flat run of records, each one label followed by featDim features. With 20
    // features a record takes 21 values.
    const uint32_t width = s->featDim + 1u;
    for (uint32_t r = 0; r < sub.numRecordings; ++r) {
        const SpeakerRecording& rec = sub.recordings[r];
        // An incomplete record at the end is ignored, and a recording without data counts as
        // empty.
        for (uint32_t i = 0; i + width <= rec.numValues && rec.data != nullptr; i += width) {
            // The cast makes a negative label large, -1 becoming 65535, so the one test below
            // catches both ends of the range.
            const uint16_t label = static_cast<uint16_t>(rec.data[i]);
            if (label >= cats) {
                SPEAKER_LOG("Error%d: category %u in data file >= max %d\n", stage, label, cats);
                return false;
            }
            f(label, rec.data + i + 1);
        }
    }
    return true;
}

}  // namespace

// The result is a DBMalloc array owned by the caller, sorted and without duplicates because it
// passes through a set. A null list means the fillers above, two keywords select fixed lists, and
// other text is split into phone names. Null and 0 come back when nothing matches.
void speakerIgnoredCategories(const Names3* names, const char* ignoreList, uint16_t** cats, int16_t* count) {
    *cats = nullptr;
    *count = 0;
    std::vector<std::string> phones;
    if (ignoreList == nullptr) {
        phones.assign(std::begin(kFillers), std::end(kFillers));
    } else if (strcmp(ignoreList, "IGNORE_PAUSE") == 0) {
        phones = {".pau"};
    } else if (strcmp(ignoreList, "IGNORE_SV_DEFAULT") == 0) {
        phones = Split(kSvDefault);
    } else {
        phones = Split(ignoreList);
    }
    std::set<uint16_t> out;
    for (const std::string& p : phones) {
        const int32_t idx = PhonemeIndex(names, p);
        // Phones that the names object does not know are skipped without an error, so one list can
        // serve models with different phone sets.
        if (idx < 0) continue;
        namesEntryUnits(names, static_cast<uint32_t>(idx), [&](uint16_t unit) {
            const uint16_t c = resolveModel(unit, names);
            if (c != 0xFFFF) out.insert(c);
        });
    }
    if (out.empty()) return;
    *cats = static_cast<uint16_t*>(DBMalloc(sizeof(uint16_t) * out.size()));
    std::copy(out.begin(), out.end(), *cats);
    *count = static_cast<int16_t>(out.size());
}

// Trains a new network for one subject and returns 1, or 0 on failure. The recordings are walked
// three times, to count frames, to number the classes and to draw rows; the rows are then padded,
// shuffled and trained on. The subject's stored networks are replaced only after training has
// succeeded. The class outputs may already be filled when a later step returns 0, so the caller
// has to release them in that case too.
int Speaker_adaptNet(Speaker* s, int subjectId, const Names3* names, const CnnC* baseNet, uint16_t flags,
                     const char* ignoreList, int framesPerClass, uint32_t minFramesPerCat, uint16_t* numClasses,
                     float** classCounts, uint16_t** classList, void* user, SpeakerTrainCallback callback,
                     const uint8_t* inputMask) {
    // Cleared ahead of the checks, so that an early failure leaves the caller with no stale
    // pointers.
    if (numClasses != nullptr) *numClasses = 0;
    if (classCounts != nullptr) *classCounts = nullptr;
    if (classList != nullptr) *classList = nullptr;
    if (s == nullptr || names == nullptr || baseNet == nullptr) {
        SPEAKER_LOG("Error: Speaker_adaptNet called with a NULL object\n");
        return 0;
    }
    const uint16_t subject = speakerSubjectIndex(s, subjectId);
    if (subject == SPEAKER_NO_SUBJECT) return 0;
    if (s->subjects[subject].numRecordings == 0) {
        SPEAKER_LOG("Error: no recordings available to use for adaptation\n");
        return 0;
    }
    const uint32_t D = s->featDim;
    if (D == 0) {
        SPEAKER_LOG("Warning: feature dimension = %d; not training\n", D);
        return 0;
    }
    if (flags & SPEAKER_ADAPT_GPU) {
        if (flags & (SPEAKER_ADAPT_FLOAT | SPEAKER_ADAPT_FLOAT_ANTI))
            SPEAKER_LOG("Error: no GPU support compiled in\n");
        else
            SPEAKER_LOG("Error: only floating point training is GPU accelerated\n");
        return 0;
    }
    // The network must take exactly one input more than the frames have features.
    if (!cnnCheck(baseNet) || baseNet->numInputs != D + 1) {
        SPEAKER_LOG("Error: network takes %d inputs, frames have %u features\n",
                    cnnCheck(baseNet) ? baseNet->numInputs - 1 : -1, D);
        return 0;
    }
    return DBCatchPanic(
        [&]() -> int {
            const uint16_t anyCat = (flags & SPEAKER_ADAPT_ANY) ? ModelNamed(names, ".any") : 0xFFFF;
            // Trained alone, the network sees only this subject and keeps its outputs. Otherwise
            // the outputs double: the subject uses 0 to cats - 1 and the other subjects the upper
            // half. With 50 categories, label 7 is output 7 for the subject and 57 for anyone
            // else.
            const bool alone = (flags & (SPEAKER_ADAPT_ALONE | SPEAKER_ADAPT_FLOAT)) != 0;
            if (!alone && s->numSubjects < 2) {
                SPEAKER_LOG("Error: can't do speaker-specific training with %d subjects\n", s->numSubjects);
                return 0;
            }
            const uint32_t cats = baseNet->numOutputs;
            const uint32_t offset = alone ? 0 : cats;
            const uint32_t outputs = alone ? cats : 2 * cats;
            SpeakerSubject& sub = s->subjects[subject];

            // Input mask: the caller's, none when trained alone, else the first two
            // features (level and its change) left out.
            std::vector<uint8_t> mask;
            if (inputMask != nullptr)
                mask.assign(inputMask, inputMask + D);
            else if (!alone) {
                mask.assign(D, 1);
                mask[0] = 0;
                if (D > 1) mask[1] = 0;
            }

            uint16_t* ignored = nullptr;
            int16_t ignoredCount = 0;
            speakerIgnoredCategories(names, ignoreList, &ignored, &ignoredCount);
            // Owns the array until the end, where it is released to the subject; an early return
            // frees it.
            std::unique_ptr<uint16_t, DBDeleter> ignoredOwner(ignored);
            std::vector<uint8_t> skip(outputs, 0);
            for (int16_t i = 0; i < ignoredCount; ++i)
                if (ignored[i] < cats) {
                    skip[ignored[i]] = 1;
                    // Both halves are skipped together, so that a category is never trained for
                    // the subject without its counterpart.
                    if (offset) skip[ignored[i] + offset] = 1;
                }

            // Frames per category: the subject's as they are, the others' shifted.
            std::vector<uint32_t> count(outputs, 0);
            uint32_t anyFrames = 0;  // ".any" frames are not counted per category
            // The visiting order is fixed, the subject first and then the others by index. The
            // class numbering and the countdown of remaining frames depend on each pass seeing the
            // same frames.
            auto eachSubject = [&](auto&& visit) {
                if (!visit(sub, 0u)) return false;
                if (alone) return true;
                for (uint16_t k = 0; k < s->numSubjects; ++k)
                    if (k != subject && !visit(s->subjects[k], offset)) return false;
                return true;
            };
            bool ok = eachSubject([&](const SpeakerSubject& who, uint32_t shift) {
                return ForEachLabel(s, who, cats, 1, [&](uint16_t label, const int16_t*) {
                    if (label != anyCat)
                        ++count[label + shift];
                    else if (shift == 0)
                        ++anyFrames;
                });
            });
            if (!ok) return 0;
            for (uint32_t c = 0; c < cats; ++c)
                if (c != anyCat && (count[c] <= minFramesPerCat || (offset && count[c + offset] <= minFramesPerCat))) {
                    skip[c] = 1;
                    if (offset) skip[c + offset] = 1;
                }

            // Classes in order of first occurrence.
            std::vector<int32_t> classOf(outputs, -1);
            std::vector<uint16_t> classes;
            ok = eachSubject([&](const SpeakerSubject& who, uint32_t shift) {
                return ForEachLabel(s, who, cats, 2, [&](uint16_t label, const int16_t*) {
                    const uint32_t c = label + shift;
                    // Only the subject's own ".any" frames form a class; those of other subjects
                    // were not counted either.
                    if ((label == anyCat && shift != 0) || skip[c] || classOf[c] >= 0) return;
                    classOf[c] = static_cast<int32_t>(classes.size());
                    classes.push_back(static_cast<uint16_t>(c));
                });
            });
            if (!ok) return 0;
            if (classes.empty()) {
                SPEAKER_LOG("Error: no classes to train on\n");
                return 0;
            }
            // ".any" was requested and exists in the names, but got no class: the subject has no
            // such frames, or the ignore list covers it.
            if (anyCat != 0xFFFF && anyCat < cats && classOf[anyCat] < 0) {
                SPEAKER_LOG("Error: no anti data to train on\n");
                return 0;
            }
            const uint32_t K = static_cast<uint32_t>(classes.size());
            if (numClasses != nullptr) *numClasses = static_cast<uint16_t>(K);
            if (classCounts != nullptr) {
                *classCounts = static_cast<float*>(DBMalloc(sizeof(float) * K));
                for (uint32_t k = 0; k < K; ++k)
                    (*classCounts)[k] = static_cast<float>(classes[k] == anyCat ? anyFrames : count[classes[k]]);
            }
            if (classList != nullptr) {
                *classList = static_cast<uint16_t*>(DBMalloc(sizeof(uint16_t) * K));
                memcpy(*classList, classes.data(), sizeof(uint16_t) * K);
            }

            // Quotas and the rows each class owns in the buffer.
            std::unique_ptr<RandomState, RandomDeleter> rng(randomCreate(2));
            // Class k owns rows first[k] to first[k + 1] - 1 of the buffer. `taken` is how many
            // are filled, and `left` how many of its frames the drawing pass has yet to meet.
            std::vector<uint32_t> quota(K), first(K + 1, 0), taken(K, 0), left(K);
            uint32_t others = 0;
            for (uint32_t k = 0; k < K; ++k) {
                const bool any = classes[k] == anyCat;
                // Without a fixed framesPerClass each class keeps as many rows as it has frames.
                // The quota of ".any" is set after this loop, when the sum of the others is known.
                quota[k] = framesPerClass > 0 ? static_cast<uint32_t>(framesPerClass) : any ? 0 : count[classes[k]];
                left[k] = any ? anyFrames : count[classes[k]];
                if (!any) others += quota[k];
            }
            // The ".any" class balances all the others together.
            for (uint32_t k = 0; k < K; ++k)
                if (classes[k] == anyCat) quota[k] = others < 65535 ? others : 65535;
            for (uint32_t k = 0; k < K; ++k) first[k + 1] = first[k] + quota[k];
            const uint32_t rows = first[K];
            std::vector<float> buffer(static_cast<size_t>(rows) * D);
            std::vector<int16_t> rowClass(rows);
            // The draw is divided by 2^30, and both the selection and the dither below use the
            // result as a fraction from 0 to 1.
            auto unit = [&] { return static_cast<double>(randomNext(rng.get())) / 1073741824.0; };
            ok = eachSubject([&](const SpeakerSubject& who, uint32_t shift) {
                return ForEachLabel(s, who, cats, 2, [&](uint16_t label, const int16_t* feats) {
                    const uint32_t c = label + shift;
                    if (classOf[c] < 0) return;
                    const uint32_t k = static_cast<uint32_t>(classOf[c]);
                    // Each frame is taken with probability want / have, which spreads the choice
                    // evenly over the recordings in a single pass. For 2 of 5 frames, the first
                    // has a chance of 2/5, and the next 1/4 if it was taken or 2/4 if not. Once
                    // the frames left are no more than the rows wanted, all of them are taken.
                    const uint32_t want = quota[k] - taken[k];
                    const uint32_t have = left[k];
                    // Counted down for rejected frames too, since `have` must be the number of
                    // frames still to come.
                    if (left[k] > 0) --left[k];
                    if (want == 0 || unit() * have >= want) return;
                    float* row = &buffer[static_cast<size_t>(first[k] + taken[k]) * D];
                    for (uint32_t d = 0; d < D; ++d) row[d] = feats[d] / 4096.0f;
                    // The row stores the output index and not the class number, because the
                    // training set and the output mask are indexed by output.
                    rowClass[first[k] + taken[k]] = static_cast<int16_t>(c);
                    ++taken[k];
                });
            });
            if (!ok) return 0;
            for (uint32_t k = 0; k < K; ++k) {
                // A ".any" class with no other class beside it has a quota of 0 and ends here as
                // well. Past this loop every class has at least one real row, so neither modulo
                // below divides by zero.
                if (taken[k] == 0) {
                    SPEAKER_LOG("Error: no data for class %d (%d)\n", k, classes[k]);
                    return 0;
                }
                const uint32_t real = taken[k];
                for (; taken[k] < quota[k]; ++taken[k]) {
                    // Copies are drawn from the real rows only, so dither is never applied on top
                    // of dither.
                    const uint32_t pick = first[k] + static_cast<uint32_t>(randomNext(rng.get())) % real;
                    if (pick < first[k] || pick >= first[k] + real) {
                        SPEAKER_LOG("Error selecting random frame\n");
                        SPEAKER_LOG("rand = %u, limits = %u to %u\n", pick, first[k], first[k] + real - 1);
                        return 0;
                    }
                    float* row = &buffer[static_cast<size_t>(first[k] + taken[k]) * D];
                    const float* from = &buffer[static_cast<size_t>(pick) * D];
                    // Every value gets its own random factor: a dither of 0.05 scales it by 0.95
                    // to 1.05. A feature of zero stays zero.
                    for (uint32_t d = 0; d < D; ++d)
                        row[d] = from[d] * static_cast<float>(1.0 + (2.0 * unit() - 1.0) * sub.dither);
                    rowClass[first[k] + taken[k]] = rowClass[pick];
                }
            }
            // The rows were laid out class by class; swapping each with a random one mixes them,
            // and the label has to move along with its row.
            for (uint32_t r = 0; r < rows; ++r) {
                const uint32_t o = static_cast<uint32_t>(randomNext(rng.get())) % rows;
                std::swap_ranges(&buffer[static_cast<size_t>(r) * D], &buffer[static_cast<size_t>(r) * D] + D,
                                 &buffer[static_cast<size_t>(o) * D]);
                std::swap(rowClass[r], rowClass[o]);
            }

            // Back to integers at 4096 per unit. For the drawn rows this restores the recorded
            // values exactly, since scaling 16-bit values by a power of two loses nothing in a
            // float; dithered values are truncated toward zero.
            std::vector<int32_t> inputs(static_cast<size_t>(rows) * D);
            for (uint32_t r = 0; r < rows; ++r)
                for (uint32_t d = 0; d < D; ++d)
                    inputs[static_cast<size_t>(r) * D + d] =
                        (!mask.empty() && mask[d] == 0) ? 0
                                                        : static_cast<int32_t>(buffer[static_cast<size_t>(r) * D + d] *
                                                                               4096.0f);
            std::vector<float> weights(outputs, 1.0f);
            // The set only points into the vectors above, so they must stay alive and unresized
            // until training ends.
            SpeakerTrainSet set = {rows, static_cast<uint16_t>(D), rowClass.data(), inputs.data(), weights.data(),
                                   outputs};
            std::vector<uint8_t> outMask(outputs, 0);
            // Outputs without a class have no rows, and the mask tells the trainer which ones do.
            for (uint16_t c : classes) outMask[c] = 1;

            std::unique_ptr<CnnC, NetDeleter> net(alone ? netFromStored(baseNet) : netWidenOutputs(baseNet));
            if (net == nullptr) return 0;
            // The rates are passed in 1/128 steps and truncated: 0.1 becomes 12, and a value below
            // 1/128 becomes 0.
            const int32_t rate = static_cast<int32_t>(sub.learnRate * 128);
            const int32_t decay = static_cast<int32_t>(sub.rateDecay * 128);
            // With a fixed framesPerClass the classes other than ".any" already have equal numbers
            // of rows.
            const int noWeighting = framesPerClass > 0 ? 1 : 0;
            // The float path converts the network, trains the float copy and quantizes it back, so
            // the code below handles a fixed-point network either way.
            if (flags & (SPEAKER_ADAPT_FLOAT | SPEAKER_ADAPT_FLOAT_ANTI)) {
                std::unique_ptr<CnnFloat, FloatDeleter> f(floatNetFromNet(net.get()));
                if (f == nullptr ||
                    floatTrain(f.get(), names, rate, decay, 0, 0, sub.numPasses, &set, user, callback, outMask.data(),
                               offset, 0, noWeighting) < 0)
                    return 0;
                net.reset(netQuantize(f.get()));
                if (net == nullptr) return 0;
            } else if (fixedTrain(net.get(), names, rate, decay, 0, 0, sub.numPasses, &set, user, callback,
                                  outMask.data(), offset, 0, noWeighting) < 0) {
                return 0;
            }

            // Trained alone, the whole network becomes the speaker network. Otherwise the two
            // halves are taken from the widened one, which is freed on return.
            CnnC* speakerNet = alone ? net.release() : netSpeakerPart(net.get());
            CnnC* antiNet = alone ? nullptr : netAntiPart(net.get());
            if (speakerNet == nullptr || (!alone && antiNet == nullptr)) {
                netFree(speakerNet);
                netFree(antiNet);
                return 0;
            }
            // The masked inputs take no part in scoring either.
            for (CnnC* n : {speakerNet, antiNet}) {
                if (n == nullptr || mask.empty()) continue;
                // The weights are stored as one row of numInputs per hidden unit. With 21 inputs,
                // input 1 of hidden unit 2 is at 2 * 21 + 1 = 43. The extra input after the
                // features is not masked.
                for (uint32_t h = 0; h < n->numHidden; ++h)
                    for (uint32_t d = 0; d < D; ++d)
                        if (mask[d] == 0) n->weights[static_cast<size_t>(h) * n->numInputs + d] = 0;
            }
            // Every failing return lies above this point, so an unsuccessful adaptation keeps the
            // subject's previous networks. Pointers to those networks become invalid here.
            netFree(sub.speakerNet);
            netFree(sub.antiNet);
            sub.speakerNet = speakerNet;
            sub.antiNet = antiNet;
            sub.hasAntiNet = antiNet != nullptr ? 1 : 0;
            sub.trained = 1;
            DBFree(sub.ignoredCats);
            // Ownership passes to the subject, which frees the array at its next adaptation.
            sub.ignoredCats = ignoredOwner.release();
            sub.numIgnoredCats = ignoredCount;
            DBFree(sub.inputMask);
            // Pointer and length are cleared together, so a run without a mask leaves no trace of
            // the previous one.
            sub.inputMask = nullptr;
            sub.inputMaskLen = 0;
            if (!mask.empty()) {
                sub.inputMask = static_cast<uint8_t*>(DBMalloc(D));
                memcpy(sub.inputMask, mask.data(), D);
                sub.inputMaskLen = static_cast<int16_t>(D);
            }
            sub.adapted = 1;
            return 1;
        },
        0);
}

// The gender decision. Stops, fricatives, nasals and pauses carry little of the voice's
// pitch and formants, so their frames are left out.
#include "gender.h"

#include <stdio.h>
#include <string.h>

#include <memory>
#include <vector>

#include "../search/vit_decide.h"
#include "../support/ps_support.h"
#include "android/log.h"
#include "verification.h"

// Decides which of two classes the speaker's last phrase fits better, by summing a Gaussian log
// score for both over the frames whose label is not excluded. Speaker_gender checks the model,
// fetches rows and labels of the last result, and turns a frame into raw features, pair products,
// centred values and a projection, from which multiply forms the quadratic term. The excluded
// marks sit in a file-wide cache that calls share, so calls must not overlap. Matrices are plain
// structs with heap storage and need matrixFree.
#define SPEAKER_LOG(...) __android_log_print(ANDROID_LOG_INFO, "QuillonSpeaker", __VA_ARGS__)

namespace {

// Names are compared whole and with case, so "t" does not cover "tS", and "s" and "S" need an
// entry each.
const char* const kExcluded[] = {".pau", "b",   "d",   "g",   "p",   "t",   "k",   "p_h", "t_h", "b_c", "d_c",
                                 "g_c",  "p_c", "t_c", "k_c", "z",   "D",   "v",   "t_(", "s",   "T",   "f",
                                 "h",    "9_0", "w_0", "l_0", "j_0", "m",   "n",   "ng",  "n_(", "m=",  "n=",
                                 "9=",   "l=",  "h_v", "?",   "S",   "tS",  "dZ",  "Z",   "k_h"};

// The excluded categories of the names object last seen (one caller at a time).
struct Excluded {
    const Names3* names = nullptr;
    uint32_t checksum = 0;
    std::vector<uint8_t> marks;
    // Rebuilds the marks when the pointer or the checksum changes; the checksum catches an object
    // edited in place or a new one at the old address. The empty test makes a first call with null
    // build the table too, since null and 0 equal the initial fields.
    void Update(const Names3* n) {
        const uint32_t sum = n != nullptr ? NamesChecksum(n) : 0;
        if (n == names && sum == checksum && !marks.empty()) return;
        names = n;
        checksum = sum;
        // One mark per 16-bit value, so a label always indexes inside the table. With null names
        // the marks stay 0 and no frame is excluded.
        marks.assign(0x10000, 0);
        for (uint32_t p = 0; n != nullptr && p < namesEntryCount(n, false); ++p) {
            const char* name = namesEntryName(n, p);
            bool hit = false;
            for (const char* e : kExcluded) hit = hit || (name != nullptr && strcmp(name, e) == 0);
            if (!hit) continue;
            namesEntryUnits(n, p, [&](uint16_t unit) {
                // The mark goes to the resolved value, not to the raw unit, and 0xFFFF marks
                // nothing.
                const uint16_t c = resolveModel(unit, n);
                if (c != 0xFFFF) marks[c] = 1;
            });
        }
    }
};
Excluded g_excluded;

}  // namespace

// Overwrites the struct without freeing, so m must not own storage on entry. An empty matrix still
// requests one element.
int matrixCreate(SfaMatrix* m, uint32_t rows, uint32_t cols) {
    if (m == nullptr) return 0;
    memset(m, 0, sizeof(*m));
    m->rows = m->rows2 = rows;
    m->cols = m->cols2 = cols;
    m->size = rows * cols;
    m->values = static_cast<float*>(DBCalloc(sizeof(float) * (m->size ? m->size : 1)));
    m->rowPtrs = static_cast<float**>(DBCalloc(sizeof(float*) * (rows ? rows : 1)));
    for (uint32_t r = 0; r < rows; ++r) m->rowPtrs[r] = m->values + static_cast<size_t>(r) * cols;
    return 1;
}

void matrixFree(SfaMatrix* m) {
    if (m == nullptr) return;
    DBFree(m->values);
    DBFree(m->rowPtrs);
    m->values = nullptr;
    m->rowPtrs = nullptr;
}

int multiply(SfaMatrix* result, const SfaMatrix* left, const SfaMatrix* right) {
    if (result == nullptr || left == nullptr || right == nullptr || left->cols != right->rows ||
        result->rows != left->rows || result->cols != right->cols || result->values == nullptr ||
        (left->size != 0 && left->values == nullptr) || (right->size != 0 && right->values == nullptr)) {
        printf("multiply:  Matrix dimensions don't agree!");
        fflush(stdout);
        return 0;
    }
    // The product gathers in its own buffer, so result may be the same matrix as an operand.
    std::vector<float> out(static_cast<size_t>(left->rows) * right->cols, 0.0f);
    for (uint32_t i = 0; i < left->rows; ++i)
        for (uint32_t k = 0; k < left->cols; ++k) {
            const float a = left->values[static_cast<size_t>(i) * left->cols + k];
            for (uint32_t j = 0; j < right->cols; ++j)
                out[static_cast<size_t>(i) * right->cols + j] += a * right->values[static_cast<size_t>(k) * right->cols + j];
        }
    memcpy(result->values, out.data(), sizeof(float) * out.size());
    return 1;
}

void genderModelFree(GenderModel* g) { speakerFreeThroughType(g, 1, "speaker/sfa1"); }

int Speaker_gender(Speaker* s, VitDecoder* search, float* decision) {
    // A failed call leaves 0.0, which is also the answer when the second class wins; the return
    // value tells the two apart.
    if (decision != nullptr) *decision = 0.0f;
    if (s == nullptr) {
        SPEAKER_LOG("Error: called Speaker_gender with NULL spkr\n");
        return 0;
    }
    if (!s->hasLastResult || s->lastResult == nullptr) {
        SPEAKER_LOG("Error: called Speaker_gender with no results to evaluate\n");
        return 0;
    }
    const auto* g = static_cast<const GenderModel*>(s->genderModel);
    if (g == nullptr) {
        SPEAKER_LOG("Error: called Speaker_gender with no gender model\n");
        return 0;
    }
    const uint32_t F = g->numFeats, R = g->numRawFeats, P = g->projDim;
    // R <= F is tested before F - R is formed, so the unsigned difference cannot wrap. With R = 12
    // and F = 20 the model must hold 8 pairs.
    bool fits = g->numClasses >= 2 && g->classes != nullptr && R <= F && R <= s->featDim && g->numPairs == F - R &&
                g->projectionSize == P * F && g->projection != nullptr && g->featMean != nullptr &&
                (g->numPairs == 0 || (g->pairFirst != nullptr && g->pairSecond != nullptr));
    for (uint32_t i = 0; fits && i < g->numPairs; ++i)
        fits = g->pairFirst[i] >= 0 && static_cast<uint32_t>(g->pairFirst[i]) < R && g->pairSecond[i] >= 0 &&
               static_cast<uint32_t>(g->pairSecond[i]) < R;
    // The size of invCov is left to multiply, whose refusal ends the call with 0.
    for (uint16_t k = 0; fits && k < 2; ++k) {
        const SfaClass& c = g->classes[k];
        fits = c.numComponents >= 1 && c.means != nullptr && c.invCov != nullptr && c.means[0].rows == P &&
               c.means[0].cols == 1 && c.means[0].values != nullptr;
    }
    if (!fits) {
        SPEAKER_LOG("Error: called Speaker_gender with an inconsistent gender model\n");
        return 0;
    }
    return DBCatchPanic(
        [&]() -> int {
            g_excluded.Update(search != nullptr && search->names != nullptr ? search->names[0] : nullptr);
            uint32_t frames = 0, dim = 0;
            int16_t** rows = Speaker_linearizeData(s, &frames, &dim);
            if (rows == nullptr) return 0;
            std::unique_ptr<int16_t*, void (*)(int16_t**)> owner(rows, Speaker_freeRows);
            std::unique_ptr<uint16_t, DBDeleter> labels(lastResultLabels(s, frames));
            if (labels == nullptr) return 0;
            const float period = search != nullptr && search->net != nullptr ? search->net->framePeriod : 0;
            // The limit is 90 divided by the frame period, cut to whole frames: a period of 20
            // gives 4. Without a period no leading frame is skipped.
            const uint32_t first =
                period > 0 ? speakerLeadingExcess(labels.get(), frames, static_cast<uint32_t>(90 / period)) : 0;
            std::vector<float> x(F), y(P);
            SfaMatrix d, dt, tmp, q;
            matrixCreate(&d, P, 1);
            matrixCreate(&dt, 1, P);
            matrixCreate(&tmp, 1, P);
            matrixCreate(&q, 1, 1);
            double total[2] = {0, 0};
            bool ok = true;
            for (uint32_t i = first; i < frames && ok; ++i) {
                if (g_excluded.marks.size() > labels.get()[i] && g_excluded.marks[labels.get()[i]]) continue;
                for (uint32_t f = 0; f < R; ++f) x[f] = rows[i][f];
                // Products use the raw values, so they must be formed before the means are
                // subtracted. Raw values 300 and 200 give 6.
                for (uint32_t p = 0; p < g->numPairs; ++p)
                    x[R + p] = x[g->pairFirst[p]] * x[g->pairSecond[p]] / 10000.0f;
                for (uint32_t f = 0; f < F; ++f) x[f] -= g->featMean[f];
                for (uint32_t r = 0; r < P; ++r) {
                    double sum = 0;
                    for (uint32_t f = 0; f < F; ++f) sum += g->projection[static_cast<size_t>(r) * F + f] * x[f];
                    y[r] = static_cast<float>(sum);
                }
                for (uint16_t k = 0; k < 2 && ok; ++k) {
                    const SfaClass& c = g->classes[k];
                    // The same difference is kept as a column and as a row, because the quadratic
                    // term needs both shapes.
                    for (uint32_t r = 0; r < P; ++r) d.values[r] = dt.values[r] = y[r] - c.means[0].values[r];
                    ok = multiply(&tmp, &dt, &c.invCov[0]) && multiply(&q, &tmp, &d);
                    // The constant is added once per scored frame: constant -3 and a quadratic
                    // term of 4 add -5.
                    total[k] += c.constant - 0.5 * q.values[0];
                }
            }
            for (SfaMatrix* m : {&d, &dt, &tmp, &q}) matrixFree(m);
            if (!ok) return 0;
            // A tie gives 0.0, and so does a phrase with no scored frame, where both totals are
            // still 0.
            if (decision != nullptr) *decision = total[0] > total[1] ? 1.0f : 0.0f;
            return 1;
        },
        0);
}

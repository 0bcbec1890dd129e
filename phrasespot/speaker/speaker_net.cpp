// Speaker networks and their two training engines. The integer engine keeps weights in
// units of 1/16,777,216 and activations in 1/4096; its products are formed exactly in 64
// bits and the weights saturate, so a large rate or error never wraps a weight round.
#include "speaker_net.h"

#include <math.h>
#include <string.h>

#include "../support/ps_support.h"

namespace {

constexpr int kTable = CNN_TABLE_ENTRIES;
constexpr int32_t kOne = 16777216;          // 1.0 in the weights' and outputs' unit
// These limits keep TableSigmoid inside its table. The lowest sum let through shifts to -18078,
// giving k = -32 and entry 0; the highest shifts to 17513, giving k = 30 and entry 63 as the upper
// neighbour. One step of 4096 further out on either side would reach entry -1 or 64.
constexpr int32_t kSigLow = -74047488;      // sums below give 0
constexpr int32_t kSigHigh = 71737343;      // sums above give 1
constexpr int kMaxScaleUnits = 63;          // 512 x 63 is the largest scale an int16 holds

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, where floor(v + 0.5)
// alone would give -2.
double RoundHalfAway(double v) { return v < 0 ? -floor(-v + 0.5) : floor(v + 0.5); }

int32_t Saturate(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v); }

// A copy of the network with `count` output rows from `first` on.
CnnC* WithOutputs(const CnnC* net, uint32_t first, uint32_t count) {
    return DBCatchPanic(
        [&] {
            const uint32_t H = net->numHidden, I = net->numInputs;
            auto* n = static_cast<CnnC*>(DBCalloc(sizeof(CnnC)));
            *n = *net;
            // The struct copy brought over the source's pointers too. The four arrays are
            // therefore replaced by copies below, or both networks would own the same memory.
            n->numOutputs = static_cast<uint16_t>(count);
            n->numScales = static_cast<uint16_t>(H + count);
            n->numWeightBytes = H * I + count * H;
            n->sigmoidTable = DBDup(net->sigmoidTable, net->tableSize);
            n->logSigmoidTable = DBDup(net->logSigmoidTable, net->tableSize);
            n->rowScales = static_cast<int16_t*>(DBMalloc((n->numScales + 1) * sizeof(int16_t)));
            memcpy(n->rowScales, net->rowScales, H * sizeof(int16_t));
            // Scales follow the same order as the rows, so the kept output rows start `first`
            // places after the H hidden ones.
            memcpy(n->rowScales + H, net->rowScales + H + first, count * sizeof(int16_t));
            n->weights = static_cast<int8_t*>(DBMalloc(n->numWeightBytes + 1));
            memcpy(n->weights, net->weights, H * I);
            // An output row is H bytes long, hence the skip of first * H past the hidden layer.
            memcpy(n->weights + H * I, net->weights + H * I + first * H, count * H);
            return n;
        },
        static_cast<CnnC*>(nullptr));
}

// Splits the outputs of a widened network: of six, the first half is outputs 0 to 2 and the second
// 3 to 5. Both halves get the complete hidden layer. An odd output count is refused with null.
CnnC* Half(const CnnC* widened, bool second) {
    if (!cnnCheck(widened) || widened->numOutputs % 2 != 0) return nullptr;
    const uint32_t half = widened->numOutputs / 2u;
    return WithOutputs(widened, second ? half : 0, half);
}

// The table sigmoid of a sum in units of 1/16,777,216, in those units.
int32_t TableSigmoid(const int32_t* T, int32_t s) {
    if (s < kSigLow) return 0;
    if (s > kSigHigh) return kOne;
    // Linear interpolation between two table entries 565 apart in units of 1/4096; 116 / 65536
    // stands in for the division by 565. The shift rounds down for negative sums too, so `k` is
    // the entry below. A sum of 0 reads T[32] * 565, which with netSigmoidEntry's 14847 is
    // 8388555, very nearly one half.
    const int32_t t = s >> 12;
    const int32_t k = (t * 116) >> 16;
    const int32_t f = t - 565 * k;
    return T[k + 33] * f + T[k + 32] * (565 - f);
}

// Sum over n of a[i] x (w[i] >> 12), taken modulo 2^32 as a 32-bit accumulator would.
int32_t DotShifted(const int32_t* a, const int32_t* w, uint32_t n) {
    // Both factors are in 1/4096, so the products are in 1/16,777,216: an activation of 4096 times
    // a weight of 0.5 (2048 after the shift) is 8388608. The sum is unsigned because wrapping is
    // defined there, while signed overflow is not.
    uint32_t s = 0;
    for (uint32_t i = 0; i < n; ++i) s += static_cast<uint32_t>(a[i]) * static_cast<uint32_t>(w[i] >> 12);
    return static_cast<int32_t>(s);
}

// The smallest whole number of units above a weight's size, so the row's largest weight
// stays inside the byte range (-128 stands for exactly -m).
int64_t RowUnits(int32_t w) {
    // The two signs differ at whole numbers: 1.0 needs 2 units, because the largest positive byte
    // is 127, while -1.0 needs only 1, as -128 represents it exactly.
    if (w >= 0) return (int64_t(w) >> 24) + 1;
    return (-int64_t(w) + kOne - 1) >> 24;
}

// Quantises one row of weights in 1/16,777,216 units back to bytes and a scale.
void QuantiseFixedRow(const int32_t* w, uint32_t n, int8_t* q, int16_t* scale) {
    // Starting at 1 gives a row of zeros the scale 512 rather than 0.
    int64_t most = 1;
    for (uint32_t i = 0; i < n; ++i) {
        int64_t m = RowUnits(w[i]);
        if (m > most) most = m;
    }
    // A row with larger weights gets the largest scale, and what still does not fit is clamped to
    // the byte range below.
    if (most > kMaxScaleUnits) most = kMaxScaleUnits;
    const int64_t sc = 512 * most;
    *scale = static_cast<int16_t>(sc);
    // The weight that one byte step stands for, the reverse of the scale * byte * 256 by which
    // fixedTrain unpacks. At scale 512 it is 131072, and 128 such steps make 1.0.
    const int64_t step = sc * 256;
    for (uint32_t i = 0; i < n; ++i) {
        const int64_t a = w[i] < 0 ? -int64_t(w[i]) : int64_t(w[i]);
        // Rounds the size to the nearest step and restores the sign afterwards, so both signs
        // round alike: 196608 at a step of 131072 is 1.5 steps and becomes 2, and -196608 becomes
        // -2.
        int64_t v = (2 * a + step) / (2 * step);
        if (w[i] < 0) v = -v;
        q[i] = static_cast<int8_t>(v > 127 ? 127 : v < -128 ? -128 : v);
    }
}

// What both engines check before they touch the network.
bool SetFits(const SpeakerTrainSet* set, uint32_t inputs, uint32_t outputs, uint32_t anti) {
    // The network has one input more than the set has features: the last is the constant 1 that
    // the training loops fill in themselves.
    if (set == nullptr || inputs < 1 || uint32_t(set->featDim) + 1 != inputs) return false;
    if (set->numVectors != 0 && (set->labels == nullptr || (set->featDim != 0 && set->inputs == nullptr)))
        return false;
    // Labels are used as output indexes without another check in the training loops, so a single
    // one out of range refuses the whole set before anything is changed.
    for (uint32_t v = 0; v < set->numVectors; ++v)
        if (set->labels[v] < 0 || uint32_t(set->labels[v]) >= outputs) return false;
    return anti < outputs;
}

// Whether output j takes part for a vector of `target`.
bool TakesPart(uint32_t j, uint32_t target, uint32_t anti, const uint8_t* mask) {
    // A masked output is left out even when it is the target. With no `anti` offset all the others
    // take part; otherwise only the target and its counterpart do. With an offset of 3, target 1
    // pairs with output 4, and target 4 with output 1.
    if (mask != nullptr && mask[j] == 0) return false;
    if (anti == 0) return true;
    const uint32_t partner = target < anti ? target + anti : target - anti;
    return j == target || j == partner;
}

bool Weighting(SpeakerTrainSet* set, const CnnC* counts, int noClassWeighting) {
    // Without weighting the set's classWeights are neither computed nor read, so they may be null.
    if (noClassWeighting) return true;
    return classWeights(set, counts) == 1;
}

}  // namespace

int16_t netSigmoidEntry(int i) {
    // Entry i is the sigmoid at (i - 32) * 4 / 29, close to the 565 / 4096 spacing TableSigmoid
    // uses. The extra 4096 / 565 cancels its interpolation weights, which add up to 565. Entry 32
    // is 2048 * 4096 / 565 = 14847.
    double v = RoundHalfAway(4096.0 / (1.0 + exp(-(i - 32) * 4.0 / 29.0)) * 4096.0 / 565.0);
    return static_cast<int16_t>(v > 32767 ? 32767 : v);
}

int16_t netLogSigmoidEntry(int i) {
    // Entry 32 is ln(0.5) * 1024 * 1024 / 356, rounded to -2042. The logarithm falls without limit
    // on the negative side, so low entries are held at CNN_SCORE_FLOOR.
    double v = RoundHalfAway(1024.0 * log(1.0 / (1.0 + exp(-(i - 32) * 2.0 / 23.0))) * 1024.0 / 356.0);
    return static_cast<int16_t>(v > 32767 ? 32767 : v < CNN_SCORE_FLOOR ? CNN_SCORE_FLOOR : v);
}

CnnC* netFromStored(const CnnC* stored) { return cnnCheck(stored) ? concatCnnC(nullptr, stored) : nullptr; }

void netFree(CnnC* net) { cnnFree(net); }

CnnC* netWidenOutputs(const CnnC* net) { return concatCnnC(net, net); }

CnnC* netSpeakerPart(const CnnC* widened) { return Half(widened, false); }

CnnC* netAntiPart(const CnnC* widened) { return Half(widened, true); }

CnnFloat* floatNetFromNet(const CnnC* net) { return cnnFloatWeights(net); }

void floatNetFree(CnnFloat* net) { cnnFloatFree(net); }

void freeFloatNet(CnnFloat* net) { cnnFloatFree(net); }

// Turns float weights into bytes with a scale per row and fills both tables by formula. Returns
// null when the counts do not describe the weight array exactly.
CnnC* netQuantize(const CnnFloat* f) {
    if (f == nullptr || f->numInputs < 1 || f->weights == nullptr) return nullptr;
    // Held in 64 bits so that the products in the check below cannot wrap and match by accident. H
    // + O has to fit the 16-bit numScales.
    const uint64_t H = f->numHidden, O = f->numOutputs, I = f->numInputs;
    if (H + O > UINT16_MAX || f->numWeights != H * I + O * H || f->numWeights == 0) return nullptr;
    return DBCatchPanic(
        [&] {
            auto* n = static_cast<CnnC*>(DBCalloc(sizeof(CnnC)));
            n->numInputs = f->numInputs;
            n->numHidden = f->numHidden;
            n->numOutputs = f->numOutputs;
            n->tableSize = kTable;
            n->numScales = static_cast<uint16_t>(H + O);
            n->numWeightBytes = f->numWeights;
            n->sigmoidTable = static_cast<int16_t*>(DBMalloc(kTable * sizeof(int16_t)));
            n->logSigmoidTable = static_cast<int16_t*>(DBMalloc(kTable * sizeof(int16_t)));
            for (int i = 0; i < kTable; ++i) {
                n->sigmoidTable[i] = netSigmoidEntry(i);
                n->logSigmoidTable[i] = netLogSigmoidEntry(i);
            }
            n->rowScales = static_cast<int16_t*>(DBMalloc((H + O + 1) * sizeof(int16_t)));
            n->weights = static_cast<int8_t*>(DBMalloc(f->numWeights));
            for (uint64_t row = 0; row < H + O; ++row) {
                // With 21 inputs and 10 hidden units, row 12 is the third output row: 10 weights
                // starting at 210 + 2 * 10 = 230.
                const uint64_t len = row < H ? I : H, at = row < H ? row * I : H * I + (row - H) * H;
                const float* w = f->weights + at;
                double most = 0;
                for (uint64_t i = 0; i < len; ++i) most = fabs(w[i]) > most ? fabs(w[i]) : most;
                // An empty row keeps scale 1, and a row past the int16 range the largest.
                double scale = ceil(512.0 * most);
                // The scale fits the row closely, unlike the multiples of 512 in QuantiseFixedRow.
                // A largest weight of 0.7 gives 358.4, rounded up to 359.
                scale = scale < 1 ? 1 : scale > 32767 ? 32767 : scale;
                n->rowScales[row] = static_cast<int16_t>(scale);
                for (uint64_t i = 0; i < len; ++i) {
                    // At scale 359 a weight of 0.7 comes to 127.8, rounds to 128 and is clamped to
                    // 127, while -0.7 keeps -128.
                    double q = RoundHalfAway(w[i] * 128.0 / (scale / 512.0));
                    n->weights[at + i] = static_cast<int8_t>(q > 127 ? 127 : q < -128 ? -128 : q);
                }
            }
            return n;
        },
        static_cast<CnnC*>(nullptr));
}

// Builds the working buffers for running a float network. The size check guarantees that the row
// pointers set below stay inside the weight array.
FloatNetInstance* floatNetInstance(const CnnFloat* net) {
    if (net == nullptr || net->numInputs < 1 || net->weights == nullptr ||
        net->numWeights != uint32_t(net->numHidden) * net->numInputs + uint32_t(net->numOutputs) * net->numHidden)
        return nullptr;
    return DBCatchPanic(
        [net] {
            const uint32_t H = net->numHidden, O = net->numOutputs, I = net->numInputs;
            auto* e = static_cast<FloatNetInstance*>(DBCalloc(sizeof(FloatNetInstance)));
            // The network is borrowed, not copied, and the rows point into its weights. It must
            // outlive the instance, and weight changes made by floatTrain show in the next pass
            // through the rows.
            e->net = net;
            e->rows = static_cast<const float**>(DBCalloc((H + O + 1) * sizeof(float*)));
            for (uint32_t h = 0; h < H; ++h) e->rows[h] = net->weights + h * I;
            for (uint32_t o = 0; o < O; ++o) e->rows[H + o] = net->weights + H * I + o * H;
            e->input = static_cast<float*>(DBCalloc((I + 1) * sizeof(float)));
            e->hidden = static_cast<float*>(DBCalloc((H + 1) * sizeof(float)));
            return e;
        },
        static_cast<FloatNetInstance*>(nullptr));
}

namespace {

double Sigmoid(double a) {
    // Limits the exponent so that exp stays far inside the range of a double.
    a = a < -100 ? -100 : a > 100 ? 100 : a;
    return 1.0 / (1.0 + exp(-a));
}

// Reads e->input with its constant last value and leaves the result in e->hidden, so the input has
// to be complete before the call.
void FloatHidden(FloatNetInstance* e) {
    const uint32_t H = e->net->numHidden, I = e->net->numInputs;
    for (uint32_t h = 0; h < H; ++h) {
        double s = 0;
        for (uint32_t i = 0; i < I; ++i) s += double(e->rows[h][i]) * e->input[i];
        e->hidden[h] = static_cast<float>(Sigmoid(s));
    }
}

// Uses whatever FloatHidden last left in e->hidden; it must have run for the current input first.
float FloatOutput(FloatNetInstance* e, uint32_t o) {
    const uint32_t H = e->net->numHidden;
    double s = 0;
    for (uint32_t h = 0; h < H; ++h) s += double(e->rows[H + o][h]) * e->hidden[h];
    return static_cast<float>(Sigmoid(s));
}

}  // namespace

void floatNetForward(FloatNetInstance* e, const float* input, float* output, const uint8_t* mask) {
    const uint32_t I = e->net->numInputs, O = e->net->numOutputs;
    // The caller passes one value fewer than numInputs; the last is the constant 1 set here.
    memcpy(e->input, input, (I - 1) * sizeof(float));
    e->input[I - 1] = 1.0f;
    FloatHidden(e);
    // A masked output is not computed and gets 0.5, the sigmoid's value for a sum of 0.
    for (uint32_t o = 0; o < O; ++o) output[o] = (mask != nullptr && mask[o] == 0) ? 0.5f : FloatOutput(e, o);
}

// Releases the buffers only. The network belongs to the caller, who may go on using its weights.
void floatNetInstanceFree(FloatNetInstance* e) {
    if (e == nullptr) return;
    DBFree(e->rows);
    DBFree(e->input);
    DBFree(e->hidden);
    DBFree(e);
}

// Sets a weight for the error of class c on vectors of other classes: (K - 1) * n / (N - n), with
// n its own vectors out of N. For 3 classes and 20 of 100 vectors that is 2 * 20 / 80 = 0.5. A
// frequent class thus gets a larger weight, a rare one a smaller. From the network only numOutputs
// is read.
int classWeights(SpeakerTrainSet* set, const CnnC* net) {
    if (set == nullptr || net == nullptr || net->numOutputs == 0) return 0;
    const uint32_t K = net->numOutputs, N = set->numVectors;
    return DBCatchPanic(
        [&] {
            auto* counts = static_cast<uint32_t*>(DBCalloc(K * sizeof(uint32_t)));
            for (uint32_t v = 0; v < N; ++v)
                if (set->labels[v] >= 0 && uint32_t(set->labels[v]) < K) ++counts[set->labels[v]];
            // A large enough array from an earlier call is reused. It stays with the set, so
            // whoever owns the set frees it.
            if (set->classWeights == nullptr || set->numClassWeights < K) {
                set->classWeights = static_cast<float*>(DBRealloc(set->classWeights, K * sizeof(float)));
                set->numClassWeights = K;
            }
            // A class every vector has is never the other class of any vector: its
            // weight is never read, and 1 keeps it finite.
            for (uint32_t c = 0; c < K; ++c)
                set->classWeights[c] = counts[c] == 0 || counts[c] == N
                                           ? 1.0f
                                           : static_cast<float>(double(K - 1) * counts[c] / double(N - counts[c]));
            DBFree(counts);
            return 1;
        },
        0);
}

int fixedTrain(CnnC* net, const Names3* /*names*/, int32_t rate, int32_t decay, int32_t minRate, int32_t startPass,
               int32_t passes, SpeakerTrainSet* set, void* user, SpeakerTrainCallback callback, const uint8_t* mask,
               uint32_t anti, int trainHidden, int noClassWeighting) {
    // Returns -1 for input that does not fit and otherwise the number of passes run; the network
    // is untouched on these early returns.
    if (!cnnCheck(net) || !SetFits(set, net->numInputs, net->numOutputs, anti)) return -1;
    if (!Weighting(set, net, noClassWeighting)) return -1;
    if (passes <= 0) return 0;
    const uint32_t I = net->numInputs, H = net->numHidden, O = net->numOutputs, D = set->featDim;
    return DBCatchPanic(
        [&] {
            const uint32_t rows = H + O;
            auto* W = static_cast<int32_t*>(DBMalloc((net->numWeightBytes + 1) * sizeof(int32_t)));
            for (uint32_t k = 0; k < net->numWeightBytes; ++k) {
                // Finds the row a weight belongs to, as the scale is kept per row. Scale 512 and
                // byte 64 give 512 * 64 * 256 = 8388608, a weight of 0.5.
                const uint32_t row = k < H * I ? k / I : H + (k - H * I) / H;
                W[k] = static_cast<int32_t>(int64_t(net->rowScales[row]) * net->weights[k] * 256);
            }
            int32_t T[kTable];
            for (int i = 0; i < kTable; ++i) T[i] = net->sigmoidTable[i];
            auto* x = static_cast<int32_t*>(DBMalloc((I + 1) * sizeof(int32_t)));
            auto* hidden = static_cast<int32_t*>(DBMalloc((H + 1) * sizeof(int32_t)));
            auto* error = static_cast<int64_t*>(DBMalloc((O + 1) * sizeof(int64_t)));
            auto* part = static_cast<uint8_t*>(DBMalloc(O + 1));
            auto* back = static_cast<int64_t*>(DBMalloc((H + 1) * sizeof(int64_t)));
            SpeakerTrainProgress progress = {1, user, callback, 0, 0, set->numVectors, 0, 0};
            int done = 0;
            // Rate and decay are in 1/128, so 64 stands for 0.5.
            int64_t r = rate;
            for (;;) {
                progress.pass = static_cast<uint32_t>(startPass + done);
                progress.rate = static_cast<float>(r) / 128.0f;
                for (uint32_t v = 0; v < set->numVectors; ++v) {
                    const uint32_t target = static_cast<uint32_t>(set->labels[v]);
                    for (uint32_t i = 0; i < D; ++i) x[i] = set->inputs[size_t(v) * D + i];
                    x[D] = 4096;
                    // The sigmoid comes back in 1/16,777,216; the shift brings it to the 1/4096
                    // that the next layer's sum expects.
                    for (uint32_t h = 0; h < H; ++h) hidden[h] = TableSigmoid(T, DotShifted(x, W + h * I, I)) >> 12;
                    for (uint32_t j = 0; j < O; ++j) {
                        part[j] = TakesPart(j, target, anti, mask);
                        // Outputs that sit out get no error value, so the loops below must test
                        // part[j] before they read error[j].
                        if (!part[j]) continue;
                        const int64_t out = TableSigmoid(T, DotShifted(hidden, W + H * I + j * H, H));
                        if (j == target) {
                            // The error is output minus wanted value: 1 for the target, 0 for the
                            // others.
                            error[j] = out - kOne;
                        } else if (noClassWeighting) {
                            error[j] = out;
                        } else {
                            // The class weight is taken to 1/4096 and the output is divided to
                            // match, so the product is again in 1/16,777,216. Weight 0.5 and
                            // output 0.5 give 2048 * 2048 = 4194304, which is 0.25.
                            const int64_t cw = Saturate(static_cast<int64_t>(double(set->classWeights[j]) * 4096.0));
                            error[j] = cw * (out / 4096);
                        }
                    }
                    if (trainHidden) {
                        // Back through the output layer's weights as they stood for this vector.
                        for (uint32_t h = 0; h < H; ++h) {
                            int64_t b = 0;
                            for (uint32_t j = 0; j < O; ++j)
                                if (part[j]) b += ((-error[j]) >> 12) * (W[H * I + j * H + h] >> 12);
                            // The sigmoid's slope h * (1 - h), in 1/16,777,216: an activation of
                            // 2048 gives 4194304, or 0.25. The shifts around it bring the gradient
                            // back to the same unit.
                            const int64_t slope = int64_t(hidden[h]) * (4096 - hidden[h]);
                            int64_t g = ((b >> 12) * slope) >> 12;
                            back[h] = g > INT32_MAX ? INT32_MAX : g < INT32_MIN ? INT32_MIN : g;
                        }
                    }
                    for (uint32_t j = 0; j < O; ++j) {
                        if (!part[j]) continue;
                        // Shifting the error by 7 cancels the rate's 1/128. Rate 64 and an error
                        // of -0.5 give 64 * 65536 = 4194304, a step of 0.25 for a hidden
                        // activation of 1.
                        const int64_t d = r * ((-error[j]) >> 7);
                        int32_t* w = W + H * I + j * H;
                        for (uint32_t h = 0; h < H; ++h) w[h] = Saturate(w[h] + ((d * hidden[h]) >> 12));
                    }
                    if (trainHidden) {
                        // The hidden rows follow the same rule with the inputs in place of the
                        // activations. They use the gradients stored in `back`, because the output
                        // weights have changed by now.
                        for (uint32_t h = 0; h < H; ++h) {
                            const int64_t d = r * (back[h] >> 7);
                            int32_t* w = W + h * I;
                            for (uint32_t i = 0; i < I; ++i) w[i] = Saturate(w[i] + ((d * x[i]) >> 12));
                        }
                    }
                    progress.vector = v + 1;
                    // Reports after the first vector and then after every thousandth further one.
                    // The callback's result is not used by this engine.
                    if (callback != nullptr && v % 1000 == 0) callback(&progress, 0);
                }
                ++done;
                if (callback != nullptr) callback(&progress, 1);
                // The shift drops fractions: rate 64 with decay 121 gives 60, not 60.5. The limit
                // is tested only after a pass, so one pass runs even if the starting rate is below
                // minRate.
                r = (r * decay) >> 7;
                if (r < minRate || done >= passes) break;
            }
            // Rows that training never changes keep their bytes and scales exactly.
            for (uint32_t row = trainHidden ? 0 : H; row < rows; ++row) {
                const uint32_t len = row < H ? I : H, at = row < H ? row * I : H * I + (row - H) * H;
                // Bytes are written only now. During training the 32-bit copy holds changes
                // smaller than one byte step, so that they can add up over vectors and passes.
                QuantiseFixedRow(W + at, len, net->weights + at, net->rowScales + row);
            }
            DBFree(W);
            DBFree(x);
            DBFree(hidden);
            DBFree(error);
            DBFree(part);
            DBFree(back);
            return done;
        },
        -1);
}

// Trains the caller's weights in place, with rate, decay and least rate in 1/128 as in fixedTrain.
// It returns the passes run, 0 if none were asked for, and -1 when the input is refused.
int floatTrain(CnnFloat* net, const Names3* /*names*/, int32_t rate, int32_t decay, int32_t minRate,
               int32_t startPass, int32_t passes, SpeakerTrainSet* set, void* user, SpeakerTrainCallback callback,
               const uint8_t* mask, uint32_t anti, int trainHidden, int noClassWeighting) {
    if (net == nullptr || !SetFits(set, net->numInputs, net->numOutputs, anti)) return -1;
    FloatNetInstance* e = floatNetInstance(net);
    if (e == nullptr) return -1;
    // classWeights takes a CnnC but reads just its output count, so an otherwise empty one is
    // enough here.
    CnnC counts = {};
    counts.numOutputs = net->numOutputs;
    if (!Weighting(set, &counts, noClassWeighting)) {
        floatNetInstanceFree(e);
        return -1;
    }
    const uint32_t I = net->numInputs, H = net->numHidden, O = net->numOutputs, D = set->featDim;
    const int done = DBCatchPanic(
        [&] {
            auto* out = static_cast<double*>(DBMalloc((O + 1) * sizeof(double)));
            auto* error = static_cast<double*>(DBMalloc((O + 1) * sizeof(double)));
            auto* part = static_cast<uint8_t*>(DBMalloc(O + 1));
            auto* back = static_cast<double*>(DBMalloc((H + 1) * sizeof(double)));
            float* W = net->weights;
            SpeakerTrainProgress progress = {1, user, callback, 0, 0, set->numVectors, 0, 0};
            double r = rate / 128.0;
            const double decayFactor = decay / 128.0, least = minRate / 128.0;
            int passesDone = 0;
            while (passesDone < passes) {
                progress.pass = static_cast<uint32_t>(startPass + passesDone);
                progress.rate = static_cast<float>(r);
                // The loss is a sum of logarithms for one pass: never above 0, and nearer to 0 the
                // better the outputs fit. Class weights do not enter it.
                progress.loss = 0;
                for (uint32_t v = 0; v < set->numVectors; ++v) {
                    const uint32_t target = static_cast<uint32_t>(set->labels[v]);
                    // Stored features are in 1/4096, so 4096 becomes 1.0, the same size as the
                    // constant input.
                    for (uint32_t i = 0; i < D; ++i) e->input[i] = static_cast<float>(set->inputs[size_t(v) * D + i] / 4096.0);
                    e->input[D] = 1.0f;
                    FloatHidden(e);
                    for (uint32_t j = 0; j < O; ++j) {
                        part[j] = TakesPart(j, target, anti, mask);
                        if (!part[j]) {
                            out[j] = 0.5;
                            continue;
                        }
                        out[j] = FloatOutput(e, j);
                        if (j == target) {
                            error[j] = out[j] - 1.0;
                            // An output that has reached 0, or 1 for a wrong class, would make the
                            // logarithm minus infinity; the floor holds one term at about -87.5.
                            progress.loss += log(out[j] > 1e-38 ? out[j] : 1e-38);
                        } else {
                            error[j] = noClassWeighting ? out[j] : set->classWeights[j] * out[j];
                            progress.loss += log(1.0 - out[j] > 1e-38 ? 1.0 - out[j] : 1e-38);
                        }
                    }
                    if (trainHidden)
                        for (uint32_t h = 0; h < H; ++h) {
                            double b = 0;
                            for (uint32_t j = 0; j < O; ++j)
                                if (part[j]) b += -error[j] * W[H * I + j * H + h];
                            // Computed before the output rows change below, so the gradient
                            // belongs to the weights that produced this vector's outputs.
                            back[h] = b * e->hidden[h] * (1.0 - e->hidden[h]);
                        }
                    for (uint32_t j = 0; j < O; ++j) {
                        if (!part[j]) continue;
                        float* w = W + H * I + j * H;
                        // This writes the array e->rows points into, so the next vector's forward
                        // step already runs on the new weights.
                        for (uint32_t h = 0; h < H; ++h) w[h] = static_cast<float>(w[h] + r * -error[j] * e->hidden[h]);
                    }
                    if (trainHidden)
                        for (uint32_t h = 0; h < H; ++h) {
                            float* w = W + h * I;
                            for (uint32_t i = 0; i < I; ++i) w[i] = static_cast<float>(w[i] + r * back[h] * e->input[i]);
                        }
                    progress.vector = v + 1;
                    if (callback != nullptr && v % 2000 == 0) callback(&progress, 0);
                }
                ++passesDone;
                if (callback != nullptr) {
                    callback(&progress, 1);
                    // After each pass a second call, with 3, asks whether to go on; a result of 0
                    // ends training with this pass counted.
                    if (callback(&progress, 3) == 0) break;
                }
                // The rate is a double here, so it shrinks without the rounding down of the
                // integer engine, and the two can differ in the number of passes they run.
                r *= decayFactor;
                if (r < least) break;
            }
            DBFree(out);
            DBFree(error);
            DBFree(part);
            DBFree(back);
            return passesDone;
        },
        -1);
    // The instance was made outside the guarded block and is freed here whatever that block
    // returned; the trained weights stay in `net`.
    floatNetInstanceFree(e);
    return done;
}

// Integer evaluation of the acoustic network. The arithmetic is 32-bit with wrap-around
// where products may exceed it, so results match bit for bit on every host.
#include "cnn.h"

#include <string.h>

#include "../support/ps_support.h"

namespace {

// The table index of a value: floor(x * k / 65536) + 32, taken from the high half of
// the 32-bit product as a signed 16-bit value.
int TableIndex(int32_t x, uint32_t k) {
    // The multiply is unsigned so that it may wrap, and the signed high half then rounds towards
    // minus infinity. With k = 116, x = -1 gives 0xFFFFFF8C, whose high half is -1, so the index
    // is 31; x = 565 gives 65540 and index 33.
    return static_cast<int16_t>(static_cast<uint16_t>((static_cast<uint32_t>(x) * k) >> 16)) + 32;
}

int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }


}  // namespace

// The one gate that cnnInit, concatCnnC and cnnFloatWeights rely on before they index by these
// counts. At least one input is required because the last slot is the bias. The weight count is
// compared in 64 bits, since two products of 16-bit counts can sum past 32 bits.
bool cnnCheck(const CnnC* n) {
    if (n == nullptr || n->numInputs < 1) return false;
    const uint32_t hidden = n->numHidden, outputs = n->numOutputs;
    return n->numScales == hidden + outputs &&
           static_cast<uint64_t>(n->numWeightBytes) == uint64_t(hidden) * n->numInputs + uint64_t(outputs) * hidden &&
           n->tableSize >= CNN_TABLE_ENTRIES && n->sigmoidTable != nullptr && n->logSigmoidTable != nullptr &&
           (n->numScales == 0 || n->rowScales != nullptr) && (n->numWeightBytes == 0 || n->weights != nullptr);
}

CnnEval* cnnInit(const CnnC* net) {
    if (!cnnCheck(net)) return nullptr;
    return DBCatchPanic(
        [net] {
            auto* e = static_cast<CnnEval*>(DBCalloc(sizeof(CnnEval)));
            e->net = net;
            const int H = net->numHidden, O = net->numOutputs, I = net->numInputs;
            // The spare element keeps the request above zero when both layers are empty. The row
            // pointers, like the two scale pointers below, point into the network's own arrays, so
            // the network must outlive the instance.
            e->rows = static_cast<const int8_t**>(DBCalloc((H + O + 1) * sizeof(int8_t*)));
            for (int h = 0; h < H; ++h) e->rows[h] = net->weights + size_t(h) * I;
            for (int o = 0; o < O; ++o) e->rows[H + o] = net->weights + size_t(H) * I + size_t(o) * H;
            // One buffer serves as input and then as output, which is why it takes the larger of
            // the two counts.
            e->io = static_cast<int16_t*>(DBCalloc((I > O ? I : O) * sizeof(int16_t)));
            e->hidden = static_cast<int16_t*>(DBCalloc((H + 1) * sizeof(int16_t)));
            e->hiddenScales = net->rowScales;
            e->outputScales = net->rowScales + H;
            return e;
        },
        static_cast<CnnEval*>(nullptr));
}

void cnnEvaluate(CnnEval* e, const int16_t* frame, int16_t* scores, const uint8_t* mask) {
    const CnnC* net = e->net;
    const int I = net->numInputs, H = net->numHidden, O = net->numOutputs;
    memcpy(e->io, frame, (I - 1) * sizeof(int16_t));
    e->io[I - 1] = 4096;  // the bias, 1.0 in Q12
    const int16_t* T = net->sigmoidTable;
    for (int h = 0; h < H; ++h) {
        const int8_t* w = e->rows[h];
        // The sum is taken modulo 2^32 as the arithmetic wants, in unsigned 32-bit
        // lanes that the compiler can run side by side.
        uint32_t s = 0;
        for (int i = 0; i < I; ++i) s += static_cast<uint32_t>(int32_t(w[i]) * e->io[i]);
        // The shifts by 7 and 9 together divide by 65536, so a row scale is a fraction of 65536
        // and x stays in Q12 like the input. The final shift also keeps x within 22 bits plus
        // sign, so the multiplication by 116 in TableIndex cannot overflow.
        int32_t x = Wrap(int64_t(static_cast<int32_t>(s) >> 7) * e->hiddenScales[h]) >> 9;
        int j = TableIndex(x, 116);
        // Outside the table the sigmoid is taken as flat: 0 below, 4096 (1.0 in Q12) above.
        // Stopping at 62 keeps the read of entry j + 1 within CNN_TABLE_ENTRIES.
        if (j < 0) {
            e->hidden[h] = 0;
        } else if (j > 62) {
            e->hidden[h] = 4096;
        } else {
            // Entries lie 565 apart in x, and 116 / 65536 approximates 1 / 565. For x = 1000, j is
            // 33 and c is 435, so entry 34 weighs 435 and entry 33 weighs 130. The weights add up
            // to 565, so the result is the blended entry times 565 / 4096.
            int c = static_cast<int16_t>(x - (j - 32) * 565);
            e->hidden[h] = static_cast<int16_t>((T[j + 1] * c + T[j] * (565 - c)) >> 12);
        }
    }
    const int16_t* U = net->logSigmoidTable;
    // From here the input in io is overwritten by scores. That works only because the hidden layer
    // is complete and this loop reads nothing but e->hidden.
    for (int o = 0; o < O; ++o) {
        if (mask != nullptr && mask[o] == 0) {
            e->io[o] = CNN_SCORE_FLOOR;
            continue;
        }
        const int8_t* w = e->rows[H + o];
        uint32_t s = 0;
        for (int h = 0; h < H; ++h) s += static_cast<uint32_t>(int32_t(w[h]) * e->hidden[h]);
        int32_t z = Wrap(int64_t(static_cast<int32_t>(s) >> 7) * e->outputScales[o]);
        int32_t zs = z >> 9;
        int j = TableIndex(zs, 184);
        int16_t score;
        if (j < 0) {
            // Far below zero the log of the sigmoid is close to its argument, so z is only
            // rescaled from Q12 to 1/1024 units, a further shift by 2. A zs of -20000 scores
            // -5000, while -60000 would give -15000 and is held at the floor.
            int32_t low = z >> 11;
            score = static_cast<int16_t>(low >= CNN_SCORE_FLOOR ? low : CNN_SCORE_FLOOR);
        } else if (j > 62) {
            score = 0;
        } else {
            // As 184 / 65536 is not exactly 1 / 356, c can fall slightly outside 0 to 356. For zs
            // = 11041, j is 62 and c is 361, giving weights 361 and -5; they still add up to 356,
            // so the line is merely extended a little.
            int32_t c = zs - (j - 32) * 356;
            score = static_cast<int16_t>(Wrap(int64_t(U[j + 1]) * c + int64_t(U[j]) * (356 - c)) >> 10);
        }
        e->io[o] = score;
    }
    // The scores also stay in e->io until the next evaluation overwrites them.
    if (scores != nullptr) memcpy(scores, e->io, O * sizeof(int16_t));
}

// Frees what cnnInit allocated and nothing else: the network, with the weights and scales pointed
// into, remains its owner's.
void cnnEvalFree(CnnEval* e) {
    if (e == nullptr) return;
    DBFree(e->rows);
    DBFree(e->io);
    DBFree(e->hidden);
    DBFree(e);
}

void cnnFree(CnnC* n) {
    if (n == nullptr) return;
    DBFree(n->weights);
    DBFree(n->rowScales);
    DBFree(n->sigmoidTable);
    DBFree(n->logSigmoidTable);
    DBFree(n);
}

// The second network contributes only its output rows and their scales. Its hidden layer and
// tables are dropped, so its outputs will run on the first network's hidden activations and
// tables.
CnnC* concatCnnC(const CnnC* first, const CnnC* second) {
    if (!cnnCheck(second) || (first != nullptr && !cnnCheck(first))) return nullptr;
    if (first != nullptr && (first->numInputs != second->numInputs || first->numHidden != second->numHidden))
        return nullptr;
    if (first != nullptr) {
        // The joined counts must still fit their fields.
        const uint64_t H = first->numHidden, O = uint64_t(first->numOutputs) + second->numOutputs;
        // With 100 hidden units, 40000 and 30000 outputs make 70000, which a 16-bit count cannot
        // hold, so the join is refused. Passing this test is what makes the narrowing casts and
        // 32-bit products below exact.
        if (O > UINT16_MAX || H + O > UINT16_MAX || H * first->numInputs + O * H > UINT32_MAX) return nullptr;
    }
    return DBCatchPanic(
        [&] {
            const CnnC* base = first != nullptr ? first : second;
            auto* n = static_cast<CnnC*>(DBCalloc(sizeof(CnnC)));
            *n = *base;
            // The struct assignment left the source's pointers in n. All four arrays are replaced
            // by copies, so that cnnFree on the result leaves both sources intact.
            n->sigmoidTable = DBDup(base->sigmoidTable, base->tableSize);
            n->logSigmoidTable = DBDup(base->logSigmoidTable, base->tableSize);
            if (first == nullptr) {
                n->rowScales = DBDup(second->rowScales, second->numScales);
                n->weights = DBDup(second->weights, second->numWeightBytes);
                return n;
            }
            const uint32_t H = first->numHidden, I = first->numInputs;
            const uint32_t O1 = first->numOutputs, O2 = second->numOutputs;
            n->numOutputs = static_cast<uint16_t>(O1 + O2);
            n->numScales = static_cast<uint16_t>(H + O1 + O2);
            n->numWeightBytes = H * I + (O1 + O2) * H;
            n->rowScales = static_cast<int16_t*>(DBMalloc((n->numScales + 1) * sizeof(int16_t)));
            memcpy(n->rowScales, first->rowScales, (H + O1) * sizeof(int16_t));
            // The second network's scales are read from H on, past those of its hidden rows.
            memcpy(n->rowScales + H + O1, second->rowScales + H, O2 * sizeof(int16_t));
            n->weights = static_cast<int8_t*>(DBMalloc(n->numWeightBytes + 1));
            memcpy(n->weights, first->weights, H * I + O1 * H);
            // With H = 2, I = 3 and one output each, the hidden rows fill bytes 0 to 5, the first
            // output row 6 and 7, and the second network's row moves from its offset 6 to offset
            // 8, for 10 bytes in all.
            memcpy(n->weights + H * I + O1 * H, second->weights + H * I, O2 * H);
            return n;
        },
        static_cast<CnnC*>(nullptr));
}

CnnFloat* cnnFloatWeights(const CnnC* net) {
    if (!cnnCheck(net)) return nullptr;
    return DBCatchPanic(
        [net] {
            auto* f = static_cast<CnnFloat*>(DBCalloc(sizeof(CnnFloat)));
            f->numInputs = net->numInputs;
            f->numHidden = net->numHidden;
            f->numOutputs = net->numOutputs;
            f->tableSize = net->tableSize;
            f->numWeights = net->numWeightBytes;
            f->sigmoidTable = static_cast<int32_t*>(DBMalloc(net->tableSize * sizeof(int32_t)));
            f->logSigmoidTable = static_cast<int32_t*>(DBMalloc(net->tableSize * sizeof(int32_t)));
            for (uint32_t k = 0; k < net->tableSize; ++k) {
                f->sigmoidTable[k] = net->sigmoidTable[k];
                f->logSigmoidTable[k] = net->logSigmoidTable[k];
            }
            f->weights = static_cast<float*>(DBMalloc((net->numWeightBytes + 1) * sizeof(float)));
            const uint32_t H = net->numHidden, I = net->numInputs;
            for (uint32_t k = 0; k < net->numWeightBytes; ++k) {
                // Finds the row that owns weight k, since scales are per row. With H = 2 and I =
                // 3, k = 5 is in row 1, k = 7 in row 2 and k = 8 in row 3. With H = 0 there are no
                // weights, so the division by H is not reached.
                uint32_t row = k < H * I ? k / I : H + (k - H * I) / H;
                // The same scale / 65536 that the integer evaluation applies by shifting: a scale
                // of 512 and a weight of 64 give 0.5.
                f->weights[k] = static_cast<float>(net->rowScales[row] * (1.0 / 65536.0) * net->weights[k]);
            }
            return f;
        },
        static_cast<CnnFloat*>(nullptr));
}

void cnnFloatFree(CnnFloat* f) {
    if (f == nullptr) return;
    DBFree(f->weights);
    DBFree(f->sigmoidTable);
    DBFree(f->logSigmoidTable);
    DBFree(f);
}

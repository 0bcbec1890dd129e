// What the model writers share: a one-hidden-layer network in floats quantised into the
// integer network the recogniser evaluates, a names object of one unit per phone plus a
// garbage phone, and the container objects and files they go into.
#pragma once

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "api/zqv.h"
#include "api/zqv_session.h"
#include "container/cntr.h"
#include "nn/cnn.h"
#include "nn/names.h"
#include "support/ps_support.h"

namespace modelwriter {

inline double Sigmoid(double x) { return 1.0 / (1.0 + exp(-x)); }
inline double LogSigmoid(double x) { return x < 0 ? x - log1p(exp(x)) : -log1p(exp(-x)); }

// Weights for inputs scaled by 1/4096 with the bias as the last input.
struct FloatNet {
    int inputs = 0, hidden = 0, outputs = 0;  // inputs count the bias
    std::vector<double> w1;                   // hidden rows of inputs
    std::vector<double> w2;                   // outputs rows of hidden
};

// One row as bytes and a scale: value = byte x scale / 65536.
inline void QuantiseRow(const double* w, int n, int8_t* bytes, int16_t* scale) {
    double most = 1e-9;
    for (int i = 0; i < n; ++i) most = fabs(w[i]) > most ? fabs(w[i]) : most;
    double s = ceil(most * 65536.0 / 127.0);
    if (s > 32767) s = 32767;
    if (s < 1) s = 1;
    *scale = static_cast<int16_t>(s);
    for (int i = 0; i < n; ++i) {
        double q = floor(w[i] * 65536.0 / s + 0.5);
        bytes[i] = static_cast<int8_t>(q > 127 ? 127 : q < -127 ? -127 : q);
    }
}

inline CnnC* Quantise(const FloatNet& f) {
    const int I = f.inputs, H = f.hidden, O = f.outputs;
    auto* c = static_cast<CnnC*>(DBCalloc(sizeof(CnnC)));
    c->numInputs = static_cast<uint16_t>(I);
    c->numHidden = static_cast<uint16_t>(H);
    c->numOutputs = static_cast<uint16_t>(O);
    c->tableSize = CNN_TABLE_ENTRIES;
    c->numScales = static_cast<uint16_t>(H + O);
    c->numWeightBytes = H * I + O * H;
    c->sigmoidTable = static_cast<int16_t*>(DBMalloc(sizeof(int16_t) * CNN_TABLE_ENTRIES));
    c->logSigmoidTable = static_cast<int16_t*>(DBMalloc(sizeof(int16_t) * CNN_TABLE_ENTRIES));
    // Entry k stands for the pre-activation (k - 32) x 565 / 4096 (hidden) and
    // (k - 32) x 356 / 4096 (outputs). The evaluation weighs two neighbours by 565 (356)
    // and divides by 4096 (1024), so the entries carry that ratio's inverse.
    for (int k = 0; k < CNN_TABLE_ENTRIES; ++k) {
        c->sigmoidTable[k] =
            static_cast<int16_t>(floor(4096.0 * 4096.0 / 565.0 * Sigmoid((k - 32) * 565 / 4096.0) + 0.5));
        c->logSigmoidTable[k] =
            static_cast<int16_t>(floor(1024.0 * 1024.0 / 356.0 * LogSigmoid((k - 32) * 356 / 4096.0) + 0.5));
    }
    c->rowScales = static_cast<int16_t*>(DBMalloc(sizeof(int16_t) * c->numScales));
    c->weights = static_cast<int8_t*>(DBMalloc(c->numWeightBytes));
    for (int j = 0; j < H; ++j) QuantiseRow(&f.w1[j * I], I, c->weights + j * I, &c->rowScales[j]);
    for (int o = 0; o < O; ++o)
        QuantiseRow(&f.w2[o * H], H, c->weights + H * I + o * H, &c->rowScales[H + o]);
    return c;
}

// Phones: one per unit with its own output, then the garbage phone "gb" scored by the
// first shared unit (the recogniser's fixed score 0). Unit 0 is the pause phone.
inline Names3* MakeNames(const std::vector<std::string>& units) {
    const int U = static_cast<int>(units.size()), P = U + 1;
    auto* names = static_cast<Names3*>(DBCalloc(sizeof(Names3)));
    std::string pool;
    std::vector<int32_t> phoneAt, unitAt;
    for (int i = 0; i < P; ++i) {
        phoneAt.push_back(static_cast<int32_t>(pool.size()));
        pool.append(i < U ? units[i] : std::string("gb")).push_back('\0');
    }
    for (int u = 0; u < U; ++u) {
        unitAt.push_back(static_cast<int32_t>(pool.size()));
        pool.append(units[u]).append("-S:1").push_back('\0');
    }
    names->phoneCount = static_cast<uint16_t>(P);
    names->phones = static_cast<NamesTriphone*>(DBCalloc(sizeof(NamesTriphone) * P));
    for (int i = 0; i < P; ++i) {
        NamesTriphone& ph = names->phones[i];
        ph.values[0] = 3;   // default durations
        ph.values[1] = 30;
        ph.values[2] = static_cast<int16_t>(i);  // own unit; gb's is the first shared one
        ph.word = phoneAt[i];
    }
    names->value6 = 0;  // the pause phone
    names->nameCount = static_cast<uint16_t>(U);
    names->nameOffsets = DBDup(unitAt.data(), static_cast<int64_t>(unitAt.size()));
    names->textLength = static_cast<int32_t>(pool.size());
    names->text = reinterpret_cast<uint8_t*>(DBDup(pool.data(), static_cast<int64_t>(pool.size())));
    names->firstTiedId = static_cast<uint16_t>(U);  // the unit count: no aliases follow
    names->extraCount = 3;                          // the recogniser's three fixed scores
    return names;
}

inline zqvObject* Raw(zqvSession* s, const void* data, int32_t length) {
    zqvTypeSchema* t = nullptr;
    if (Cntr_FindType(s, "raw", &t) != CNTR_OK) return nullptr;
    struct RawRecord {
        uint8_t* data;
        int32_t length;
    };
    auto* r = static_cast<RawRecord*>(DBCalloc(sizeof(RawRecord)));
    r->length = length;
    r->data = static_cast<uint8_t*>(DBMalloc(length > 0 ? length : 1));
    if (length > 0) memcpy(r->data, data, length);
    return Cntr_ObjectNew(s, t, r);
}

inline zqvObject* Typed(zqvSession* s, const char* type, void* record) {
    zqvTypeSchema* t = nullptr;
    if (Cntr_FindType(s, type, &t) != CNTR_OK) return nullptr;
    return Cntr_ObjectNew(s, t, record);
}

inline bool Write(zqvSession* s, const std::vector<zqvObject*>& objects, const std::string& path, const char* tool) {
    std::vector<zqvObjList> nodes(objects.size());
    for (size_t i = 0; i < objects.size(); ++i) nodes[i] = {objects[i], i + 1 < objects.size() ? &nodes[i + 1] : nullptr};
    if (zqvObjWrite(s, nodes.empty() ? nullptr : &nodes[0], path.c_str()) != 0) {
        fprintf(stderr, "%s: %s\n", tool, zqvGetLastError(s));
        return false;
    }
    return true;
}

}  // namespace modelwriter

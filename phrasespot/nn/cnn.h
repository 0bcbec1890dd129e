// The acoustic network: two layers of byte weights with 16-bit activations and per-row
// scales, evaluated in integers once per feature frame into scores in 1/1024 natural-log
// units. The record is the in-memory form of a "nn/cnnC" object.
#pragma once

#include <stddef.h>
#include <stdint.h>

constexpr int16_t CNN_SCORE_FLOOR = -11789;  // ln(1e-5) x 1024
constexpr int CNN_TABLE_ENTRIES = 64;        // table entries the evaluation reads

struct CnnC {
    uint16_t numInputs;   // features plus the bias input, the last
    uint16_t numHidden;
    uint16_t numOutputs;
    uint16_t tableSize;
    uint16_t numScales;       // hidden + outputs
    uint32_t numWeightBytes;  // hidden x inputs + outputs x hidden
    int16_t* sigmoidTable;
    int16_t* logSigmoidTable;
    int16_t* rowScales;       // hidden rows, then output rows
    int8_t* weights;          // hidden rows of inputs, then output rows of hidden
};

struct CnnEval {
    const CnnC* net;            // borrowed
    const int8_t** rows;        // hidden rows, then output rows
    int16_t* io;                // max(inputs, outputs): the input, then the scores
    int16_t* hidden;
    const int16_t* hiddenScales;
    const int16_t* outputScales;
};

// The floating-point form of a network, in which the speaker networks are trained.
struct CnnFloat {
    uint16_t numInputs;
    uint16_t numHidden;
    uint16_t numOutputs;
    uint16_t tableSize;
    uint32_t numWeights;
    float* weights;  // in stored order, each times its row's scale / 65536
    int32_t* sigmoidTable;     // the network's two tables, widened
    int32_t* logSigmoidTable;
};

// True when the counts agree with each other and with the tables the evaluation reads.
bool cnnCheck(const CnnC* net);
// Null for a null or inconsistent network.
CnnEval* cnnInit(const CnnC* net);
// Scores all outputs (those whose mask byte is 0 are left at the floor) into the
// instance, and into `scores` when given. `frame` holds numInputs - 1 values.
void cnnEvaluate(CnnEval* eval, const int16_t* frame, int16_t* scores, const uint8_t* mask);
void cnnEvalFree(CnnEval* eval);
void cnnFree(CnnC* net);
// The first network's hidden layer with both output layers; a copy of the second without
// a first. Null without a second, or when the two differ in inputs or hidden units.
CnnC* concatCnnC(const CnnC* first, const CnnC* second);
CnnFloat* cnnFloatWeights(const CnnC* net);
void cnnFloatFree(CnnFloat* weights);

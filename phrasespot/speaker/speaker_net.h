// Speaker networks: copies of a stored network, the output layer widened to carry speaker
// and anti-speaker outputs and split again, the quantised and floating-point forms, and
// the two training engines (integer with table sigmoids, and floating point) that
// adaptation runs on a subject's frames.
#pragma once

#include <stdint.h>

#include "../nn/cnn.h"
#include "../nn/names.h"

// The tables of a network built here (64 entries each).
int16_t netSigmoidEntry(int i);
int16_t netLogSigmoidEntry(int i);

// A runtime copy of a stored network; null for a null or inconsistent one.
CnnC* netFromStored(const CnnC* stored);
void netFree(CnnC* net);
// Twice the outputs: the output rows followed by a second copy of them.
CnnC* netWidenOutputs(const CnnC* net);
// The first, or the second, half of the output rows of a widened network; null for an
// odd output count.
CnnC* netSpeakerPart(const CnnC* widened);
CnnC* netAntiPart(const CnnC* widened);

// The floating-point form (the float weights of the evaluation's network record).
CnnFloat* floatNetFromNet(const CnnC* net);
void floatNetFree(CnnFloat* net);
void freeFloatNet(CnnFloat* net);  // the same
// A quantised network with fresh tables; null for a null or empty network.
CnnC* netQuantize(const CnnFloat* net);

// Forward evaluation of the floating-point form.
struct FloatNetInstance {
    const CnnFloat* net;        // borrowed
    const float** rows;         // hidden rows, then output rows
    float* input;               // the inputs and the bias
    float* hidden;
};
FloatNetInstance* floatNetInstance(const CnnFloat* net);
// `input` holds numInputs - 1 values (real units); the outputs are sigmoids, 0.5 where
// the mask (one byte per output, or null) is 0.
void floatNetForward(FloatNetInstance* instance, const float* input, float* output, const uint8_t* mask);
void floatNetInstanceFree(FloatNetInstance* instance);

// The frames one training run learns from.
struct SpeakerTrainSet {
    uint32_t numVectors;
    uint16_t featDim;        // the network's inputs less the bias
    int16_t* labels;         // the target output of each vector
    int32_t* inputs;         // numVectors x featDim, units of 1/4096
    float* classWeights;     // one per network output (filled by classWeights)
    uint32_t numClassWeights;
};

struct SpeakerTrainProgress;
// Codes: 0 during a pass, 1 after a pass, 3 after a pass of the floating-point engine,
// whose answer 0 stops training.
typedef int (*SpeakerTrainCallback)(SpeakerTrainProgress* progress, int code);
struct SpeakerTrainProgress {
    int32_t flag;            // 1
    void* user;
    SpeakerTrainCallback callback;
    uint32_t pass;           // counted from the start pass
    uint32_t vector;         // vectors done in this pass
    uint32_t numVectors;
    float rate;              // the current learning rate
    double loss;             // floating point: the pass's sum of -log terms so far
};

// Fills set->classWeights for the network's outputs: (K - 1) n_c / (N - n_c), 1 for an
// output that no vector, or every vector, has. 0 on bad arguments.
int classWeights(SpeakerTrainSet* set, const CnnC* net);

// Both engines train `net` in place and answer the passes done, or -1 for arguments that
// do not fit together (nothing is changed then). Rates are given times 128. The output
// mask has one byte per output (null: all); with an anti offset only a vector's target
// and its partner (target plus or minus the offset) take part.
int fixedTrain(CnnC* net, const Names3* names, int32_t rate, int32_t decay, int32_t minRate, int32_t startPass,
               int32_t passes, SpeakerTrainSet* set, void* user, SpeakerTrainCallback callback, const uint8_t* mask,
               uint32_t antiOffset, int trainHidden, int noClassWeighting);
int floatTrain(CnnFloat* net, const Names3* names, int32_t rate, int32_t decay, int32_t minRate, int32_t startPass,
               int32_t passes, SpeakerTrainSet* set, void* user, SpeakerTrainCallback callback, const uint8_t* mask,
               uint32_t antiOffset, int trainHidden, int noClassWeighting);

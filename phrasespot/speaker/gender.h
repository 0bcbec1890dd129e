// The gender decision: the last phrase's vowel-like frames, widened with pair products,
// centred and projected, scored under a two-class Gaussian model ("speaker/sfa1", which
// the host loads: none ships). The small matrix operations it needs live here too.
#pragma once

#include <stdint.h>

#include "../search/vit_decoder.h"
#include "speaker.h"

struct SfaMatrix {  // "speaker/sfaMatrix1"
    uint32_t rows;
    uint32_t cols;
    uint32_t size;     // rows x cols
    float* values;     // row-major
    float** rowPtrs;   // one per row into values
    uint32_t rows2;
    uint32_t cols2;
};

struct SfaClass {  // "speaker/sfaTrain1"
    uint32_t numComponents;  // only the first is used
    SfaMatrix* means;        // projDim x 1 each
    SfaMatrix* second;
    SfaMatrix* invCov;       // projDim x projDim each
    uint32_t reserved;
    float constant;
};

struct GenderModel {  // "speaker/sfa1"
    uint16_t numRawFeats;  // leading features taken from each frame
    uint16_t numFeats;     // raw features plus pair products
    uint16_t projDim;
    uint32_t projectionSize;  // projDim x numFeats
    uint32_t numPairs;        // numFeats - numRawFeats
    float* projection;        // projDim rows of numFeats
    float* featMean;
    int32_t* pairFirst;
    int32_t* pairSecond;
    float* work;
    uint16_t numClasses;
    SfaClass* classes;
};

// result = left x right; 0 (and the result unchanged) when the sizes disagree.
int multiply(SfaMatrix* result, const SfaMatrix* left, const SfaMatrix* right);
int matrixCreate(SfaMatrix* m, uint32_t rows, uint32_t cols);
void matrixFree(SfaMatrix* m);
void genderModelFree(GenderModel* model);

extern "C" {
// `decision` gets 1.0 when the first class scores higher, else 0.0. 1, or 0 (also
// without a gender model).
ZQV_EXPORT int Speaker_gender(Speaker* s, VitDecoder* search, float* decision);
}  // extern "C"

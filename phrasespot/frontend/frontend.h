// The feature front end: 16-bit audio to frames of mel cepstra with their running mean
// removed, plus first and second differences, all in fixed point per frame. The tables
// live in the settings record (the in-memory form of a "mfccdd/iconstant5" object),
// built once in floating point.
#pragma once

#include <stdint.h>

struct featObC {
    float framePeriod;    // ms between frames
    float windowLength;   // ms of audio per frame
    uint16_t sampleRate;
    uint16_t constant;    // 7
    uint16_t numFilters;  // M
    uint16_t firstFilter;
    uint16_t lastFilter;  // filters first to last - 1 are used
    uint16_t frameShift;
    uint16_t windowSamples;  // N
    uint16_t fftSize;
    uint16_t numCepstra;     // C
    int16_t dctSize;         // used filters x C
    uint16_t logTableSize;   // 180
    uint16_t edgeCount;      // M + 1
    uint16_t pairCount;      // 2M
    uint16_t weightCount;
    uint16_t cosineCount;    // FFT / 4 + 1
    uint16_t deltaWindow;    // W: 3, 5, 7 or 9
    uint16_t meanLength;
    uint16_t ln2Count;       // 24
    int16_t* window;         // Hamming, Q15, N entries
    int16_t* dct;            // Q8, C rows of the used filters
    int16_t* logTable;       // Q10 natural logs of the power table
    int32_t* powerTable;     // powers of 1.126098090464291
    int16_t* lifter;         // Q8
    int16_t* cosine;         // Q8, a quarter period
    int16_t* filterFirstBin; // per filter
    int16_t* filterPairs;    // per filter: first and last weight index
    int16_t* weights;        // Q15 triangle weights (32768 stored as -32768)
    int16_t* ln2Table;       // k ln 2, Q10
};

struct featOb {
    const featObC* c;      // borrowed
    int16_t* buffer;       // N halved samples
    uint32_t fill;
    uint32_t frameCount;   // static frames since reset
    int16_t previous;      // the sample before the buffer, for pre-emphasis
    int32_t* fft;          // FFT-size work values
    int16_t* logEnergy;    // one per filter up to the last
    int16_t* mean;         // C running means
    int16_t* ring;         // W rows of C static cepstra
};

featObC* featObCBuild(float framePeriodMs, float windowLengthMs, uint16_t sampleRate, uint16_t numFilters,
                      uint16_t numCepstra, uint16_t deltaWindow);
void featObCFree(featObC* c);
// Null when the counts and tables agree and their values lie in the ranges the frame
// arithmetic holds for, so no frame can index past them or overflow; else what is wrong.
const char* featObCFault(const featObC* c);
bool featObCCheck(const featObC* c);

// Null for a null or inconsistent settings record.
featOb* imfccddInit(const featObC* c);
void featObReset(featOb* f, int clearMean);
void featObFree(featOb* f);
// Output frames that `count` more samples give.
uint32_t featObFrameCount(const featOb* f, uint32_t count, int flush);
// Consumes the samples; writes up to `slotCount` frames of 3C values into `frames` and
// their energies (c0 of the centre frame, Q10 natural log) when asked. Frames written.
uint32_t featObCompute(featOb* f, const int16_t* samples, uint32_t count, int16_t* frames, uint32_t slotCount,
                       int16_t* energies, int flush);
// All frames of a waveform in one DBMalloc'd block; 1 on success, 0 on failure.
int featWaveform(featOb* f, const featObC* c, int prime, const int16_t* samples, uint32_t count, int16_t** frames,
                 uint32_t* frameCount, uint32_t* dimension);

// Repairs runs of full-scale samples that start in the buffer's first shift (run as
// each static frame begins).
void featRepairClipping(featOb* f);
// The clipping-repair tables (placeholders beyond the values known; see the README).
int16_t featClipShift(int d);
int16_t featClipLimit(int d);
int16_t featClipShape(int d, int k);

// The recogniser (one acoustic model with its front end, endpointer and frame slots) and
// the search (one decoder over one network, built for a recogniser), with the entry
// points that create, bind, feed, query and tune them.
#pragma once

#include <stdint.h>

#include "../audio/endpointer.h"
#include "../frontend/frontend.h"
#include "../nn/cnn.h"
#include "../nn/names.h"
#include "../search/nb_decoder.h"
#include "../search/traceback.h"
#include "../search/vit_decoder.h"
#include "../speaker/recording_checks.h"
#include "../speaker/speaker.h"
#include "sample_convert.h"
#include "zqv.h"

// What the net file describes: the front end's settings, the acoustic model and the
// parameters shared by every search built for it.
struct zqvFrontDesc {
    uint32_t sampleRate;
    float param[3];          // 1: early exit for best-path decoders, 2: N-best default
    int16_t shared;          // compiled in: never freed with the recogniser
    char** labels1;
    char** labels2;
    uint16_t labelCount;
    featObC* features;       // "mfccdd/iconstant5"
    int16_t featureDim;      // 39
    CnnC* acousticModel;     // "nn/cnnC"
    int16_t fixedScores[3];
    Names3* names;           // "nn/descript3"
    void* durationModel;     // "nn/durmodel"
    zqvObject* objects[4];   // the owning objects of the four records above
    zqvSession* session;     // that read them, and frees them (it outlives the recogniser)
};

struct zqvRecog;
typedef int (*zqvFrameFunc)(zqvSession* s, zqvRecog* r, int16_t** frames, uint32_t count);
typedef int (*zqvResultFunc)(zqvSession* s, zqvRecog* r, AlignmentList** words, int32_t* score,
                             int32_t* confidence);
typedef void (*zqvResetFunc)(zqvRecog* r);

struct zqvRecog {
    zqvRecog** members;
    uint16_t netCount;
    uint32_t hybridA, hybridB;
    int16_t hybridC;
    zqvFrontDesc* desc;
    uint8_t descBorrowed;     // a compiled-in table's: never freed here
    featOb* frontEnd;
    CnnEval* acoustic;
    NbDecoder* nbest;         // borrowed from the bound search
    VitDecoder* vit;          // borrowed from the bound search
    int16_t* fixedScores;     // borrowed: the bound search's three
    int16_t** frames;         // slotCount pointers into one block
    int16_t slotCount;
    int16_t* energies;
    Endpointer* ep;
    float score, confidenceProduct;
    char** results;
    int16_t resultCount;
    int16_t pipePhase;
    char* wordAlign;
    uint32_t wordAlignCap;
    char* phoneAlign;
    uint32_t phoneAlignCap;
    uint32_t clippedCount, totalCount;
    SampleConverter* converter;
    uint16_t delay;           // ms; 0xFFFE after creation
    uint16_t spkDelayFrames, spkDetectFrame, spkSpan;
    uint32_t spkFrameCount;   // frames of the pipe call that reported (e)
    AlignmentList* lastPath;
    Speaker* speaker;
    CnnEval* speakerNet;
    float speakerScore;
    CheckSettings* checks;    // null for a compiled-in recogniser
    zqvFrameFunc frameFunc;
    zqvResultFunc resultFunc;
    zqvResetFunc resetFunc;
    int16_t lastSample;
    uint32_t lastDetectionEnd;
    uint8_t forceMode;
    float gateShortFactor, gateLongFactor, gateShort, gateLong, gateLogMargin;
    float gateShortHalfLife, gateLongHalfLife, gateMargin;
    uint32_t gateOn;
    uint8_t keepMode;
    uint32_t keptCount;
    int16_t* kept;
    uint32_t keptMax;
    uint32_t audioOffset;
    uint32_t lead;            // endpointer pre-roll in ms, 0 without one
    uint32_t frameIndex;      // frames run through the frame driver since reset
};

struct zqvSearch {
    int16_t fixedScores[3];
    VitTuning tuning;         // the settings its decoder was built with
    NbDecoder* nbest;
    VitDecoder* vit;
    uint32_t shared;
    SearchNetwork* net;       // owned unless shared
};

// A pronunciation object as a hybrid recogniser sees it: the first of a hybrid's objects
// lists all of them (borrowed: the caller's array must outlive the hybrid).
struct zqvPron {
    zqvPron** members;
    uint16_t count;
};

// A compiled-in table: a count followed by pointers.
struct zqvStaticRecogTable {
    uint32_t count;
    zqvFrontDesc** descriptions;
};
struct zqvStaticSearchTable {
    uint32_t count;
    SearchNetwork** networks;
};

extern "C" {
ZQV_EXPORT zqvRecog* zqvRecogCreateFromFile(zqvSession* s, const char* path, uint32_t maxSamples, uint16_t preroll,
                                            uint8_t endpointer);
ZQV_EXPORT zqvRecog* zqvRecogCreateFromFunc(zqvSession* s, zqvReadFunc read, void* user, uint32_t maxSamples,
                                            uint16_t preroll, uint8_t endpointer);
ZQV_EXPORT zqvRecog* zqvRecogCreateFromStatic(zqvSession* s, const zqvStaticRecogTable* table, uint32_t index,
                                              uint32_t maxSamples, uint16_t preroll, uint8_t endpointer);
ZQV_EXPORT zqvRecog* zqvRecogCreateStub(zqvSession* s, uint32_t sampleRate);
// Makes recogs[0] a hybrid of all `count` recognisers (it owns and destroys the others
// from then on), each member taking its values from the optional arrays.
ZQV_EXPORT int zqvRecogCreateHybrid(zqvSession* s, zqvRecog** recogs, zqvPron** prons, uint16_t count,
                                    const uint32_t* valuesA, const uint32_t* valuesB, const int16_t* valuesC,
                                    zqvRecog** recogOut, zqvPron** pronOut);
ZQV_EXPORT void zqvRecogDestroy(zqvRecog* r);
ZQV_EXPORT uint32_t zqvRecogGetSampleRate(zqvSession* s, zqvRecog* r);
ZQV_EXPORT int zqvRecogInit(zqvSession* s, zqvRecog* r, zqvSearch* search, uint8_t keepMode);
ZQV_EXPORT int zqvRecogSampleConvert(zqvSession* s, zqvRecog* r, uint32_t inputRate, const int16_t* samples,
                                     uint32_t count, int16_t** out, uint32_t* outCount);
// Attaches a speaker object (or detaches with null); the recogniser borrows it, and the
// speaker must outlive the binding.
ZQV_EXPORT int zqvRecogSetSpeaker(zqvSession* s, zqvRecog* r, Speaker* speaker);

ZQV_EXPORT zqvSearch* zqvSearchCreateFromFile(zqvSession* s, zqvRecog* r, const char* path, uint32_t nbest);
ZQV_EXPORT zqvSearch* zqvSearchCreateFromFunc(zqvSession* s, zqvRecog* r, zqvReadFunc read, void* user,
                                              uint32_t nbest);
ZQV_EXPORT zqvSearch* zqvSearchCreateFromStatic(zqvSession* s, zqvRecog* r, const zqvStaticSearchTable* table,
                                                uint32_t index, uint32_t nbest);
ZQV_EXPORT void zqvSearchDestroy(zqvSearch* search);

ZQV_EXPORT int zqvRecogPipe(zqvSession* s, zqvRecog* r, uint32_t count, const int16_t* samples, int mode,
                            int16_t* status);
ZQV_EXPORT int zqvRecogPipeFlush(zqvSession* s, zqvRecog* r, int mode, int16_t* status);
ZQV_EXPORT int zqvRecogSdetForceDone(zqvSession* s, zqvRecog* r);
ZQV_EXPORT int zqvRecogResult(zqvSession* s, zqvRecog* r, float* score, const char** text, const char** wordAlign,
                              const char** phoneAlign, const int16_t** kept, uint32_t* keptCount,
                              const int16_t** speech, uint32_t* speechCount);
ZQV_EXPORT int zqvRecogReset(zqvSession* s, zqvRecog* r);
ZQV_EXPORT int zqvRecogPrep(zqvSession* s, zqvRecog* r, uint32_t count, const int16_t* samples);
ZQV_EXPORT int zqvRecogResetLevel(zqvSession* s, zqvRecog* r);
ZQV_EXPORT int zqvRecogCalibrateLevel(zqvSession* s, zqvRecog* r);
ZQV_EXPORT int zqvRecogGetSpeechRange(zqvSession* s, zqvRecog* r, float* start, float* end);
ZQV_EXPORT int zqvRecogGetClipping(zqvSession* s, zqvRecog* r, float* percentage);
ZQV_EXPORT float zqvRecogSVscore(zqvSession* s, zqvRecog* r);
ZQV_EXPORT int zqvRecogLive(zqvSession* s, ...);
ZQV_EXPORT int zqvAudioGain(zqvSession* s, ...);
ZQV_EXPORT int zqvWavePlay(zqvSession* s, ...);
ZQV_EXPORT int zqvWavePlayStop(void);

ZQV_EXPORT int zqvRecogConfigure(zqvSession* s, zqvRecog* r, uint32_t mask, float* v0, float* v1, float* v2,
                                 float* v3, float* v4, float* v5, float* v6, float* v7);
ZQV_EXPORT int zqvRecogConfigGet(zqvSession* s, zqvRecog* r, int key, float* value);
ZQV_EXPORT int zqvRecogConfigSet(zqvSession* s, zqvRecog* r, int key, float value);
ZQV_EXPORT int zqvSearchConfigure(zqvSession* s, zqvRecog* r, zqvSearch* search, uint32_t mask, float* v0,
                                  float* v1, float* v2, float* v3, float* v4, float* v5);
ZQV_EXPORT int zqvSearchConfigGet(zqvSession* s, zqvRecog* r, zqvSearch* search, int key, float* value);
ZQV_EXPORT int zqvSearchConfigSet(zqvSession* s, zqvRecog* r, zqvSearch* search, int key, float value);
ZQV_EXPORT int zqvPhrasespotConfigure(zqvSession* s, zqvRecog* r, zqvSearch* search, uint32_t mask, float* v0,
                                      float* v1, float* v2, float* v3, float* v4);
ZQV_EXPORT int zqvPhrasespotConfigGet(zqvSession* s, zqvRecog* r, zqvSearch* search, int key, float* value);
ZQV_EXPORT int zqvPhrasespotConfigSet(zqvSession* s, zqvRecog* r, zqvSearch* search, int key, float value);
}

// The objects of a net file for the recogniser: its parameters, the names object of
// `namesSource` (when given), its front end's settings rebuilt, and a copy of `net` (when
// given). Null with the session's text set when an object cannot be made.
zqvObjList* RecogObjectList(zqvSession* s, zqvRecog* r, const CnnC* net, zqvRecog* namesSource);
// The objects of a search file: a copy of the search's network and the two settings
// (overstay probability, delay in ms) that zqvSearchCreateFromFunc reads back.
zqvObjList* SearchObjectList(zqvSession* s, zqvSearch* search, float overstay, float delay);

// Shared by the pipe and the settings: the level gate's factors from its half-lives and
// margin, with both averages cleared.
void recogGateRecompute(zqvRecog* r);

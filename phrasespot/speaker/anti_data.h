// Anti-speaker data: frames of other speakers kept per location (a run of one category
// with the categories before and after it), reduced to one vector per location, looked
// up for a category in context, and assembled into anti-speaker recordings of a phrase.
// The record is the in-memory form of "speaker/speakerAntiData3". Failures log under
// "QuillonSpeaker" and return 0 or null.
#pragma once

#include <stdint.h>

#include "../nn/names.h"
#include "../search/search_net.h"
#include "../search/vit_decoder.h"
#include "speaker.h"

struct AntiVector {  // "speaker/speakerAntiVec1"
    int16_t dim;
    int16_t* values;
};

struct AntiData {  // "speaker/speakerAntiData3"
    uint32_t namesCrc;
    int16_t compressed;
    uint32_t numVectors;
    AntiVector* vectors;
    int32_t* vectorLocation;  // the location each vector belongs to
    uint32_t numLocations;
    uint16_t numCats;
    uint16_t* locCat;
    int16_t* locSide;         // -1: the previous category counts in the looser pass, 1: the next
    uint16_t* locPrev;
    uint16_t* locNext;
    uint32_t* locFirstVec;
    uint32_t* locLastVec;
    uint16_t* catIds;
    uint32_t* catFirstLoc;
    uint32_t* catLastLoc;
    uint16_t numTies;
    uint16_t* tieFrom;
    int16_t* tieTo;
    uint16_t numIgnored;
    uint16_t* ignored;
};

AntiData* antiDataCopy(const AntiData* data);
void antiDataFree(AntiData* data);
AntiData* compressAntiData(const AntiData* data, const Names3* names);
// Only the categories the network's states use, renumbered by first use.
AntiData* antiDataForSearch(const AntiData* data, const SearchNetwork* net);

extern "C" {
ZQV_EXPORT int Speaker_addToAntiDataModel(Speaker* s, const Names3* names, uint16_t category, int16_t side,
                                          uint16_t previous, uint16_t next, const char* const* ignorePhonemes,
                                          int ignoreCount, int16_t* const* frames, uint32_t frameCount,
                                          uint32_t dimension);
ZQV_EXPORT int Speaker_addAntiTies(Speaker* s, uint16_t count, const uint16_t* from, const int16_t* to);
// Frames (rows into one block, free with Speaker_freeRows) of up to `wanted` locations of
// the category in context; `starts` (wanted entries) get each location's first frame or
// -1. A negative context is unknown.
ZQV_EXPORT int Speaker_findAntiData(Speaker* s, uint16_t subjectIndex, int32_t category, int32_t previous,
                                    int32_t next, uint32_t wanted, int16_t*** frames, uint32_t* frameCount,
                                    uint32_t* dimension, int32_t* starts);
// `count` new recordings of the anti-speaker subject from every (previous, category,
// next) triplet of the search's network.
ZQV_EXPORT int Speaker_addAntiData(Speaker* s, VitDecoder* search, const Names3* names, int antiSubjectId,
                                   uint32_t count, int flag);
}  // extern "C"

// Checks of enrollment recordings before they are stored: clipping, level, level
// variation, silence before and after the phrase, speech contrast, alignment scores and
// their spread; the signal-to-noise check of a spotted phrase; and a rating of how well a
// pronunciation suits enrollment.
#pragma once

#include <stdint.h>

#include <string>

#include "../frontend/frontend.h"
#include "../search/traceback.h"
#include "speaker.h"

// Problem and request bits.
enum {
    CHECK_QUIET = 0x01,
    CHECK_FLAT = 0x02,
    CHECK_LEADING = 0x04,
    CHECK_TRAILING = 0x08,
    CHECK_CONTRAST = 0x10,
    CHECK_SPREAD = 0x20,
    CHECK_CLIP_FRACTION = 0x40,
    CHECK_CLIP_TIME = 0x80,
    CHECK_ALIGNMENT = 0x100,
    CHECK_RESERVED = 0x200,
    CHECK_CLIP_FRACTION_KEY = 0x8000,  // a second bit for the clipped fraction in set and get
};

struct CheckSettings {  // in the order of their bits' table
    float clipLevel;
    float maxClippedFraction;
    float maxClippedTimeMs;
    float minPeakLevel;
    float minLevelVariation;
    float minLeadingSilenceMs;
    float minTrailingSilenceMs;
    float minSpeechContrast;
    float maxScoreSpread;
    float minAlignmentScore;
    float reserved;
};

int checkSettingsDefaults(CheckSettings* settings);
// Sets every value whose bit is given.
int checkSettingsSet(CheckSettings* settings, uint32_t bits, float value);
// The first value, in table order, whose bit is given; nothing written when none matches.
int checkSettingsGet(const CheckSettings* settings, uint32_t bits, float* value);

// 1 when the checks ran (the masks then hold each recording's problems and their OR), 0
// on failure (logged; the masks filled so far stay). Alignments, when given, are word
// lists with texts, one per waveform; without them the speech region is found from the
// frame energies, which need a front-end description.
int checkRecording(const CheckSettings* settings, uint32_t request, featOb* frontEnd, const featObC* description,
                   float framePeriodMs, float sampleRate, int waveCount, const int16_t* const* waves,
                   const uint32_t* sampleCounts, int alignmentCount, const AlignmentList* const* alignments,
                   float firstEntryOffset, int garbageWeight, uint32_t* combined, int resultCount, uint32_t* results);

// 1 when the spotted phrase (the speaker's last result, at the end of the samples) stands
// at least 22 dB above the quietest window before it.
int snrCheck(const Speaker* speaker, const int16_t* samples, uint32_t count, float framePeriodMs, float sampleRate);

// 0..1: more phones, vowels and syllables, and recordings of a good length, rate higher.
// A negative sample count stands for a recording of unknown length, which counts as none.
float phraseQuality(const char* pronunciation, int recordingCount, const int16_t* const* recordings,
                    const int32_t* sampleCounts, float sampleRate);
// Whether the phone name (without durations) is one of the syllabic phones.
bool syllabic(const std::string& phone);

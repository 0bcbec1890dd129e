// The speech endpoint detector: a per-frame level (short-term minus long-term average)
// drives a small state machine that finds where speech starts and ends, and the frames
// of the speech come back with some frames from before its start, kept in a ring.
#pragma once

#include <stdint.h>

enum EP_State : uint8_t {
    EP_WAITING = 0,
    EP_CANDIDATE = 1,
    EP_SPEECH = 2,
    EP_TRAILING = 3,
    EP_ENDED = 4,
    EP_TOO_LONG = 5,
    EP_TIMED_OUT = 7
};
enum { EP_OK = 0, EP_BAD_PARAMETER = 2 };
enum { EP_LEVEL_DIFFERENCE = 0 };
constexpr uint16_t EP_KEEP = 0xFFFF;  // a configuration value that changes nothing

struct Endpointer {
    uint16_t periodUs;       // frame period P
    uint32_t endSilence;     // all durations in frames
    uint32_t timeout;
    uint32_t maxSpeech;
    uint32_t minSpeech;
    uint32_t preroll;
    uint32_t confirm;
    uint32_t ringSize;       // preroll + confirm + 1
    uint32_t ringWrite;
    uint32_t frameLength;    // samples per frame buffer
    uint32_t longWindow, shortWindow;
    uint32_t longCount, shortCount;
    int16_t longLevel, shortLevel;
    uint32_t frameCounter, timeoutStart, speechStart, speechEnd;
    uint32_t startThreshold;
    int32_t speechThreshold;
    uint8_t levelMode;
    uint8_t state;
    uint8_t outputStarted;
    int16_t** ring;          // ringSize pointers into ringBlock
    int16_t* ringBlock;
};

Endpointer* EP_Create(float periodMs, uint16_t timeoutMs, uint16_t endSilenceMs, uint16_t prerollMs,
                      uint16_t maxSpeechMs, uint16_t confirmMs, uint16_t minSpeechMs, float startThreshold,
                      float speechThreshold, uint32_t frameLength, uint16_t shortWindowMs, uint16_t longWindowMs,
                      int* error);
// Each given value that is not EP_KEEP (for times), not negative (start threshold) or
// not below -2 (speech threshold) is set; every given pointer then receives the current
// value. The ring is emptied for its new size.
void EP_Configure(Endpointer* ep, uint16_t* timeoutMs, uint16_t* endSilenceMs, uint16_t* prerollMs,
                  uint16_t* maxSpeechMs, uint16_t* confirmMs, uint16_t* minSpeechMs, float* startThreshold,
                  float* speechThreshold, uint16_t* shortWindowMs, uint16_t* longWindowMs);
void EP_Reset(Endpointer* ep, int keepTime, int keepLevels);
void EP_Destroy(Endpointer* ep);
// One level per frame. With frame buffers, spans and counts, the spans (pointers into
// the ring or into `frames`, valid until the next call) hand back the speech frames.
int EP_Process(Endpointer* ep, const int16_t* levels, uint32_t count, int16_t** frames, int16_t*** spans,
               uint16_t* spanCounts);

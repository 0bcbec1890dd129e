// The endpoint detector's levels, states and hand-back of speech frames.
#include "endpointer.h"

#include <math.h>
#include <string.h>

#include "../support/ps_support.h"

namespace {

uint32_t Frames(const Endpointer* ep, uint32_t ms) {
    return static_cast<uint32_t>(floor(ms * 1000.0 / ep->periodUs + 0.5));
}
uint16_t Millis(const Endpointer* ep, uint32_t frames) {
    uint64_t ms = static_cast<uint64_t>(frames) * ep->periodUs / 1000;
    return static_cast<uint16_t>(ms > 0xFFFE ? 0xFFFE : ms);
}

int16_t Clip16(int32_t v) { return static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

void AllocateRing(Endpointer* ep) {
    DBFree(ep->ring);
    DBFree(ep->ringBlock);
    ep->ringSize = ep->preroll + ep->confirm + 1;
    ep->ringBlock = static_cast<int16_t*>(DBCalloc(static_cast<size_t>(ep->ringSize) * (ep->frameLength + 1) * sizeof(int16_t)));
    ep->ring = static_cast<int16_t**>(DBCalloc(ep->ringSize * sizeof(int16_t*)));
    for (uint32_t i = 0; i < ep->ringSize; ++i) ep->ring[i] = ep->ringBlock + static_cast<size_t>(i) * ep->frameLength;
    ep->ringWrite = 0;
}

// One step of a running average over up to `count` + 1 frames; the fast forms at the
// counts the detector settles on.
int16_t ShortAverage(int16_t s, int16_t e, uint32_t c) {
    if (c == 12) return static_cast<int16_t>((236 * s + 20 * e + 128) >> 8);
    return Clip16(static_cast<int32_t>((int64_t(c) * s + e + (c + 1) / 2) / int64_t(c + 1)));
}
int16_t LongAverage(int16_t l, int16_t e, uint32_t c) {
    if (c == 29) return static_cast<int16_t>((31 * l + e + 16) >> 5);
    return Clip16(static_cast<int32_t>((e + int64_t(c) * l + (c + 1) / 2) / int64_t(c + 1)));
}
uint32_t GrowCount(uint32_t c, uint32_t window, uint32_t periodUs, uint32_t limit) {
    if (c >= window) return c;
    return static_cast<uint64_t>(c) * periodUs > limit ? window : c + 1;
}

void Step(Endpointer* ep, int16_t e) {
    ep->shortLevel = ShortAverage(ep->shortLevel, e, ep->shortCount);
    ep->shortCount = GrowCount(ep->shortCount, ep->shortWindow, ep->periodUs, 100000);
    const int32_t level = ep->shortLevel - ep->longLevel;
    bool loud = false;
    if (ep->state <= EP_TRAILING)
        loud = level >= (ep->state == EP_SPEECH ? ep->speechThreshold : static_cast<int32_t>(ep->startThreshold));
    ep->longLevel = LongAverage(ep->longLevel, e, ep->longCount);
    ep->longCount = GrowCount(ep->longCount, ep->longWindow, ep->periodUs, 80000);

    const uint32_t f = ep->frameCounter;
    switch (ep->state) {
        case EP_WAITING:
            if (loud) {
                ep->speechStart = f;
                ep->state = EP_CANDIDATE;
            } else if (f >= ep->timeoutStart + ep->timeout) {
                ep->state = EP_TIMED_OUT;
                ep->speechStart = ep->speechEnd = ep->timeoutStart;
            }
            break;
        case EP_CANDIDATE:
            if (!loud) {
                ep->speechStart = 0;
                ep->state = EP_WAITING;
            } else if (f >= ep->speechStart + ep->confirm) {
                ep->state = EP_SPEECH;
            }
            break;
        case EP_SPEECH:
            if (!loud) {
                ep->speechEnd = f;
                ep->state = EP_TRAILING;
            }
            break;
        case EP_TRAILING:
            if (loud) {
                ep->speechEnd = 0;
                ep->state = EP_SPEECH;
            } else if (f >= ep->speechEnd + ep->endSilence) {
                if (ep->speechEnd >= ep->speechStart + ep->minSpeech) {
                    ep->state = EP_ENDED;
                } else {
                    ep->speechStart = 0;
                    ep->state = EP_WAITING;
                }
            }
            break;
        default:
            break;
    }
    ep->frameCounter = f + 1;
    if (ep->state >= EP_CANDIDATE && ep->state <= EP_TRAILING && ep->frameCounter >= ep->speechStart + ep->maxSpeech) {
        ep->state = EP_TOO_LONG;
        ep->speechEnd = ep->frameCounter;
    }
}

void HandBack(Endpointer* ep, uint32_t n, int16_t** frames, int16_t*** spans, uint16_t* counts) {
    for (int i = 0; i < 3; ++i) spans[i] = nullptr, counts[i] = 0;
    const uint32_t counter = ep->frameCounter;
    const uint32_t cut = ep->speechEnd > ep->speechStart && ep->speechEnd + ep->endSilence < counter
                             ? counter - ep->speechEnd - ep->endSilence
                             : 0;
    const uint32_t own = n - (cut < n ? cut : n);  // this call's frames that are handed back
    if (ep->outputStarted) {
        if (own > 0) spans[0] = frames, counts[0] = static_cast<uint16_t>(own);
        return;
    }
    if (ep->state == EP_WAITING || ep->state == EP_CANDIDATE || ep->state == EP_TIMED_OUT) {
        for (uint32_t i = 0; i < n; ++i) {
            memcpy(ep->ring[ep->ringWrite], frames[i], ep->frameLength * sizeof(int16_t));
            ep->ringWrite = (ep->ringWrite + 1) % ep->ringSize;
        }
        return;
    }
    const uint32_t pre = ep->preroll < ep->speechStart ? ep->preroll : ep->speechStart;
    const uint32_t first = ep->speechStart - pre;
    const uint32_t base = counter - n;
    if (first > base) {
        int64_t count = int64_t(n) - (first - base) - cut;
        if (count > 0) spans[0] = frames + (first - base), counts[0] = static_cast<uint16_t>(count);
    } else {
        // The ring holds no more than its size; older frames are gone.
        uint32_t k = base - first;
        if (k > ep->ringSize) k = ep->ringSize;
        const uint32_t w = ep->ringWrite;
        int span = 0;
        if (w > k) {
            if (k > 0) spans[span] = ep->ring + (w - k), counts[span++] = static_cast<uint16_t>(k);
        } else {
            if (k > w) spans[span] = ep->ring + (ep->ringSize - (k - w)), counts[span++] = static_cast<uint16_t>(k - w);
            if (w > 0) spans[span] = ep->ring, counts[span++] = static_cast<uint16_t>(w);
        }
        if (own > 0) spans[span] = frames, counts[span] = static_cast<uint16_t>(own);
    }
    ep->outputStarted = 1;
}

}  // namespace

Endpointer* EP_Create(float periodMs, uint16_t timeoutMs, uint16_t endSilenceMs, uint16_t prerollMs,
                      uint16_t maxSpeechMs, uint16_t confirmMs, uint16_t minSpeechMs, float startThreshold,
                      float speechThreshold, uint32_t frameLength, uint16_t shortWindowMs, uint16_t longWindowMs,
                      int* error) {
    const double periodUs = floor(periodMs * 1000.0 + 0.5);
    // A period of 0 would divide every duration by zero.
    if (maxSpeechMs < minSpeechMs || startThreshold < 0 || shortWindowMs == 0 || speechThreshold < -2 ||
        shortWindowMs >= longWindowMs || !(periodUs >= 1 && periodUs <= 65535)) {
        if (error != nullptr) *error = EP_BAD_PARAMETER;
        return nullptr;
    }
    Endpointer* ep = DBCatchPanic(
        [&] {
            auto* p = static_cast<Endpointer*>(DBCalloc(sizeof(Endpointer)));
            p->periodUs = static_cast<uint16_t>(periodUs);
            p->timeout = Frames(p, timeoutMs);
            p->endSilence = Frames(p, endSilenceMs);
            p->preroll = Frames(p, prerollMs);
            p->maxSpeech = Frames(p, maxSpeechMs);
            p->confirm = Frames(p, confirmMs);
            p->minSpeech = Frames(p, minSpeechMs);
            p->shortWindow = Frames(p, shortWindowMs);
            p->longWindow = Frames(p, longWindowMs);
            p->startThreshold = static_cast<uint32_t>(floor(startThreshold * 1000.0 + 0.5));
            p->speechThreshold = static_cast<int32_t>(floor(speechThreshold * 1000.0 + 0.5));
            p->frameLength = frameLength;
            p->levelMode = EP_LEVEL_DIFFERENCE;
            AllocateRing(p);
            EP_Reset(p, 0, 0);
            return p;
        },
        static_cast<Endpointer*>(nullptr));
    if (error != nullptr) *error = ep != nullptr ? EP_OK : EP_BAD_PARAMETER;
    return ep;
}

void EP_Configure(Endpointer* ep, uint16_t* timeoutMs, uint16_t* endSilenceMs, uint16_t* prerollMs,
                  uint16_t* maxSpeechMs, uint16_t* confirmMs, uint16_t* minSpeechMs, float* startThreshold,
                  float* speechThreshold, uint16_t* shortWindowMs, uint16_t* longWindowMs) {
    if (ep == nullptr) return;
    struct Duration { uint16_t* ms; uint32_t* frames; };
    const Duration durations[] = {{timeoutMs, &ep->timeout},     {endSilenceMs, &ep->endSilence},
                                  {prerollMs, &ep->preroll},     {maxSpeechMs, &ep->maxSpeech},
                                  {confirmMs, &ep->confirm},     {minSpeechMs, &ep->minSpeech},
                                  {shortWindowMs, &ep->shortWindow}, {longWindowMs, &ep->longWindow}};
    for (const Duration& d : durations)
        if (d.ms != nullptr && *d.ms != EP_KEEP) *d.frames = Frames(ep, *d.ms);
    if (startThreshold != nullptr && *startThreshold >= 0)
        ep->startThreshold = static_cast<uint32_t>(floor(*startThreshold * 1000.0 + 0.5));
    if (speechThreshold != nullptr && *speechThreshold >= -2)
        ep->speechThreshold = static_cast<int32_t>(floor(*speechThreshold * 1000.0 + 0.5));
    DBCatchPanic([ep] { AllocateRing(ep); return 0; }, 0);
    for (const Duration& d : durations)
        if (d.ms != nullptr) *d.ms = Millis(ep, *d.frames);
    if (startThreshold != nullptr) *startThreshold = ep->startThreshold / 1000.0f;
    if (speechThreshold != nullptr) *speechThreshold = ep->speechThreshold / 1000.0f;
}

void EP_Reset(Endpointer* ep, int keepTime, int keepLevels) {
    if (ep == nullptr) return;
    if (keepTime) {
        ep->timeoutStart = ep->frameCounter;
    } else {
        ep->frameCounter = ep->timeoutStart = 0;
    }
    if (!keepLevels) {
        ep->longLevel = ep->shortLevel = 0;
        ep->longCount = ep->shortCount = 0;
    }
    ep->speechStart = ep->speechEnd = 0;
    ep->state = EP_WAITING;
    ep->outputStarted = 0;
    ep->ringWrite = 0;
}

void EP_Destroy(Endpointer* ep) {
    if (ep == nullptr) return;
    DBFree(ep->ringBlock);
    DBFree(ep->ring);
    DBFree(ep);
}

int EP_Process(Endpointer* ep, const int16_t* levels, uint32_t count, int16_t** frames, int16_t*** spans,
               uint16_t* spanCounts) {
    if (ep == nullptr) return EP_WAITING;
    if (levels == nullptr) count = 0;
    if (count > 0 && ep->shortCount == 0 && ep->longCount == 0) {
        ep->longLevel = levels[0];
        ep->shortLevel = 0;
        ep->frameCounter = ep->timeoutStart = 0;
    }
    for (uint32_t i = 0; i < count; ++i) Step(ep, levels[i]);
    if (frames != nullptr && spans != nullptr && spanCounts != nullptr) HandBack(ep, count, frames, spans, spanCounts);
    return ep->state;
}

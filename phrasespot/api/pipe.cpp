// The audio pipe: samples to feature frames, the endpointer, the frame driver that scores
// each frame and steps the decoder, the phrase-spot report with its texts, and the
// flush, force, result, reset, warm-up and level queries around it.
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "../search/vit_decide.h"
#include "../search/vit_result.h"
#include "../support/random.h"
#include "recog.h"
#include "zqv_session.h"

namespace {

enum { STATUS_NO_SPEECH = 0, STATUS_TIMED_OUT = 1, STATUS_LISTENING = 2, STATUS_RESULT = 3, STATUS_TOO_LONG = 4,
       STATUS_STATE6 = 5, STATUS_NO_AUDIO = 6 };

int16_t StatusOfState(uint8_t state) {
    switch (state) {
        case 0: case 1: return STATUS_NO_SPEECH;
        case 2: case 3: return STATUS_LISTENING;
        case 4: return STATUS_RESULT;
        case 5: return STATUS_TOO_LONG;
        case 6: return STATUS_STATE6;
        default: return STATUS_TIMED_OUT;
    }
}

float Period(const zqvRecog* r) { return r->desc->features->framePeriod; }

uint32_t TimeMs(uint32_t frame, float period) { return static_cast<uint32_t>(floor(frame * period + 0.5)); }

// Replaces a growable text of the recogniser; its capacity only grows.
void SetGrowable(char** text, uint32_t* capacity, const std::string& value) {
    if (value.size() + 1 > *capacity) {
        uint32_t want = static_cast<uint32_t>(value.size() + 1);
        if (want < 256) want = 256;
        *text = static_cast<char*>(DBRealloc(*text, want));
        *capacity = want;
    }
    memcpy(*text, value.c_str(), value.size() + 1);
}

std::string AlignmentText(const AlignmentList* list, uint32_t base, float period, bool emptyLabels) {
    std::string out;
    char line[GS_SPFL + 64];
    for (uint32_t i = 0; list != nullptr && i < list->count; ++i) {
        const char* label = list->text != nullptr && list->text[i] != nullptr ? list->text[i] : "";
        if (!emptyLabels && label[0] == '\0') continue;
        snprintf(line, sizeof line, "%i %i %.*s %.2f\n", static_cast<int>(TimeMs(list->startFrame[i] + base, period)),
                 static_cast<int>(TimeMs(list->endFrame[i] + base, period)), GS_SPFL, label, 0.0);
        out += line;
    }
    return out;
}

void FreeResults(zqvRecog* r) {
    for (int16_t i = 0; i < r->resultCount; ++i) DBFree(r->results[i]);
    DBFree(r->results);
    r->results = nullptr;
    r->resultCount = 0;
}

void SetOnlyResult(zqvRecog* r, const std::string& text) {
    FreeResults(r);
    r->results = static_cast<char**>(DBMalloc(sizeof(char*)));
    r->results[0] = vitresult::dupText(text.c_str());
    r->resultCount = 1;
}

std::string JoinLabels(const AlignmentList* words) {
    std::string text;
    for (uint32_t i = 0; words != nullptr && i < words->count; ++i) {
        const char* label = words->text != nullptr && words->text[i] != nullptr ? words->text[i] : "";
        if (label[0] == '\0') continue;
        if (!text.empty()) text += ' ';
        text += label;
    }
    return text;
}

AlignmentList* CopyList(const AlignmentList* a) {
    AlignmentList* c = alignmentCopy(a, 0);
    c->score = 0;
    return c;
}

// Scores one frame into a decoder's score vector: every member's network at its output
// offset (a speaker's adapted network in place of the first), then the fixed scores.
void ScoreFrame(zqvRecog* r, const int16_t* frame, int16_t* scores, const SearchNetwork* net) {
    for (uint32_t i = 0; i < r->netCount; ++i) {
        zqvRecog* m = r->members != nullptr ? r->members[i] : r;
        if (m == nullptr || m->acoustic == nullptr) continue;
        const uint32_t start = (net->modelOutputStart != nullptr && i < net->modelCount) ? net->modelOutputStart[i] : 0;
        CnnEval* eval = m->acoustic;
        if (i == 0 && r->speaker != nullptr) {
            for (uint16_t k = 0; k < r->speaker->numSubjects; ++k) {
                SpeakerSubject& subject = r->speaker->subjects[k];
                if (!subject.adapted || subject.speakerNet == nullptr) continue;
                if (r->speakerNet == nullptr || r->speakerNet->net != subject.speakerNet) {
                    cnnEvalFree(r->speakerNet);
                    r->speakerNet = cnnInit(subject.speakerNet);
                }
                if (r->speakerNet != nullptr && r->speakerNet->net->numInputs == m->acoustic->net->numInputs &&
                    r->speakerNet->net->numOutputs == m->acoustic->net->numOutputs)
                    eval = r->speakerNet;
                break;
            }
        }
        cnnEvaluate(eval, frame, scores + start, nullptr);
    }
    memcpy(scores + net->outputCount - 3, r->fixedScores, 3 * sizeof(int16_t));
}

void AdvanceSpeakerRing(zqvRecog* r, const int16_t* frame) {
    Speaker* sp = r->speaker;
    if (sp->featRows == nullptr || sp->featBufLen == 0) return;
    const uint32_t len = sp->featBufLen;
    if (sp->featStartIdx < 0) {
        sp->featStartIdx = 0;
        sp->featStopIdx = 0;
    } else {
        if (static_cast<uint32_t>(sp->featStartIdx) == sp->featStopIdx + 1u || sp->featStopIdx >= len - 1)
            sp->featStartIdx = static_cast<int16_t>((sp->featStartIdx + 1u) % len);
        sp->featStopIdx = static_cast<uint16_t>((sp->featStopIdx + 1u) % len);
    }
    const uint32_t dim = sp->featDim < static_cast<uint16_t>(r->desc->featureDim) ? sp->featDim : r->desc->featureDim;
    memcpy(sp->featRows[sp->featStopIdx], frame, dim * sizeof(int16_t));
    sp->delay = r->vit != nullptr && r->delay < 0xFFFE ? static_cast<uint8_t>(r->delay / Period(r)) : 0;
}

// The default frame function: 1 when a phrase was reported in these frames.
int FrameDriver(zqvSession*, zqvRecog* r, int16_t** frames, uint32_t n) {
    int reported = 0;
    const float period = Period(r);
    for (uint32_t i = 0; i < n; ++i) {
        const int16_t* frame = frames[i];
        if (r->gateOn && r->energies != nullptr) {
            // The energy of a frame is its first cepstral coefficient.
            const float e = frame[0];
            r->gateLong = r->gateLongFactor * r->gateLong + (1 - r->gateLongFactor) * e;
            r->gateShort = r->gateShortFactor * r->gateShort + (1 - r->gateShortFactor) * e;
        }
        if (r->speaker != nullptr && r->speaker->active && !reported) AdvanceSpeakerRing(r, frame);
        ++r->frameIndex;
        if (r->nbest != nullptr) {
            ScoreFrame(r, frame, r->nbest->scores, r->nbest->net);
            Nb_Step(r->nbest);
            continue;
        }
        VitDecoder* v = r->vit;
        if (v == nullptr) continue;
        ScoreFrame(r, frame, v->scores, v->net);
        Vit_Step(v);
        if (v->net->thresholdCount == 0 || reported) continue;
        int32_t limit = 0x7FFFFFFF;
        AlignmentList *words = nullptr, *phones = nullptr, *states = nullptr;
        const bool namesCheck = v->net->modelChecksum != nullptr && v->net->modelChecksum[0] != NET_NO_CHECKSUM;
        const bool wantPhones = !(r->speaker != nullptr && namesCheck);
        if (!Vit_SpotDecide(v, &limit, r->forceMode, &words, wantPhones ? &phones : nullptr, &states)) continue;
        auto drop = [&] {
            AlignmentList_Free(words);
            AlignmentList_Free(phones);
            AlignmentList_Free(states);
        };
        if (r->gateOn) {
            const bool accept = r->gateShort >= r->gateLogMargin + r->gateLong;
            r->gateShort = r->gateLong = 0;
            if (!accept) {
                drop();
                continue;
            }
        }
        if (words == nullptr || words->count == 0) {
            drop();
            continue;
        }
        if (r->lastDetectionEnd != 0xFFFFFFFF && words->startFrame[0] + v->frameBase <= r->lastDetectionEnd) {
            drop();
            continue;
        }
        r->lastDetectionEnd = words->endFrame[words->count - 1] + v->frameBase;
        if (r->speaker != nullptr) {
            if (r->speaker->capture && states != nullptr) {
                AlignmentList_Free(r->lastPath);
                r->lastPath = CopyList(states);
            }
            r->spkDelayFrames = r->delay < 0xFFFE ? static_cast<uint16_t>(r->delay / period) : 0;
            r->spkDetectFrame = static_cast<uint16_t>(i);
            r->spkSpan = static_cast<uint16_t>(words->endFrame[words->count - 1] - words->startFrame[0]);
        }
        SetOnlyResult(r, JoinLabels(words));
        SetGrowable(&r->wordAlign, &r->wordAlignCap, AlignmentText(words, v->frameBase, period, false));
        if (phones != nullptr)
            SetGrowable(&r->phoneAlign, &r->phoneAlignCap, AlignmentText(phones, v->frameBase, period, true));
        r->score = static_cast<float>(words->adjustedScore != 0 ? words->adjustedScore : words->score);
        r->speakerScore = static_cast<float>(words->confidence);
        drop();
        reported = 1;
    }
    return reported;
}

int RunFrames(zqvSession* s, zqvRecog* r, int16_t** frames, uint32_t n) {
    if (n == 0) return 0;
    return r->frameFunc != nullptr ? r->frameFunc(s, r, frames, n) : FrameDriver(s, r, frames, n);
}

void KeepAudio(zqvRecog* r, const int16_t* samples, uint32_t count, int mode) {
    if (r->keepMode == 0) return;
    const bool unbounded = r->vit == nullptr && r->speaker == nullptr &&
                           (mode == 1 || mode == 3 || (mode == 2 && r->ep != nullptr && r->ep->frameCounter == 0));
    if (!unbounded) {
        if (r->keptMax == 0) return;
        if (count >= r->keptMax) {
            samples += count - r->keptMax;
            count = r->keptMax;
            r->keptCount = 0;
        } else if (r->keptCount + count > r->keptMax) {
            const uint32_t drop = r->keptCount + count - r->keptMax;
            memmove(r->kept, r->kept + drop, (r->keptCount - drop) * sizeof(int16_t));
            r->keptCount -= drop;
        }
    }
    r->kept = static_cast<int16_t*>(DBRealloc(r->kept, (r->keptCount + count) * sizeof(int16_t)));
    memcpy(r->kept + r->keptCount, samples, count * sizeof(int16_t));
    r->keptCount += count;
}

// Force at end: the front end's remaining frames, the last under force mode 3.
int ForceEnd(zqvSession* s, zqvRecog* r, int16_t* status) {
    const uint32_t n = featObFrameCount(r->frontEnd, 0, 1);
    if (n > static_cast<uint32_t>(r->slotCount)) {
        zqvFail(s, "zqvRecogPipeForce", "buffer exceeds maxbuf size");
        return 0;
    }
    featObCompute(r->frontEnd, nullptr, 0, r->frames[0], r->slotCount, r->energies, 1);
    int reported = 0;
    if (n > 1) reported = RunFrames(s, r, r->frames, n - 1);
    r->forceMode = 3;
    if (!reported && n > 0) reported = RunFrames(s, r, r->frames + n - 1, 1);
    if (reported && r->speaker != nullptr && r->vit != nullptr)
        r->speaker->delay = static_cast<uint16_t>(r->vit->frame + r->vit->frameBase - r->lastDetectionEnd);
    *status = reported ? STATUS_RESULT : STATUS_NO_SPEECH;
    r->forceMode = 2;
    featObReset(r->frontEnd, 1);
    return 1;
}

bool AbsBeamTooSmall(const VitDecoder* v) {
    for (uint16_t i = 0; i < v->net->thresholdCount; ++i)
        if (v->absFloor >= v->thresholds[i]) return true;
    return false;
}

}  // namespace

void recogGateRecompute(zqvRecog* r) {
    const float a = r->desc != nullptr && r->desc->features != nullptr ? r->desc->features->framePeriod : 10.0f;
    r->gateOn = r->gateMargin > 0;
    r->gateShortFactor = r->gateShortHalfLife > 0 ? static_cast<float>(exp(-log(2.0) / (r->gateShortHalfLife / a))) : 0;
    r->gateLongFactor = r->gateLongHalfLife > 0 ? static_cast<float>(exp(-log(2.0) / (r->gateLongHalfLife / a))) : 0;
    r->gateLogMargin = r->gateMargin > 0 ? static_cast<float>(log(r->gateMargin) * 1024.0) : 0;
    r->gateShort = r->gateLong = 0;
}

extern "C" {

int zqvRecogPipe(zqvSession* s, zqvRecog* r, uint32_t count, const int16_t* samples, int mode, int16_t* status) {
    static const char* kFunction = "zqvRecogPipe";
    if (r == nullptr || r->desc == nullptr) {
        zqvFail(s, kFunction, "recog object not found");
        return 0;
    }
    if (status == nullptr) {
        zqvFail(s, kFunction, "stateResult cannot be NULL");
        return 0;
    }
    if (samples == nullptr || count == 0) {
        *status = STATUS_NO_AUDIO;
        return 1;
    }
    if (r->vit == nullptr && r->nbest == nullptr && mode != 1 && r->frameFunc == nullptr) {
        zqvFail(s, kFunction, "no search object, sdet only");
        return 0;
    }
    if (mode < 0 || mode > 3) {
        zqvFail(s, kFunction, "unknown pipe mode");
        return 0;
    }
    if (r->frontEnd == nullptr) {
        zqvFail(s, kFunction, "acoustic model not found");
        return 0;
    }
    if (mode == 1 || mode == 3) {
        if (r->ep == nullptr) {
            zqvFail(s, kFunction, "speech detector not found.");
            return 0;
        }
        if (r->ep->state >= EP_ENDED) {
            *status = StatusOfState(r->ep->state);
            return 1;
        }
    }
    const uint32_t n = featObFrameCount(r->frontEnd, count, 0);
    if (n > static_cast<uint32_t>(r->slotCount)) {
        zqvFail(s, kFunction, "buffer exceeds maxbuf size");
        return 0;
    }
    if (r->vit != nullptr && r->vit->net->thresholdCount != 0 && AbsBeamTooSmall(r->vit)) {
        zqvFail(s, kFunction, "Absbeam too small for ParamA");
        return 0;
    }
    return DBCatchPanic(
        [&] {
            for (uint32_t i = 0; i < count; ++i)
                if (samples[i] > 32000 || samples[i] < -32000) ++r->clippedCount;
            r->totalCount += count;
            r->lastSample = samples[count - 1];
            const uint32_t made = featObCompute(r->frontEnd, samples, count, r->frames[0], r->slotCount, r->energies, 0);
            KeepAudio(r, samples, count, mode);
            int reported = 0;
            uint32_t e = 0;
            if (mode == 1 || mode == 3) {
                int16_t** spans[3] = {nullptr, nullptr, nullptr};
                uint16_t spanCounts[3] = {0, 0, 0};
                const uint8_t state = static_cast<uint8_t>(EP_Process(r->ep, r->energies, made, r->frames, spans, spanCounts));
                *status = StatusOfState(state);
                if (mode == 3) {
                    if (r->acoustic == nullptr) {
                        zqvFail(s, kFunction, "acoustic model not found");
                        return 0;
                    }
                    for (int k = 0; k < 3 && !reported; ++k) {
                        if (spanCounts[k] == 0) continue;
                        if (RunFrames(s, r, spans[k], spanCounts[k])) reported = 1, e = spanCounts[k];
                    }
                    if (reported) *status = STATUS_RESULT;
                }
                r->pipePhase = 1;
            } else if (mode == 2) {
                reported = RunFrames(s, r, r->frames, made);
                if (reported) e = made;
                *status = reported ? STATUS_RESULT : STATUS_LISTENING;
                r->pipePhase = 3;
            }
            r->audioOffset = 0;
            if (*status == STATUS_RESULT && r->vit != nullptr && r->speaker != nullptr) {
                const int64_t perFrame = static_cast<int64_t>(floor(r->desc->sampleRate * Period(r) / 1000.0 + 0.5));
                const int64_t at = static_cast<int64_t>(r->keptCount) +
                                   perFrame * (static_cast<int64_t>(r->spkDetectFrame) - e - r->spkDelayFrames);
                r->audioOffset = static_cast<uint32_t>(at > 0 ? at : 0);
            }
            return 1;
        },
        0);
}

int zqvRecogPipeFlush(zqvSession* s, zqvRecog* r, int mode, int16_t* status) {
    if (r == nullptr || r->desc == nullptr || r->desc->features == nullptr) {
        zqvFail(s, "zqvRecogPipeFlush", "recog object not found.");
        return 0;
    }
    if (status == nullptr) {
        zqvFail(s, "zqvRecogPipeFlush", "stateResult cannot be NULL");
        return 0;
    }
    if (r->forceMode == 2) return DBCatchPanic([&] { return ForceEnd(s, r, status); }, 0);
    const double a = Period(r), rate = r->desc->sampleRate;
    int64_t n = static_cast<int64_t>(floor(4 * a) * rate / 1000);
    if (r->vit != nullptr) {
        const double D = r->delay == 0xFFFF ? 300 : (r->delay == 0xFFFE ? 0 : r->delay);
        const int64_t lead = r->ep != nullptr ? static_cast<int64_t>(r->ep->preroll) : 0;
        const int64_t a1 = n + static_cast<int64_t>(D * rate / 1000);
        const int64_t a2 = static_cast<int64_t>((r->slotCount - lead - 3) * a * rate / 1000) - 240;
        n = a1 < a2 ? a1 : a2;
    }
    if (n <= 0) {
        *status = STATUS_NO_AUDIO;
        return 1;
    }
    std::string buffer(static_cast<size_t>(n) * sizeof(int16_t), '\0');
    auto* samples = reinterpret_cast<int16_t*>(buffer.data());
    RandomState* random = randomCreate(2);
    int32_t x = r->lastSample;
    for (int64_t i = 0; i < n; ++i) {
        x += randomNext(random) % 31 - 15;
        x = x < -32000 ? -32000 : x > 32000 ? 32000 : x;
        samples[i] = static_cast<int16_t>(x);
    }
    randomFree(random);
    return zqvRecogPipe(s, r, static_cast<uint32_t>(n), samples, mode, status);
}

int zqvRecogSdetForceDone(zqvSession* s, zqvRecog* r) {
    if (r == nullptr) {
        zqvFail(s, "zqvzqvSdetForceDone", "recog object not found.");
        return 0;
    }
    if (r->ep == nullptr) {
        zqvFail(s, "zqvzqvSdetForceDone", "no speech detector configured");
        return 0;
    }
    r->ep->state = EP_ENDED;
    r->ep->speechEnd = r->ep->frameCounter > r->ep->endSilence ? r->ep->frameCounter - r->ep->endSilence : 0;
    return 1;
}

int zqvRecogResult(zqvSession* s, zqvRecog* r, float* score, const char** text, const char** wordAlign,
                   const char** phoneAlign, const int16_t** kept, uint32_t* keptCount, const int16_t** speech,
                   uint32_t* speechCount) {
    static const char* kFunction = "zqvRecogResult";
    if (r == nullptr) {
        zqvFail(s, kFunction, "recog object not found.");
        return 0;
    }
    if (r->acoustic == nullptr) {
        zqvFail(s, kFunction, "recog object not initialized.");
        return 0;
    }
    for (const char** out : {text, wordAlign, phoneAlign}) if (out != nullptr) *out = nullptr;
    if (kept != nullptr) *kept = nullptr;
    if (keptCount != nullptr) *keptCount = 0;
    if (speech != nullptr) *speech = nullptr;
    if (speechCount != nullptr) *speechCount = 0;
    if (score != nullptr) *score = 0;
    auto keptOut = [&] {
        if (r->keepMode == 0) return;
        if (kept != nullptr) *kept = r->kept;
        if (keptCount != nullptr) *keptCount = r->audioOffset > 0 ? r->audioOffset : r->keptCount;
    };
    if (r->vit != nullptr && r->vit->net->thresholdCount != 0) {
        if (r->speaker != nullptr && r->speaker->capture && r->lastPath != nullptr && r->lastPath->count > 0) {
            SpeakerModList* m = static_cast<SpeakerModList*>(DBCalloc(sizeof(SpeakerModList)));
            const AlignmentList* p = r->lastPath;
            m->count = p->count;
            m->starts = static_cast<int16_t*>(DBCalloc(sizeof(int16_t) * p->count));
            m->ends = static_cast<uint16_t*>(DBCalloc(sizeof(uint16_t) * p->count));
            m->ids = static_cast<uint16_t*>(DBCalloc(sizeof(uint16_t) * p->count));
            m->scores = static_cast<float*>(DBCalloc(sizeof(float) * p->count));
            for (uint32_t i = 0; i < p->count; ++i) {
                m->starts[i] = static_cast<int16_t>(p->startFrame[i] - p->startFrame[0]);
                m->ends[i] = static_cast<uint16_t>(p->endFrame[i] - p->startFrame[0]);
                m->ids[i] = p->id[i];
                m->scores[i] = p->segmentScore[i] / 32.0f;
            }
            speakerModListFree(r->speaker->lastResult);
            r->speaker->lastResult = m;
            r->speaker->hasLastResult = 1;
        }
        if (text != nullptr) *text = r->resultCount > 0 ? r->results[0] : nullptr;
        if (wordAlign != nullptr) *wordAlign = r->wordAlign;
        const SearchNetwork* net = r->vit->net;
        const bool ownCheck = net->modelChecksum != nullptr && net->modelChecksum[0] != NET_NO_CHECKSUM;
        if (phoneAlign != nullptr && r->keepMode > 1 && ownCheck) *phoneAlign = r->phoneAlign;
        if (score != nullptr) *score = r->score;
        keptOut();
        return 1;
    }
    return DBCatchPanic(
        [&] {
            if (r->pipePhase == 1 || r->pipePhase == 3) {
                if (!(r->pipePhase == 1 && r->ep != nullptr && r->ep->state >= EP_ENDED)) {
                    const uint32_t n = featObFrameCount(r->frontEnd, 0, 1);
                    if (n > static_cast<uint32_t>(r->slotCount)) {
                        zqvFail(s, kFunction, "buffer exceeds maxbuf size");
                        return 0;
                    }
                    featObCompute(r->frontEnd, nullptr, 0, r->frames[0], r->slotCount, r->energies, 1);
                    if (r->pipePhase == 1 && r->ep != nullptr && r->ep->state != EP_WAITING) {
                        int16_t** spans[3] = {nullptr, nullptr, nullptr};
                        uint16_t spanCounts[3] = {0, 0, 0};
                        EP_Process(r->ep, r->energies, n, r->frames, spans, spanCounts);
                        for (int k = 0; k < 3; ++k) RunFrames(s, r, spans[k], spanCounts[k]);
                    } else {
                        RunFrames(s, r, r->frames, n);
                    }
                }
                r->pipePhase = 2;
            }
            const bool stepped = (r->nbest != nullptr && r->nbest->frame > 0) || (r->vit != nullptr && r->vit->frame > 0);
            if ((!stepped && r->resultFunc == nullptr) || r->pipePhase != 2 ||
                (r->ep != nullptr && r->ep->state >= EP_TOO_LONG)) {
                keptOut();
                return 1;
            }
            AlignmentList* words = nullptr;
            int32_t pathScore = r->resultCount == 0 ? 2 : 0, confidence = 0;
            const bool first = r->resultCount == 0;
            if (!first && r->nbest == nullptr && r->vit == nullptr) {
                zqvFail(s, kFunction, "search object not found.");
                return 0;
            }
            std::string joined;
            bool found = false;
            for (int guard = 0; guard < 64 && !found; ++guard) {
                AlignmentList_Free(words);
                words = nullptr;
                int32_t sc = first ? 2 : 0;
                int got = r->resultFunc != nullptr ? r->resultFunc(s, r, &words, &sc, &confidence)
                          : r->nbest != nullptr  ? Nb_Result(r->nbest, &words, nullptr, nullptr, &sc, &confidence, 0)
                                                 : Vit_Result(r->vit, &words, nullptr, nullptr, &sc, &confidence, 0);
                if (got <= 0 || words == nullptr) break;
                pathScore = sc;
                joined = JoinLabels(words);
                bool seen = false;
                for (int16_t i = 0; i < r->resultCount && !first; ++i) seen |= joined == r->results[i];
                found = !seen;
                if (first) break;
            }
            if (!found && !first) {
                AlignmentList_Free(words);
                keptOut();
                return 1;
            }
            if (words == nullptr) {
                keptOut();
                return 1;
            }
            const float pathScoreF = pathScore / 32.0f;
            if (first) {
                SetOnlyResult(r, joined);
                r->score = pathScoreF;
                r->confidenceProduct = pathScoreF * (confidence / 4096.0f);
                if (score != nullptr) *score = confidence / 4096.0f;
            } else {
                r->results = static_cast<char**>(DBRealloc(r->results, sizeof(char*) * (r->resultCount + 1)));
                r->results[r->resultCount++] = vitresult::dupText(joined.c_str());
                r->score = pathScoreF < -30000.0f ? -30000.0f : pathScoreF;
                float product = pathScoreF * (confidence / 4096.0f);
                r->confidenceProduct = product < -30000.0f ? -30000.0f : product;
                if (score != nullptr) *score = r->score != 0 ? r->confidenceProduct / r->score : 0;
            }
            if (text != nullptr) *text = r->results[r->resultCount - 1];
            if (r->keepMode >= 2) {
                std::string lines;
                char line[GS_SPFL + 64];
                for (uint32_t i = 0; i < words->count; ++i) {
                    const char* label = words->text != nullptr && words->text[i] ? words->text[i] : "";
                    if (label[0] == '\0') continue;
                    snprintf(line, sizeof line, "%i %i %.*s %.2f\n",
                             static_cast<int>(TimeMs(words->startFrame[i], Period(r))),
                             static_cast<int>(TimeMs(words->endFrame[i], Period(r))), GS_SPFL, label,
                             words->segmentScore[i] / 4096.0);
                    lines += line;
                }
                SetGrowable(&r->wordAlign, &r->wordAlignCap, lines);
            }
            if (wordAlign != nullptr) *wordAlign = r->wordAlign;
            AlignmentList_Free(words);
            keptOut();
            if (speech != nullptr && speechCount != nullptr && r->kept != nullptr) {
                *speech = r->kept;
                *speechCount = r->keptCount;
                if (r->ep != nullptr && (r->ep->state == EP_ENDED || r->ep->state == EP_TOO_LONG)) {
                    const double perFrame = r->desc->sampleRate * Period(r) / 1000.0;
                    const int64_t from = static_cast<int64_t>(
                        (static_cast<int64_t>(r->ep->speechStart) - r->ep->preroll) * perFrame);
                    const int64_t to = static_cast<int64_t>((r->ep->speechEnd + r->ep->endSilence) * perFrame);
                    const int64_t a = from < 0 ? 0 : from;
                    const int64_t b = to > r->keptCount ? r->keptCount : to;
                    *speech = r->kept + (a < b ? a : 0);
                    *speechCount = static_cast<uint32_t>(a < b ? b - a : 0);
                }
            }
            return 1;
        },
        0);
}

int zqvRecogReset(zqvSession* s, zqvRecog* r) {
    if (r == nullptr) {
        zqvFail(s, "zqvRecogReset", "recog object not found.");
        return 0;
    }
    if (r->frontEnd != nullptr) featObReset(r->frontEnd, 0);
    recogGateRecompute(r);
    if (r->resetFunc != nullptr) r->resetFunc(r);
    if (r->nbest != nullptr) Nb_Reset(r->nbest, 0);
    if (r->vit != nullptr) Vit_Reset(r->vit, 0);
    r->lastDetectionEnd = 0xFFFFFFFF;
    if (r->ep != nullptr) EP_Reset(r->ep, 0, 1);
    r->pipePhase = 0;
    FreeResults(r);
    r->score = 0;
    r->frameIndex = 0;
    if (r->keepMode != 0) {
        DBFree(r->kept);
        r->kept = nullptr;
        r->keptCount = 0;
        if (r->nbest != nullptr) r->keepMode > 2 ? Nb_Widen(r->nbest) : 0;
        if (r->vit != nullptr) r->vit->level = r->keepMode > 2 ? 15 : (r->vit->level & VIT_LEVEL_PHONES);
    }
    r->totalCount = r->clippedCount = 0;
    if (r->converter != nullptr) sampleConverterReset(r->converter);
    return 1;
}

int zqvRecogPrep(zqvSession* s, zqvRecog* r, uint32_t count, const int16_t* samples) {
    if (r == nullptr || r->frontEnd == nullptr) {
        zqvFail(s, "zqvzqvRecogPrep", "recog object not found");
        return 0;
    }
    featObReset(r->frontEnd, 1);
    if (r->ep != nullptr) EP_Reset(r->ep, 0, 0);
    if (count == 0 || samples == nullptr) return 1;
    const uint32_t most = static_cast<uint32_t>(0.16 * r->desc->sampleRate);
    if (count > most) count = most;
    if (featObFrameCount(r->frontEnd, count, 0) == 0) {
        zqvFail(s, "zqvzqvRecogPrep", "Need at least 160ms of audio to prep");
        return 0;
    }
    // Once as audio, twice flushed; the frames only warm the running mean.
    for (int pass = 0; pass < 3; ++pass)
        featObCompute(r->frontEnd, samples, count, r->frames[0], r->slotCount, r->energies, pass > 0);
    featObReset(r->frontEnd, 0);
    return 1;
}

int zqvRecogResetLevel(zqvSession* s, zqvRecog* r) {
    if (r == nullptr) return zqvFail(s, "zqvRecogResetLevel", "recog object not found."), 0;
    if (r->ep == nullptr) return zqvFail(s, "zqvRecogResetLevel", "speech detector not found."), 0;
    return 1;
}

int zqvRecogCalibrateLevel(zqvSession* s, zqvRecog* r) {
    if (r == nullptr) return zqvFail(s, "zqvRecogCalibrateLevel", "recog object not found."), 0;
    if (r->ep == nullptr) return zqvFail(s, "zqvRecogCalibrateLevel", "speech detector not found."), 0;
    return 1;
}

int zqvRecogGetSpeechRange(zqvSession* s, zqvRecog* r, float* start, float* end) {
    if (r == nullptr) return zqvFail(s, "zqvRecogGetSpeechRange", "recog object not found."), 0;
    if (r->ep == nullptr) return zqvFail(s, "zqvRecogGetSpeechRange", "speech detector not found."), 0;
    const Endpointer* ep = r->ep;
    const double p = ep->periodUs;
    double a = 0, b = 0;
    if (ep->speechStart != 0 || ep->speechEnd != 0) {
        a = (static_cast<double>(ep->speechStart) - ep->preroll) * p / 1000.0;
        if (a < 0) a = 0;
        b = ep->speechStart < ep->speechEnd ? p * (ep->speechEnd + ep->endSilence) / 1000.0 : p * ep->frameCounter / 1000.0;
    }
    if (start != nullptr) *start = static_cast<float>(a);
    if (end != nullptr) *end = static_cast<float>(b);
    return 1;
}

int zqvRecogGetClipping(zqvSession* s, zqvRecog* r, float* percentage) {
    if (r == nullptr) return zqvFail(s, "zqvRecogGetClipping", "recog object not found."), 0;
    if (r->ep == nullptr) return zqvFail(s, "zqvRecogGetClipping", "speech detector not found."), 0;
    if (percentage != nullptr)
        *percentage = r->totalCount == 0 ? 0.0f : static_cast<float>(r->clippedCount * 100.0 / r->totalCount);
    return 1;
}

float zqvRecogSVscore(zqvSession* s, zqvRecog* r) {
    if (r == nullptr) return zqvFail(s, "zqvzqvRecogSVscore", "recog object not found"), -1000.0f;
    if (r->vit == nullptr) return zqvFail(s, "zqvzqvRecogSVscore", "search object not found"), -1000.0f;
    if ((r->vit->mode & VIT_MODE_SLOTS) == 0) {
        zqvFail(s, "zqvzqvRecogSVscore", "search not configured for 'deep' SV; consider using zqvSpeakerVerify()");
        return -1000.0f;
    }
    return r->speakerScore;
}

int zqvRecogLive(zqvSession* s, ...) { return zqvFail(s, "zqvRecogLive", "no audio support."), 0; }
int zqvAudioGain(zqvSession* s, ...) { return zqvFail(s, "zqvAudioGain", "no audio support."), 0; }
int zqvWavePlay(zqvSession* s, ...) { return zqvFail(s, "zqvWavePlay", "no audio support."), 0; }
int zqvWavePlayStop(void) { return 0; }

}  // extern "C"

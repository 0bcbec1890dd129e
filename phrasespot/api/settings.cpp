// The three settings families: the recogniser's (endpointer, level gate, recording
// checks), the search's (pruning and the fixed scores' sensitivity) and the phrase
// spotter's (entry-threshold offset, beams, delay, overstay).
#include <math.h>
#include <stdint.h>

#include "../search/vit_decide.h"
#include "recog.h"
#include "zqv_session.h"

namespace {

constexpr float kUnchangedTime = 65535.0f;
constexpr float kUnchangedLevel = -999.0f;

// Callers' values may be anything: NaN counts as 0 and the rest is held to 32 bits.
int32_t Trunc(double x) {
    if (!(x == x)) return 0;
    return x >= 2147483647.0 ? 2147483647 : x <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(x);
}
int32_t Round(double x) { return Trunc(floor(x + 0.5)); }
int16_t Clamp16(int64_t x) { return static_cast<int16_t>(x < -32768 ? -32768 : x > 32767 ? 32767 : x); }

uint16_t TimeValue(float v) {
    if (!(v >= 0)) return 0;
    return v >= 65535.0f ? 65535 : static_cast<uint16_t>(v);
}

// The level of a fixed score: the percentage of 32 ln(1e-5) it stands for.
int32_t ScoreLevel(double x) { return static_cast<int32_t>(floor((x - 0.5) * 100.0 / -368.4136 + 0.5)); }

int16_t SensitivityToScore(float v, int16_t fallback) {
    const double p0 = ScoreLevel(fallback);
    v = v < 0 ? 0 : v > 1 ? 1 : v;
    double q = v < 0.5 ? 2 * v * (p0 - 1000) + 1000 : 2 * p0 - 2 * p0 * v;
    q = floor(q + 0.5);
    return Clamp16(static_cast<int64_t>((q * 32) * -11.512925 / 100 + 0.5));
}

float ScoreToSensitivity(int16_t score, int16_t fallback) {
    const double p0 = ScoreLevel(fallback), p1 = ScoreLevel(score);
    if (p1 < p0) return static_cast<float>((2 * p0 - p1) / (2 * p0));
    return p0 == 1000 ? 0.0f : static_cast<float>((p1 - 1000) / (2 * (p0 - 1000)));
}

}  // namespace

extern "C" {

int zqvRecogConfigure(zqvSession* s, zqvRecog* r, uint32_t mask, float* v0, float* v1, float* v2, float* v3,
                      float* v4, float* v5, float* v6, float* v7) {
    static const char* kFunction = "zqvRecogConfigure";
    if (r == nullptr) return zqvFail(s, kFunction, "recog object not found."), 0;
    if (r->ep == nullptr) return zqvFail(s, kFunction, "speech detector not found."), 0;
    float* v[8] = {v0, v1, v2, v3, v4, v5, v6, v7};
    float value[8];
    for (int k = 0; k < 8; ++k) {
        const bool set = v[k] != nullptr && (mask & (2u << k)) != 0;
        value[k] = set ? *v[k] : (k == 4 || k == 5) ? kUnchangedLevel : kUnchangedTime;
    }
    const bool setLong = v[7] != nullptr && (mask & (2u << 7)) != 0;
    if (v[2] != nullptr && (mask & (2u << 2)) != 0 && value[2] > 0 && !setLong)
        value[7] = value[2] >= 5000 ? 2500.0f : 1500.0f;
    uint16_t timeout = TimeValue(value[0]), endSilence = TimeValue(value[1]), maxSpeech = TimeValue(value[2]),
             minSpeech = TimeValue(value[3]), shortWindow = TimeValue(value[6]), longWindow = TimeValue(value[7]);
    if (longWindow == 0) longWindow = EP_KEEP;
    float start = value[4], speech = value[5];
    EP_Configure(r->ep, &timeout, &endSilence, nullptr, &maxSpeech, nullptr, &minSpeech, &start, &speech, &shortWindow,
                 &longWindow);
    const float back[8] = {float(timeout), float(endSilence), float(maxSpeech), float(minSpeech),
                           start,          speech,            float(shortWindow), float(longWindow)};
    for (int k = 0; k < 8; ++k)
        if (v[k] != nullptr) *v[k] = back[k];
    return 1;
}

static int RecogConfigKey(zqvSession* s, zqvRecog* r, int key, float* value, bool set) {
    const char* function = set ? "zqvRecogConfigSet" : "zqvRecogConfigGet";
    if (r == nullptr) return zqvFail(s, "zqvRecogConfigure", "recog object not found."), 0;
    if (key >= 0 && key <= 7) {
        float* v[8] = {};
        v[key] = value;
        return zqvRecogConfigure(s, r, set ? 2u << key : 0, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    }
    if (key == 8) {
        if (set) r->gateOn = *value > 0;
        else *value = r->gateOn ? 1.0f : 0.0f;
        return 1;
    }
    if (key >= 9 && key <= 11) {
        float* field = key == 9 ? &r->gateShortHalfLife : key == 10 ? &r->gateLongHalfLife : &r->gateMargin;
        if (set) {
            *field = *value;
            recogGateRecompute(r);
        } else {
            *value = *field;
        }
        return 1;
    }
    if (key >= 12 && key <= 21) {
        // A compiled-in recogniser has no check settings to read or write.
        if (r->checks == nullptr) return zqvFail(s, function, "recording checks not available"), 0;
        const uint32_t bit = 1u << (key - 12);
        return set ? checkSettingsSet(r->checks, bit, *value) : checkSettingsGet(r->checks, bit, value);
    }
    zqvFail(s, function, set ? "unknown zqvRecogConfig_t key" : "unknown zqvRecogConfig_t key");
    return 0;
}

int zqvRecogConfigGet(zqvSession* s, zqvRecog* r, int key, float* value) {
    if (value == nullptr) return zqvFail(s, "zqvRecogConfigGet", "value cannot be NULL"), 0;
    return RecogConfigKey(s, r, key, value, false);
}

int zqvRecogConfigSet(zqvSession* s, zqvRecog* r, int key, float value) {
    return RecogConfigKey(s, r, key, &value, true);
}

int zqvSearchConfigure(zqvSession* s, zqvRecog* r, zqvSearch* search, uint32_t mask, float* v0, float* v1, float* v2,
                       float* v3, float* v4, float* v5) {
    static const char* kFunction = "zqvSearchConfigure";
    if (r == nullptr || r->desc == nullptr) return zqvFail(s, kFunction, "recog object not found"), 0;
    if (search == nullptr || (search->nbest == nullptr && search->vit == nullptr))
        return zqvFail(s, kFunction, "search object not found"), 0;
    NbDecoder* nb = search->nbest;
    VitDecoder* vit = search->vit;
    if (v0 != nullptr && (mask & 1)) {
        const int16_t kept = Clamp16(Round(*v0 * 4096.0));
        (nb != nullptr ? nb->factor : vit->factor) = kept;
        *v0 = kept / 4096.0f;
    }
    if (v1 != nullptr && (mask & 2)) {
        const int16_t kept = Clamp16(Round(*v1 * 32.0));
        (nb != nullptr ? nb->maxBeam : vit->maxBeam) = kept;
        *v1 = kept / 32.0f;
    }
    float* sens[3] = {v2, v3, v4};
    for (int i = 0; i < 3; ++i) {
        if (sens[i] == nullptr) continue;
        const int16_t d = r->desc->fixedScores[i];
        if (mask & (4u << i)) search->fixedScores[i] = SensitivityToScore(*sens[i], d);
        *sens[i] = ScoreToSensitivity(search->fixedScores[i], d);
    }
    if (v5 != nullptr && nb != nullptr) {
        if (mask & 32) {
            const float v = *v5 < 0 ? 0 : *v5;
            nb->earlyExit = Clamp16(v > 0 ? Round(log(v) * 32.0) : -32768);
        }
        *v5 = static_cast<float>(exp(nb->earlyExit / 32.0));
    }
    return 1;
}

static int SearchConfigKey(zqvSession* s, zqvRecog* r, zqvSearch* search, int key, float* value, bool set) {
    if (key < 0 || key > 5) {
        zqvFail(s, set ? "zqvSearchConfigSet" : "zqvSearchConfigGet", "unknown zqvSearchConfig_t key");
        return 0;
    }
    float* v[6] = {};
    v[key] = value;
    return zqvSearchConfigure(s, r, search, set ? 1u << key : 0, v[0], v[1], v[2], v[3], v[4], v[5]);
}

int zqvSearchConfigGet(zqvSession* s, zqvRecog* r, zqvSearch* search, int key, float* value) {
    if (value == nullptr) return zqvFail(s, "zqvSearchConfigGet", "value cannot be NULL"), 0;
    *value = 0;
    return SearchConfigKey(s, r, search, key, value, false);
}

int zqvSearchConfigSet(zqvSession* s, zqvRecog* r, zqvSearch* search, int key, float value) {
    return SearchConfigKey(s, r, search, key, &value, true);
}

int zqvPhrasespotConfigure(zqvSession* s, zqvRecog* r, zqvSearch* search, uint32_t mask, float* v0, float* v1,
                           float* v2, float* v3, float* v4) {
    static const char* kFunction = "zqvPhrasespotConfigure";
    if (r == nullptr) return zqvFail(s, kFunction, "recog object not found"), 0;
    if (search == nullptr) return zqvFail(s, kFunction, "search object not found"), 0;
    VitDecoder* v = search->vit;
    if (v == nullptr) return zqvFail(s, kFunction, "search object not configured for phrasespotting"), 0;
    const SearchNetwork* net = v->net;
    const uint16_t thresholds = net->thresholdCount;
    if (v0 != nullptr) {
        if (mask & 1) {
            if (*v0 == 32768.0f) {
                r->forceMode = 2;
            } else {
                const int32_t add = Trunc(*v0);
                for (uint16_t i = 0; i < thresholds; ++i)
                    if (static_cast<int64_t>(v->thresholds[i]) + add <= v->absFloor)
                        return zqvFail(s, kFunction, "Absbeam too small for ParamA"), 0;
                Vit_SetMode(v, 2, 0, 0);
                r->forceMode = 0;
                for (uint16_t i = 0; i < thresholds; ++i) v->thresholds[i] = Clamp16(static_cast<int64_t>(v->thresholds[i]) + add);
                Vit_SetMode(v, 2, 0, r->delay);
            }
        }
        *v0 = thresholds ? static_cast<float>(v->thresholds[0] - net->entryThresholds[0]) : 0.0f;
    }
    if (v1 != nullptr) {
        if (mask & 2) {
            v->maxBeam = Clamp16(Round(*v1 * 32.0));
            *v1 = v->maxBeam / 32.0f;
        }
        v->beam = v->maxBeam;
    }
    if (v2 != nullptr) {
        if (mask & 4) {
            const int32_t b = Round(*v2 * 32.0);
            for (uint16_t i = 0; i < thresholds; ++i)
                if (v->thresholds[i] <= -static_cast<int64_t>(b)) return zqvFail(s, kFunction, "Absbeam too small for ParamA"), 0;
            v->absFloor = Clamp16(-static_cast<int64_t>(b));
        }
        *v2 = -v->absFloor / 32.0f;
    }
    if ((mask & 8) || v3 != nullptr) {
        if (mask & 8) {
            float value = v3 != nullptr ? *v3 : 0;
            if (r->speaker != nullptr && (value == 0 || value == 65534.0f))
                return zqvFail(s, kFunction,
                               "Delay cannot be 0 or PHRASESPOT_DELAY_ASAP for a speaker-verification object"),
                       0;
            if (!(value >= 0)) value = 0;
            r->delay = value >= 65535.0f ? 65535 : static_cast<uint16_t>(Trunc(value));
        }
        if (r->forceMode == 2) r->delay = 65520;
        if (mask & 8) Vit_SetMode(v, 2, 0, r->delay);
        if (v3 != nullptr) *v3 = r->delay;
    }
    if (v4 != nullptr) {
        if (mask & 16) {
            const float value = *v4 < 0 ? 0 : *v4;
            v->overstay = Clamp16(value > 0 ? Round(log(value) * 32.0) : -32768);
        }
        *v4 = static_cast<float>(exp(v->overstay / 32.0));
    }
    return 1;
}

static int PhrasespotConfigKey(zqvSession* s, zqvRecog* r, zqvSearch* search, int key, float* value, bool set) {
    if (key < 0 || key > 4) {
        zqvFail(s, set ? "zqvPhrasespotConfigSet" : "zqvPhrasespotConfigGet", "unknown zqvPhrasespotConfig_t key");
        return 0;
    }
    float* v[5] = {};
    v[key] = value;
    return zqvPhrasespotConfigure(s, r, search, set ? 1u << key : 0, v[0], v[1], v[2], v[3], v[4]);
}

int zqvPhrasespotConfigGet(zqvSession* s, zqvRecog* r, zqvSearch* search, int key, float* value) {
    if (value == nullptr) return zqvFail(s, "zqvPhrasespotConfigGet", "value cannot be NULL"), 0;
    *value = 0;
    return PhrasespotConfigKey(s, r, search, key, value, false);
}

int zqvPhrasespotConfigSet(zqvSession* s, zqvRecog* r, zqvSearch* search, int key, float value) {
    return PhrasespotConfigKey(s, r, search, key, &value, true);
}

}  // extern "C"

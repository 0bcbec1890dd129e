// Output level of the parametric voice. The parametric engine writes its pieces well
// below full scale; each language and voice has a base gain that brings them up to the
// unit voices' level, and a soft limit bends the loud peaks instead of letting them wrap. The service build plays at its own, lower level.
#include "output_level.h"

#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "speech/nven.h"

extern "C" {
int32_t hts_tune_gain = 0;
}

namespace {

#ifdef NVEN_SERVICE_BUILD
constexpr int kSoftKnee = 28000, kHardLimit = 32000;
constexpr bool kServiceBuild = true;
#else
constexpr int kSoftKnee = 30000, kHardLimit = 32700;
constexpr bool kServiceBuild = false;
#endif

// Base gain of a language at 16,000 and 22,050 Hz; US English and Korean also depend on
// the voice actor (below).
struct LanguageGain {
    int at16k, at22k;
};
constexpr LanguageGain kLanguageGain[] = {
    {0, 0},    // 0 US English: by voice actor
    {10, 10},  // 1 French
    {12, 13},  // 2 UK English
    {15, 10},  // 3 Spanish
    {12, 10},  // 4 German
    {15, 10},  // 5 Italian
    {0, 0},    // 6 Korean: by voice actor
    {12, 16},  // 7 Mexican Spanish
    {10, 10},  // 8 Portuguese
    {10, 10},  // 9 Brazilian Portuguese
    {19, 10},  // 10 Russian
    {11, 10},  // 11 Mandarin
    {16, 10},  // 12 Cantonese
    {14, 15},  // 13 Japanese
};

int UsEnglishGain(bool k16, int actor) {
    if (k16) return actor == 0 ? 6 : actor == 5 ? 24 : 11;
    return actor == 0 ? 18 : 10;
}

int KoreanGain(bool k16, int actor) {
    if (k16) return actor == 1 ? 15 : actor == 2 ? 11 : actor == 5 ? 12 : 22;
    return actor == 1 ? 15 : actor == 2 ? 10 : actor == 5 ? 9 : 16;
}

// The digit of a Korean text that is one ASCII digit or the EUC-KR reading of one, else -1.
int KoreanDigit(const char* text) {
    if (text == nullptr) return -1;
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    size_t len = strnlen(text, 3);
    if (len == 1 && t[0] >= '0' && t[0] <= '9') return t[0] - '0';
    if (len != 2) return -1;
    static constexpr struct { unsigned code; int digit; } kReadings[] = {
        {0xBFB5, 0}, {0xC0CF, 1}, {0xC0CC, 2}, {0xBFC0, 5}, {0xC0B0, 6}, {0xC4A5, 7}, {0xB1B8, 9}};
    unsigned code = (t[0] << 8) | t[1];
    for (const auto& r : kReadings)
        if (r.code == code) return r.digit;
    return -1;
}

bool DigitIn(int digit, const char* set) { return digit >= 0 && std::strchr(set, '0' + digit) != nullptr; }

// Korean single digits recorded softer or louder than the rest of the voice.
int KoreanDigitGain(int c, int rate_code, int actor, int digit) {
    const int louder = c + c / 3;
    if (rate_code == TTS_RATE_16K) return DigitIn(digit, "0125679") ? louder : c;
    switch (actor) {
    case 0: return DigitIn(digit, "12679") ? louder : c;
    case 1: return DigitIn(digit, "1679") ? louder : c;
    case 2: return digit == 6 ? c / 2 : c;
    case 5: return DigitIn(digit, "012579") ? louder : c;
    default: return c;
    }
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

namespace nven {

int HtsBaseGain(int rate_code, int language, int actor, const char* text) {
    const bool k16 = rate_code == TTS_RATE_16K;
    if (!k16 && rate_code != TTS_RATE_22K) return 10;
    if (language < 0 || language >= static_cast<int>(std::size(kLanguageGain))) return 10;
    if (language == TTS_LANG_US_ENGLISH) return UsEnglishGain(k16, actor);
    if (kServiceBuild && language == TTS_LANG_MANDARIN && k16) return 10;
    if (language != TTS_LANG_KOREAN) return k16 ? kLanguageGain[language].at16k : kLanguageGain[language].at22k;
    const int c = KoreanGain(k16, actor);
    return KoreanDigitGain(c, rate_code, actor, KoreanDigit(text));
}

int16_t HtsLimitedSample(int64_t v) {
    constexpr int64_t knee = int64_t{kSoftKnee} << 16, hard = int64_t{kHardLimit} << 16;
    if (v > knee) {
        v = ((v - knee) >> 1) + knee;
        if (v > hard) v = hard;
    } else if (v < -knee) {
        v = (v + knee) / 2 - knee;
        if (v < -hard) v = -hard;
    }
    return static_cast<int16_t>(v / 65536);  // toward zero
}

int HtsOutputGain(int rate_code, int language, int actor, const char* text) {
    const int c = HtsBaseGain(rate_code, language, actor, text) + hts_tune_gain;
    if (kServiceBuild) return c;
    if (language == TTS_LANG_US_ENGLISH) return c * 2 * 90 / 100;
    if (language == TTS_LANG_JAPANESE) return c * 150 / 100;
    return c * 2;
}

}  // namespace nven

extern "C" {

int HTS_SetVolume(int step) {
    hts_tune_gain = Clamp(step, -2, 2);
    return 0;
}

int Adjust_HTS_Volume(int16_t* samples, int count) {
    if (samples == nullptr) return 1;
    stTTSVar* v = gTI_pVariable;
    const int gain = nven::HtsOutputGain(nVen_GetTTS_DBSmplRate(), g_nTTS_Language, g_nTTS_VoiceActor,
                                         v ? v->pcText : nullptr);
    int i = 0;
#ifdef __SSE2__
    // Eight samples at a time, their products in 32 bits from the low and high halves of
    // 16-bit multiplies; the knee's two bends are formed for all and chosen by mask. A
    // negative sum's halving rounds toward zero, as HtsLimitedSample's division does.
    if (gain >= INT16_MIN && gain <= INT16_MAX) {
        const __m128i g = _mm_set1_epi16(static_cast<int16_t>(gain));
        const __m128i knee = _mm_set1_epi32(kSoftKnee), below = _mm_set1_epi32(-kSoftKnee);
        const __m128i limit = _mm_set1_epi32(kHardLimit), low_limit = _mm_set1_epi32(-kHardLimit);
        const __m128i one = _mm_set1_epi32(1);
        auto bend = [&](__m128i s) {
            const __m128i up = _mm_add_epi32(_mm_srai_epi32(_mm_sub_epi32(s, knee), 1), knee);
            const __m128i down = _mm_sub_epi32(_mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(s, knee), one), 1), knee);
            const __m128i high = _mm_cmpgt_epi32(s, knee), low = _mm_cmplt_epi32(s, below);
            // min and max of 32-bit lanes by comparison: SSE2 has no instruction for them
            const __m128i over = _mm_cmpgt_epi32(up, limit), under = _mm_cmplt_epi32(down, low_limit);
            const __m128i upper = _mm_or_si128(_mm_and_si128(over, limit), _mm_andnot_si128(over, up));
            const __m128i lower = _mm_or_si128(_mm_and_si128(under, low_limit), _mm_andnot_si128(under, down));
            const __m128i mid = _mm_andnot_si128(_mm_or_si128(high, low), s);
            return _mm_or_si128(mid, _mm_or_si128(_mm_and_si128(high, upper), _mm_and_si128(low, lower)));
        };
        for (; i + 8 <= count; i += 8) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i));
            const __m128i lo = _mm_mullo_epi16(x, g), hi = _mm_mulhi_epi16(x, g);
            const __m128i first = bend(_mm_unpacklo_epi16(lo, hi)), second = bend(_mm_unpackhi_epi16(lo, hi));
            // every lane lies within the hard limit, so the saturating pack keeps it exactly
            _mm_storeu_si128(reinterpret_cast<__m128i*>(samples + i), _mm_packs_epi32(first, second));
        }
    }
#endif
    for (; i < count; ++i) samples[i] = nven::HtsLimitedSample(int64_t{gain} * samples[i] * 65536);
    return 1;
}

int AddSilenceForAVR(int16_t* samples, int* count) {
    const int n = AVR_SILENCE_LENGTH > 0 ? AVR_SILENCE_LENGTH : 0;
    if (samples) std::memset(samples, 0, static_cast<size_t>(n) * sizeof(int16_t));
    if (count) *count = n;
    return 1;
}

}  // extern "C"

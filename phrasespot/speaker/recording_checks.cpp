#include "recording_checks.h"

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "../frontend/recording.h"
#include "android/log.h"

namespace {

#define CHECK_LOG(...) __android_log_print(ANDROID_LOG_INFO, "QuillonSpeaker", __VA_ARGS__)

struct Key {
    uint32_t bits;
    float CheckSettings::*value;
};

const Key kKeys[] = {
    {0, &CheckSettings::clipLevel},
    {CHECK_CLIP_FRACTION_KEY | CHECK_CLIP_FRACTION, &CheckSettings::maxClippedFraction},
    {CHECK_CLIP_TIME, &CheckSettings::maxClippedTimeMs},
    {CHECK_QUIET, &CheckSettings::minPeakLevel},
    {CHECK_FLAT, &CheckSettings::minLevelVariation},
    {CHECK_LEADING, &CheckSettings::minLeadingSilenceMs},
    {CHECK_TRAILING, &CheckSettings::minTrailingSilenceMs},
    {CHECK_CONTRAST, &CheckSettings::minSpeechContrast},
    {CHECK_SPREAD, &CheckSettings::maxScoreSpread},
    {CHECK_ALIGNMENT, &CheckSettings::minAlignmentScore},
    {CHECK_RESERVED, &CheckSettings::reserved},
};

bool isFiller(const char* text) {
    for (const char* f : {".pau", ".garbage", ".any", ".nota"})
        if (text != nullptr && strncmp(text, f, strlen(f)) == 0) return true;
    return false;
}

// Frame energies of one waveform (the front end's energy output / 280); empty when it
// gives no frame.
std::vector<float> energies(featOb* f, const int16_t* samples, uint32_t count) {
    featObReset(f, 1);
    const uint32_t frames = featObFrameCount(f, count, 1);
    std::vector<float> e;
    if (frames == 0) return e;
    std::vector<int16_t> values(static_cast<size_t>(frames) * 3 * f->c->numCepstra);
    std::vector<int16_t> raw(frames);
    const uint32_t made = featObCompute(f, samples, count, values.data(), frames, raw.data(), 1);
    for (uint32_t i = 0; i < made; ++i) e.push_back(raw[i] / 280.0f);
    return e;
}

// The region [start, end) whose mean energy stands highest above the rest, with a small
// ramp that favours regions away from the ends; false when none stands above.
bool speechRegion(const std::vector<float>& e, uint32_t* start, uint32_t* end) {
    const size_t n = e.size();
    std::vector<double> prefix(n + 1, 0), suffix(n + 1, 0);
    double total = 0;
    for (float x : e) total += x;
    for (size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + e[i];
    for (size_t i = n; i-- > 0;) suffix[i] = suffix[i + 1] + e[i];
    for (size_t i = 0; i <= n; ++i) {
        prefix[i] += total * 0.01 * static_cast<double>(i) / static_cast<double>(n);
        suffix[i] += total * 0.01 * static_cast<double>(n - i) / static_cast<double>(n);
    }
    double best = 0;
    bool found = false;
    for (size_t s = 0; s < n; ++s)
        for (size_t t = s + 1; t <= n; ++t) {
            const size_t outsideFrames = n - (t - s);
            if (outsideFrames == 0) continue;
            const double outside = prefix[s] + suffix[t];
            const double outsideMean = outside / static_cast<double>(outsideFrames);
            const double insideMean = (total - outside) / static_cast<double>(t - s);
            if (outsideMean > 0 && insideMean - outsideMean > best) {
                best = insideMean - outsideMean;
                *start = static_cast<uint32_t>(s);
                *end = static_cast<uint32_t>(t);
                found = true;
            }
        }
    return found;
}

}  // namespace

int checkSettingsDefaults(CheckSettings* s) {
    *s = {32000.0f, 0.01f, 4.0f, 60.0f, 2.5f, 60.0f, 60.0f, 7.0f, 350.0f, 500.0f, 0.0f};
    return 1;
}

int checkSettingsSet(CheckSettings* s, uint32_t bits, float value) {
    for (const Key& k : kKeys)
        if (k.bits & bits) s->*k.value = value;
    return 1;
}

int checkSettingsGet(const CheckSettings* s, uint32_t bits, float* value) {
    for (const Key& k : kKeys)
        if (k.bits & bits) {
            *value = s->*k.value;
            return 1;
        }
    return 1;
}

int checkRecording(const CheckSettings* cs, uint32_t request, featOb* frontEnd, const featObC* description,
                   float period, float rate, int waveCount, const int16_t* const* waves, const uint32_t* counts,
                   int alignmentCount, const AlignmentList* const* alignments, float firstEntryOffset,
                   int garbageWeight, uint32_t* combined, int resultCount, uint32_t* results) {
    if (waveCount > 0 && alignmentCount > 0 && waveCount != alignmentCount) {
        CHECK_LOG("Error: must pass in same number of waveforms and alignments\n");
        CHECK_LOG("to checkRecording; got %d wavs and %d alignments\n", waveCount, alignmentCount);
        return 0;
    }
    if (resultCount > 0 && results == nullptr) {
        CHECK_LOG("Error: numResult = %d, but result array is NULL. ", resultCount);
        CHECK_LOG("Please allocate and pass in.\n");
        return 0;
    }
    if (combined != nullptr) *combined = 0;
    for (int i = 0; i < resultCount; ++i) results[i] = 0;
    if (waveCount < 0 || alignmentCount < 0 || (waveCount > 0 && (waves == nullptr || counts == nullptr)) ||
        (alignmentCount > 0 && alignments == nullptr))
        return 0;
    const bool aligned = alignmentCount > 0;
    const int recordings = waveCount > alignmentCount ? waveCount : alignmentCount;
    std::vector<uint32_t> masks(static_cast<size_t>(recordings), 0);
    std::vector<std::vector<float>> energy(static_cast<size_t>(waveCount));
    const bool wantEnergy = ((request & (CHECK_QUIET | CHECK_FLAT | CHECK_CONTRAST)) != 0 ||
                             (!aligned && (request & (CHECK_LEADING | CHECK_TRAILING)) != 0)) &&
                            waveCount > 0 && description != nullptr;
    if (wantEnergy) {
        featOb* own = nullptr;
        if (frontEnd == nullptr) {
            own = frontEnd = imfccddInit(description);
            if (own == nullptr) {
                CHECK_LOG("Error in imfccddInit(%p)\n", static_cast<const void*>(description));
                return 0;
            }
        }
        bool ok = true;
        for (int w = 0; w < waveCount && ok; ++w) {
            energy[w] = energies(frontEnd, waves[w], counts[w]);
            if (energy[w].empty()) {
                CHECK_LOG("Warning: no frames in waveform %d\n", w);
                ok = false;
            }
        }
        featObFree(own);
        if (!ok) return 0;
    }
    // Speech regions [start, end) in frames, from the alignments or the energies.
    std::vector<uint32_t> start(static_cast<size_t>(recordings), 0), end(static_cast<size_t>(recordings), 0);
    std::vector<bool> region(static_cast<size_t>(recordings), false);
    std::vector<uint32_t> firstReal(static_cast<size_t>(recordings), 0), lastReal(static_cast<size_t>(recordings), 0);
    for (int a = 0; a < alignmentCount; ++a) {
        const AlignmentList* l = alignments[a];
        int64_t first = -1, last = -1;
        for (uint32_t i = 0; l != nullptr && i < l->count; ++i)
            if (!isFiller(l->text != nullptr ? l->text[i] : nullptr)) {
                if (first < 0) first = i;
                last = i;
            }
        if (first < 0) {
            CHECK_LOG("Error: no word info in model alignment list: %d >= widx=%d,N=%d\n", 0, 0,
                      l != nullptr ? static_cast<int>(l->count) : 0);
            for (uint32_t i = 0; l != nullptr && i < l->count; ++i)
                CHECK_LOG("%d %d %s\n", l->startFrame[i], l->endFrame[i],
                          l->text != nullptr && l->text[i] != nullptr ? l->text[i] : "");
            return 0;
        }
        start[a] = l->startFrame[first];
        end[a] = l->endFrame[last];
        firstReal[a] = static_cast<uint32_t>(first);
        lastReal[a] = static_cast<uint32_t>(last);
        region[a] = true;
    }
    if (!aligned)
        for (int w = 0; w < waveCount; ++w)
            if (!energy[w].empty()) region[w] = speechRegion(energy[w], &start[w], &end[w]);

    const double frameSamples = rate * period / 1000.0;
    for (int w = 0; w < waveCount; ++w) {
        uint32_t clipped = 0;
        for (uint32_t i = 0; i < counts[w]; ++i)
            if (waves[w][i] > cs->clipLevel || waves[w][i] < -cs->clipLevel) ++clipped;
        if ((request & CHECK_CLIP_FRACTION) && counts[w] != 0 &&
            static_cast<double>(clipped) / counts[w] > cs->maxClippedFraction)
            masks[w] |= CHECK_CLIP_FRACTION;
        if ((request & CHECK_CLIP_TIME) && rate > 0 && clipped * 1000.0 / rate > cs->maxClippedTimeMs)
            masks[w] |= CHECK_CLIP_TIME;
        const std::vector<float>& e = energy[w];
        const uint32_t frames = !e.empty() ? static_cast<uint32_t>(e.size())
                                : frameSamples > 0 ? static_cast<uint32_t>(counts[w] / frameSamples) : 0;
        // Without a region found, the whole recording stands for it: no margins around it.
        // An alignment may reach past the frames the energies have.
        const uint32_t s = region[w] ? start[w] : 0;
        uint32_t t = region[w] ? end[w] : frames;
        if (!e.empty() && t > frames) t = frames;
        if (!e.empty()) {
            const uint32_t to = t < e.size() ? t : static_cast<uint32_t>(e.size());
            double peak = -1e30, sum = 0, squares = 0;
            const uint32_t n = to > s ? to - s : 0;
            for (uint32_t i = s; i < to; ++i) {
                peak = e[i] > peak ? e[i] : peak;
                sum += e[i];
                squares += static_cast<double>(e[i]) * e[i];
            }
            if ((request & CHECK_QUIET) && (n == 0 || peak < cs->minPeakLevel)) masks[w] |= CHECK_QUIET;
            const double deviation = n <= 3 ? 1.0 : sqrt(fmax(0.0, (squares - sum * sum / n) / (n - 1)));
            if ((request & CHECK_FLAT) && deviation < cs->minLevelVariation) masks[w] |= CHECK_FLAT;
            double inside = 0, outside = 0;
            uint32_t nin = 0, nout = 0;
            for (uint32_t i = 0; i < e.size(); ++i)
                if (i >= s && i <= t) inside += e[i], ++nin;
                else outside += e[i], ++nout;
            const double contrast = nin != 0 && nout != 0 ? inside / nin - outside / nout : 0;
            if ((request & CHECK_CONTRAST) && contrast < cs->minSpeechContrast) masks[w] |= CHECK_CONTRAST;
        }
        if (region[w] || !e.empty()) {
            if ((request & CHECK_LEADING) && s * period < cs->minLeadingSilenceMs) masks[w] |= CHECK_LEADING;
            if ((request & CHECK_TRAILING) && (t < frames ? frames - t : 0) * period < cs->minTrailingSilenceMs)
                masks[w] |= CHECK_TRAILING;
        }
    }
    if (aligned && (request & (CHECK_SPREAD | CHECK_ALIGNMENT))) {
        const double offset = floor(round(garbageWeight * 32 * log(0.00001) / 100) / 32);
        std::vector<double> score(static_cast<size_t>(alignmentCount), 0);
        for (int a = 0; a < alignmentCount; ++a) {
            const AlignmentList* l = alignments[a];
            for (uint32_t i = firstReal[a]; i < lastReal[a]; ++i) {
                const int32_t length = static_cast<int32_t>(l->endFrame[i]) - l->startFrame[i];
                if (length == 0) continue;
                double entry = static_cast<double>(l->segmentScore[i]) / length + offset;
                if (i == 0 && firstReal[a] == 0) entry -= firstEntryOffset;
                score[a] += entry;
            }
        }
        int lowest = 0;
        double high = score[0];
        for (int a = 0; a < alignmentCount; ++a) {
            if ((request & CHECK_ALIGNMENT) && score[a] < -cs->minAlignmentScore) masks[a] |= CHECK_ALIGNMENT;
            if (score[a] < score[lowest]) lowest = a;
            if (score[a] > high) high = score[a];
        }
        if ((request & CHECK_SPREAD) && high - score[lowest] > cs->maxScoreSpread) masks[lowest] |= CHECK_SPREAD;
    }
    uint32_t all = 0;
    for (int r = 0; r < recordings; ++r) {
        all |= masks[r];
        if (r < resultCount) results[r] = masks[r];
    }
    if (combined != nullptr) *combined = all;
    if (resultCount < recordings && (results != nullptr || resultCount > 0)) {
        if (alignmentCount == 0) CHECK_LOG("Error: %d wavs and only space allocated for %d results\n", waveCount, resultCount);
        else if (waveCount == 0)
            CHECK_LOG("Error: %d alignments and only space allocated for %d results\n", alignmentCount, resultCount);
        else CHECK_LOG("Error: %d wav/alignments and only space allocated for %d results\n", recordings, resultCount);
        return 0;
    }
    return 1;
}

int snrCheck(const Speaker* speaker, const int16_t* samples, uint32_t count, float period, float rate) {
    if (speaker == nullptr || samples == nullptr || !speaker->hasLastResult || speaker->lastResult == nullptr ||
        speaker->lastResult->count == 0)
        return 0;
    const uint32_t hop = static_cast<uint32_t>(rate * 0.03f);
    const uint32_t length = static_cast<uint32_t>(rate * 0.024f);
    if (hop == 0 || length < 2) return 0;
    const uint32_t windows = count / hop;
    double mean = 0;
    for (uint32_t i = 0; i < count; ++i) mean += samples[i];
    mean = count != 0 ? mean / count : 0;
    std::vector<double> squared(count);
    for (uint32_t i = 0; i < count; ++i) squared[i] = (samples[i] - mean) * (samples[i] - mean);
    std::vector<double> w(length);
    double wsum = 0;
    for (uint32_t j = 0; j < length; ++j) {
        w[j] = 0.54 - 0.46 * cos(2 * M_PI * j / (length - 1));
        wsum += w[j];
    }
    std::vector<double> energy(windows);
    for (uint32_t k = 0; k < windows; ++k) {
        const int64_t from = static_cast<int64_t>(k) * hop - length / 2;
        double e = 0;
        for (uint32_t j = 0; j < length; ++j) {
            const int64_t at = from + j;
            if (at >= 0 && at < static_cast<int64_t>(count)) e += squared[at] * w[j] * w[j];
        }
        e /= wsum;
        energy[k] = e < 1 ? 1 : e;
    }
    const SpeakerModList* r = speaker->lastResult;
    const double speechWindows = (static_cast<double>(r->ends[r->count - 1]) - r->starts[0]) * period / 30.0;
    if (!(speechWindows > 0) || speechWindows >= windows) return 0;
    const uint32_t firstSpeech = windows - static_cast<uint32_t>(speechWindows);
    if (firstSpeech == 0 || firstSpeech >= windows) return 0;
    double noise = energy[0], speech = energy[firstSpeech];
    for (uint32_t k = 0; k < firstSpeech; ++k) noise = energy[k] < noise ? energy[k] : noise;
    for (uint32_t k = firstSpeech; k < windows; ++k) speech = energy[k] > speech ? energy[k] : speech;
    return 10 * log10(speech / noise) >= 22 ? 1 : 0;
}

namespace {

const char* const kSyllabic[] = {
    "9=", "l=",  "n=",  "m=",   "oi",    "&",  "&r", "2",   "3:",  "3r",  "5",    ">",  "@",  "@:",  "@~",
    "@~:", "^",  "A",   "a",    "A:",    "a:", "ae", "ae:", "ax",  "ax:", "ax~",  "a~", "a~:", "E",  "e",
    "E:", "e:",  "e~",  "e~:",  "I",     "i",  "I:", "i:",  "ix",  "I~",  "i~",   "i~:", "ja", "je", "jo",
    "ju", "o",   "o7",  "o7:",  "o:",    "oe", "oe-T", "oe-T:", "ox", "ox:", "o~", "o~:", "U",  "u",  "u:",
    "uu", "ux",  "ux:", "ux_+:", "u~",   "u~:", "W", "W~",  "Y",   "y",   "y:",
};

double clamp01(double x) { return x < 0 ? 0 : x > 1 ? 1 : x; }

}  // namespace

bool syllabic(const std::string& phone) {
    for (const char* s : kSyllabic)
        if (phone == s) return true;
    return false;
}

float phraseQuality(const char* text, int recordingCount, const int16_t* const* recordings,
                    const int32_t* sampleCounts, float rate) {
    int phones = 0, vowels = 0, syllables = 0;
    bool previousSyllabic = true;  // the phrase's start counts as a syllable boundary
    for (const char* p = text; p != nullptr && *p != '\0';) {
        while (*p == ' ') ++p;
        const char* e = p;
        while (*e != '\0' && *e != ' ') ++e;
        if (e == p) break;
        std::string token(p, e);
        token = token.substr(0, token.find(','));
        p = e;
        ++phones;
        const bool v = syllabic(token);
        if (v) {
            ++vowels;
            if (!previousSyllabic || phones == 1) ++syllables;
        }
        previousSyllabic = v;
    }
    if (phones == 0) return 0;
    const double phoneRating = clamp01((phones - 1) / 10.0), vowelRating = clamp01((vowels - 1) / 5.0),
                 syllableRating = clamp01((syllables - 1) * 0.25);
    if (recordingCount <= 0 || recordings == nullptr || sampleCounts == nullptr || rate <= 0)
        return static_cast<float>(0.125 * phoneRating + 0.25 * vowelRating + 0.625 * syllableRating);
    double total = 0;
    for (int i = 0; i < recordingCount; ++i) {
        if (sampleCounts[i] <= 0 || recordings[i] == nullptr) continue;
        uint32_t start = 0, end = 0;
        featBestSegment(recordings[i], static_cast<uint32_t>(sampleCounts[i]), static_cast<uint32_t>(rate), &start,
                        &end, 500.0f, 18.0f);
        total += (end > start ? end - start : 0) * 1000.0 / rate;
    }
    const double durationRating = clamp01((total / recordingCount - 300) / 900);
    return static_cast<float>(0.1 * phoneRating + 0.2 * vowelRating + 0.5 * syllableRating + 0.2 * durationRating);
}

// Best segment, recording endpoints and zero trim.
#include "recording.h"

#include <math.h>

#include <vector>

void featBestSegment(const int16_t* x, uint32_t n, uint32_t rate, uint32_t* start, uint32_t* end, float minimumMs,
                     float thresholdDb) {
    *start = 0;
    *end = n > 0 ? n - 1 : 0;
    const uint32_t d = static_cast<uint32_t>(floor(0.015 * rate));
    if (x == nullptr || d == 0) return;
    const uint32_t K = n / d;
    if (K <= 1) return;
    const double minimum = minimumMs / 1000.0 * rate;
    const double threshold = pow(10.0, thresholdDb / 10.0);
    double mu = 0;
    for (uint64_t i = 0; i < uint64_t(K) * d; ++i) mu += x[i];
    mu /= double(K) * d;
    std::vector<double> energy(K);
    double total = 0;
    for (uint32_t k = 0; k < K; ++k) {
        double s = 0;
        for (uint32_t i = 0; i < d; ++i) s += (x[k * d + i] - mu) * (x[k * d + i] - mu);
        energy[k] = s;
        total += s;
    }
    // Prefix sums from each end, each with a ramp of 1% of the total, so that of two
    // equal choices the one that leaves less outside wins.
    std::vector<double> head(K + 1, 0), tail(K + 1, 0);
    for (uint32_t j = 1; j <= K; ++j) head[j] = head[j - 1] + energy[j - 1];
    for (uint32_t j = K; j-- > 0;) tail[j] = tail[j + 1] + energy[j];
    for (uint32_t j = 0; j <= K; ++j) {
        head[j] += 0.01 * total * j / K;
        tail[j] += 0.01 * total * (K - j) / K;
    }
    double best = threshold;
    bool found = false;
    for (uint32_t k = 0; k < K; ++k) {
        for (uint32_t w = 1; k + w <= K; ++w) {
            const uint32_t outside = K - w;
            if (outside <= 7 || double(w) * d <= minimum) continue;
            const double out = head[k] + tail[k + w];
            const double D = out / outside;
            if (!(D > 0)) continue;
            const double R = (total - out) / w / D;
            if (R > best) {
                best = R;
                found = true;
                *start = k * d;
                *end = k * d + w * d;
            }
        }
    }
    if (!found) *end = n - 1;
}

EndpointSettings featEndpointDefaults(void) { return {0.5f, 200.0f, 40.0f, 2000.0f, 0.05f, 50.0f, 300.0f, 8000.0f}; }

void featRecordingEndpoints(const int16_t* x, uint32_t n, const EndpointSettings* st, int running, uint32_t* start,
                            uint32_t* end, float* mean, float* deviation) {
    *start = *end = 0;
    const EndpointSettings s = st != nullptr ? *st : featEndpointDefaults();
    auto samplesOf = [&s](float ms) { return floor(ms * s.sampleRate / 1000.0); };
    const double minSpeech = samplesOf(s.minSpeechMs), minSilence = samplesOf(s.minSilenceMs);
    const double latest = samplesOf(s.latestStartMs);
    double mu = 0, sigma = 0;
    double count = 0, sum = 0, squares = 0;
    if (!running) {
        for (uint32_t i = 0; i < n; ++i) sum += x[i], squares += double(x[i]) * x[i];
        if (n > 0) {
            mu = sum / n;
            double var = squares / n - mu * mu;
            sigma = var > 0 ? sqrt(var) : 0;
        }
    } else {
        count = floor(s.sampleRate);
        squares = double(s.deviationFloor) * s.deviationFloor * s.sampleRate;
        mu = 0;
        sigma = s.deviationFloor;
    }
    double threshold = s.thresholdFactor * sigma;
    double envelope = 0;
    int state = 0;
    uint32_t candidateStart = 0, candidateEnd = 0;
    for (uint32_t i = 0; i < n && state != 4; ++i) {
        if (running) {
            count += 1, sum += x[i], squares += double(x[i]) * x[i];
            mu = sum / count;
            double var = squares / count - mu * mu;
            sigma = var > 0 ? sqrt(var) : 0;
            sigma = sigma < s.deviationFloor ? s.deviationFloor : sigma > s.deviationCeiling ? s.deviationCeiling : sigma;
            threshold = s.thresholdFactor * sigma;
        }
        envelope = floor((1 - s.smoothing) * envelope + s.smoothing * fabs(x[i] - mu));
        switch (state) {
            case 0:
                if (envelope > threshold) {
                    *start = i;
                    candidateStart = i;
                    state = 1;
                } else if (i > latest) {
                    state = 4;
                }
                break;
            case 1:
                if (envelope < threshold) state = 0;
                else if (i - candidateStart > minSpeech) state = 2;
                break;
            case 2:
                *end = i;
                if (envelope < threshold) candidateEnd = i, state = 3;
                break;
            case 3:
                if (envelope > threshold) state = 2;
                else if (i - candidateEnd > minSilence) state = 4;
                break;
        }
    }
    if (mean != nullptr) *mean = static_cast<float>(mu);
    if (deviation != nullptr) *deviation = static_cast<float>(sigma);
}

void featZeroTrim(const int16_t* samples, uint32_t count, int32_t* first, int32_t* last) {
    int32_t a = static_cast<int32_t>(count), b = -1;
    for (uint32_t i = 0; i < count; ++i)
        if (samples[i] != 0) {
            if (a == static_cast<int32_t>(count)) a = static_cast<int32_t>(i);
            b = static_cast<int32_t>(i);
        }
    if (first != nullptr) *first = a;
    if (last != nullptr) *last = b;
}

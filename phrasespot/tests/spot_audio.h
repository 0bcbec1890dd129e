// Test audio made by sox: the test phrase (tone A then tone B between stretches of
// noise) and the streams that must not spot it, as 16-bit samples at any rate.
#pragma once

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/test_support.h"

namespace spotaudio {

constexpr const char* kNoise = "synth 1.0 whitenoise vol 0.05";
constexpr const char* kToneA = "synth 0.3 sine 500 vol 0.5";
constexpr const char* kToneB = "synth 0.3 sine 1500 vol 0.5";

inline std::string Join(const std::vector<std::string>& chains) {
    std::string out;
    for (size_t i = 0; i < chains.size(); ++i) out += (i ? " : " : " ") + chains[i];
    return out;
}

// The chains one after another, at `rate`.
inline std::vector<int16_t> Sox(const std::vector<std::string>& chains, int rate = 16000) {
    const std::string raw = testsupport::CommandOutput("sox -n -r " + std::to_string(rate) +
                                                       " -b 16 -c 1 -e signed-integer -t raw -" + Join(chains));
    std::vector<int16_t> samples(raw.size() / 2);
    if (!samples.empty()) memcpy(samples.data(), raw.data(), samples.size() * 2);
    return samples;
}

inline std::vector<std::string> Phrase() { return {kNoise, kToneA, kToneB, kNoise}; }

// The test model pair, made at build time by toymodel.
inline std::string ModelDir() {
    const char* dir = getenv("PHRASESPOT_MODELS");
    return dir != nullptr ? std::string(dir) + "/" : std::string();
}

}  // namespace spotaudio

// The parametric tests' fixture: a scratch directory for models written at test time,
// the engine settings of the voice under test, and a model opened into the engine's file
// record and loaded; everything is unloaded, closed and removed at the end of a test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hts_engine.h"
#include "model_writer.h"
#include "platform/test_support.h"

class ParametricTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Sets the voice: rate code 0 or 3, language, voice actor, emotion.
    void SetVoice(int rate_code, int language = 0, int actor = 0, int emotion = 0);
    // Writes the bytes as a model file (checked by loading) and returns its path.
    std::string WriteModel(const std::vector<uint8_t>& bytes, const std::string& name = "voice_zq1.dat",
                           const std::vector<uint32_t>& bases = {0});
    // Writes raw bytes without the writer's check (damaged models).
    std::string WriteRaw(const std::vector<uint8_t>& bytes, const std::string& name = "damaged_zq1.dat");
    // Opens the file into g_iorec_HTS and loads it: load_HTS's result.
    int Load(const std::string& path);

    testsupport::ScratchDir dir_;
};

// Hand-filled generated streams for the frame loop: T frames of a steady vowel-like
// mel-cepstrum of order m, a pitch period per frame (Q16 samples, 0 unvoiced) and a band
// voicing value; allocated from the model heap above the mark.
struct GeneratedStreams {
    int frames = 0;
    int order = 0;
};
// A vowel-like mel-cepstrum of the given order (Q16): the log gain, then alternating
// decaying coefficients, bent by the drift (-1..1) to move the formants a little.
std::vector<int32_t> VowelMcep(int order, double log_gain, double drift = 0);

GeneratedStreams FillStreams(int frames, int order, const std::vector<int32_t>& pitch, int32_t voicing,
                             const std::vector<int32_t>& mcep_frame);

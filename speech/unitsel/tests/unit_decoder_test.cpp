// Waveform assembly of selected units written with the codec stand-in's encoder: the
// silences of a sentence's start, its pauses and its end at 22,050 Hz, the level of 3/4,
// the cut after 34 frames, the play-sync spans of each word, and damaged units (a packet
// above 250 bytes, pitch bytes above 185, offsets outside the waveform file).
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "decode_state.h"
#include "diphone_targets.h"
#include "engine_internal.h"
#include "platform/test_support.h"
#include "silk/silk_decoder.h"
#include "speech/tts_file.h"
#include "speech/tts_services.h"
#include "speech/tts_state.h"
#include "unit_decoder.h"
#include "unit_search.h"
#include "unit_voice.h"

namespace nven::unitsel {
namespace {

class UnitDecoder : public ::testing::Test {
protected:
    void SetUp() override {
        g_nTTS_SmplRate = TTS_RATE_22K;
        g_nTTS_Language = TTS_LANG_US_ENGLISH;
        g_nTTS_VoiceActor = 0;
        gTI_pVariable->cLanguage = TTS_LANG_US_ENGLISH;
        nven::FixRequestRate();  // as a request does when it starts
        chunk_.assign(32000, 0);
        gTI_pVariable->psPcmChunk = chunk_.data();
        g_unTTSTotalSize = 0;
        DECODE_START_FLAG = 0;
        TOT_DIP_NUM = 0;
    }
    void TearDown() override {
        nVen_TTS_fclose(&g_iorec_DB);
        gTI_pVariable->psPcmChunk = nullptr;
        g_nUnitCount = 0;
    }
    // A unit of frames coding a steady tone; its entry's offset and length.
    SelectedUnit AddUnit(int frames, int left, int right, int pitch, int packet_bytes = SILK_PACKET_BYTES) {
        SelectedUnit e{static_cast<int32_t>(wave_.size()), 0, static_cast<int16_t>(left), static_cast<int16_t>(right),
                       static_cast<uint8_t>(pitch), static_cast<uint8_t>(pitch)};
        std::vector<int16_t> x(SILK_FRAME_SAMPLES);
        for (int f = 0; f < frames; ++f) {
            for (int i = 0; i < SILK_FRAME_SAMPLES; ++i) x[i] = static_cast<int16_t>(8000 * std::sin(0.05 * i));
            uint8_t packet[SILK_PACKET_BYTES];
            SilkStandIn_Encode(x.data(), packet);
            wave_.push_back(static_cast<uint8_t>(packet_bytes)), wave_.push_back(static_cast<uint8_t>(packet_bytes >> 8));
            wave_.insert(wave_.end(), packet, packet + SILK_PACKET_BYTES);
        }
        e.length = static_cast<int32_t>(wave_.size()) - e.offset;
        return e;
    }
    void Open() {
        const std::string path = dir_.Path("us_wq2.dat");
        ASSERT_TRUE(testsupport::WriteFile(path, wave_));
        ASSERT_EQ(nVen_TTS_fopen(&g_iorec_DB, path.c_str(), "rb"), 1);
    }
    // Decodes the sentence of the given units; the samples of each step.
    std::vector<int> Decode(const std::vector<SelectedUnit>& units) {
        for (size_t i = 0; i < units.size(); ++i) pSData[i] = units[i];
        g_nUnitCount = static_cast<int32_t>(units.size());
        SynthesizePhrase_handle(g_nUnitCount);
        std::vector<int> sizes;
        for (int guard = 0; guard < 20 && DECODE_TTS(nullptr) == 0; ++guard) {
            sizes.push_back(g_unit_size);
            g_unTTSTotalSize += 2 * static_cast<uint32_t>(g_unit_size);
        }
        sizes.push_back(g_unit_size);
        g_unTTSTotalSize += 2 * static_cast<uint32_t>(g_unit_size);
        return sizes;
    }
    std::vector<uint8_t> wave_;
    std::vector<int16_t> chunk_;
    testsupport::ScratchDir dir_;
};

TEST_F(UnitDecoder, SilencesOfTheSentenceAndItsPauses) {
    const SelectedUnit a = AddUnit(3, 400, 400, 0), b = AddUnit(3, 300, 500, 0);
    Open();
    const SelectedUnit pause{-2, 0, 0, 0, 0, 0}, missing{-1, 0, 0, 0, 0, 0};
    // Without pitch either side each unit joins by a 10-sample fade and brings its own
    // 800 samples: 1,102 before the first, 10 + 4,410 for a pause or missing unit, 2,205
    // after the last.
    EXPECT_EQ(Decode({a, pause, b, missing, a}),
              (std::vector<int>{1102 + 800, 10 + 4410, 800, 10 + 4410, 800 + 2205}));
    // A sentence that opens with a pause has no lead silence.
    EXPECT_EQ(Decode({pause, a}), (std::vector<int>{10 + 4410, 800 + 2205}));
}

// Each step reports through the state's unit counters how far the sentence's decoding has
// come, and the sentence's end clears the decoded count.
TEST_F(UnitDecoder, EachStepReportsItsUnitCounters) {
    const SelectedUnit a = AddUnit(3, 400, 400, 0);
    Open();
    for (int i = 0; i < 3; ++i) pSData[i] = a;
    g_nUnitCount = 3;
    SynthesizePhrase_handle(g_nUnitCount);
    static std::vector<std::pair<int, int>> seen;
    seen.clear();
    gTI_pVariable->nPhraseCnt = 1;
    int done = 0;
    for (int guard = 0; guard < 20 && !done; ++guard)
        done = DECODE_TTS([](int code) {
            if (code == TTS_DONE_CHUNK) seen.emplace_back(gTI_pVariable->nUnitIdx, gTI_pVariable->nUnitCnt);
        });
    EXPECT_EQ(done, 1);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(gTI_pVariable->nUnitIdx, 0);
    EXPECT_EQ(gTI_pVariable->nUnitCnt, 3);
}

TEST_F(UnitDecoder, WritesThreeQuartersOfTheDecodedLevel) {
    const SelectedUnit a = AddUnit(3, 400, 400, 0);
    Open();
    Decode({a});
    // The lead silence, then the fade, then the unit's own part.
    int peak = 0;
    for (int i = 1102 + 10; i < 1102 + 800; ++i) peak = std::max(peak, std::abs(static_cast<int>(chunk_[i])));
    EXPECT_GT(peak, 5400);
    EXPECT_LT(peak, 6200);  // 3/4 of the coded 8,000
}

TEST_F(UnitDecoder, UnitsPast34FramesAreCut) {
    const SelectedUnit long_unit = AddUnit(40, 10000, 9000, 0);
    Open();
    const std::vector<int> sizes = Decode({long_unit});
    const int skip = 247;  // no start pitch: the unit's own part begins after the lead-in
    EXPECT_EQ(sizes, (std::vector<int>{1102 + 10 + (34 * 480 - 10 - skip) + 2205}));
}

TEST_F(UnitDecoder, PitchSynchronousJoinsAndWordSpans) {
    const SelectedUnit a = AddUnit(3, 400, 400, 60), b = AddUnit(3, 400, 400, 60);
    Open();
    WordIndex_of_diphone[0] = 0, WordIndex_of_diphone[1] = 0, WordIndex_of_diphone[2] = 1;
    WordIndex_of_diphone[3] = 1;
    const std::vector<int> sizes = Decode({a, b, a});
    ASSERT_EQ(sizes.size(), 3u);
    // The first unit keeps 2 x 60 samples for the join; the second joins over 60 + 60.
    EXPECT_EQ(psola_flag, 0);
    const stPlaySyncInfo& p = g_stPlaySyncInfo;
    EXPECT_EQ(p.astPcmSpan[0].unStart, 0u);
    EXPECT_EQ(p.astPcmSpan[0].unEnd, 2u * static_cast<uint32_t>(sizes[0]));
    EXPECT_EQ(p.astPcmSpan[1].unStart, 2u * static_cast<uint32_t>(sizes[0]));
    EXPECT_EQ(p.astPcmSpan[1].unEnd, 2u * static_cast<uint32_t>(sizes[0] + sizes[1] + sizes[2]));
}

TEST_F(UnitDecoder, DamagedUnitsAreSilenceWithinTheirBuffers) {
    const SelectedUnit good = AddUnit(3, 400, 400, 250);   // pitch bytes above 185 are held there
    const SelectedUnit bad = AddUnit(3, 400, 400, 0, 300);  // packet lengths above 250 end the unit
    SelectedUnit outside = good;
    outside.offset = 1 << 30;                               // offset outside the waveform file
    Open();
    const SelectedUnit units[] = {good, bad, outside, good};
    for (int i = 0; i < 4; ++i) pSData[i] = units[i];
    g_nUnitCount = 4;
    SynthesizePhrase_handle(4);
    for (int step = 0; step < 4; ++step) {
        DECODE_TTS(nullptr);
        EXPECT_LE(lad_cur, 370);
        EXPECT_LE(rad_pre, 370);
        if (step == 1 || step == 2) {
            // After the 10-sample fade from the previous unit, silence.
            int loud = 0;
            for (int i = 10; i < g_unit_size; ++i) loud += chunk_[i] != 0;
            EXPECT_EQ(loud, 0) << "step " << step;
            // The fade and the unit's own 800 samples, less the 10 it keeps; the third keeps
            // 370 (twice its pitch held at 185) for its join with the next.
            EXPECT_EQ(g_unit_size, step == 1 ? 10 + 800 - 10 : 10 + 800 - 370);
        }
    }
    EXPECT_EQ(DECODEDONE, 1);
}

TEST_F(UnitDecoder, APhraseWithoutUnitsEndsWithItsClosingSilence) {
    Open();
    g_nUnitCount = 0;
    SynthesizePhrase_handle(0);
    EXPECT_EQ(DECODE_TTS(nullptr), 1);
    EXPECT_EQ(g_unit_size, 2205);
}

}  // namespace
}  // namespace nven::unitsel

// The US unit voice the builder makes: its offset file spans the waveform file unit by
// unit, every unit holds the frames the unit decoder will read for its lengths and start
// pitch byte, and what those frames decode to is the unit's recording from where the
// decoder expects it (the lead-in of twice the start byte plus 247 samples before the
// unit's own part), so a lead-in cut from the true period would show here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/test_support.h"
#include "silk/silk_decoder.h"
#include "speech/tts_file.h"
#include "speech/tts_state.h"
#include "unit_voice.h"

namespace {

int32_t Le32(const testsupport::Bytes& b, size_t at) {
    return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24);
}

// The samples of a 16-bit mono wave's data chunk.
std::vector<int16_t> WaveSamples(const std::string& path) {
    const testsupport::Bytes b = testsupport::ReadFile(path);
    for (size_t at = 12; at + 8 <= b.size();) {
        const size_t size = static_cast<uint32_t>(Le32(b, at + 4));
        if (std::equal(b.begin() + at, b.begin() + at + 4, "data")) {
            std::vector<int16_t> x;
            for (size_t i = at + 8; i + 1 < b.size() && i + 1 < at + 8 + size; i += 2)
                x.push_back(static_cast<int16_t>(b[i] | b[i + 1] << 8));
            return x;
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

TEST(BuiltUnitVoice, EveryUnitDecodesToItsRecordingFromWhereTheDecoderStarts) {
    const std::string dir = US_UNIT_VOICE_DIR;
    ASSERT_EQ(nVen_TTS_fopen(&g_iorec_IDX, (dir + "/us_wq2_pud.dat").c_str(), "rb"), 1);
    g_nTTS_Language = TTS_LANG_US_ENGLISH;
    g_nTTS_VoiceActor = 0;
    ASSERT_EQ(Load_tts_table(), 1);
    const int32_t t = TOT_DIP_NUM;
    const testsupport::Bytes wave = testsupport::ReadFile(dir + "/us_wq2.dat");
    const testsupport::Bytes dic = testsupport::ReadFile(dir + "/us_wq2_dic.dat");
    ASSERT_EQ(dic.size(), 4u * (t + 1));
    ASSERT_EQ(Le32(dic, 0), 0);
    ASSERT_EQ(static_cast<size_t>(Le32(dic, 4u * t)), wave.size());

    std::ifstream sources(dir + "/work/unit_sources.txt");
    std::map<std::string, std::vector<int16_t>> recordings;
    std::vector<uint8_t> state;
    int32_t state_size = 0;
    ASSERT_EQ(SKP_Silk_SDK_Get_Decoder_Size(&state_size), SILK_OK);
    state.resize(static_cast<size_t>(state_size));
    double signal = 0, error = 0;
    for (int32_t u = 0; u < t; ++u) {
        std::string path;
        long start = 0;
        ASSERT_TRUE(sources >> path >> start) << "unit " << u;
        std::vector<int16_t>& rec = recordings[path];
        if (rec.empty()) rec = WaveSamples(path);
        ASSERT_FALSE(rec.empty()) << path;

        // What the decoder reads of the unit, from its record.
        const nven::unitsel::UnitRecord& r = pUData[u];
        const int listed = r.start_period ? r.start_period : 36;
        const int skip = 2 * std::min(listed, 185) + 247;
        const int samples = std::min(skip + std::max(r.left_len + r.right_len, 10), 34 * SILK_FRAME_SAMPLES);
        const int frames = (samples + SILK_FRAME_SAMPLES - 1) / SILK_FRAME_SAMPLES;
        const int32_t from = Le32(dic, 4u * u), to = Le32(dic, 4u * (u + 1));
        ASSERT_LE(from, to) << "unit " << u;
        ASSERT_EQ(to - from, frames * (2 + SILK_PACKET_BYTES)) << "unit " << u;

        std::vector<int16_t> x(static_cast<size_t>(frames) * SILK_FRAME_SAMPLES);
        ASSERT_EQ(SKP_Silk_SDK_InitDecoder(state.data()), SILK_OK);
        SilkDecodeControl control{24000, 0};
        for (int f = 0, at = from; f < frames; ++f) {
            const int len = wave[at] | wave[at + 1] << 8;
            ASSERT_LE(len, 250) << "unit " << u;
            int16_t count = 0;
            ASSERT_EQ(SKP_Silk_SDK_Decode(state.data(), &control, 0, &wave[at + 2], len, &x[f * SILK_FRAME_SAMPLES], &count),
                      SILK_OK);
            at += 2 + len;
        }
        for (int k = 0; k < samples; ++k) {
            const long i = start - skip + k;
            const double want = i >= 0 && i < static_cast<long>(rec.size()) ? rec[i] : 0;
            signal += want * want;
            error += (x[k] - want) * (x[k] - want);
        }
    }
    const double snr = 10 * std::log10(signal / std::max(error, 1.0));
    std::printf("%d units, %.1f dB against their recordings\n", t, snr);
    EXPECT_GE(snr, 20.0);
    Unload_tts_table();
    nVen_TTS_fclose(&g_iorec_IDX);
}

}  // namespace

// The codec stand-in round-trips flite's speech at 20 dB or better, keeps every packet
// within 250 bytes, and turns damaged packets into silence with an error.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/test_support.h"
#include "silk/silk_decoder.h"

namespace {

std::vector<int16_t> Speech(const testsupport::ScratchDir& dir) {
    const std::string wav = dir.Path("s.wav"), raw = dir.Path("s.raw");
    EXPECT_EQ(testsupport::RunCommand("flite -voice slt -t 'The codec keeps this sentence clear.' -o " + wav), 0);
    EXPECT_EQ(testsupport::RunCommand("sox " + wav + " -r 22050 -t raw -e signed -b 16 -c 1 " + raw), 0);
    const testsupport::Bytes b = testsupport::ReadFile(raw);
    std::vector<int16_t> x(b.size() / 2);
    for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<int16_t>(b[2 * i] | (b[2 * i + 1] << 8));
    x.resize(x.size() / SILK_FRAME_SAMPLES * SILK_FRAME_SAMPLES);
    return x;
}

struct Decoder {
    std::vector<uint8_t> state;
    Decoder() {
        int32_t size = 0;
        EXPECT_EQ(SKP_Silk_SDK_Get_Decoder_Size(&size), SILK_OK);
        state.resize(static_cast<size_t>(size));
        EXPECT_EQ(SKP_Silk_SDK_InitDecoder(state.data()), SILK_OK);
    }
    int Decode(const uint8_t* packet, int bytes, int16_t* out) {
        SilkDecodeControl control{24000, 0};
        int16_t count = 0;
        const int status = SKP_Silk_SDK_Decode(state.data(), &control, 0, packet, bytes, out, &count);
        EXPECT_EQ(count, SILK_FRAME_SAMPLES);
        return status;
    }
};

TEST(SilkStandIn, RoundTripsSpeechAtTwentyDecibels) {
    ASSERT_TRUE(testsupport::ProgramInstalled("flite"));
    testsupport::ScratchDir dir;
    const std::vector<int16_t> x = Speech(dir);
    ASSERT_GT(x.size(), 20u * SILK_FRAME_SAMPLES);
    Decoder d;
    double signal = 0, noise = 0;
    std::vector<int16_t> y(SILK_FRAME_SAMPLES);
    for (size_t f = 0; f < x.size(); f += SILK_FRAME_SAMPLES) {
        uint8_t packet[256];
        const int bytes = SilkStandIn_Encode(&x[f], packet);
        ASSERT_LE(bytes, 250);
        ASSERT_EQ(d.Decode(packet, bytes, y.data()), SILK_OK);
        for (int i = 0; i < SILK_FRAME_SAMPLES; ++i) {
            signal += double(x[f + i]) * x[f + i];
            noise += double(x[f + i] - y[i]) * (x[f + i] - y[i]);
        }
    }
    const double snr = 10 * std::log10(signal / std::max(noise, 1.0));
    std::printf("codec stand-in: %.1f dB\n", snr);
    EXPECT_GE(snr, 20.0);
}

TEST(SilkStandIn, DamagedPacketsDecodeToSilence) {
    std::vector<int16_t> tone(SILK_FRAME_SAMPLES);
    for (int i = 0; i < SILK_FRAME_SAMPLES; ++i) tone[i] = static_cast<int16_t>(8000 * std::sin(i * 0.2));
    uint8_t packet[SILK_PACKET_BYTES];
    SilkStandIn_Encode(tone.data(), packet);
    Decoder d;
    std::vector<int16_t> out(SILK_FRAME_SAMPLES, 7);
    EXPECT_EQ(d.Decode(packet, SILK_PACKET_BYTES - 1, out.data()), SILK_ERROR_BAD_PACKET);
    EXPECT_EQ(out, std::vector<int16_t>(SILK_FRAME_SAMPLES, 0));
    packet[2] = 89;
    EXPECT_EQ(d.Decode(packet, SILK_PACKET_BYTES, out.data()), SILK_ERROR_BAD_PACKET);
    EXPECT_EQ(d.Decode(nullptr, 0, out.data()), SILK_ERROR_BAD_PACKET);
    std::vector<uint8_t> raw(4, 0);
    EXPECT_EQ(SKP_Silk_SDK_Decode(raw.data(), nullptr, 0, packet, SILK_PACKET_BYTES, out.data(), nullptr),
              SILK_ERROR_NULL);  // a state that was never initialised
}

}  // namespace

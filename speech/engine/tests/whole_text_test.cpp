// Whole-text output: a request into one caller buffer (with and without the wave header,
// held to the buffer's capacity), into a wave file that soxi and ffprobe read, and the
// 16:11 resampler, whose output sox measures.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fake_services.h"
#include "speech/tts_whole_text.h"

namespace {

// Returns what the command prints, final newline included, so expected values need one too. Its
// exit status is ignored and its error output is not collected; a command that cannot be started
// gives an empty string.
std::string Output(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

void WriteWave(const std::string& path, const std::vector<int16_t>& samples, int rate) {
    // The 44 header bytes take the place of 22 samples. MakeWavHeader is given the size of the
    // sound data alone, in bytes.
    std::vector<int16_t> file(22 + samples.size());
    MakeWavHeader(file.data(), static_cast<int>(samples.size() * 2), rate);
    std::copy(samples.begin(), samples.end(), file.begin() + 22);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                static_cast<std::streamsize>(file.size() * 2));
}

class WholeTextTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        WriteAllDataFiles();
        g_nTTS_Language = 0;  // US English, 22.05 kHz
        // The script's numbers are bytes: 1000 + 600 + 400 = 2000, at two bytes a sample.
        fake::script.sentences = {{1000, 600}, {400}};  // 1,000 samples
    }
    int Rate() { return nVen_GetTTS_DBSmplRate() == TTS_RATE_16K ? 16000 : 22050; }
};

TEST_F(WholeTextTest, BufferWithoutHeaderHoldsTheDecodedSamples) {
    HTS_SAVE_HEADER = 0;
    // The filler marks samples nobody wrote. The capacity passed and the count returned are both
    // in samples, so 1000 samples fill 2000 bytes and buffer[1000] must keep the filler.
    std::vector<int16_t> buffer(2000, 0x5555);
    ASSERT_EQ(nVen_PlayTTS_To_Buffer("One. Two.", buffer.data(), 2000), 1000);
    const auto* bytes = reinterpret_cast<const uint8_t*>(buffer.data());
    for (int k = 0; k < 2000; ++k) ASSERT_EQ(bytes[k], fake::PatternByte(k)) << k;
    EXPECT_EQ(buffer[1000], 0x5555);
    EXPECT_EQ(IS_PLAYTTS_TO_BUFFER, 0);
    EXPECT_EQ(nVen_TTS_GetStatus(), TTS_ST_IDLE);
}

TEST_F(WholeTextTest, HeaderTakesTheFirst44BytesAndIsCounted) {
    std::vector<int16_t> buffer(2000);
    ASSERT_EQ(nVen_PlayTTS_To_Buffer("One. Two.", buffer.data(), 2000), 1000);
    const auto* h = reinterpret_cast<const uint8_t*>(buffer.data());
    auto le32 = [&](int at) { return h[at] | h[at + 1] << 8 | h[at + 2] << 16 | uint32_t(h[at + 3]) << 24; };
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h), 4), "RIFF");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h) + 8, 8), "WAVEfmt ");
    // The 1000 samples returned include the header's 22, which leaves 978 samples or 1956 bytes of
    // sound; the RIFF size adds 36 to that, 1992.
    EXPECT_EQ(le32(4), (1000u - 22) * 2 + 36);
    EXPECT_EQ(le32(24), static_cast<uint32_t>(Rate()));
    EXPECT_EQ(le32(40), (1000u - 22) * 2);
    // The header overwrites the first 44 decoded bytes instead of pushing them back, so the
    // pattern goes on at byte 44 and not at 0.
    EXPECT_EQ(h[44], fake::PatternByte(44));
}

// The caller's capacity bounds what the decoders may append.
TEST_F(WholeTextTest, BufferStopsAtItsCapacity) {
    HTS_SAVE_HEADER = 0;
    std::vector<int16_t> buffer(400, 0x5555);
    // 1000 samples are on offer for a capacity of 300: the rest is dropped, and the result is the
    // number stored, not an error.
    EXPECT_EQ(nVen_PlayTTS_To_Buffer("One. Two.", buffer.data(), 300), 300);
    for (int i = 300; i < 400; ++i) ASSERT_EQ(buffer[i], 0x5555) << i;
    EXPECT_EQ(nVen_PlayTTS_To_Buffer("One.", buffer.data(), 0), 0);
    EXPECT_EQ(nVen_PlayTTS_To_Buffer("One.", nullptr, 10), 0);
}

TEST_F(WholeTextTest, FileIsAWaveThatSoxiAndFfprobeRead) {
    std::string path = root_ + "/speech.wav";
    // 30 chunks of 4410 bytes make 132,300 bytes. As in the buffer, the header costs 22 samples,
    // so soxi counts 66,128.
    fake::script.sentences = {std::vector<int>(30, 4410)};  // 66,150 samples
    ASSERT_EQ(nVen_PlayTTS_To_File("A longer text.", path.c_str()), 1);
    std::string rate = std::to_string(Rate());
    EXPECT_EQ(Output("soxi -r " + path), rate + "\n");
    EXPECT_EQ(Output("soxi -s " + path), std::to_string(66150 - 22) + "\n");
    EXPECT_EQ(Output("ffprobe -v error -show_entries stream=sample_rate,channels,codec_name "
                     "-of default=nw=1 " + path),
              "codec_name=pcm_s16le\nsample_rate=" + rate + "\nchannels=1\n");
    EXPECT_EQ(nVen_PlayTTS_To_File(nullptr, path.c_str()), 0);
    EXPECT_EQ(nVen_PlayTTS_To_File("Text.", nullptr), 0);
    EXPECT_EQ(nVen_PlayTTS_To_File("Text.", (root_ + "/no/such/dir/x.wav").c_str()), 0);
}

// Without voice data the engine refuses the request: no file is left, and no success is
// reported.
TEST_F(WholeTextTest, AFileIsRefusedWhenTheEngineHasNoVoice) {
    // SetUp has already written the voice files, so they are removed again and the directory is
    // left empty.
    std::filesystem::remove_all(dataDir_);
    std::filesystem::create_directories(dataDir_);
    const std::string path = root_ + "/speech.wav";
    EXPECT_EQ(nVen_PlayTTS_To_File("Text.", path.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(nVen_TTS_GetStatus(), TTS_ST_IDLE);
}

TEST(DownSampling, ShortInputsResampleWholeBlocksOnly) {
    struct Case {
        int count, resampled;
    } cases[] = {{321, 0}, {642, 440}, {962, 660}};
    // Each block turns 320 samples into 220, and the block count is (count - 2) / 320 rounded
    // down: 319 / 320 gives none, 640 / 320 gives two and 960 / 320 gives three. The samples after
    // the result are zeroed.
    for (const Case& c : cases) {
        // A constant signal passes through smoothing and interpolation unchanged, so every sample
        // is either 1000 or cleared and the border shows exactly.
        std::vector<int16_t> s(static_cast<size_t>(c.count), 1000);
        DownSampling_HTS(s.data(), c.count);
        for (int i = 0; i < c.count; ++i)
            ASSERT_EQ(s[i], i < c.resampled ? 1000 : 0) << c.count << " at " << i;
    }
}

// Smoothing rounds each half towards minus infinity, from the values at that moment:
// output 0 is (-3>>1 + 5 + -7>>1) >> 1 = -1 (truncating halves would give 0), output 1
// lies 5/11 of the way from smoothed sample 1 (-1) to smoothed sample 2 (2).
TEST(DownSampling, SmoothingUsesArithmeticShifts) {
    std::vector<int16_t> s(700, 0);
    s[0] = -3, s[1] = 5, s[2] = -7, s[3] = 9;
    DownSampling_HTS(s.data(), 700);
    EXPECT_EQ(s[0], -1);
    // Output 1 lies at input position 16/11, and -1 + 3 * 5/11 is about 0.36, which is stored as
    // 0.
    EXPECT_EQ(s[1], 0);
}

TEST(DownSampling, KeepsA1kHzSineAt1kHz) {
    const int n = 16000 * 2;
    std::vector<int16_t> s(n);
    for (int i = 0; i < n; ++i) s[i] = static_cast<int16_t>(std::lround(8000 * std::sin(2 * M_PI * 1000 * i / 16000.0)));
    DownSampling_HTS(s.data(), n);
    // The division must come first, since only whole blocks count: 31998 / 320 = 99 blocks, or
    // 21,780 samples.
    int out = (n - 2) / 320 * 220;
    std::vector<int16_t> resampled(s.begin(), s.begin() + out);
    // mkdtemp writes the final name into this array, so it cannot be a pointer to a literal.
    char dir[] = "/tmp/downsampling_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/sine.wav";
    WriteWave(path, resampled, 11000);
    // The strongest bin of sox's spectrum, against its bin width at 11 kHz.
    std::string peak = Output("sox " + path + " -n stat -freq 2>&1 | awk 'NF==2 && $1+0==$1 "
                              "{ if ($2>m) { m=$2; f=$1 } } END { print f }'");
    // Cleaned up before the checks, because a failing ASSERT leaves the test at once; the file
    // goes first because rmdir needs an empty directory.
    std::remove(path.c_str());
    rmdir(dir);
    // std::stod throws on an empty string, so a run without sox output has to stop here.
    ASSERT_FALSE(peak.empty());
    // The tolerance is one bin, about 2.7 Hz.
    EXPECT_NEAR(std::stod(peak), 1000.0, 11000.0 / 4096);
}

}  // namespace

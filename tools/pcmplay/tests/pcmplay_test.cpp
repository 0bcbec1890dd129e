// pcmplay into an ALSA file PCM (over the null PCM, so no sound card is needed): what it
// plays is what sox decodes and what aplay writes through the same PCM, in read/write and
// memory-mapped mode, from files and standard input, at both loopback delays; refused
// headers, usage and the exit codes.
#include <cutils/properties.h>
#include <platform/test_support.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using testsupport::Bytes;
using testsupport::ReadFile;
using testsupport::RunCommand;

struct PcmPlay : testing::Test {
    testsupport::ScratchDir dir;
    std::string program = std::string(std::getenv("OUT_DIR")) + "/bin/pcmplay";

    void SetUp() override {
        ASSERT_TRUE(testsupport::ProgramInstalled("sox"));
        ASSERT_TRUE(testsupport::ProgramInstalled("aplay"));
        const std::string rc = "pcm.cap { type file; slave.pcm \"null\"; file \"" + dir.Path("out.raw") +
                               "\"; format \"raw\" }\n";
        ASSERT_TRUE(testsupport::WriteFile(dir.Path(".asoundrc"), Bytes(rc.begin(), rc.end())));
        setenv("DEVICE_ROOT", dir.path().c_str(), 1);
    }
    void TearDown() override { unsetenv("DEVICE_ROOT"); }

    std::string Env() const { return "HOME='" + dir.path() + "' DEVICE_ROOT='" + dir.path() + "' "; }
    // Runs pcmplay with the arguments; its exit status. Output goes to out and err.
    int Play(const std::string& args, const std::string& input = "") {
        std::remove(dir.Path("out.raw").c_str());
        return RunCommand(Env() + program + " " + args + (input.empty() ? "" : " < '" + input + "'") + " > '" +
                          dir.Path("out") + "' 2> '" + dir.Path("err") + "'");
    }
    std::string Captured() { return Text(ReadFile(dir.Path("out.raw"))); }
    std::string Out() { return Text(ReadFile(dir.Path("out"))); }
    std::string Err() { return Text(ReadFile(dir.Path("err"))); }
    static std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }
    // A 16-bit WAVE of 22,000 frames (whole periods of aplay's 1,000) that sox writes
    // around PCM of our own; the PCM.
    std::string MakeWave(const std::string& name, int channels, int rate, std::string* pcm) {
        pcm->resize(size_t(22000) * 2 * size_t(channels));
        uint32_t x = 12345u + uint32_t(channels);
        for (char& c : *pcm) c = char((x = x * 1103515245u + 12345u) >> 24);
        const std::string raw = dir.Path(name + ".raw"), path = dir.Path(name);
        EXPECT_TRUE(testsupport::WriteFile(raw, Bytes(pcm->begin(), pcm->end())));
        EXPECT_EQ(RunCommand("sox -t raw -r " + std::to_string(rate) + " -c " + std::to_string(channels) +
                             " -b 16 -e signed -L '" + raw + "' -t wavpcm '" + path + "'"),
                  0);
        return path;
    }
};

TEST_F(PcmPlay, PlaysWhatSoxDecodesAndAplayWrites) {
    const struct {
        int channels, rate;
    } formats[] = {{1, 44100}, {2, 48000}, {6, 44100}, {2, 44100}, {1, 8000}, {2, 8000}, {6, 8000}};
    for (const auto& f : formats) {
        SCOPED_TRACE(std::to_string(f.channels) + " channels at " + std::to_string(f.rate));
        std::string pcm;
        const std::string wave = MakeWave("in.wav", f.channels, f.rate, &pcm);
        ASSERT_EQ(RunCommand("sox '" + wave + "' -t raw '" + dir.Path("sox.raw") + "'"), 0);
        ASSERT_TRUE(Text(ReadFile(dir.Path("sox.raw"))) == pcm);
        for (const char* mode : {"", "-M "}) {
            SCOPED_TRACE(*mode ? "memory-mapped" : "read/write");
            EXPECT_EQ(Play(std::string(mode) + "-D cap '" + wave + "'"), 0) << Err();
            EXPECT_TRUE(Captured() == pcm) << Captured().size() << " of " << pcm.size();
            EXPECT_NE(Err().find("Pcmplay: Done playing"), std::string::npos) << Err();
        }
        std::remove(dir.Path("out.raw").c_str());
        ASSERT_EQ(RunCommand(Env() + "aplay -q --period-size=1000 --buffer-size=4000 -D cap '" + wave + "'"), 0);
        EXPECT_TRUE(Captured() == pcm) << "aplay wrote " << Captured().size();
    }
}

// The read/write player holds delay - 1 chunks; they reach the device at the end.
TEST_F(PcmPlay, EveryLoopbackDelayPlaysTheWholeInput) {
    std::string pcm;
    const std::string wave = MakeWave("in.wav", 2, 48000, &pcm);
    for (const char* delay : {"1", "3", "60"}) {
        SCOPED_TRACE(delay);
        ASSERT_EQ(property_set("qze.audio.loopback_delay", delay), 0);
        EXPECT_EQ(Play("-D cap '" + wave + "'"), 0) << Err();
        EXPECT_TRUE(Captured() == pcm) << Captured().size() << " of " << pcm.size();
        EXPECT_NE(Err().find(std::string("Pcmplay: data : ") + std::to_string(std::atoi(delay) - 1)),
                  std::string::npos);
        // Standard input plays whole periods and the short rest.
        EXPECT_EQ(Play("-D cap", wave), 0) << Err();
        EXPECT_TRUE(Captured() == pcm) << Captured().size() << " of " << pcm.size();
    }
}

// Another format plays the file raw, header and all, with the options' rate and channels.
TEST_F(PcmPlay, OtherFormatsPlayRaw) {
    std::string raw(12345 * 2, '\0');
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = char(i * 7);
    ASSERT_TRUE(testsupport::WriteFile(dir.Path("be.raw"), Bytes(raw.begin(), raw.end())));
    EXPECT_EQ(Play("-F S16_BE -C 1 -R 0x1f40 -D cap '" + dir.Path("be.raw") + "'"), 0) << Err();
    EXPECT_TRUE(Captured() == raw) << Captured().size();
    EXPECT_NE(Out().find("optarg = S16_BE"), std::string::npos);
    EXPECT_NE(Err().find("format S16_BE ch = 1"), std::string::npos) << Err();
}

// ffmpeg puts a LIST chunk between the format and the samples: every frame plays, from
// a file and from a pipe, in both modes.
TEST_F(PcmPlay, ChunksBeforeTheSamplesAreReadPast) {
    ASSERT_TRUE(testsupport::ProgramInstalled("ffmpeg"));
    std::string pcm;
    MakeWave("in.wav", 2, 8000, &pcm);
    const std::string wave = dir.Path("ff.wav");
    ASSERT_EQ(RunCommand("ffmpeg -v error -y -f s16le -ar 8000 -ac 2 -i '" + dir.Path("in.wav.raw") +
                         "' -metadata title=chunks -c:a pcm_s16le '" + wave + "'"),
              0);
    const std::string bytes = Text(ReadFile(wave));
    ASSERT_NE(bytes.find("LIST"), std::string::npos);
    ASSERT_LT(bytes.find("LIST"), bytes.find("data"));
    for (const char* mode : {"", "-M "}) {
        SCOPED_TRACE(*mode ? "memory-mapped" : "read/write");
        EXPECT_EQ(Play(std::string(mode) + "-D cap '" + wave + "'"), 0) << Err();
        EXPECT_TRUE(Captured() == pcm) << Captured().size() << " of " << pcm.size();
        EXPECT_EQ(Play(std::string(mode) + "-D cap", wave), 0) << Err();
        EXPECT_TRUE(Captured() == pcm) << Captured().size() << " of " << pcm.size();
    }
    // Samples before any format chunk, or no samples at all, are refused.
    std::string noFormat = bytes.substr(0, 12) + bytes.substr(bytes.find("data"));
    ASSERT_TRUE(testsupport::WriteFile(dir.Path("nofmt.wav"), Bytes(noFormat.begin(), noFormat.end())));
    EXPECT_EQ(Play("-D cap '" + dir.Path("nofmt.wav") + "'"), 256 - 22);
    EXPECT_NE(Err().find("' is not a riff/wave file"), std::string::npos) << Err();
    std::string noData = bytes.substr(0, bytes.find("data"));
    ASSERT_TRUE(testsupport::WriteFile(dir.Path("nodata.wav"), Bytes(noData.begin(), noData.end())));
    EXPECT_NE(Play("-D cap '" + dir.Path("nodata.wav") + "'"), 0);
    EXPECT_NE(Err().find("cannot read header"), std::string::npos) << Err();
}

// Raw samples wider than 16 bits play with the frame size of their format, 6 channels
// too, in both modes, as sox reads them back; an unknown format is refused by name.
TEST_F(PcmPlay, WideFormatsAndUnknownFormats) {
    const struct {
        const char* format;
        int channels, bytes;
        const char* sox;  // how sox reads the samples
    } cases[] = {
        {"S24_3LE", 6, 3, "-b 24 -e signed -L"},
        {"S32_LE", 2, 4, "-b 32 -e signed -L"},
        {"S24_3LE", 2, 3, "-b 24 -e signed -L"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.channels));
        std::string raw(size_t(9001) * c.channels * c.bytes, '\0');
        uint32_t x = 99;
        for (char& ch : raw) ch = char((x = x * 1103515245u + 12345u) >> 24);
        ASSERT_TRUE(testsupport::WriteFile(dir.Path("w.raw"), Bytes(raw.begin(), raw.end())));
        // sox reads the file as the samples pcmplay is told they are.
        ASSERT_EQ(RunCommand("sox -t raw -r 8000 -c " + std::to_string(c.channels) + " " + c.sox + " '" +
                             dir.Path("w.raw") + "' -t raw '" + dir.Path("sox.raw") + "'"),
                  0);
        ASSERT_TRUE(Text(ReadFile(dir.Path("sox.raw"))) == raw);
        for (const char* mode : {"", "-M "}) {
            SCOPED_TRACE(*mode ? "memory-mapped" : "read/write");
            EXPECT_EQ(Play(std::string(mode) + "-F " + c.format + " -C " + std::to_string(c.channels) +
                           " -R 8000 -D cap '" + dir.Path("w.raw") + "'"),
                      0)
                << Err();
            EXPECT_TRUE(Captured() == raw) << Captured().size() << " of " << raw.size();
        }
    }
    EXPECT_EQ(Play("-F BOGUS -D cap '" + dir.Path("w.raw") + "'"), 256 - 22);
    EXPECT_NE(Err().find("Pcmplay:pcmplay: unknown format 'BOGUS'"), std::string::npos) << Err();
    EXPECT_NE(Out().find("Usage: pcmplay"), std::string::npos);
    EXPECT_TRUE(Captured().empty());
}

TEST_F(PcmPlay, RefusalsUsageAndExitCodes) {
    std::string pcm;
    const std::string good = MakeWave("in.wav", 2, 44100, &pcm);
    const Bytes header = ReadFile(good);
    auto variant = [&](const std::string& name, size_t offset, std::string bytes) {
        Bytes b = header;
        std::copy(bytes.begin(), bytes.end(), b.begin() + long(offset));
        EXPECT_TRUE(testsupport::WriteFile(dir.Path(name), b));
        return dir.Path(name);
    };
    const struct {
        std::string file;
        const char* text;
    } refused[] = {
        {variant("eight.wav", 34, std::string("\x08\x00", 2)), "' is not 16bit per sample"},
        {variant("fmt18.wav", 16, std::string("\x12\x00\x00\x00", 4)), "' is not pcm format"},
        {variant("float.wav", 20, std::string("\x03\x00", 2)), "' is not pcm format"},
        {variant("riff.wav", 0, "RIFX"), "' is not a riff/wave file"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.file);
        EXPECT_EQ(Play("-D cap '" + r.file + "'"), 256 - 22);
        EXPECT_NE(Err().find("Pcmplay:pcmplay: '" + r.file + r.text), std::string::npos) << Err();
        EXPECT_TRUE(Captured().empty());
    }
    // Hostless: the device is started and nothing is read.
    EXPECT_EQ(Play("-P -D cap '" + dir.Path("no-such-file.wav") + "'"), 0) << Err();
    EXPECT_NE(Err().find("Pcmplay_lb:pcm_closed by for loop 10000"), std::string::npos) << Err();
    EXPECT_TRUE(Captured().empty());
    EXPECT_EQ(Play("-D no_such_pcm '" + good + "'"), 256 - 77);
    // No channels in the header: refused before any frame size is taken from it.
    EXPECT_EQ(Play("-M -D cap '" + variant("mute.wav", 22, std::string("\x00\x00", 2)) + "'"), 256 - 22);
    EXPECT_NE(Err().find("Pcmplay:params setting failed"), std::string::npos) << Err();
    EXPECT_EQ(Play("-D cap '" + dir.Path("missing.wav") + "'"), 256 - 2);
    EXPECT_NE(Err().find("Pcmplay:pcmplay: cannot open '"), std::string::npos);

    // Usage: an unknown option, a name longer than 49 characters, no arguments at all.
    EXPECT_EQ(Play("-X '" + good + "'"), 256 - 22);
    EXPECT_EQ(Out().rfind("\nUsage: pcmplay [options] <file>\noptions:\n-D <hw:C,D>\t-- Alsa PCM by name\n", 0), 0u);
    EXPECT_NE(Out().find("-T             -- Compressed\n<file> "), std::string::npos) << Out();
    EXPECT_NE(Err().find("Formats Supported:\nS8 U8 S16_LE S16_BE "), std::string::npos) << Err();
    EXPECT_NE(Err().find("\nSome of these may not be available on selected hardware\n"), std::string::npos);
    EXPECT_EQ(Play("-D cap " + std::string(50, 'n')), 256 - 22);
    EXPECT_NE(Out().find("Usage: pcmplay"), std::string::npos);
    EXPECT_EQ(Play(""), 256 - 22);
    EXPECT_NE(Out().find("-T <MP3, AAC, AC3_PASS_THROUGH>  -- Compressed\n<file> "), std::string::npos) << Out();
}

}  // namespace

// WAVE files and their sample codecs, checked against sox and ffmpeg: sox-made files
// read as sox decodes them, our files read back by soxi and sox, mu-law both ways over
// every value, G.721 against sox's decoder of ffmpeg's coder, and damaged headers.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "audio/g711_g721.h"
#include "audio/riff_wave.h"
#include "platform/test_support.h"

namespace {

using testsupport::Bytes;
using testsupport::CommandOutput;
using testsupport::ReadFile;
using testsupport::RunCommand;
using testsupport::ScratchDir;
using testsupport::WriteFile;

// The bytes are copied as they lie, so the host has to be little-endian to agree with the `-L`
// output of SoxDecode. The halved size drops an odd last byte: 7 bytes give 3 samples.
std::vector<int16_t> AsSamples(const std::string& raw) {
    std::vector<int16_t> out(raw.size() / 2);
    memcpy(out.data(), raw.data(), out.size() * 2);
    return out;
}

// `options` goes before the input name because sox applies format options to the file that follows
// them; a headerless input can't be read without them. `-D` turns dithering off, so the values can
// be compared exactly. Stereo comes back interleaved.
std::vector<int16_t> SoxDecode(const std::string& input, const std::string& options = "") {
    return AsSamples(CommandOutput("sox -D " + options + " '" + input + "' -t raw -e signed -b 16 -L -"));
}

// Callers hand `&res.r` to the library and read the message back as a string of their own, which
// may outlive the result.
struct Result : GS_LocalResult {
    std::string text() const { return r.text; }
};

// `rc` starts at -1, so a file that could not be opened is told apart from the 0 and 1 the tests
// expect of the reader.
struct Wave {
    int rc = -1;
    std::vector<int16_t> samples;
    uint32_t rate = 0, count = 0;
    uint16_t channels = 0;
    std::string error;
};

// Negative `start` and `end` ask for no trimming. With `sizeOnly` the reader gets a null output
// pointer and fills in just the rate, count and channels.
Wave Read(const std::string& path, int channel = 0, float start = -1.0f, float end = -1.0f, bool sizeOnly = false) {
    Wave w;
    FILE* f = fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr) << path;
    if (f == nullptr) return w;
    Result res;
    int16_t* out = nullptr;
    w.rc = riffReadWave(&res.r, f, start, end, sizeOnly ? nullptr : &out, &w.rate, &w.count, channel, &w.channels);
    fclose(f);
    // The samples are copied so that the reader's buffer can be released here and no test has to
    // own it. After a size-only read `count` is set while `samples` stays empty, so the two sizes
    // agree only for full reads.
    if (out != nullptr) w.samples.assign(out, out + w.count);
    DBFree(out);
    w.error = res.text();
    return w;
}

// Appends the low `n` bytes of `v`, lowest first: 0x1234 with n = 2 adds 0x34, 0x12. As `v` has 32
// bits, `n` must not exceed 4.
void PutLe(Bytes& b, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Exactly four characters are taken, so "fmt " needs its trailing space; the terminating zero is
// left out.
void PutId(Bytes& b, const char* id) { b.insert(b.end(), id, id + 4); }

// A WAVE file from its pieces; `fmtLength` and `dataLength` may lie.
Bytes MakeWave(uint16_t tag, uint16_t channels, uint16_t bits, const Bytes& data, uint32_t fmtLength = 16,
               int64_t dataLength = -1, bool dataFirst = false) {
    // The two chunks are built apart so that `dataFirst` can swap them without touching their
    // contents.
    Bytes fmt, body;
    PutId(fmt, "fmt ");
    PutLe(fmt, fmtLength, 4);
    PutLe(fmt, tag, 2);
    PutLe(fmt, channels, 2);
    PutLe(fmt, 16000, 4);
    // Bytes per second: 16-bit stereo gives 16000 * 2 * 16 / 8 = 64000.
    PutLe(fmt, 16000 * channels * bits / 8, 4);
    // Bytes per frame, by integer division. 4-bit mono gives 1 * 4 / 8 = 0, so the G.721 file made
    // below carries a block size of zero and its sample count has to come from somewhere else.
    PutLe(fmt, channels * bits / 8, 2);
    PutLe(fmt, bits, 2);
    // The sixteen bytes of fields are written whatever the declared length; a larger one adds
    // zeros, two of them for 18. The cap of 64 keeps a declared 0xFFFF0000 from building
    // gigabytes, and leaves the chunk far shorter than it claims.
    for (uint32_t i = 16; i < fmtLength && i < 64; ++i) fmt.push_back(0);
    Bytes chunk;
    PutId(chunk, "data");
    // A negative `dataLength` stands for the true size. The parameter is 64 bits wide so that
    // 0xFFFFFFFF arrives as a positive length and is not mistaken for -1.
    PutLe(chunk, dataLength < 0 ? static_cast<uint32_t>(data.size()) : static_cast<uint32_t>(dataLength), 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    // No pad byte is put after data of odd length, so with three data bytes in front the "fmt "
    // chunk starts at the odd offset 12 + 8 + 3 = 23.
    if (dataFirst) body = chunk, body.insert(body.end(), fmt.begin(), fmt.end());
    else body = fmt, body.insert(body.end(), chunk.begin(), chunk.end());
    Bytes file;
    PutId(file, "RIFF");
    // The RIFF length counts the "WAVE" id and the chunks but not its own 8-byte header. It is
    // true to the bytes present even when a chunk length lies.
    PutLe(file, static_cast<uint32_t>(body.size() + 4), 4);
    PutId(file, "WAVE");
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// A file with a 3-byte chunk between "fmt " and "data", padded as RIFF asks or not.
Bytes OddChunkFirst(const Bytes& samples, bool pad) {
    Bytes plain = MakeWave(1, 1, 16, samples);
    Bytes odd;
    PutId(odd, "LIST");
    // The declared length stays 3 with or without the pad, since RIFF does not count the pad byte.
    // A reader therefore can't tell the two layouts apart from the header alone.
    PutLe(odd, 3, 4);
    odd.insert(odd.end(), {'a', 'b', 'c'});
    if (pad) odd.push_back(0);
    // 12 bytes of RIFF header, 8 of chunk header and 16 of fields put the start of "data" at
    // offset 36. This holds only for the default `fmtLength` and order used above.
    const size_t fmtEnd = 12 + 8 + 16;
    plain.insert(plain.begin() + fmtEnd, odd.begin(), odd.end());
    // The insertion made the file longer, so the RIFF length is written again as the file size
    // less 8. With 8 bytes of samples the padded file has 52 + 12 = 64 bytes and the field becomes
    // 56.
    const uint32_t riff = static_cast<uint32_t>(plain.size() - 8);
    for (int i = 0; i < 4; ++i) plain[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
    return plain;
}

// Files other recorders leave: ffmpeg writing to a pipe (lengths of 0xFFFFFFFF), and a
// recording cut short, which sox itself decodes as far as it goes.
TEST(WaveRead, StreamedAndCutShortFilesReadAsFarAsTheyGo) {
    ScratchDir dir;
    const std::string source = dir.Path("source.wav"), streamed = dir.Path("streamed.wav"), cut = dir.Path("cut.wav");
    ASSERT_EQ(RunCommand("sox -D -n -r 16000 -b 16 -c 1 " + source + " synth 0.5 sine 300-2000 2>/dev/null"), 0);
    // The pipe matters: ffmpeg can't seek back in it to fill in the lengths once they are known.
    ASSERT_EQ(RunCommand("ffmpeg -loglevel error -i " + source + " -f wav - > " + streamed), 0);
    // The head of the file becomes one unbroken hex string, in which "data" followed by the length
    // is searched for, as other chunks may come before it. Should ffmpeg write a real length, the
    // assertion stops the test, which would otherwise pass without trying the streamed case.
    const std::string head = testsupport::CommandOutput("head -c 4096 " + streamed + " | od -An -tx1 | tr -d ' \n'");
    ASSERT_NE(head.find("64617461ffffffff"), std::string::npos) << "ffmpeg wrote a data length after all";
    Wave w = Read(streamed);
    ASSERT_EQ(w.rc, 0) << w.error;
    EXPECT_EQ(w.samples, SoxDecode(source));

    // 10001 bytes less the 44 of header leave 9957, an odd number, so the cut falls inside a
    // sample. The reader must return the 4978 whole ones although the header still declares 16000
    // bytes.
    ASSERT_EQ(RunCommand("head -c 10001 " + source + " > " + cut), 0);
    w = Read(cut);
    ASSERT_EQ(w.rc, 0) << w.error;
    EXPECT_EQ(w.samples, SoxDecode(cut));
    EXPECT_EQ(w.count, (10001u - 44u) / 2);
}

TEST(WaveRead, SoxMadeFilesReadAsSoxDecodesThem) {
    ScratchDir dir;
    struct Case { const char* what; const char* options; int channels; };
    const Case cases[] = {
        {"16-bit mono", "-b 16 -c 1", 1},
        {"8-bit mono", "-b 8 -c 1", 1},
        {"16-bit stereo", "-b 16 -c 2", 2},
        {"8-bit stereo", "-b 8 -c 2", 2},
        {"u-law mono", "-b 8 -c 1 -e u-law", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir.Path("x.wav");
        // Two tones, one a channel (mixed down for mono), so the channels differ.
        ASSERT_EQ(RunCommand(std::string("sox -D -n -r 16000 ") + c.options + " " + path +
                             " synth 0.2 sine 440 sine 1250 2>/dev/null"),
                  0);
        // The reference holds both channels interleaved, hence 3200 (0.2 s at 16 kHz) times the
        // number of channels, while Read returns one channel or the mix.
        std::vector<int16_t> reference = SoxDecode(path);
        ASSERT_EQ(reference.size(), 3200u * c.channels);
        for (int channel : {0, 1, 2}) {
            // Choosing a channel is tried on stereo files only; mono files are read with channel
            // 0.
            if (c.channels == 1 && channel != 0) continue;
            Wave w = Read(path, channel);
            ASSERT_EQ(w.rc, 0) << w.error;
            EXPECT_EQ(w.rate, 16000u);
            EXPECT_EQ(w.channels, c.channels);
            ASSERT_EQ(w.count, 3200u);
            for (uint32_t i = 0; i < w.count; ++i) {
                int expected = reference[i];
                if (c.channels == 2) {
                    // Left and right samples alternate, so frame i sits at 2i and 2i + 1. The sum
                    // is taken in int, where two 16-bit values can't overflow, and the division
                    // truncates toward zero as the reader's mix must.
                    int a = reference[2 * i], b = reference[2 * i + 1];
                    expected = channel == 1 ? a : channel == 2 ? b : (a + b) / 2;
                }
                ASSERT_EQ(w.samples[i], expected) << "sample " << i << " channel " << channel;
            }
            // The size-only count is in frames, so it is 3200 for stereo as well and must agree
            // with the full read for each channel choice.
            Wave size = Read(path, channel, -1, -1, true);
            EXPECT_EQ(size.rc, 0);
            EXPECT_EQ(size.count, 3200u);
        }
    }
}

TEST(WaveRead, LongFilesArriveWholeThroughThePiecewiseRead) {
    ScratchDir dir;
    // 20 s at 16 kHz: 640,000 bytes of data, more than one read piece.
    std::string path = dir.Path("long.wav");
    // The sweep keeps changing pitch, so a piece that is lost, repeated or put in the wrong place
    // would not match sox's samples.
    ASSERT_EQ(RunCommand("sox -R -D -n -r 16000 -b 16 -c 1 " + path + " synth 20 sine 200-3000 2>/dev/null"), 0);
    Wave w = Read(path);
    ASSERT_EQ(w.rc, 0) << w.error;
    ASSERT_EQ(w.count, 320000u);
    EXPECT_EQ(w.samples, SoxDecode(path));
}

TEST(WaveRead, TrimsToTheAskedMillisecondsAndKeepsTheRestWhenNotAsked) {
    ScratchDir dir;
    // The ramp runs from -3000 to 3993 without repeating a value, so each sample shows its index
    // and a trim off by one can't pass.
    std::vector<int16_t> ramp(1000);
    for (int i = 0; i < 1000; ++i) ramp[i] = static_cast<int16_t>(i * 7 - 3000);
    Result res;
    ASSERT_EQ(riffWriteWave(&res.r, dir.Path("r.wav").c_str(), ramp.data(), 1000, 16000, WAVE_TAG_PCM), 0);
    // A start of 0 with an end of -1 must return the whole file, just as two negative values do.
    Wave all = Read(dir.Path("r.wav"), 0, 0.0f, -1.0f);
    EXPECT_EQ(all.samples, ramp);
    Wave part = Read(dir.Path("r.wav"), 0, 10.0f, 20.0f);
    ASSERT_EQ(part.count, 161u);  // samples 160 to 320
    // The end sample is included: 20 ms at 16 kHz is sample 320, so the iterator range, which
    // leaves out its end, stops at 321.
    EXPECT_EQ(part.samples, std::vector<int16_t>(ramp.begin() + 160, ramp.begin() + 321));
    // 100 ms is sample 1600 of a file of 1000. This counts as a successful read of nothing, not as
    // an error.
    Wave late = Read(dir.Path("r.wav"), 0, 100.0f, -1.0f);
    EXPECT_EQ(late.rc, 0);
    EXPECT_EQ(late.count, 0u) << "a start past the end leaves no samples";
}

TEST(WaveWrite, OurPcmAndUlawFilesReadBackInSoxiAndSox) {
    ScratchDir dir;
    // With one byte a sample, the odd count gives the mu-law file a data chunk of odd length.
    std::vector<int16_t> samples(4001);
    // Keeping bits 16 to 31 of the product scatters the samples over the 16-bit range; the next
    // line pins both extremes and zero, which the scatter might miss.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>((i * 2654435761u) >> 16);
    samples[0] = -32768, samples[1] = 32767, samples[2] = 0;
    for (int tag : {WAVE_TAG_PCM, WAVE_TAG_ULAW}) {
        SCOPED_TRACE(tag);
        std::string path = dir.Path("out.wav");
        Result res;
        ASSERT_EQ(riffWriteWave(&res.r, path.c_str(), samples.data(), samples.size(), 11025, tag), 0) << res.text();
        EXPECT_EQ(CommandOutput("soxi -r " + path), "11025\n");
        EXPECT_EQ(CommandOutput("soxi -c " + path), "1\n");
        EXPECT_EQ(CommandOutput("soxi -s " + path), "4001\n");
        EXPECT_EQ(CommandOutput("soxi -e " + path), tag == WAVE_TAG_PCM ? "Signed Integer PCM\n" : "u-law\n");
        // PCM must come back unchanged. Mu-law loses precision, so there the expected value is
        // each sample after one trip through our own coder and decoder, and sox must arrive at the
        // same values from the file.
        std::vector<int16_t> expected = samples;
        if (tag == WAVE_TAG_ULAW)
            for (int16_t& x : expected) x = ulawToLinear(linearToUlaw(x));
        EXPECT_EQ(SoxDecode(path), expected);
        EXPECT_EQ(Read(path).samples, expected);
    }
    Result res;
    // Null samples with a count of 0 are a valid request and leave a file of the header alone.
    ASSERT_EQ(riffWriteWave(&res.r, dir.Path("empty.wav").c_str(), nullptr, 0, 8000, WAVE_TAG_PCM), 0);
    Bytes empty = ReadFile(dir.Path("empty.wav"));
    ASSERT_EQ(empty.size(), 44u);
    // The low byte of the RIFF length: 44 bytes less the 8 of the RIFF id and length. The next
    // check ORs the four bytes of the data length, which is zero only if each of them is.
    EXPECT_EQ(empty[4], 36);
    EXPECT_EQ(empty[40] | empty[41] | empty[42] | empty[43], 0);
}

TEST(Ulaw, EveryCodeDecodesAndEveryValueEncodesAsSoxDoes) {
    ScratchDir dir;
    Bytes codes(256);
    for (int i = 0; i < 256; ++i) codes[i] = static_cast<uint8_t>(i);
    ASSERT_TRUE(WriteFile(dir.Path("codes.ul"), codes));
    // The file is bare codes without a header, so sox has to be told the format, rate, encoding
    // and channel count.
    std::vector<int16_t> decoded = SoxDecode(dir.Path("codes.ul"), "-t raw -r 8000 -e u-law -b 8 -c 1");
    ASSERT_EQ(decoded.size(), 256u);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(ulawToLinear(static_cast<uint8_t>(i)), decoded[i]) << "code " << i;

    // Every 14-bit value, as 16 bits: sox shifts 16-bit input down to 14 bits before it
    // codes, which moves negative values between these by a fraction of a step.
    Bytes all;
    // A step of 4 skips the two low bits that a 14-bit value lacks, giving 65536 / 4 = 16384
    // inputs and as many codes from sox.
    for (int v = -32768; v < 32768; v += 4) PutLe(all, static_cast<uint16_t>(v), 2);
    ASSERT_TRUE(WriteFile(dir.Path("all.raw"), all));
    std::string encoded = CommandOutput("sox -D -t raw -r 8000 -e signed -b 16 -c 1 -L " + dir.Path("all.raw") +
                                        " -t raw -e u-law -b 8 -");
    ASSERT_EQ(encoded.size(), 16384u);
    for (int v = -32768; v < 32768; v += 4) {
        // The index undoes the loop that wrote the values: -32768 is entry 0, and 0 is entry 8192.
        uint8_t theirs = static_cast<uint8_t>(encoded[(v + 32768) / 4]);
        uint8_t ours = linearToUlaw(static_cast<int16_t>(v));
        // The all-zero code stays off the line: sox sends it for the loudest negatives.
        if (theirs == 0x00) EXPECT_EQ(ours, 0x02) << v;
        else ASSERT_EQ(ours, theirs) << v;
    }
    // These two codes are written out as constants, so they hold without sox's output.
    EXPECT_EQ(linearToUlaw(0), 0xFF);
    EXPECT_EQ(linearToUlaw(-32768), 0x02);
}

// A Sun .au header of encoding 23 (G.721 4-bit) over the given codes.
Bytes AuG721(const Bytes& codes) {
    Bytes au;
    auto be = [&au](uint32_t v) {
        // Sun .au fields are big-endian, unlike those of WAVE, so PutLe can't be used here.
        for (int i = 3; i >= 0; --i) au.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    PutId(au, ".snd");
    // The first field is the offset of the codes: the 4-byte id and six 4-byte fields make 28. The
    // comma operator runs the calls from left to right, so they stand in file order.
    be(28), be(static_cast<uint32_t>(codes.size())), be(23), be(8000), be(1), be(0);
    au.insert(au.end(), codes.begin(), codes.end());
    return au;
}

// The ratio in dB of `reference`'s power to that of its difference from `test`.
double SnrDb(const std::vector<int16_t>& test, const std::vector<int16_t>& reference) {
    // Differing lengths fail the test but do not stop it, so the loop below runs only as far as
    // the shorter vector.
    EXPECT_EQ(test.size(), reference.size());
    double signal = 0, error = 0;
    for (size_t i = 0; i < test.size() && i < reference.size(); ++i) {
        signal += double(reference[i]) * reference[i];
        error += (double(test[i]) - reference[i]) * (double(test[i]) - reference[i]);
    }
    // The small term keeps equal inputs from dividing by zero; they give a very large ratio
    // instead. An error of a tenth of the signal's amplitude gives 20 dB.
    return 10 * log10(signal / (error + 1e-9));
}

TEST(G721, DecodesFfmpegsCoderAsSoxDoesAndOurCoderAsWell) {
    ScratchDir dir;
    std::string wav = dir.Path("in.wav");
    // `-R` makes sox's noise the same on every run, so the dB limits below are tried on an
    // unchanging signal. `remix -` mixes the channels down to one.
    ASSERT_EQ(RunCommand("sox -D -R -n -r 8000 -b 16 -c 1 " + wav +
                         " synth 1.0 sine 300-3000 sine 700 whitenoise remix - vol 0.6 2>/dev/null"),
              0);
    std::string g726 = dir.Path("in.g726");
    ASSERT_EQ(RunCommand("ffmpeg -v error -y -i " + wav + " -c:a adpcm_g726le -b:a 32k -f g726le " + g726), 0);
    Bytes codes = ReadFile(g726);
    // One second at 8 kHz is 8000 samples of 4 bits, two a byte.
    ASSERT_EQ(codes.size(), 4000u);
    ASSERT_TRUE(WriteFile(dir.Path("ffmpeg.au"), AuG721(codes)));
    std::vector<int16_t> soxSamples = SoxDecode(dir.Path("ffmpeg.au"));
    ASSERT_EQ(soxSamples.size(), 8000u);
    // The packing: ffmpeg's own decoder of its bytes follows sox's reading of the .au
    // closely, and the same bytes with their nibbles swapped do not, so both put the
    // earlier sample in the low nibble. (ffmpeg's G.726 decoder is not bit-exact with
    // G.721 decoding, hence no equality here.)
    std::vector<int16_t> ffmpegSamples = AsSamples(CommandOutput(
        "ffmpeg -v error -f g726le -ar 8000 -code_size 4 -i " + g726 + " -f s16le -"));
    Bytes swapped = codes;
    // 0x12 becomes 0x21: the shift is done in int and gives 0x120, and the cast drops what lies
    // above the low byte.
    for (uint8_t& b : swapped) b = static_cast<uint8_t>(b << 4 | b >> 4);
    ASSERT_TRUE(WriteFile(dir.Path("swapped.au"), AuG721(swapped)));
    EXPECT_GT(SnrDb(soxSamples, ffmpegSamples), 30.0);
    EXPECT_LT(SnrDb(SoxDecode(dir.Path("swapped.au")), ffmpegSamples), 3.0);

    size_t n = 0;
    // The returned buffer belongs to the caller and `n` counts samples, two for each byte. Against
    // sox's G.721 decoder the match must be exact, so one differing bit in the predictor's state
    // would show.
    int16_t* ours = g721DecodeBuffer(codes.data(), codes.size(), &n);
    ASSERT_EQ(n, 8000u);
    EXPECT_EQ(std::vector<int16_t>(ours, ours + n), soxSamples);
    DBFree(ours);

    // Our coder, through a tag-64 WAVE file: its data chunk decodes in sox to what our
    // decoder makes of it, and the tone survives coding.
    Wave in = Read(wav);
    Result res;
    std::string ours721 = dir.Path("g721.wav");
    ASSERT_EQ(riffWriteWave(&res.r, ours721.c_str(), in.samples.data(), in.count, 8000, WAVE_TAG_G721), 0);
    Bytes file = ReadFile(ours721);
    ASSERT_EQ(file.size(), 44u + 4000u);
    // The data chunk is taken from offset 44, which relies on the writer putting nothing but the
    // plain header before it, as the size check above confirms.
    Bytes data(file.begin() + 44, file.end());
    ASSERT_TRUE(WriteFile(dir.Path("ours.au"), AuG721(data)));
    Wave back = Read(ours721);
    ASSERT_EQ(back.rc, 0) << back.error;
    EXPECT_EQ(back.samples, SoxDecode(dir.Path("ours.au")));
    EXPECT_GT(SnrDb(back.samples, in.samples), 15.0) << "32 kbit/s ADPCM keeps the waveform";
}

TEST(G721, PacksTwoCodesAByteLowNibbleFirst) {
    const int16_t three[3] = {1000, -1000, 2000};
    size_t bytes = 0;
    uint8_t* coded = g721EncodeBuffer(three, 3, &bytes);
    ASSERT_EQ(bytes, 2u);
    // Three samples fill one byte and half of the next: the third code is in the low nibble and
    // the high nibble is left zero.
    EXPECT_EQ(coded[1] >> 4, 0);
    size_t n = 0;
    int16_t* decoded = g721DecodeBuffer(coded, 2, &n);
    // The bytes do not tell that the count was odd, so decoding two of them gives four samples,
    // the last made from the zero filler.
    EXPECT_EQ(n, 4u);
    DBFree(decoded);
    DBFree(coded);
    // An empty input gives no buffer, and the size left at 2 by the call above must be reset to 0.
    EXPECT_EQ(g721EncodeBuffer(three, 0, &bytes), nullptr);
    EXPECT_EQ(bytes, 0u);
}

TEST(WaveRead, HeaderCasesAndDamage) {
    ScratchDir dir;
    Bytes stereo16;
    // Two stereo frames, (100, -101) and (-3, 0). Their averages -0.5 and -1.5 truncate to 0 and
    // -1, where rounding down would give -1 and -2.
    for (int v : {100, -101, -3, 0}) PutLe(stereo16, static_cast<uint16_t>(v), 2);
    // 8-bit WAVE samples are unsigned around 0x80 and are scaled by 256: 0x80 gives 0, 0xFF gives
    // 127 * 256 = 32512, and 0x00 gives -32768.
    const Bytes eightBit = {0x80, 0xFF, 0x00};
    const Bytes g721(10, 0x77);
    struct Case {
        const char* what;
        Bytes file;
        int channel;
        bool sizeOnly;
        int rc;
        std::vector<int16_t> samples;
        const char* error;
    };
    // The same damage can have two texts: tag 2 is refused in other words when only the size is
    // asked for. A data length beyond the file's end is accepted as long as some data follows,
    // while a length with no data at all is an error.
    const Case cases[] = {
        {"stereo average truncates toward zero", MakeWave(1, 2, 16, stereo16), 0, false, 0, {0, -1}, ""},
        {"first channel", MakeWave(1, 2, 16, stereo16), 1, false, 0, {100, -3}, ""},
        {"second channel", MakeWave(1, 2, 16, stereo16), 2, false, 0, {-101, 0}, ""},
        {"8-bit values", MakeWave(1, 1, 8, eightBit), 0, false, 0, {0, 32512, -32768}, ""},
        {"fmt of 18 bytes", MakeWave(1, 1, 8, eightBit, 18), 0, false, 0, {0, 32512, -32768}, ""},
        {"data before fmt", MakeWave(1, 1, 8, eightBit, 16, -1, true), 0, false, 0, {0, 32512, -32768}, ""},
        {"fmt of length 0", MakeWave(1, 1, 8, eightBit, 0), 0, false, 1, {}, "RIFF chunk length out of range"},
        {"tag 2", MakeWave(2, 1, 4, eightBit), 0, false, 1, {}, "WAVE format (id 0x2) not supported"},
        {"tag 2 size only", MakeWave(2, 1, 4, eightBit), 0, true, 1, {}, "WAVE encoding format not supported"},
        {"three channels", MakeWave(1, 3, 16, stereo16), 0, false, 1, {}, "PCM WAVE file contains more than 2 data channels"},
        {"24-bit PCM", MakeWave(1, 1, 24, stereo16), 0, false, 1, {}, "24 bits per sample PCM format not supported"},
        {"stereo u-law", MakeWave(7, 2, 8, eightBit), 0, false, 1, {}, "u-law WAVE file contains more than one data channel"},
        {"G.721 of 8 bits", MakeWave(64, 1, 8, g721), 0, false, 1, {}, "# of bits per sample is inconsistent with G721 format"},
        {"no channels, size only", MakeWave(1, 0, 16, stereo16), 0, true, 1, {},
         "WAVE header has no channels or fewer than 8 bits per sample"},
        {"4-bit PCM, size only", MakeWave(1, 1, 4, stereo16), 0, true, 1, {},
         "WAVE header has no channels or fewer than 8 bits per sample"},
        {"data longer than the file: what is there", MakeWave(1, 1, 16, stereo16, 16, 0xFFFF0000u), 0, false, 0,
         {100, -101, -3, 0}, ""},
        {"streamed data length", MakeWave(1, 1, 16, stereo16, 16, 0xFFFFFFFFu), 0, false, 0, {100, -101, -3, 0}, ""},
        {"odd chunk and its pad before data", OddChunkFirst(stereo16, true), 0, false, 0, {100, -101, -3, 0}, ""},
        {"odd chunk whose writer left out the pad", OddChunkFirst(stereo16, false), 0, false, 0, {100, -101, -3, 0}, ""},
        {"data length but no data", MakeWave(1, 1, 16, {}, 16, 8), 0, false, 1, {}, "truncated \"data\" chunk"},
        {"fmt longer than the file", MakeWave(1, 1, 16, {}, 0xFFFF0000u), 0, false, 1, {}, "fmt chunk read failed."},
        {"not RIFF", Bytes{'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, 0, false, 1, {},
         "RIFF form type not found\nnot a RIFF waveform audio file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir.Path("case.wav");
        ASSERT_TRUE(WriteFile(path, c.file));
        Wave w = Read(path, c.channel, -1, -1, c.sizeOnly);
        EXPECT_EQ(w.rc, c.rc);
        if (c.rc != 0) {
            // The whole text is compared, so any rewording in the reader breaks its row; the text
            // for a file that is not RIFF spans two lines.
            EXPECT_EQ(w.error, c.error);
        } else if (!c.sizeOnly) {
            EXPECT_EQ(w.samples, c.samples);
        }
    }
    ASSERT_TRUE(WriteFile(dir.Path("g.wav"), MakeWave(64, 1, 4, g721)));
    // 10 bytes hold 20 four-bit codes, and the size-only read must reach the same count without
    // decoding.
    EXPECT_EQ(Read(dir.Path("g.wav")).count, 20u);
    EXPECT_EQ(Read(dir.Path("g.wav"), 0, -1, -1, true).count, 20u);
    // Every shorter prefix of a good file fails cleanly until its data begins; from then
    // on the whole frames there are read.
    Bytes good = MakeWave(1, 2, 16, stereo16);
    const size_t header = good.size() - stereo16.size();
    for (size_t cut = 0; cut < good.size(); ++cut) {
        ASSERT_TRUE(WriteFile(dir.Path("cut.wav"), Bytes(good.begin(), good.begin() + cut)));
        Wave w = Read(dir.Path("cut.wav"));
        // A cut right after the 44-byte header still fails, as no data byte is there. One byte
        // more makes the read succeed.
        EXPECT_EQ(w.rc, cut <= header ? 1 : 0) << cut;
        // A frame takes 4 bytes, so cuts of 45 to 47 succeed with no frames and those of 48 to 51
        // give one.
        if (cut > header) EXPECT_EQ(w.count, (cut - header) / 4) << cut;
    }
}

TEST(WaveWrite, FailuresAreReportedWithTheirCause) {
    const int16_t one[1] = {5};
    // Each failure gets a result of its own, so a text left by an earlier one can't satisfy a
    // later check.
    Result bad;
    EXPECT_EQ(riffWriteWave(&bad.r, "/nonexistent/dir/x.wav", one, 1, 8000, WAVE_TAG_PCM), 1);
    EXPECT_EQ(bad.text(), "could not open \"/nonexistent/dir/x.wav\" for output: No such file or directory");
    Result tag;
    // `/dev/null` can be opened and takes any output, so the refusal here can come only from the
    // tag.
    EXPECT_EQ(riffWriteWave(&tag.r, "/dev/null", one, 1, 8000, 2), 1);
    EXPECT_EQ(tag.text(), "format not supported");
    // A full disk shows only when the stream is flushed at close.
    Result full;
    // Opening `/dev/full` succeeds on Linux, and the header with its one sample is small enough to
    // wait in the stdio buffer. A writer that ignored the result of the close would report
    // success.
    EXPECT_EQ(riffWriteWave(&full.r, "/dev/full", one, 1, 8000, WAVE_TAG_PCM), 1);
    EXPECT_EQ(full.text(), "fwrite of '/dev/full' failed: No space left on device");
}

}  // namespace

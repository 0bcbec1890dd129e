// The MPEG-4 codec wrappers: decoded planes equal ffmpeg's (xvid IDCT) byte for byte,
// including samples larger than the decoder's input buffer; the encoder wrapper and the
// raw-video encoder entry write streams ffprobe and ffmpeg read; the setters' cases.
#include <mp4/mp4_file.h>
#include <mp4/mp4v_codec.h>

#include <gtest/gtest.h>

#include <cstring>

#include "clips.h"

namespace {

using mp4test::Bytes;

// Checks the MPEG-4 wrappers against ffmpeg and ffprobe in both directions. For decoding, a clip
// is opened from memory and each sample is copied into the decoder's own input buffer, decoded,
// and its output compared with ffmpeg's planes. For encoding, raw pictures go through the one-call
// encoder or the picture-by-picture wrapper, and the resulting stream is written out and probed.
// The wrappers keep their state in parameter blocks, so the order matters: defaults, then setters,
// then init, then one call a picture, then release.
TEST(CodecTest, DecodedPlanesEqualFfmpegs) {
    std::vector<std::string> clips = mp4test::Mpeg4Clips();
    // Added so that the reserve below has something to do: the last check for this clip requires
    // that a header plus a sample exceeded kMp4vInputBufferSize at least once.
    clips.push_back("big.mp4");
    for (const std::string& name : clips) {
        Bytes bytes = mp4test::Clip(name);
        MP4FileInfo info{};
        ASSERT_EQ(DRS_SKMHandler_MemRead_Init(&info, bytes.data(), bytes.size(), kMp4ModeMemory), kMp4Ok) << name;
        Bytes planes = mp4test::DecodedPlanes(name);
        // A 4:2:0 picture is one full luma plane and two quarter-size chroma planes: 176 x 144
        // gives 25,344 + 2 x 6,336 = 38,016 bytes.
        size_t frameBytes = size_t(info.width) * info.height * 3 / 2;
        // This has to stop the test on failure, as the comparison below indexes planes by n *
        // frameBytes and would read past its end if the frame counts differed.
        ASSERT_EQ(planes.size(), frameBytes * info.videoFrameCount) << name;
        DecodeParam dec{};
        ASSERT_EQ(mp4vDec_SetDecParam(&dec), 0);
        unsigned char* firstOutput = nullptr;
        int mismatched = 0;
        bool grew = false;
        for (uint32_t n = 0; n < info.videoFrameCount; ++n) {
            uint32_t size = 0, vos = 0, count = 0, key = 0;
            DRS_SKMHandler_GetVideoFrameSize(&info, n, &size);
            DRS_SKMHandler_GetMP4VideoVOSHdrSize(&info, &vos);
            grew |= vos + size > uint32_t(kMp4vInputBufferSize);
            // GetVideoFrame gets a bare pointer and no capacity, so the room for the VOS header
            // and the sample must be there before the call. The buffer pointer is read from dec
            // after the reserve, not kept from before it, because growing may move the buffer.
            ASSERT_TRUE(mp4vDec_ReserveInput(&dec, vos + size));
            ASSERT_EQ(DRS_SKMHandler_GetVideoFrame(&info, n, dec.inputBuffer, &count, &key), kMp4Ok);
            // The read position and the bytes left are set anew for each sample, from the count
            // GetVideoFrame reported and not from the reserved size.
            dec.inputPos = dec.inputBuffer;
            dec.inputLeft = int(count);
            ASSERT_EQ(mp4vDec_Decoding(&dec), 0) << name << " frame " << n;
            ASSERT_EQ(dec.decodeStats.type > 0, true) << name << " frame " << n;
            ASSERT_EQ(dec.picWidth, int(info.width));
            if (n == 0) firstOutput = dec.outputBuffer;
            EXPECT_EQ(dec.outputBuffer, firstOutput) << "the output buffer is made at the first header only";
            // The short-circuit counts each differing frame but reports the first three only: five
            // bad frames give three messages here and a mismatched count of 5 below.
            if (std::memcmp(dec.outputBuffer, planes.data() + n * frameBytes, frameBytes) != 0 && ++mismatched <= 3)
                ADD_FAILURE() << name << ": frame " << n << " differs from ffmpeg's";
        }
        EXPECT_EQ(mismatched, 0) << name;
        if (name == "big.mp4") {
            EXPECT_TRUE(grew) << "the clip must hold samples above the input buffer";
        }
        EXPECT_EQ(mp4vDec_Release(&dec), 0);
        EXPECT_EQ(dec.inputBuffer, nullptr);
        EXPECT_EQ(mp4vDec_Release(nullptr), 0);
        DRS_SKMHandler_Finalize(&info);
    }
}

TEST(CodecTest, DecodingRefusesInputThatIsNotAStream) {
    DecodeParam dec{};
    ASSERT_EQ(mp4vDec_SetDecParam(&dec), 0);
    // A VOS header start then a VOP without any VOL: the codec takes nothing, the loop ends,
    // nothing is written.
    const unsigned char junk[] = {0, 0, 1, 0xB0, 0xF5, 0, 0, 1, 0xB6, 0x12, 0x34, 0x56, 0x78, 0x9A};
    // No reserve comes first, so this relies on mp4vDec_SetDecParam having already made an input
    // buffer that holds these 14 bytes.
    std::memcpy(dec.inputBuffer, junk, sizeof junk);
    dec.inputPos = dec.inputBuffer;
    dec.inputLeft = sizeof junk;
    // The return value is left unchecked on purpose. What matters is that the call returns, makes
    // no output buffer and does not report more input left than it was given.
    mp4vDec_Decoding(&dec);
    EXPECT_EQ(dec.outputBuffer, nullptr);
    EXPECT_LE(dec.inputLeft, int(sizeof junk));
    EXPECT_EQ(mp4vDec_Release(&dec), 0);
}

// Values stay as ffprobe's text. Empty strings mean its output could not be parsed, so the
// comparisons fail without a conversion throwing.
struct Probed {
    std::string width, height, frames;
};

Probed ProbeElementaryStream(const std::string& path) {
    // An elementary stream stores no frame count, so -count_frames makes ffprobe decode it and
    // count. The path is put in single quotes and must not contain one itself.
    auto out = testsupport::CommandOutput("ffprobe -v error -f m4v -count_frames -show_entries "
                                          "stream=width,height,nb_read_frames -of csv=p=0 '" + path + "'");
    Probed p;
    // For "176,144,30" and a newline, the commas are at 3 and 7, and the fields are cut as "176",
    // "144" and "30".
    size_t a = out.find(','), b = out.find(',', a + 1);
    if (a == std::string::npos || b == std::string::npos) return p;
    p.width = out.substr(0, a);
    p.height = out.substr(a + 1, b - a - 1);
    p.frames = out.substr(b + 1, out.find_first_of("\r\n") - b - 1);
    return p;
}

bool FfmpegDecodesCleanly(const std::string& path) {
    // Both runs are needed: ffmpeg can report decoding errors and still exit with 0, so the first
    // demands silence and the second a zero status.
    return testsupport::CommandOutput("ffmpeg -nostdin -v error -f m4v -i '" + path + "' -f null - 2>&1").empty() &&
           testsupport::RunCommand("ffmpeg -nostdin -v error -f m4v -i '" + path + "' -f null - 2>/dev/null") == 0;
}

TEST(CodecTest, EncoderEntryWritesStreamsFfmpegReads) {
    std::string yuv = mp4test::ClipPath("yuv");  // 30 frames of 176 x 144
    testsupport::ScratchDir dir;
    struct Case {
        int maxFrames;
        const char* frames;
    };
    // A limit above the 30 input frames stops at the end of the input; a limit of 12 stops early.
    for (Case c : {Case{9999, "30"}, Case{12, "12"}}) {
        std::string out = dir.Path("out" + std::to_string(c.maxFrames) + ".m4v");
        testing::internal::CaptureStdout();
        EXPECT_EQ(mp4vEnc(yuv.c_str(), out.c_str(), 176, 144, 15.0f, c.maxFrames, 256), 0);
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed.rfind("mp4v_encraw - raw mpeg4 bitstream encoder ", 0), 0u);
        EXPECT_NE(printed.find("Tot: enctime(ms) ="), std::string::npos);
        EXPECT_EQ(printed.find(": key="), std::string::npos);  // frames are logged at debug level
        Probed p = ProbeElementaryStream(out);
        EXPECT_EQ(p.width, "176");
        EXPECT_EQ(p.height, "144");
        EXPECT_EQ(p.frames, c.frames);
        EXPECT_TRUE(FfmpegDecodesCleanly(out));
    }
    // Without a size the pictures come as YUV in PGM frames, the size from their header.
    std::string pgm = mp4test::ClipPath("pgmyuv");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(mp4vEnc(pgm.c_str(), dir.Path("pgm.m4v").c_str(), 0, 0, 15.0f, 9999, 256), 0);
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    Probed p = ProbeElementaryStream(dir.Path("pgm.m4v"));
    EXPECT_EQ(p.width, "176");
    EXPECT_EQ(p.height, "144");
    EXPECT_EQ(p.frames, "9");

    // One stderr capture spans all the refused calls, so their messages are searched together at
    // the end and not matched to a single call.
    testing::internal::CaptureStderr();
    EXPECT_EQ(mp4vEnc(dir.Path("missing.yuv").c_str(), dir.Path("x.m4v").c_str(), 176, 144, 15.0f, 10, 256), -1);
    EXPECT_EQ(mp4vEnc(yuv.c_str(), dir.Path("x.m4v").c_str(), 176, 144, 0.0f, 10, 256), -1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(mp4vEnc(yuv.c_str(), dir.Path("no/such/dir.m4v").c_str(), 176, 144, 15.0f, 10, 256), -1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(mp4vEnc(yuv.c_str(), dir.Path("x.m4v").c_str(), 176, 144, 15.0f, 0, 256), -1);
    // Without a size the input must be YUV in PGM frames; raw bytes are refused.
    EXPECT_EQ(mp4vEnc(yuv.c_str(), dir.Path("x.m4v").c_str(), 0, 0, 15.0f, 10, 256), -1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error opening input file"), std::string::npos);
    EXPECT_NE(err.find("Error opening output file"), std::string::npos);
    EXPECT_NE(err.find("Wrong number of frames\n"), std::string::npos);
    EXPECT_NE(err.find("Trying to retreive width and height from PGM header\n"), std::string::npos);
    EXPECT_NE(err.find("Wrong input format, I want YUV encapsulated in PGM\n"), std::string::npos);
}

// Parameter blocks at their defaults for a 176 x 144 picture.
void Defaults176x144(InputParam* in, EncodeParam* enc) {
    // The init calls come first because they write the defaults, which would overwrite a size set
    // before them.
    mp4vEnc_InitInputParam(in);
    mp4vEnc_InitEncodeParam(enc);
    mp4vEnc_SetWidth(in, 176);
    mp4vEnc_SetHeight(in, 144);
}

TEST(CodecTest, EncoderWrapperEncodesPictureByPicture) {
    Bytes yuv = mp4test::Clip("yuv");
    const int frames = 10, frameBytes = 176 * 144 * 3 / 2;
    InputParam in;
    EncodeParam enc;
    Defaults176x144(&in, &enc);
    mp4vEnc_SetFrameRate(&in, 15.0f);
    // An increment of 0 asks for one derived from the frame rate, so the rate must be set first:
    // base 15 at 15 frames a second gives 1.
    mp4vEnc_SetFrameIncrement(&in, 0, 15);
    mp4vEnc_SetBitRate(&in, 128.0f);
    mp4vEnc_SetQuality(&in, 4);
    ASSERT_EQ(mp4vEnc_EncodeInit(&in, &enc), 0);
    ASSERT_EQ(enc.createResult, 0);
    Bytes stream;
    for (int n = 0; n < frames; ++n) {
        std::memcpy(enc.inBuffer, yuv.data() + n * frameBytes, frameBytes);
        ASSERT_EQ(mp4vEnc_Encode(&enc), 0) << n;
        if (n == 0) {
            EXPECT_EQ(enc.keyFrame, 2);
            EXPECT_EQ(enc.frameType, 1);
        }
        // Each picture's bytes start at the front of outBuffer, so they are appended before the
        // next call; lastLength is this picture's length, while totalBytes must equal the whole
        // stream.
        stream.insert(stream.end(), enc.outBuffer, enc.outBuffer + enc.lastLength);
    }
    EXPECT_EQ(enc.encodedFrames, frames);
    EXPECT_EQ(enc.totalBytes, int(stream.size()));
    mp4vEnc_ReleaseEnc(&enc);

    // The defaults ask for no bit rate: the encoder still runs.
    InputParam plain;
    EncodeParam plainEnc;
    Defaults176x144(&plain, &plainEnc);
    mp4vEnc_SetFrameIncrement(&plain, 1, 25);
    ASSERT_EQ(mp4vEnc_EncodeInit(&plain, &plainEnc), 0);
    std::memcpy(plainEnc.inBuffer, yuv.data(), frameBytes);
    EXPECT_EQ(mp4vEnc_Encode(&plainEnc), 0);
    EXPECT_GT(plainEnc.lastLength, 0);
    mp4vEnc_ReleaseEnc(&plainEnc);
    EXPECT_EQ(enc.inBuffer, nullptr);
    testsupport::ScratchDir dir;
    ASSERT_TRUE(testsupport::WriteFile(dir.Path("wrapper.m4v"), stream));
    Probed p = ProbeElementaryStream(dir.Path("wrapper.m4v"));
    EXPECT_EQ(p.width, "176");
    EXPECT_EQ(p.frames, std::to_string(frames));
    EXPECT_TRUE(FfmpegDecodesCleanly(dir.Path("wrapper.m4v")));
}

TEST(CodecTest, SetterCases) {
    InputParam in;
    mp4vEnc_InitInputParam(&in);
    EXPECT_FLOAT_EQ(in.inFrameRate, 25.0f);
    EXPECT_EQ(in.maxFrames, 9999);
    // The derived increment is base over rate: 30000 / 25 = 1200.
    EXPECT_EQ(mp4vEnc_SetFrameIncrement(&in, 0, 30000)->fIncrement, 1200);
    EXPECT_EQ(in.fBase, 30000);
    mp4vEnc_SetFrameRate(&in, 150.0f);
    // 15 / 150 would be 0.1, and the result is held at 1 at least. A nonzero increment, like the 7
    // below, is kept as given.
    EXPECT_EQ(mp4vEnc_SetFrameIncrement(&in, 0, 15)->fIncrement, 1);
    EXPECT_EQ(mp4vEnc_SetFrameIncrement(&in, 7, 15)->fIncrement, 7);
    EXPECT_EQ(mp4vEnc_SetBitRate(&in, 64.0f)->bitRate, 65536);

    struct Preset {
        int flags, preset, vop, motion;
    };
    // Values outside the presets go to the nearest end: 4096 becomes 6 and -3 becomes 0.
    for (Preset p : {Preset{0, 0, 0x0, 0x0}, Preset{3, 3, 0x6, 0x53}, Preset{5, 5, 0xE, 0x53},
                     Preset{4096, 6, 0x8E, 0xC53}, Preset{-3, 0, 0x0, 0x0}}) {
        InputParam q;
        mp4vEnc_InitInputParam(&q);
        mp4vEnc_SetChromaME(&q, p.flags);
        EXPECT_EQ(mp4vEnc_QualityPreset(&q), p.preset) << p.flags;
        // Starting at -1 shows that the call really writes both results, since preset 0 expects
        // zeros.
        int vop = -1, motion = -1;
        mp4vEnc_PresetFlags(mp4vEnc_QualityPreset(&q), &vop, &motion);
        EXPECT_EQ(vop, p.vop) << p.flags;
        EXPECT_EQ(motion, p.motion) << p.flags;
    }
    EncodeParam enc;
    EXPECT_EQ(mp4vEnc_InitEncodeParam(&enc)->profile, 244);
    EXPECT_EQ(mp4vEnc_SetProfile(&enc, 0)->profile, 0);

    // A width of 0 switches to PGM input and leaves no encoder to call; a frame count of 0
    // is refused.
    testing::internal::CaptureStderr();
    mp4vEnc_InitEncodeParam(&enc);
    // No width was ever set on this block, so it still has the default of 0. Init returns 0 even
    // though no encoder was created; a caller must look at createResult as well before encoding.
    EXPECT_EQ(mp4vEnc_EncodeInit(&in, &enc), 0);
    EXPECT_NE(enc.createResult, 0);
    EXPECT_EQ(mp4vEnc_Encode(&enc), -1);
    mp4vEnc_ReleaseEnc(&enc);
    // The size is now valid, so the frame count is the only reason left for the refusal.
    in.maxFrames = 0;
    mp4vEnc_SetWidth(&in, 176);
    mp4vEnc_SetHeight(&in, 144);
    EXPECT_EQ(mp4vEnc_EncodeInit(&in, &enc), -1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Trying to retreive width and height from PGM header\n"), std::string::npos);
    EXPECT_NE(err.find("Wrong number of frames\n"), std::string::npos);
}

}  // namespace

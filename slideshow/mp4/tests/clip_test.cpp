// The movie-clip interface as the content engine drives it: one decode call per picture,
// each bitmap within 2 of ffmpeg's RGB picture (top row last),
// wrapping to frame 0 after the last; clips without MPEG-4 video, damaged clips, stale
// handles and files by path.
#include <mp4/krv_mp4.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "clips.h"

namespace {

using mp4test::Bytes;

// Pixels of the bitmap (bottom-up rows, 0xAARRGGBB) that are not opaque or differ by more
// than 2 in a channel from ffmpeg's RGB picture (top row first).
int Mismatches(CKrvGrpBitmap& bmp, const Bytes& rgb, size_t frame) {
    int w = bmp.GetWidth(), h = bmp.GetHeight(), bad = 0;
    const unsigned char* p = rgb.data() + frame * size_t(w) * h * 3;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, p += 3) {
            unsigned int px = bmp.GetBuffer()[size_t(h - 1 - y) * w + x];
            int channels[3] = {int(px >> 16 & 0xFF), int(px >> 8 & 0xFF), int(px & 0xFF)};
            bool near = (px >> 24) == 0xFF;
            for (int c = 0; c < 3; ++c) near = near && std::abs(channels[c] - p[c]) <= 2;
            bad += !near;
        }
    return bad;
}

TEST(ClipTest, EveryPictureIsFfmpegsColoursAndTheClipWraps) {
    std::vector<std::string> clips = mp4test::Mpeg4Clips();
    // Colour bars, and a stream whose decoder holds each reference picture back.
    for (const char* more : {"big.mp4", "bars.mp4", "mpeg4_bf.mp4"}) clips.push_back(more);
    for (const std::string& name : clips) {
        Bytes bytes = mp4test::Clip(name);
        auto probe = mp4test::Probe(mp4test::ClipPath(name));
        int rate = 0, count = 0, width = 0, height = 0;
        int handle = Krv_ImportMp4Init(bytes.data(), int(bytes.size()), &rate, &count, &width, &height);
        ASSERT_GT(handle, 0) << name;
        EXPECT_EQ(std::to_string(width), probe["streams.stream.0.width"]) << name;
        EXPECT_EQ(std::to_string(height), probe["streams.stream.0.height"]) << name;
        EXPECT_EQ(std::to_string(count), probe["streams.stream.0.nb_frames"]) << name;
        EXPECT_EQ(rate, name == "big.mp4" ? 50 : 150) << name;
        Bytes rgb = mp4test::DecodedRgb(name);
        ASSERT_EQ(rgb.size(), size_t(width) * height * 3 * count);

        CKrvGrpBitmap bmp;  // of another size: re-created at the clip's
        ASSERT_EQ(bmp.Create(8, 8, 32), 0);
        for (int n = 0; n <= count; ++n) {
            // The same time on every call: the pictures still come one after another.
            ASSERT_EQ(Krv_ImportMp4Decode(handle, bytes.data(), int(bytes.size()), 0, &bmp), kClipOk) << name;
            ASSERT_EQ(bmp.GetWidth(), width);
            ASSERT_EQ(bmp.GetHeight(), height);
            EXPECT_EQ(Mismatches(bmp, rgb, n % count), 0) << name << " picture " << n;
        }
        EXPECT_EQ(Krv_Mp4DestroyDecode(handle), kClipOk);
    }
}

TEST(ClipTest, ClipsWithoutMpeg4VideoOpenAndAreRefused) {
    for (const char* name : {"h263.3gp", "avc.mp4", "audio.3gp"}) {
        Bytes bytes = mp4test::Clip(name);
        auto probe = mp4test::Probe(mp4test::ClipPath(name));
        bool video = probe["streams.stream.0.codec_type"] == "video";
        int rate = -1, count = -1, width = -1, height = -1;
        int handle = Krv_ImportMp4Init(bytes.data(), int(bytes.size()), &rate, &count, &width, &height);
        ASSERT_GT(handle, 0) << name;
        EXPECT_EQ(width, video ? 176 : 0) << name;
        EXPECT_EQ(height, video ? 144 : 0) << name;
        EXPECT_EQ(count, video ? 150 : 0) << name;
        EXPECT_EQ(rate, video ? 150 : 0) << name;
        CKrvGrpBitmap bmp;
        ASSERT_EQ(bmp.Create(4, 4, 32), 0);
        bmp.Clear(0x12345678);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Krv_ImportMp4Decode(handle, bytes.data(), int(bytes.size()), 0, &bmp), kClipRefused);
        EXPECT_EQ(bmp.GetWidth(), 4);
        EXPECT_EQ(bmp.GetPixel(0), 0x12345678u);
        EXPECT_EQ(Krv_Mp4DestroyDecode(handle), kClipOk);
    }
}

TEST(ClipTest, BytesWithoutMediaDataAreNotAClip) {
    Bytes bytes = mp4test::Clip("xvid.mp4");
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(&bytes[i], "mdat", 4) == 0) std::memcpy(&bytes[i], "junk", 4);
    int rate, count, width, height;
    EXPECT_EQ(Krv_ImportMp4Init(bytes.data(), int(bytes.size()), &rate, &count, &width, &height), -1);
    Bytes noise(5000, 0x5A);
    EXPECT_EQ(Krv_ImportMp4Init(noise.data(), int(noise.size()), &rate, &count, &width, &height), -1);
    EXPECT_EQ(Krv_ImportMp4Init(nullptr, 100, &rate, &count, &width, &height), -1);
    EXPECT_EQ(Krv_ImportMp4Init(noise.data(), 0, &rate, &count, &width, &height), -1);
}

TEST(ClipTest, UnknownAndClosedHandlesAreRefused) {
    CKrvGrpBitmap bmp;
    EXPECT_EQ(Krv_ImportMp4Decode(0, nullptr, 0, 0, &bmp), kClipRefused);
    EXPECT_EQ(Krv_ImportMp4Decode(-4, nullptr, 0, 0, &bmp), kClipRefused);
    EXPECT_EQ(Krv_ImportMp4Decode(987654, nullptr, 0, 0, &bmp), kClipRefused);
    EXPECT_EQ(Krv_Mp4DestroyDecode(987654), kClipRefused);
    Bytes bytes = mp4test::Clip("xvid.mp4");
    int rate, count, width, height;
    int handle = Krv_ImportMp4Init(bytes.data(), int(bytes.size()), &rate, &count, &width, &height);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(Krv_ImportMp4Decode(handle, bytes.data(), int(bytes.size()), 0, nullptr), kClipRefused);
    EXPECT_EQ(Krv_Mp4DestroyDecode(handle), kClipOk);
    EXPECT_EQ(Krv_ImportMp4Decode(handle, bytes.data(), int(bytes.size()), 0, &bmp), kClipRefused);
    EXPECT_EQ(Krv_Mp4DestroyDecode(handle), kClipRefused);
    // A new clip never takes the closed clip's handle.
    int next = Krv_ImportMp4Init(bytes.data(), int(bytes.size()), &rate, &count, &width, &height);
    EXPECT_NE(next, handle);
    EXPECT_EQ(Krv_Mp4DestroyDecode(next), kClipOk);
}

TEST(ClipTest, DamagedClipsDecodeWhatIsLeft) {
    Bytes whole = mp4test::Clip("mpeg4_aac_fast.3gp");  // moov first: cuts keep the tables
    Bytes planes = mp4test::DecodedRgb("mpeg4_aac_fast.3gp");
    struct Damage {
        const char* name;
        size_t keep;       // bytes kept from the start
        size_t flipFrom;   // bytes flipped from here (0: none)
    };
    const Damage cases[] = {{"cut in the middle", whole.size() / 2, 0},
                            {"cut near the end", whole.size() - 3, 0},
                            {"flipped media bytes", whole.size(), whole.size() / 3}};
    for (const Damage& d : cases) {
        Bytes bytes(whole.begin(), whole.begin() + d.keep);
        if (d.flipFrom)
            for (size_t i = d.flipFrom; i < d.flipFrom + 2000; ++i) bytes[i] ^= 0xA5;
        int rate, count, width, height;
        int handle = Krv_ImportMp4Init(bytes.data(), int(bytes.size()), &rate, &count, &width, &height);
        ASSERT_GT(handle, 0) << d.name;
        CKrvGrpBitmap bmp;
        int matching = 0;
        for (int n = 0; n < count; ++n) {
            ASSERT_EQ(Krv_ImportMp4Decode(handle, bytes.data(), int(bytes.size()), 0, &bmp), kClipOk) << d.name;
            if (n < 10) matching += Mismatches(bmp, planes, n) == 0;
        }
        // The first second lies before every damage.
        EXPECT_EQ(matching, 10) << d.name;
        Krv_Mp4DestroyDecode(handle);
    }
}

TEST(ClipTest, ASampleTheDecoderRefusesIsPassedOver) {
    Bytes bytes = mp4test::Clip("xvid.mp4");
    Bytes planes = mp4test::DecodedRgb("xvid.mp4");
    {
        MP4FileInfo info{};
        ASSERT_EQ(DRS_SKMHandler_MemRead_Init(&info, bytes.data(), bytes.size(), kMp4ModeMemory), kMp4Ok);
        uint32_t offset = 0, size = 0;
        DRS_SKMHandler_GetVideoFramePosInFile(&info, 5, &offset);
        DRS_SKMHandler_GetVideoFrameSize(&info, 5, &size);
        DRS_SKMHandler_Finalize(&info);
        ASSERT_GT(size, 8u);
        std::memset(bytes.data() + offset + 4, 0xFF, size - 4);
    }
    int rate, count, width, height;
    int handle = Krv_ImportMp4Init(bytes.data(), int(bytes.size()), &rate, &count, &width, &height);
    ASSERT_GT(handle, 0);
    CKrvGrpBitmap bmp;
    for (int n = 0; n <= count; ++n) {
        ASSERT_EQ(Krv_ImportMp4Decode(handle, bytes.data(), int(bytes.size()), 0, &bmp), kClipOk);
        if (n < 5) {
            EXPECT_EQ(Mismatches(bmp, planes, n), 0) << n;
        }
    }
    // The clip went on past the damaged sample and wrapped to its first picture.
    EXPECT_EQ(Mismatches(bmp, planes, 0), 0);
    Krv_Mp4DestroyDecode(handle);
}

TEST(ClipTest, FirstPictureOfAMovieFile) {
    Bytes planes = mp4test::DecodedRgb("xvid_aac.mp4");
    CKrvGrpBitmap bmp;
    std::string path = mp4test::ClipPath("xvid_aac.mp4");
    EXPECT_EQ(Krv_Mp4GetMoiveClipImageByFile(path.data(), 5000, &bmp), kClipOk);
    ASSERT_EQ(bmp.GetWidth(), 176);
    EXPECT_EQ(Mismatches(bmp, planes, 0), 0);
    std::string avc = mp4test::ClipPath("avc.mp4");
    EXPECT_EQ(Krv_Mp4GetMoiveClipImageByFile(avc.data(), 0, &bmp), kClipRefused);
    char missing[] = "/nonexistent/clip.mp4";
    EXPECT_EQ(Krv_Mp4GetMoiveClipImageByFile(missing, 0, &bmp), -1);

    Bytes bytes = mp4test::Clip("xvid_aac.mp4");
    MP4FileInfo info{};
    int vos = 0, frame = 0;
    EXPECT_EQ(OpenMem(bytes.data(), int(bytes.size()), &info, nullptr, &vos, &frame), kMp4Ok);
    EXPECT_GT(vos, 0);
    EXPECT_EQ(frame, 176 * 144 * 3 / 2);
    DRS_SKMHandler_Finalize(&info);
}

TEST(ClipTest, ColourConversionCases) {
    // Video range: luma 16 is black, 235 white; chroma 128 is grey. Red, green and blue of
    // BT.601 at full strength, as ffmpeg codes them.
    struct Case {
        unsigned char y, u, v;
        unsigned int pixel;
    };
    for (Case c : {Case{16, 128, 128, 0xFF000000u}, Case{235, 128, 128, 0xFFFFFFFFu}, Case{126, 128, 128, 0xFF808080u},
                   Case{0, 128, 128, 0xFF000000u}, Case{255, 128, 128, 0xFFFFFFFFu}, Case{81, 90, 240, 0xFFFF0000u},
                   Case{145, 54, 34, 0xFF00FF00u}, Case{41, 240, 110, 0xFF0000FFu}}) {
        unsigned char yuv[6] = {c.y, c.y, c.y, c.y, c.u, c.v};
        unsigned int out[4] = {};
        EXPECT_EQ(YUV_to_RGB32(yuv, out, 2, 2), 0);
        for (unsigned int p : out) {
            for (int shift : {0, 8, 16})
                EXPECT_NEAR(int(p >> shift & 0xFF), int(c.pixel >> shift & 0xFF), 1)
                    << int(c.y) << " " << int(c.u) << " " << int(c.v) << " channel " << shift;
            EXPECT_EQ(p >> 24, 0xFFu);
        }
    }
    // The picture's top row lands in the buffer's last row.
    unsigned char rows[2 * 4 + 2 + 2] = {235, 235, 16, 16, 16, 16, 16, 16, 128, 128, 128, 128};
    unsigned int out[8] = {};
    YUV_to_RGB32(rows, out, 2, 4);
    EXPECT_EQ(out[6], 0xFFFFFFFFu);
    EXPECT_EQ(out[0], 0xFF000000u);

    // Odd sizes with buffers of exactly the planes' size (a sanitizer sees any read past):
    // the last column and row take the chroma before them.
    for (auto [w, h] : {std::pair{3, 3}, std::pair{5, 1}, std::pair{1, 1}, std::pair{1, 4}, std::pair{7, 2}}) {
        size_t luma = size_t(w) * h, chroma = size_t(w / 2) * (h / 2);
        std::vector<unsigned char> yuv(luma + 2 * chroma, 128);
        for (size_t i = 0; i < luma; ++i) yuv[i] = 235;
        std::vector<unsigned int> pixels(luma);
        EXPECT_EQ(YUV_to_RGB32(yuv.data(), pixels.data(), w, h), 0);
        for (unsigned int p : pixels) EXPECT_EQ(p, 0xFFFFFFFFu) << w << "x" << h;
    }

    const unsigned short rgb16[] = {0xF800, 0x07E0, 0x001F};
    unsigned char rgb24[9] = {};
    RGB16_to_RGB24(rgb16, rgb24, 3, 1);
    EXPECT_EQ(Bytes(rgb24, rgb24 + 9), (Bytes{0x00, 0x00, 0xF8, 0xF8, 0x00, 0x00, 0x00, 0xF8, 0x00}));
}

}  // namespace

// H.264 parameter sets: hand-built sets of known shape, x264's sets against what ffprobe
// reads from the same streams, the Exp-Golomb codes and the start-code search, and sets
// that are cut short or announce impossible values.
#include <mp4/avc_sps.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "writer_support.h"

namespace {

using mp4test::Bytes;

// Writes a parameter set bit by bit, highest bit first. The writers return the object, so a set
// reads as a chain in syntax order; Done closes it.
class Bits {
public:
    Bits& U(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) Put((value >> i) & 1);
        return *this;
    }
    // Exp-Golomb: value + 1 in binary, led by one zero fewer than it has digits. 3 becomes 4,
    // binary 100, written 00100. The 64-bit sum keeps the largest 32-bit value from wrapping to 0.
    Bits& Ue(uint32_t value) {
        uint64_t v = static_cast<uint64_t>(value) + 1;
        int length = 0;
        while ((v >> length) > 1) ++length;
        U(0, length);
        for (int i = length; i >= 0; --i) Put((v >> i) & 1);
        return *this;
    }
    // Signed values alternate onto unsigned codes: 1 maps to 1, -1 to 2, 2 to 3 and -8 to 16.
    Bits& Se(int32_t value) { return Ue(value > 0 ? 2 * value - 1 : -2 * value); }
    // The NAL unit: the stop bit, then emulation prevention as a stream carries it.
    Bytes Done() {
        Put(1);
        while (bit_) Put(0);
        Bytes nal;
        int zeros = 0;
        for (uint8_t b : bytes_) {
            // Two zeros followed by a byte of 3 or less could look like a start code, so 00 00 01
            // is written as 00 00 03 01. The run restarts after the inserted byte.
            if (zeros >= 2 && b <= 3) {
                nal.push_back(3);
                zeros = 0;
            }
            nal.push_back(b);
            zeros = b == 0 ? zeros + 1 : 0;
        }
        return nal;
    }

private:
    void Put(uint32_t b) {
        // bit_ is the number of bits used in the last byte, and 0 means the next bit opens a new
        // one.
        if (bit_ == 0) bytes_.push_back(0);
        bytes_.back() |= b << (7 - bit_);
        bit_ = (bit_ + 1) & 7;
    }
    Bytes bytes_;
    int bit_ = 0;
};

// What BuildSet writes. The defaults describe a plain 320x240 set, and a test changes just the
// fields it is about.
struct SetShape {
    uint32_t profile = 66, level = 30;
    bool scaling = false;        // profile 100 with a scaling matrix
    uint32_t pocType = 0;
    // Width in macroblocks of 16 samples: 20 x 16 = 320. Height units are 16 lines for frame-only
    // sets and 32 otherwise.
    uint32_t widthMbs = 20, heightUnits = 15;
    bool frameMbsOnly = true;
    // Counted in 2 luma lines for frame-only sets and in 4 otherwise.
    uint32_t cropBottom = 0;
    int aspectIdc = -1;          // -1: no VUI
    uint32_t sarW = 0, sarH = 0;
    bool timing = false;
};

// Writes the fields in the order the H.264 syntax fixes. A reader has no markers to resynchronise
// on, so one field added or left out shifts the meaning of what follows.
Bytes BuildSet(const SetShape& s) {
    Bits b;
    b.U(0x67, 8).U(s.profile, 8).U(0xC0, 8).U(s.level, 8).Ue(0);
    if (s.profile == 100) {
        // Profile 100 carries extra fields here: 4:2:0 chroma, 8-bit luma and chroma, no transform
        // bypass, and the scaling-matrix flag.
        b.Ue(1).Ue(0).Ue(0).U(0, 1).U(s.scaling, 1);
        if (s.scaling) {
            // List 0: delta -8 makes the next scale 0, so the list ends after one value;
            // lists 1 to 7 absent.
            b.U(1, 1).Se(-8);
            for (int i = 1; i < 8; ++i) b.U(0, 1);
        }
    }
    b.Ue(0).Ue(s.pocType);
    if (s.pocType == 0) b.Ue(2);
    // Order count type 1 brings its own fields: a flag, two offsets, then a cycle of two reference
    // offsets. The values differ in size and sign so that a mix-up shows in the checks.
    if (s.pocType == 1) b.U(0, 1).Se(-3).Se(2).Ue(2).Se(5).Se(-7);
    b.Ue(1).U(0, 1).Ue(s.widthMbs - 1).Ue(s.heightUnits - 1).U(s.frameMbsOnly, 1);
    if (!s.frameMbsOnly) b.U(0, 1);
    b.U(1, 1);
    b.U(s.cropBottom != 0, 1);
    // Cropping is written left, right, top, bottom; the first three stay 0.
    if (s.cropBottom) b.Ue(0).Ue(0).Ue(0).Ue(s.cropBottom);
    b.U(s.aspectIdc >= 0 || s.timing, 1);
    if (s.aspectIdc >= 0 || s.timing) {
        b.U(s.aspectIdc >= 0, 1);
        if (s.aspectIdc >= 0) {
            b.U(s.aspectIdc, 8);
            // Index 255 means the ratio follows as two 16-bit numbers.
            if (s.aspectIdc == 255) b.U(s.sarW, 16).U(s.sarH, 16);
        }
        b.U(0, 1).U(0, 1).U(0, 1).U(s.timing, 1);
        // One unit per tick, a time scale of 30 and the fixed-rate flag, which the first test
        // reads back.
        if (s.timing) b.U(1, 32).U(30, 32).U(1, 1);
    }
    return b.Done();
}

int Parse(const Bytes& set, AVC_SPS* sps) {
    *sps = AVC_SPS{};
    // Reading starts at byte 1, behind the NAL header. The structure is cleared above, so fields a
    // refused set never reached compare as 0.
    uint32_t byteIndex = 1, bitIndex = 0;
    return readSeqInfo(set.data(), static_cast<uint32_t>(set.size()), &byteIndex, &bitIndex, sps);
}

TEST(AvcSpsTest, HandBuiltSetsGiveTheirPictureSizeAndAspect) {
    struct Case {
        const char* name;
        SetShape shape;
        int rc;
        uint32_t width, height, sarW, sarH;
    };
    SetShape baseline;
    SetShape p1080;
    // 120 x 16 = 1920 and 68 x 16 = 1088; cropping 4 units of 2 lines leaves 1080.
    p1080.widthMbs = 120, p1080.heightUnits = 68, p1080.cropBottom = 4;
    SetShape i1080 = p1080;
    // 34 units of 32 lines are again 1088, and 2 units of 4 lines come off. This checks that both
    // scales follow the frame-only flag.
    i1080.frameMbsOnly = false, i1080.heightUnits = 34, i1080.cropBottom = 2;
    SetShape scaling = baseline;
    scaling.profile = 100, scaling.scaling = true;
    SetShape poc1 = baseline;
    poc1.pocType = 1;
    SetShape poc3 = baseline;
    poc3.pocType = 3;
    SetShape sar255 = baseline;
    sar255.aspectIdc = 255, sar255.sarW = 4, sar255.sarH = 3, sar255.timing = true;
    SetShape sar14 = baseline;
    // Expected to leave the ratio 0:0, just as a set without one does, while index 13 below has to
    // give 160:99.
    sar14.aspectIdc = 14;
    SetShape sar13 = baseline;
    sar13.aspectIdc = 13;
    const Case cases[] = {
        {"baseline", baseline, 100, 320, 240, 0, 0},   {"1080p", p1080, 100, 1920, 1080, 0, 0},
        {"1080i", i1080, 100, 1920, 1080, 0, 0},       {"scaling list", scaling, 100, 320, 240, 0, 0},
        {"poc type 1", poc1, 100, 320, 240, 0, 0},     {"poc type 3", poc3, -1, 0, 0, 0, 0},
        {"sar 255", sar255, 100, 320, 240, 4, 3},      {"sar 14", sar14, 100, 320, 240, 0, 0},
        {"sar 13", sar13, 100, 320, 240, 160, 99},
    };
    for (const Case& c : cases) {
        AVC_SPS sps;
        EXPECT_EQ(Parse(BuildSet(c.shape), &sps), c.rc) << c.name;
        EXPECT_EQ(sps.width, c.width) << c.name;
        EXPECT_EQ(sps.height, c.height) << c.name;
        EXPECT_EQ(sps.sar_width, c.sarW) << c.name;
        EXPECT_EQ(sps.sar_height, c.sarH) << c.name;
        if (c.rc == 100) {
            EXPECT_EQ(sps.profile_idc, c.shape.profile) << c.name;
            EXPECT_EQ(sps.level_idc, 30u) << c.name;
            EXPECT_EQ(sps.constraint_flags, 0xC0u) << c.name;
        }
    }
    AVC_SPS sps;
    ASSERT_EQ(Parse(BuildSet(poc1), &sps), 100);
    EXPECT_EQ(sps.offset_for_non_ref_pic, -3);
    EXPECT_EQ(sps.offset_for_top_to_bottom_field, 2);
    EXPECT_EQ(sps.num_ref_frames_in_pic_order_cnt_cycle, 2u);
    EXPECT_EQ(sps.offset_for_ref_frame[0], 5);
    EXPECT_EQ(sps.offset_for_ref_frame[1], -7);
    ASSERT_EQ(Parse(BuildSet(sar255), &sps), 100);
    EXPECT_EQ(sps.timing_info_present_flag, 1u);
    EXPECT_EQ(sps.time_scale, 30u);
    EXPECT_EQ(sps.fixed_frame_rate_flag, 1u);
}

TEST(AvcSpsTest, X264SetsMatchFfprobe) {
    for (const char* name : {"x264.h264", "x264_odd.h264", "x264_interlaced.h264", "x264_high.h264"}) {
        Bytes stream = mp4test::Clip(name);
        uint32_t start = 0, size = 0;
        FindAVCStartPos(stream.data(), static_cast<uint32_t>(stream.size()), &start, &size);
        ASSERT_GT(size, 0u) << name;
        // The low five bits of the first byte are the NAL type; 7 is a sequence parameter set.
        ASSERT_EQ(stream[start] & 0x1F, 7) << name;
        Bytes set(stream.begin() + start, stream.begin() + start + size);
        AVC_SPS sps;
        ASSERT_EQ(Parse(set, &sps), 100) << name;
        auto probe = mp4test::Probe(mp4test::ClipPath(name));
        EXPECT_EQ(std::to_string(sps.width), probe["streams.stream.0.width"]) << name;
        EXPECT_EQ(std::to_string(sps.height), probe["streams.stream.0.height"]) << name;
        // A width of 0 means the set states no ratio, which is compared as ffprobe's 1:1.
        std::string sar = sps.sar_width ? std::to_string(sps.sar_width) + ":" + std::to_string(sps.sar_height) : "1:1";
        EXPECT_EQ(sar, probe["streams.stream.0.sample_aspect_ratio"]) << name;
    }
}

TEST(AvcSpsTest, ExpGolombCodes) {
    struct Case {
        Bytes bytes;
        // Bit to start from, counted from the top of the byte. 0xF0 from bit 3 reads a lone 1,
        // which is code 0, and stops at bit 4.
        uint32_t bitIndex;
        uint32_t ue;
        uint32_t endByte, endBit;
    };
    const Case cases[] = {
        {{0x80}, 0, 0, 0, 1},
        {{0x40}, 0, 1, 0, 3},
        {{0x60}, 0, 2, 0, 3},
        {{0x20}, 0, 3, 0, 5},
        // 7 leading zeros, the 1, suffix 0000101: 127 + 5, across the byte boundary.
        {{0x01, 0x0A}, 0, 132, 1, 7},
        {{0x00, 0x01, 0x00, 0x00}, 0, 32767, 3, 7},
        {{0xF0}, 3, 0, 0, 4},
    };
    for (const Case& c : cases) {
        uint32_t byteIndex = 0, bitIndex = c.bitIndex;
        EXPECT_EQ(avc_get_ue(c.bytes.data(), &byteIndex, &bitIndex), c.ue);
        EXPECT_EQ(byteIndex, c.endByte);
        EXPECT_EQ(bitIndex, c.endBit);
    }
    const Bytes signedCodes = {0x4C};  // 010 011 -> 1, -1
    uint32_t byteIndex = 0, bitIndex = 0;
    // The position carries over from this call, so the second one starts at bit 3.
    EXPECT_EQ(avc_get_se(signedCodes.data(), &byteIndex, &bitIndex), 1);
    EXPECT_EQ(avc_get_se(signedCodes.data(), &byteIndex, &bitIndex), -1);
}

TEST(AvcSpsTest, StartCodeSearch) {
    const Bytes units = {0, 0, 0, 1, 0x67, 1, 2, 0, 0, 1, 0x68, 3, 0, 0, 0, 1, 0x65};
    // Non-zero beforehand, so a result of 0 further down has to have been written by the search.
    uint32_t start = 9, size = 9;
    FindAVCStartPos(units.data(), static_cast<uint32_t>(units.size()), &start, &size);
    EXPECT_EQ(start, 4u);
    EXPECT_EQ(size, 3u);  // up to the 00 00 01 of the second unit
    // Starts at the second unit. The next start code has three zeros, and the size of 2 shows that
    // its first zero is not counted in the unit.
    FindAVCStartPos(units.data() + 7, static_cast<uint32_t>(units.size() - 7), &start, &size);
    EXPECT_EQ(start, 3u);
    EXPECT_EQ(size, 2u);
    // The last unit has no start code behind it and runs to the end of the data.
    FindAVCStartPos(units.data() + 12, 5, &start, &size);
    EXPECT_EQ(start, 4u);
    EXPECT_EQ(size, 1u);
    const Bytes none = {0, 0, 2, 0, 0};
    FindAVCStartPos(none.data(), static_cast<uint32_t>(none.size()), &start, &size);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(size, 0u);
    // Two bytes are too short to hold a start code.
    FindAVCStartPos(units.data(), 2, &start, &size);
    EXPECT_EQ(size, 0u);
}

// A set from a damaged stream must never be read past its end, nor write past the
// reference-offset table, nor claim a picture the 16-bit sample entry cannot hold.
TEST(AvcSpsTest, DamagedSetsAreRefusedWithoutReadingPastThem) {
    SetShape full;
    // Turns on the optional parts together, so that the cuts below fall inside each of them.
    full.profile = 100, full.scaling = true, full.aspectIdc = 255, full.sarW = 4, full.sarH = 3, full.timing = true;
    Bytes set = BuildSet(full);
    AVC_SPS sps;
    ASSERT_EQ(Parse(set, &sps), 100);
    // The shortest prefix is the NAL header alone; the longest lacks the last two bytes.
    for (size_t cut = 1; cut < set.size() - 1; ++cut) {
        // Each prefix in its own allocation, so a read past it is an ASan report.
        auto* prefix = static_cast<unsigned char*>(std::malloc(cut));
        std::copy(set.begin(), set.begin() + cut, prefix);
        uint32_t byteIndex = 1, bitIndex = 0;
        sps = AVC_SPS{};
        EXPECT_EQ(readSeqInfo(prefix, static_cast<uint32_t>(cut), &byteIndex, &bitIndex, &sps), -1) << cut;
        std::free(prefix);
    }

    // Order count type 1 announcing a cycle of 300 offsets, where the standard allows 255. The 300
    // values really follow, so the count itself is what must be refused.
    Bits many;
    many.U(0x67, 8).U(66, 8).U(0, 8).U(30, 8).Ue(0).Ue(0).Ue(1).U(0, 1).Se(0).Se(0).Ue(300);
    for (int i = 0; i < 300; ++i) many.Se(1);
    many.Ue(1).U(0, 1).Ue(19).Ue(14).U(1, 1).U(1, 1).U(0, 1).U(0, 1);
    EXPECT_EQ(Parse(many.Done(), &sps), -1);

    Bits wide;
    // Width code 4096 means 4,097 macroblocks. The limit is 65,535 samples, which 4,096
    // macroblocks (65,536) would already pass.
    wide.U(0x67, 8).U(66, 8).U(0, 8).U(30, 8).Ue(0).Ue(0).Ue(0).Ue(2).Ue(1).U(0, 1).Ue(4096).Ue(14).U(1, 1).U(1, 1)
        .U(0, 1).U(0, 1);
    EXPECT_EQ(Parse(wide.Done(), &sps), -1);  // 65,552 luma samples wide

    const Bytes zeros = {0x67, 66, 0, 30, 0, 0, 0, 0, 0, 0x80, 0xFF};  // 32 leading zeros
    EXPECT_EQ(Parse(zeros, &sps), -1);
}

}  // namespace

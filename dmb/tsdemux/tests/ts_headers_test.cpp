// Header records and parsers: field-id access by overload, the TS header and adaptation
// field, payload bounds, PES and SL headers, including headers whose lengths lie.
#include "ts_headers.h"

#include <gtest/gtest.h>

#include "ts_format.h"
#include "ts_writer.h"

namespace {

using dmb::TSDmxBase;
using dmbfix::Bytes;

TEST(FieldRecords, EachIdAnswersOnlyItsOwnOverload) {
    dmb::tsHeader ts;
    int v = 7;
    EXPECT_EQ(ts.set(11, 5), 0);  // not a field: ignored
    EXPECT_EQ(ts.get(11, v), 0);
    EXPECT_EQ(v, 7);
    dmb::tsHeader::AdaptationField af;
    EXPECT_EQ(af.set(21, 5), -5);  // the PCR base is 64-bit
    EXPECT_EQ(af.set(21, 5LL), 0);
    EXPECT_EQ(af.set(26, 1), -5);
    dmb::pesHeader pes;
    long long w = 0;
    EXPECT_EQ(pes.get(257, w), -18);
    EXPECT_EQ(pes.get(266, v), -18);
    unsigned char in[32], out[32] = {};
    for (int i = 0; i < 32; ++i) in[i] = static_cast<unsigned char>(i + 1);
    EXPECT_EQ(pes.set(267, in), 0);
    EXPECT_EQ(pes.get(267, out), 0);
    EXPECT_EQ(out[31], 32);
    dmb::slHeader sl;
    EXPECT_EQ(sl.set(1041, 9), -21);
    EXPECT_EQ(sl.set(1047, 9), -21);

    TSDmxBase section(dmb::kKindSection);
    EXPECT_EQ(section.SetTSHeaderFilter(1, 5LL), -16);  // TS header ids are 32-bit only
    EXPECT_EQ(section.SetSLConfigFilter(516, 1), -20);  // no SL record on a section base
    EXPECT_EQ(section.SetSLHeaderFilter(1025, 1), -21);
}

TEST(BitReading, MoreThan32BitsIsRefusedAndTimeStampsJoinTwoReads) {
    const uint8_t data[] = {0xFF, 0x00, 0xFF, 0x00, 0x80};
    dmb::BitReader in(data, sizeof data);
    EXPECT_EQ(TSDmxBase::DoGetBits(in, 33), -12);
    EXPECT_EQ(TSDmxBase::DoGetTimeStamp(in, 33), 0x1FE01FE01LL);
    EXPECT_FALSE(in.failed());
    EXPECT_EQ(TSDmxBase::DoGetBits(in, 8), 0);  // past the end
    EXPECT_TRUE(in.failed());
}

// Fields read a byte at a time equal the same fields read bit by bit, at every alignment,
// and a field that runs past the end keeps what is there, followed by zeros.
TEST(BitReading, FieldsOfEveryWidthAndAlignmentMatchBitByBitReads) {
    uint8_t data[9];
    uint32_t seed = 7;
    for (auto& b : data) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    auto bitAt = [&](size_t i) -> uint64_t { return i < 72 ? (data[i / 8] >> (7 - i % 8)) & 1 : 0; };
    for (size_t start = 0; start < 16; ++start) {
        for (int width = 1; width <= 32; ++width) {
            for (size_t pos = start; pos < 80; pos += static_cast<size_t>(width)) {
                dmb::BitReader in(data, sizeof data, pos);
                uint64_t want = 0;
                for (int i = 0; i < width; ++i) want = (want << 1) | bitAt(pos + i);
                ASSERT_EQ(in.bits(width), want) << start << " " << width << " " << pos;
                EXPECT_EQ(in.failed(), pos + width > 72);
                EXPECT_EQ(in.bitPos(), pos >= 72 ? pos : std::min<size_t>(pos + width, 72));
            }
        }
    }
}

TEST(TsHeader, FieldsAdaptationFieldAndPcr) {
    dmbfix::TsPacketizer w;
    w.pes(0x1ABC, Bytes(100, 0xAA), 0x123456789LL);
    TSDmxBase base(dmb::kKindSlVideo);
    const Bytes& p = w.data();
    ASSERT_GE(base.DoGetTSHeader(p.data(), 188), 4);
    int v = 0;
    long long pcr = 0;
    base.GetTSHeaderFilter(dmb::tsHeader::kPid, v);
    EXPECT_EQ(v, 0x1ABC);
    base.GetTSHeaderFilter(dmb::tsHeader::kUnitStart, v);
    EXPECT_EQ(v, 1);
    base.GetTSHeaderFilter(dmb::tsHeader::kAdaptationFieldControl, v);
    EXPECT_EQ(v, 3);
    base.GetTSHeaderFilter(dmb::tsHeader::AdaptationField::kPcrFlag, v);
    EXPECT_EQ(v, 1);
    base.GetTSHeaderFilter(dmb::tsHeader::AdaptationField::kPcrBase, pcr);
    EXPECT_EQ(pcr, 0x123456789LL);
    int offset = 0;
    EXPECT_EQ(base.DoGetTSPayload(p.data(), 188, offset), 100);
    EXPECT_EQ(p[offset], 0xAA);
}

// A field cut short by its own length sets only what lies whole inside it; the rest keeps
// what the last packet that carried it said.
TEST(TsHeader, AdaptationFieldCutShortKeepsTheEarlierPcrAndCountdown) {
    auto packet = [](uint8_t afLength, uint8_t pcrByte, uint8_t countdown) {
        Bytes p(188, 0);
        p[0] = 0x47;
        p[3] = 0x30;
        p[4] = afLength;
        p[5] = 0x14;  // PCR and splicing point
        for (int i = 6; i < 12; ++i) p[i] = pcrByte;
        p[12] = countdown;
        return p;
    };
    struct Case {
        uint8_t afLength;
        bool pcr, countdown;
    } cases[] = {{1, false, false}, {6, false, false}, {7, true, false}, {8, true, true}};
    using A = dmb::tsHeader::AdaptationField;
    for (const Case& c : cases) {
        TSDmxBase base(dmb::kKindPesRaw);
        ASSERT_GT(base.DoGetTSHeader(packet(183, 0x00, 0x05).data(), 188), 0);
        ASSERT_GT(base.DoGetTSHeader(packet(c.afLength, 0xFF, 0xFE).data(), 188), 0);
        long long pcr = -1;
        int ext = -1, countdown = 0, flag = 0;
        base.GetTSHeaderFilter(A::kPcrBase, pcr);
        base.GetTSHeaderFilter(A::kPcrExtension, ext);
        base.GetTSHeaderFilter(A::kSpliceCountdown, countdown);
        base.GetTSHeaderFilter(A::kSplicingPointFlag, flag);
        EXPECT_EQ(flag, 1);
        EXPECT_EQ(pcr, c.pcr ? 0x1FFFFFFFFLL : 0) << int(c.afLength);
        EXPECT_EQ(ext, c.pcr ? 0x1FF : 0) << int(c.afLength);
        EXPECT_EQ(countdown, c.countdown ? -2 : 5) << int(c.afLength);
    }
}

TEST(TsHeader, PayloadFollowsAdaptationFieldControlAndNeverLeavesThePacket) {
    struct Case {
        uint8_t byte3;
        uint8_t afLength;
        int payload;
        int offset;
    } cases[] = {
        {0x10, 0, 184, 4},   // payload only
        {0x20, 183, 0, 0},   // adaptation field only
        {0x30, 0, 183, 5},   // both, empty field
        {0x30, 183, 0, 188}, // both, field fills the packet
        {0x30, 184, -17, 0}, // field longer than the packet
        {0x30, 255, -17, 0},
        {0x00, 0, -17, 0},   // reserved control value
    };
    for (const Case& c : cases) {
        Bytes p(188, 0);
        p[0] = 0x47;
        p[3] = c.byte3;
        p[4] = c.afLength;
        p[5] = 0xFF;  // every flag set: their fields must stay inside the field's length
        TSDmxBase base(dmb::kKindPesRaw);
        ASSERT_GT(base.DoGetTSHeader(p.data(), 188), 0);
        int offset = 0;
        EXPECT_EQ(base.DoGetTSPayload(p.data(), 188, offset), c.payload) << int(c.afLength);
        if (c.payload >= 0) {
            EXPECT_EQ(offset, c.offset);
        }
    }
    TSDmxBase base(dmb::kKindPesRaw);
    EXPECT_EQ(base.DoGetTSHeader(nullptr, 188), -16);
    const uint8_t shortPacket[] = {0x47, 0x00};
    EXPECT_EQ(base.DoGetTSHeader(shortPacket, 2), -16);
}

TEST(PesHeader, StartCodeHeaderLengthAndPts) {
    TSDmxBase base(dmb::kKindPesFirst);
    // Three zero bytes before the 0x01: a fixed header of 10 bytes, then 5 of PTS.
    Bytes pes = dmbfix::PesPacket(Bytes(20, 0x11), 0x1FFFFFFFFLL);
    pes.insert(pes.begin(), 0x00);
    EXPECT_EQ(base.DoGetPESHeader(pes.data(), static_cast<int>(pes.size())), 15);
    long long pts = 0;
    base.pes()->get(dmb::pesHeader::kPts, pts);
    EXPECT_EQ(pts, 0x1FFFFFFFFLL);

    // PTS_DTS_flags 3 leaves the PTS that was read before.
    Bytes both = dmbfix::PesPacket(Bytes(20, 0x11), 1000);
    both[7] = 0xC0;
    EXPECT_GT(base.DoGetPESHeader(both.data(), static_cast<int>(both.size())), 0);
    base.pes()->get(dmb::pesHeader::kPts, pts);
    EXPECT_EQ(pts, 0x1FFFFFFFFLL);

    const Bytes noStart = {0x00, 0x01, 0xFA, 0, 0, 0x80, 0, 0};
    EXPECT_EQ(base.DoGetPESHeader(noStart.data(), 8), -23);
    const Bytes other = {0x00, 0x00, 0x02, 0xFA, 0, 0, 0x80, 0, 0};
    EXPECT_EQ(base.DoGetPESHeader(other.data(), 9), -23);
    // A header-data length that points past the buffer.
    Bytes lying = dmbfix::PesPacket({}, 1000);
    lying[8] = 200;
    EXPECT_EQ(base.DoGetPESHeader(lying.data(), static_cast<int>(lying.size())), -18);
    EXPECT_EQ(base.DoGetPESHeader(lying.data(), 7), -18);
    TSDmxBase section(dmb::kKindSection);
    EXPECT_EQ(section.DoGetPESHeader(pes.data(), static_cast<int>(pes.size())), -19);
}

// The SL header of a rich configuration read back field by field.
TEST(SlHeader, EveryConfiguredFieldIsReadAndATruncatedHeaderFails) {
    dmbfix::SlSettings sl = dmbfix::DefaultMediaSl();
    sl.packetSeqNumLength = 5;
    sl.auSeqNumLength = 7;
    sl.auLength = 20;
    dmbfix::SlFields f;
    f.packetSeq = 21;
    f.auSeq = 100;
    f.randomAccess = true;
    f.hasCts = f.hasDts = true;
    f.dts = 0x100000000LL;
    f.cts = 0x1ABCDEF01LL;
    f.auLength = 777;
    const Bytes packet = dmbfix::SlPacket(sl, f, {0xEE});

    TSDmxBase base(dmb::kKindSl);
    dmb::slConfig& c = *base.sl_config();
    c.put(dmb::slConfig::kUseAccessUnitStart, 1);
    c.put(dmb::slConfig::kUseAccessUnitEnd, 1);
    c.put(dmb::slConfig::kUseRandomAccessPoint, 1);
    c.put(dmb::slConfig::kUseTimeStamps, 1);
    c.put(dmb::slConfig::kTimeStampLength, 33);
    c.put(dmb::slConfig::kPacketSeqNumLength, 5);
    c.put(dmb::slConfig::kAuSeqNumLength, 7);
    c.put(dmb::slConfig::kAuLength, 20);
    const int header = base.DoGetSLHeader(packet.data(), c, static_cast<int>(packet.size()));
    ASSERT_EQ(header, static_cast<int>(packet.size()) - 1);
    const dmb::slHeader& h = *base.sl_header();
    EXPECT_EQ(h.value(dmb::slHeader::kPacketSequenceNumber), 21);
    EXPECT_EQ(h.value(dmb::slHeader::kAuSequenceNumber), 100);
    EXPECT_EQ(h.value(dmb::slHeader::kRandomAccessPoint), 1);
    EXPECT_EQ(h.value(dmb::slHeader::kDecodingTimeStamp), 0x100000000LL);
    EXPECT_EQ(h.value(dmb::slHeader::kCompositionTimeStamp), 0x1ABCDEF01LL);
    EXPECT_EQ(h.value(dmb::slHeader::kAccessUnitLength), 777);
    EXPECT_EQ(base.DoGetSLHeader(packet.data(), c, header - 1), -21);
}

}  // namespace

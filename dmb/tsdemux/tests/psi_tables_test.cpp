// Table and descriptor parsers: CRC, programme limits, SL descriptor linking, expandable
// sizes, SL configurations, the object-descriptor chain and the BSAC AudioSpecificConfig.
#include <gtest/gtest.h>

#include <memory>

#include "fixtures.h"
#include "tdmb.h"
#include "ts_format.h"
#include "ts_writer.h"

namespace {

using TDMB = android::DMBBitstreamObject::TDMB;
using dmbfix::Bytes;

// The parsers take signed int lengths, so the tests can pass one byte less than a buffer holds, or
// -1.
int Len(const Bytes& b) { return static_cast<int>(b.size()); }

TEST(Pat, CrcGuardsTheSectionAndProgrammesStopAtSixteen) {
    // The capture must exist before the first parse: two refusals below return the same -1 and
    // only their log lines tell them apart.
    fixtures::LogCapture log;
    auto t = std::make_unique<TDMB>();
    std::vector<std::pair<uint16_t, uint16_t>> programs;
    // Programme i gets PID 0x100 + i, so the seventeenth would be 0x111, one entry past what the
    // table keeps.
    for (int i = 1; i <= 17; ++i) programs.push_back({static_cast<uint16_t>(i), static_cast<uint16_t>(0x100 + i)});
    Bytes pat = dmbfix::PatSection(programs);
    ASSERT_EQ(t->parsePAT(pat.data(), Len(pat)), 0);
    EXPECT_EQ(t->pat().number_of_programs, 16);
    // Index 15 is the sixteenth programme: 0x100 + 16 = 0x110. The surplus entry is dropped
    // without failing the section.
    EXPECT_EQ(t->pat().programs[15].PID, 0x110);
    EXPECT_EQ(t->pat().CRC_32, dmbfix::Crc32(pat.data(), pat.size() - 4));
    EXPECT_EQ(TDMB::sCheckCRC(pat.data(), Len(pat)), 0);
    // Byte 9 is the low byte of the first programme_number, after the 8-byte section header. The
    // bit stays flipped for the calls that follow.
    pat[9] ^= 0x01;
    EXPECT_EQ(t->parsePAT(pat.data(), Len(pat)), -1);
    EXPECT_TRUE(log.saw("parsePAT CRC error"));
    EXPECT_EQ(t->parsePAT(pat.data(), Len(pat) - 1), -1);
    EXPECT_TRUE(log.saw("parsePAT not enough data pat_length 3"));
    EXPECT_EQ(t->parsePAT(pat.data(), -1), -1);
}

TEST(Pmt, EntriesKeepTheirSlDescriptorOrNone) {
    auto t = std::make_unique<TDMB>();
    const Bytes other = {0x0A, 0x04, 'k', 'o', 'r', 0};  // a language descriptor first
    // With no programme descriptors, the stream entries start right after the 12 fixed bytes,
    // which the offsets further down depend on.
    const Bytes pmt = dmbfix::PmtSection(1, 0x113, {}, {
        {0x12, 0x113, dmbfix::SlDescriptor(3)},
        {0x12, 0x114, other},
    });
    ASSERT_EQ(t->parsePMT(pmt.data(), Len(pmt)), 0);
    ASSERT_EQ(t->pmt().number_of_streams, 2);
    EXPECT_EQ(t->pmt().PCR_PID, 0x113);
    EXPECT_EQ(t->pmt().streams[0].sl.ES_ID, 3);
    EXPECT_EQ(t->pmt().streams[1].sl.tag, 0x0A);
    // ES_ID -1 marks a stream without an SL descriptor; the tag still shows which descriptor was
    // found, and ES_info keeps its raw bytes.
    EXPECT_EQ(t->pmt().streams[1].sl.ES_ID, -1);
    EXPECT_EQ(t->pmt().streams[1].ES_info, other);
    Bytes bad = pmt;
    bad[bad.size() - 1] ^= 0xFF;
    EXPECT_EQ(t->parsePMT(bad.data(), Len(bad)), -1);
    // An ES_info_length pointing past the section, with the CRC made right again.
    Bytes lying(pmt.begin(), pmt.end() - 4);
    // Type and PID take the entry's first three bytes, then come four reserved bits and a 12-bit
    // ES_info_length, here 0xFFF = 4,095.
    lying[12 + 3] = 0xF0 | 0x0F;
    lying[12 + 4] = 0xFF;
    uint32_t crc = dmbfix::Crc32(lying.data(), lying.size());
    // The CRC goes out most significant byte first. With a valid CRC, the refusal has to come from
    // the length and not from the checksum.
    for (int i = 3; i >= 0; --i) lying.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    EXPECT_EQ(t->parsePMT(lying.data(), Len(lying)), -1);
}

TEST(Descriptors, ExpandableSizeAndDeclaredSizesThatOverrun) {
    auto t = std::make_unique<TDMB>();
    android::_DECODER_SPECIFIC_INFO_ dsi;
    // Each size byte carries seven bits and a top bit meaning "more follows": 0x80, 0x80, 0x0A
    // gives 10. Tag, three size bytes and ten data bytes make the 14 returned.
    const Bytes longSize = {0x05, 0x80, 0x80, 0x0A, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(TDMB::parseDecoderSpecificInfo(longSize.data(), dsi, Len(longSize)), 14);
    EXPECT_EQ(dsi.size, 10);
    EXPECT_EQ(TDMB::parseDecoderSpecificInfo(longSize.data(), dsi, 13), -1);
    // The size decodes to 1 and its data byte is present, so only the fifth size byte can cause
    // the refusal.
    const Bytes fiveSizeBytes = {0x05, 0x80, 0x80, 0x80, 0x80, 0x01, 0};
    EXPECT_EQ(TDMB::parseDecoderSpecificInfo(fiveSizeBytes.data(), dsi, Len(fiveSizeBytes)), -1);
    const Bytes wrongTag = {0x04, 0x00};
    EXPECT_EQ(TDMB::parseDecoderSpecificInfo(wrongTag.data(), dsi, 2), -1);

    // An ES descriptor whose fixed fields run past its declared size.
    android::_ES_DESCRIPTOR_ es;
    // The two declared bytes hold just the ES_ID; the flags byte that must follow it is outside
    // the descriptor.
    const Bytes shortEs = {0x03, 0x02, 0x00, 0x05};
    EXPECT_EQ(t->parseESDescriptor(shortEs.data(), es, Len(shortEs)), -1);
    // An IOD descriptor whose length claims more than the programme info holds.
    android::_IOD_DESCRIPTOR_ iod;
    // The length byte 0x40 claims 64 bytes where four follow.
    const Bytes shortIod = {0x1D, 0x40, 0x10, 0x01, 0x02, 0x00};
    EXPECT_EQ(t->parseIODDescriptor(shortIod.data(), iod, Len(shortIod)), -1);
}

TEST(Descriptors, SlConfigPredefinedOtherThanZeroKeepsTheRecord) {
    android::_SL_CONFIG_DESCRIPTOR_ c = {};
    // Values set beforehand show whether the parser touches them: a predefined value of 1 carries
    // no further fields, so both must survive the call.
    c.useTimeStampsFlag = 1;
    c.timeStampLength = 33;
    const Bytes predefined1 = {0x06, 0x01, 0x01};
    EXPECT_EQ(TDMB::parseSLConfigDescriptor(predefined1.data(), c, 3), 3);
    EXPECT_EQ(c.predefined, 1);
    EXPECT_EQ(c.useTimeStampsFlag, 1);
    EXPECT_EQ(c.timeStampLength, 33);
    const Bytes full = dmbfix::SlConfigDescriptor(dmbfix::DefaultMediaSl());
    // The full form overwrites the same record, and the return value is the number of bytes
    // consumed.
    EXPECT_EQ(TDMB::parseSLConfigDescriptor(full.data(), c, Len(full)), Len(full));
    EXPECT_EQ(c.useRandomAccessPointFlag, 1);
    EXPECT_EQ(c.timeStampResolution, 90000u);
    EXPECT_EQ(TDMB::parseSLConfigDescriptor(full.data(), c, Len(full) - 1), -1);
}

// The OD section of a recording through section, SL packet and OD update, as discovery
// reads it; an unknown sub-descriptor inside an ES descriptor is stepped over.
TEST(Descriptors, ObjectDescriptorChainOfARecording) {
    auto t = std::make_unique<TDMB>();
    dmbfix::RecordingPlan plan = fixtures::Plan(1);
    plan.odSl.packetSeqNumLength = 5;  // a header that does not end on a byte boundary
    const Bytes section = dmbfix::MakeOdSectionForRecording(plan);
    ASSERT_EQ(t->parseISO14496Section(section.data(), Len(section)), 0);
    Bytes slc = dmbfix::SlConfigDescriptor(plan.odSl);
    android::_SL_CONFIG_DESCRIPTOR_ odSl = {};
    ASSERT_GT(TDMB::parseSLConfigDescriptor(slc.data(), odSl, Len(slc)), 0);
    // The SL packet lies between the 8-byte section header and the 4-byte CRC.
    Bytes sectionPayload(section.begin() + 8, section.end() - 4);
    android::_SL_PACKET_ packet;
    // The SL configuration decides the header's length, so it has to be parsed first. A return
    // equal to the input length means header and payload used up the whole section body.
    ASSERT_EQ(TDMB::parseSLPacket(sectionPayload.data(), odSl, packet, Len(sectionPayload)),
              Len(sectionPayload));
    android::_OBJECT_DESCRIPTOR_UPDATE_ update;
    ASSERT_GT(t->parseObjectDescriptorUpdate(packet.payload.data(), update, packet.payload_length), 0);
    ASSERT_EQ(update.numObjectDescriptors, 2);
    EXPECT_EQ(update.od[0].es[0].ES_ID, dmbfix::kVideoEsId);
    EXPECT_EQ(update.od[0].es[0].decoderConfig.objectTypeIndication, 0x21);
    EXPECT_EQ(update.od[1].es[0].decoderConfig.dsi[0].data, plan.audioConfig);
    EXPECT_EQ(update.od[1].es[0].slConfig.timeStampLength, 33);
    // The bitrate is read from the object itself, after both elementary streams have gone through
    // it, and is their sum.
    EXPECT_EQ(t->iTSBitrateValue(), plan.videoBitrate + plan.audioBitrate);

    // A language descriptor (tag 0x0A) between the decoder and SL configurations.
    Bytes dcd = dmbfix::DecoderConfigDescriptor(0x40, 5, 1000, {0xB1, 0x90, 0x50});
    // ES_ID 7, then a zero flags byte: no optional fields, so the sub-descriptors start at the
    // fourth byte.
    Bytes body = {0x00, 0x07, 0x00};
    body.reserve(128);  // keeps g++ 12 from a false array-bounds warning on the inserts
    body.insert(body.end(), dcd.begin(), dcd.end());
    const Bytes lang = dmbfix::Descriptor(0x0A, {'k', 'o', 'r'});
    body.insert(body.end(), lang.begin(), lang.end());
    const Bytes sl = dmbfix::SlConfigDescriptor(dmbfix::DefaultMediaSl());
    body.insert(body.end(), sl.begin(), sl.end());
    const Bytes es = dmbfix::Descriptor(0x03, body);
    android::_ES_DESCRIPTOR_ rec;
    EXPECT_EQ(t->parseESDescriptor(es.data(), rec, Len(es)), Len(es));
    EXPECT_EQ(rec.ES_ID, 7);
    // This flag comes from the descriptor after the language one, so it shows that parsing resumed
    // at the right byte.
    EXPECT_EQ(rec.slConfig.useTimeStampsFlag, 1);
}

TEST(AudioSpecificConfig, BsacRatesAndFrameDurations) {
    // The bits are 5 for the object type, 4 for the frequency index, 4 for the channels, 3 flags,
    // then 5 for the subframe count. 0xB1 0x98 0x50 reads 10110 = 22, 0011 = 3, 0011, 000, 01010 =
    // 10.
    struct Case {
        Bytes bytes;
        // third is the subframe count. duration is one frame in 90 kHz ticks, cut to whole
        // milliseconds first: 1,024,000 / 48,000 = 21 ms, times 90 = 1,890. With a single subframe
        // it is expected to be 0.
        int result, rate, third, duration;
    } cases[] = {
        {{0xB1, 0x98, 0x50}, 0, 48000, 10, 1890},  // index 3
        {{0xB2, 0x10, 0x50}, 0, 44100, 10, 2070},  // index 4: 1,024,000 / 44,100 = 23
        {{0xB2, 0x90, 0x50}, 0, 48000, 10, 1890},  // index 5 reads as 48 kHz here
        {{0xB3, 0x10, 0x50}, 0, 24000, 10, 3780},  // index 6
        {{0xB1, 0x9C, 0x50}, 0, 48000, 10, 1800},  // 960-sample frames
        {{0xB1, 0x98, 0x54}, 0, 48000, 10, 1890},  // a layer_length bit is not the flag
        {{0xB1, 0x98, 0x08}, 0, 48000, 1, 0},
        {{0xB1, 0x98, 0x00}, -1, 0, 0, 0},         // no subframes
        {{0x11, 0x90, 0x50}, -1, 0, 0, 0},         // AAC LC
        {{0xB7, 0x98, 0x50}, -1, 0, 0, 0},         // explicit frequency (index 15)
        {{0xB1, 0x98}, -1, 0, 0, 0},               // truncated
    };
    for (const Case& c : cases) {
        // Fresh zeros for each row keep an earlier row's results from satisfying a later one.
        int type = 0, rate = 0, third = 0, duration = 0;
        EXPECT_EQ(TDMB::parseAudioDecoderSpecificInfo(c.bytes.data(), Len(c.bytes), &type, &rate,
                                                      &third, &duration),
                  c.result);
        // For refused rows the outputs are not compared; the zeros in the table are fillers.
        if (c.result == 0) {
            EXPECT_EQ(type, 22);
            EXPECT_EQ(rate, c.rate);
            EXPECT_EQ(third, c.third);
            EXPECT_EQ(duration, c.duration);
        }
    }
    // The length is plausible, so the null data pointer must be caught before a byte is read or an
    // output, null here too, is written.
    EXPECT_EQ(TDMB::parseAudioDecoderSpecificInfo(nullptr, 3, nullptr, nullptr, nullptr, nullptr), -1);
}

}  // namespace

// Channel management, section assembly and PES assembly of the demultiplexer, with the
// events it reports for broken counters, damaged packets and empty payloads.
#include "ts_demuxer.h"

#include <gtest/gtest.h>

#include "ts_format.h"
#include "ts_writer.h"

namespace {

using dmbfix::Bytes;

struct Event {
    int kind;
    Bytes data;
    long long time;
};

struct Sink {
    std::vector<Event> events;
    static void Callback(void* user, unsigned int, int kind, unsigned char* data, int length,
                         long long time) {
        static_cast<Sink*>(user)->events.push_back(
            {kind, data ? Bytes(data, data + length) : Bytes(), time});
    }
    std::vector<int> kinds() const {
        std::vector<int> k;
        for (const auto& e : events) k.push_back(e.kind);
        return k;
    }
};

unsigned int Open(dmb::TSDemuxer& d, int kind, uint32_t pid, Sink& sink,
                  const dmb::_slFilter* sl = nullptr) {
    unsigned int id = 0;
    EXPECT_EQ(d.open_channel(kind, id), 0);
    const dmb::_tsFilter f = {pid, 0, 0, 0};
    EXPECT_EQ(d.set_channel(id, &f, sl, &sink, &Sink::Callback), 0);
    EXPECT_EQ(d.start_channel(id), 0);
    return id;
}

void Feed(dmb::TSDemuxer& d, const Bytes& packets) {
    for (size_t off = 0; off + 188 <= packets.size(); off += 188) d.feed(packets.data() + off, 188);
}

TEST(Demuxer, ChannelLifecycleAndItsRefusals) {
    dmb::TSDemuxer d;
    unsigned int a = 0, b = 0, c = 99;
    EXPECT_EQ(d.open_channel(4095, c), -2);
    EXPECT_EQ(c, 0u);
    ASSERT_EQ(d.open_channel(dmb::kKindSection, a), 0);
    ASSERT_EQ(d.open_channel(dmb::kKindSlVideo, b), 0);
    EXPECT_NE(a, b);
    c = 99;
    EXPECT_EQ(d.open_channel(dmb::kKindSection, c), -1);
    EXPECT_EQ(c, 0u);
    EXPECT_EQ(d.start_channel(a), 0);
    EXPECT_EQ(d.start_channel(a), -8);
    EXPECT_EQ(d.stop_channel(a), 0);
    EXPECT_EQ(d.stop_channel(a), -9);
    EXPECT_EQ(d.start_channel(0), -4);
    EXPECT_EQ(d.start_channel(12345), -2);
    EXPECT_EQ(d.set_channel(0, nullptr, nullptr, nullptr, nullptr), -4);
    EXPECT_EQ(d.feed(nullptr, 188), -3);
    EXPECT_EQ(d.close_channel(a), 0);
    EXPECT_EQ(d.open_channel(dmb::kKindSection, c), 0);  // the slot is free again
}

TEST(SectionAssembly, LongSectionIsDeliveredOnceWhenItsLastPacketArrives) {
    // A PMT of section_length 1,021: 1,024 bytes with its header, six packets.
    Bytes info(1024 - 12 - 4, 0x55);
    const Bytes pmt = dmbfix::PmtSection(1, 0x100, info, {});
    ASSERT_EQ(pmt.size(), 1024u);
    dmbfix::TsPacketizer w;
    w.section(0x20, pmt);
    w.section(0x20, dmbfix::PatSection({{1, 0x20}}));
    ASSERT_EQ(w.data().size(), 7u * 188);
    dmb::TSDemuxer d;
    Sink sink;
    Open(d, dmb::kKindSection, 0x20, sink);
    Feed(d, Bytes(w.data().begin(), w.data().begin() + 5 * 188));
    EXPECT_TRUE(sink.events.empty());
    Feed(d, Bytes(w.data().begin() + 5 * 188, w.data().end()));
    ASSERT_EQ(sink.events.size(), 2u);
    EXPECT_EQ(Bytes(sink.events[0].data.begin(), sink.events[0].data.begin() + 1024), pmt);
    EXPECT_EQ(sink.events[1].data.size(), 183u);  // the PAT with the stuffing that follows it
}

TEST(SectionAssembly, TailBeforeThePointerFieldEndsThePreviousSection) {
    const Bytes pat = dmbfix::PatSection({{1, 0x20}, {2, 0x21}});  // 20 bytes
    // Packet 1 starts the PAT in its last `head` bytes (with 1 or 2 the section_length is
    // not in this packet yet); packet 2 carries the rest before its pointer_field target,
    // where a second PAT starts.
    for (int head : {10, 2, 1}) {
        Bytes p1(188, 0xFF), p2(188, 0xFF);
        p1[0] = p2[0] = 0x47;
        p1[1] = p2[1] = 0x40;
        p1[2] = p2[2] = 0x00;
        p1[3] = 0x10;
        p2[3] = 0x11;
        p1[4] = static_cast<uint8_t>(184 - head - 1);
        std::copy(pat.begin(), pat.begin() + head, p1.begin() + 188 - head);
        const int tail = 20 - head;
        p2[4] = static_cast<uint8_t>(tail);
        std::copy(pat.begin() + head, pat.end(), p2.begin() + 5);
        std::copy(pat.begin(), pat.end(), p2.begin() + 5 + tail);
        dmb::TSDemuxer d;
        Sink sink;
        Open(d, dmb::kKindSection, 0, sink);
        Feed(d, p1);
        Feed(d, p2);
        ASSERT_EQ(sink.events.size(), 2u) << head;
        EXPECT_EQ(sink.events[0].data, pat) << head;
        EXPECT_EQ(Bytes(sink.events[1].data.begin(), sink.events[1].data.begin() + 20), pat);
    }
}

TEST(SectionAssembly, PointerFieldPastThePayloadAndOversizeSectionsAddNothing) {
    Bytes p(188, 0xFF);
    p[0] = 0x47;
    p[1] = 0x40;
    p[3] = 0x10;
    p[4] = 200;  // beyond the payload
    dmb::TSDemuxer d;
    Sink sink;
    Open(d, dmb::kKindSection, 0, sink);
    Feed(d, p);
    // section_length 4,093: longer than the 4,096-byte buffer holds once it is complete.
    Bytes big(4096 + 100, 0x00);
    big[0] = 0x02;
    big[1] = 0xBF;
    big[2] = 0xFD;
    dmbfix::TsPacketizer w;
    w.section(0, big);
    Feed(d, w.data());
    EXPECT_TRUE(sink.events.empty());
}

// The packets of count more video PES packets, one NAL unit each, SL packets as in a
// recording; the writer keeps counting across calls.
// With pcrBetween, PCR-only packets lie between the packets of each.
Bytes VideoPes(int count, dmbfix::TsPacketizer& w, size_t size = 400, bool pcrBetween = false) {
    const dmbfix::SlSettings sl = dmbfix::DefaultMediaSl();
    const size_t before = w.data().size();
    int first = 0;  // PES written so far
    for (size_t off = 0; off < before; off += 188) first += (w.data()[off + 1] & 0x40) != 0;
    for (int i = 0; i < count; ++i) {
        dmbfix::SlFields f;
        f.hasCts = true;
        f.cts = 90000 + (first + i) * 3600;
        Bytes payload = {0, 0, 0, 1};
        payload.resize(size, static_cast<uint8_t>(i));
        payload[4] = 0x65;
        w.pes(0x113, dmbfix::PesPacket(dmbfix::SlPacket(sl, f, payload), -1), -1, pcrBetween);
    }
    return Bytes(w.data().begin() + before, w.data().end());
}

dmb::_slFilter MediaFilter() {
    dmb::_slFilter sl = {};
    sl.useAccessUnitStartFlag = sl.useAccessUnitEndFlag = sl.useRandomAccessPointFlag = 1;
    sl.useTimeStampsFlag = 1;
    sl.timeStampLength = 33;
    sl.timeStampResolution = 90000;
    return sl;
}

TEST(PesAssembly, SlVideoDeliversEachUnitWithoutItsStartCodeWhenTheNextStarts) {
    dmbfix::TsPacketizer w;
    const Bytes ts = VideoPes(3, w);
    dmb::TSDemuxer d;
    Sink sink;
    const dmb::_slFilter sl = MediaFilter();
    Open(d, dmb::kKindSlVideo, 0x113, sink, &sl);
    Feed(d, ts);
    ASSERT_EQ(sink.events.size(), 2u);  // the third waits for a fourth unit start
    EXPECT_EQ(sink.events[0].kind, 0);
    EXPECT_EQ(sink.events[0].data.size(), 396u);
    EXPECT_EQ(sink.events[0].data[0], 0x65);
    EXPECT_EQ(sink.events[0].time, 90000);
    EXPECT_EQ(sink.events[1].time, 93600);
}

TEST(PesAssembly, CounterJumpDropsTheUnitAndReportsOnce) {
    dmbfix::TsPacketizer w;
    Bytes ts = VideoPes(3, w);  // 3 packets per PES: counters 0..8
    // Drop the second packet of the second PES (counter 4): counters 3, 5 follow.
    ts.erase(ts.begin() + 4 * 188, ts.begin() + 5 * 188);
    dmb::TSDemuxer d;
    Sink sink;
    const dmb::_slFilter sl = MediaFilter();
    Open(d, dmb::kKindSlVideo, 0x113, sink, &sl);
    Feed(d, ts);
    Feed(d, VideoPes(1, w));  // a further unit start delivers the third PES
    EXPECT_EQ(sink.kinds(), (std::vector<int>{0, 4, 0}));
    EXPECT_EQ(sink.events[2].time, 90000 + 2 * 3600);
}

// A lost packet costs the unit it belonged to, no more: the unit before it is whole by its
// PES_packet_length, and the packet that shows the break may start the next unit. PCR-only
// packets repeat the counter, as packets without payload must, and cost nothing.
TEST(PesAssembly, LossCostsOnlyTheUnitItHit) {
    struct Case {
        const char* what;
        int removed;  // packet index, -1: none
        bool pcrBetween;
        std::vector<int> kinds;
        std::vector<int> units;  // the units delivered, by index
    } cases[] = {
        {"start of the second unit lost", 3, false, {0, 4, 0, 0}, {0, 2, 3}},
        {"end of the second unit lost", 5, false, {0, 4, 0, 0}, {0, 2, 3}},
        {"PCR-only packets between the packets of each unit", -1, true, {0, 0, 0, 0}, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        dmbfix::TsPacketizer w;
        Bytes ts = VideoPes(5, w, 400, c.pcrBetween);  // 3 packets a unit
        if (c.removed >= 0) ts.erase(ts.begin() + c.removed * 188, ts.begin() + (c.removed + 1) * 188);
        dmb::TSDemuxer d;
        Sink sink;
        const dmb::_slFilter sl = MediaFilter();
        Open(d, dmb::kKindSlVideo, 0x113, sink, &sl);
        Feed(d, ts);
        EXPECT_EQ(sink.kinds(), c.kinds) << c.what;
        std::vector<int> units;
        for (const Event& e : sink.events)
            if (e.kind == 0) units.push_back(static_cast<int>((e.time - 90000) / 3600));
        EXPECT_EQ(units, c.units) << c.what;
    }
}

TEST(PesAssembly, DamagedAndAdaptationOnlyPacketsAndTheReportMask) {
    dmbfix::TsPacketizer w;
    Bytes ts = VideoPes(2, w);
    Bytes afOnly(188, 0xFF);
    afOnly[0] = 0x47;
    afOnly[1] = 0x01;
    afOnly[2] = 0x13;
    afOnly[3] = 0x20 | 6;
    afOnly[4] = 183;
    afOnly[5] = 0;
    Bytes damaged = afOnly;
    damaged[1] = 0x80 | 0x02;  // transport_error_indicator on another PID
    for (bool masked : {false, true}) {
        dmb::TSDemuxer d;
        Sink sink;
        const dmb::_slFilter sl = MediaFilter();
        unsigned int id = Open(d, dmb::kKindSlVideo, 0x113, sink, &sl);
        if (masked) {
            EXPECT_EQ(d.error(id, 63, false), 0);
        }
        Feed(d, Bytes(ts.begin(), ts.begin() + 6 * 188));
        Feed(d, afOnly);
        Feed(d, damaged);
        // The adaptation-only packet reports nothing and keeps the second unit, which the
        // damaged packet then delivers: all of its PES_packet_length bytes are in.
        if (masked)
            EXPECT_EQ(sink.kinds(), (std::vector<int>{0, 0}));
        else
            EXPECT_EQ(sink.kinds(), (std::vector<int>{0, 0, 8}));
    }
}

// A video PES without a length may pass the first 64 KB buffer; it is delivered whole.
// The end of the recording delivers the last unit, which no unit start completes, and
// does so once.
TEST(PesAssembly, UnitsPastTheFirstBufferAndTheLastUnitAreDelivered) {
    dmbfix::TsPacketizer w;
    const Bytes ts = VideoPes(2, w, 100000);
    dmb::TSDemuxer d;
    Sink sink;
    const dmb::_slFilter sl = MediaFilter();
    Open(d, dmb::kKindSlVideo, 0x113, sink, &sl);
    Feed(d, ts);
    ASSERT_EQ(sink.kinds(), (std::vector<int>{0}));
    EXPECT_EQ(sink.events[0].data.size(), 100000u - 4);
    d.finish();
    d.finish();
    ASSERT_EQ(sink.kinds(), (std::vector<int>{0, 0}));
    EXPECT_EQ(sink.events[1].data.size(), 100000u - 4);
    EXPECT_EQ(sink.events[1].time, 93600);
    EXPECT_EQ(sink.events[1].data.back(), 1);
}

TEST(PesAssembly, ResetDropsThePartialUnitAndTheCounter) {
    dmbfix::TsPacketizer w;
    const Bytes ts = VideoPes(3, w);
    dmb::TSDemuxer d;
    Sink sink;
    const dmb::_slFilter sl = MediaFilter();
    unsigned int id = Open(d, dmb::kKindSlVideo, 0x113, sink, &sl);
    Feed(d, Bytes(ts.begin(), ts.begin() + 4 * 188));
    EXPECT_EQ(d.reset(id), 0);
    // Continuing at a packet whose counter does not follow is no break after a reset, and
    // the abandoned unit is not delivered by the next start.
    Feed(d, Bytes(ts.begin() + 6 * 188, ts.end()));
    Feed(d, VideoPes(1, w));
    ASSERT_EQ(sink.kinds(), (std::vector<int>{0, 0}));
    EXPECT_EQ(sink.events[1].time, 90000 + 2 * 3600);
}

}  // namespace

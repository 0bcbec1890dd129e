// Channel management, section assembly and PES assembly of the demultiplexer, with the
// events it reports for broken counters, damaged packets and empty payloads.
#include "ts_demuxer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>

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

// ---- what a channel's records report -------------------------------------------------

// Every TS header and adaptation-field id through each overload, with the result codes,
// and the channel's state and fill.
std::vector<long long> Record(dmb::TSDmxDriver& d) {
    std::vector<long long> out;
    for (int id = 1; id <= 25; ++id) {
        int v = -777;
        long long w = -777;
        out.push_back(d.get(id, v));
        out.push_back(v);
        out.push_back(d.get(id, w));
        out.push_back(w);
    }
    unsigned char block[184];
    std::fill(std::begin(block), std::end(block), 0xEE);
    out.push_back(d.get(25, block));
    out.insert(out.end(), std::begin(block), std::end(block));
    out.push_back(d.state());
    out.push_back(d.size());
    return out;
}

bool operator==(const Event& a, const Event& b) {
    return a.kind == b.kind && a.data == b.data && a.time == b.time;
}

// Keeps each event with the records its channel shows while reporting it.
struct Watch {
    Sink sink;
    dmb::TSDmxDriver* driver = nullptr;
    std::vector<std::vector<long long>> seen;
    static void Callback(void* user, unsigned int id, int kind, unsigned char* data, int length,
                         long long time) {
        Watch* w = static_cast<Watch*>(user);
        Sink::Callback(&w->sink, id, kind, data, length, time);
        w->seen.push_back(Record(*w->driver));
    }
};

// Packets of a PID the channels do not follow, with every shape of adaptation field: none
// at all, empty, cut short before or inside the PCR or the splice countdown, longer than
// the packet, flags set, and a damaged header.
Bytes OddPacket(int variant, int n) {
    Bytes p(188, 0xFF);
    p[0] = 0x47;
    p[1] = 0x01;
    p[2] = 0xE0;
    p[3] = static_cast<uint8_t>(n & 0x0F);
    auto af = [&](int control, int length, uint8_t flags) {
        p[3] |= static_cast<uint8_t>(control << 4);
        p[4] = static_cast<uint8_t>(length);
        p[5] = flags;
        for (int i = 6; i < 14; ++i) p[i] = static_cast<uint8_t>(n * 13 + i);
    };
    switch (variant) {
        case 0: af(2, 0, 0); break;
        case 1: af(2, 1, 0x10); break;            // PCR flag, no room for it
        case 2: af(3, 7, 0x14); break;            // PCR fits, the countdown does not
        case 3: af(3, 8, 0x14); break;            // both fit
        case 4: af(2, 2, 0x04); break;            // countdown only
        case 5: break;                            // adaptation_field_control 0
        case 6: af(3, 190, 0x10); break;          // longer than the packet
        case 7: p[1] = 0x1F; p[2] = 0xFF; p[3] |= 0x10; break;  // null packet
        case 8: af(2, 183, 0xFF); p[1] |= 0x80; break;          // transport error
        default: af(2, 183, 0xE3); break;
    }
    return p;
}

// The records a channel shows, also inside its reports, are those of a driver that parsed
// every packet fed to it while it ran: counts, the last header and adaptation-field values
// that later packets did not set again. Checked against lone drivers fed the same packets,
// with the channels stopped, restarted, reset and written to along the way, fed a packet
// or many at a time.
TEST(ChannelRecords, MatchADriverThatParsedEveryPacket) {
    dmbfix::RecordingPlan plan;
    plan.mediaSl = dmbfix::DefaultMediaSl();
    plan.pcrBetweenVideoPackets = true;
    for (int f = 0; f < 60; ++f) {
        dmbfix::VideoUnit u{126000 + f * 3600, {}};
        u.nals.push_back(Bytes(700 + f * 11, static_cast<uint8_t>(0x65 + f)));
        plan.video.push_back(u);
        plan.audio.push_back({126000 + f * 3600, Bytes(90, static_cast<uint8_t>(f))});
    }
    const Bytes rec = dmbfix::MakeRecording(plan);
    Bytes ts;
    int odd = 0;
    for (size_t off = 0, i = 0; off + 188 <= rec.size(); off += 188, ++i) {
        Bytes p(rec.begin() + off, rec.begin() + off + 188);
        if (i == 301 || i == 555) p[1] |= 0x80;  // damage in the followed PIDs
        ts.insert(ts.end(), p.begin(), p.end());
        if (i % 11 == 5) {
            const Bytes o = OddPacket(odd % 10, odd);
            ts.insert(ts.end(), o.begin(), o.end());
            ++odd;
        }
    }
    const size_t packets = ts.size() / 188;
    ASSERT_GT(packets, 800u);

    struct Config {
        int kindA;
        uint32_t pidA;
        int kindB;
        uint32_t pidB;
    } configs[] = {
        {dmb::kKindSection, dmbfix::kPmtPid, dmb::kKindSlVideo, dmbfix::kVideoPid},
        {dmb::kKindSlAudio, dmbfix::kAudioPid, dmb::kKindPesRaw, dmbfix::kVideoPid},
    };
    for (const Config& c : configs) {
        SCOPED_TRACE(c.kindA);
        struct Channel {
            unsigned int id = 0;
            std::unique_ptr<dmb::TSDmxDriver> lone;
            Watch got, want;
            bool running = true;
        } ch[2];
        dmb::TSDemuxer d;
        const int kinds[2] = {c.kindA, c.kindB};
        const uint32_t pids[2] = {c.pidA, c.pidB};
        for (int k = 0; k < 2; ++k) {
            ASSERT_EQ(d.open_channel(kinds[k], ch[k].id), 0);
            const dmb::_tsFilter f = {pids[k], 0, 0, 0};
            ASSERT_EQ(d.set_channel(ch[k].id, &f, nullptr, &ch[k].got, &Watch::Callback), 0);
            ASSERT_EQ(d.start_channel(ch[k].id), 0);
            ch[k].got.driver = d.channel(ch[k].id);
            ch[k].lone = dmb::TSDmxFactory::CreateDmxDriver(kinds[k]);
            ASSERT_TRUE(ch[k].lone);
            ch[k].want.driver = ch[k].lone.get();
            ch[k].lone->set(dmb::tsHeader::kPidFilter, static_cast<int>(pids[k]));
            ch[k].lone->attach(&ch[k].want, &Watch::Callback);
            ch[k].lone->start();
        }
        auto check = [&](size_t at) {
            for (auto& k : ch) {
                ASSERT_EQ(Record(*d.channel(k.id)), Record(*k.lone)) << "packet " << at;
                ASSERT_EQ(k.got.sink.events, k.want.sink.events) << "packet " << at;
                ASSERT_EQ(k.got.seen, k.want.seen) << "packet " << at;
            }
        };
        auto feed = [&](size_t from, size_t count) {
            d.feed(ts.data() + from * 188, static_cast<int>(count * 188));
            for (auto& k : ch)
                if (k.running) k.lone->handle(ts.data() + from * 188, static_cast<unsigned>(count * 188));
        };
        auto run = [&](bool on, int k) {
            ch[k].running = on;
            if (on) {
                EXPECT_EQ(d.start_channel(ch[k].id), 0);
                ch[k].lone->start();
            } else {
                EXPECT_EQ(d.stop_channel(ch[k].id), 0);
                ch[k].lone->stop();
            }
        };
        const size_t q = packets / 8;
        size_t i = 0;
        for (; i < 2 * q; ++i) {  // a packet at a time, read now and then
            feed(i, 1);
            if (i % 29 == 0 || i < 40) check(i);
        }
        run(false, 1);
        for (; i < 3 * q; ++i) {
            feed(i, 1);
            if (i % 23 == 0) check(i);
        }
        run(true, 1);
        d.channel(ch[0].id)->set(dmb::tsHeader::kCount, 5);
        ch[0].lone->set(dmb::tsHeader::kCount, 5);
        for (; i + 7 <= 4 * q; i += 7) {  // both channels fed seven packets at once
            feed(i, 7);
            check(i);
        }
        EXPECT_EQ(d.reset(ch[1].id), 0);
        ch[1].lone->reset();
        d.lostSync();
        for (auto& k : ch) k.lone->lostSync();
        check(i);
        for (; i < 6 * q; ++i) {
            feed(i, 1);
            if (i % 41 == 0 || i < 4 * q + 60) check(i);
        }
        run(false, 0);
        for (; i + 5 <= 7 * q; i += 5) {  // one channel running, five packets at once
            feed(i, 5);
            check(i);
        }
        run(true, 0);
        for (; i < packets; ++i) feed(i, 1);
        d.finish();
        for (auto& k : ch) k.lone->finish();
        check(i);
        EXPECT_GT(ch[1].got.sink.events.size(), 20u);
    }
}

}  // namespace

// Builds T-DMB recordings byte by byte in the layout of dmb/tsdemux/ts_format.h: sections,
// descriptors, SL packets, PES packets and TS packets. Used by the tests, tdmb_mux, the demo
// and the benchmark.
#include "ts_writer.h"

#include <algorithm>

#include "ts_format.h"

namespace dmbfix {

// Writes the lowest bits of value, highest first. used_ is the number of bits taken in the last
// byte, and 0 means the next bit opens a new one. On an empty writer put(5, 3) gives the byte 0xA0
// and used_ 3. A width of 0 writes nothing, which the optional fields below rely on.
void BitWriter::put(uint64_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
        if (used_ == 0) out_.push_back(0);
        if ((value >> i) & 1) out_.back() |= static_cast<uint8_t>(0x80 >> used_);
        used_ = (used_ + 1) % 8;
    }
}

// The rest of the current byte stays zero, and the next put opens a new byte.
void BitWriter::align() { used_ = 0; }

// Hands over the bytes and resets the bit position. Without the reset, a later put could try to
// add bits to a byte that is no longer there.
Bytes BitWriter::take() {
    used_ = 0;
    return std::move(out_);
}

// The MPEG-2 section CRC: highest bit first, started from all ones and not inverted at the end.
// Run over a section together with its stored CRC, it gives 0.
uint32_t Crc32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= static_cast<uint32_t>(data[i]) << 24;
        for (int b = 0; b < 8; ++b) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// Writes the tag, the size in groups of seven bits, then the body. Every size byte but the last
// has its top bit set: 200 becomes 0x81 0x48. sizeBytes is a minimum width, so a size of 5 with
// sizeBytes 4 becomes 0x80 0x80 0x80 0x05, and a larger size still gets the bytes it needs.
Bytes Descriptor(uint8_t tag, const Bytes& body, int sizeBytes) {
    Bytes out{tag};
    size_t size = body.size();
    int n = 1;
    while ((size >> (7 * n)) != 0) ++n;
    n = std::max(n, sizeBytes);
    for (int i = n - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(((size >> (7 * i)) & 0x7F) | (i ? 0x80 : 0)));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Announces the field widths and flags that SlPacket then uses. Both must be given the same
// settings, or a reader will split the packet headers at the wrong bits.
Bytes SlConfigDescriptor(const SlSettings& sl) {
    BitWriter w;
    w.put(0, 8);  // predefined
    w.put(sl.auStart, 1);
    w.put(sl.auEnd, 1);
    w.put(sl.randomAccess, 1);
    w.put(0, 1);  // hasRandomAccessUnitsOnlyFlag
    w.put(sl.padding, 1);
    w.put(sl.timeStamps, 1);
    w.put(sl.idle, 1);
    w.put(0, 1);  // durationFlag
    w.put(sl.timeStampResolution, 32);
    w.put(sl.ocrResolution, 32);
    w.put(sl.timeStampLength, 8);
    w.put(sl.ocrLength, 8);
    w.put(sl.auLength, 8);
    w.put(sl.instantBitrateLength, 8);
    w.put(sl.degradationPriorityLength, 4);
    w.put(sl.auSeqNumLength, 5);
    w.put(sl.packetSeqNumLength, 5);
    // Reserved bits, sent as ones; with the 4, 5 and 5 bits before them they fill two whole bytes.
    w.put(3, 2);
    if (!sl.timeStamps) {
        // startDecodingTimeStamp and startCompositionTimeStamp
        w.put(0, sl.timeStampLength);
        w.put(0, sl.timeStampLength);
    }
    w.align();
    return Descriptor(dmb::kTagSlConfigDescriptor, w.take());
}

Bytes DecoderConfigDescriptor(uint8_t objectType, uint8_t streamType, uint32_t avgBitrate,
                              const Bytes& decoderSpecificInfo) {
    BitWriter w;
    w.put(objectType, 8);
    w.put(streamType, 6);
    w.put(0, 1);  // upStream
    w.put(1, 1);
    w.put(16384, 24);
    w.put(avgBitrate, 32);  // maxBitrate
    w.put(avgBitrate, 32);
    Bytes body = w.take();
    // Without decoder specific info the inner descriptor is left out altogether, not written with
    // size 0.
    if (!decoderSpecificInfo.empty()) {
        Bytes dsi = Descriptor(dmb::kTagDecoderSpecificInfo, decoderSpecificInfo);
        body.insert(body.end(), dsi.begin(), dsi.end());
    }
    return Descriptor(dmb::kTagDecoderConfigDescriptor, body);
}

Bytes EsDescriptor(uint16_t esId, const Bytes& decoderConfig, const Bytes& slConfig) {
    // The ES ID takes two bytes, high byte first. The zero byte clears the flags for optional
    // fields, so the decoder configuration follows at once.
    Bytes body{static_cast<uint8_t>(esId >> 8), static_cast<uint8_t>(esId), 0x00};
    body.insert(body.end(), decoderConfig.begin(), decoderConfig.end());
    body.insert(body.end(), slConfig.begin(), slConfig.end());
    return Descriptor(dmb::kTagEsDescriptor, body);
}

Bytes IodDescriptor(const std::vector<Bytes>& esDescriptors) {
    BitWriter w;
    w.put(1, 10);  // ObjectDescriptorID
    w.put(0, 1);   // URL_Flag
    w.put(0, 1);   // includeInlineProfileLevelFlag
    w.put(0xF, 4);
    for (int i = 0; i < 5; ++i) w.put(0xFF, 8);  // profile-level indications
    Bytes body = w.take();
    for (const Bytes& es : esDescriptors) body.insert(body.end(), es.begin(), es.end());
    Bytes iod = Descriptor(dmb::kTagInitialObjectDescriptor, body);
    // The outer size is a single byte and also counts the two label bytes after it, hence the + 2.
    // The inner descriptor must therefore not exceed 253 bytes.
    Bytes out{dmb::kTagIodDescriptor, static_cast<uint8_t>(iod.size() + 2), 0x10, 0x01};
    out.insert(out.end(), iod.begin(), iod.end());
    return out;
}

// The 10-bit ID, the URL flag and five reserved bits make two bytes, so the ES descriptors start
// on a byte boundary.
Bytes ObjectDescriptor(uint16_t odId, const std::vector<Bytes>& esDescriptors) {
    BitWriter w;
    w.put(odId, 10);
    w.put(0, 1);
    w.put(0x1F, 5);
    Bytes body = w.take();
    for (const Bytes& es : esDescriptors) body.insert(body.end(), es.begin(), es.end());
    return Descriptor(dmb::kTagObjectDescriptor, body);
}

Bytes ObjectDescriptorUpdate(const std::vector<Bytes>& objectDescriptors) {
    Bytes body;
    for (const Bytes& od : objectDescriptors) body.insert(body.end(), od.begin(), od.end());
    return Descriptor(dmb::kTagObjectDescriptorUpdate, body);
}

// Writes a header whose shape depends on sl and whose values come from f, pads it to a whole byte
// and appends the payload. A field that sl does not announce takes no bits at all. Optional
// features that are announced but not used here get a 0 flag, so no further bits follow for them.
Bytes SlPacket(const SlSettings& sl, const SlFields& f, const Bytes& payload) {
    BitWriter w;
    if (sl.auStart) w.put(f.auStart, 1);
    if (sl.auEnd) w.put(f.auEnd, 1);
    if (sl.ocrLength > 0) w.put(0, 1);
    if (sl.idle) w.put(0, 1);
    if (sl.padding) w.put(0, 1);
    w.put(f.packetSeq, sl.packetSeqNumLength);
    if (sl.degradationPriorityLength > 0) w.put(0, 1);
    // Only the packet that opens an access unit carries the sequence number, time stamps and
    // length. Later packets of the unit have just the short header above.
    if (sl.auStart && f.auStart) {
        if (sl.randomAccess) w.put(f.randomAccess, 1);
        w.put(f.auSeq, sl.auSeqNumLength);
        if (sl.timeStamps) {
            w.put(f.hasDts, 1);
            w.put(f.hasCts, 1);
        }
        if (sl.instantBitrateLength > 0) w.put(0, 1);
        // The values come after all the flags, decoding time before composition time.
        if (sl.timeStamps && f.hasDts) w.put(f.dts, sl.timeStampLength);
        if (sl.timeStamps && f.hasCts) w.put(f.cts, sl.timeStampLength);
        w.put(f.auLength, sl.auLength);
    }
    w.align();
    Bytes out = w.take();
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

namespace {

// Takes a section without its CRC and completes it. The length must be set before the CRC is
// computed, because the CRC covers it. A PAT with one program has 12 bytes here, so its length is
// 12 - 3 + 4 = 13. The mask keeps the flag bits in the upper half of byte 1, which leaves 12 bits
// for the length.
Bytes FinishSection(Bytes s) {
    // section_length counts from after its own field to the end of the CRC.
    size_t length = s.size() - 3 + 4;
    s[1] = static_cast<uint8_t>((s[1] & 0xF0) | ((length >> 8) & 0x0F));
    s[2] = static_cast<uint8_t>(length);
    uint32_t crc = Crc32(s.data(), s.size());
    for (int i = 3; i >= 0; --i) s.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    return s;
}

void Put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}

}  // namespace

Bytes PatSection(const std::vector<std::pair<uint16_t, uint16_t>>& programs) {
    Bytes s{dmb::kTableIdPat, 0xB0, 0x00, 0x00, 0x01, 0xC1, 0x00, 0x00};
    for (const auto& [number, pid] : programs) {
        Put16(s, number);
        // The PID has 13 bits and the three reserved bits above it are ones: 0x100 is written as
        // 0xE100.
        Put16(s, static_cast<uint16_t>(0xE000 | pid));
    }
    return FinishSection(s);
}

Bytes PmtSection(uint16_t program, uint16_t pcrPid, const Bytes& programInfo,
                 const std::vector<PmtStream>& streams) {
    Bytes s{dmb::kTableIdPmt, 0xB0, 0x00};
    Put16(s, program);
    s.insert(s.end(), {0xC1, 0x00, 0x00});
    Put16(s, static_cast<uint16_t>(0xE000 | pcrPid));
    // Lengths have 12 bits under four reserved ones, so the program info, like each stream's info
    // below, must stay under 4,096 bytes.
    Put16(s, static_cast<uint16_t>(0xF000 | programInfo.size()));
    s.insert(s.end(), programInfo.begin(), programInfo.end());
    for (const PmtStream& st : streams) {
        s.push_back(st.streamType);
        Put16(s, static_cast<uint16_t>(0xE000 | st.pid));
        Put16(s, static_cast<uint16_t>(0xF000 | st.esInfo.size()));
        s.insert(s.end(), st.esInfo.begin(), st.esInfo.end());
    }
    return FinishSection(s);
}

Bytes Iso14496Section(uint8_t tableId, const Bytes& payload) {
    Bytes s{tableId, 0xB0, 0x00, 0x00, 0x01, 0xC1, 0x00, 0x00};
    s.insert(s.end(), payload.begin(), payload.end());
    return FinishSection(s);
}

Bytes SlDescriptor(uint16_t esId) {
    return {dmb::kTagSlDescriptor, 2, static_cast<uint8_t>(esId >> 8), static_cast<uint8_t>(esId)};
}

// Wraps the payload in a PES header, with a PTS only if pts is not negative. The 33-bit PTS is
// split into 3, 15 and 15 bits, each group closed by a marker bit of 1. For 126000 the five bytes
// are 21 00 07 D8 61 in hex.
Bytes PesPacket(const Bytes& payload, int64_t pts) {
    Bytes p{0x00, 0x00, 0x01, dmb::kStreamIdSl, 0, 0, 0x80, 0x00, 0x00};
    if (pts >= 0) {
        p[7] = 0x80;
        p[8] = 5;
        uint64_t v = static_cast<uint64_t>(pts);
        p.push_back(static_cast<uint8_t>(0x21 | ((v >> 29) & 0x0E)));
        p.push_back(static_cast<uint8_t>(v >> 22));
        p.push_back(static_cast<uint8_t>(((v >> 14) & 0xFE) | 1));
        p.push_back(static_cast<uint8_t>(v >> 7));
        p.push_back(static_cast<uint8_t>(((v << 1) & 0xFE) | 1));
    }
    p.insert(p.end(), payload.begin(), payload.end());
    // The length counts from after its own field, at byte 6. One too large for two bytes is left
    // as 0.
    size_t length = p.size() - 6;
    if (length <= 0xFFFF) {
        p[4] = static_cast<uint8_t>(length >> 8);
        p[5] = static_cast<uint8_t>(length);
    }
    return p;
}

namespace {
// The 33-bit base at 90 kHz, six reserved bits and a zero extension.
void PutPcr(uint8_t* at, int64_t pcr) {
    // For 126000 the bytes are 00 00 F6 18 7E 00 in hex; an odd base would also set the top bit of
    // the fifth byte.
    const uint64_t base = static_cast<uint64_t>(pcr);
    at[0] = static_cast<uint8_t>(base >> 25);
    at[1] = static_cast<uint8_t>(base >> 17);
    at[2] = static_cast<uint8_t>(base >> 9);
    at[3] = static_cast<uint8_t>(base >> 1);
    at[4] = static_cast<uint8_t>(((base & 1) << 7) | 0x7E);
    at[5] = 0x00;
}
}  // namespace

// Appends one 188-byte packet. The size may be at most kTsPayloadMax, and 8 less when a PCR is
// given, because the adaptation field needs that room. A negative pcr means none.
void TsPacketizer::packet(uint16_t pid, bool unitStart, const uint8_t* payload, int size,
                          int64_t pcr) {
    uint8_t& cc = counters_[pid];
    // The 0xFF fill doubles as the stuffing of the adaptation field, so only the bytes that differ
    // are written below.
    Bytes p(dmb::kTsPacketSize, 0xFF);
    p[0] = dmb::kTsSyncByte;
    p[1] = static_cast<uint8_t>((unitStart ? 0x40 : 0) | ((pid >> 8) & 0x1F));
    p[2] = static_cast<uint8_t>(pid);
    const bool adaptation = size < dmb::kTsPayloadMax || pcr >= 0;
    p[3] = static_cast<uint8_t>((adaptation ? 0x30 : 0x10) | cc);
    // The counter is kept per PID and goes from 15 back to 0. It advances here because this packet
    // carries a payload.
    cc = (cc + 1) & 0x0F;
    int pos = 4;
    if (adaptation) {
        // The adaptation field takes up what the payload leaves free. For 100 bytes its length is
        // 83, the payload starts at 88 and ends at 188. For 183 bytes the length is 0 and the
        // field is just its length byte, with no flags.
        const int afLength = dmb::kTsPayloadMax - 1 - size;
        p[4] = static_cast<uint8_t>(afLength);
        if (afLength > 0) {
            p[5] = pcr >= 0 ? 0x10 : 0x00;
            if (pcr >= 0) PutPcr(&p[6], pcr);
        }
        pos = 5 + afLength;
    }
    std::copy(payload, payload + size, p.begin() + pos);
    out_.insert(out_.end(), p.begin(), p.end());
}

// The pointer byte of 0 says that the section starts right after it. A 200-byte section makes 201
// bytes and two packets: 184 bytes, then 17 bytes and 167 of stuffing. Only the first packet is
// marked as a unit start.
void TsPacketizer::section(uint16_t pid, const Bytes& section) {
    Bytes data{0x00};  // pointer_field
    data.insert(data.end(), section.begin(), section.end());
    size_t off = 0;
    bool first = true;
    while (off < data.size()) {
        size_t n = std::min<size_t>(dmb::kTsPayloadMax, data.size() - off);
        // Sections are padded with 0xFF stuffing after their end, inside the payload.
        Bytes chunk(dmb::kTsPayloadMax, 0xFF);
        std::copy(data.begin() + off, data.begin() + off + n, chunk.begin());
        packet(pid, first, chunk.data(), dmb::kTsPayloadMax, -1);
        off += n;
        first = false;
    }
}

void TsPacketizer::pes(uint16_t pid, const Bytes& pes, int64_t pcr, bool pcrBetween) {
    size_t off = 0;
    bool first = true;
    while (off < pes.size()) {
        // A PCR costs 8 bytes of the first packet: the field's length, its flags and the six PCR
        // bytes.
        const int room = (first && pcr >= 0) ? dmb::kTsPayloadMax - 8 : dmb::kTsPayloadMax;
        const int n = static_cast<int>(std::min<size_t>(room, pes.size() - off));
        packet(pid, first, pes.data() + off, n, first ? pcr : -1);
        off += n;
        first = false;
        // A PCR-only packet goes between two packets of this PES, never after the last one.
        if (pcrBetween && off < pes.size()) pcrOnly(pid, pcr < 0 ? 0 : pcr);
    }
}

void TsPacketizer::pcrOnly(uint16_t pid, int64_t pcr) {
    // A packet without payload does not advance the continuity counter, so it repeats the previous
    // packet's value. The stored counter is already the next one, hence the - 1, and the mask
    // turns 0 - 1 into 15.
    const uint8_t last = (counters_[pid] - 1) & 0x0F;
    Bytes p(dmb::kTsPacketSize, 0xFF);
    p[0] = dmb::kTsSyncByte;
    p[1] = static_cast<uint8_t>((pid >> 8) & 0x1F);
    p[2] = static_cast<uint8_t>(pid);
    p[3] = static_cast<uint8_t>(0x20 | last);
    p[4] = dmb::kTsPayloadMax - 1;  // the adaptation field fills the packet
    p[5] = 0x10;
    PutPcr(&p[6], pcr);
    out_.insert(out_.end(), p.begin(), p.end());
}

SlSettings DefaultMediaSl() {
    SlSettings sl;
    sl.randomAccess = true;
    sl.timeStamps = true;
    // 33 bits hold a full PTS, so the same number can serve in the SL header, the PES header and
    // the PCR.
    sl.timeStampLength = 33;
    return sl;
}

// Only the object descriptor stream is described in full here, inside the IOD. Video and audio are
// listed with their ES IDs, and their decoder settings come in the section from
// MakeOdSectionForRecording. The PCR is announced on the video PID.
Bytes MakePmtForRecording(const RecordingPlan& plan) {
    const Bytes odEs = EsDescriptor(
        kOdEsId, DecoderConfigDescriptor(0x01, dmb::kStreamTypeObjectDescriptor, plan.odBitrate, {}),
        SlConfigDescriptor(plan.odSl));
    std::vector<PmtStream> streams = {
        {dmb::kStreamTypeSlSections, kOdPid, SlDescriptor(kOdEsId)},
        {dmb::kStreamTypeSlPes, kVideoPid, SlDescriptor(kVideoEsId)},
    };
    if (plan.withAudio) {
        // The caller's prefix goes ahead of the SL descriptor, so a reader has to step over it to
        // find the ES ID.
        Bytes info = plan.audioEsInfoPrefix;
        const Bytes sl = SlDescriptor(kAudioEsId);
        info.insert(info.end(), sl.begin(), sl.end());
        streams.push_back({dmb::kStreamTypeSlPes, kAudioPid, info});
    }
    return PmtSection(1, kVideoPid, IodDescriptor({odEs}), streams);
}

// The ES IDs must be the ones that MakePmtForRecording puts in the SL descriptors, as they are the
// link between a stream's settings and its PID. The audio configuration is sent for MPEG-4 audio
// only; another object type gets no decoder specific info.
Bytes MakeOdSectionForRecording(const RecordingPlan& plan) {
    const Bytes slc = SlConfigDescriptor(plan.mediaSl);
    std::vector<Bytes> ods = {ObjectDescriptor(
        10, {EsDescriptor(kVideoEsId,
                          DecoderConfigDescriptor(dmb::kObjectTypeAvc, dmb::kStreamTypeVisual,
                                                  plan.videoBitrate, {}),
                          slc)})};
    if (plan.withAudio) {
        ods.push_back(ObjectDescriptor(
            11, {EsDescriptor(kAudioEsId,
                              DecoderConfigDescriptor(
                                  plan.audioObjectType, dmb::kStreamTypeAudio, plan.audioBitrate,
                                  plan.audioObjectType == dmb::kObjectTypeMpeg4Audio
                                      ? plan.audioConfig
                                      : Bytes()),
                              slc)}));
    }
    SlFields f;
    const Bytes sl = SlPacket(plan.odSl, f, ObjectDescriptorUpdate(ods));
    return Iso14496Section(dmb::kTableIdObjectDescriptor, sl);
}

// Turns each video NAL unit and each audio frame into an event, sorts the events by time and
// writes each as one SL packet in its own PES packet. The tables are made once and repeated
// between the events.
Bytes MakeRecording(const RecordingPlan& plan) {
    struct Event {
        int64_t time;
        int order;  // video before audio at equal times, then by input order
        size_t index;
        size_t nal;
    };
    std::vector<Event> events;
    for (size_t i = 0; i < plan.video.size(); ++i)
        for (size_t k = 0; k < plan.video[i].nals.size(); ++k)
            events.push_back({plan.video[i].pts, 0, i, k});
    if (plan.withAudio)
        for (size_t i = 0; i < plan.audio.size(); ++i) events.push_back({plan.audio[i].pts, 1, i, 0});
    // All NAL units of a picture compare equal here, so the sort must be stable to keep them in
    // decoding order.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.time != b.time ? a.time < b.time : a.order < b.order;
    });

    const Bytes pat = PatSection({{1, kPmtPid}});
    const Bytes pmt = MakePmtForRecording(plan);
    const Bytes od = MakeOdSectionForRecording(plan);
    TsPacketizer ts;
    // The lowest possible time makes the first event send the tables before any media. After that
    // they are due psiInterval after the event that last sent them, and go out just before the
    // first event at or past that time.
    int64_t nextPsi = INT64_MIN;
    for (const Event& e : events) {
        if (e.time >= nextPsi) {
            ts.section(dmb::kPidPat, pat);
            ts.section(kPmtPid, pmt);
            ts.section(kOdPid, od);
            nextPsi = e.time + plan.psiInterval;
        }
        SlFields f;
        f.randomAccess = false;
        if (e.order == 0) {
            const VideoUnit& u = plan.video[e.index];
            // A picture's first NAL unit opens the access unit and its last one closes it; a
            // single NAL unit does both. Only the opening packet gets time stamps.
            f.auStart = e.nal == 0;
            f.auEnd = e.nal + 1 == u.nals.size();
            f.hasCts = f.hasDts = f.auStart;
            f.cts = f.dts = static_cast<uint64_t>(u.pts);
            // Each NAL unit gets its Annex B start code back, which SplitAnnexB took off.
            Bytes payload{0, 0, 0, 1};
            payload.insert(payload.end(), u.nals[e.nal].begin(), u.nals[e.nal].end());
            // The flag sits in the access unit's first SL packet; an IDR picture makes the
            // unit a random access point.
            f.randomAccess = std::any_of(u.nals.begin(), u.nals.end(), [](const Bytes& n) {
                return !n.empty() && (n[0] & 0x1F) == 5;
            });
            const Bytes sl = SlPacket(plan.mediaSl, f, payload);
            ts.pes(kVideoPid, PesPacket(sl, plan.pesPts ? u.pts : -1), f.auStart ? u.pts : -1,
                   plan.pcrBetweenVideoPackets);
        } else {
            const AudioUnit& u = plan.audio[e.index];
            f.hasCts = f.hasDts = true;
            f.cts = f.dts = static_cast<uint64_t>(u.pts);
            f.randomAccess = true;
            const Bytes sl = SlPacket(plan.mediaSl, f, u.data);
            ts.pes(kAudioPid, PesPacket(sl, plan.pesPts ? u.pts : -1));
        }
    }
    return std::move(ts.data());
}

// Works on its own copy of the stream. A position past the end appends the junk.
Bytes WithJunk(Bytes ts, size_t at, size_t count, uint8_t value) {
    ts.insert(ts.begin() + static_cast<std::ptrdiff_t>(std::min(at, ts.size())), count, value);
    return ts;
}

Bytes WithoutByte(Bytes ts, size_t at) {
    if (at < ts.size()) ts.erase(ts.begin() + static_cast<std::ptrdiff_t>(at));
    return ts;
}

// Drops every N-th of the packets that start at byte offsets from from up to, but not including,
// to. The tests run left to right, so n counts only packets in that range: every 3 drops its 3rd,
// 6th and so on. 0 drops none, and an incomplete packet at the end is not copied.
Bytes WithoutPackets(const Bytes& ts, size_t every, size_t from, size_t to) {
    Bytes out;
    size_t n = 0;
    for (size_t off = 0; off + dmb::kTsPacketSize <= ts.size(); off += dmb::kTsPacketSize)
        if (off < from || off >= to || every == 0 || ++n % every != 0)
            out.insert(out.end(), ts.begin() + static_cast<std::ptrdiff_t>(off),
                       ts.begin() + static_cast<std::ptrdiff_t>(off + dmb::kTsPacketSize));
    return out;
}

// Lists the packets of one PID that carry payload, each with its offset and the number of its
// unit. The stream must be aligned, with a packet at offset 0. Units count from 0, and packets
// before the first unit start get -1.
std::vector<PidPacket> PacketsOfPid(const Bytes& ts, uint16_t pid) {
    std::vector<PidPacket> packets;
    int unit = -1;
    for (size_t off = 0; off + dmb::kTsPacketSize <= ts.size(); off += dmb::kTsPacketSize) {
        if ((((ts[off + 1] & 0x1F) << 8) | ts[off + 2]) != pid) continue;
        const bool payload = (ts[off + 3] & 0x10) != 0;
        if (payload && (ts[off + 1] & 0x40)) ++unit;
        if (payload) packets.push_back({off, unit});
    }
    return packets;
}

std::vector<Bytes> SplitAnnexB(const Bytes& s) {
    std::vector<Bytes> nals;
    size_t i = 0;
    // SIZE_MAX means that no start code has been seen yet, so bytes ahead of the first one are
    // dropped.
    size_t start = SIZE_MAX;
    while (i + 3 <= s.size()) {
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
            if (start != SIZE_MAX) {
                // Zeros before a start code are not part of the NAL unit; one of them may be the
                // first byte of a four-byte start code. The bytes 00 00 00 01 67 42 00 00 01 68
                // give {67 42} and {68}.
                size_t end = i;
                while (end > start && s[end - 1] == 0) --end;
                nals.emplace_back(s.begin() + start, s.begin() + end);
            }
            i += 3;
            start = i;
        } else {
            ++i;
        }
    }
    if (start != SIZE_MAX && start < s.size()) nals.emplace_back(s.begin() + start, s.end());
    return nals;
}

// Splits a list of NAL units into pictures. The types 7, 8, 5, 1 give {7, 8, 5} and {1} if the
// last slice begins at macroblock 0. A slice that begins further on has a 0 as its first bit after
// the NAL header and stays with its picture.
std::vector<std::vector<Bytes>> GroupAccessUnits(const std::vector<Bytes>& nals) {
    std::vector<std::vector<Bytes>> units;
    bool sliceSeen = false;
    for (const Bytes& nal : nals) {
        if (nal.empty()) continue;
        const int type = nal[0] & 0x1F;
        const bool slice = type == 1 || type == 5;
        // A new picture starts with a parameter set, SEI or delimiter after a slice, or
        // with a slice whose first_mb_in_slice is 0 (its first ue(v) bit is 1).
        bool starts = units.empty();
        if (sliceSeen && (type == 6 || type == 7 || type == 8 || type == 9)) starts = true;
        if (sliceSeen && slice && nal.size() > 1 && (nal[1] & 0x80)) starts = true;
        if (starts) {
            units.emplace_back();
            // The reset keeps the parameter sets ahead of the new picture's first slice together:
            // 9, 7, 8, 5 after a slice opens one unit, not three.
            sliceSeen = false;
        }
        units.back().push_back(nal);
        if (slice) sliceSeen = true;
    }
    return units;
}

}  // namespace dmbfix

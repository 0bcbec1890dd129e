// The writer's boxes: the file-type box written at opening, the track templates that put
// each box's fixed values into the box record, the user-data box, and the movie box that
// DRS_SKMMixer_WriteHeader sizes from the tables and streams out after the last sample.
#include <mp4/mp4_writer.h>

#include <platform/clock.h>

#include <cstring>

#include "writer_internal.h"

namespace {

// The identity transform. The first two columns are 16.16 numbers and the last is 2.30, which is
// why its 1.0 is 0x40000000.
constexpr uint32_t kMatrix[9] = {0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000};
constexpr uint32_t kSecondsFrom1904To1970 = 2082758400u;

// Only the first brandCount entries of brands are in use; the rest are zero and must not be
// written.
struct FtypKind {
    int kind;
    uint32_t major, minor;
    uint32_t brands[3];
    uint32_t brandCount;
};

// Returns an entry of a static table, so the pointer stays valid and is not freed. Null means an
// unknown kind, which DRS_WriteFtypAtom refuses.
const FtypKind* KindOf(int kind) {
    static const FtypKind kKinds[] = {
        {kMp4KindSkm, Mp4Code("skm3"), 0x35313220, {Mp4Code("skm3"), Mp4Code("k3g1"), Mp4Code("3gp5")}, 3},
        {kMp4KindK3g, Mp4Code("k3g1"), 0x35313220, {Mp4Code("k3g1"), Mp4Code("3gp4"), Mp4Code("3gp5")}, 3},
        {kMp4KindMp4, Mp4Code("mp41"), 0, {Mp4Code("mp41"), Mp4Code("mp42")}, 2},
        {kMp4Kind3gp, Mp4Code("3gp4"), 0, {Mp4Code("3gp4"), Mp4Code("mp41")}, 2},
        {kMp4Kind3g2, Mp4Code("3g2a"), 0, {Mp4Code("3gp4"), Mp4Code("3gp5")}, 2},
    };
    for (const FtypKind& k : kKinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

void FillVisualEntry(SkmVisualEntry* v, const char (&type)[5], const MP4FileInfo* info) {
    // Clears just the part common to the visual entries. What a codec's entry adds to it, such as
    // the esds or avcC with their owned bytes, survives, so the templates can run while those are
    // already filled.
    std::memset(v, 0, sizeof *v);
    v->type = Mp4Code(type);
    v->dataReferenceIndex = 1;
    v->width = static_cast<uint16_t>(info->width);
    v->height = static_cast<uint16_t>(info->height);
    // 72 dots per inch as a 16.16 number.
    v->horizResolution = v->vertResolution = 0x00480000;
    v->frameCount = 1;
    v->depth = 0x0018;
    v->preDefined2 = 0xFFFF;
}

void FillAudioEntry(SkmAudioEntry* a, const char (&type)[5], uint16_t channels, uint16_t sampleSize,
                    const MP4FileInfo* info) {
    std::memset(a, 0, sizeof *a);
    a->type = Mp4Code(type);
    a->dataReferenceIndex = 1;
    a->channelCount = channels;
    a->sampleSize = sampleSize;
    // The whole part of a 16.16 rate; WriteAudioEntry writes the zero fraction after it.
    a->sampleRateInteger = static_cast<uint16_t>(info->audioTimescale);
}

// The descriptor fields of an esds the templates fix; the decoder-specific bytes, the
// buffer size and the bit rates come from the samples.
void FillEsds(SkmEsds* e, uint8_t objectType, uint8_t streamType) {
    // Leaves dsi and dsiLength untouched, so decoder bytes that samples have already brought keep
    // their owner.
    e->type = Mp4Code("esds");
    e->version = 0;
    e->flags = 0;
    e->esTag = 3;
    e->dcTag = 4;
    e->objectType = objectType;
    e->streamType = streamType;
    e->upStream = 0;
    e->reserved = 1;
    e->dsiTag = 5;
    e->slTag = 6;
    e->slLength = 1;
    e->slPredefined = 2;
}

// Takes its times from mvhd, so DRS_WriteFtypAtom has to fill that box first. Sizes that depend on
// tables are not set here; SizeTrack works them out when the header is written.
void FillCommonTrack(MP4FileInfo* info, SkmTrack& t, bool video) {
    const SkmMvhd& mvhd = info->boxRecord->mvhd;
    t.trak.type = Mp4Code("trak");
    t.tkhd.size = 92;
    t.tkhd.type = Mp4Code("tkhd");
    t.tkhd.version = 0;
    t.tkhd.flags = 1;
    t.tkhd.creationTime = mvhd.creationTime;
    t.tkhd.modificationTime = mvhd.modificationTime;
    t.tkhd.trackId = video ? info->videoTrackId : info->audioTrackId;
    t.tkhd.duration = video ? info->videoDuration : info->audioDuration;
    // An 8.8 number: 0x0100 is full volume for sound, and a picture track carries 0.
    t.tkhd.volume = video ? 0 : 0x0100;
    std::memcpy(t.tkhd.matrix, kMatrix, sizeof kMatrix);
    // The display size players shape the picture by (16.16): the picture's own.
    t.tkhd.width = video ? static_cast<uint32_t>(static_cast<uint16_t>(info->width)) << 16 : 0;
    // The cast to 16 bits comes before the shift, so a height of 240 becomes 0x00F00000.
    t.tkhd.height = video ? static_cast<uint32_t>(static_cast<uint16_t>(info->height)) << 16 : 0;
    t.mdia.type = Mp4Code("mdia");
    t.mdhd.size = 32;
    t.mdhd.type = Mp4Code("mdhd");
    t.mdhd.version = 0;
    t.mdhd.creationTime = mvhd.creationTime;
    t.mdhd.modificationTime = mvhd.modificationTime;
    t.mdhd.timescale = video ? info->videoTimescale : info->audioTimescale;
    t.mdhd.duration = t.tkhd.duration;
    t.hdlr.size = 36;
    t.hdlr.type = Mp4Code("hdlr");
    t.hdlr.handlerType = video ? Mp4Code("vide") : Mp4Code("soun");
    // Copies the three letters and their terminating zero; these four bytes bring the hdlr box
    // from 32 to 36.
    std::memcpy(t.hdlr.name, video ? "vid" : "son", 4);
    t.minf.type = Mp4Code("minf");
    if (video) {
        t.vmhd.size = 20;
        t.vmhd.type = Mp4Code("vmhd");
        t.vmhd.flags = 1;
    } else {
        t.smhd.size = 16;
        t.smhd.type = Mp4Code("smhd");
    }
    t.dinf.type = Mp4Code("dinf");
    t.dref.size = 28;
    t.dref.type = Mp4Code("dref");
    t.dref.entryCount = 1;
    t.dref.entrySize = 12;
    t.dref.entryType = Mp4Code("url ");
    // Flag 1 says that the media lies in this same file, so the entry has no address string and is
    // just its 12-byte header.
    t.dref.entryFlags = 1;
    t.stbl.type = Mp4Code("stbl");
    t.stts.type = Mp4Code("stts");
    if (video) t.stss.type = Mp4Code("stss");
    t.stsd.type = Mp4Code("stsd");
    t.stsd.entryCount = 1;
    t.stsz.type = Mp4Code("stsz");
    t.stsc.type = Mp4Code("stsc");
    t.stco.type = Mp4Code("stco");
}

// ---- writing the movie box ----

void WriteFullHeader(mp4::Out& o, uint32_t size, uint32_t type, uint8_t version, uint32_t flags) {
    // Writes 12 bytes, which the fixed parts of the size formulas include.
    o.U32(size);
    o.U32(type);
    o.U8(version);
    o.U24(flags);
}

void WriteDescriptorLength(mp4::Out& o, uint32_t length) {
    int n = getNumBytesLength(length);
    // Seven bits go into each byte, the highest group first, with the top bit set on all bytes but
    // the last. A length of 200 takes two bytes, 0x81 and 0x48.
    for (int i = n - 1; i >= 0; --i) o.U8(((length >> (7 * i)) & 0x7F) | (i ? 0x80 : 0));
}

uint32_t Clamp32(unsigned __int128 v) { return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v); }

// (sum of sizes x 8 x timescale) / duration, without overflow; 0 for a zero duration.
uint32_t AverageBitRate(const SkmStsz& stsz, uint32_t timescale, uint32_t duration) {
    if (duration == 0 || !stsz.sizes) return 0;
    uint64_t total = 0;
    for (uint32_t i = 0; i < stsz.sampleCount; ++i) total += stsz.sizes[i];
    // 100000 bytes over 10000 units of a 1000-per-second clock give 80000 bits per second. The
    // 128-bit product leaves room for a byte total that already needs most of 64 bits.
    return Clamp32(static_cast<unsigned __int128>(total) * 8 * timescale / duration);
}

// dc and es are the lengths written into their descriptors, without the descriptor's own tag and
// length bytes. box is the size of the whole esds box.
struct EsdsSizes {
    uint32_t dc, es, box;
};

// Works from the inside out, because each length field grows with what it encloses. Two decoder
// bytes give dc = 2 + 14 + 1 = 17, es = 17 + 7 + 1 = 25 and box = 25 + 13 + 1 = 39. WriteEsds must
// write exactly that many bytes.
EsdsSizes SizeEsds(uint32_t dsiLength) {
    EsdsSizes s;
    s.dc = dsiLength + 14 + getNumBytesLength(dsiLength);
    s.es = s.dc + 7 + getNumBytesLength(s.dc);
    s.box = s.es + 13 + getNumBytesLength(s.es);
    return s;
}

void WriteEsds(mp4::Out& o, const SkmEsds& e) {
    EsdsSizes s = SizeEsds(e.dsiLength);
    WriteFullHeader(o, s.box, Mp4Code("esds"), 0, 0);
    o.U8(3);
    WriteDescriptorLength(o, s.es);
    o.U16(e.esId);
    o.U8(0);
    o.U8(4);
    WriteDescriptorLength(o, s.dc);
    o.U8(e.objectType);
    // Six bits of stream type, one for upstream and one reserved: type 5 with the reserved bit set
    // gives 0x15.
    o.U8((e.streamType << 2) | (e.upStream << 1) | e.reserved);
    o.U24(e.bufferSize);
    o.U32(e.maxBitRate);
    o.U32(e.avgBitRate);
    o.U8(5);
    WriteDescriptorLength(o, e.dsiLength);
    o.Bytes(e.dsi, e.dsiLength);
    // The closing descriptor has tag 6, one byte of content, and the predefined value 2 that MP4
    // files use. It accounts for 3 of the 7 in the es length.
    o.U8(6);
    o.U8(1);
    o.U8(2);
}

// Size, type, six reserved bytes and data reference 1: the head of every sample entry.
void WriteEntryHead(mp4::Out& o, uint32_t size, uint32_t type) {
    o.U32(size);
    o.U32(type);
    o.Zeros(6);
    o.U16(1);
}

// Writes 86 bytes, the number SampleEntrySize adds for each video codec. The size passed in also
// covers the codec box that the caller writes next.
void WriteVisualEntry(mp4::Out& o, const SkmVisualEntry& v, uint32_t size) {
    WriteEntryHead(o, size, v.type);
    o.Zeros(16);
    o.U16(v.width);
    o.U16(v.height);
    o.U32(0x00480000);
    o.U32(0x00480000);
    o.U32(0);
    o.U16(1);
    // The compressor name, a fixed field of 32 bytes left empty.
    o.Zeros(32);
    o.U16(0x0018);
    o.U16(0xFFFF);
}

// Writes 36 bytes, again matched by SampleEntrySize; the codec box follows from the caller.
void WriteAudioEntry(mp4::Out& o, const SkmAudioEntry& a, uint32_t size) {
    WriteEntryHead(o, size, a.type);
    o.Zeros(8);
    o.U16(a.channelCount);
    o.U16(a.sampleSize);
    o.U32(0);
    o.U16(a.sampleRateInteger);
    o.U16(0);
}

uint32_t AvcCSize(const SkmAvcC& c) {
    // 15 is the 8-byte box header, five configuration bytes and the two count bytes. Each
    // parameter set adds its bytes and a two-byte length: one SPS of 10 and one PPS of 4 make 15 +
    // 12 + 6 = 33.
    uint32_t size = 15;
    for (uint32_t i = 0; i < c.spsCount; ++i) size += 2 + c.sps[i].length;
    for (uint32_t i = 0; i < c.ppsCount; ++i) size += 2 + c.pps[i].length;
    return size;
}

// The sample entry of the track's codec and its size; 0 for an unknown code.
uint32_t SampleEntrySize(const MP4FileInfo* info, const SkmTrack& t, bool video) {
    uint32_t code = video ? info->videoCodec : info->audioCodec;
    if (video) {
        if (code == Mp4Code("mp4v")) return SizeEsds(t.mp4v.esds.dsiLength).box + 86;
        // The fixed sizes are the entry plus its codec box: 86 + 15 here, 36 + 17 for samr and 36
        // + 14 for sevc and sqcp.
        if (code == Mp4Code("s263")) return 101;
        if (code == Mp4Code("avc1")) return AvcCSize(t.avc1.avcC) + 86;
        return 0;
    }
    if (code == Mp4Code("mp4a")) return SizeEsds(t.mp4a.esds.dsiLength).box + 36;
    if (code == Mp4Code("samr")) return 53;
    if (code == Mp4Code("sevc") || code == Mp4Code("sqcp")) return 50;
    return 0;
}

// Must write as many bytes as SampleEntrySize reported, since that number is already in the
// enclosing boxes. A change to a branch here needs the same change there.
void WriteSampleEntry(mp4::Out& o, const MP4FileInfo* info, const SkmTrack& t, bool video, uint32_t size) {
    uint32_t code = video ? info->videoCodec : info->audioCodec;
    if (code == Mp4Code("mp4v")) {
        WriteVisualEntry(o, t.mp4v, size);
        WriteEsds(o, t.mp4v.esds);
    } else if (code == Mp4Code("s263")) {
        WriteVisualEntry(o, t.s263, size);
        o.U32(15);
        o.U32(Mp4Code("d263"));
        o.U32(t.s263.d263.vendor);
        o.U8(t.s263.d263.decoderVersion);
        o.U8(t.s263.d263.level);
        o.U8(t.s263.d263.profile);
    } else if (code == Mp4Code("avc1")) {
        const SkmAvcC& c = t.avc1.avcC;
        WriteVisualEntry(o, t.avc1, size);
        o.U32(AvcCSize(c));
        o.U32(Mp4Code("avcC"));
        o.U8(c.configurationVersion);
        o.U8(c.profileIndication);
        o.U8(c.profileCompatibility);
        o.U8(c.levelIndication);
        o.U8((c.reserved1 << 2) | c.nalLengthSizeMinusOne);
        // The SPS count shares its byte with three reserved bits, so it has to fit in five bits,
        // 31 at most.
        o.U8((c.reserved2 << 5) | c.spsCount);
        for (uint32_t i = 0; i < c.spsCount; ++i) o.U16(c.sps[i].length), o.Bytes(c.sps[i].bytes, c.sps[i].length);
        o.U8(c.ppsCount);
        for (uint32_t i = 0; i < c.ppsCount; ++i) o.U16(c.pps[i].length), o.Bytes(c.pps[i].bytes, c.pps[i].length);
    } else if (code == Mp4Code("mp4a")) {
        WriteAudioEntry(o, t.mp4a, size);
        WriteEsds(o, t.mp4a.esds);
    } else if (code == Mp4Code("samr")) {
        WriteAudioEntry(o, t.samr, size);
        o.U32(17);
        o.U32(Mp4Code("damr"));
        o.U32(t.samr.damr.vendor);
        o.U8(t.samr.damr.decoderVersion);
        o.U16(t.samr.damr.modeSet);
        o.U8(t.samr.damr.modeChangePeriod);
        o.U8(t.samr.damr.framesPerSample);
    } else {
        // The last branch takes whatever the others did not. It relies on DRS_SKMMixer_WriteHeader
        // having refused unknown codes. The cast gives both arms of the choice the common entry
        // type.
        const SkmAudioEntry& a = code == Mp4Code("sevc") ? static_cast<const SkmAudioEntry&>(t.sevc) : t.sqcp;
        const SkmDevc& d = code == Mp4Code("sevc") ? t.sevc.devc : t.sqcp.dqcp;
        WriteAudioEntry(o, a, size);
        o.U32(14);
        o.U32(d.type);
        o.U32(d.vendor);
        o.U8(d.decoderVersion);
        o.U8(d.framesPerSample);
    }
}

struct TrackSizes {
    uint32_t stts, stss, stsd, stsz, stsc, stco, stbl, minf, mdia, trak, entry;
};

// Sizes are computed from the tables up to trak, because each box states its size before its
// content. The tables must not change between this call and WriteTrack.
TrackSizes SizeTrack(const MP4FileInfo* info, const SkmTrack& t, bool video) {
    TrackSizes s{};
    s.stco = 16 + 4 * t.stco.entryCount;
    s.stsc = 16 + 12 * t.stsc.entryCount;
    // The other tables have 16 fixed bytes, a full header and a count; stsz has 20 for its extra
    // common-size field. With 300 samples it takes 1220 bytes.
    s.stsz = 20 + 4 * t.stsz.sampleCount;
    s.entry = SampleEntrySize(info, t, video);
    s.stsd = s.entry + 16;
    s.stts = 16 + 8 * t.stts.entryCount;
    s.stss = video ? 16 + 4 * t.stss.entryCount : 0;
    s.stbl = 8 + s.stts + s.stss + s.stsd + s.stsz + s.stsc + s.stco;
    // 8 for the minf header and 36 for dinf, plus 20 for vmhd or 16 for smhd.
    s.minf = s.stbl + (video ? 64 : 60);
    // Version 1 boxes hold three times of 8 bytes instead of 4, which makes mdhd and tkhd 12 bytes
    // larger.
    s.mdia = 8 + (t.mdhd.version == 1 ? 44 : 32) + 36 + s.minf;
    s.trak = 8 + (t.tkhd.version == 1 ? 104 : 92) + s.mdia;
    return s;
}

void WriteTime(mp4::Out& o, uint8_t version, uint32_t value) {
    // Version 1 fields have 64 bits. The record keeps 32, so the upper half is zero.
    if (version == 1) o.U32(0);
    o.U32(value);
}

// Box order and byte counts must follow SizeTrack: the sizes in s are written as given and nothing
// corrects them afterwards.
void WriteTrack(mp4::Out& o, const MP4FileInfo* info, const SkmTrack& t, bool video, const TrackSizes& s) {
    o.U32(s.trak);
    o.U32(Mp4Code("trak"));
    const SkmTkhd& h = t.tkhd;
    WriteFullHeader(o, h.version == 1 ? 104 : 92, Mp4Code("tkhd"), h.version, h.flags);
    WriteTime(o, h.version, h.creationTime);
    WriteTime(o, h.version, h.modificationTime);
    o.U32(h.trackId);
    o.U32(0);
    // The record mirrors the media's duration; the box counts on the movie's clock.
    uint32_t movieScale = info->boxRecord->mvhd.timescale;
    uint64_t duration = h.duration;
    // Half the media timescale is added to round to the nearest unit: 80000 units at 8000 become
    // 10000 on a movie clock of 1000. If either clock is 0 the value stays as it is, which also
    // avoids dividing by zero.
    if (t.mdhd.timescale && movieScale && t.mdhd.timescale != movieScale)
        duration = (duration * movieScale + t.mdhd.timescale / 2) / t.mdhd.timescale;
    WriteTime(o, h.version, duration > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(duration));
    o.Zeros(8);
    o.U32(0);
    o.U16(h.volume);
    o.U16(0);
    for (uint32_t m : h.matrix) o.U32(m);
    o.U32(h.width);
    o.U32(h.height);

    o.U32(s.mdia);
    o.U32(Mp4Code("mdia"));
    const SkmMdhd& m = t.mdhd;
    WriteFullHeader(o, m.version == 1 ? 44 : 32, Mp4Code("mdhd"), m.version, m.flags);
    WriteTime(o, m.version, m.creationTime);
    WriteTime(o, m.version, m.modificationTime);
    o.U32(m.timescale);
    WriteTime(o, m.version, m.duration);
    // Three 5-bit letters in one 16-bit field. The mask turns a lowercase letter into its place in
    // the alphabet, so the letters e, n, g give 5, 14, 7 and the value 0x15C7.
    o.U16(((m.pad & 1) << 15) | ((m.language[0] & 0x1F) << 10) | ((m.language[1] & 0x1F) << 5) |
          (m.language[2] & 0x1F));
    o.U16(0);
    WriteFullHeader(o, 36, Mp4Code("hdlr"), 0, 0);
    o.U32(0);
    o.U32(t.hdlr.handlerType);
    o.Zeros(12);
    o.Bytes(t.hdlr.name, 4);

    o.U32(s.minf);
    o.U32(Mp4Code("minf"));
    if (video) {
        WriteFullHeader(o, 20, Mp4Code("vmhd"), 0, 1);
        o.Zeros(8);
    } else {
        WriteFullHeader(o, 16, Mp4Code("smhd"), 0, 0);
        o.U32(0);
    }
    o.U32(36);
    o.U32(Mp4Code("dinf"));
    WriteFullHeader(o, 28, Mp4Code("dref"), 0, 0);
    o.U32(1);
    WriteFullHeader(o, 12, Mp4Code("url "), 0, 1);

    o.U32(s.stbl);
    o.U32(Mp4Code("stbl"));
    WriteFullHeader(o, s.stts, Mp4Code("stts"), 0, 0);
    o.U32(t.stts.entryCount);
    for (uint32_t i = 0; i < t.stts.entryCount; ++i) o.U32(t.stts.entries[i].sampleCount), o.U32(t.stts.entries[i].sampleDelta);
    if (video) {
        // A video track gets this box even when its table is empty, and SizeTrack counts it in the
        // same way.
        WriteFullHeader(o, s.stss, Mp4Code("stss"), 0, 0);
        o.U32(t.stss.entryCount);
        for (uint32_t i = 0; i < t.stss.entryCount; ++i) o.U32(t.stss.samples[i]);
    }
    WriteFullHeader(o, s.stsd, Mp4Code("stsd"), 0, 0);
    o.U32(1);
    WriteSampleEntry(o, info, t, video, s.entry);
    WriteFullHeader(o, s.stsz, Mp4Code("stsz"), 0, 0);
    // A common size of 0 tells the reader that one size per sample follows.
    o.U32(0);
    o.U32(t.stsz.sampleCount);
    for (uint32_t i = 0; i < t.stsz.sampleCount; ++i) o.U32(t.stsz.sizes[i]);
    WriteFullHeader(o, s.stsc, Mp4Code("stsc"), 0, 0);
    o.U32(t.stsc.entryCount);
    for (uint32_t i = 0; i < t.stsc.entryCount; ++i) {
        o.U32(t.stsc.entries[i].firstChunk);
        o.U32(t.stsc.entries[i].samplesPerChunk);
        o.U32(t.stsc.entries[i].descriptionIndex);
    }
    WriteFullHeader(o, s.stco, Mp4Code("stco"), 0, 0);
    o.U32(t.stco.entryCount);
    for (uint32_t i = 0; i < t.stco.entryCount; ++i) o.U32(t.stco.offsets[i]);
}

}  // namespace

void mp4::RewriteU32(MP4FileInfo* info, uint32_t position, uint32_t value) {
    // The write position is moved back for one value and then restored, so that later writes carry
    // on at the end of the data.
    uint32_t end = info->stream.bufferOffset;
    info->stream.bufferOffset = position;
    Out(info, 1).U32(value);
    info->stream.bufferOffset = end;
}

uint32_t getMp4Time() {
    int64_t seconds = platform::CurrentClock().WallSeconds();
    return static_cast<uint32_t>(static_cast<uint64_t>(seconds) + kSecondsFrom1904To1970);
}

// Each length byte holds 7 bits: 127 needs one byte, 128 needs two and 16384 three. SizeEsds and
// WriteDescriptorLength both ask here, which keeps sizes and written bytes in step. Four bytes
// carry 28 bits at most.
int getNumBytesLength(uint32_t length) {
    if (length < 128) return 1;
    if (length < 16384) return 2;
    if (length < 2097152) return 3;
    return 4;
}

// The arguments do not matter: the answer is the 7 bytes of an ADTS header without a checksum.
int GetAACHeader(const unsigned char*, int) { return 7; }

// Writes only the ftyp box to the stream. The moov and mvhd values go into the record, where the
// track templates read the times and DRS_SKMMixer_WriteHeader the rest.
int DRS_WriteFtypAtom(MP4FileInfo* info, int kind) {
    const FtypKind* k = KindOf(kind);
    if (!info || !info->boxRecord || !k) return kMp4Refused;
    skm_file* rec = info->boxRecord;
    auto* brands = static_cast<uint32_t*>(std::calloc(k->brandCount, sizeof(uint32_t)));
    if (!brands) return kMp4Refused;
    std::memcpy(brands, k->brands, k->brandCount * sizeof(uint32_t));
    // The old list is freed only once the new one exists, so a repeated call leaks nothing and a
    // failed allocation keeps the old brands.
    std::free(rec->ftyp.compatibleBrands);
    rec->ftyp.compatibleBrands = brands;
    rec->ftyp.brandCount = k->brandCount;
    // Header, major brand and minor version take 16 bytes; three brands make 28.
    rec->ftyp.size = 16 + 4 * k->brandCount;
    rec->ftyp.type = Mp4Code("ftyp");
    rec->ftyp.majorBrand = k->major;
    rec->ftyp.minorVersion = k->minor;

    rec->moov.type = Mp4Code("moov");
    SkmMvhd& mvhd = rec->mvhd;
    mvhd.size = 108;
    mvhd.type = Mp4Code("mvhd");
    mvhd.version = 0;
    mvhd.flags = 0;
    // A creation time of 0 means that none was given, and the clock supplies one.
    mvhd.creationTime = info->creationTime ? info->creationTime : getMp4Time();
    mvhd.modificationTime = mvhd.creationTime;
    mvhd.timescale = info->movieTimescale;
    mvhd.duration = info->movieDuration;
    mvhd.rate = 0x00010000;
    mvhd.volume = 0x0100;
    std::memcpy(mvhd.matrix, kMatrix, sizeof kMatrix);

    mp4::Out o(info, 1);
    o.U32(rec->ftyp.size);
    o.U32(rec->ftyp.type);
    o.U32(rec->ftyp.majorBrand);
    o.U32(rec->ftyp.minorVersion);
    for (uint32_t i = 0; i < k->brandCount; ++i) o.U32(brands[i]);
    return info->writeFailed ? kMp4Refused : kMp4Ok;
}

// Fills the record and writes nothing to the stream. The nonzero cprt.size set here is what makes
// DRS_SKMMixer_WriteHeader include the user-data box.
int DRS_WriteUdtaAtom(MP4FileInfo* info) {
    if (!info || !info->boxRecord) return kMp4Refused;
    SkmCprt& cprt = info->boxRecord->cprt;
    // Asks for at least one byte, since malloc(0) may return null and an empty notice would look
    // like a failure.
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(info->cprtNoticeLength ? info->cprtNoticeLength : 1));
    if (!copy) return kMp4Refused;
    // A length without a notice yields that many zero bytes, so the box still matches its size.
    if (info->cprtNoticeLength && info->cprtNotice) std::memcpy(copy, info->cprtNotice, info->cprtNoticeLength);
    else std::memset(copy, 0, info->cprtNoticeLength);
    std::free(cprt.notice);
    cprt.notice = copy;
    cprt.noticeLength = info->cprtNoticeLength;
    // 14 is the 12-byte full header and the two bytes of packed language.
    cprt.size = info->cprtNoticeLength + 14;
    cprt.type = Mp4Code("cprt");
    // The first of the four language bytes is the pad bit; the other three are the letters.
    cprt.pad = info->cprtLanguage[0];
    std::memcpy(cprt.language, info->cprtLanguage + 1, 3);
    info->boxRecord->udta.size = cprt.size + 8;
    info->boxRecord->udta.type = Mp4Code("udta");
    return kMp4Ok;
}

int writeVideoTrkHdrInfo(MP4FileInfo* info) {
    if (!info || !info->boxRecord) return kMp4Refused;
    SkmTrack& t = info->boxRecord->video;
    FillCommonTrack(info, t, true);
    // Filled for each video codec, although WriteSampleEntry writes it only for mp4v. A codec
    // unknown here still returns success; the header writer refuses it once the track has samples.
    FillEsds(&t.mp4v.esds, 0x20, 4);
    if (info->videoCodec == Mp4Code("mp4v")) {
        FillVisualEntry(&t.mp4v, "mp4v", info);
    } else if (info->videoCodec == Mp4Code("s263")) {
        FillVisualEntry(&t.s263, "s263", info);
        // Resetting the box first leaves decoderVersion and profile at zero, as only the level is
        // given.
        t.s263.d263 = {};
        t.s263.d263.size = 15;
        t.s263.d263.type = Mp4Code("d263");
        t.s263.d263.vendor = Mp4Code("VIZA");
        t.s263.d263.level = 10;
    } else if (info->videoCodec == Mp4Code("avc1")) {
        FillVisualEntry(&t.avc1, "avc1", info);
        t.avc1.avcC.type = Mp4Code("avcC");
        t.avc1.avcC.configurationVersion = 1;
    }
    return kMp4Ok;
}

// Unlike the video template, this one refuses an unknown codec, but only after the common track
// fields have been filled.
int writeAudioTrkHdrInfo(MP4FileInfo* info) {
    if (!info || !info->boxRecord) return kMp4Refused;
    SkmTrack& t = info->boxRecord->audio;
    FillCommonTrack(info, t, false);
    FillEsds(&t.mp4a.esds, 0x40, 5);
    uint32_t code = info->audioCodec;
    if (code == Mp4Code("mp4a")) {
        FillAudioEntry(&t.mp4a, "mp4a", info->audioChannels, info->audioSampleSize, info);
    } else if (code == Mp4Code("samr")) {
        FillAudioEntry(&t.samr, "samr", 1, 16, info);
        t.samr.damr = {};
        t.samr.damr.size = 17;
        t.samr.damr.type = Mp4Code("damr");
        t.samr.damr.vendor = Mp4Code("VIZA");
        t.samr.damr.modeSet = info->amrModeSet;
        t.samr.damr.framesPerSample = info->framesPerSample;
    } else if (code == Mp4Code("sevc") || code == Mp4Code("sqcp")) {
        bool evrc = code == Mp4Code("sevc");
        SkmAudioEntry* entry = evrc ? static_cast<SkmAudioEntry*>(&t.sevc) : &t.sqcp;
        SkmDevc& d = evrc ? t.sevc.devc : t.sqcp.dqcp;
        FillAudioEntry(entry, evrc ? "sevc" : "sqcp", 2, 16, info);
        d = {};
        d.size = 14;
        d.type = evrc ? Mp4Code("devc") : Mp4Code("dqcp");
        d.vendor = Mp4Code("VIZA");
        d.framesPerSample = info->framesPerSample;
    } else {
        return kMp4Refused;
    }
    return kMp4Ok;
}

// Call it after the last sample. A track without samples is left out of the movie box.
int DRS_SKMMixer_WriteHeader(MP4FileInfo* info) {
    if (!info || !info->boxRecord || !info->stream.mode) return kMp4Refused;
    skm_file* rec = info->boxRecord;
    bool video = rec->video.stsz.sampleCount != 0;
    bool audio = rec->audio.stsz.sampleCount != 0;
    // Both codecs are checked before the first byte goes out, so a refusal here leaves no partial
    // movie box.
    if (audio && SampleEntrySize(info, rec->audio, false) == 0) return kMp4Refused;
    if (video && SampleEntrySize(info, rec->video, true) == 0) return kMp4Refused;
    // An SEI whose slice never came opened a chunk that holds no counted sample.
    if (info->seiPending && rec->video.stco.entryCount > rec->video.stsz.sampleCount) --rec->video.stco.entryCount;

    // Zeroed so that a missing track adds nothing to the moov size.
    TrackSizes vs{}, as{};
    uint32_t nextTrackId = 1;
    if (video) {
        vs = SizeTrack(info, rec->video, true);
        SkmEsds& e = rec->video.mp4v.esds;
        // The rate has to be in the record before WriteTrack runs, because WriteEsds reads it from
        // there. It does not affect the sizes already computed.
        e.avgBitRate = AverageBitRate(rec->video.stsz, rec->video.mdhd.timescale, rec->video.mdhd.duration);
        // 1.2 times the peak rate, so 64000 gives 76800. The mask keeps the 24 bits the field has.
        e.bufferSize = Clamp32(static_cast<uint64_t>(e.maxBitRate) * 12 / 10) & 0xFFFFFF;
        nextTrackId = rec->video.tkhd.trackId + 1;
    }
    if (audio) {
        as = SizeTrack(info, rec->audio, false);
        SkmEsds& e = rec->audio.mp4a.esds;
        e.avgBitRate = AverageBitRate(rec->audio.stsz, rec->audio.mdhd.timescale, rec->audio.mdhd.duration);
        e.bufferSize = 0;
        // The next id is one above the larger id in use: tracks 1 and 2 give 3.
        if (rec->audio.tkhd.trackId + 1 > nextTrackId) nextTrackId = rec->audio.tkhd.trackId + 1;
    }
    rec->mvhd.nextTrackId = nextTrackId;
    uint32_t udta = rec->cprt.size ? rec->udta.size : 0;
    // The 108 is mvhd, which is written below as version 0.
    rec->moov.size = 8 + 108 + vs.trak + as.trak + udta;

    BSFile* bs = &info->stream;
    // The movie box starts at the front of the file buffer, so earlier data must have been flushed
    // by now.
    if (bs->mode == kBSFileModeFile) bs->bufPos = 0;
    mp4::Out o(info, 0);
    o.U32(rec->moov.size);
    o.U32(Mp4Code("moov"));
    const SkmMvhd& m = rec->mvhd;
    WriteFullHeader(o, 108, Mp4Code("mvhd"), 0, 0);
    o.U32(m.creationTime);
    o.U32(m.modificationTime);
    o.U32(m.timescale);
    o.U32(m.duration);
    o.U32(m.rate);
    o.U16(m.volume);
    o.Zeros(10);
    for (uint32_t v : m.matrix) o.U32(v);
    o.Zeros(24);
    o.U32(m.nextTrackId);
    // Video, audio and user data follow mvhd, each under the same condition that added its size to
    // moov.
    if (video) WriteTrack(o, info, rec->video, true, vs);
    if (audio) WriteTrack(o, info, rec->audio, false, as);
    if (udta) {
        const SkmCprt& c = rec->cprt;
        o.U32(rec->udta.size);
        o.U32(Mp4Code("udta"));
        WriteFullHeader(o, c.size, Mp4Code("cprt"), 0, 0);
        o.U16(((c.pad & 1) << 15) | ((c.language[0] & 0x1F) << 10) | ((c.language[1] & 0x1F) << 5) |
              (c.language[2] & 0x1F));
        o.Bytes(c.notice, c.noticeLength);
    }
    if (bs->mode == kBSFileModeFile) {
        flushBSFileBuffer(bs, 0);
        if (bs->bufPos != 0) info->writeFailed = 1;  // the flush could not write it all
        // Pushes out what the C library still holds, so that an error such as a full disk is
        // reported here and not lost when the file is closed.
        if (!bs->file || std::fflush(bs->file) != 0 || std::ferror(bs->file)) info->writeFailed = 1;
    }
    return info->writeFailed ? kMp4Refused : kMp4Ok;
}

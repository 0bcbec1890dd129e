// Parsers of the PAT, the PMT, the ISO/IEC 14496 section and the MPEG-4 systems descriptors
// (initial and plain object descriptors, ES, decoder configuration, SL configuration, SL
// packet) and of the BSAC AudioSpecificConfig. Fed complete sections by the bitstream
// object's delivery callback; fill the TDMB records that stream discovery walks.
#include <algorithm>
#include <cstring>

#include "bit_reader.h"
#include "dmb_log.h"
#include "tdmb.h"
#include "ts_format.h"

namespace android {

using dmb::BitReader;

namespace {

// CRC-32 of MPEG-2 systems: polynomial 0x04C11DB7, initial value all ones, MSB first, no
// final inversion; a section followed by its own CRC_32 yields 0.
struct CrcTable {
    // v[i] is what eight single-bit shifts of byte i, placed at the top of the register, leave to
    // XOR into the remaining bits, so Crc32 can take a whole byte per step instead of looping over
    // bits.
    uint32_t v[256];
    CrcTable() {
        for (uint32_t i = 0; i < 256; ++i) {
            // The byte starts in the top eight bits because the CRC runs MSB first. For i = 1 the
            // single set bit reaches bit 31 only at the eighth shift, so v[1] is the polynomial
            // itself; v[0] stays 0.
            uint32_t c = i << 24;
            for (int b = 0; b < 8; ++b) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
            v[i] = c;
        }
    }
};

// The table is a function-local static, built once on the first call. With length 0 the loop does
// not run and the all-ones start value comes back, so sCheckCRC rejects an empty range.
uint32_t Crc32(const uint8_t* data, int length) {
    static const CrcTable table;
    uint32_t crc = 0xFFFFFFFFu;
    for (int i = 0; i < length; ++i) crc = (crc << 8) ^ table.v[((crc >> 24) ^ data[i]) & 0xFF];
    return crc;
}

uint32_t Be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// The length is 12 bits wide and counts the bytes that follow it, which is why callers add 3 for
// the whole section. Bytes 1 and 2 of 0xB0 0x11 give 17, a section of 20 bytes.
int SectionLength(const uint8_t* data) { return ((data[1] & 0x0F) << 8) | data[2]; }

// Tag and expandable size of an ISO/IEC 14496-1 descriptor. Returns the header length,
// or -1 when the tag differs (tag < 0 accepts any) or the size runs past what is there.
int DescriptorHeader(const uint8_t* data, int length, int tag, int& size) {
    // The size is built from groups of seven bits, most significant first, and a set top bit
    // announces another size byte. Size bytes 0x81 0x02 give (1 << 7) | 2 = 130 with a header
    // length of 3.
    size = 0;
    if (data == nullptr || length < 2 || (tag >= 0 && data[0] != tag)) return -1;
    int i = 1;
    for (;;) {
        // Two stops for a run of continuation bits: the end of the data and the cap on the number
        // of size bytes.
        if (i >= length || i > dmb::kMaxSizeBytes) return -1;
        uint8_t b = data[i++];
        size = (size << 7) | (b & 0x7F);
        if (!(b & 0x80)) break;
    }
    // Because the body is known to fit here, callers may build a BitReader over size bytes or copy
    // them without another bounds check.
    if (size > length - i) return -1;
    return i;
}

// Calls parse(tag, pointer, bytes left) for each descriptor in [p, p + n); parse returns
// the bytes it consumed, 0 to skip the descriptor by its size, or -1 to stop.
template <typename Parse>
void WalkDescriptors(const uint8_t* p, int n, Parse parse) {
    // The shortest descriptor is a tag and one size byte, so a single leftover byte ends the walk.
    // A skipped descriptor of size 0 still moves the walk on by its header, so the loop always
    // makes progress.
    while (n >= 2) {
        int used = parse(p[0], p, n);
        if (used < 0) return;
        if (used == 0) {
            int size = 0;
            int h = DescriptorHeader(p, n, -1, size);
            if (h < 0) return;
            used = h + size;
        }
        p += used;
        n -= used;
    }
}

// The reader must stand on a byte boundary, since the bytes are taken straight from in.here(). A
// count larger than what is left gives an empty result, and callers look at in.failed()
// afterwards.
Bytes CopyBytes(BitReader& in, int n) {
    Bytes out;
    if (n <= 0) return out;
    if (static_cast<size_t>(n) > in.bytesLeft()) {
        in.skipBytes(static_cast<size_t>(n));
        return out;
    }
    const uint8_t* p = in.here();
    out.assign(p, p + n);
    in.skipBytes(static_cast<size_t>(n));
    return out;
}

}  // namespace

// The SL configuration as header-parser fields.
static void FillSlConfig(const _SL_CONFIG_DESCRIPTOR_& d, dmb::slConfig& c) {
    using C = dmb::slConfig;
    // The values are matched to header-parser fields by position alone: the first goes to C::kTag
    // and each following one to the next id. Inserting or reordering an entry here without the
    // same change in the ids of dmb::slConfig shifts every later field. The element type is
    // int64_t so that 32-bit unsigned resolutions keep their value.
    const int64_t values[] = {
        d.tag, d.size, d.predefined, d.useAccessUnitStartFlag, d.useAccessUnitEndFlag,
        d.useRandomAccessPointFlag, d.hasRandomAccessUnitsOnlyFlag, d.usePaddingFlag,
        d.useTimeStampsFlag, d.useIdleFlag, d.durationFlag, d.timeStampResolution,
        d.OCRResolution, d.timeStampLength, d.OCRLength, d.AU_Length, d.instantBitrateLength,
        d.degradationPriorityLength, d.AU_seqNumLength, d.packetSeqNumLength, d.timeScale,
        d.accessUnitDuration, d.compositionUnitDuration, d.startDecodingTimeStamp,
        d.startCompositionTimeStamp,
    };
    int id = C::kTag;
    for (int64_t v : values) c.put(id++, v);
}

// The range must include the section's own CRC_32 and nothing after it, because only then is the
// remainder 0. Callers therefore pass the section's total size rather than the length of the
// buffer.
int DMBBitstreamObject::TDMB::sCheckCRC(const uint8_t* data, int length) {
    if (data == nullptr || length < 0) return -1;
    return Crc32(data, length) == 0 ? 0 : -1;
}

// Header fields go into mPat as they are read, even when a later check fails. number_of_programs
// is written only at the end, and collect clears the record first, so a rejected section leaves a
// count of 0 during discovery.
int DMBBitstreamObject::TDMB::parsePAT(const uint8_t* data, int length) {
    if (data == nullptr || length < dmb::kSectionHeaderSize) return -1;
    PatRecord& pat = mPat;
    pat.table_id = data[0];
    pat.section_syntax_indicator = data[1] >> 7;
    pat.section_length = SectionLength(data);
    const int total = pat.section_length + 3;
    if (total > length) {
        DMB_LOGE("DMBBitstreamObject::TDMB::parsePAT not enough data pat_length %d "
                 "section_length %d length %d", 3, pat.section_length, length);
        return -1;
    }
    if (sCheckCRC(data, total) != 0) {
        DMB_LOGE("DMBBitstreamObject::TDMB::parsePAT CRC error");
        return -1;
    }
    int pos = 8;
    // Five header bytes follow the length field before the first programme entry, and the CRC
    // closes the section; anything shorter has no room for both. The reads of data[3] to data[7]
    // below rely on this.
    if (pat.section_length < 5 + dmb::kSectionCrcSize) {
        DMB_LOGE("DMBBitstreamObject::TDMB::parsePAT CRC_32 field is less than 4 bytes: Error "
                 "pat_length %d length %d", 3, total);
        return -1;
    }
    pat.transport_stream_id = (data[3] << 8) | data[4];
    pat.version_number = (data[5] >> 1) & 0x1F;
    pat.current_next_indicator = data[5] & 1;
    pat.section_number = data[6];
    pat.last_section_number = data[7];
    // What remains is the entries plus the four CRC bytes, so the loop stops once only the CRC is
    // left. With section_length 17, remaining is 12: two entries are read, 12 to 8 to 4, and the
    // loop ends.
    int remaining = pat.section_length - 5;
    int count = 0;
    while (count < kMaxPrograms && remaining > 4) {
        pat.programs[count].program_number = (data[pos] << 8) | data[pos + 1];
        pat.programs[count].PID = ((data[pos + 2] & 0x1F) << 8) | data[pos + 3];
        ++count;
        pos += 4;
        remaining -= 4;
    }
    // A remainder below the CRC size means the entry area was not a multiple of four bytes. When
    // the loop instead stopped at kMaxPrograms, the surplus entries are ignored and the section
    // still counts as good.
    if (remaining < dmb::kSectionCrcSize) {
        DMB_LOGE("DMBBitstreamObject::TDMB::parsePAT CRC_32 field is less than 4 bytes: Error "
                 "pat_length %d length %d", pos, total);
        return -1;
    }
    pat.number_of_programs = count;
    pat.CRC_32 = Be32(data + total - 4);
    return 0;
}

// Fills mPmt in place, so after a failure the record can mix old and new values; it may be used
// only when 0 is returned. getAUI respects this by moving to the next programme when collect
// fails.
int DMBBitstreamObject::TDMB::parsePMT(const uint8_t* data, int length) {
    if (data == nullptr || length < dmb::kSectionHeaderSize) return -1;
    PmtRecord& pmt = mPmt;
    pmt.table_id = data[0];
    pmt.section_syntax_indicator = data[1] >> 7;
    pmt.section_length = SectionLength(data);
    // A section longer than the delivered data is not refused by its length; the check runs over
    // the bytes present, where the CRC no longer falls at the end and the remainder is not
    // expected to be 0.
    const int end = std::min(pmt.section_length + 3, length);
    if (sCheckCRC(data, end) != 0) {
        DMB_LOGE("DMBBitstreamObject::TDMB::parsePMT CRC error");
        return -1;
    }
    if (end < 12 + dmb::kSectionCrcSize) return -1;
    pmt.program_number = (data[3] << 8) | data[4];
    pmt.version_number = (data[5] >> 1) & 0x1F;
    pmt.current_next_indicator = data[5] & 1;
    pmt.section_number = data[6];
    pmt.last_section_number = data[7];
    pmt.PCR_PID = ((data[8] & 0x1F) << 8) | data[9];
    pmt.program_info_length = ((data[10] & 0x0F) << 8) | data[11];
    int pos = 12;
    // This bound still includes the CRC bytes. A programme info that reaches into them leaves
    // fewer than four bytes, so the loop is skipped and the check before the end rejects the
    // section.
    if (pmt.program_info_length > end - pos) return -1;
    // getAUI hands these bytes to parseIODDescriptor from the first one on, so the IOD descriptor
    // is found only when it is the first descriptor of the programme info.
    pmt.program_info.assign(data + pos, data + pos + pmt.program_info_length);
    pos += pmt.program_info_length;
    int count = 0;
    // A stream entry takes at least five bytes and the CRC four, so more than four bytes left
    // means another entry. Entries beyond kMaxStreams are ignored.
    while (count < kMaxStreams && end - pos > 4) {
        PmtStream& s = pmt.streams[count];
        // The slots are reused from one PMT to the next. Without the reset, an entry lacking an SL
        // descriptor would keep the previous ES_ID, and getAUI, which matches streams by ES_ID,
        // could pick the wrong PID.
        s = PmtStream();
        s.stream_type = data[pos];
        s.elementary_PID = ((data[pos + 1] & 0x1F) << 8) | data[pos + 2];
        s.ES_info_length = ((data[pos + 3] & 0x0F) << 8) | data[pos + 4];
        pos += 5;
        if (s.ES_info_length > end - pos) return -1;
        s.ES_info.assign(data + pos, data + pos + s.ES_info_length);
        // Only the first descriptor of the ES info is looked at. The result is ignored on purpose
        // of the format: a stream without an SL descriptor is still a valid entry, just with its
        // default ES_ID.
        if (s.ES_info_length >= 4) parseSLDescriptor(s.ES_info.data(), s.sl, s.ES_info_length);
        pos += s.ES_info_length;
        ++count;
    }
    if (end - pos < dmb::kSectionCrcSize) return -1;
    pmt.number_of_streams = count;
    pmt.CRC_32 = Be32(data + end - 4);
    return 0;
}

// Unlike the PAT and PMT parsers, this one finishes its checks before it touches mSection, so a
// damaged section leaves the previous one intact.
int DMBBitstreamObject::TDMB::parseISO14496Section(const uint8_t* data, int length) {
    if (data == nullptr || length < dmb::kSectionHeaderSize) return -1;
    const int sectionLength = SectionLength(data);
    if (sectionLength + 3 > length) return -1;
    if (sCheckCRC(data, sectionLength + 3) != 0) {
        DMB_LOGE("DMBBitstreamObject::TDMB::parseISO14496Section CRC error");
        return -1;
    }
    if (sectionLength < 5 + dmb::kSectionCrcSize) return -1;
    Iso14496Section& s = mSection;
    s.table_id = data[0];
    s.section_syntax_indicator = data[1] >> 7;
    s.private_indicator = (data[1] >> 6) & 1;
    s.section_length = sectionLength;
    s.table_id_extension = (data[3] << 8) | data[4];
    s.version_number = (data[5] >> 1) & 0x1F;
    s.current_next_indicator = data[5] & 1;
    s.section_number = data[6];
    s.last_section_number = data[7];
    // The 9 is five header bytes after the length field plus four CRC bytes. With sectionLength 29
    // the payload is the 20 bytes at 8 to 27 and the CRC starts at 28, which is sectionLength - 1.
    s.payload_length = sectionLength - 9;
    s.payload.assign(data + 8, data + 8 + s.payload_length);
    s.CRC_32 = Be32(data + sectionLength - 1);
    return 0;
}

// Reads a fixed four-byte layout with a one-byte length, not the expandable size of the MPEG-4
// descriptors. ES_ID is the key that links a PMT entry, and so a PID, to an ES descriptor. On a
// different tag, record.ES_ID is left as it was.
int DMBBitstreamObject::TDMB::parseSLDescriptor(const uint8_t* data, _SL_DESCRIPTOR_& record,
                                                int length) {
    if (data == nullptr || length < 4) return -1;
    record.tag = data[0];
    record.length = data[1];
    if (record.tag != dmb::kTagSlDescriptor) return -1;
    record.ES_ID = (data[2] << 8) | data[3];
    return 4;
}

int DMBBitstreamObject::TDMB::parseIODDescriptor(const uint8_t* data, _IOD_DESCRIPTOR_& record,
                                                 int length) {
    if (data == nullptr || length < 5 || data[0] != dmb::kTagIodDescriptor) return -1;
    record.tag = data[0];
    record.descriptor_length = data[1];
    record.Scope_of_IOD_label = data[2];
    record.IOD_label = data[3];
    // descriptor_length counts the bytes after itself, among them the two label bytes. A value of
    // 20 needs 22 bytes of data and leaves 18 for the initial object descriptor, which starts at
    // byte 4.
    if (record.descriptor_length < 2 || record.descriptor_length + 2 > length) return -1;
    int r = parseInitialObjectDescriptor(data + 4, record.iod, record.descriptor_length - 2);
    return r < 0 ? -1 : 4 + r;
}

int DMBBitstreamObject::TDMB::parseInitialObjectDescriptor(const uint8_t* data,
                                                           _INITIAL_OBJECT_DESCRIPTOR_& record,
                                                           int length) {
    int size = 0;
    int h = DescriptorHeader(data, length, dmb::kTagInitialObjectDescriptor, size);
    if (h < 0) return -1;
    record.tag = data[0];
    record.size = size;
    BitReader in(data + h, static_cast<size_t>(size));
    // The id, two flags and four skipped bits add up to 16, so the reader is back on a byte
    // boundary for the byte reads and for in.here() below.
    record.ObjectDescriptorID = static_cast<int>(in.bits(10));
    record.URL_Flag = static_cast<int>(in.bits(1));
    record.includeInlineProfileLevelFlag = static_cast<int>(in.bits(1));
    in.skipBits(4);
    // Cleared before the branches, so a descriptor that carries a URL, or one cut short, shows no
    // ES descriptors left over from an earlier parse.
    record.numEsDescriptors = 0;
    if (record.URL_Flag) {
        record.URLlength = static_cast<int>(in.byte());
        record.URLstring = CopyBytes(in, record.URLlength);
    } else {
        record.ODProfileLevelIndication = static_cast<int>(in.byte());
        record.sceneProfileLevelIndication = static_cast<int>(in.byte());
        record.audioProfileLevelIndication = static_cast<int>(in.byte());
        record.visualProfileLevelIndication = static_cast<int>(in.byte());
        record.graphicsProfileLevelIndication = static_cast<int>(in.byte());
        if (!in.failed()) {
            parseEsDescriptors(in.here(), static_cast<int>(in.bytesLeft()), record.es,
                               record.numEsDescriptors);
        }
    }
    // The full declared size is reported as consumed, however much of the body was understood, so
    // the caller lands on the next descriptor.
    return in.failed() ? -1 : h + size;
}

// The ES descriptors of an object descriptor body, at most 16; other descriptors are skipped.
void DMBBitstreamObject::TDMB::parseEsDescriptors(const uint8_t* data, int length,
                                                  _ES_DESCRIPTOR_* es, int& count) {
    // The slot is reset first and counted only after a successful parse, so a damaged descriptor
    // leaves its data beyond count, where no reader looks. Its -1 also ends the walk, while the
    // descriptors before it remain valid.
    WalkDescriptors(data, length, [&](int tag, const uint8_t* p, int n) {
        if (tag != dmb::kTagEsDescriptor) return 0;
        if (count >= kMaxEsDescriptors) return -1;
        es[count] = _ES_DESCRIPTOR_();
        int used = parseESDescriptor(p, es[count], n);
        if (used > 0) ++count;
        return used;
    });
}

int DMBBitstreamObject::TDMB::parseObjectDescriptor(const uint8_t* data,
                                                    _OBJECT_DESCRIPTOR_& record, int length) {
    int size = 0;
    int h = DescriptorHeader(data, length, dmb::kTagObjectDescriptor, size);
    if (h < 0) return -1;
    record.tag = data[0];
    record.size = size;
    BitReader in(data + h, static_cast<size_t>(size));
    record.ObjectDescriptorID = static_cast<int>(in.bits(10));
    record.URL_Flag = static_cast<int>(in.bits(1));
    // Five bits are skipped here against four in the initial object descriptor, which has one more
    // flag; both headers fill exactly 16 bits.
    in.skipBits(5);
    record.numEsDescriptors = 0;
    if (record.URL_Flag) {
        record.URLlength = static_cast<int>(in.byte());
        record.URLstring = CopyBytes(in, record.URLlength);
    } else if (!in.failed()) {
        parseEsDescriptors(in.here(), static_cast<int>(in.bytesLeft()), record.es,
                           record.numEsDescriptors);
    }
    return in.failed() ? -1 : h + size;
}

// A damaged object descriptor ends the loop but not the parse: those read before it are kept and
// the update still succeeds, possibly with a count of 0. Callers must go by numObjectDescriptors,
// not by the return value alone.
int DMBBitstreamObject::TDMB::parseObjectDescriptorUpdate(const uint8_t* data,
                                                          _OBJECT_DESCRIPTOR_UPDATE_& record,
                                                          int length) {
    int size = 0;
    int h = DescriptorHeader(data, length, dmb::kTagObjectDescriptorUpdate, size);
    if (h < 0) return -1;
    record.tag = data[0];
    record.size = size;
    record.numObjectDescriptors = 0;
    const uint8_t* p = data + h;
    int left = size;
    while (left > 0 && record.numObjectDescriptors < kMaxObjectDescriptors) {
        _OBJECT_DESCRIPTOR_& od = record.od[record.numObjectDescriptors];
        od = _OBJECT_DESCRIPTOR_();
        int used = parseObjectDescriptor(p, od, left);
        if (used < 0) break;
        ++record.numObjectDescriptors;
        p += used;
        left -= used;
    }
    return h + size;
}

int DMBBitstreamObject::TDMB::parseESDescriptor(const uint8_t* data, _ES_DESCRIPTOR_& record,
                                                int length) {
    int size = 0;
    int h = DescriptorHeader(data, length, dmb::kTagEsDescriptor, size);
    if (h < 0) return -1;
    record.tag = data[0];
    record.size = size;
    BitReader in(data + h, static_cast<size_t>(size));
    record.ES_ID = static_cast<int>(in.bits(16));
    record.streamDependenceFlag = static_cast<int>(in.bits(1));
    record.URL_Flag = static_cast<int>(in.bits(1));
    record.OCRstreamFlag = static_cast<int>(in.bits(1));
    record.streamPriority = static_cast<int>(in.bits(5));
    // The three optional fields depend on flags read above and must be taken in this order;
    // missing one would shift the sub-descriptors that follow. Each is a whole number of bytes, so
    // alignment holds.
    if (record.streamDependenceFlag) record.dependsOn_ES_ID = static_cast<int>(in.bits(16));
    if (record.URL_Flag) {
        record.URLlength = static_cast<int>(in.byte());
        record.URLstring = CopyBytes(in, record.URLlength);
    }
    if (record.OCRstreamFlag) record.OCR_ES_Id = static_cast<int>(in.bits(16));
    if (in.failed()) return -1;
    // Sub-descriptors other than the two read here are skipped by their size, so the
    // descriptors that follow stay aligned.
    WalkDescriptors(in.here(), static_cast<int>(in.bytesLeft()),
                    [&](int tag, const uint8_t* p, int n) {
                        if (tag == dmb::kTagDecoderConfigDescriptor)
                            return parseDecoderConfigDescriptor(p, record.decoderConfig, n);
                        if (tag == dmb::kTagSlConfigDescriptor)
                            return parseSLConfigDescriptor(p, record.slConfig, n);
                        return 0;
                    });
    return h + size;
}

int DMBBitstreamObject::TDMB::parseDecoderConfigDescriptor(
    const uint8_t* data, _DECODER_CONFIG_DESCRIPTOR_& record, int length) {
    int size = 0;
    int h = DescriptorHeader(data, length, dmb::kTagDecoderConfigDescriptor, size);
    if (h < 0) return -1;
    BitReader in(data + h, static_cast<size_t>(size));
    // Parsing goes into a local record that replaces the caller's only at the end, so a body too
    // short for its 13 fixed bytes leaves the old configuration untouched.
    _DECODER_CONFIG_DESCRIPTOR_ d;
    d.tag = data[0];
    d.size = size;
    d.objectTypeIndication = static_cast<int>(in.byte());
    d.streamType = static_cast<int>(in.bits(6));
    d.upStream = static_cast<int>(in.bits(1));
    in.skipBits(1);
    d.bufferSizeDB = in.bits(24);
    d.maxBitrate = in.bits(32);
    d.avgBitrate = in.bits(32);
    if (in.failed()) return -1;
    // Sums the average bitrate of each decoder configuration parsed since getAUI last zeroed it,
    // for both IOD and OD streams. duration divides the file size by this sum. It comes after the
    // failure check, so a truncated descriptor adds nothing.
    iTSBitrate += d.avgBitrate;
    DMB_LOGD("[parseDecoderConfigDescriptor] iTSBitrate = (%d)", static_cast<int>(iTSBitrate));
    WalkDescriptors(in.here(), static_cast<int>(in.bytesLeft()),
                    [&](int tag, const uint8_t* p, int n) {
                        if (tag != dmb::kTagDecoderSpecificInfo) return 0;
                        if (d.numDecoderSpecificInfo >= kMaxDecoderSpecificInfo) return -1;
                        int used = parseDecoderSpecificInfo(p, d.dsi[d.numDecoderSpecificInfo], n);
                        if (used > 0) ++d.numDecoderSpecificInfo;
                        return used;
                    });
    record = std::move(d);
    return h + size;
}

int DMBBitstreamObject::TDMB::parseDecoderSpecificInfo(const uint8_t* data,
                                                       _DECODER_SPECIFIC_INFO_& record,
                                                       int length) {
    int size = 0;
    int h = DescriptorHeader(data, length, dmb::kTagDecoderSpecificInfo, size);
    if (h < 0) return -1;
    record.tag = data[0];
    record.size = size;
    record.data.assign(data + h, data + h + size);
    return h + size;
}

int DMBBitstreamObject::TDMB::parseSLConfigDescriptor(const uint8_t* data,
                                                      _SL_CONFIG_DESCRIPTOR_& record,
                                                      int length) {
    int size = 0;
    int h = DescriptorHeader(data, length, dmb::kTagSlConfigDescriptor, size);
    if (h < 0) return -1;
    BitReader in(data + h, static_cast<size_t>(size));
    // Starts from the record's present values, so with a nonzero predefined only tag, size and
    // predefined change and the remaining fields keep their defaults.
    _SL_CONFIG_DESCRIPTOR_ c = record;
    c.tag = data[0];
    c.size = size;
    c.predefined = static_cast<int>(in.byte());
    if (c.predefined == 0) {
        // The order of the pointers is the order of the bits in the stream: eight one-bit flags
        // that fill one byte.
        int* flags[] = {&c.useAccessUnitStartFlag, &c.useAccessUnitEndFlag,
                        &c.useRandomAccessPointFlag, &c.hasRandomAccessUnitsOnlyFlag,
                        &c.usePaddingFlag, &c.useTimeStampsFlag, &c.useIdleFlag, &c.durationFlag};
        for (int* f : flags) *f = static_cast<int>(in.bits(1));
        c.timeStampResolution = in.bits(32);
        c.OCRResolution = in.bits(32);
        c.timeStampLength = static_cast<int>(in.byte());
        c.OCRLength = static_cast<int>(in.byte());
        c.AU_Length = static_cast<int>(in.byte());
        c.instantBitrateLength = static_cast<int>(in.byte());
        // The widths 4, 5 and 5 with two skipped bits make 16, so the optional duration fields
        // start on a byte boundary.
        c.degradationPriorityLength = static_cast<int>(in.bits(4));
        c.AU_seqNumLength = static_cast<int>(in.bits(5));
        c.packetSeqNumLength = static_cast<int>(in.bits(5));
        in.skipBits(2);
        if (c.durationFlag) {
            c.timeScale = in.bits(32);
            c.accessUnitDuration = static_cast<int>(in.bits(16));
            c.compositionUnitDuration = static_cast<int>(in.bits(16));
        }
    }
    if (in.failed()) return -1;
    record = c;
    return h + size;
}

// The SL header has no fixed layout: which fields exist and how wide they are comes from config,
// so the configuration of the very stream that carried the packet is needed. Everything after the
// header becomes the payload.
int DMBBitstreamObject::TDMB::parseSLPacket(const uint8_t* data,
                                            const _SL_CONFIG_DESCRIPTOR_& config,
                                            _SL_PACKET_& packet, int length) {
    if (data == nullptr || length < 0) return -1;
    dmb::slConfig c;
    FillSlConfig(config, c);
    BitReader in(data, static_cast<size_t>(length));
    if (!dmb::ReadSLHeader(in, c, packet.header)) return -1;
    const size_t header = in.bytePos();
    packet.payload.assign(data + header, data + length);
    packet.payload_length = static_cast<int>(packet.payload.size());
    return length;
}

int DMBBitstreamObject::TDMB::parseAudioDecoderSpecificInfo(const uint8_t* data, int length,
                                                            int* objectType, int* sampleRate,
                                                            int* thirdValue,
                                                            int* frameDuration) {
    if (data == nullptr || length < 2) return -1;
    const int type = data[0] >> 3;
    // The four-bit index straddles two bytes: three bits end byte 0 and one starts byte 1. Bytes
    // 0xB3 0x10 give type 22 and index 3 << 1 | 0 = 6, which is 24000 Hz below.
    const int index = ((data[0] & 0x07) << 1) | (data[1] >> 7);
    int third = 0;
    int shortFrames = 0;
    // Index 15 means an explicit sample rate follows, which would move the later fields. In that
    // case, and for other object types, third stays 0 and the function returns -1 without writing
    // any output.
    if (index != 15 && type == dmb::kAudioObjectTypeErBsac) {
        if (length < 3) return -1;
        third = data[2] >> 3;              // numOfSubFrame
        shortFrames = (data[1] >> 2) & 1;  // frameLengthFlag, right after channelConfiguration
    }
    int rate = 48000;
    if (index == 4) rate = 44100;
    else if (index == 6) rate = 24000;
    if (third == 0) return -1;
    // Whole milliseconds per frame times 90, with the division truncated first. At 48000 Hz,
    // 1024000 / 48000 is 21 and the result 1890; with the 960-sample frame it is 20 and 1800.
    const int duration = third == 1 ? 0 : ((shortFrames ? 960000 : 1024000) / rate) * 90;
    if (objectType) *objectType = type;
    if (sampleRate) *sampleRate = rate;
    if (thirdValue) *thirdValue = third;
    if (frameDuration) *frameDuration = duration;
    return 0;
}

}  // namespace android

// Field-id records and the TS, adaptation-field, PES and SL header parsers of TSDmxBase.
// Fed raw packets and PES buffers by the channel drivers; every read is bounded (the TS
// header's by the packet, the rest by BitReader), so a length field that points past the
// data fails the parse.
#include "ts_headers.h"

#include <algorithm>
#include <cstring>

#include "ts_format.h"

namespace dmb {

// Holds one 64-bit slot per id, so id first + k lives at index k, plus a single byte block shared
// by the Bytes ids. The type table is kept by pointer, not copied: it needs count entries and must
// outlive the record and its copies.
FieldRecord::FieldRecord(int first, int count, int error, const FieldType* types,
                         size_t blockSize)
    : first_(first), count_(count), error_(error), types_(types), values_(count, 0),
      bytes_(blockSize, 0) {}

// Zeroes values and block but keeps the layout. In a tsHeader the PID filter is an ordinary slot,
// so clearing that record sets the filter to 0 as well.
void FieldRecord::clear() {
    std::fill(values_.begin(), values_.end(), 0);
    std::fill(bytes_.begin(), bytes_.end(), 0);
}

int FieldRecord::set(int id, int value) {
    if (!is(id, FieldType::Int)) return error_;
    values_[id - first_] = value;
    return 0;
}

int FieldRecord::get(int id, int& value) const {
    if (!is(id, FieldType::Int)) return error_;
    // Slots are 64 bits wide whatever the field type, so an Int field is narrowed on the way out.
    // A rejected id returns before this point and leaves the caller's variable as it was.
    value = static_cast<int>(values_[id - first_]);
    return 0;
}

int FieldRecord::set(int id, long long value) {
    if (!is(id, FieldType::Wide)) return error_;
    values_[id - first_] = value;
    return 0;
}

int FieldRecord::get(int id, long long& value) const {
    if (!is(id, FieldType::Wide)) return error_;
    value = values_[id - first_];
    return 0;
}

// Copies the whole block, with no length argument: the caller must supply as many readable bytes
// as the record was built with, which is 184 for the adaptation field, 32 for the PES header and
// 256 for the SL header.
int FieldRecord::set(int id, const unsigned char* bytes) {
    if (!is(id, FieldType::Bytes) || bytes == nullptr) return error_;
    std::memcpy(bytes_.data(), bytes, bytes_.size());
    return 0;
}

// The destination needs room for the full block, even if the last parse filled only part of it.
int FieldRecord::get(int id, unsigned char* bytes) const {
    if (!is(id, FieldType::Bytes) || bytes == nullptr) return error_;
    std::memcpy(bytes, bytes_.data(), bytes_.size());
    return 0;
}

namespace {

constexpr FieldType I = FieldType::Int;
constexpr FieldType W = FieldType::Wide;
constexpr FieldType B = FieldType::Bytes;

// The position in each table decides the id: entry k describes id first + k of the record built on
// it. Inserting an entry in the middle shifts every later id and must go together with the id
// constants.
constexpr FieldType kTsTypes[] = {I, I, I, I, I, I, I, I, I, I};
// Starts at id 12, so the one Wide entry, at index 9, is id 21 and the byte block is id 25.
constexpr FieldType kAfTypes[] = {I, I, I, I, I, I, I, I, I, W, I, I, I, B};
constexpr FieldType kPesTypes[] = {I, I, I, I, I, I, I, I, I, W, B};
// 25 entries in the member order of _slFilter: 23 Int fields from id 513, then the two Wide start
// time stamps as ids 536 and 537.
constexpr FieldType kSlConfigTypes[] = {I, I, I, I, I, I, I, I, I, I, I, I, I,
                                        I, I, I, I, I, I, I, I, I, I, W, W};
constexpr FieldType kSlHeaderTypes[] = {I, I, I, I, I, I, I, I, I, W, I,
                                        I, I, I, I, W, W, I, I, I, I, B};

// Takes the count from the array type at compile time, so a record's id range follows its table
// without a second number to keep in step.
template <size_t N>
constexpr int CountOf(const FieldType (&)[N]) {
    return static_cast<int>(N);
}

}  // namespace

tsHeader::tsHeader() : FieldRecord(1, CountOf(kTsTypes), 0, kTsTypes, 0) {}

// Unlike the other records, an id this one does not hold is ignored and still answers 0, so a
// caller cannot tell from the result that nothing was stored.
int tsHeader::set(int id, int value) {
    if (!is(id, FieldType::Int)) return 0;
    return FieldRecord::set(id, value);
}

// With an unknown id the result is 0 and value stays untouched, so callers should initialise it
// first.
int tsHeader::get(int id, int& value) const {
    if (!is(id, FieldType::Int)) return 0;
    return FieldRecord::get(id, value);
}

tsHeader::AdaptationField::AdaptationField()
    : FieldRecord(12, CountOf(kAfTypes), kErrAdaptationFieldId, kAfTypes, kTsPayloadMax) {}

pesHeader::pesHeader()
    : FieldRecord(257, CountOf(kPesTypes), kErrPesHeader, kPesTypes, kPesHeaderDataKept) {}

slConfig::slConfig() : FieldRecord(513, CountOf(kSlConfigTypes), kErrSlConfig, kSlConfigTypes, 0) {}

slHeader::slHeader() : FieldRecord(1025, CountOf(kSlHeaderTypes), kErrSlHeader, kSlHeaderTypes, 256) {}

// The kind decides which records exist: 4096 has only the TS header and adaptation field,
// 4097..4100 add the PES header, and 4101..4103 add the SL configuration and SL header too. The
// accessors below test for the missing ones and return an error code.
TSDmxBase::TSDmxBase(int kind)
    : ts_(std::make_unique<tsHeader>()), af_(std::make_unique<tsHeader::AdaptationField>()) {
    if (kind >= kKindPesRaw && kind <= kKindSlVideo) pes_ = std::make_unique<pesHeader>();
    if (kind >= kKindSl && kind <= kKindSlVideo) {
        slConfig_ = std::make_unique<slConfig>();
        slHeader_ = std::make_unique<slHeader>();
    }
}

// Ids below 12 belong to the TS header (32-bit only), the rest to the adaptation field.
int TSDmxBase::SetTSHeaderFilter(int id, int value) {
    // Id 11 lies between the two records: it goes to the TS header, which ignores it and returns
    // 0, whereas id 26, past the adaptation field, yields that record's error.
    if (id < tsHeader::AdaptationField::kLength) return ts_ ? ts_->set(id, value) : kErrTsHeader;
    return af_ ? af_->set(id, value) : kErrTsHeader;
}
int TSDmxBase::GetTSHeaderFilter(int id, int& value) const {
    if (id < tsHeader::AdaptationField::kLength) return ts_ ? ts_->get(id, value) : kErrTsHeader;
    return af_ ? af_->get(id, value) : kErrTsHeader;
}
int TSDmxBase::SetTSHeaderFilter(int id, long long value) {
    if (id < tsHeader::AdaptationField::kLength || !af_) return kErrTsHeader;
    return af_->set(id, value);
}
int TSDmxBase::GetTSHeaderFilter(int id, long long& value) const {
    if (id < tsHeader::AdaptationField::kLength || !af_) return kErrTsHeader;
    return af_->get(id, value);
}
int TSDmxBase::SetTSHeaderFilter(int id, const unsigned char* bytes) {
    if (id < tsHeader::AdaptationField::kLength || !af_) return kErrTsHeader;
    return af_->set(id, bytes);
}
int TSDmxBase::GetTSHeaderFilter(int id, unsigned char* bytes) const {
    if (id < tsHeader::AdaptationField::kLength || !af_) return kErrTsHeader;
    return af_->get(id, bytes);
}

int TSDmxBase::SetSLConfigFilter(int id, int value) {
    return slConfig_ ? slConfig_->set(id, value) : kErrSlConfig;
}
int TSDmxBase::GetSLConfigFilter(int id, int& value) const {
    return slConfig_ ? slConfig_->get(id, value) : kErrSlConfig;
}
int TSDmxBase::SetSLConfigFilter(int id, long long value) {
    return slConfig_ ? slConfig_->set(id, value) : kErrSlConfig;
}
int TSDmxBase::GetSLConfigFilter(int id, long long& value) const {
    return slConfig_ ? slConfig_->get(id, value) : kErrSlConfig;
}
int TSDmxBase::SetSLHeaderFilter(int id, int value) {
    return slHeader_ ? slHeader_->set(id, value) : kErrSlHeader;
}
int TSDmxBase::GetSLHeaderFilter(int id, int& value) const {
    return slHeader_ ? slHeader_->get(id, value) : kErrSlHeader;
}
int TSDmxBase::SetSLHeaderFilter(int id, long long value) {
    return slHeader_ ? slHeader_->set(id, value) : kErrSlHeader;
}
int TSDmxBase::GetSLHeaderFilter(int id, long long& value) const {
    return slHeader_ ? slHeader_->get(id, value) : kErrSlHeader;
}
int TSDmxBase::SetSLHeaderFilter(int id, const unsigned char* bytes) {
    return slHeader_ ? slHeader_->set(id, bytes) : kErrSlHeader;
}
int TSDmxBase::GetSLHeaderFilter(int id, unsigned char* bytes) const {
    return slHeader_ ? slHeader_->get(id, bytes) : kErrSlHeader;
}

int TSDmxBase::GetSLConfig(slConfig& out) const {
    if (!slConfig_) return kErrSlConfig;
    out = *slConfig_;
    return 0;
}

// Copies exactly one packet, even when length covers several, and returns 188 so that a caller can
// advance by the result.
int TSDmxBase::GetTSPacket(const unsigned char* src, unsigned char* dst, int length) {
    if (length < kTsPacketSize || src == nullptr) return kErrShortPacket;
    if (dst == nullptr) return kErrNullDestination;
    std::memcpy(dst, src, kTsPacketSize);
    return kTsPacketSize;
}

int TSDmxBase::GetTSHeader(const unsigned char* data, tsHeader& out, int length) {
    int r = DoGetTSHeader(data, length);
    // A parsed header is at least 4 bytes long, so a positive result means success; on failure out
    // keeps its old contents.
    if (r > 0) out = *ts_;
    return r;
}

// Parses the header first because DoGetTSPayload works from the records. The destination needs
// room for up to 184 bytes. A packet with only an adaptation field gives 0, with out filled and
// dst untouched.
int TSDmxBase::GetTSPayload(const unsigned char* data, tsHeader& out, unsigned char* dst,
                            int length) {
    if (dst == nullptr) return kErrNullDestination;
    int r = DoGetTSHeader(data, length);
    if (r < 0) return kErrNoTsPayload;
    out = *ts_;
    int offset = 0;
    int n = DoGetTSPayload(data, length, offset);
    if (n > 0) std::memcpy(dst, data + offset, n);
    return n;
}

// Copies the record out even when the parse fails, so out may then mix new fields with those of an
// earlier packet; check the result before using it.
int TSDmxBase::GetPESHeader(const unsigned char* data, pesHeader& out, int length) {
    int r = DoGetPESHeader(data, length);
    if (pes_) out = *pes_;
    return r;
}

// The stored configuration drives the parse; config is purely an output and its incoming contents
// are overwritten.
int TSDmxBase::GetSLHeader(const unsigned char* data, slConfig& config, slHeader& out,
                           int length) {
    if (!slConfig_ || !slHeader_) return kErrNoSlRecord;
    int r = DoGetSLHeader(data, *slConfig_, length);
    config = *slConfig_;
    out = *slHeader_;
    return r;
}

// Parses one packet into the history and returns the size of its header, adaptation field
// included. Each optional group is stamped with the packet's number when it is seen, so CatchUp
// can tell which groups are newer than a record. The caller must supply at least 4 bytes.
int TsHeaderHistory::add(const unsigned char* data, int length) {
    const uint64_t n = ++packets;
    std::memcpy(header, data, kTsHeaderSize);
    if (!(data[3] & 0x20) || length <= kTsHeaderSize) return kTsHeaderSize;
    afLength = data[4];
    afLengthAt = n;
    if (afLength == 0) return kTsHeaderSize + 1;
    // The field's own length bounds it, and so does the packet; a field cut short sets
    // only what lies whole inside it.
    const int inPacket = std::min(afLength, length - kTsHeaderSize - 1);
    const unsigned char* af = data + kTsHeaderSize + 1;
    afFlags = inPacket > 0 ? af[0] : 0;
    afFlagsAt = n;
    int at = 1;
    if (afFlags & 0x10) {
        constexpr int kPcrBytes = 6;
        // Flags and length are already stored at this point; a PCR cut short leaves the previous
        // PCR and its stamp alone. With a field length of 6, for example, the flag byte leaves
        // only 5 bytes, one too few.
        if (inPacket < at + kPcrBytes) return kTsHeaderSize + 1 + afLength;
        const unsigned char* p = af + at;
        // The 33-bit base takes four whole bytes and the top bit of the fifth; the extension takes
        // that byte's lowest bit and the sixth byte. Bytes 00 00 00 01 81 2B give base 3 and
        // extension 0x12B, or 299.
        const uint64_t base = (static_cast<uint64_t>(p[0]) << 25) | (static_cast<uint64_t>(p[1]) << 17) |
                              (static_cast<uint64_t>(p[2]) << 9) | (static_cast<uint64_t>(p[3]) << 1) |
                              (p[4] >> 7);
        pcrBase = static_cast<int64_t>(base);
        pcrExtension = ((p[4] & 1) << 8) | p[5];
        pcrAt = n;
        at += kPcrBytes;
    }
    if ((afFlags & 0x04) && inPacket > at) {
        spliceCountdown = static_cast<int8_t>(af[at]);
        spliceAt = n;
    }
    return kTsHeaderSize + 1 + afLength;
}

// Applies all packets after number since in one step. The basic header comes from the last packet
// alone, while an adaptation group is copied only if its stamp is newer than since, so the record
// ends up as if each packet had been parsed in turn. With since 10 and 14 packets, the count rises
// by 4, a PCR stamped 12 is copied and one stamped 9 is not.
void TSDmxBase::CatchUp(const TsHeaderHistory& h, uint64_t since) {
    if (h.packets <= since || !ts_ || !af_) return;
    using T = tsHeader;
    // Writes the slots directly, indexed by distance from the record's first id. The PID filter in
    // slot 0 is deliberately absent from the list: it is a setting, not part of the packet.
    int64_t* v = ts_->values();
    const unsigned char* d = h.header;
    v[T::kSyncByte - T::kPidFilter] = d[0];
    v[T::kTransportError - T::kPidFilter] = d[1] >> 7;
    v[T::kUnitStart - T::kPidFilter] = (d[1] >> 6) & 1;
    v[T::kPriority - T::kPidFilter] = (d[1] >> 5) & 1;
    v[T::kPid - T::kPidFilter] = ((d[1] & 0x1F) << 8) | d[2];
    v[T::kScrambling - T::kPidFilter] = d[3] >> 6;
    v[T::kAdaptationFieldControl - T::kPidFilter] = (d[3] >> 4) & 3;
    v[T::kContinuityCounter - T::kPidFilter] = d[3] & 0x0F;
    v[T::kCount - T::kPidFilter] += static_cast<int64_t>(h.packets - since);
    using A = tsHeader::AdaptationField;
    int64_t* f = af_->values();
    if (h.afLengthAt > since) f[A::kLength - A::kLength] = h.afLength;
    if (h.afFlagsAt > since) {
        for (int id = A::kDiscontinuity, bit = 7; id <= A::kExtensionFlag; ++id, --bit)
            f[id - A::kLength] = (h.afFlags >> bit) & 1;
    }
    if (h.pcrAt > since) {
        f[A::kPcrBase - A::kLength] = h.pcrBase;
        f[A::kPcrExtension - A::kLength] = h.pcrExtension;
    }
    if (h.spliceAt > since) f[A::kSpliceCountdown - A::kLength] = h.spliceCountdown;
}

// Runs a single packet through a fresh history, so direct parsing and catching up share the same
// field code. Adaptation values the packet does not carry keep what earlier packets left.
int TSDmxBase::DoGetTSHeader(const unsigned char* data, int length) {
    if (data == nullptr || length < kTsHeaderSize || !ts_) return kErrTsHeader;
    TsHeaderHistory one;
    const int bytes = one.add(data, length);
    CatchUp(one, 0);
    return bytes;
}

namespace {
// Finds the payload from the adaptation_field_control value. With control 3 and a field length of
// 7, the offset is 12 and 176 bytes remain; length 183 is still valid and leaves 0 bytes at offset
// 188. Control 0 is an error, control 2 an empty payload.
int Payload(int afc, int afLength, int length, int& offset) {
    int n = 0;
    switch (afc) {
        case 1:
            offset = kTsHeaderSize;
            n = kTsPayloadMax;
            break;
        case 2:
            return 0;
        case 3:
            if (afLength > kTsPayloadMax - 1) return kErrNoTsPayload;
            offset = kTsHeaderSize + 1 + afLength;
            n = kTsPayloadMax - 1 - afLength;
            break;
        default:
            return kErrNoTsPayload;
    }
    if (offset > length) return kErrNoTsPayload;
    // A buffer shorter than a packet limits the result: 100 bytes with control 1 give 96, not 184.
    return std::min(n, length - offset);
}
}  // namespace

// Reads the control bits and field length from the records, not from data, so the records must
// already hold this same packet.
int TSDmxBase::DoGetTSPayload(const unsigned char* data, int length, int& offset) const {
    offset = 0;
    if (data == nullptr || length <= 0) return kErrNoTsPayload;
    return Payload(static_cast<int>(ts_->value(tsHeader::kAdaptationFieldControl)),
                   static_cast<int>(af_->value(tsHeader::AdaptationField::kLength)), length, offset);
}

// Takes both values straight from the packet and leaves the records alone, which suits packets
// whose headers are kept in a history. All 188 bytes must be present. With control 1, byte 4 is
// already payload, but Payload does not use it in that case.
int TSDmxBase::AdaptedPayload(const unsigned char* packet, int& offset) {
    offset = 0;
    return Payload((packet[3] >> 4) & 3, packet[4], kTsPacketSize, offset);
}

int TSDmxBase::DoGetPESHeader(const unsigned char* data, int length) {
    if (!pes_) return kErrNoPesRecord;
    if (data == nullptr || length <= 0) return kErrTsHeader;
    int zeros = 0;
    while (zeros < length && data[zeros] == 0) ++zeros;
    // Extra zero bytes before the start code are accepted; fewer than two zeros, or no 01 after
    // them, is not a PES header.
    if (zeros < 2 || zeros >= length || data[zeros] != 0x01) return kErrNoStartCode;
    // Covers the zeros, the 01 byte, stream_id, two length bytes, two flag bytes and the header
    // data length: 9 bytes with the usual two zeros.
    const int fixed = zeros + 7;
    if (fixed > length) return kErrPesHeader;
    using P = pesHeader;
    const unsigned char* h = data + zeros + 1;
    pes_->put(P::kStreamId, h[0]);
    pes_->put(P::kPacketLength, (h[1] << 8) | h[2]);
    pes_->put(P::kOriginal, h[3] & 1);
    pes_->put(P::kCopyright, (h[3] >> 1) & 1);
    pes_->put(P::kDataAlignment, (h[3] >> 2) & 1);
    pes_->put(P::kPriority, (h[3] >> 3) & 1);
    pes_->put(P::kScrambling, (h[3] >> 4) & 3);
    pes_->put(P::kPtsDtsFlags, h[4] >> 6);
    const int headerData = h[5];
    pes_->put(P::kHeaderDataLength, headerData);
    // The payload starts after all of the header data, so it must lie inside the buffer.
    if (headerData > length - fixed) return kErrPesHeader;
    // Only the first 32 bytes of header data are kept, but the returned offset still skips all of
    // them: 40 bytes of header data after a 9-byte fixed part return 49. The block is zeroed first
    // so that a shorter header leaves no old tail.
    const int kept = std::min(headerData, kPesHeaderDataKept);
    std::memset(pes_->block(), 0, pes_->blockSize());
    std::memcpy(pes_->block(), data + fixed, kept);
    if (pes_->value(P::kPtsDtsFlags) == 2) {
        BitReader in(data + fixed, headerData);
        in.skipBits(4);
        // The 33 bits come in groups of 3, 15 and 15 with a marker bit after each. Bytes 21 00 05
        // BF 21 give 0, 2 and 24464, so 2 * 32768 + 24464 = 90000, one second.
        uint64_t pts = static_cast<uint64_t>(in.bits(3)) << 30;
        in.skipBits(1);
        pts |= static_cast<uint64_t>(in.bits(15)) << 15;
        in.skipBits(1);
        pts |= in.bits(15);
        // Header data too short for the whole time stamp leaves the previous value in the record
        // instead of a partial one.
        if (!in.failed()) pes_->put(P::kPts, static_cast<int64_t>(pts));
    }
    return fixed + headerData;
}

// Reads the fields in bitstream order, with the configuration deciding which are present and how
// wide they are. Any reordering shifts everything after it. Fields not present are mostly left as
// they were in h, and a false result can leave h partly updated. With only start flag, end flag
// and 33-bit time stamps configured, a starting packet with just a composition stamp takes 4 + 33
// = 37 bits.
bool ReadSLHeader(BitReader& in, const FieldRecord& c, FieldRecord& h) {
    using C = slConfig;
    using H = slHeader;
    auto flag = [&](int id) { h.put(id, in.bits(1)); };
    // Widths use only the low 8 bits of the configured value.
    auto len = [&](int id) { return static_cast<int>(c.value(id) & 0xFF); };
    if (c.value(C::kUseAccessUnitStart)) flag(H::kAccessUnitStart);
    if (c.value(C::kUseAccessUnitEnd)) flag(H::kAccessUnitEnd);
    if (len(C::kOcrLength) > 0) flag(H::kOcrFlag);
    if (c.value(C::kUseIdle)) flag(H::kIdle);
    // Cleared on each packet because both may go unread below; a leftover padding flag would make
    // a normal packet look like pure padding.
    h.put(H::kPadding, 0);
    h.put(H::kPaddingBits, 0);
    if (c.value(C::kUsePadding)) flag(H::kPadding);
    if (h.value(H::kPadding)) h.put(H::kPaddingBits, in.bits(3));
    // A padding flag with a bit count of 0 marks a packet that is all padding, so no further
    // header fields follow; counts 1 to 7 accompany a normal header.
    const bool onlyPadding = h.value(H::kPadding) && h.value(H::kPaddingBits) == 0;
    if (!h.value(H::kIdle) && !onlyPadding) {
        h.put(H::kPacketSequenceNumber, in.bits(len(C::kPacketSeqNumLength)));
        if (len(C::kDegradationPriorityLength) > 0) {
            flag(H::kDegPrioFlag);
            if (h.value(H::kDegPrioFlag))
                h.put(H::kDegradationPriority, in.bits(len(C::kDegradationPriorityLength)));
        }
        // The flag was read near the start of the header, but the clock value itself comes only
        // after the sequence number and degradation priority.
        if (h.value(H::kOcrFlag))
            h.put(H::kObjectClockReference, static_cast<int64_t>(in.wide(len(C::kOcrLength))));
        if (h.value(H::kAccessUnitStart)) {
            h.put(H::kRandomAccessPoint, 0);
            if (c.value(C::kUseRandomAccessPoint)) flag(H::kRandomAccessPoint);
            h.put(H::kAuSequenceNumber, in.bits(len(C::kAuSeqNumLength)));
            if (c.value(C::kUseTimeStamps)) {
                // Both flags, and the bit rate flag, precede the values they announce, so they
                // must be read before either time stamp.
                flag(H::kDecodingTimeStampFlag);
                flag(H::kCompositionTimeStampFlag);
            }
            if (len(C::kInstantBitrateLength) > 0) flag(H::kInstantBitrateFlag);
            const int tsLength = len(C::kTimeStampLength);
            if (h.value(H::kDecodingTimeStampFlag))
                h.put(H::kDecodingTimeStamp, static_cast<int64_t>(in.wide(tsLength)));
            if (h.value(H::kCompositionTimeStampFlag))
                h.put(H::kCompositionTimeStamp, static_cast<int64_t>(in.wide(tsLength)));
            h.put(H::kAccessUnitLength, in.bits(len(C::kAuLength)));
            if (h.value(H::kInstantBitrateFlag))
                h.put(H::kInstantBitrate, in.bits(len(C::kInstantBitrateLength)));
        }
    }
    return !in.failed();
}

// Returns the reader's byte position after the header, which is where the SL payload is looked
// for. The configuration is passed in, so it need not be the stored one.
int TSDmxBase::DoGetSLHeader(const unsigned char* data, const slConfig& config, int length) {
    if (!slHeader_) return kErrNoSlRecord;
    if (data == nullptr || length < 0) return kErrSlHeader;
    BitReader in(data, static_cast<size_t>(length));
    if (!ReadSLHeader(in, config, *slHeader_)) return kErrSlHeader;
    return static_cast<int>(in.bytePos());
}

// Widths outside 0..32 are refused before the reader is touched, so its position does not change.
long long TSDmxBase::DoGetBits(BitReader& in, int n) {
    if (n > 32 || n < 0) return kErrTooManyBits;
    return in.bits(n);
}

// Separate from DoGetBits because time stamps may exceed 32 bits, as the 33-bit ones do; widths up
// to 64 are accepted.
long long TSDmxBase::DoGetTimeStamp(BitReader& in, int n) {
    if (n < 0 || n > 64) return kErrTooManyBits;
    return static_cast<long long>(in.wide(n));
}

}  // namespace dmb

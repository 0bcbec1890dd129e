// Header records of the demultiplexer, addressed by integer field id, and TSDmxBase, which
// parses TS packet, adaptation-field, PES and SL packet headers into them. Fed 188-byte
// packets and PES buffers by the channel drivers (ts_demuxer.h); the same records hold the
// filters those drivers are configured with.
#ifndef DMB_TSDEMUX_TS_HEADERS_H
#define DMB_TSDEMUX_TS_HEADERS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "bit_reader.h"
#include "ts_format.h"

namespace dmb {

// Error codes of the header records and parsers.
enum HeaderError {
    kErrAdaptationFieldId = -5,
    kErrTooManyBits = -12,
    kErrShortPacket = -14,
    kErrNullDestination = -15,
    kErrTsHeader = -16,   // no TS header record, null data or length <= 0
    kErrNoTsPayload = -17,
    kErrPesHeader = -18,  // unrecognised id, or header longer than the data
    kErrNoPesRecord = -19,
    kErrSlConfig = -20,
    kErrSlHeader = -21,   // unrecognised id, or header longer than the data
    kErrNoSlRecord = -22,
    kErrNoStartCode = -23,
};

enum class FieldType : uint8_t { Int, Wide, Bytes };

// A run of consecutive field ids; each id holds a 32-bit value, a 64-bit value or a fixed
// byte block, reached only through the overload of its type.
class FieldRecord {
public:
    int set(int id, int value);
    int get(int id, int& value) const;
    int set(int id, long long value);
    int get(int id, long long& value) const;
    int set(int id, const unsigned char* bytes);  // copies the block's size in
    int get(int id, unsigned char* bytes) const;  // copies the block out

    // For the parsers: unchecked beyond the id range (out of range reads 0).
    int64_t value(int id) const { return has(id) ? values_[id - first_] : 0; }
    void put(int id, int64_t v) {
        if (has(id)) values_[id - first_] = v;
    }
    // The value of the record's first id and those after it, for parsers that fill a
    // whole header at once.
    int64_t* values() { return values_.data(); }
    unsigned char* block() { return bytes_.data(); }
    size_t blockSize() const { return bytes_.size(); }
    void clear();

protected:
    FieldRecord(int first, int count, int error, const FieldType* types, size_t blockSize);
    bool has(int id) const {
        return static_cast<unsigned>(id) - static_cast<unsigned>(first_) < static_cast<unsigned>(count_);
    }
    bool is(int id, FieldType t) const { return has(id) && types_[id - first_] == t; }

private:
    int first_;
    int count_;
    int error_;
    const FieldType* types_;
    std::vector<int64_t> values_;
    std::vector<unsigned char> bytes_;
};

// Ids 1..10; an unrecognised id is ignored and 0 returned.
class tsHeader : public FieldRecord {
public:
    enum Id {
        kPidFilter = 1, kCount, kSyncByte, kTransportError, kUnitStart, kPriority, kPid,
        kScrambling, kAdaptationFieldControl, kContinuityCounter,
    };
    tsHeader();
    int set(int id, int value);
    int get(int id, int& value) const;

    // Ids 12..25 (error -5).
    class AdaptationField : public FieldRecord {
    public:
        enum Id {
            kLength = 12, kDiscontinuity, kRandomAccess, kEsPriority, kPcrFlag, kOpcrFlag,
            kSplicingPointFlag, kPrivateDataFlag, kExtensionFlag, kPcrBase, kPcrExtension,
            kSpliceCountdown, kUnfilledInt, kUnfilledBytes,
        };
        AdaptationField();
    };
};

// Ids 257..267 (error -18).
class pesHeader : public FieldRecord {
public:
    enum Id {
        kStreamId = 257, kPacketLength, kScrambling, kPriority, kDataAlignment, kCopyright,
        kOriginal, kPtsDtsFlags, kHeaderDataLength, kPts, kHeaderData,
    };
    pesHeader();
};

// Ids 513..537 (error -20), laid out like the SLConfigDescriptor.
class slConfig : public FieldRecord {
public:
    enum Id {
        kTag = 513, kLength, kPredefined, kUseAccessUnitStart, kUseAccessUnitEnd,
        kUseRandomAccessPoint, kHasRandomAccessUnitsOnly, kUsePadding, kUseTimeStamps,
        kUseIdle, kDurationFlag, kTimeStampResolution, kOcrResolution, kTimeStampLength,
        kOcrLength, kAuLength, kInstantBitrateLength, kDegradationPriorityLength,
        kAuSeqNumLength, kPacketSeqNumLength, kTimeScale, kAccessUnitDuration,
        kCompositionUnitDuration, kStartDecodingTimeStamp, kStartCompositionTimeStamp,
    };
    slConfig();
};

// Ids 1025..1046 (error -21).
class slHeader : public FieldRecord {
public:
    enum Id {
        kAccessUnitStart = 1025, kAccessUnitEnd, kOcrFlag, kIdle, kPadding, kPaddingBits,
        kPacketSequenceNumber, kDegPrioFlag, kDegradationPriority, kObjectClockReference,
        kRandomAccessPoint, kAuSequenceNumber, kDecodingTimeStampFlag,
        kCompositionTimeStampFlag, kInstantBitrateFlag, kDecodingTimeStamp,
        kCompositionTimeStamp, kAccessUnitLength, kInstantBitrate, kUnfilledInt1,
        kUnfilledInt2, kUnfilledBytes,
    };
    slHeader();
};

// What the TS headers added so far set last: the last header whole, and each part of the
// adaptation field with the number of the packet that set it last (packets count from 1).
// A record that has parsed the packets up to some number is brought to where parsing all
// of them would leave it (TSDmxBase::CatchUp), so a demultiplexer parses a packet once for
// all of its channels.
struct TsHeaderHistory {
    uint64_t packets = 0;
    unsigned char header[4] = {};  // of packet number `packets`
    int afLength = 0;
    uint64_t afLengthAt = 0;
    unsigned int afFlags = 0;
    uint64_t afFlagsAt = 0;
    int64_t pcrBase = 0;
    int pcrExtension = 0;
    uint64_t pcrAt = 0;
    int spliceCountdown = 0;
    uint64_t spliceAt = 0;
    // The packet being handed to the channels, added once all of them have had it.
    const unsigned char* pending = nullptr;

    // One header (data not null, at least 4 bytes); returns the header bytes parsed.
    int add(const unsigned char* data, int length);
};

// One per channel driver: the records its kind needs, and the parsers that fill them.
class TSDmxBase {
public:
    // Every kind has the TS header and adaptation field; stream kinds (4097..4103) add
    // the PES header, SL kinds (4101..4103) the SL configuration and header.
    explicit TSDmxBase(int kind);

    int SetTSHeaderFilter(int id, int value);
    int GetTSHeaderFilter(int id, int& value) const;
    int SetTSHeaderFilter(int id, long long value);
    int GetTSHeaderFilter(int id, long long& value) const;
    int SetTSHeaderFilter(int id, const unsigned char* bytes);
    int GetTSHeaderFilter(int id, unsigned char* bytes) const;
    int SetSLConfigFilter(int id, int value);
    int GetSLConfigFilter(int id, int& value) const;
    int SetSLConfigFilter(int id, long long value);
    int GetSLConfigFilter(int id, long long& value) const;
    int SetSLHeaderFilter(int id, int value);
    int GetSLHeaderFilter(int id, int& value) const;
    int SetSLHeaderFilter(int id, long long value);
    int GetSLHeaderFilter(int id, long long& value) const;
    int SetSLHeaderFilter(int id, const unsigned char* bytes);
    int GetSLHeaderFilter(int id, unsigned char* bytes) const;
    int GetSLConfig(slConfig& out) const;

    // Copies one packet: 188, -14 when length < 188, -15 for a null destination.
    static int GetTSPacket(const unsigned char* src, unsigned char* dst, int length);
    // Parse into the base's record, then copy that record to the caller.
    int GetTSHeader(const unsigned char* data, tsHeader& out, int length);
    int GetTSPayload(const unsigned char* data, tsHeader& out, unsigned char* dst, int length);
    int GetPESHeader(const unsigned char* data, pesHeader& out, int length);
    int GetSLHeader(const unsigned char* data, slConfig& config, slHeader& out, int length);

    // Header bytes parsed (>= 4), or -16.
    int DoGetTSHeader(const unsigned char* data, int length);
    // Payload length of the packet whose header was parsed last (offset out), or -17.
    int DoGetTSPayload(const unsigned char* data, int length, int& offset) const;
    // The same for a whole packet, from its own header.
    static int PacketPayload(const unsigned char* packet, int& offset) {
        if ((packet[3] & 0x30) == 0x10) {  // payload only, the common case
            offset = kTsHeaderSize;
            return kTsPayloadMax;
        }
        return AdaptedPayload(packet, offset);
    }
    // The TS header and adaptation-field records, which hold what the packets up to number
    // since left, take what the later packets of history set.
    void CatchUp(const TsHeaderHistory& history, uint64_t since);
    // Bytes of PES header (fixed part and all header data), or -16, -18, -19, -23.
    int DoGetPESHeader(const unsigned char* data, int length);
    // SL header length in whole bytes, or -21 (header longer than the data), -22.
    int DoGetSLHeader(const unsigned char* data, const slConfig& config, int length);

    // n bits MSB first (n <= 32, else -12); time stamps join 32 bits and the rest.
    static long long DoGetBits(BitReader& in, int n);
    static long long DoGetTimeStamp(BitReader& in, int n);

    tsHeader* ts() { return ts_.get(); }
    tsHeader::AdaptationField* adaptation() { return af_.get(); }
    pesHeader* pes() { return pes_.get(); }
    slConfig* sl_config() { return slConfig_.get(); }
    slHeader* sl_header() { return slHeader_.get(); }

private:
    static int AdaptedPayload(const unsigned char* packet, int& offset);

    std::unique_ptr<tsHeader> ts_;
    std::unique_ptr<tsHeader::AdaptationField> af_;
    std::unique_ptr<pesHeader> pes_;
    std::unique_ptr<slConfig> slConfig_;
    std::unique_ptr<slHeader> slHeader_;
};

// Reads an SL packet header as an SL configuration lays it down (shared by the channel
// drivers and the object-descriptor stream parser); fields the configuration leaves out
// keep their values. False when the header runs past the data.
bool ReadSLHeader(BitReader& in, const FieldRecord& config, FieldRecord& header);

}  // namespace dmb

#endif

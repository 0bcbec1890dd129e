// Writer of small T-DMB recordings for tests, the demo and the benchmark: PSI sections with
// their CRC, the IOD, SL and object descriptors, SL packets in PES and 188-byte TS packets
// with continuity counters, PCR and stuffing. Fed H.264 NAL units and audio frames; its
// output is read by the demultiplexer and by FFmpeg.
#ifndef DMB_TOOLS_TS_WRITER_H
#define DMB_TOOLS_TS_WRITER_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace dmbfix {

using Bytes = std::vector<uint8_t>;

// Most-significant-bit-first writer.
class BitWriter {
public:
    void put(uint64_t value, int bits);
    void align();  // pads with zero bits to a whole byte
    Bytes take();

private:
    Bytes out_;
    int used_ = 0;  // bits used in the last byte (0 = none open)
};

uint32_t Crc32(const uint8_t* data, size_t size);

// An SLConfigDescriptor with predefined 0 and the SL packet header it describes.
struct SlSettings {
    bool auStart = true;
    bool auEnd = true;
    bool randomAccess = false;
    bool padding = false;
    bool timeStamps = false;
    bool idle = false;
    uint32_t timeStampResolution = 90000;
    uint32_t ocrResolution = 0;
    int timeStampLength = 0;
    int ocrLength = 0;
    int auLength = 0;
    int instantBitrateLength = 0;
    int degradationPriorityLength = 0;
    int auSeqNumLength = 0;
    int packetSeqNumLength = 0;
};

struct SlFields {
    bool auStart = true;
    bool auEnd = true;
    bool randomAccess = false;
    uint32_t packetSeq = 0;
    uint32_t auSeq = 0;
    bool hasDts = false;
    bool hasCts = false;
    uint64_t dts = 0;
    uint64_t cts = 0;
    uint32_t auLength = 0;
};

// MPEG-4 systems descriptors (tag and expandable size; sizeBytes > 1 forces a long size).
Bytes Descriptor(uint8_t tag, const Bytes& body, int sizeBytes = 1);
Bytes SlConfigDescriptor(const SlSettings& sl);
Bytes DecoderConfigDescriptor(uint8_t objectType, uint8_t streamType, uint32_t avgBitrate,
                              const Bytes& decoderSpecificInfo);
Bytes EsDescriptor(uint16_t esId, const Bytes& decoderConfig, const Bytes& slConfig);
Bytes IodDescriptor(const std::vector<Bytes>& esDescriptors);
Bytes ObjectDescriptor(uint16_t odId, const std::vector<Bytes>& esDescriptors);
Bytes ObjectDescriptorUpdate(const std::vector<Bytes>& objectDescriptors);
Bytes SlPacket(const SlSettings& sl, const SlFields& fields, const Bytes& payload);

// PSI sections, each ending with its CRC_32.
struct PmtStream {
    uint8_t streamType;
    uint16_t pid;
    Bytes esInfo;
};
Bytes PatSection(const std::vector<std::pair<uint16_t, uint16_t>>& programs);  // number, PID
Bytes PmtSection(uint16_t program, uint16_t pcrPid, const Bytes& programInfo,
                 const std::vector<PmtStream>& streams);
Bytes Iso14496Section(uint8_t tableId, const Bytes& payload);
Bytes SlDescriptor(uint16_t esId);

// A PES packet of stream_id 0xFA; with a PTS when pts >= 0.
Bytes PesPacket(const Bytes& payload, int64_t pts);

// Cuts sections and PES packets into TS packets, keeping a continuity counter per PID.
class TsPacketizer {
public:
    void section(uint16_t pid, const Bytes& section);
    // With pcr >= 0 the first packet carries it (27 MHz units / 300 as the base).
    // With pcrBetween, a PCR-only packet follows every packet of the PES but the last.
    void pes(uint16_t pid, const Bytes& pes, int64_t pcr = -1, bool pcrBetween = false);
    // One packet from four header bytes (counter filled in) and an adaptation field body.
    void raw(const Bytes& packet) { out_.insert(out_.end(), packet.begin(), packet.end()); }
    // An adaptation-only packet carrying a PCR, with the PID's last counter repeated as a
    // packet without payload must.
    void pcrOnly(uint16_t pid, int64_t pcr);
    Bytes& data() { return out_; }

private:
    void packet(uint16_t pid, bool unitStart, const uint8_t* payload, int size, int64_t pcr);
    std::map<uint16_t, uint8_t> counters_;
    Bytes out_;
};

// A whole recording: PAT, a PMT with the IOD, an OD section naming an H.264 video stream
// and an ER BSAC (or MUSICAM) audio stream, and their SL packets in PES, interleaved by time, with the
// tables repeated every psiInterval 90 kHz ticks.
struct VideoUnit {
    int64_t pts;              // 90 kHz
    std::vector<Bytes> nals;  // without start codes; each goes into its own PES
};
struct AudioUnit {
    int64_t pts;
    Bytes data;
};
struct RecordingPlan {
    std::vector<VideoUnit> video;
    std::vector<AudioUnit> audio;
    bool withAudio = true;
    bool pesPts = false;  // PES headers carry the PTS too
    int64_t psiInterval = 9000;
    Bytes audioConfig = {0xB1, 0x90, 0x50, 0x00};  // ER BSAC, 48 kHz, stereo, 10 subframes
    Bytes audioEsInfoPrefix;  // descriptors put before the audio entry's SL descriptor
    bool pcrBetweenVideoPackets = false;  // PCR-only packets inside every video PES
    uint8_t audioObjectType = 0x40;  // MPEG-4 audio; 0x6B (MPEG-1 audio, MUSICAM) has no config
    uint32_t videoBitrate = 384000;
    uint32_t audioBitrate = 128000;
    uint32_t odBitrate = 1000;
    SlSettings odSl;     // defaults: AU start and end flags only
    SlSettings mediaSl;  // set by DefaultMediaSl()
};
SlSettings DefaultMediaSl();

constexpr uint16_t kPmtPid = 0x0100;
constexpr uint16_t kOdPid = 0x0101;
constexpr uint16_t kVideoPid = 0x0113;
constexpr uint16_t kAudioPid = 0x0114;
constexpr uint16_t kOdEsId = 1;
constexpr uint16_t kVideoEsId = 3;
constexpr uint16_t kAudioEsId = 4;

Bytes MakePmtForRecording(const RecordingPlan& plan);
Bytes MakeOdSectionForRecording(const RecordingPlan& plan);
Bytes MakeRecording(const RecordingPlan& plan);

// Damage done to a finished recording, as a receiver or a storage medium does it.
Bytes WithJunk(Bytes ts, size_t at, size_t count, uint8_t value = 0x00);
Bytes WithoutByte(Bytes ts, size_t at);
// Removes every every-th packet (the every-th, the 2 x every-th, ...) of those whose
// offsets lie in [from, to).
Bytes WithoutPackets(const Bytes& ts, size_t every, size_t from = 0, size_t to = SIZE_MAX);

// Where the packets of one PID lie: for each, its byte offset and the index of the PES (or
// section) it belongs to, counted by unit starts from 0 (-1 before the first).
struct PidPacket {
    size_t offset;
    int unit;
};
std::vector<PidPacket> PacketsOfPid(const Bytes& ts, uint16_t pid);

// Splits an Annex B stream into NAL units and groups them into access units.
std::vector<Bytes> SplitAnnexB(const Bytes& stream);
std::vector<std::vector<Bytes>> GroupAccessUnits(const std::vector<Bytes>& nals);

}  // namespace dmbfix

#endif

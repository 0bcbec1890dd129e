// The working half of DMBBitstreamObject: the file reader, the demultiplexer, the parsed
// PSI and MPEG-4 systems tables, stream discovery, the delivery callback with its time base,
// and the two access-unit queues. Fed by the facade (DMBBitstreamObject.cpp); the tables are
// filled by the parsers of psi_tables.cpp.
#ifndef DMB_TSDEMUX_TDMB_H
#define DMB_TSDEMUX_TDMB_H

#include <dmb/DMBBitstreamObject.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "access_unit_queue.h"
#include "ts_demuxer.h"
#include "ts_format.h"

namespace android {

using Bytes = std::vector<uint8_t>;

constexpr int kMaxPrograms = 16;
constexpr int kMaxStreams = 16;
constexpr int kMaxEsDescriptors = 16;
constexpr int kMaxObjectDescriptors = 16;
constexpr int kMaxDecoderSpecificInfo = 2;

struct PatRecord {
    int table_id = 0;
    int section_syntax_indicator = 0;
    int section_length = 0;
    int transport_stream_id = 0;
    int version_number = 0;
    int current_next_indicator = 0;
    int section_number = 0;
    int last_section_number = 0;
    int number_of_programs = 0;  // at most 16
    struct { int program_number; int PID; } programs[kMaxPrograms] = {};
    uint32_t CRC_32 = 0;
};

struct _SL_DESCRIPTOR_ {
    int tag = 0;     // 30 when it is one
    int length = 0;
    int ES_ID = -1;  // -1: none
};

struct PmtStream {
    int stream_type = 0;
    int elementary_PID = 0;
    int ES_info_length = 0;
    Bytes ES_info;
    _SL_DESCRIPTOR_ sl;  // links the PID to an MPEG-4 elementary stream
};

struct PmtRecord {
    int table_id = 0;
    int section_syntax_indicator = 0;
    int section_length = 0;
    int program_number = 0;
    int version_number = 0;
    int current_next_indicator = 0;
    int section_number = 0;
    int last_section_number = 0;
    int PCR_PID = 0;
    int program_info_length = 0;
    Bytes program_info;
    int number_of_streams = 0;  // at most 16
    PmtStream streams[kMaxStreams];
    uint32_t CRC_32 = 0;
};

struct Iso14496Section {
    int table_id = 0;
    int section_syntax_indicator = 0;
    int private_indicator = 0;
    int section_length = 0;
    int table_id_extension = 0;
    int version_number = 0;
    int current_next_indicator = 0;
    int section_number = 0;
    int last_section_number = 0;
    int payload_length = 0;
    Bytes payload;  // one SL packet for the OD and SD streams
    uint32_t CRC_32 = 0;
};

struct _DECODER_SPECIFIC_INFO_ {
    int tag = 0;
    int size = 0;
    Bytes data;
};

struct _DECODER_CONFIG_DESCRIPTOR_ {
    int tag = 0;
    int size = 0;
    int objectTypeIndication = 0;
    int streamType = 0;
    int upStream = 0;
    uint32_t bufferSizeDB = 0;
    uint32_t maxBitrate = 0;
    uint32_t avgBitrate = 0;  // bits per second
    int numDecoderSpecificInfo = 0;  // at most 2
    _DECODER_SPECIFIC_INFO_ dsi[kMaxDecoderSpecificInfo];
};

using _SL_CONFIG_DESCRIPTOR_ = dmb::_slFilter;

struct _ES_DESCRIPTOR_ {
    int tag = 0;
    int size = 0;
    int ES_ID = 0;
    int streamDependenceFlag = 0;
    int URL_Flag = 0;
    int OCRstreamFlag = 0;
    int streamPriority = 0;
    int dependsOn_ES_ID = 0;
    int URLlength = 0;
    Bytes URLstring;
    int OCR_ES_Id = 0;
    _DECODER_CONFIG_DESCRIPTOR_ decoderConfig;
    _SL_CONFIG_DESCRIPTOR_ slConfig = {};
};

struct _INITIAL_OBJECT_DESCRIPTOR_ {
    int tag = 0;
    int size = 0;
    int ObjectDescriptorID = 0;
    int URL_Flag = 0;
    int includeInlineProfileLevelFlag = 0;
    int URLlength = 0;
    Bytes URLstring;
    int ODProfileLevelIndication = 0;
    int sceneProfileLevelIndication = 0;
    int audioProfileLevelIndication = 0;
    int visualProfileLevelIndication = 0;
    int graphicsProfileLevelIndication = 0;
    int numEsDescriptors = 0;  // at most 16
    _ES_DESCRIPTOR_ es[kMaxEsDescriptors];
};

struct _IOD_DESCRIPTOR_ {
    int tag = 0;
    int descriptor_length = 0;
    int Scope_of_IOD_label = 0;
    int IOD_label = 0;
    _INITIAL_OBJECT_DESCRIPTOR_ iod;
};

struct _OBJECT_DESCRIPTOR_ {
    int tag = 0;
    int size = 0;
    int ObjectDescriptorID = 0;
    int URL_Flag = 0;
    int URLlength = 0;
    Bytes URLstring;
    int numEsDescriptors = 0;  // at most 16
    _ES_DESCRIPTOR_ es[kMaxEsDescriptors];
};

struct _OBJECT_DESCRIPTOR_UPDATE_ {
    int tag = 0;
    int size = 0;
    int numObjectDescriptors = 0;  // at most 16
    _OBJECT_DESCRIPTOR_ od[kMaxObjectDescriptors];
};

struct _SL_PACKET_ {
    dmb::slHeader header;  // the SL packet header fields
    int payload_length = 0;
    Bytes payload;
};

class DMBBitstreamObject::TDMB {
public:
    TDMB();
    ~TDMB();
    TDMB(const TDMB&) = delete;
    TDMB& operator=(const TDMB&) = delete;

    // ---- reader, discovery, streams (tdmb.cpp)
    int setDataSource(const char* filename, bool limit);
    int setDataSource(int fd, int64_t offset, int64_t length, bool limit);
    int refill();
    int feed();
    int readTSPacket(uint32_t count);
    int getAUI();
    int openVideo();
    int openAudio();
    int closeVideo();
    int closeAudio();
    int getAU(uint32_t track, uint8_t* buffer, uint32_t* size, uint32_t* time, uint32_t* type);
    int reset(int offset);
    int flushBuffer();
    void updateBaseClock();
    int adjustBaseTime(uint32_t ts, uint32_t* position);
    int64_t duration() const;
    int error(uint32_t track, uint32_t mask, bool enable);
    static void notify(void* user, unsigned int channel, int kind, unsigned char* data,
                       int length, long long time);

    // ---- tables and descriptors (psi_tables.cpp)
    static int sCheckCRC(const uint8_t* data, int length);
    int parsePAT(const uint8_t* data, int length);
    int parsePMT(const uint8_t* data, int length);
    int parseISO14496Section(const uint8_t* data, int length);
    static int parseSLDescriptor(const uint8_t* data, _SL_DESCRIPTOR_& record, int length);
    int parseIODDescriptor(const uint8_t* data, _IOD_DESCRIPTOR_& record, int length);
    int parseInitialObjectDescriptor(const uint8_t* data, _INITIAL_OBJECT_DESCRIPTOR_& record,
                                     int length);
    int parseObjectDescriptor(const uint8_t* data, _OBJECT_DESCRIPTOR_& record, int length);
    int parseObjectDescriptorUpdate(const uint8_t* data, _OBJECT_DESCRIPTOR_UPDATE_& record,
                                    int length);
    int parseESDescriptor(const uint8_t* data, _ES_DESCRIPTOR_& record, int length);
    void parseEsDescriptors(const uint8_t* data, int length, _ES_DESCRIPTOR_* es, int& count);
    int parseDecoderConfigDescriptor(const uint8_t* data, _DECODER_CONFIG_DESCRIPTOR_& record,
                                     int length);
    static int parseDecoderSpecificInfo(const uint8_t* data, _DECODER_SPECIFIC_INFO_& record,
                                        int length);
    static int parseSLConfigDescriptor(const uint8_t* data, _SL_CONFIG_DESCRIPTOR_& record,
                                       int length);
    static int parseSLPacket(const uint8_t* data, const _SL_CONFIG_DESCRIPTOR_& config,
                             _SL_PACKET_& packet, int length);
    static int parseAudioDecoderSpecificInfo(const uint8_t* data, int length, int* objectType,
                                             int* sampleRate, int* thirdValue,
                                             int* frameDuration);

    // ---- state the facade reads
    int numStreams() const { return mNumStreams; }
    uint32_t fileSizeLow() const { return static_cast<uint32_t>(iFileSize); }
    uint32_t audioBitrate() const { return mAudioBitrate; }
    uint32_t videoBitrate() const { return mVideoBitrate; }
    uint8_t* audioConfig() { return mAudioConfig.empty() ? nullptr : mAudioConfig.data(); }
    uint32_t audioConfigLength() const { return static_cast<uint32_t>(mAudioConfig.size()); }
    int audioChannels() const { return mAudioChannels; }
    int audioSampleRate() const { return mAudioSampleRate; }
    int audioFrameDuration() const { return mAudioFrameDuration; }
    int audioThirdValue() const { return mAudioThirdValue; }
    uint32_t iTSBitrateValue() const { return iTSBitrate; }
    uint32_t queuedFrames(uint32_t track) const;
    int videoPid() const { return mVideoPid; }
    const PatRecord& pat() const { return mPat; }
    const PmtRecord& pmt() const { return mPmt; }
    int audioPid() const { return mAudioPid; }

    static constexpr int kVideoWidth = 320;
    static constexpr int kVideoHeight = 240;

private:
    enum class Table { Pat, Pmt, Od };
    bool collect(Table table, uint32_t pid, uint32_t tableId);
    bool source() const { return mFile != nullptr || mFd >= 0; }
    bool seekSource(int64_t position);
    // Bytes available from the read position: at least want unless the source ends first.
    size_t buffered(size_t want) {
        const size_t have = mBlockEnd - mBlockPos;
        return have >= want ? have : readMore(want);
    }
    size_t readMore(size_t want);
    void consume(size_t n) {
        mBlockPos += n;
        IByteRead += static_cast<uint32_t>(n);
    }
    void regainSync();
    void onSection(unsigned int channel, unsigned char* data, int length);
    void onVideo(uint32_t ms, const unsigned char* data, int length);
    void onAudio(uint32_t ms);
    int openStream(bool video);

    // channels open on the demultiplexer (0 = none)
    unsigned int mPatChannel = 0, mPmtChannel = 0, mOdChannel = 0;
    unsigned int mAudioChannel = 0, mVideoChannel = 0;

    // stream selection
    int mAudioPid = dmb::kPidNone;  // 8191: not found
    int mVideoPid = dmb::kPidNone;
    int mAudioOd = 0, mAudioEs = 0;  // object descriptor and ES descriptor of the audio
    int mVideoOd = 0, mVideoEs = 0;
    int mOdEsIndex = 0;   // the OD stream's ES descriptor in the initial object descriptor
    int mNumStreams = 0;  // 0..2

    // flags
    bool mVideoFound = false, mAudioFound = false;
    bool mVideoOpen = false, mAudioOpen = false;
    bool mPatParsed = false, mPmtParsed = false, mOdParsed = false;
    bool mWaitIdr = true;
    bool mRebasePending = true;
    bool mDiscontinuityPending = false;

    // decoder configuration
    Bytes mAudioConfig;           // copy of the audio stream's first DecoderSpecificInfo
    int mAudioChannels = 0;       // 2 once the configuration parsed
    int mAudioThirdValue = 1;     // numOfSubFrame of an ER BSAC configuration
    int mAudioSampleRate = 0;     // Hz
    int mAudioFrameDuration = 0;  // 90 kHz ticks

    dmb::TSDemuxer mDemuxer;

    // parsed tables
    PatRecord mPat;
    PmtRecord mPmt;
    Iso14496Section mSection;
    _SL_PACKET_ mOdSlPacket;
    _IOD_DESCRIPTOR_ mIod;
    _OBJECT_DESCRIPTOR_UPDATE_ mOdUpdate;
    const _SL_CONFIG_DESCRIPTOR_* mOdSlConfig = nullptr;  // while collecting the OD section

    // reader
    static constexpr int kPacketSize = dmb::kTsPacketSize;
    // The packet read last, left in mBlock until the next read: fed from there, since a
    // copy per packet costs as much as the channels' parsing of it.
    const uint8_t* mPacket = nullptr;
    int mPacketBytes = 0;     // bytes at mPacket
    uint8_t mPacketLastByte = 0;  // last byte of the last whole packet read
    int mRefillDue = 0;       // non-zero when a new packet must be read
    uint32_t IByteRead = 0;   // offset of the last repositioning + every byte consumed since
    // The source is read in blocks, so that a lost sync can be searched for with a packet
    // of look-ahead and a descriptor source costs one system call per block.
    static constexpr size_t kReadBlock = 64 * 1024;
    Bytes mBlock;
    size_t mBlockPos = 0;     // next unconsumed byte of mBlock
    size_t mBlockEnd = 0;     // bytes of mBlock that hold data
    int64_t iFileSize = 0;    // size of the readable part
    FILE* mFile = nullptr;    // path source (owned)
    int mFd = -1;             // descriptor source (the caller's)
    int64_t mFdOffset = 0;    // where the recording starts in the descriptor

    // rates, bits per second
    uint32_t iTSBitrate = 0;  // sum of avgBitrate of every DecoderConfigDescriptor parsed
    uint32_t mAudioBitrate = 0, mVideoBitrate = 0;

    dmb::AccessUnitQueue mVideoQueue{126};
    // Exchanged with the video channel's buffer for the access unit it delivers, and with a
    // queue entry's for the unit, which so goes into the queue without a copy.
    dmb::ByteBuffer mSpare;
    dmb::AccessUnitQueue mAudioQueue{252};

    // time base, ms
    uint32_t iBaseTimeStamp = 0;
    uint32_t iBeforeBaseTimeStamp = 0;
    uint32_t iBeforeVideoTimeStamp = 0;  // latest video delivery
    uint32_t iBeforeAudioTimeStamp = 0;  // latest audio delivery
    uint32_t mLastAudioCheck = 0;        // latest audio time seen by the discontinuity check
};

}  // namespace android

#endif

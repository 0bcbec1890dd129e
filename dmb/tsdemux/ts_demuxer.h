// The transport-stream demultiplexer: up to two channels, each a driver that either
// assembles PSI sections of one PID or collects the PES packets of one PID and strips their
// PES and SL headers. Fed 188-byte packets by the bitstream object (tdmb.h); delivers
// sections, access units and error events through each channel's callback, synchronously.
#ifndef DMB_TSDEMUX_TS_DEMUXER_H
#define DMB_TSDEMUX_TS_DEMUXER_H

#include <cstdint>
#include <memory>
#include <vector>

#include "byte_buffer.h"
#include "ts_headers.h"

namespace dmb {

// Error codes of the demultiplexer (the record codes of ts_headers.h pass through).
enum DemuxError {
    kErrNoSlot = -1,
    kErrUnknown = -2,  // unrecognised channel id or kind
    kErrNullFeed = -3,
    kErrChannelZero = -4,
    kErrFieldId = -5,
    kErrPidFilter = -7,
    kErrRunning = -8,
    kErrNotRunning = -9,
    kErrNoBase = -11,
};

// Called with kind 0 (data: a section, or an access unit with its time in 90 kHz ticks)
// or an error kind (data null, length and time 0). Must not close its own channel.
using TSDmxCallback = void (*)(void* user, unsigned int channelId, int kind,
                               unsigned char* data, int length, long long time);

// PID, then table id and two further values that a section channel only stores.
struct _tsFilter {
    uint32_t pid;
    uint32_t tableId;
    uint32_t value2;
    uint32_t value3;
};

// The SL configuration of an SL channel, laid out like the SLConfigDescriptor record.
struct _slFilter {
    int tag;
    int size;
    int predefined;
    int useAccessUnitStartFlag;
    int useAccessUnitEndFlag;
    int useRandomAccessPointFlag;
    int hasRandomAccessUnitsOnlyFlag;
    int usePaddingFlag;
    int useTimeStampsFlag;
    int useIdleFlag;
    int durationFlag;
    uint32_t timeStampResolution;
    uint32_t OCRResolution;
    int timeStampLength;
    int OCRLength;
    int AU_Length;
    int instantBitrateLength;
    int degradationPriorityLength;
    int AU_seqNumLength;
    int packetSeqNumLength;
    uint32_t timeScale;
    int accessUnitDuration;
    int compositionUnitDuration;
    int64_t startDecodingTimeStamp;
    int64_t startCompositionTimeStamp;
};

// One channel. Its state is 0 after creation or reset, 2 once started, 3 once stopped,
// and otherwise the last event kind it reported.
class TSDmxDriver {
public:
    TSDmxDriver(int kind, std::unique_ptr<TSDmxBase> base);
    virtual ~TSDmxDriver() = default;
    TSDmxDriver(const TSDmxDriver&) = delete;
    TSDmxDriver& operator=(const TSDmxDriver&) = delete;

    virtual int set(int id, int value) = 0;
    virtual int get(int id, int& value) = 0;
    virtual int set(int id, long long value) = 0;
    virtual int get(int id, long long& value) = 0;
    virtual int set(int id, unsigned char* bytes) = 0;
    virtual int get(int id, unsigned char* bytes) = 0;
    // Consumes every whole 188-byte packet of data, each parsed into the records; returns 0.
    virtual int handle(const unsigned char* data, unsigned int length);
    virtual int reset() = 0;
    virtual int size() const = 0;
    // The end of the recording: a PES still being collected that is whole goes out.
    virtual void finish() {}
    // The reader skipped bytes to regain packet sync: a PES whose last packet came just
    // before may hold bytes of the next packet, so it is dropped and kind 4 reported.
    virtual void lostSync() {}
    // A packet of the filter PID or one whose header is damaged, handed by a demultiplexer
    // that keeps the headers of every packet in its history instead of in the records.
    virtual void routed(const unsigned char* packet) = 0;

    // Held by a demultiplexer: the records follow its history (null: parse every packet).
    void follow(const TsHeaderHistory* history);
    // The demultiplexer hands this running channel its pending packet, number n.
    void hand(uint64_t n) {
        handed_ = n;
        if (synced_ >= n) synced_ = n - 1;
    }
    // The PID filter (id 1) as the record holds it.
    int64_t pidFilter() const { return filter_; }

    int kind() const { return kind_; }
    int state() const { return state_; }
    unsigned int id() const { return id_; }
    void setId(unsigned int id) { id_ = id; }
    int start();
    int stop();
    bool running() const { return running_; }
    void attach(void* user, TSDmxCallback callback);
    // Switches the reporting of event kinds 1..63 on or off (kind 0 is always reported).
    void error(unsigned int kinds, bool enable);

protected:
    void report(int kind, unsigned char* data, int length, long long time);
    // Brings the records to what parsing every packet fed so far would have left.
    void catchUp();
    // The records now hold the last packet fed.
    virtual void caughtUp() {}
    // After a write to the TS header record.
    void filterSet() { filter_ = base_->ts()->value(tsHeader::kPidFilter); }

    std::unique_ptr<TSDmxBase> base_;
    int state_ = 0;

private:
    const TsHeaderHistory* history_ = nullptr;
    uint64_t synced_ = 0;  // the records hold the history's packets up to this number
    uint64_t handed_ = 0;  // number of the pending packet once it was handed
    int64_t filter_ = 0;
    int kind_;
    unsigned int id_ = 0;
    bool running_ = false;
    void* user_ = nullptr;
    TSDmxCallback callback_ = nullptr;
    unsigned int mask_ = 0;
};

// Kind 4096: complete PSI sections of the filter PID.
class TSDmxSectionDriver : public TSDmxDriver {
public:
    static constexpr int kBufferSize = 4096;
    explicit TSDmxSectionDriver(std::unique_ptr<TSDmxBase> base);

    int set(int id, int value) override;
    int get(int id, int& value) override;
    int set(int id, long long value) override;
    int get(int id, long long& value) override;
    int set(int id, unsigned char* bytes) override;
    int get(int id, unsigned char* bytes) override;
    int reset() override { return 0; }
    int size() const override { return fill_; }
    void routed(const unsigned char* packet) override;

private:
    void packet(const unsigned char* pkt);
    bool append(const unsigned char* bytes, int n);
    bool ended() const;
    void deliver();

    std::vector<unsigned char> buffer_;  // the section being collected
    int fill_ = 0;                       // bytes in buffer_
    bool complete_ = true;               // true: no section in progress
    int extra_[3] = {0, 0, 0};           // ids 28..30, stored only
};

// Kinds 4097..4103: the PES packets of the filter PID, delivered when the next one starts
// (or, when damage follows, once all of its PES_packet_length bytes are in). A video PES
// without a length may outgrow the first buffer: it grows up to kMaxPesSize, past which
// the PES is dropped and kind 1 reported.
class TSDmxStreamDriver : public TSDmxDriver {
public:
    static constexpr int kBufferSize = 65536;
    static constexpr int kMaxPesSize = 8 << 20;
    TSDmxStreamDriver(int kind, std::unique_ptr<TSDmxBase> base);

    int set(int id, int value) override;
    int get(int id, int& value) override;
    int set(int id, long long value) override;
    int get(int id, long long& value) override;
    int set(int id, unsigned char* bytes) override;
    int get(int id, unsigned char* bytes) override;
    int reset() override;
    int size() const override { return fill_; }
    void finish() override;
    void lostSync() override;
    void routed(const unsigned char* packet) override;
    // While a data report of this channel runs: swaps the buffer that holds the reported
    // bytes with the one given, which the channel collects into from then on.
    bool take(ByteBuffer& other);

private:
    void caughtUp() override;
    // Drops the PES being collected; one whose PES_packet_length bytes are all in (or,
    // with unbounded set, one that declares no length) is delivered first.
    void abandon(bool unbounded = false);
    void deliver();
    void send(int offset, int length);

    ByteBuffer buffer_;                  // the PES being collected
    int fill_ = 0;                       // bytes in buffer_
    bool delivering_ = false;            // inside the data report of deliver()
    bool collecting_ = false;            // a unit start was seen and nothing broke since
    int lastCounter_ = -1;               // continuity_counter of the last accepted packet
    bool lastWasOwn_ = false;            // the last packet fed was of the filter PID
    long long time_ = 0;                 // 90 kHz time of the PES being delivered
};

class TSDmxFactory {
public:
    // Null for an unrecognised kind.
    static std::unique_ptr<TSDmxDriver> CreateDmxDriver(int kind);
    static void DestroyDmxDriver(std::unique_ptr<TSDmxDriver> driver) { driver.reset(); }
};

class TSDemuxer {
public:
    static constexpr int kSlots = 2;
    TSDemuxer() = default;
    // The channels follow this object's history: it stays where it was made.
    TSDemuxer(const TSDemuxer&) = delete;
    TSDemuxer& operator=(const TSDemuxer&) = delete;

    int open_channel(int kind, unsigned int& id);
    int set_channel(unsigned int id, const _tsFilter* ts, const _slFilter* sl, void* user,
                    TSDmxCallback callback);
    int start_channel(unsigned int id);
    int stop_channel(unsigned int id);
    int close_channel(unsigned int id);
    int reset(unsigned int id);
    int error(unsigned int id, unsigned int kinds, bool enable);
    int feed(const unsigned char* data, int length);
    // The reader reached the end of the recording, or skipped bytes to regain sync.
    void finish();
    void lostSync();
    // The driver of an open channel (null for an unknown id), for reading its records.
    TSDmxDriver* channel(unsigned int id) {
        TSDmxDriver* d = nullptr;
        find(id, d);
        return d;
    }
    // Inside a stream channel's data report: takes the buffer holding the reported bytes
    // in exchange for other (see TSDmxStreamDriver::take). False elsewhere.
    bool take(unsigned int id, ByteBuffer& other);

private:
    int find(unsigned int id, TSDmxDriver*& driver);

    TsHeaderHistory history_;  // every packet fed, parsed once for the channels' records

    std::unique_ptr<TSDmxDriver> slots_[kSlots];
    int lastSlot_ = -1;          // slot filled last
    unsigned int nextId_ = 1;    // channel ids count up from 1
};

}  // namespace dmb

#endif

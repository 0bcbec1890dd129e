// Section and PES assembly of the channel drivers, their factory and the two-slot
// demultiplexer. Fed packets by TSDemuxer::feed; reports through each channel's callback.
// Length and pointer fields are checked against the packet before any byte is copied.
#include "ts_demuxer.h"

#include <algorithm>
#include <cstring>

#include "ts_format.h"

namespace dmb {

TSDmxDriver::TSDmxDriver(int kind, std::unique_ptr<TSDmxBase> base)
    : base_(std::move(base)), kind_(kind) {}

// Calls catchUp before running_ is set on purpose: catchUp does nothing for a stopped driver, so
// packets fed in the meantime are left out. With running_ set first they would all be parsed into
// the records.
int TSDmxDriver::start() {
    catchUp();
    running_ = true;
    state_ = 2;
    // Packets fed while it was stopped are not its own. Started while the demultiplexer
    // hands out a packet, it has that packet only if it is handed it still.
    if (history_) synced_ = history_->packets + (history_->pending ? 1 : 0);
    handed_ = 0;
    return 0;
}

// The records must be brought up to date while running_ is still true, because catchUp returns at
// once for a stopped driver and the last packets would be lost to get().
int TSDmxDriver::stop() {
    catchUp();
    running_ = false;
    state_ = 3;
    return 0;
}

// Settles what is due from the old history before switching, then counts from the new history's
// present total, so packets added earlier are never applied. A null history turns catching up off.
void TSDmxDriver::follow(const TsHeaderHistory* history) {
    catchUp();
    history_ = history;
    synced_ = history ? history->packets : 0;
    handed_ = 0;
}

// Header parsing is put off until someone needs the records; set, get, reset, stop and lostSync
// therefore call this first. synced_ is the number of the last packet the records include. With
// synced_ at 7 and h.packets at 10, the packets after number 7 are applied and synced_ becomes 10.
void TSDmxDriver::catchUp() {
    if (history_ == nullptr || !running_ || !base_) return;
    const TsHeaderHistory& h = *history_;
    bool moved = false;
    if (synced_ < h.packets) {
        base_->CatchUp(h, synced_);
        synced_ = h.packets;
        moved = true;
    }
    // The packet being handed out is not in the history yet, so it is parsed from the pending
    // pointer, and only by a driver that was handed it. With 10 packets counted and handed_ at 11,
    // synced_ becomes 11; when feed then adds the packet the total is 11 too, and it is not
    // applied twice.
    if (h.pending != nullptr && handed_ == h.packets + 1 && synced_ == h.packets) {
        base_->DoGetTSHeader(h.pending, kTsPacketSize);
        synced_ = handed_;
        moved = true;
    }
    if (moved) caughtUp();
}

// Parses every packet itself: the records are brought up to date first and the history
// is left alone while it runs, so that what it parses is not applied a second time.
int TSDmxDriver::handle(const unsigned char* data, unsigned int length) {
    if (!base_ || data == nullptr) return 0;
    catchUp();
    const TsHeaderHistory* history = history_;
    // With no history, a set or get made from a callback inside the loop finds nothing to catch up
    // on and sees the records as of the packet being handled. The pointer is put back after the
    // loop and synced_ is moved to the present total.
    history_ = nullptr;
    // Steps by whole packets from the start of data: a packet without the sync byte is skipped but
    // the stride is kept, and a partial packet at the end is ignored.
    for (unsigned int off = 0; off + kTsPacketSize <= length; off += kTsPacketSize) {
        const unsigned char* pkt = data + off;
        if (pkt[0] != kTsSyncByte) continue;
        base_->DoGetTSHeader(pkt, kTsPacketSize);
        caughtUp();
        routed(pkt);
    }
    history_ = history;
    if (history_) synced_ = history_->packets;
    return 0;
}

// Turns every event kind back on, so calls to error() that mask events have to come after this
// one, and have to be repeated after a later attach.
void TSDmxDriver::attach(void* user, TSDmxCallback callback) {
    user_ = user;
    callback_ = callback;
    mask_ = kEventMaskAll;
}

// Changes only the bits named in kinds and leaves the other kinds as they were. Zero, or a value
// above kEventMaskAll, is ignored without an error.
void TSDmxDriver::error(unsigned int kinds, bool enable) {
    if (kinds < 1 || kinds > kEventMaskAll) return;
    mask_ = enable ? (mask_ | kinds) : (mask_ & ~kinds);
}

// state_ records the event even when nobody is told. The callback needs a non-null user as well as
// a function, and the mask applies to all kinds except kEventData, which cannot be turned off.
void TSDmxDriver::report(int kind, unsigned char* data, int length, long long time) {
    state_ = kind;
    if (user_ == nullptr || callback_ == nullptr) return;
    if (kind != kEventData && (static_cast<unsigned>(kind) & mask_) == 0) return;
    callback_(user_, id_, kind, data, length, time);
}

// ---- sections ------------------------------------------------------------------------

namespace {
// The ranges decide which record of the base answers an id. Ids 26 and 27 fall between the first
// two ranges: the section driver refuses them with kErrFieldId, while the stream driver returns 0
// and does nothing.
constexpr int kFirstTsId = 1;
constexpr int kLastTsId = 25;
constexpr int kFirstExtraId = 28;
constexpr int kLastExtraId = 30;
constexpr int kFirstSlConfigId = 513;
constexpr int kLastSlConfigId = 537;
constexpr int kFirstSlHeaderId = 1025;
constexpr int kLastSlHeaderId = 1046;

constexpr int kPesLengthEnd = 6;  // start code, stream_id and PES_packet_length

bool InRange(int id, int first, int last) { return id >= first && id <= last; }
}  // namespace

TSDmxSectionDriver::TSDmxSectionDriver(std::unique_ptr<TSDmxBase> base)
    : TSDmxDriver(kKindSection, std::move(base)), buffer_(kBufferSize) {}

// The extra ids are kept in the driver itself and never reach the base. Other ids must lie in the
// TS range. filterSet runs after the base has taken the value, since this is the overload
// set_channel uses to write the PID filter.
int TSDmxSectionDriver::set(int id, int value) {
    if (!base_) return kErrNoBase;
    catchUp();
    if (InRange(id, kFirstExtraId, kLastExtraId)) {
        extra_[id - kFirstExtraId] = value;
        return 0;
    }
    if (!InRange(id, kFirstTsId, kLastTsId)) return kErrFieldId;
    const int r = base_->SetTSHeaderFilter(id, value);
    filterSet();
    return r;
}
int TSDmxSectionDriver::get(int id, int& value) {
    if (!base_) return kErrNoBase;
    catchUp();
    if (InRange(id, kFirstExtraId, kLastExtraId)) {
        value = extra_[id - kFirstExtraId];
        return 0;
    }
    return InRange(id, kFirstTsId, kLastTsId) ? base_->GetTSHeaderFilter(id, value) : kErrFieldId;
}
int TSDmxSectionDriver::set(int id, long long value) {
    if (!base_) return kErrNoBase;
    catchUp();
    return InRange(id, kFirstTsId, kLastTsId) ? base_->SetTSHeaderFilter(id, value) : kErrFieldId;
}
int TSDmxSectionDriver::get(int id, long long& value) {
    if (!base_) return kErrNoBase;
    catchUp();
    return InRange(id, kFirstTsId, kLastTsId) ? base_->GetTSHeaderFilter(id, value) : kErrFieldId;
}
int TSDmxSectionDriver::set(int id, unsigned char* bytes) {
    if (!base_) return kErrNoBase;
    catchUp();
    return InRange(id, kFirstTsId, kLastTsId) ? base_->SetTSHeaderFilter(id, bytes) : kErrFieldId;
}
int TSDmxSectionDriver::get(int id, unsigned char* bytes) {
    if (!base_) return kErrNoBase;
    catchUp();
    return InRange(id, kFirstTsId, kLastTsId) ? base_->GetTSHeaderFilter(id, bytes) : kErrFieldId;
}

void TSDmxSectionDriver::routed(const unsigned char* pkt) {
    if (!base_) return;
    // Damaged packets reach every running channel, so the report is made whatever the PID says,
    // but the bytes of such a packet are never added to a section.
    const bool transportError = (pkt[1] & 0x80) != 0;
    const int64_t pid = ((pkt[1] & 0x1F) << 8) | pkt[2];
    if (!transportError && pid == pidFilter()) packet(pkt);
    if (transportError) report(kEventTransportError, nullptr, 0, 0);
}

// A section longer than the buffer cannot be delivered whole: it is dropped.
bool TSDmxSectionDriver::append(const unsigned char* bytes, int n) {
    if (n <= 0) return true;
    // Compares with the room left, so fill_ never passes kBufferSize. On overflow complete_ is
    // set, which makes packet() skip the rest of the section until the next unit start.
    if (n > kBufferSize - fill_) {
        fill_ = 0;
        complete_ = true;
        return false;
    }
    std::memcpy(buffer_.data() + fill_, bytes, n);
    fill_ += n;
    return true;
}

// The 12-bit section_length is known once three bytes are in; a section may start in the
// last bytes of a packet.
bool TSDmxSectionDriver::ended() const {
    if (fill_ < kSectionHeaderSize) return false;
    // Bytes 0xB0 0x0D give a section_length of 13, so the section has ended once 16 bytes are in.
    // More may be held by then, as the whole payload was appended.
    int sectionLength = ((buffer_[1] & 0x0F) << 8) | buffer_[2];
    return fill_ >= sectionLength + kSectionHeaderSize;
}

// Hands over everything held, which can run past the end of the section when other bytes followed
// it in the packet. fill_ is cleared before the callback runs. The data lies in buffer_, which the
// next section overwrites, so a receiver must copy what it keeps.
void TSDmxSectionDriver::deliver() {
    complete_ = true;
    if (fill_ > 0) {
        int n = fill_;
        fill_ = 0;
        report(kEventData, buffer_.data(), n, 0);
    }
}

void TSDmxSectionDriver::packet(const unsigned char* pkt) {
    int offset = 0;
    int n = TSDmxBase::PacketPayload(pkt, offset);
    if (n <= 0) return;
    const unsigned char* payload = pkt + offset;
    if (pkt[1] & 0x40) {  // payload_unit_start_indicator
        const int pointer = payload[0];
        const int start = 1 + pointer;
        // At least one byte of the new section must follow the pointer bytes. In a payload of 184
        // bytes a pointer of 182 leaves one byte, while 183 leaves none and the packet is ignored.
        if (start >= n) return;
        if (!complete_) {
            // The bytes the pointer skips are the tail of the section in progress, so they are
            // joined to it and sent before fill_ is cleared for the new one. With a pointer of 0
            // nothing is added and append still returns true.
            if (append(payload + 1, pointer)) deliver();
        }
        fill_ = 0;
        complete_ = false;
        append(payload + start, n - start);
        if (ended()) deliver();
        return;
    }
    if (complete_) return;
    if (append(payload, n) && ended()) deliver();
}

// ---- PES -----------------------------------------------------------------------------

TSDmxStreamDriver::TSDmxStreamDriver(int kind, std::unique_ptr<TSDmxBase> base)
    : TSDmxDriver(kind, std::move(base)), buffer_(kBufferSize) {}

// Unlike the section driver, this one returns 0 for an id outside its three ranges, without
// storing anything.
int TSDmxStreamDriver::set(int id, int value) {
    if (!base_) return kErrNoBase;
    catchUp();
    if (InRange(id, kFirstTsId, kLastTsId)) {
        const int r = base_->SetTSHeaderFilter(id, value);
        filterSet();
        return r;
    }
    if (InRange(id, kFirstSlConfigId, kLastSlConfigId)) return base_->SetSLConfigFilter(id, value);
    if (InRange(id, kFirstSlHeaderId, kLastSlHeaderId)) return base_->SetSLHeaderFilter(id, value);
    return 0;
}
// A result of 0 does not prove that value was written: an id outside the three ranges also gives 0
// and leaves value as it was.
int TSDmxStreamDriver::get(int id, int& value) {
    if (!base_) return kErrNoBase;
    catchUp();
    if (InRange(id, kFirstTsId, kLastTsId)) return base_->GetTSHeaderFilter(id, value);
    if (InRange(id, kFirstSlConfigId, kLastSlConfigId)) return base_->GetSLConfigFilter(id, value);
    if (InRange(id, kFirstSlHeaderId, kLastSlHeaderId)) return base_->GetSLHeaderFilter(id, value);
    return 0;
}
int TSDmxStreamDriver::set(int id, long long value) {
    if (!base_) return kErrNoBase;
    catchUp();
    if (InRange(id, kFirstTsId, kLastTsId)) return base_->SetTSHeaderFilter(id, value);
    if (InRange(id, kFirstSlConfigId, kLastSlConfigId)) return base_->SetSLConfigFilter(id, value);
    if (InRange(id, kFirstSlHeaderId, kLastSlHeaderId)) return base_->SetSLHeaderFilter(id, value);
    return 0;
}
int TSDmxStreamDriver::get(int id, long long& value) {
    if (!base_) return kErrNoBase;
    catchUp();
    if (InRange(id, kFirstTsId, kLastTsId)) return base_->GetTSHeaderFilter(id, value);
    if (InRange(id, kFirstSlConfigId, kLastSlConfigId)) return base_->GetSLConfigFilter(id, value);
    if (InRange(id, kFirstSlHeaderId, kLastSlHeaderId)) return base_->GetSLHeaderFilter(id, value);
    return 0;
}
int TSDmxStreamDriver::set(int id, unsigned char* bytes) {
    if (!base_) return kErrNoBase;
    catchUp();
    if (InRange(id, kFirstTsId, kLastTsId)) return base_->SetTSHeaderFilter(id, bytes);
    if (InRange(id, kFirstSlHeaderId, kLastSlHeaderId)) return base_->SetSLHeaderFilter(id, bytes);
    return 0;
}
int TSDmxStreamDriver::get(int id, unsigned char* bytes) {
    if (!base_) return kErrNoBase;
    catchUp();
    if (InRange(id, kFirstTsId, kLastTsId)) return base_->GetTSHeaderFilter(id, bytes);
    if (InRange(id, kFirstSlHeaderId, kLastSlHeaderId)) return base_->GetSLHeaderFilter(id, bytes);
    return 0;
}

// Catching up comes first because it sets lastWasOwn_ through caughtUp, which would undo the
// clearing below. A lastCounter_ of -1 means that no counter is known, so the next packet is
// accepted with any counter. The filter and the callback stay.
int TSDmxStreamDriver::reset() {
    catchUp();
    lastWasOwn_ = false;
    collecting_ = false;
    fill_ = 0;
    state_ = 0;
    time_ = 0;
    lastCounter_ = -1;
    return 0;
}

// Damage that follows a PES does not touch it: one whose PES_packet_length bytes are all
// in is delivered, not dropped with what comes after it.
void TSDmxStreamDriver::abandon(bool unbounded) {
    if (collecting_ && fill_ >= kPesLengthEnd) {
        const int length = (buffer_[kPesLengthEnd - 2] << 8) | buffer_[kPesLengthEnd - 1];
        // A length field of 100 makes the PES whole at 106 bytes. A length of 0 gives no size, so
        // such a PES goes out only when the caller says that its end is known, as finish does.
        if (length != 0 ? fill_ >= kPesLengthEnd + length : unbounded) deliver();
    }
    collecting_ = false;
    fill_ = 0;
    lastCounter_ = -1;
}

void TSDmxStreamDriver::finish() { abandon(true); }

// Relies on the records holding the latest packet: lastWasOwn_ says whether that packet had this
// channel's PID, which lostSync uses to decide if the loss concerns this channel.
void TSDmxStreamDriver::caughtUp() {
    const tsHeader& ts = *base_->ts();
    lastWasOwn_ = ts.value(tsHeader::kPid) == ts.value(tsHeader::kPidFilter);
}

void TSDmxStreamDriver::lostSync() {
    catchUp();
    if (!lastWasOwn_) return;
    // Cleared so that a second loss, with no packet of this PID in between, reports nothing more.
    lastWasOwn_ = false;
    const bool had = collecting_;
    collecting_ = false;
    fill_ = 0;
    lastCounter_ = -1;
    if (had) report(kEventContinuity, nullptr, 0, 0);
}

// The header fields used here are taken from the packet: the records may not hold it yet.
void TSDmxStreamDriver::routed(const unsigned char* pkt) {
    if (!base_) return;
    const bool transportError = (pkt[1] & 0x80) != 0;
    const int64_t pid = ((pkt[1] & 0x1F) << 8) | pkt[2];
    if (pid != pidFilter()) {
        // A damaged header may belong to this PID.
        if (transportError) {
            abandon();
            report(kEventTransportError, nullptr, 0, 0);
        }
        return;
    }
    // Only a packet with payload advances the counter: an adaptation-only packet (a PCR)
    // repeats it, and leaves the PES being collected alone.
    const bool hasPayload = (pkt[3] & 0x10) != 0;
    const int counter = pkt[3] & 0x0F;
    // The counter has four bits, so 0 is what must follow 15. No check is made while lastCounter_
    // is -1, that is after a reset or after abandon.
    const bool broke = hasPayload && lastCounter_ >= 0 && counter != ((lastCounter_ + 1) & 0x0F);
    if (broke) {
        abandon();
        report(kEventContinuity, nullptr, 0, 0);
    }
    // Tested before lastCounter_ is stored, so the counter of a damaged packet is not used for the
    // next comparison. A packet that also breaks the count gives both reports, continuity first.
    if (transportError) {
        abandon();
        report(kEventTransportError, nullptr, 0, 0);
        return;
    }
    if (!hasPayload) return;
    // The packet that shows a break is whole itself: it may start the next PES.
    lastCounter_ = counter;
    int offset = 0;
    int n = TSDmxBase::PacketPayload(pkt, offset);
    // An adaptation field of length 183 leaves 0 bytes of payload, and one of 184 gives a negative
    // result because it leaves the packet.
    if (n <= 0) {
        abandon();
        report(kEventNoPayload, nullptr, 0, 0);
        return;
    }
    if (pkt[1] & 0x40) {  // payload_unit_start_indicator
        // A PES normally goes out here, when the next one starts. It must be sent before the new
        // payload is copied over it in the same buffer.
        if (collecting_) deliver();
        fill_ = 0;
        collecting_ = true;
    }
    if (!collecting_) return;
    if (n > int(buffer_.size()) - fill_) {
        // A PES past the largest buffer is dropped, with a report, until the next unit start.
        if (fill_ + n > kMaxPesSize) {
            collecting_ = false;
            fill_ = 0;
            report(kEventNoPayload, nullptr, 0, 0);
            return;
        }
        // The test above ensures that fill_ + n fits in kMaxPesSize. One doubling is enough as
        // long as the buffer is no smaller than one packet's payload. The larger size is kept for
        // later PES packets unless a receiver takes the buffer.
        buffer_.resize(std::min<size_t>(size_t(kMaxPesSize), buffer_.size() * 2));
    }
    std::memcpy(buffer_.data() + fill_, pkt + offset, n);
    fill_ += n;
}

// Works only inside the kEventData callback and only once per delivery, because the flag is
// cleared at once. The buffers are swapped, not copied; the data starts at the callback's pointer,
// which may lie past the header, and the buffer is usually longer than the data.
bool TSDmxStreamDriver::take(ByteBuffer& other) {
    if (!delivering_) return false;
    delivering_ = false;
    buffer_.swap(other);
    return true;
}

// The receiver may take the buffer with the data (take()); collecting goes on in the one
// it leaves, made as large as a first buffer.
void TSDmxStreamDriver::send(int offset, int length) {
    delivering_ = true;
    report(kEventData, buffer_.data() + offset, length, time_);
    delivering_ = false;
    if (buffer_.size() < static_cast<size_t>(kBufferSize)) buffer_.resize(kBufferSize);
}

void TSDmxStreamDriver::deliver() {
    const int total = fill_;
    fill_ = 0;
    // The raw kind gets the PES with its header, unparsed, and time_ is not updated for it.
    if (kind() == kKindPesRaw) {
        send(0, total);
        return;
    }
    int offset = base_->DoGetPESHeader(buffer_.data(), total);
    // A PES whose header cannot be parsed is dropped without a report; the same goes for the SL
    // header below.
    if (offset < 0) return;
    // The record keeps the last PTS read, so a PES that brings none is reported with the earlier
    // time. For the SL kinds the composition time stamp replaces it.
    time_ = base_->pes()->value(pesHeader::kPts);
    if (kind() >= kKindSl) {
        int sl = base_->DoGetSLHeader(buffer_.data() + offset, *base_->sl_config(), total - offset);
        if (sl < 0) return;
        time_ = base_->sl_header()->value(slHeader::kCompositionTimeStamp);
        offset += sl;
        if (kind() == kKindSlVideo) offset += 4;
    }
    // offset can pass total: with 3 bytes left after the SL header, skipping 4 gives -1. That is
    // reported as no payload, so a data event always has at least one byte.
    if (total - offset > 0)
        send(offset, total - offset);
    else
        report(kEventNoPayload, nullptr, 0, 0);
}

// ---- factory and demultiplexer -------------------------------------------------------

std::unique_ptr<TSDmxDriver> TSDmxFactory::CreateDmxDriver(int kind) {
    if (kind == kKindSection)
        return std::make_unique<TSDmxSectionDriver>(std::make_unique<TSDmxBase>(kind));
    // Depends on the numeric order of the kinds: everything from kKindPesRaw to kKindSlVideo is a
    // stream. An unknown kind gives null, which open_channel turns into kErrUnknown.
    if (kind >= kKindPesRaw && kind <= kKindSlVideo)
        return std::make_unique<TSDmxStreamDriver>(kind, std::make_unique<TSDmxBase>(kind));
    return nullptr;
}

int TSDemuxer::open_channel(int kind, unsigned int& id) {
    // Zero is never given to a channel, so a caller whose open failed holds an id that find
    // refuses.
    id = 0;
    std::unique_ptr<TSDmxDriver> driver = TSDmxFactory::CreateDmxDriver(kind);
    if (!driver) return kErrUnknown;
    for (int slot = 0; slot < kSlots; ++slot) {
        if (slots_[slot]) continue;
        // Ids stay unique among open channels even after the counter wraps.
        do {
            // 1 - slot is the other slot, which holds only while there are two of them.
            id = nextId_++;
        } while (id == 0 || (slots_[1 - slot] && slots_[1 - slot]->id() == id));
        driver->setId(id);
        // Done before the driver goes into its slot, so it counts from the present total and
        // ignores the packets fed before it was opened.
        driver->follow(&history_);
        slots_[slot] = std::move(driver);
        lastSlot_ = slot;
        return 0;
    }
    TSDmxFactory::DestroyDmxDriver(std::move(driver));
    return kErrNoSlot;
}

int TSDemuxer::find(unsigned int id, TSDmxDriver*& driver) {
    driver = nullptr;
    if (id == 0) return kErrChannelZero;
    for (auto& slot : slots_) {
        if (slot && slot->id() == id) {
            driver = slot.get();
            return 0;
        }
    }
    return kErrUnknown;
}

int TSDemuxer::set_channel(unsigned int id, const _tsFilter* ts, const _slFilter* sl, void* user,
                           TSDmxCallback callback) {
    TSDmxDriver* d = nullptr;
    if (int r = find(id, d); r != 0) return r;
    // The callback is attached before the filter is set, so it stays attached when kErrPidFilter
    // is returned.
    d->attach(user, callback);
    if (ts != nullptr) {
        if (d->set(tsHeader::kPidFilter, static_cast<int>(ts->pid & kPidNone)) != 0) return kErrPidFilter;
        if (d->kind() == kKindSection) {
            d->set(28, static_cast<int>(ts->tableId));
            d->set(29, static_cast<int>(ts->value2));
            d->set(30, static_cast<int>(ts->value3));
        }
    }
    if (sl != nullptr && d->kind() >= kKindSl && d->kind() <= kKindSlVideo) {
        const int values[] = {
            sl->useAccessUnitStartFlag, sl->useAccessUnitEndFlag, sl->useRandomAccessPointFlag,
            sl->hasRandomAccessUnitsOnlyFlag, sl->usePaddingFlag, sl->useTimeStampsFlag,
            sl->useIdleFlag, sl->durationFlag, static_cast<int>(sl->timeStampResolution),
            static_cast<int>(sl->OCRResolution), sl->timeStampLength, sl->OCRLength,
            sl->AU_Length, sl->instantBitrateLength, sl->degradationPriorityLength,
            sl->AU_seqNumLength, sl->packetSeqNumLength, static_cast<int>(sl->timeScale),
            sl->accessUnitDuration, sl->compositionUnitDuration,
        };
        int field = slConfig::kUseAccessUnitStart;
        // Values are matched to fields by position alone: the first goes to kUseAccessUnitStart,
        // the twentieth to the id 19 above it. The array must keep the order of the ids.
        for (int v : values) d->set(field++, v);
        d->set(slConfig::kStartDecodingTimeStamp, static_cast<long long>(sl->startDecodingTimeStamp));
        d->set(slConfig::kStartCompositionTimeStamp,
               static_cast<long long>(sl->startCompositionTimeStamp));
    }
    return 0;
}

int TSDemuxer::start_channel(unsigned int id) {
    TSDmxDriver* d = nullptr;
    if (int r = find(id, d); r != 0) return r;
    if (d->running()) return kErrRunning;
    return d->start();
}

int TSDemuxer::stop_channel(unsigned int id) {
    TSDmxDriver* d = nullptr;
    if (int r = find(id, d); r != 0) return r;
    if (!d->running()) return kErrNotRunning;
    return d->stop();
}

int TSDemuxer::close_channel(unsigned int id) {
    if (id == 0) return kErrChannelZero;
    for (auto& slot : slots_) {
        if (slot && slot->id() == id) {
            TSDmxFactory::DestroyDmxDriver(std::move(slot));
            return 0;
        }
    }
    return kErrUnknown;
}

int TSDemuxer::reset(unsigned int id) {
    TSDmxDriver* d = nullptr;
    if (int r = find(id, d); r != 0) return r;
    d->reset();
    return 0;
}

// Returns 0 for any open channel, even when kinds is out of range and the driver ignores it.
int TSDemuxer::error(unsigned int id, unsigned int kinds, bool enable) {
    TSDmxDriver* d = nullptr;
    if (int r = find(id, d); r != 0) return r;
    d->error(kinds, enable);
    return 0;
}

// Sends what running channels still hold at the end of the input, including a PES without a
// length. Stopped channels are left alone.
void TSDemuxer::finish() {
    for (auto& slot : slots_)
        if (slot && slot->running()) slot->finish();
}

void TSDemuxer::lostSync() {
    for (auto& slot : slots_)
        if (slot && slot->running()) slot->lostSync();
}

// Each packet's header goes into the history once, and only the channels of its PID (or,
// for a damaged header, every channel) see the packet. Two running channels fed several
// packets at once each take all of them in turn, so their reports come in the same order
// as when each parses every packet itself, which they then do.
static_assert(TSDemuxer::kSlots == 2, "feed takes the slots one by one");

int TSDemuxer::feed(const unsigned char* data, int length) {
    if (data == nullptr) return kErrNullFeed;
    if (length < kTsPacketSize) return 0;
    // The length test above has already turned away negative values, so the conversion cannot
    // wrap.
    const unsigned int n = static_cast<unsigned int>(length);
    if (n >= 2 * kTsPacketSize && slots_[0] && slots_[0]->running() && slots_[1] &&
        slots_[1]->running()) {
        for (auto& slot : slots_) {
            // Checked again for each slot, because a callback from the first channel may have
            // stopped or closed the second.
            if (slot && slot->running()) slot->handle(data, n);
        }
        return 0;
    }
    for (unsigned int off = 0; off + kTsPacketSize <= n; off += kTsPacketSize) {
        const unsigned char* pkt = data + off;
        if (pkt[0] != kTsSyncByte) continue;
        // The PID is 13 bits: bytes 0x5A 0xBC give 0x1ABC, with the flags in the top three bits
        // masked off.
        const int64_t pid = ((pkt[1] & 0x1F) << 8) | pkt[2];
        const bool damaged = (pkt[1] & 0x80) != 0;
        const uint64_t number = history_.packets + 1;
        history_.pending = pkt;
        for (auto& slot : slots_) {
            TSDmxDriver* d = slot.get();
            if (d == nullptr || !d->running()) continue;
            // Every running channel is handed the number, even when the PID is not its own,
            // because its records follow all packets. It comes before routed so that a get from
            // the callback can already see this packet.
            d->hand(number);
            if (damaged || d->pidFilter() == pid) d->routed(pkt);
        }
        history_.pending = nullptr;
        // Raises the total to number only after every channel has had its turn. A driver that
        // parsed the packet while it was pending already has that number in synced_.
        history_.add(pkt, kTsPacketSize);
    }
    return 0;
}

bool TSDemuxer::take(unsigned int id, ByteBuffer& other) {
    TSDmxDriver* d = nullptr;
    if (find(id, d) != 0 || d->kind() == kKindSection) return false;
    // The cast holds because the factory makes a TSDmxStreamDriver for every kind other than
    // kKindSection, which was turned away above.
    return static_cast<TSDmxStreamDriver*>(d)->take(other);
}

}  // namespace dmb

// The bitstream object's engine: reads the recording one packet at a time, runs stream
// discovery through section channels, opens the video and audio channels, and turns their
// deliveries into queued video access units with times in ms on one time base. Fed by the
// DMBBitstreamObject facade; feeds the player through the access-unit queues.
#include "tdmb.h"

#include <cerrno>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <platform/device_path.h>

#include "dmb_log.h"

namespace android {

namespace {
constexpr int64_t kLimitedSize = 2000000;  // what a limited open reads at most
constexpr uint32_t kDiscontinuityMs = 1000;
// These are nal_unit_type values of H.264, the low five bits of a unit's first byte; onVideo uses
// them to decide where decoding may start.
constexpr int kNalTypeIdr = 5;
constexpr int kNalTypeSps = 7;
constexpr int kNalTypePps = 8;
}  // namespace

DMBBitstreamObject::TDMB::TDMB() = default;

// Only the FILE opened by name is closed. A descriptor passed to the other setDataSource stays
// with its caller.
DMBBitstreamObject::TDMB::~TDMB() {
    if (mFile) fclose(mFile);
}

int DMBBitstreamObject::TDMB::setDataSource(const char* filename, bool limit) {
    IByteRead = 0;
    iFileSize = 0;
    mPacket = nullptr;
    mPacketLastByte = 0;
    mBlock.assign(kReadBlock, 0);
    mBlockPos = mBlockEnd = 0;
    mPacketBytes = 0;
    // Marks a whole packet as due, so the first refill reads. A value of 0 would mean that a
    // packet is waiting to be fed.
    mRefillDue = kPacketSize;
    iTSBitrate = 0;
    mWaitIdr = true;
    if (filename == nullptr) return -1;
    const std::string path = platform::MapDevicePath(filename);
    if (mFile) fclose(mFile);  // a second init must not leak the first stream
    // seekSource and readMore pick the source by which of mFile and mFd is set, so opening by name
    // has to retire the descriptor.
    mFd = -1;
    mFile = fopen(path.c_str(), "r");
    if (mFile == nullptr) return -1;
    // The reader asks for whole blocks: stdio's own buffer would split each into a direct
    // read and a small buffered one.
    setvbuf(mFile, nullptr, _IONBF, 0);
    // The size comes from seeking to the end. On a source that cannot seek it stays 0, and the
    // first refill then reports the end of the recording.
    if (fseeko(mFile, 0, SEEK_END) == 0) iFileSize = ftello(mFile);
    if (iFileSize < 0) iFileSize = 0;
    fseeko(mFile, 0, SEEK_SET);
    if (limit && iFileSize > kLimitedSize) iFileSize = kLimitedSize;
    return 0;
}

int DMBBitstreamObject::TDMB::setDataSource(int fd, int64_t offset, int64_t length, bool limit) {
    IByteRead = 0;
    iFileSize = 0;
    mPacket = nullptr;
    mPacketLastByte = 0;
    mBlock.assign(kReadBlock, 0);
    mBlockPos = mBlockEnd = 0;
    mPacketBytes = 0;
    mRefillDue = kPacketSize;
    iTSBitrate = 0;
    mWaitIdr = true;
    if (fd < 0 || offset < 0 || length < 0) return -1;
    if (mFile) fclose(mFile);
    mFile = nullptr;
    // The descriptor is borrowed, and its file position is moved by seeks and reads here, so the
    // caller should not expect it to stay put.
    mFd = fd;
    // The recording is the length bytes that start at offset of the descriptor.
    mFdOffset = offset;
    iFileSize = length;
    // Needs mFd and mFdOffset to be set already, because position 0 means the first byte of the
    // recording, not of the underlying file.
    seekSource(0);
    if (limit && iFileSize > kLimitedSize) iFileSize = kLimitedSize;
    return 0;
}

// Positions are relative to the recording. The bytes already in mBlock are not touched, so a
// caller that seeks must drop them too, as reset does; otherwise old data would be read before the
// new.
bool DMBBitstreamObject::TDMB::seekSource(int64_t position) {
    if (mFile) return fseeko(mFile, position, SEEK_SET) == 0;
    if (mFd >= 0) return lseek(mFd, mFdOffset + position, SEEK_SET) >= 0;
    return false;
}

// The block runs short of want bytes: what is left moves to its start, and reads fill it.
size_t DMBBitstreamObject::TDMB::readMore(size_t want) {
    // Moving the block's contents invalidates pointers into it, mPacket among them. A packet must
    // therefore be fed before more data is requested.
    const size_t have = mBlockEnd - mBlockPos;
    if (mBlockPos > 0) {
        std::memmove(mBlock.data(), mBlock.data() + mBlockPos, have);
        mBlockPos = 0;
        mBlockEnd = have;
    }
    while (mBlockEnd < want) {
        size_t got = 0;
        if (mFile) {
            got = fread(mBlock.data() + mBlockEnd, 1, mBlock.size() - mBlockEnd, mFile);
        } else if (mFd >= 0) {
            ssize_t n = read(mFd, mBlock.data() + mBlockEnd, mBlock.size() - mBlockEnd);
            // A read interrupted by a signal is repeated; other errors leave got at 0 and are
            // treated like the end of the data.
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) got = static_cast<size_t>(n);
        }
        // Fewer bytes than wanted may be returned, so callers have to look at the result. This
        // also ends the loop if want exceeds the block's size, since there is then no room to read
        // into.
        if (got == 0) break;
        mBlockEnd += got;
    }
    return mBlockEnd - mBlockPos;
}

// Skips to the next byte that starts a packet: a sync byte with another one a packet later,
// or a sync byte in the last packet of the recording. Skipped bytes count as read, so that
// the end of the recording and later seeks stay where they are in the file.
void DMBBitstreamObject::TDMB::regainSync() {
    // refill calls this only when the current byte is not a sync byte, so it can be stepped over.
    // This also guarantees progress on each call.
    consume(1);
    while (static_cast<int64_t>(IByteRead) < iFileSize) {
        // The search is held to iFileSize, so that a limited open or a recording inside a larger
        // file does not find sync in bytes beyond its end.
        const size_t left = static_cast<size_t>(iFileSize - IByteRead);
        const size_t have = std::min(buffered(kPacketSize + 1), left);
        if (have == 0) return;
        const uint8_t* here = mBlock.data() + mBlockPos;
        const void* sync = std::memchr(here, dmb::kTsSyncByte, have);
        if (sync == nullptr) {
            consume(have);
            continue;
        }
        consume(static_cast<const uint8_t*>(sync) - here);
        const size_t ahead = buffered(kPacketSize + 1);
        // Accepts the candidate when there is no byte one packet later to compare with, when its
        // packet would reach the end of the recording, or when that later byte is a sync byte as
        // well.
        if (ahead <= static_cast<size_t>(kPacketSize) ||
            static_cast<int64_t>(IByteRead) + kPacketSize >= iFileSize ||
            mBlock[mBlockPos + kPacketSize] == dmb::kTsSyncByte)
            return;
        // The value occurred inside a payload by chance, so the search goes on one byte further.
        consume(1);
    }
}

// Returns 0 with a packet ready for feed, 1 at the end and 2 after a resync, in which case no
// packet is ready and the caller has to call again. refill and feed work as a pair: each packet
// that refill takes is handed over by the next feed.
int DMBBitstreamObject::TDMB::refill() {
    // The last packet has not been fed yet, so a repeated call does not read past it and lose it.
    if (mRefillDue == 0) return 0;
    // A source shorter than its announced size ends where its bytes end.
    if (!source() || static_cast<int64_t>(IByteRead) >= iFileSize || buffered(kPacketSize) == 0) {
        mPacketBytes = 0;
        DMB_LOGE("DMBBitstreamObject::refill- end of file IByteRead = (%d) iFileSize =(%lld)",
                 static_cast<int>(IByteRead), static_cast<long long>(iFileSize));
        return 1;
    }
    if (mBlock[mBlockPos] != dmb::kTsSyncByte) {
        mPacketBytes = 0;
        // A packet that lost a byte took the next packet's sync byte as its last one; the
        // next sync then lies one packet on from that byte. The PES it went into is
        // dropped rather than delivered with a wrong last byte.
        const uint32_t lostAt = IByteRead;
        const bool endedInSync = mPacketLastByte == dmb::kTsSyncByte;
        regainSync();
        if (endedInSync && IByteRead == lostAt + kPacketSize - 1) mDemuxer.lostSync();
        DMB_LOGE("DMBBitstreamObject::refill- sync drop");
        return 2;
    }
    // At the end of the data the packet may be shorter than 188 bytes; it is handed on with its
    // real length, and mRefillDue keeps the missing part.
    const int got = static_cast<int>(std::min<size_t>(mBlockEnd - mBlockPos, kPacketSize));
    mPacket = mBlock.data() + mBlockPos;
    // Kept as a copy because mPacket may be stale by the time the next refill checks how this
    // packet ended.
    if (got == kPacketSize) mPacketLastByte = mPacket[kPacketSize - 1];
    consume(static_cast<size_t>(got));
    mPacketBytes = got;
    mRefillDue = kPacketSize - got;
    return 0;
}

int DMBBitstreamObject::TDMB::feed() {
    if (mPacketBytes == 0) return 3;
    const int n = mPacketBytes;
    // Cleared before the call, so a packet goes to the demultiplexer once at most. With nothing
    // pending, feed returns 3.
    mPacketBytes = 0;
    if (mDemuxer.feed(mPacket, n) != 0) return 2;
    mRefillDue = kPacketSize;
    return 0;
}

// A nonzero refill result stops the loop at once, even if count is not reached. A failed feed does
// not: the value returned is that of the last packet, and a count of 0 gives 0.
int DMBBitstreamObject::TDMB::readTSPacket(uint32_t count) {
    int result = 0;
    for (uint32_t i = 0; i < count; ++i) {
        int r = refill();
        // Nothing follows the last PES of the recording to complete it: it goes out now.
        if (r == 1) mDemuxer.finish();
        if (r != 0) return r;
        result = feed();
    }
    return result;
}

// ---- discovery -----------------------------------------------------------------------

bool DMBBitstreamObject::TDMB::collect(Table table, uint32_t pid, uint32_t tableId) {
    // Runs one table search synchronously: a temporary section channel is opened, the recording is
    // read from its start, and the demultiplexer's callbacks reach onSection, which sets the flag
    // that the loop below waits for.
    unsigned int id = 0;
    if (mDemuxer.open_channel(dmb::kKindSection, id) != 0) return false;
    const dmb::_tsFilter filter = {pid, tableId, 0, 0};
    bool* parsed = nullptr;
    unsigned int* channel = nullptr;
    switch (table) {
        case Table::Pat:
            parsed = &mPatParsed;
            channel = &mPatChannel;
            mPat = PatRecord();
            break;
        case Table::Pmt:
            parsed = &mPmtParsed;
            channel = &mPmtChannel;
            break;
        case Table::Od:
            parsed = &mOdParsed;
            channel = &mOdChannel;
            // Clears the records that mVideoOd and mAudioOd index into, so a new OD search makes
            // the indices of an earlier one useless.
            mOdUpdate.numObjectDescriptors = 0;
            break;
    }
    *parsed = false;
    *channel = id;
    // The channel id is already stored in its member at this point, because notify and onSection
    // recognise a section only by comparing ids.
    if (mDemuxer.set_channel(id, &filter, nullptr, this, &TDMB::notify) == 0 &&
        mDemuxer.start_channel(id) == 0) {
        // Each table is searched from the beginning of the recording. This also flushes the queues
        // and moves the reader, so discovery disturbs playback, and the player has to reposition
        // afterwards.
        reset(0);
        // Damage (a lost sync, a section whose CRC fails, a transport error) ends nothing:
        // tables repeat, so the search runs until the table is found or the data ends.
        while (!*parsed) {
            const int r = refill();
            if (r == 2) continue;
            if (r != 0) break;
            feed();
        }
    }
    mDemuxer.close_channel(id);
    *channel = 0;
    return *parsed;
}

// Follows the chain PAT, PMT, IOD, object descriptor stream, then the ES descriptors of video and
// audio. The result depends on the audio decoder configuration alone: a recording with only video
// still has its PID recorded but returns 2.
int DMBBitstreamObject::TDMB::getAUI() {
    mNumStreams = 0;
    mIod = _IOD_DESCRIPTOR_();
    iTSBitrate = 0;
    mVideoFound = mAudioFound = false;
    int result = 2;
    if (!collect(Table::Pat, dmb::kPidPat, dmb::kTableIdPat)) {
        DMB_LOGD("DMBBitstreamObject::getAUI OUT(%d)", result);
        return result;
    }
    const PatRecord pat = mPat;
    for (int p = 0; p < pat.number_of_programs; ++p) {
        if (!collect(Table::Pmt, pat.programs[p].PID, dmb::kTableIdPmt)) continue;
        if (mPmt.program_info.empty()) continue;
        if (parseIODDescriptor(mPmt.program_info.data(), mIod,
                               static_cast<int>(mPmt.program_info.size())) < 0)
            continue;
        const _INITIAL_OBJECT_DESCRIPTOR_& iod = mIod.iod;
        DMB_LOGI("DMBBitstreamObject::getAUI parse IOD Done -> found ES Descr number %d",
                 iod.numEsDescriptors);
        for (int e = 0; e < iod.numEsDescriptors; ++e) {
            // Only the ES that carries object descriptors matters at this level; the descriptors
            // of the real video and audio streams are inside it.
            if (iod.es[e].decoderConfig.streamType != dmb::kStreamTypeObjectDescriptor) continue;
            mOdEsIndex = e;
            for (int s = 0; s < mPmt.number_of_streams; ++s) {
                // Once a stream is found, another OD search must not run: it would overwrite
                // mOdUpdate, which openStream later reads through the saved indices.
                if (mVideoFound || mAudioFound) break;
                if (mPmt.streams[s].sl.ES_ID != iod.es[e].ES_ID) continue;
                // onSection needs this configuration to strip the SL header from the section
                // payload. It points into mIod and is set only while the search runs, then
                // cleared.
                mOdSlConfig = &iod.es[e].slConfig;
                const bool got = collect(Table::Od, mPmt.streams[s].elementary_PID,
                                         dmb::kTableIdObjectDescriptor);
                mOdSlConfig = nullptr;
                if (!got) continue;
                for (int o = 0; o < mOdUpdate.numObjectDescriptors; ++o) {
                    const _OBJECT_DESCRIPTOR_& od = mOdUpdate.od[o];
                    for (int k = 0; k < od.numEsDescriptors; ++k) {
                        const _ES_DESCRIPTOR_& es = od.es[k];
                        const _DECODER_CONFIG_DESCRIPTOR_& dc = es.decoderConfig;
                        const PmtStream* entry = nullptr;
                        for (int m = 0; m < mPmt.number_of_streams; ++m) {
                            // The ES descriptor names no PID. The PMT entry with the same ES_ID
                            // supplies it, and a stream without such an entry is skipped.
                            if (mPmt.streams[m].sl.ES_ID == es.ES_ID) {
                                entry = &mPmt.streams[m];
                                break;
                            }
                        }
                        if (entry == nullptr) continue;
                        // The first matching stream of each kind wins; later ones are passed over
                        // by the found flags.
                        if (!mVideoFound && dc.streamType == dmb::kStreamTypeVisual &&
                            dc.objectTypeIndication == dmb::kObjectTypeAvc) {
                            mVideoOd = o;
                            mVideoEs = k;
                            mVideoPid = entry->elementary_PID;
                            mVideoBitrate = dc.avgBitrate;
                            mVideoFound = true;
                            ++mNumStreams;
                        } else if (!mAudioFound && dc.streamType == dmb::kStreamTypeAudio &&
                                   dc.objectTypeIndication == dmb::kObjectTypeMpeg4Audio) {
                            mAudioOd = o;
                            mAudioEs = k;
                            mAudioPid = entry->elementary_PID;
                            mAudioBitrate = dc.avgBitrate;
                            if (dc.numDecoderSpecificInfo > 0) {
                                mAudioConfig = dc.dsi[0].data;
                                int objectType = 0, rate = 0, third = 0, frame = 0;
                                if (parseAudioDecoderSpecificInfo(
                                        mAudioConfig.data(), static_cast<int>(mAudioConfig.size()),
                                        &objectType, &rate, &third, &frame) == 0) {
                                    mAudioChannels = 2;
                                    mAudioSampleRate = rate;
                                    mAudioThirdValue = third;
                                    mAudioFrameDuration = frame;
                                }
                                // Set as soon as configuration bytes exist, even if they could not
                                // be parsed; the raw bytes are then available while rate and frame
                                // duration keep their earlier values.
                                result = 0;
                            }
                            mAudioFound = true;
                            ++mNumStreams;
                        }
                    }
                }
            }
        }
    }
    DMB_LOGD("DMBBitstreamObject::getAUI OUT(%d)", result);
    return result;
}

// ---- stream channels -----------------------------------------------------------------

int DMBBitstreamObject::TDMB::openStream(bool video) {
    const int pid = video ? mVideoPid : mAudioPid;
    bool& open = video ? mVideoOpen : mAudioOpen;
    unsigned int& channel = video ? mVideoChannel : mAudioChannel;
    // kPidNone means that discovery recorded no stream of this kind, so getAUI has to run first.
    // Opening a stream that is already open also fails.
    if (pid == static_cast<int>(dmb::kPidNone) || open) return -1;
    unsigned int id = 0;
    if (mDemuxer.open_channel(video ? dmb::kKindSlVideo : dmb::kKindSlAudio, id) != 0) return -1;
    // The indices saved by getAUI select the ES descriptor in mOdUpdate, whose SL configuration
    // tells the channel how to read the packet headers.
    const _ES_DESCRIPTOR_& es =
        video ? mOdUpdate.od[mVideoOd].es[mVideoEs] : mOdUpdate.od[mAudioOd].es[mAudioEs];
    const dmb::_tsFilter filter = {static_cast<uint32_t>(pid), 0, 0, 0};
    const dmb::_slFilter sl = es.slConfig;
    if (mDemuxer.set_channel(id, &filter, &sl, this, &TDMB::notify) != 0 ||
        mDemuxer.start_channel(id) != 0) {
        mDemuxer.close_channel(id);
        return -1;
    }
    channel = id;
    open = true;
    return 0;
}

int DMBBitstreamObject::TDMB::openVideo() { return openStream(true); }
int DMBBitstreamObject::TDMB::openAudio() { return openStream(false); }

// Units already queued stay available to getAU after the channel is closed.
int DMBBitstreamObject::TDMB::closeVideo() {
    if (!mVideoOpen) return -1;
    mDemuxer.close_channel(mVideoChannel);
    mVideoChannel = 0;
    mVideoOpen = false;
    return 0;
}

int DMBBitstreamObject::TDMB::closeAudio() {
    if (!mAudioOpen) return -1;
    mDemuxer.close_channel(mAudioChannel);
    mAudioChannel = 0;
    // onVideo tests this flag: with audio closed, the video deliveries take over re-basing the
    // clock.
    mAudioOpen = false;
    return 0;
}

// ---- deliveries and the time base ----------------------------------------------------

void DMBBitstreamObject::TDMB::notify(void* user, unsigned int channel, int kind,
                                      unsigned char* data, int length, long long time) {
    // A static function, since the demultiplexer calls back through a plain pointer; user is the
    // object given to set_channel. Channel 0 stands for "not open" in the members, so it must not
    // be matched against them.
    TDMB* self = static_cast<TDMB*>(user);
    if (self == nullptr || channel == 0) return;
    if (kind == dmb::kEventContinuity) {
        if (channel == self->mVideoChannel) {
            // After a gap in the video, pictures that refer to lost data are held back until the
            // next IDR. A gap in the audio, below, only re-bases the clock.
            self->mRebasePending = self->mDiscontinuityPending = self->mWaitIdr = true;
        } else if (channel == self->mAudioChannel) {
            self->mRebasePending = self->mDiscontinuityPending = true;
        }
        return;
    }
    if (kind != dmb::kEventData || data == nullptr || length <= 0) return;
    if (channel == self->mPatChannel || channel == self->mPmtChannel ||
        channel == self->mOdChannel) {
        self->onSection(channel, data, length);
        return;
    }
    // Times arrive in 90 kHz ticks: 180000 becomes 2000 ms.
    const uint32_t ms = static_cast<uint32_t>(time / 90);
    if (channel == self->mVideoChannel) self->onVideo(ms, data, length);
    else if (channel == self->mAudioChannel) self->onAudio(ms);
}

// A section that fails to parse leaves the flag false, and collect reads on until a good copy
// arrives.
void DMBBitstreamObject::TDMB::onSection(unsigned int channel, unsigned char* data, int length) {
    if (channel == mPatChannel) {
        if (parsePAT(data, length) == 0) mPatParsed = true;
    } else if (channel == mPmtChannel) {
        if (parsePMT(data, length) == 0) mPmtParsed = true;
    } else if (channel == mOdChannel && mOdSlConfig != nullptr) {
        if (parseISO14496Section(data, length) != 0) return;
        if (parseSLPacket(mSection.payload.data(), *mOdSlConfig, mOdSlPacket,
                          mSection.payload_length) < 0)
            return;
        mOdUpdate.numObjectDescriptors = 0;
        if (parseObjectDescriptorUpdate(mOdSlPacket.payload.data(), mOdUpdate,
                                        mOdSlPacket.payload_length) >= 0)
            mOdParsed = true;
    }
}

void DMBBitstreamObject::TDMB::onVideo(uint32_t ms, const unsigned char* data, int length) {
    // Output time is iBeforeBaseTimeStamp plus the distance from iBaseTimeStamp. Say the base is
    // 5000, the accumulated time 0 and the last unit was at 7000. After a gap the next arrives at
    // 90000: 7000 - 5000 is added, the base becomes 90000, and this unit goes out at 2000, the one
    // at 90040 at 2040.
    if (!mAudioOpen && mRebasePending) {
        if (iBaseTimeStamp != 0) {
            uint32_t t = ms;
            if (mDiscontinuityPending) {
                mDiscontinuityPending = false;
                // Time runs only up to the last unit before the gap, so the jump itself is not
                // counted; the minimum covers a jump backwards.
                t = std::min(iBeforeVideoTimeStamp, ms);
            }
            iBeforeBaseTimeStamp += t - iBaseTimeStamp;
        }
        iBaseTimeStamp = ms;
        mRebasePending = false;
    }
    // The unit that re-based the clock is queued as well; with the audio channel open the
    // clock belongs to the audio deliveries.
    uint32_t out = 0;
    if (iBaseTimeStamp == 0) {
        out = 0;
    } else if (iBaseTimeStamp < iBeforeBaseTimeStamp) {
        out = ms >= iBeforeBaseTimeStamp ? ms : iBeforeBaseTimeStamp + ms - iBaseTimeStamp;
    } else {
        // A unit stamped before the base gets the base's own output time, since the unsigned
        // subtraction would otherwise wrap to a huge value.
        out = iBeforeBaseTimeStamp + (ms > iBaseTimeStamp ? ms - iBaseTimeStamp : 0);
    }
    const uint32_t type = data[0] & 0x1F;
    // The parameter sets in front of the IDR picture go out too: without them nothing
    // from the IDR on can be decoded when the stream carries them only once.
    if (!mWaitIdr || type == kNalTypeIdr || type == kNalTypeSps || type == kNalTypePps) {
        // Parameter sets pass the gate but do not open it; only the IDR picture does.
        if (type == kNalTypeIdr) mWaitIdr = false;
        if (mDemuxer.take(mVideoChannel, mSpare)) {
            // data must point into the buffer that take has just put into mSpare; the difference
            // is the unit's offset there, which spares a copy. If nothing can be taken, the bytes
            // are copied by the other push.
            mVideoQueue.push(mSpare, static_cast<uint32_t>(data - mSpare.data()),
                             static_cast<uint32_t>(length), out, type);
        } else {
            mVideoQueue.push(data, static_cast<uint32_t>(length), out, type);
        }
    }
    iBeforeVideoTimeStamp = ms;
}

// Audio deliveries drive the clock here and queue nothing. A step back, or a step of 1000 ms or
// more, counts as a discontinuity even without an event from the demultiplexer: after 5000, both
// 4999 and 6000 re-base, 5999 does not.
void DMBBitstreamObject::TDMB::onAudio(uint32_t ms) {
    const bool found = ms < mLastAudioCheck || ms - mLastAudioCheck >= kDiscontinuityMs;
    mLastAudioCheck = ms;
    if (found) mRebasePending = true;
    if (mRebasePending) {
        if (iBaseTimeStamp != 0) {
            uint32_t t = ms;
            if (mDiscontinuityPending) {
                mDiscontinuityPending = false;
                t = std::min(iBeforeAudioTimeStamp, ms);
            }
            // For a jump seen here, elapsed time ends at the last audio stamp, whatever the new
            // one is. With base 5000, last 7000 and now 60000, 2000 ms are added and the base
            // moves to 60000.
            if (found) t = iBeforeAudioTimeStamp;
            if (t > iBaseTimeStamp) iBeforeBaseTimeStamp += t - iBaseTimeStamp;
        }
        iBaseTimeStamp = ms;
        mRebasePending = false;
    }
    iBeforeAudioTimeStamp = ms;
}

// ---- player operations ---------------------------------------------------------------

int DMBBitstreamObject::TDMB::getAU(uint32_t track, uint8_t* buffer, uint32_t* size,
                                    uint32_t* time, uint32_t* type) {
    int r = -1;
    // An unknown track leaves r at -1, so it is reported as 3, just like an empty queue.
    if (track == kTrackVideo) r = mVideoQueue.pop(buffer, size, time, type, kVideoFrameLimit);
    else if (track == kTrackAudio) r = mAudioQueue.pop(buffer, size, time, type, kAudioFrameLimit);
    return r == 0 ? 0 : 3;
}

uint32_t DMBBitstreamObject::TDMB::queuedFrames(uint32_t track) const {
    if (track == kTrackVideo) return mVideoQueue.count();
    if (track == kTrackAudio) return mAudioQueue.count();
    return 0;
}

int DMBBitstreamObject::TDMB::reset(int offset) {
    if (offset > iFileSize) offset = static_cast<int>(iFileSize);
    // A negative offset keeps the reading position, yet the packet state, channels and queues
    // below are still reset.
    if (offset >= 0) {
        IByteRead = static_cast<uint32_t>(offset);
        seekSource(offset);
        // The buffered bytes belong to the old position and would otherwise be delivered first.
        mBlockPos = mBlockEnd = 0;
    }
    mRefillDue = kPacketSize;
    mPacketBytes = 0;
    mWaitIdr = true;
    // mDiscontinuityPending is not set here, so the next re-base with audio closed moves output
    // time by the full difference between the new stamp and the old base, and time follows the new
    // position.
    mRebasePending = true;
    if (mAudioChannel) mDemuxer.reset(mAudioChannel);
    if (mVideoChannel) mDemuxer.reset(mVideoChannel);
    mVideoQueue.flush();
    mAudioQueue.flush();
    return offset;
}

// Drops queued units without moving the reader. Later pictures may refer to the dropped ones, so
// video waits for an IDR again.
int DMBBitstreamObject::TDMB::flushBuffer() {
    mWaitIdr = true;
    mVideoQueue.flush();
    return mAudioQueue.flush();
}

// A base of 0 means that no base is set: video units go out with time 0 until a pending re-base
// supplies one.
void DMBBitstreamObject::TDMB::updateBaseClock() {
    iBaseTimeStamp = 0;
    iBeforeBaseTimeStamp = 0;
}

// Whole seconds of the recording at the summed average bitrate, times 900.
int64_t DMBBitstreamObject::TDMB::duration() const {
    // The second test also prevents a division by zero, as rates below 8 bit/s give 0 bytes per
    // second. The sum is known only after discovery. For 2,000,000 bytes at 400,000 bit/s the
    // result is 40 * 900 = 36000.
    if (iFileSize < 1 || iTSBitrate < 8) return 0;
    return (iFileSize / (iTSBitrate / 8)) * 900;
}

int DMBBitstreamObject::TDMB::adjustBaseTime(uint32_t ts, uint32_t* position) {
    const int64_t length = duration();
    uint64_t pos = 0;
    if (length != 0) {
        // The position is the share of the file that ts is of the duration. With the size
        // 2,000,000, duration 36000 and ts 18000, it is 1,000,000, rounded down below to 999,972,
        // a multiple of 188.
        const float f = static_cast<float>(iFileSize) *
                        (static_cast<float>(ts) / static_cast<float>(length));
        // Converting a float beyond the range of the integer is undefined. The substitute becomes
        // negative in the signed test below and so counts as outside the recording.
        pos = f >= 1.8e19f ? UINT64_MAX : static_cast<uint64_t>(f);
    }
    DMB_LOGE("DMBBitstreamObject::TDMB::adjustBaseTime iBaseTimeStamp %d, iBeforeBaseTimeStamp %d",
             static_cast<int>(iBaseTimeStamp), static_cast<int>(iBeforeBaseTimeStamp));
    DMB_LOGE("DMBBitstreamObject::TDMB::adjustBaseTime iBeforeVideoTimeStamp %d, "
             "iBeforeAudioTimeStamp %d",
             static_cast<int>(iBeforeVideoTimeStamp), static_cast<int>(iBeforeAudioTimeStamp));
    int result = 1;
    uint32_t shown = static_cast<uint32_t>(pos);
    if (static_cast<int64_t>(pos) >= 0 && static_cast<int64_t>(pos) < iFileSize) {
        shown = static_cast<uint32_t>(pos - pos % kPacketSize);
        if (position) *position = shown;
        iBeforeBaseTimeStamp = ts;
        // The base and both last stamps move by the same amount, so the differences between them,
        // which the next re-base may use, are unchanged.
        iBaseTimeStamp += ts;
        iBeforeVideoTimeStamp += ts;
        iBeforeAudioTimeStamp += ts;
        mDiscontinuityPending = mRebasePending = mWaitIdr = true;
        result = 0;
    } else if (position) {
        *position = static_cast<uint32_t>(iFileSize);
    }
    DMB_LOGE("DMBBitstreamObject::TDMB::adjustBaseTime iFileSize %lld, duration %d",
             static_cast<long long>(iFileSize), static_cast<int>(length));
    DMB_LOGE("DMBBitstreamObject::TDMB::adjustBaseTime ts %d, tmp_pos %d, ret %d",
             static_cast<int>(ts), static_cast<int>(shown), result);
    return result;
}

// A pending discontinuity is dropped whichever track is named, even if its channel is closed. The
// mask reaches the demultiplexer only for an open channel, and the result is 0 either way.
int DMBBitstreamObject::TDMB::error(uint32_t track, uint32_t mask, bool enable) {
    mDiscontinuityPending = false;
    if (track == kTrackAudio && mAudioOpen) mDemuxer.error(mAudioChannel, mask, enable);
    if (track == kTrackVideo && mVideoOpen) mDemuxer.error(mVideoChannel, mask, enable);
    return 0;
}

}  // namespace android

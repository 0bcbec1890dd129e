// The exported face of the T-DMB demultiplexer: every call forwards to the TDMB engine
// (tdmb.h), which the object owns. Called by the broadcast player.
#include <dmb/DMBBitstreamObject.h>

#include <new>

#include "dmb_log.h"
#include "tdmb.h"

namespace android {

namespace {
// Gives the player a plain call interface over one engine object that is created with this object
// and deleted with it. Construction may leave the engine pointer null, so each call that needs the
// engine tests it first and otherwise returns a fixed fallback. Calls that take a track number
// either compare it with the two track constants here or hand it to the engine as it is. The init
// overloads attach a data source and record success in opened, which no other call here consults.
bool IsTrack(uint32_t track) {
    return track == DMBBitstreamObject::kTrackVideo || track == DMBBitstreamObject::kTrackAudio;
}
}  // namespace

// With std::nothrow, failed allocation of the engine yields null instead of std::bad_alloc, so the
// object still exists and init returns false.
DMBBitstreamObject::DMBBitstreamObject() : mTDMB(new (std::nothrow) TDMB()), opened(false) {}

DMBBitstreamObject::~DMBBitstreamObject() { delete mTDMB; }

bool DMBBitstreamObject::init(const char* filename, bool limit) {
    if (mTDMB && mTDMB->setDataSource(filename, limit) == 0) opened = true;
    DMB_LOGD("DMBBitstreamObject::init(filename) - OUT(%d)", opened ? 1 : 0);
    return opened;
}

bool DMBBitstreamObject::init(int fd, int64_t offset, int64_t length, bool limit) {
    if (mTDMB && mTDMB->setDataSource(fd, offset, length, limit) == 0) opened = true;
    DMB_LOGD("DMBBitstreamObject::init(fd) - OUT(%d)", opened ? 1 : 0);
    return opened;
}

// Without an engine the result is 2, not 0 or -1. isDMBFile passes the same code through, so it is
// not a true/false answer.
int DMBBitstreamObject::getDecoderSpecInfo() { return mTDMB ? mTDMB->getAUI() : 2; }

int DMBBitstreamObject::isDMBFile() { return getDecoderSpecInfo(); }

int DMBBitstreamObject::openDMBStreamDemux(uint32_t track) {
    if (!mTDMB) return -1;
    if (track == kTrackVideo) return mTDMB->openVideo();
    if (track == kTrackAudio) return mTDMB->openAudio();
    return -1;
}

int DMBBitstreamObject::closeDMBStreamDemux(uint32_t track) {
    if (!mTDMB) return -1;
    if (track == kTrackVideo) return mTDMB->closeVideo();
    if (track == kTrackAudio) return mTDMB->closeAudio();
    return -1;
}

int DMBBitstreamObject::readTSPacket(uint32_t count) {
    return mTDMB ? mTDMB->readTSPacket(count) : -1;
}

int DMBBitstreamObject::getNextFrame(uint32_t track, uint8_t* buffer, uint32_t* size,
                                     uint32_t* time, bool /*unused*/) {
    if (!mTDMB) {
        DMB_LOGI("DMBBitstreamObject::getNextFrame- Misc Error");
        return -1;
    }
    // getAU needs somewhere to write the unit's type; the value is dropped here, as this interface
    // has no parameter for it.
    uint32_t type = 0;
    return mTDMB->getAU(track, buffer, size, time, &type);
}

int DMBBitstreamObject::getNextNALUnit(uint32_t* /*size*/, uint32_t* /*type*/) { return 0; }

uint8_t* DMBBitstreamObject::getDecoderConfigHeader(uint32_t track) {
    uint8_t* dsi = (mTDMB && track == kTrackAudio) ? mTDMB->audioConfig() : nullptr;
    // The cast keeps the low 32 bits of the pointer to suit %X, so on a 64-bit build the logged
    // address is partial.
    DMB_LOGE("DMBBitstreamObject::getDecoderConfigHeader trackID %d dsi 0x%X",
             static_cast<int>(track), static_cast<unsigned>(reinterpret_cast<uintptr_t>(dsi)));
    return dsi;
}

uint32_t DMBBitstreamObject::getDecoderConfigHeaderLen(uint32_t track) {
    // Uses the same condition as getDecoderConfigHeader, so a video track gets a null header
    // together with length 0.
    return (mTDMB && track == kTrackAudio) ? mTDMB->audioConfigLength() : 0;
}

int DMBBitstreamObject::getFrameDataSize(uint32_t track) {
    return mTDMB ? static_cast<int>(mTDMB->queuedFrames(track)) : 0;
}

uint32_t DMBBitstreamObject::getBitrate(uint32_t track) {
    // The track check must come first: the choice below treats whatever is not video as audio.
    if (!mTDMB || !IsTrack(track)) return 0;
    return track == kTrackVideo ? mTDMB->videoBitrate() : mTDMB->audioBitrate();
}

int64_t DMBBitstreamObject::getDuration() { return mTDMB ? mTDMB->duration() : 0; }
uint32_t DMBBitstreamObject::getSizeStream() { return mTDMB ? mTDMB->fileSizeLow() : 0; }
int DMBBitstreamObject::getNumStream() { return mTDMB ? mTDMB->numStreams() : 0; }
// Width and height are class constants, so they can be read before init and even without an
// engine.
int DMBBitstreamObject::getVideoWidth() { return TDMB::kVideoWidth; }
int DMBBitstreamObject::getVideoHeight() { return TDMB::kVideoHeight; }
int DMBBitstreamObject::getAudioNumOfChannel() { return mTDMB ? mTDMB->audioChannels() : 0; }
int DMBBitstreamObject::getAudioSampleRate() { return mTDMB ? mTDMB->audioSampleRate() : 0; }

int DMBBitstreamObject::resetDMBFile(int offset) { return mTDMB ? mTDMB->reset(offset) : -1; }
int DMBBitstreamObject::flushBuffer() { return mTDMB ? mTDMB->flushBuffer() : -1; }

void DMBBitstreamObject::updateDMBBaseClock() {
    if (mTDMB) mTDMB->updateBaseClock();
}

int DMBBitstreamObject::adjustBaseTime(uint32_t ts, uint32_t* position) {
    return mTDMB ? mTDMB->adjustBaseTime(ts, position) : -1;
}

int DMBBitstreamObject::enableDMBStreamError(uint32_t track, uint32_t mask) {
    if (!mTDMB || !IsTrack(track)) return -1;
    return mTDMB->error(track, mask, true);
}

int DMBBitstreamObject::disableDMBStreamError(uint32_t track, uint32_t mask) {
    if (!mTDMB || !IsTrack(track)) return -1;
    return mTDMB->error(track, mask, false);
}

}  // namespace android

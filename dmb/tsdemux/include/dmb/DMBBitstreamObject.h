// The source object through which a broadcast player plays a recorded T-DMB broadcast: a
// file of 188-byte TS packets whose programme carries MPEG-4 systems data. The player opens
// the recording, discovers the streams, opens the video (4) and audio (5) channels, pumps
// packets with readTSPacket and takes video access units with their times in milliseconds.
#ifndef DMB_DMBBITSTREAMOBJECT_H
#define DMB_DMBBITSTREAMOBJECT_H

#include <cstdint>

namespace android {

class __attribute__((visibility("default"))) DMBBitstreamObject {
public:
    static constexpr uint32_t kTrackVideo = 4;
    static constexpr uint32_t kTrackAudio = 5;
    static constexpr uint32_t kVideoFrameLimit = 51200;  // caller's buffer for track 4
    static constexpr uint32_t kAudioFrameLimit = 8192;   // caller's buffer for track 5

    DMBBitstreamObject();
    ~DMBBitstreamObject();
    DMBBitstreamObject(const DMBBitstreamObject&) = delete;
    DMBBitstreamObject& operator=(const DMBBitstreamObject&) = delete;

    // Opens the recording; with limit, only its first 2,000,000 bytes are read. Returns
    // whether it is open. Calling init a second time is not supported.
    bool init(const char* filename, bool limit);
    // Reads the length bytes that start at offset of fd; the caller keeps owning fd.
    bool init(int fd, int64_t offset, int64_t length, bool limit);

    // Stream discovery (repositions the reader): 0 when the audio stream and its decoder
    // configuration were found, 2 otherwise.
    int getDecoderSpecInfo();
    int isDMBFile();

    // 0, or -1 on failure or for another track.
    int openDMBStreamDemux(uint32_t track);
    int closeDMBStreamDemux(uint32_t track);

    // Reads and demultiplexes up to count packets: 0, 1 at the end of the recording, 2 when
    // bytes were skipped to regain packet sync (the next call goes on from the regained
    // packet), -1 without a demultiplexer.
    int readTSPacket(uint32_t count);

    // 0 when an access unit was taken (its bytes copied into buffer unless it is larger
    // than the track's limit, in which case time is 0), 3 when none is queued or the track
    // is not 4 or 5, -1 when the object is unusable.
    int getNextFrame(uint32_t track, uint8_t* buffer, uint32_t* size, uint32_t* time,
                     bool unused);
    int getNextNALUnit(uint32_t* size, uint32_t* type);

    // The stream's decoder configuration bytes (owned by the object, valid until the next
    // discovery; always null for video), or null.
    uint8_t* getDecoderConfigHeader(uint32_t track);
    uint32_t getDecoderConfigHeaderLen(uint32_t track);
    int getFrameDataSize(uint32_t track);
    uint32_t getBitrate(uint32_t track);
    int64_t getDuration();
    uint32_t getSizeStream();
    int getNumStream();
    int getVideoWidth();
    int getVideoHeight();
    int getAudioNumOfChannel();
    int getAudioSampleRate();

    // Repositions the reader to offset (clamped to the recording); returns the offset used.
    int resetDMBFile(int offset);
    int flushBuffer();
    void updateDMBBaseClock();
    // Byte position of time ts (ms) for a following resetDMBFile: 0 when inside the
    // recording, 1 otherwise (position = its size), -1 when the object is unusable.
    int adjustBaseTime(uint32_t ts, uint32_t* position);
    int enableDMBStreamError(uint32_t track, uint32_t mask);
    int disableDMBStreamError(uint32_t track, uint32_t mask);

    class __attribute__((visibility("hidden"))) TDMB;

private:
    TDMB* mTDMB;   // owned
    bool opened;   // set by a successful init, never cleared
};

}  // namespace android

#endif

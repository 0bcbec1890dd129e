// Stand-in for the broadcast player that links libdmb_tsdemux: opens a T-DMB recording,
// prints its decoder configuration, pulls every video access unit with its time and writes
// them as an H.264 Annex B file. Exits 1 when the recording gave no picture.
//   dmbplayer [--quiet] [--limit] recording.ts out.h264
#include <dmb/DMBBitstreamObject.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {
constexpr uint32_t kContinuityEvent = 4;  // the demultiplexer's continuity-break report

// The Annex B file. Access units are taken from the object straight into a large buffer,
// each behind its start code, and the buffer is written out whenever it might not hold
// another unit: one copy of a unit, and one write of many of them.
class AnnexBWriter {
public:
    static constexpr size_t kCapacity = 1 << 20;
    static constexpr uint32_t kRoom = android::DMBBitstreamObject::kVideoFrameLimit;
    explicit AnnexBWriter(int fd) : fd_(fd), buffer_(new uint8_t[kCapacity]) {}
    ~AnnexBWriter() {
        if (fd_ >= 0) close(fd_);
    }
    // Where the next unit goes: room for kRoom bytes.
    uint8_t* slot() {
        if (used_ + kStartCodeSize + kRoom > kCapacity) flush();
        return buffer_.get() + used_ + kStartCodeSize;
    }
    // The unit of size bytes at slot() is kept.
    void commit(uint32_t size) {
        static const uint8_t kStartCode[kStartCodeSize] = {0, 0, 0, 1};
        std::memcpy(buffer_.get() + used_, kStartCode, kStartCodeSize);
        used_ += kStartCodeSize + size;
    }
    // Writes what is buffered and closes the file; false when anything failed.
    bool finish() {
        flush();
        const bool closed = close(fd_) == 0;
        fd_ = -1;
        return closed && !failed_;
    }

private:
    static constexpr size_t kStartCodeSize = 4;
    void flush() {
        for (size_t at = 0; at < used_ && !failed_;) {
            const ssize_t n = write(fd_, buffer_.get() + at, used_ - at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) failed_ = true;
            else at += static_cast<size_t>(n);
        }
        used_ = 0;
    }
    int fd_;
    std::unique_ptr<uint8_t[]> buffer_;  // left unset: every byte is written before it is read
    size_t used_ = 0;
    bool failed_ = false;
};
}  // namespace

int main(int argc, char** argv) {
    bool quiet = false, limit = false;
    int arg = 1;
    for (; arg < argc && argv[arg][0] == '-'; ++arg) {
        if (!std::strcmp(argv[arg], "--quiet")) quiet = true;
        else if (!std::strcmp(argv[arg], "--limit")) limit = true;
        else break;
    }
    if (argc - arg != 2) {
        std::fprintf(stderr, "usage: dmbplayer [--quiet] [--limit] recording.ts out.h264\n");
        return 2;
    }
    android::DMBBitstreamObject player;
    if (!player.init(argv[arg], limit)) {
        std::fprintf(stderr, "dmbplayer: cannot open %s\n", argv[arg]);
        return 1;
    }
    const int fd = open(argv[arg + 1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "dmbplayer: cannot write %s\n", argv[arg + 1]);
        return 1;
    }
    AnnexBWriter out(fd);
    const int discovery = player.getDecoderSpecInfo();
    std::printf("config: discovery=%d streams=%d video=%dx%d audio=%d Hz %d ch dsi=", discovery,
                player.getNumStream(), player.getVideoWidth(), player.getVideoHeight(),
                player.getAudioSampleRate(), player.getAudioNumOfChannel());
    const uint8_t* dsi = player.getDecoderConfigHeader(android::DMBBitstreamObject::kTrackAudio);
    const uint32_t dsiLength = player.getDecoderConfigHeaderLen(android::DMBBitstreamObject::kTrackAudio);
    for (uint32_t i = 0; dsi && i < dsiLength; ++i) std::printf("%02x", dsi[i]);
    std::printf(" bitrate=%u/%u duration=%lld ms\n", player.getBitrate(4), player.getBitrate(5),
                static_cast<long long>(player.getDuration()));
    if (player.openDMBStreamDemux(4) != 0) {
        std::fprintf(stderr, "dmbplayer: no video stream\n");
        return 1;
    }
    // The output is a copy of the stream, as `ffmpeg -c copy` makes one: every access unit
    // whose PES arrived whole is written. A decoding player keeps the continuity reports,
    // which hold the video back until the next IDR picture after a loss.
    player.disableDMBStreamError(android::DMBBitstreamObject::kTrackVideo, kContinuityEvent);
    if (discovery == 0) player.openDMBStreamDemux(5);

    unsigned frames = 0, pictures = 0, oversize = 0, syncDrops = 0;
    int r = 0;
    do {
        r = player.readTSPacket(64);
        if (r == 2) ++syncDrops;
        uint32_t size = 0, time = 0;
        for (uint8_t* buf = out.slot(); player.getNextFrame(4, buf, &size, &time, false) == 0;
             buf = out.slot()) {
            ++frames;
            if (size > AnnexBWriter::kRoom) {
                ++oversize;
                if (!quiet) std::printf("frame %u time=%u size=%u (too large, skipped)\n", frames, time, size);
                continue;
            }
            if (!quiet) std::printf("frame %u time=%u size=%u type=%d\n", frames, time, size, buf[0] & 0x1F);
            const int type = size > 0 ? buf[0] & 0x1F : 0;
            if (type >= 1 && type <= 5) ++pictures;  // parameter sets alone play nothing
            out.commit(size);
        }
    } while (r != 1 && r != -1);
    if (!out.finish()) {
        std::fprintf(stderr, "dmbplayer: writing %s failed\n", argv[arg + 1]);
        return 1;
    }
    std::printf("done: frames=%u oversize=%u sync_drops=%u packets=%u\n", frames, oversize, syncDrops,
                player.getSizeStream() / 188);
    if (pictures == 0) {
        std::fprintf(stderr, "dmbplayer: %s gave no video frame\n", argv[arg]);
        return 1;
    }
    return 0;
}

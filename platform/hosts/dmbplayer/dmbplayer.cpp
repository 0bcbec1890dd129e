// Stand-in for the broadcast player that links libdmb_tsdemux: opens a T-DMB recording,
// prints its decoder configuration, pulls every video access unit with its time and writes
// them as an H.264 Annex B file. Exits 1 when the recording gave no picture.
//   dmbplayer [--quiet] [--limit] recording.ts out.h264
#include <dmb/DMBBitstreamObject.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {
constexpr uint32_t kContinuityEvent = 4;  // the demultiplexer's continuity-break report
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
    FILE* out = std::fopen(argv[arg + 1], "wb");
    if (!out) {
        std::fprintf(stderr, "dmbplayer: cannot write %s\n", argv[arg + 1]);
        return 1;
    }
    // Access units are a few kilobytes: a large buffer makes one write of many of them.
    // (glibc takes the size only with a buffer given.) It outlives the stream's fclose.
    // Left uninitialised: stdio writes every byte before it reads one.
    constexpr size_t kOutBuffer = 1 << 20;
    static std::unique_ptr<char[]> outBuffer(new char[kOutBuffer]);
    std::setvbuf(out, outBuffer.get(), _IOFBF, kOutBuffer);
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
        std::fclose(out);
        return 1;
    }
    // The output is a copy of the stream, as `ffmpeg -c copy` makes one: every access unit
    // whose PES arrived whole is written. A decoding player keeps the continuity reports,
    // which hold the video back until the next IDR picture after a loss.
    player.disableDMBStreamError(android::DMBBitstreamObject::kTrackVideo, kContinuityEvent);
    if (discovery == 0) player.openDMBStreamDemux(5);

    static const uint8_t kStartCode[] = {0, 0, 0, 1};
    std::vector<uint8_t> buf(android::DMBBitstreamObject::kVideoFrameLimit);
    unsigned frames = 0, pictures = 0, oversize = 0, syncDrops = 0;
    bool writeFailed = false;
    int r = 0;
    do {
        r = player.readTSPacket(64);
        if (r == 2) ++syncDrops;
        uint32_t size = 0, time = 0;
        while (player.getNextFrame(4, buf.data(), &size, &time, false) == 0) {
            ++frames;
            if (size > buf.size()) {
                ++oversize;
                if (!quiet) std::printf("frame %u time=%u size=%u (too large, skipped)\n", frames, time, size);
                continue;
            }
            if (!quiet) std::printf("frame %u time=%u size=%u type=%d\n", frames, time, size, buf[0] & 0x1F);
            const int type = size > 0 ? buf[0] & 0x1F : 0;
            if (type >= 1 && type <= 5) ++pictures;  // parameter sets alone play nothing
            if (std::fwrite(kStartCode, 1, 4, out) != 4 || std::fwrite(buf.data(), 1, size, out) != size)
                writeFailed = true;
        }
    } while (r != 1 && r != -1);
    if (std::fclose(out) != 0 || writeFailed) {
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

// A recorder or a file hands the writer H.264 access units: whatever they hold, the
// start-code search stays inside them, every set is parsed or refused without reading past
// it, and the writer takes or refuses each unit and still writes a movie box.
#include <mp4/avc_sps.h>
#include <mp4/mp4_writer.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x100000) return 0;
    uint32_t length = static_cast<uint32_t>(size);
    AVC_SPS sps{};
    uint32_t byteIndex = 1, bitIndex = 0;
    readSeqInfo(data, length, &byteIndex, &bitIndex, &sps);

    for (uint32_t offset = 0; offset < length;) {
        uint32_t start = 0, unit = 0;
        FindAVCStartPos(data + offset, length - offset, &start, &unit);
        if (start == 0) break;
        sps = AVC_SPS{};
        byteIndex = 1, bitIndex = 0;
        readSeqInfo(data + offset + start, unit, &byteIndex, &bitIndex, &sps);
        offset += start + unit;
    }

    // The writer over a memory output that never reaches its file.
    MP4FileInfo info{};
    info.videoCodec = Mp4Code("avc1");
    info.videoTrackId = 1;
    info.videoTimescale = 1000;
    info.movieTimescale = 1000;
    info.creationTime = 1;
    if (DRS_SKMMixer_Init(&info, "/dev/null", 2 * length + 4096, kMp4ModeMemory, kMp4KindMp4) == kMp4Ok) {
        DRS_SKMMixer_AddVideoFrame(&info, data, length, 40, 1);
        DRS_SKMMixer_AddVideoFrame(&info, data, length, 40, 0);
        DRS_SKMMixer_WriteHeader(&info);
        DRS_SKMMixer_Finalize(&info);
    }
    return 0;
}

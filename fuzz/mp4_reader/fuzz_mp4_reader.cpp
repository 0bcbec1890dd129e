// Movie clips come from content files and from outside: whatever the bytes hold, the
// reader opens them or refuses, every sample read stays inside the bytes and the caller's
// buffers, and the first picture is decoded or refused without ending the process.
#include <mp4/krv_mp4.h>
#include <mp4/mp4_file.h>

#include <cstdint>
#include <vector>

namespace {

// Pictures up to the codec's limit are legal and take seconds and gigabytes to decode;
// the fuzzer keeps to those whose sample entry stays small.
constexpr uint64_t kMaxFuzzPixels = 1024 * 1024;

void ReadEverySample(MP4FileInfo* info) {
    uint32_t vos = 0;
    DRS_SKMHandler_GetMP4VideoVOSHdrSize(info, &vos);
    std::vector<unsigned char> buffer;
    for (uint32_t n = 0; n < info->videoFrameCount; ++n) {
        uint32_t size = 0, offset = 0, count = 0, key = 0, other = 0;
        DRS_SKMHandler_GetVideoFrameSize(info, n, &size);
        DRS_SKMHandler_GetVideoFramePosInFile(info, n, &offset);
        DRS_SKMHandler_GetVideoFrameDuration(info, n);
        DRS_SKMHandler_GetPrevVideoKeyFrameNum(info, n, &other);
        DRS_SKMHandler_GetNextVideoKeyFrameNum(info, n, &other);
        if (static_cast<uint64_t>(size) > info->stream.fileSize) continue;
        buffer.resize(static_cast<size_t>(vos) + size + 1);
        DRS_SKMHandler_GetVideoFrame(info, n, buffer.data(), &count, &key);
    }
    for (uint32_t n = 0; n < info->audioSampleCount; ++n) {
        uint32_t size = DRS_SKMHandler_GetAudioSampleSize(info, n), offset = 0, count = 0;
        DRS_SKMHandler_GetAudioSamplePosInFile(info, n, &offset);
        DRS_SKMHandler_GetAudioSampleDuration(info, n);
        if (static_cast<uint64_t>(size) > info->stream.fileSize) continue;
        buffer.resize(static_cast<size_t>(size) + 8);
        DRS_SKMHandler_GetAudioSample(info, n, buffer.data(), &count);
    }
    MCIInfo mci{};
    DRS_SKMHandler_GetMCIInfo(info, nullptr, &mci);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    MP4FileInfo info{};
    if (DRS_SKMHandler_MemRead_Init(&info, data, static_cast<uint32_t>(size), kMp4ModeMemory) == kMp4Ok) {
        ReadEverySample(&info);
        MS2FrameNum(5000, &info);
        bool small = static_cast<uint64_t>(info.width) * info.height <= kMaxFuzzPixels;
        DRS_SKMHandler_Finalize(&info);
        if (!small) return 0;
    }
    int rate, count, width, height;
    int handle = Krv_ImportMp4Init(const_cast<uint8_t*>(data), static_cast<int>(size), &rate, &count, &width, &height);
    if (handle > 0) {
        CKrvGrpBitmap bitmap;
        Krv_ImportMp4Decode(handle, const_cast<uint8_t*>(data), static_cast<int>(size), 0, &bitmap);
        Krv_Mp4DestroyDecode(handle);
    }
    return 0;
}

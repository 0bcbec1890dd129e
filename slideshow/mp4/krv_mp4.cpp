// The movie-clip decoder behind the content engine's movie clips: opens a clip in memory
// through the reader, feeds the MPEG-4 decoder one VOS header and sample per call, and
// converts the picture into the clip's 32-bit bitmap with the codec's integer formula.
#include <mp4/krv_mp4.h>

#include <krv/krv_limits.h>
#include <platform/handle_table.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

platform::TypedHandleTable<CDecodeData>& Clips() {
    static platform::TypedHandleTable<CDecodeData> table;
    return table;
}

uint8_t Clamp255(int value) { return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

bool DecodableVideo(const MP4FileInfo& info) {
    return info.boxRecord && info.boxRecord->mdat.count > 0 && info.videoCodec == Mp4Code("mp4v");
}

void ReleaseRecord(CDecodeData* d) {
    mp4vDec_Release(&d->decodeParam);
    DRS_SKMHandler_Finalize(&d->fileInfo);
    std::free(d->vosHeader);
    std::free(d->frameBuffer);
    delete d;
}

// The decoder, the VOS header copy and the work buffer of an opened file; false when
// one of them cannot be had or the picture is too large for the codec to hold.
bool SetUpDecoder(CDecodeData* d) {
    MP4FileInfo& info = d->fileInfo;
    if (!KrvPictureFits(info.width, info.height, 4)) return false;
    if (mp4vDec_SetDecParam(&d->decodeParam) != 0) return false;
    DRS_SKMHandler_GetMP4VideoVOSHdrSize(&info, &d->vosHeaderSize);
    if (d->vosHeaderSize) {
        d->vosHeader = static_cast<unsigned char*>(std::malloc(d->vosHeaderSize));
        if (!d->vosHeader) return false;
        DRS_SKMHandler_GetMP4VideoVOSHdr(&info, d->vosHeader, &d->vosHeaderSize);
    }
    size_t work = static_cast<size_t>(info.width) * info.height * 3 / 2;
    if (work) {
        d->frameBuffer = static_cast<unsigned char*>(std::malloc(work));
        if (!d->frameBuffer) return false;
    }
    d->frameCount = info.videoFrameCount;
    return true;
}

CDecodeData* RecordOf(DecodeParam* param) {
    static_assert(offsetof(CDecodeData, decodeParam) == 0, "the decoder block opens the record");
    return reinterpret_cast<CDecodeData*>(param);
}

}  // namespace

CDecodeData::CDecodeData()
    : decodeParam(), fileInfo(), frameCounter(0), vosHeader(nullptr), vosHeaderSize(0), frameBuffer(nullptr),
      frameSize(0), frameCount(0) {}

int Krv_ImportMp4Init(unsigned char* bytes, int size, int* frameRate, int* frameCount, int* width, int* height) {
    return InitDecode(bytes, size, frameRate, frameCount, width, height);
}

int Krv_ImportMp4Decode(int handle, unsigned char* bytes, int size, int timeMs, CKrvGrpBitmap* bitmap) {
    return GetMoiveClipImageByMem(handle, bytes, size, timeMs, bitmap);
}

int Krv_Mp4DestroyDecode(int handle) { return DestroyDecode(handle); }

int Krv_Mp4GetMoiveClipImageByFile(char* path, int timeMs, CKrvGrpBitmap* bitmap) {
    return GetMoiveClipImageByFile(path, timeMs, bitmap);
}

int InitDecode(unsigned char* bytes, int size, int* frameRate, int* frameCount, int* width, int* height) {
    if (!bytes || size <= 0) return -1;
    auto* d = new (std::nothrow) CDecodeData();
    if (!d) return -1;
    if (DRS_SKMHandler_MemRead_Init(&d->fileInfo, bytes, static_cast<uint32_t>(size), kMp4ModeMemory) != kMp4Ok ||
        !SetUpDecoder(d)) {
        ReleaseRecord(d);
        return -1;
    }
    int handle = Clips().Add(d);
    if (handle <= 0) {
        ReleaseRecord(d);
        return -1;
    }
    if (frameRate) *frameRate = static_cast<int>(d->fileInfo.frameRate);
    if (frameCount) *frameCount = static_cast<int>(d->frameCount);
    if (width) *width = static_cast<int>(d->fileInfo.width);
    if (height) *height = static_cast<int>(d->fileInfo.height);
    return handle;
}

int GetMoiveClipImageByMem(int handle, unsigned char*, int, int timeMs, CKrvGrpBitmap* bitmap) {
    CDecodeData* d = Clips().Get(handle);
    if (!d || !bitmap) return kClipRefused;
    return GetFrameOfMS(d, timeMs, &d->fileInfo, bitmap, d->vosHeader, static_cast<int>(d->vosHeaderSize),
                        d->frameSize, d->frameBuffer);
}

int GetFrameOfMS(CDecodeData* record, int timeMs, MP4FileInfo* info, CKrvGrpBitmap* bitmap, unsigned char*, int,
                 int, unsigned char*) {
    (void)timeMs;
    return GetFrame(&record->decodeParam, static_cast<int>(record->frameCounter), info, bitmap);
}

int GetFrame(DecodeParam* param, int, MP4FileInfo* info, CKrvGrpBitmap* bitmap) {
    CDecodeData* d = RecordOf(param);
    if (!DecodableVideo(*info) || info->width == 0 || info->height == 0) return kClipRefused;
    int width = static_cast<int>(info->width);
    int height = static_cast<int>(info->height);
    d->frameSize = width * height * 3 / 2;
    if (bitmap->GetWidth() != width || bitmap->GetHeight() != height || !bitmap->GetBuffer()) {
        if (bitmap->Create(width, height, 32) != 0) return -1;
    }
    if (d->frameCounter >= d->frameCount) d->frameCounter = 0;

    // The input grows for a VOS header and sample larger than the codec's input buffer.
    uint32_t sampleSize = 0;
    DRS_SKMHandler_GetVideoFrameSize(info, d->frameCounter, &sampleSize);
    uint64_t need = static_cast<uint64_t>(d->vosHeaderSize) + sampleSize;
    uint32_t count = 0, key = 0;
    if (need > info->stream.fileSize + static_cast<uint64_t>(d->vosHeaderSize) ||
        !mp4vDec_ReserveInput(param, need) ||
        DRS_SKMHandler_GetVideoFrame(info, d->frameCounter, param->inputBuffer, &count, &key) != kMp4Ok) {
        // A sample that lies outside the file can never be read: move past it.
        ++d->frameCounter;
        return kClipOk;
    }
    param->inputPos = param->inputBuffer;
    param->inputLeft = static_cast<int32_t>(count);
    param->inputTotal += static_cast<int32_t>(count);
    // A sample the decoder refuses is passed over: the same bytes would fail again on
    // every later call and hold the clip on its last picture for good.
    ++d->frameCounter;
    if (mp4vDec_Decoding(param) != 0) return kClipOk;
    // Only a picture of the sample entry's size is converted; the bitmap keeps its last
    // picture otherwise.
    if (!param->outputBuffer || param->picWidth != width || param->picHeight != height) return kClipOk;
    YUV_to_RGB32(param->outputBuffer, bitmap->GetBuffer(), width, height);
    return kClipOk;
}

int DestroyDecode(int handle) {
    CDecodeData* d = Clips().Remove(handle);
    if (!d) return kClipRefused;
    ReleaseRecord(d);
    return kClipOk;
}

int OpenMem(unsigned char* bytes, int size, MP4FileInfo* info, unsigned char*, int* vosHeaderSize, int* frameSize) {
    if (!bytes || size <= 0) return kMp4Failed;
    int rc = DRS_SKMHandler_MemRead_Init(info, bytes, static_cast<uint32_t>(size), kMp4ModeMemory);
    if (rc != kMp4Ok) return rc;
    if (!DecodableVideo(*info)) return kMp4Refused;
    uint32_t vos = 0;
    DRS_SKMHandler_GetMP4VideoVOSHdrSize(info, &vos);
    if (vosHeaderSize) *vosHeaderSize = static_cast<int>(vos);
    if (frameSize) *frameSize = static_cast<int>(static_cast<int64_t>(info->width) * info->height * 3 / 2);
    return kMp4Ok;
}

int GetMoiveClipImageByFile(char* path, int timeMs, CKrvGrpBitmap* bitmap) {
    if (!path || !bitmap) return -1;
    FILE* probe = std::fopen(path, "rb");
    if (!probe) return -1;
    uint32_t length = getFileSize(probe);
    std::fclose(probe);
    auto* d = new (std::nothrow) CDecodeData();
    if (!d) return -1;
    if (DRS_SKMHandler_Read_Init(&d->fileInfo, path, nullptr, length, kMp4ModeFile) != kMp4Ok) {
        ReleaseRecord(d);
        return -1;
    }
    int rc = kClipRefused;
    if (DecodableVideo(d->fileInfo)) rc = SetUpDecoder(d) ? GetFrameOfMS(d, timeMs, &d->fileInfo, bitmap, d->vosHeader,
                                                                         static_cast<int>(d->vosHeaderSize),
                                                                         d->frameSize, d->frameBuffer)
                                                          : -1;
    ReleaseRecord(d);
    return rc;
}

int YUV_to_RGB32(const unsigned char* yuv, unsigned int* dst, int width, int height) {
    const unsigned char* first = yuv + static_cast<size_t>(width) * height;
    const unsigned char* second = yuv + static_cast<size_t>(width) * height + static_cast<size_t>(width) * height / 4;
    for (int y = height - 1; y >= 0; --y) {
        const unsigned char* luma = yuv + static_cast<size_t>(y) * width;
        size_t chromaRow = static_cast<size_t>(y / 2) * (width / 2);
        for (int x = 0; x < width; ++x) {
            int Y = luma[x] * 1024;
            int A = first[chromaRow + x / 2];
            int B = second[chromaRow + x / 2];
            unsigned int p0 = Clamp255((Y + 1436 * A - 183789) >> 10);
            unsigned int p1 = Clamp255((Y + 138711 - 352 * B - 731 * A) >> 10);
            unsigned int p2 = Clamp255((Y + 1815 * B - 232260) >> 10);
            *dst++ = 0xFF000000u | (p2 << 16) | (p1 << 8) | p0;
        }
    }
    return 0;
}

int RGB16_to_RGB24(const unsigned short* src, unsigned char* dst, int width, int height) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned int p = src[static_cast<size_t>(y) * width + x];
            unsigned char* out = dst + 3 * (static_cast<size_t>(y) * width + x);
            out[0] = static_cast<unsigned char>((p & 0x07C0) >> 3);
            out[1] = static_cast<unsigned char>((p << 3) & 0xFF);
            out[2] = static_cast<unsigned char>((p & 0xF800) >> 8);
        }
    return 0;
}

uint32_t MS2FrameNum(int timeMs, MP4FileInfo* info) {
    if (timeMs < 1 || !info) return 0;
    uint64_t duration = info->movieDuration;
    uint64_t seconds = info->videoTimescale ? duration / info->videoTimescale : 0;
    uint64_t divisor = seconds * 1000;
    if (divisor == 0) return 0;
    uint64_t time = static_cast<uint64_t>(timeMs) < duration ? static_cast<uint64_t>(timeMs) : duration;
    return static_cast<uint32_t>(time * info->videoFrameCount / divisor);
}

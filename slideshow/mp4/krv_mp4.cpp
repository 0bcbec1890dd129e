// The movie-clip decoder behind the content engine's movie clips: opens a clip in memory
// through the reader, feeds the MPEG-4 decoder one VOS header and sample per call, and
// converts the picture into the clip's 32-bit bitmap in fixed-point BT.601 colours.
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

namespace {

// Feeds the decoder sample frameCounter: true when the bytes went in (whether or not a
// picture came out), false when the sample could not be read or was refused. The counter
// moves past the sample either way: bytes that failed once fail on every later call.
bool FeedSample(CDecodeData* d, MP4FileInfo* info) {
    DecodeParam* param = &d->decodeParam;
    // The input grows for a VOS header and sample larger than the codec's input buffer.
    uint32_t sampleSize = 0;
    DRS_SKMHandler_GetVideoFrameSize(info, d->frameCounter, &sampleSize);
    uint64_t need = static_cast<uint64_t>(d->vosHeaderSize) + sampleSize;
    uint32_t count = 0, key = 0;
    bool read = need <= info->stream.fileSize + static_cast<uint64_t>(d->vosHeaderSize) &&
                mp4vDec_ReserveInput(param, need) &&
                DRS_SKMHandler_GetVideoFrame(info, d->frameCounter, param->inputBuffer, &count, &key) == kMp4Ok;
    ++d->frameCounter;
    if (!read) return false;
    param->inputPos = param->inputBuffer;
    param->inputLeft = static_cast<int32_t>(count);
    param->inputTotal += static_cast<int32_t>(count);
    return mp4vDec_Decoding(param) == 0;
}

}  // namespace

int GetFrame(DecodeParam* param, int, MP4FileInfo* info, CKrvGrpBitmap* bitmap) {
    CDecodeData* d = RecordOf(param);
    if (!DecodableVideo(*info) || info->width == 0 || info->height == 0) return kClipRefused;
    int width = static_cast<int>(info->width);
    int height = static_cast<int>(info->height);
    d->frameSize = width * height * 3 / 2;
    if (bitmap->GetWidth() != width || bitmap->GetHeight() != height || !bitmap->GetBuffer()) {
        if (bitmap->Create(width, height, 32) != 0) return -1;
    }
    // A stream with B-frames holds its reference picture back: a call that took a sample
    // and gave no picture goes on with the next sample, and past the last sample the held
    // picture is drained, so call i shows picture i. The bound keeps a clip that never
    // yields a picture from spinning.
    bool picture = false;
    for (uint32_t tries = 0; !picture && tries <= d->frameCount + 1; ++tries) {
        if (d->frameCounter >= d->frameCount) {
            if (d->frameCount > 0 && mp4vDec_Drain(param)) {
                picture = true;
                break;
            }
            d->frameCounter = 0;
        }
        if (!FeedSample(d, info)) return kClipOk;
        picture = param->decodeStats.type > 0;
    }
    // Only a picture of the sample entry's size is converted; the bitmap keeps its last
    // picture otherwise.
    if (!picture || !param->outputBuffer || param->picWidth != width || param->picHeight != height) return kClipOk;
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

// The decoder's streams are coded in BT.601 colours over video range (luma 16 to 235,
// chroma 16 to 240): 16 fractional bits, truncated after a bias of 1/64 that brings luma
// 235 to a full 255 (players' converters truncate too). The chroma terms are worked out
// once per pair of pixels. An odd width or height has no chroma sample for its last column or row:
// those take the one before, so an exact-size buffer is never read past.
int YUV_to_RGB32(const unsigned char* yuv, unsigned int* dst, int width, int height) {
    if (!yuv || !dst || width <= 0 || height <= 0) return 0;
    const size_t luma = static_cast<size_t>(width) * height;
    const int cw = width / 2, ch = height / 2;
    const unsigned char* first = yuv + luma;
    const unsigned char* second = first + static_cast<size_t>(cw) * ch;
    constexpr int kY = 76309, kRv = 104597, kGu = 25675, kGv = 53279, kBu = 132201, kBias = 1 << 10;
    auto clamp = [](int v) { return static_cast<unsigned int>(v < 0 ? 0 : v > 255 ? 255 : v); };
    for (int y = height - 1; y >= 0; --y) {
        const unsigned char* row = yuv + static_cast<size_t>(y) * width;
        const int cy = y / 2 < ch ? y / 2 : ch - 1;
        const unsigned char* u = cw > 0 && cy >= 0 ? first + static_cast<size_t>(cy) * cw : nullptr;
        const unsigned char* v = cw > 0 && cy >= 0 ? second + static_cast<size_t>(cy) * cw : nullptr;
        for (int x = 0; x < width; x += 2) {
            const int cx = x / 2 < cw ? x / 2 : cw - 1;
            const int U = u ? u[cx] - 128 : 0, V = v ? v[cx] - 128 : 0;
            const int r = kRv * V + kBias, g = kBias - kGu * U - kGv * V, b = kBu * U + kBias;
            const int pixels = x + 1 < width ? 2 : 1;
            for (int i = 0; i < pixels; ++i) {
                const int Y = kY * (row[x + i] - 16);
                *dst++ = 0xFF000000u | (clamp((Y + r) >> 16) << 16) | (clamp((Y + g) >> 16) << 8) |
                         clamp((Y + b) >> 16);
            }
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

// The frame shown at timeMs on the video track's own clock, walking its time-to-sample
// runs (each frame keeps its own duration); frame numbers truncate. A time at or past the
// track's end gives the frame count, as the end of the movie does. Without a time table
// the movie's length (its own timescale) is spread evenly over the frames.
uint32_t MS2FrameNum(int timeMs, MP4FileInfo* info) {
    if (timeMs < 1 || !info) return 0;
    const uint32_t frames = info->videoFrameCount;
    const SkmStts* stts = info->boxRecord ? &info->boxRecord->video.stts : nullptr;
    if (stts && stts->entries && stts->entryCount && info->videoTimescale) {
        const uint64_t ticks = static_cast<uint64_t>(timeMs) * info->videoTimescale / 1000;
        uint64_t start = 0, frame = 0;
        for (uint32_t i = 0; i < stts->entryCount && frame < frames; ++i) {
            uint64_t count = stts->entries[i].sampleCount;
            if (count > frames - frame) count = frames - frame;
            const uint64_t delta = stts->entries[i].sampleDelta;
            if (delta && ticks < start + count * delta) return static_cast<uint32_t>(frame + (ticks - start) / delta);
            start += count * delta;
            frame += count;
        }
        return frames;
    }
    if (!info->movieTimescale) return 0;
    const uint64_t durationMs = static_cast<uint64_t>(info->movieDuration) * 1000 / info->movieTimescale;
    if (durationMs == 0) return 0;
    const uint64_t time = static_cast<uint64_t>(timeMs) < durationMs ? static_cast<uint64_t>(timeMs) : durationMs;
    return static_cast<uint32_t>(time * frames / durationMs);
}

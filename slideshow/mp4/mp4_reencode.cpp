// Re-encoding and cropping jobs: a source opened through the reader, an output of kind
// 7001 opened through the writer, and the video samples copied one at a time through one
// frame buffer with their own durations, a sync sample after the first taking a second
// VOS header in front.
#include <mp4/mp4_reencode.h>

#include <mp4/krv_mp4.h>
#include <mp4/mp4_writer.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kOutputBufferSize = 14857;

bool HasMp4Video(const MP4FileInfo& info) {
    return info.boxRecord && info.boxRecord->mdat.count > 0 && info.videoCodec == Mp4Code("mp4v");
}

// Makes buffer hold at least size bytes (its content kept).
bool Reserve(unsigned char** buffer, uint32_t* capacity, uint64_t size) {
    if (size <= *capacity) return true;
    if (size > UINT32_MAX) return false;
    auto* grown = static_cast<unsigned char*>(std::realloc(*buffer, size));
    if (!grown) return false;
    *buffer = grown;
    *capacity = static_cast<uint32_t>(size);
    return true;
}

int OpenSourceFile(const char* path, MP4FileInfo* source) {
    FILE* probe = path ? std::fopen(path, "rb") : nullptr;
    if (!probe) return -1;
    uint32_t length = getFileSize(probe);
    std::fclose(probe);
    if (DRS_SKMHandler_Read_Init(source, path, nullptr, length, kMp4ModeFile) != kMp4Ok) return -1;
    return HasMp4Video(*source) ? 0 : kMp4Refused;
}

int OpenSourceMemory(const unsigned char* bytes, int size, MP4FileInfo* source) {
    if (!bytes || size <= 0) return -1;
    int rc = DRS_SKMHandler_MemRead_Init(source, bytes, static_cast<uint32_t>(size), kMp4ModeMemory);
    if (rc != kMp4Ok) return -1;
    return HasMp4Video(*source) ? 0 : kMp4Refused;
}

// Walks the video track's time-to-sample runs alongside the copy, so each frame keeps its
// own duration without a search from the start per frame.
class DurationCursor {
public:
    explicit DurationCursor(const SkmStts& stts) : stts_(stts) {}
    // Duration of sample n; n never goes back.
    uint32_t At(uint32_t n) {
        while (run_ < stts_.entryCount && stts_.entries && n >= end_ + stts_.entries[run_].sampleCount)
            end_ += stts_.entries[run_++].sampleCount;
        return stts_.entries && run_ < stts_.entryCount ? stts_.entries[run_].sampleDelta : 0;
    }

private:
    const SkmStts& stts_;
    uint32_t run_ = 0;
    uint64_t end_ = 0;  // samples before run_
};

// A failed job leaves no half-written movie behind; only a regular file is removed (the
// output may be a device).
void RemoveOutput(const char* path) {
    struct stat st {};
    if (path && lstat(path, &st) == 0 && S_ISREG(st.st_mode)) std::remove(path);
}

// The first sample of a crop: the key frame at or before startFrame, so that no picture of
// the output refers to one the output lacks. A track without a sync table is all key frames.
uint32_t CropStart(MP4FileInfo* source, uint32_t startFrame) {
    if (!source->boxRecord || source->boxRecord->video.stss.entryCount == 0) return startFrame;
    uint32_t key = 0;
    DRS_SKMHandler_GetPrevVideoKeyFrameNum(source, startFrame, &key);
    return key;
}

// The job over an opened source; crop false encodes the whole track.
int RunJob(MP4FileInfo* source, const char* outputPath, bool crop, int startMs, int endMs) {
    MP4FileInfo output{};
    uint32_t startFrame = 0, endFrame = 0;
    if (SetEncodeFile(outputPath, source, &output, startMs, endMs, &startFrame, &endFrame, crop) != 0) {
        if (output.boxRecord) {
            DRS_SKMMixer_Finalize(&output);
            RemoveOutput(outputPath);
        }
        return -1;
    }

    InputParam in{};
    EncodeParam enc{};
    int encoderActive = 0;
    if (EncInit(source, &output, &in, &enc, &encoderActive) != 0) {
        if (encoderActive) mp4vEnc_ReleaseEnc(&enc);
        DRS_SKMMixer_Finalize(&output);
        RemoveOutput(outputPath);
        return -1;
    }
    DecodeParam dec{};
    int result = mp4vDec_SetDecParam(&dec);

    uint32_t vosLength = 0;
    DRS_SKMHandler_GetMP4VideoVOSHdrSize(source, &vosLength);
    unsigned char* vos = static_cast<unsigned char*>(std::malloc(vosLength ? vosLength : 1));
    uint32_t capacity = static_cast<uint32_t>(static_cast<uint64_t>(source->width) * source->height * 3 / 2);
    unsigned char* frame = static_cast<unsigned char*>(std::malloc(capacity ? capacity : 1));
    if (!capacity) capacity = 1;
    bool ok = vos && frame;
    if (ok) DRS_SKMHandler_GetMP4VideoVOSHdr(source, vos, &vosLength);

    // Whole track, or from the key frame before the range to its end frame inclusive.
    uint32_t first = crop ? CropStart(source, startFrame) : 0;
    uint32_t last = crop ? endFrame : UINT32_MAX;
    uint32_t copied = 0;
    uint64_t ticks = 0;
    DurationCursor durations(source->boxRecord->video.stts);
    for (uint32_t n = first; ok && n <= last; ++n) {
        uint32_t duration = durations.At(n);
        if (CopyFrame(source, &output, &frame, &capacity, vos, vosLength, n, &enc, duration, &encoderActive) != 0)
            break;
        ++copied;
        ticks += duration;
        if (n == UINT32_MAX) break;
    }
    // A copy that stopped on a failed write leaves the writer marked; a job that copied
    // nothing made no movie.
    if (copied == 0) ok = false;
    if (ok && source->videoTimescale) {
        // The movie lasts as long as its frames, on the movie's own clock.
        uint64_t movie = (ticks * output.movieTimescale + source->videoTimescale / 2) / source->videoTimescale;
        output.movieDuration = movie > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(movie);
        output.boxRecord->mvhd.duration = output.movieDuration;
    }
    if (encoderActive) mp4vEnc_ReleaseEnc(&enc);
    mp4vDec_Release(&dec);
    std::free(vos);
    std::free(frame);
    int header = ok ? DRS_SKMMixer_WriteHeader(&output) : kMp4Refused;
    int finish = DRS_SKMMixer_Finalize(&output);
    if (header == kMp4Ok && finish == kMp4Ok) return result;
    RemoveOutput(outputPath);
    return -1;
}

}  // namespace

int SetEncodeFile(const char* outputPath, MP4FileInfo* source, MP4FileInfo* output, int startMs, int endMs,
                  uint32_t* startFrame, uint32_t* endFrame, int crop) {
    *output = *source;
    output->boxRecord = nullptr;
    output->stream = BSFile{};
    output->videoFrameCount = 0;
    output->audioSampleCount = 0;
    output->audioDuration = 0;
    // The output's track lasts as long as the samples copied into it.
    output->videoDuration = 0;
    if (crop) {
        if (endMs < startMs || (startMs == 0 && endMs == 0)) return -1;
        *startFrame = MS2FrameNum(startMs, source);
        *endFrame = MS2FrameNum(endMs, source);
        // A range that starts at or past the last frame holds nothing to copy.
        if (*startFrame >= source->videoFrameCount) return -1;
        // The range's length on the movie's clock, until the frames copied give the real one.
        output->movieDuration =
            static_cast<uint32_t>(static_cast<uint64_t>(endMs - startMs) * output->movieTimescale / 1000);
    }
    return DRS_SKMMixer_Init(output, outputPath, kOutputBufferSize, kMp4ModeFile, kMp4KindSkm) == kMp4Ok ? 0 : -1;
}

int EncInit(MP4FileInfo* source, MP4FileInfo*, InputParam* in, EncodeParam* enc, int* encoderActive) {
    mp4vEnc_InitInputParam(in);
    mp4vEnc_InitEncodeParam(enc);
    mp4vEnc_SetWidth(in, static_cast<int>(source->width));
    mp4vEnc_SetHeight(in, static_cast<int>(source->height));
    mp4vEnc_SetFrameRate(in, static_cast<float>(source->frameRate));
    mp4vEnc_SetFrameIncrement(in, static_cast<int>(source->vopTimeIncrement), static_cast<int>(source->vopTimeResolution));
    mp4vEnc_SetBitRate(in, static_cast<float>(source->videoBitRate));
    mp4vEnc_SetChromaME(in, 4096);
    mp4vEnc_SetProfile(enc, 1);
    int rc = mp4vEnc_EncodeInit(in, enc);
    *encoderActive = 1;
    return rc;
}

int CopyFrame(MP4FileInfo* source, MP4FileInfo* output, unsigned char** buffer, uint32_t* capacity,
              const unsigned char* vos, uint32_t vosLength, uint32_t n, EncodeParam* enc, uint32_t duration,
              int* encoderActive) {
    uint32_t size = 0;
    if (DRS_SKMHandler_GetVideoFrameSize(source, n, &size) != kMp4Ok) return -1;
    if (!Reserve(buffer, capacity, 2ull * vosLength + size)) return -1;
    uint32_t count = 0, key = 2;
    if (DRS_SKMHandler_GetVideoFrame(source, n, *buffer, &count, &key) != kMp4Ok) return -1;
    if (n != 0 && key == 1) {
        std::memmove(*buffer + vosLength, *buffer, count);
        std::memcpy(*buffer, vos, vosLength);
        count += vosLength;
        if (*encoderActive) {
            mp4vEnc_ReleaseEnc(enc);
            *encoderActive = 0;
        }
    }
    return DRS_SKMMixer_AddVideoFrame(output, *buffer, count, duration, static_cast<int>(key)) == kMp4Ok ? 0 : -1;
}

int MP4EncodingByFile(const char* sourcePath, const char* outputPath) {
    MP4FileInfo source{};
    int rc = OpenSourceFile(sourcePath, &source);
    if (rc == 0) rc = RunJob(&source, outputPath, false, 0, 0);
    DRS_SKMHandler_Finalize(&source);
    return rc;
}

int MP4EncodingByMem(const unsigned char* bytes, int size, const char* outputPath) {
    MP4FileInfo source{};
    int rc = OpenSourceMemory(bytes, size, &source);
    if (rc == 0) rc = RunJob(&source, outputPath, false, 0, 0);
    DRS_SKMHandler_Finalize(&source);
    return rc;
}

int MP4CropByFile(const char* sourcePath, const char* outputPath, int startMs, int endMs) {
    MP4FileInfo source{};
    int rc = OpenSourceFile(sourcePath, &source);
    if (rc == 0) rc = RunJob(&source, outputPath, true, startMs, endMs);
    DRS_SKMHandler_Finalize(&source);
    return rc;
}

int MP4CropByMem(const unsigned char* bytes, int size, const char* outputPath, int startMs, int endMs) {
    MP4FileInfo source{};
    int rc = OpenSourceMemory(bytes, size, &source);
    if (rc == 0) rc = RunJob(&source, outputPath, true, startMs, endMs);
    DRS_SKMHandler_Finalize(&source);
    return rc;
}

int Krv_Mp4CropByFile(char* sourcePath, char* outputPath, int startMs, int endMs) {
    return MP4CropByFile(sourcePath, outputPath, startMs, endMs);
}

int Krv_Mp4CropByMem(unsigned char* bytes, int size, char* outputPath, int startMs, int endMs) {
    return MP4CropByMem(bytes, size, outputPath, startMs, endMs);
}

int Krv_Mp4EncodingByFile(char* sourcePath, char* outputPath) { return MP4EncodingByFile(sourcePath, outputPath); }

int Krv_Mp4EncodingByMem(unsigned char* bytes, int size, char* outputPath) {
    return MP4EncodingByMem(bytes, size, outputPath);
}

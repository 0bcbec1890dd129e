// Sample access over an open movie file: where a sample lies, how long it is and lasts,
// which samples are key frames, reading one sample as a decoder wants it (MPEG-4 video
// behind its VOS header, AAC behind a generated ADTS header), whole-track elementary
// streams, plain input and output streams, and the media information record.
// Sample numbers past a table and chunks past the chunk-offset table give offset 0 (or
// 2001); a sample whose bytes would leave the file is never read.
#include <mp4/mp4_file.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "internal.h"

namespace {

// Starting size only: SplitTrack enlarges its buffer when a sample with its header needs more.
constexpr uint32_t kSplitBufferStart = 20480;
// Length of an ADTS header without a CRC. GetAudioSample writes exactly this many bytes, and
// SplitTrack reserves them ahead of each audio sample.
constexpr uint32_t kAdtsHeaderSize = 7;

// Chunks of run i of the sample-to-chunk table (0 for a run that cannot hold samples).
int64_t RunChunks(const SkmTrack& t, uint32_t i) {
    const SkmStscEntry& run = t.stsc.entries[i];
    // A run lasts until the next run's first chunk, and the last one until the end of the
    // chunk-offset table. With first chunks 1 and 4 and 10 chunk offsets, the runs hold 4 - 1 = 3
    // and 10 - 4 + 1 = 7 chunks. The arithmetic is signed so that runs out of order come out
    // negative instead of as huge counts.
    int64_t chunks = i + 1 < t.stsc.entryCount ? static_cast<int64_t>(t.stsc.entries[i + 1].firstChunk) - run.firstChunk
                                               : static_cast<int64_t>(t.stco.entryCount) - run.firstChunk + 1;
    // firstChunk counts from 1, so 0 is not a usable value. Giving 0 here also keeps SampleOffset
    // from choosing a run whose samplesPerChunk is 0 and then dividing by it.
    return chunks <= 0 || run.samplesPerChunk == 0 || run.firstChunk == 0 ? 0 : chunks;
}

// Offset of sample n of a track from its sample-to-chunk runs, chunk offsets and sizes;
// 0 when no run or no chunk holds it. The caller has checked n against the sample count.
// The run is found by a binary search over the run starts when the reader built them.
uint32_t SampleOffset(const SkmTrack& t, uint32_t n) {
    const SkmStsc& stsc = t.stsc;
    const SkmStco& stco = t.stco;
    if (!stsc.entries || !stco.offsets || n >= t.stsz.sampleCount) return 0;
    uint32_t i = 0;
    uint64_t first = 0;
    if (stsc.runStarts) {
        const uint64_t* starts = stsc.runStarts;
        // The run wanted is the one just before the first start greater than n. With starts {0, 6,
        // 14} and n = 6, upper_bound lands on 14, so i = 1 and first = 6. Empty runs share their
        // start with the next run, and upper_bound steps over them to the one that holds samples.
        const uint64_t* after = std::upper_bound(starts, starts + stsc.entryCount + 1, static_cast<uint64_t>(n));
        // The extra last element is the total number of samples in the runs, so landing beyond it
        // means that n is at least that total.
        if (after == starts || after == starts + stsc.entryCount + 1) return 0;  // past every run
        i = static_cast<uint32_t>(after - starts - 1);
        first = starts[i];
    } else {
        // Without the index the same answer comes from adding up run lengths. An empty run adds 0
        // and can never satisfy the test, so the run found here also has a nonzero
        // samplesPerChunk.
        for (; i < stsc.entryCount; ++i) {
            uint64_t samples = static_cast<uint64_t>(RunChunks(t, i)) * stsc.entries[i].samplesPerChunk;
            if (n < first + samples) break;
            first += samples;
        }
        if (i == stsc.entryCount) return 0;
    }
    const SkmStscEntry& run = stsc.entries[i];
    uint64_t chunk = (n - first) / run.samplesPerChunk;
    // The table's chunk numbers start at 1 and the offsets array at 0, hence the - 1.
    uint64_t index = run.firstChunk + chunk - 1;
    if (index >= stco.entryCount) return 0;
    uint64_t offset = stco.offsets[index];
    // Samples of a chunk lie back to back, so the sizes of those before n in the same chunk are
    // added to the chunk's offset. With first = 6, 4 samples per chunk and n = 13, the sample is
    // in the run's second chunk at position 3, and sizes 10, 11 and 12 are added.
    for (uint64_t s = n - (n - first) % run.samplesPerChunk; s < n; ++s) offset += t.stsz.sizes[s];
    // Callers take a 32-bit offset; a larger one becomes 0, which InFile turns down, rather than
    // being cut to a wrong place.
    return offset > UINT32_MAX ? 0 : static_cast<uint32_t>(offset);
}

// A result of 0 can mean an empty sample, a missing size table or a number past its end; callers
// that must tell these apart check the count themselves.
uint32_t SampleSize(const SkmTrack& t, uint32_t n) {
    return t.stsz.sizes && n < t.stsz.sampleCount ? t.stsz.sizes[n] : 0;
}

uint32_t SampleDuration(const SkmTrack& t, uint32_t n) {
    uint64_t total = 0;
    if (!t.stts.entries) return 0;
    for (uint32_t i = 0; i < t.stts.entryCount; ++i) {
        total += t.stts.entries[i].sampleCount;
        if (total >= n) return t.stts.entries[i].sampleDelta;
    }
    return 0;
}

// True when [offset, offset + size) is a real place in the file.
bool InFile(const MP4FileInfo* info, uint32_t offset, uint64_t size) {
    // Offset 0 is SampleOffset's "not found". The sum is made in 64 bits so that a large offset
    // plus size cannot wrap round and pass.
    return offset != 0 && static_cast<uint64_t>(offset) + size <= info->stream.fileSize;
}

}  // namespace

// Builds the table of run starts that SampleOffset searches: one entry per run plus the total.
// Runs (first chunk 1, 2 samples each) and (first chunk 4, 4 samples each) over 5 chunks give {0,
// 6, 14}. The lengths depend on both stsc and stco, so a change to either calls for building it
// again.
void mp4::IndexRuns(SkmTrack& t) {
    SkmStsc& stsc = t.stsc;
    // Lets the index be rebuilt, provided that runStarts is null or came from malloc. It is
    // cleared at once because the returns below would otherwise leave a freed pointer behind.
    std::free(stsc.runStarts);
    stsc.runStarts = nullptr;
    if (!stsc.entries || !t.stco.offsets) return;
    auto* starts = static_cast<uint64_t*>(std::malloc((static_cast<size_t>(stsc.entryCount) + 1) * sizeof(uint64_t)));
    // Running out of memory is not an error here: with runStarts null, SampleOffset walks the runs
    // instead.
    if (!starts) return;
    uint64_t first = 0;
    for (uint32_t i = 0; i < stsc.entryCount; ++i) {
        starts[i] = first;
        first += static_cast<uint64_t>(RunChunks(t, i)) * stsc.entries[i].samplesPerChunk;
    }
    starts[stsc.entryCount] = first;
    stsc.runStarts = starts;
}

int DRS_SKMHandler_GetVideoFramePosInFile(MP4FileInfo* info, uint32_t n, uint32_t* offset) {
    *offset = info->boxRecord ? SampleOffset(info->boxRecord->video, n) : 0;
    // The status does not tell whether the frame was found; an offset of 0 does. The audio
    // counterpart reports a number past its sample count through the status.
    return kMp4Ok;
}

int DRS_SKMHandler_GetAudioSamplePosInFile(MP4FileInfo* info, uint32_t n, uint32_t* offset) {
    *offset = 0;
    if (n >= info->audioSampleCount) return kMp4PastSamples;
    if (info->boxRecord) *offset = SampleOffset(info->boxRecord->audio, n);
    return kMp4Ok;
}

int DRS_SKMHandler_GetVideoFrameSize(MP4FileInfo* info, uint32_t n, uint32_t* size) {
    *size = info->boxRecord ? SampleSize(info->boxRecord->video, n) : 0;
    // A whole-track copy in RunJob has no end frame and relies on this status to stop after the
    // last sample. The test uses the size table's own count, not videoFrameCount.
    return info->boxRecord && n < info->boxRecord->video.stsz.sampleCount ? kMp4Ok : kMp4PastSamples;
}

uint32_t DRS_SKMHandler_GetAudioSampleSize(MP4FileInfo* info, uint32_t n) {
    return info->boxRecord ? SampleSize(info->boxRecord->audio, n) : 0;
}

uint32_t DRS_SKMHandler_GetVideoFrameDuration(MP4FileInfo* info, uint32_t n) {
    return info->boxRecord ? SampleDuration(info->boxRecord->video, n) : 0;
}

uint32_t DRS_SKMHandler_GetAudioSampleDuration(MP4FileInfo* info, uint32_t n) {
    return info->boxRecord ? SampleDuration(info->boxRecord->audio, n) : 0;
}

int DRS_SKMHandler_GetPrevVideoKeyFrameNum(MP4FileInfo* info, uint32_t n, uint32_t* key) {
    *key = 0;
    if (!info->boxRecord) return kMp4Ok;
    const SkmStss& stss = info->boxRecord->video.stss;
    // Sync sample numbers start at 1 and frame numbers at 0. The scan runs through the whole table
    // and keeps the last match, which is the nearest one when entries ascend: {1, 31, 61} with n =
    // 45 gives 30. An entry of 0 is skipped because subtracting 1 would wrap. With no match the
    // key stays 0.
    for (uint32_t i = 0; stss.samples && i < stss.entryCount; ++i)
        if (stss.samples[i] != 0 && stss.samples[i] - 1 <= n) *key = stss.samples[i] - 1;
    return kMp4Ok;
}

// Looks strictly after n: with sync samples {1, 31, 61}, n = 30 gives 60, not 30. When no key
// frame follows, the result is videoFrameCount, one past the last frame number.
int DRS_SKMHandler_GetNextVideoKeyFrameNum(MP4FileInfo* info, uint32_t n, uint32_t* key) {
    *key = info->videoFrameCount;
    if (!info->boxRecord) return kMp4Ok;
    const SkmStss& stss = info->boxRecord->video.stss;
    for (uint32_t i = 0; stss.samples && i < stss.entryCount; ++i)
        if (stss.samples[i] != 0 && stss.samples[i] - 1 > n) {
            *key = stss.samples[i] - 1;
            break;
        }
    return kMp4Ok;
}

int DRS_SKMHandler_GetMP4VideoVOSHdrSize(MP4FileInfo* info, uint32_t* length) {
    *length = info->boxRecord && info->boxRecord->video.mp4v.esds.dsi
                  ? info->boxRecord->video.mp4v.esds.dsiLength
                  : 0;
    return kMp4Ok;
}

// dst must already have room, so the length is asked for first with GetMP4VideoVOSHdrSize. On a
// refusal length is left as it was.
int DRS_SKMHandler_GetMP4VideoVOSHdr(MP4FileInfo* info, unsigned char* dst, uint32_t* length) {
    if (info->videoCodec != Mp4Code("mp4v") || !info->boxRecord) return kMp4Refused;
    DRS_SKMHandler_GetMP4VideoVOSHdrSize(info, length);
    if (*length) std::memcpy(dst, info->boxRecord->video.mp4v.esds.dsi, *length);
    return kMp4Ok;
}

// dst needs room for the VOS header plus the sample. For mp4v the count is set to the header's
// length before the sample is added; for other codecs the sample is appended at the count passed
// in, so callers start it at 0.
int DRS_SKMHandler_GetVideoFrame(MP4FileInfo* info, uint32_t n, unsigned char* dst, uint32_t* count,
                                 uint32_t* key) {
    if (!dst || !info->boxRecord) return kMp4Refused;
    if (n >= info->videoFrameCount || n >= info->boxRecord->video.stsz.sampleCount) return kMp4PastSamples;
    const SkmTrack& v = info->boxRecord->video;
    uint32_t offset = SampleOffset(v, n);
    uint32_t size = SampleSize(v, n);
    // Tested before anything is written, so a refused frame leaves dst and count untouched.
    if (!InFile(info, offset, size)) return kMp4Refused;
    if (info->videoCodec == Mp4Code("mp4v")) DRS_SKMHandler_GetMP4VideoVOSHdr(info, dst, count);
    mp4::SeekTo(&info->stream, offset);
    if (info->videoCodec == Mp4Code("avc1")) {
        // Only the first NAL unit, without its length prefix.
        uint32_t prefix = v.avc1.avcC.nalLengthSizeMinusOne + 1u;
        // A sample shorter than its prefix must not make the subtraction below wrap: size 3 with a
        // 4-byte prefix gives prefix 3 and size 0.
        prefix = prefix < size ? prefix : size;
        mp4::SeekTo(&info->stream, static_cast<uint64_t>(offset) + prefix);
        size -= prefix;
    }
    *count += read_data(&info->stream, dst + *count, size);
    *key = 2;
    // key becomes 1 for a frame listed in the sync table and stays 2 otherwise; CopyFrame tests
    // for the 1 and hands the value on to the writer.
    for (uint32_t i = 0; v.stss.samples && i < v.stss.entryCount; ++i)
        if (v.stss.samples[i] == n + 1) *key = 1;
    return kMp4Ok;
}

int DRS_SKMHandler_GetAudioSample(MP4FileInfo* info, uint32_t n, unsigned char* dst, uint32_t* count) {
    if (!info->boxRecord) return kMp4Refused;
    const SkmTrack& a = info->boxRecord->audio;
    bool aac = info->audioCodec == Mp4Code("mp4a");
    // Other codecs succeed without touching dst or count, so a caller that started count at 0 sees
    // an empty sample.
    if (!aac && info->audioCodec != Mp4Code("samr")) return kMp4Ok;
    if (!dst) return kMp4Refused;
    if (n >= info->audioSampleCount || n >= a.stsz.sampleCount) return kMp4PastSamples;
    uint32_t offset = SampleOffset(a, n);
    uint32_t size = SampleSize(a, n);
    if (!InFile(info, offset, size)) return kMp4Refused;
    if (aac) {
        // Zero-filled so that a missing or one-byte configuration still gives defined bits to
        // read.
        uint8_t config[2] = {};
        if (a.mp4a.esds.dsi)
            std::memcpy(config, a.mp4a.esds.dsi, a.mp4a.esds.dsiLength < 2 ? a.mp4a.esds.dsiLength : 2);
        uint32_t byteIndex = 0, bitIndex = 0;
        // Skips the 5-bit object type to reach the frequency index and channel configuration.
        // Bytes 12 10 in hex split into 00010, 0100 and 0010: object type 2, frequency index 4, 2
        // channels.
        mem_read_int(config, &byteIndex, &bitIndex, 5);
        uint32_t frequency = mem_read_int(config, &byteIndex, &bitIndex, 4);
        uint32_t channels = mem_read_int(config, &byteIndex, &bitIndex, 4);
        uint8_t header[kAdtsHeaderSize] = {};
        uint32_t at = 0, bit = 0;
        // The ADTS length field counts the header too: a 200-byte sample is announced as 207.
        uint32_t frameLength = size + kAdtsHeaderSize;
        // The field widths from here on add up to 56 bits, exactly the 7 header bytes. The order
        // and widths are fixed by ADTS, so a changed width would shift every field after it.
        mem_write_int(header, 0xFFF, 12, &at, &bit);
        mem_write_int(header, 0, 1, &at, &bit);   // MPEG-4
        mem_write_int(header, 0, 2, &at, &bit);   // layer
        mem_write_int(header, 1, 1, &at, &bit);   // no CRC
        mem_write_int(header, 1, 2, &at, &bit);   // low complexity
        mem_write_int(header, frequency, 4, &at, &bit);
        mem_write_int(header, 0, 1, &at, &bit);
        mem_write_int(header, channels, 3, &at, &bit);
        mem_write_int(header, 0, 4, &at, &bit);
        mem_write_int(header, frameLength, 13, &at, &bit);
        // Buffer fullness with all bits set is the ADTS mark for a variable bit rate.
        mem_write_int(header, 0x7FF, 11, &at, &bit);
        // This field holds the number of AAC frames minus one, so 0 stands for one.
        mem_write_int(header, 0, 2, &at, &bit);
        std::memcpy(dst + *count, header, kAdtsHeaderSize);
        mp4::SeekTo(&info->stream, offset);
        read_data(&info->stream, dst + *count + kAdtsHeaderSize, size);
        *count += frameLength;
        return kMp4Ok;
    }
    // Unlike AAC, samr data goes in without a generated header, at the start of dst, and replaces
    // the count instead of adding to it.
    mp4::SeekTo(&info->stream, offset);
    *count = read_data(&info->stream, dst, size);
    return kMp4Ok;
}

namespace {

// Writes every sample of a track, read by readSample, into out with direct writes; the
// work buffer grows to the largest sample with what precedes it.
template <class ReadSample>
int SplitTrack(MP4FileInfo* info, const SkmTrack& t, uint32_t samples, uint32_t before, BSFile* out,
               ReadSample readSample) {
    std::vector<unsigned char> buffer(kSplitBufferStart);
    for (uint32_t n = 0; n < samples; ++n) {
        uint64_t need = static_cast<uint64_t>(SampleSize(t, n)) + before;
        // Amounts to asking whether the sample alone is larger than the file. Such a size cannot
        // be real, and skipping it here avoids a huge allocation.
        if (need > info->stream.fileSize + static_cast<uint64_t>(before)) continue;
        if (need > buffer.size()) buffer.resize(need);
        // Reset for each sample because the readers may append at the count they are given.
        uint32_t count = 0;
        // A sample that cannot be read is left out and the rest still follow, so the result can be
        // kMp4Ok with samples missing.
        if (readSample(n, buffer.data(), &count) != kMp4Ok) continue;
        write_data(out, buffer.data(), count, 1);
    }
    return kMp4Ok;
}

}  // namespace

int DRS_SKMHandler_SplitVideoStream(MP4FileInfo* info, BSFile* out) {
    if (!info->boxRecord) return kMp4Refused;
    uint32_t vos = 0;
    DRS_SKMHandler_GetMP4VideoVOSHdrSize(info, &vos);
    // The VOS length is passed as the extra room because GetVideoFrame puts the header in front of
    // each mp4v frame.
    return SplitTrack(info, info->boxRecord->video, info->videoFrameCount, vos, out,
                      [&](uint32_t n, unsigned char* dst, uint32_t* count) {
                          uint32_t key;
                          return DRS_SKMHandler_GetVideoFrame(info, n, dst, count, &key);
                      });
}

int DRS_SKMHandler_SplitAudioStream(MP4FileInfo* info, BSFile* out) {
    if (!info->boxRecord) return kMp4Refused;
    // The ADTS room is reserved whatever the codec; for samr it is just 7 spare bytes.
    return SplitTrack(info, info->boxRecord->audio, info->audioSampleCount, kAdtsHeaderSize, out,
                      [&](uint32_t n, unsigned char* dst, uint32_t* count) {
                          return DRS_SKMHandler_GetAudioSample(info, n, dst, count);
                      });
}

namespace {

// A zeroed stream over path opened in fopenMode with a zeroed buffer of bufferSize bytes;
// false (nothing left open) when either cannot be had.
bool OpenFileStream(const char* path, const char* fopenMode, uint32_t bufferSize, BSFile* stream) {
    std::memset(stream, 0, sizeof *stream);
    // An unused stream has bitPos 8, not the 0 that memset leaves, so it is set again after each
    // clearing.
    stream->bitPos = 8;
    stream->file = path ? std::fopen(path, fopenMode) : nullptr;
    if (!stream->file) return false;
    // At least one byte is asked for, since calloc may return null for zero bytes and that would
    // look like a failure.
    stream->buffer = static_cast<unsigned char*>(std::calloc(bufferSize ? bufferSize : 1, 1));
    if (!stream->buffer) {
        std::fclose(stream->file);
        stream->file = nullptr;
        return false;
    }
    stream->bufferSize = bufferSize;
    return true;
}

}  // namespace

int DRS_SKMHandler_SetInputStream(const char* path, const unsigned char* bytes, uint32_t size,
                                  BSFile* stream, int mode) {
    // In file mode size is the length of the work buffer; in memory mode it is the length of
    // bytes. Any other mode returns kMp4Ok with the stream untouched.
    if (mode == kMp4ModeFile) {
        if (!OpenFileStream(path, "rb", size, stream)) return kMp4Refused;
        stream->mode = kBSFileModeFile;
        stream->fileSize = getFileSize(stream->file);
    } else if (mode == kMp4ModeMemory) {
        std::memset(stream, 0, sizeof *stream);
        stream->bitPos = 8;
        if (!bytes && size) return kMp4Refused;
        stream->buffer = static_cast<unsigned char*>(std::malloc(size ? size : 1));
        if (!stream->buffer) return kMp4Refused;
        // The stream owns a copy, released by FinalizeInputStream, so the caller may free bytes
        // after this call.
        if (size) std::memcpy(stream->buffer, bytes, size);
        stream->mode = kBSFileModeMemory;
        // The whole content is already in the buffer, so its fill count and capacity both equal
        // the file size.
        stream->fileSize = stream->bufCount = stream->bufferSize = size;
    }
    return kMp4Ok;
}

int DRS_SKMHandler_SetOutputStream(const char* path, uint32_t bufferSize, BSFile* stream, int mode) {
    if (mode != kMp4ModeFile && mode != kMp4ModeMemory) return kMp4Ok;
    // Both modes create or truncate the file at path; they differ only in the mode recorded in the
    // stream.
    if (!OpenFileStream(path, "wb", bufferSize, stream)) return kMp4Refused;
    stream->mode = mode == kMp4ModeFile ? kBSFileModeFile : kBSFileModeMemory;
    return kMp4Ok;
}

// Serves file and memory streams alike, as a memory stream has a null file. The clearing makes a
// second call harmless, but the stream must have been set up or zeroed before the first.
int DRS_SKMHandler_FinalizeInputStream(BSFile* stream) {
    if (stream->file) std::fclose(stream->file);
    std::free(stream->buffer);
    std::memset(stream, 0, sizeof *stream);
    stream->bitPos = 8;
    return kMp4Ok;
}

int DRS_SKMHandler_GetMCIInfo(MP4FileInfo* info, const char* title, MCIInfo* mci) {
    if (title && mci->title) std::memcpy(mci->title, title, std::strlen(title));
    if (info->cprtNoticeLength && info->cprtNotice && mci->notice)
        std::memcpy(mci->notice, info->cprtNotice, info->cprtNoticeLength);
    struct Code {
        uint32_t fourcc;
        uint32_t code;
    };
    static const Code kKinds[] = {{Mp4Code("skm3"), 7001}, {Mp4Code("k3g1"), 7002}, {Mp4Code("mp41"), 7003},
                                  {Mp4Code("3gp4"), 7004}, {Mp4Code("3g2a"), 7005}};
    static const Code kAudio[] = {{Mp4Code("mp4a"), 5001}, {Mp4Code("samr"), 5002}, {Mp4Code("sevc"), 5003},
                                  {Mp4Code("sqcp"), 5004}};
    static const Code kVideo[] = {{Mp4Code("mp4v"), 6001}, {Mp4Code("s263"), 6002}, {Mp4Code("avc1"), 6003}};
    // With no match the output keeps the value it had on entry, so an unknown brand or codec does
    // not reset the caller's field. The sizes passed below must be kept in step with the tables.
    auto lookup = [](const Code* table, size_t n, uint32_t fourcc, uint32_t* out) {
        for (size_t i = 0; i < n; ++i)
            if (table[i].fourcc == fourcc) *out = table[i].code;
    };
    if (info->boxRecord) lookup(kKinds, 5, info->boxRecord->ftyp.majorBrand, &mci->fileKind);
    lookup(kAudio, 4, info->audioCodec, &mci->audioCodecCode);
    lookup(kVideo, 3, info->videoCodec, &mci->videoCodecCode);
    // The product is made in 64 bits because duration times 1000 can exceed 32. A duration of
    // 90000 at timescale 600 gives 150000 ms.
    mci->durationMs = info->movieTimescale
                          ? static_cast<uint32_t>(static_cast<uint64_t>(info->movieDuration) * 1000 /
                                                  info->movieTimescale)
                          : 0;
    mci->fileSize = info->stream.fileSize;
    mci->audioBitRate = info->audioBitRate;
    mci->audioSampleRate = info->audioSampleRate;
    mci->audioChannels = info->audioChannels;
    mci->videoBitRate = info->videoBitRate;
    // info->frameRate is in tenths of a frame per second here: 150 is reported as 15.0.
    mci->frameRate = static_cast<float>(info->frameRate) / 10.0f;
    mci->width = info->width;
    mci->height = info->height;
    return kMp4Ok;
}

// Gives the length of what precedes the first B3 or B6 start code, which in MPEG-4 video open a
// group of VOPs and a VOP. With neither present all count bytes are taken as header, and a null
// pointer or a count of 0 or less gives count back unchanged.
int GetMP4VHeader(const unsigned char* bytes, int count) {
    if (!bytes || count <= 0) return count;
    static const uint8_t kCodes[] = {0xB3, 0xB6};
    int64_t at = mp4::FindStartCode(bytes, static_cast<uint64_t>(count), kCodes, 2);
    return at < 0 ? count : static_cast<int>(at);
}

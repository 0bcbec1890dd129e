// The writer's samples: opening the output, one media data box per added sample with its
// table entries, the H.264 access units split into NAL units (an SEI and the slices of one
// picture share one sample), the AAC configuration built from the first ADTS header, and
// closing. Every sample reaches the file at once; only the tables stay in memory.
#include <mp4/mp4_writer.h>

#include <android/log.h>

#include <cstdio>
#include <cstring>

#include "internal.h"
#include "writer_internal.h"

namespace {

constexpr uint32_t kAacRates[12] = {96000, 88200, 64000, 48000, 44100, 32000,
                                    24000, 22050, 16000, 12000, 11025, 8000};

uint32_t Clamp32(uint64_t v) { return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v); }

bool TemplateFilled(const SkmTrack& t) { return t.trak.type != 0; }

int FillTemplate(MP4FileInfo* info, bool video) {
    SkmTrack& t = video ? info->boxRecord->video : info->boxRecord->audio;
    if (TemplateFilled(t)) return kMp4Ok;
    return video ? writeVideoTrkHdrInfo(info) : writeAudioTrkHdrInfo(info);
}

// Room for one more entry in every table a new sample touches; false (nothing changed)
// when memory runs out.
bool ReserveSample(skm_file* rec, SkmTrack& t, bool key) {
    return mp4::GrowTable(&rec->mdat.entries, rec->mdat.count == 0xFFFF ? 0 : rec->mdat.count) &&
           mp4::GrowTable(&t.stts.entries, t.stts.entryCount) &&
           (!key || mp4::GrowTable(&t.stss.samples, t.stss.entryCount)) &&
           mp4::GrowTable(&t.stsz.sizes, t.stsz.sampleCount) &&
           mp4::GrowTable(&t.stsc.entries, t.stsc.entryCount) &&
           mp4::GrowTable(&t.stco.offsets, t.stco.entryCount);
}

// A new media data box header at the output's end, its position in the word nothing else
// reads.
void StartMediaBox(MP4FileInfo* info, uint32_t size) {
    SkmMdatList& list = info->boxRecord->mdat;
    if (list.count == 0xFFFF) list.count = 0;
    list.entries[list.count++] = {size, Mp4Code("mdat"), mp4::WritePos(info)};
    const unsigned char header[8] = {static_cast<unsigned char>(size >> 24), static_cast<unsigned char>(size >> 16),
                                     static_cast<unsigned char>(size >> 8), static_cast<unsigned char>(size),
                                     'm', 'd', 'a', 't'};
    mp4::Out(info, 1).Bytes(header, 8);
}

// Grows the newest media data box by extra payload bytes.
void GrowMediaBox(MP4FileInfo* info, uint32_t extra) {
    SkmMdatList& list = info->boxRecord->mdat;
    SkmMdatEntry& e = list.entries[list.count - 1];
    e.size += extra;
    mp4::RewriteU32(info, e.unused, e.size);
}

// The file's media data: one box that opens with the first sample and grows by every
// later one, so a reader walks one box and not one per sample. A box that no longer ends
// where the output does (the track copy wrote its own after it) is not grown: a new one
// starts. The list keeps only the newest entries (its count is 16-bit), with the box's
// position in the word nothing else reads.
void PlaceInMediaBox(MP4FileInfo* info, uint32_t bytes) {
    SkmMdatList& list = info->boxRecord->mdat;
    if (list.count) {
        const SkmMdatEntry& e = list.entries[list.count - 1];
        if (static_cast<uint64_t>(e.unused) + e.size == mp4::WritePos(info) && e.size <= UINT32_MAX - bytes) {
            GrowMediaBox(info, bytes);
            return;
        }
    }
    StartMediaBox(info, bytes + 8);
}

// A sample of a track goes into the track's last chunk while the samples before it there
// were written just before it and the chunk holds fewer than this; then a new chunk.
constexpr uint32_t kChunkSamples = 64;

bool LastChunkOpen(const MP4FileInfo* info, const SkmTrack& t) {
    if (t.stco.entryCount == 0 || t.stsc.entryCount == 0) return false;
    uint32_t inChunk = t.stsc.entries[t.stsc.entryCount - 1].samplesPerChunk;
    if (inChunk >= kChunkSamples || inChunk > t.stsz.sampleCount) return false;
    uint64_t end = t.stco.offsets[t.stco.entryCount - 1];
    for (uint32_t s = t.stsz.sampleCount - inChunk; s < t.stsz.sampleCount; ++s) end += t.stsz.sizes[s];
    return end == mp4::WritePos(info);
}

// The sample-to-chunk runs, kept run-length: a run covers chunks of one sample count up
// to the next run's first chunk.
void MergeLastRun(SkmStsc& stsc) {
    if (stsc.entryCount >= 2 &&
        stsc.entries[stsc.entryCount - 2].samplesPerChunk == stsc.entries[stsc.entryCount - 1].samplesPerChunk)
        --stsc.entryCount;
}

void AddChunk(SkmTrack& t, uint32_t offset) { t.stco.offsets[t.stco.entryCount++] = offset; }

// The newest chunk (already in the offsets) holds one sample.
void AddChunkEntry(SkmTrack& t) {
    SkmStsc& stsc = t.stsc;
    if (stsc.entryCount && stsc.entries[stsc.entryCount - 1].samplesPerChunk == 1) return;
    stsc.entries[stsc.entryCount++] = {t.stco.entryCount, 1, 1};
}

// The newest chunk takes one more sample; its run splits off when it shared one.
void GrowLastChunk(SkmTrack& t) {
    SkmStsc& stsc = t.stsc;
    SkmStscEntry& run = stsc.entries[stsc.entryCount - 1];
    if (run.firstChunk == t.stco.entryCount) ++run.samplesPerChunk;
    else stsc.entries[stsc.entryCount++] = {t.stco.entryCount, run.samplesPerChunk + 1, 1};
    MergeLastRun(stsc);
}

void AddTimeStep(SkmTrack& t, uint32_t duration) {
    SkmStts& s = t.stts;
    if (s.entryCount && s.entries[s.entryCount - 1].sampleDelta == duration) ++s.entries[s.entryCount - 1].sampleCount;
    else s.entries[s.entryCount++] = {1, duration};
}

void UpdatePeak(MP4FileInfo* info, bool video, uint32_t bytes) {
    skm_file* rec = info->boxRecord;
    uint64_t bits = static_cast<uint64_t>(bytes) * 8;
    uint64_t peak = video ? bits * info->frameRate / 10 : (bits * info->audioSampleRate) >> 10;
    uint32_t& stored = video ? rec->video.mp4v.esds.maxBitRate : rec->audio.mp4a.esds.maxBitRate;
    if (peak > stored) stored = Clamp32(peak);
}

void GrowDuration(SkmTrack& t, uint32_t duration) {
    t.mdhd.duration += duration;
    t.tkhd.duration = t.mdhd.duration;
}

// A payload that still fits the 32-bit offsets and sizes of the file.
bool Fits(const MP4FileInfo* info, uint64_t bytes) { return mp4::WritePos(info) + bytes <= UINT32_MAX; }

// The steps every sample but an H.264 unit takes: its own media data box and chunk, one
// time step, its size, and the payload written at once.
int AddSample(MP4FileInfo* info, bool video, const unsigned char* payload, uint32_t length, uint32_t duration,
              bool key) {
    skm_file* rec = info->boxRecord;
    SkmTrack& t = video ? rec->video : rec->audio;
    if (!Fits(info, 8ull + length) || !ReserveSample(rec, t, video && key)) return kMp4Refused;
    bool sameChunk = LastChunkOpen(info, t);
    PlaceInMediaBox(info, length);
    AddTimeStep(t, duration);
    uint32_t& count = video ? info->videoFrameCount : info->audioSampleCount;
    if (video && key) t.stss.samples[t.stss.entryCount++] = count + 1;
    if (sameChunk) {
        GrowLastChunk(t);
    } else {
        AddChunk(t, mp4::WritePos(info));
        AddChunkEntry(t);
    }
    t.stsz.sizes[t.stsz.sampleCount++] = length;
    UpdatePeak(info, video, length);
    GrowDuration(t, duration);
    mp4::Out(info, 1).Bytes(payload, length);
    ++count;
    return info->writeFailed ? kMp4Refused : kMp4Ok;
}

// Appends a copy of a parameter set, unless the list already holds the same bytes.
bool AddParamSet(SkmParamSet** sets, uint8_t* count, uint32_t limit, const unsigned char* unit, uint32_t length) {
    for (uint32_t i = 0; i < *count; ++i)
        if ((*sets)[i].length == length && std::memcmp((*sets)[i].bytes, unit, length) == 0) return true;
    if (*count >= limit) return false;
    auto* copy = static_cast<uint8_t*>(std::malloc(length));
    if (!copy) return false;
    auto* grown = static_cast<SkmParamSet*>(std::realloc(*sets, (*count + 1u) * sizeof(SkmParamSet)));
    if (!grown) {
        std::free(copy);
        return false;
    }
    std::memcpy(copy, unit, length);
    *sets = grown;
    grown[(*count)++] = {static_cast<uint16_t>(length), copy};
    return true;
}

int ParameterSet(MP4FileInfo* info, const unsigned char* unit, uint32_t length, uint32_t type) {
    SkmAvcC& c = info->boxRecord->video.avc1.avcC;
    if (type == 8) return AddParamSet(&c.pps, &c.ppsCount, 255, unit, length) ? kMp4Ok : kMp4Refused;
    AVC_SPS sps{};
    uint32_t byteIndex = 1, bitIndex = 0;
    bool parsed = readSeqInfo(unit, length, &byteIndex, &bitIndex, &sps) == 100;
    info->width = parsed ? sps.width : 0;
    info->height = parsed ? sps.height : 0;
    c.profileIndication = static_cast<uint8_t>(sps.profile_idc);
    c.profileCompatibility = static_cast<uint8_t>(sps.constraint_flags);
    c.levelIndication = static_cast<uint8_t>(sps.level_idc);
    c.reserved1 = 0x3F;
    c.reserved2 = 7;
    c.nalLengthSizeMinusOne = 1;
    SkmVisualEntry& entry = info->boxRecord->video.avc1;
    entry.width = static_cast<uint16_t>(info->width);
    entry.height = static_cast<uint16_t>(info->height);
    return AddParamSet(&c.sps, &c.spsCount, 31, unit, length) ? kMp4Ok : kMp4Refused;
}

uint32_t RateIndex(uint32_t rate) {
    for (uint32_t i = 0; i < 12; ++i)
        if (kAacRates[i] == rate) return i;
    return 12;
}

// The AudioSpecificConfig of the first ADTS header: 2 bytes, or 5 with the SBR extension
// when the private bit is set. false for a sample-rate index outside the table.
bool BuildAudioConfig(MP4FileInfo* info, const unsigned char* header) {
    uint32_t rate = 0, channels = 0, privateBit = 0, homeBit = 0;
    DRS_ReadADTSHeader(header, &rate, &channels, &privateBit, &homeBit);
    uint32_t index = RateIndex(rate);
    if (index >= 12) return false;
    unsigned char config[5] = {};
    uint32_t byteIndex = 0, bitIndex = 0;
    mem_write_int(config, 2, 5, &byteIndex, &bitIndex);
    mem_write_int(config, index, 4, &byteIndex, &bitIndex);
    mem_write_int(config, channels, 4, &byteIndex, &bitIndex);
    mem_write_int(config, 0, 3, &byteIndex, &bitIndex);
    if (privateBit) {
        uint32_t extension = homeBit ? RateIndex(rate * 2) : index;
        if (extension >= 12) extension = index;
        mem_write_int(config, 0x2B7, 11, &byteIndex, &bitIndex);
        mem_write_int(config, 5, 5, &byteIndex, &bitIndex);
        mem_write_int(config, 1, 1, &byteIndex, &bitIndex);
        mem_write_int(config, extension, 4, &byteIndex, &bitIndex);
        mem_write_int(config, 0, 3, &byteIndex, &bitIndex);
    }
    SkmEsds& e = info->boxRecord->audio.mp4a.esds;
    auto* copy = static_cast<uint8_t*>(std::malloc(byteIndex));
    if (!copy) return false;
    std::memcpy(copy, config, byteIndex);
    std::free(e.dsi);
    e.dsi = copy;
    e.dsiLength = byteIndex;
    return true;
}

}  // namespace

int DRS_SKMMixer_Init(MP4FileInfo* info, const char* path, uint32_t bufferSize, int mode, int kind) {
    if (!info || !path || (mode != kMp4ModeFile && mode != kMp4ModeMemory)) return kMp4Refused;
    if (kind < kMp4KindSkm || kind > kMp4Kind3g2) return kMp4Refused;
    info->boxRecord = nullptr;
    info->videoFrameCount = info->audioSampleCount = 0;
    info->seiPending = info->accessUnitOpen = info->writeFailed = 0;
    info->streamBufferOwned = 0;
    if (DRS_InitSkmFile(&info->boxRecord) != kMp4Ok) return kMp4Refused;
    if (DRS_SKMHandler_SetOutputStream(path, bufferSize, &info->stream, mode) != kMp4Ok) {
        std::free(info->boxRecord);
        info->boxRecord = nullptr;
        return kMp4Refused;
    }
    info->stream.fileSize = mode == kMp4ModeFile ? getFileSize(info->stream.file) : bufferSize;
    int rc = DRS_WriteFtypAtom(info, kind);
    if (rc == kMp4Ok && info->cprtNoticeLength) rc = DRS_WriteUdtaAtom(info);
    if (rc != kMp4Ok) {
        DRS_SKMMixer_Finalize(info);
        return kMp4Refused;
    }
    return kMp4Ok;
}

int DRS_SKMMixer_AddVideoFrame(MP4FileInfo* info, const unsigned char* frame, uint32_t length, uint32_t duration,
                               int key) {
    if (!info) return kMp4Refused;
    if (info->videoCodec == Mp4Code("mp4v")) return DRS_SKMMixer_AddMP4VideoFrame(info, frame, length, duration, key);
    if (info->videoCodec == Mp4Code("s263")) return DRS_SKMMixer_AddH263VideoFrame(info, frame, length, duration, key);
    if (info->videoCodec != Mp4Code("avc1")) return 0;
    if (!mp4::Writable(info) || !frame) return kMp4Refused;
    uint32_t before = info->videoFrameCount;
    uint32_t offset = 0;
    int continuation = 0;
    while (offset < length) {
        uint32_t start = 0, size = 0;
        FindAVCStartPos(frame + offset, length - offset, &start, &size);
        if (start == 0) break;
        int rc = DRS_SKMMixer_AddAVCVideoFrame(info, frame + offset + start, size, duration, continuation);
        if (rc != kMp4Ok) return rc;
        continuation = 1;
        offset += start + size;
    }
    // The picture's duration counts once, however many units it took.
    if (info->videoFrameCount != before) GrowDuration(info->boxRecord->video, duration);
    return kMp4Ok;
}

int DRS_SKMMixer_AddMP4VideoFrame(MP4FileInfo* info, const unsigned char* frame, uint32_t length, uint32_t duration,
                                  int key) {
    if (!mp4::Writable(info) || !frame) return kMp4Refused;
    uint32_t header = static_cast<uint32_t>(GetMP4VHeader(frame, static_cast<int>(length)));
    if (info->videoFrameCount == 0) {
        FillTemplate(info, true);
        SkmEsds& e = info->boxRecord->video.mp4v.esds;
        if (!e.dsi && header) {
            e.dsi = static_cast<uint8_t*>(std::malloc(header));
            if (!e.dsi) return kMp4Refused;
            std::memcpy(e.dsi, frame, header);
            e.dsiLength = header;
        }
    }
    const unsigned char* payload = frame + header;
    uint32_t payloadLength = length - header;
    int rc = AddSample(info, true, payload, payloadLength, duration, key == 1);
    // Kept, but reported: standard output is the host's, not the library's.
    if (rc == kMp4Ok && (payloadLength < 4 || payload[3] != 0xB6))
        __android_log_print(ANDROID_LOG_WARN, "[KRV]", "wrong frame: sample %u has no VOP start code",
                            static_cast<unsigned>(info->videoFrameCount - 1));
    return rc;
}

int DRS_SKMMixer_AddH263VideoFrame(MP4FileInfo* info, const unsigned char* frame, uint32_t length, uint32_t duration,
                                   int) {
    if (!mp4::Writable(info) || !frame || length < 5) return kMp4Refused;
    FillTemplate(info, true);
    return AddSample(info, true, frame, length, duration, (frame[4] & 0x02) == 0);
}

int DRS_SKMMixer_AddAVCVideoFrame(MP4FileInfo* info, const unsigned char* unit, uint32_t length, uint32_t duration,
                                  int continuation) {
    if (!mp4::Writable(info) || !unit || length == 0 || length > 0xFFFF) return kMp4Refused;
    skm_file* rec = info->boxRecord;
    SkmTrack& t = rec->video;
    uint32_t type = unit[0] & 0x1F;
    if (!continuation) info->accessUnitOpen = 0;
    if (type == 7 || type == 8) {
        FillTemplate(info, true);
        return ParameterSet(info, unit, length, type);
    }
    if (type < 1 || type > 6) return kMp4Ok;
    FillTemplate(info, true);
    if (!Fits(info, 10ull + length)) return kMp4Refused;

    bool slice = type <= 5;
    // Units after the first slice of a picture, and a slice after its SEI, join the sample.
    bool joinsCounted = continuation && info->accessUnitOpen;
    bool joinsPending = info->seiPending != 0;
    bool counts = slice && !joinsCounted;
    if (!joinsCounted && !joinsPending && !ReserveSample(rec, t, type == 5)) return kMp4Refused;
    if (joinsPending && counts &&
        !(mp4::GrowTable(&t.stts.entries, t.stts.entryCount) && mp4::GrowTable(&t.stsc.entries, t.stsc.entryCount) &&
          (type != 5 || mp4::GrowTable(&t.stss.samples, t.stss.entryCount))))
        return kMp4Refused;

    uint32_t added = length + 2;
    if (joinsCounted) {
        GrowMediaBox(info, added);
        t.stsz.sizes[t.stsz.sampleCount - 1] += added;
    } else if (joinsPending) {
        GrowMediaBox(info, added);
        t.stsz.sizes[t.stsz.sampleCount] += added;
    } else {
        PlaceInMediaBox(info, added);
        AddChunk(t, mp4::WritePos(info));
        t.stsz.sizes[t.stsz.sampleCount] = added;
    }
    if (counts) {
        AddTimeStep(t, duration);
        if (type == 5) t.stss.samples[t.stss.entryCount++] = info->videoFrameCount + 1;
        AddChunkEntry(t);
        ++t.stsz.sampleCount;
        ++info->videoFrameCount;
        info->seiPending = 0;
        info->accessUnitOpen = 1;
    } else if (!slice && !joinsCounted) {
        info->seiPending = 1;
    }
    if (t.stsz.sampleCount) UpdatePeak(info, true, t.stsz.sizes[t.stsz.sampleCount - 1]);
    mp4::Out o(info, 1);
    o.U16(length);
    o.Bytes(unit, length);
    return info->writeFailed ? kMp4Refused : kMp4Ok;
}

int DRS_SKMMixer_AddAudioSample(MP4FileInfo* info, const unsigned char* frame, uint32_t length, uint32_t duration) {
    if (!mp4::Writable(info) || !frame) return kMp4Refused;
    bool aac = info->audioCodec == Mp4Code("mp4a");
    if (aac && length < 7) return kMp4Refused;
    if (info->audioSampleCount == 0) {
        if (FillTemplate(info, false) != kMp4Ok) return kMp4Refused;
        if (aac && !info->boxRecord->audio.mp4a.esds.dsi && !BuildAudioConfig(info, frame)) return kMp4Refused;
    }
    uint32_t header = aac ? static_cast<uint32_t>(GetAACHeader(frame, static_cast<int>(length))) : 0;
    return AddSample(info, false, frame + header, length - header, duration, true);
}

int DRS_ReadADTSHeader(const unsigned char* header, uint32_t* sampleRate, uint32_t* channels, uint32_t* privateBit,
                       uint32_t* homeBit) {
    uint32_t byteIndex = 0, bitIndex = 0;
    mem_read_int(header, &byteIndex, &bitIndex, 12 + 1 + 2 + 1 + 2);  // sync, ID, layer, protection, profile
    uint32_t index = mem_read_int(header, &byteIndex, &bitIndex, 4);
    *sampleRate = index < 12 ? kAacRates[index] : 0;
    *privateBit = mem_read_int(header, &byteIndex, &bitIndex, 1);
    *channels = mem_read_int(header, &byteIndex, &bitIndex, 3);
    mem_read_int(header, &byteIndex, &bitIndex, 1);  // copy
    *homeBit = mem_read_int(header, &byteIndex, &bitIndex, 1);
    return kMp4Ok;
}

int DRS_ParseMP4VVOPHdr(const unsigned char* vop, uint32_t length) {
    if (!vop) return 0;
    uint64_t bits = static_cast<uint64_t>(length) * 8, pos = 0;
    auto bit = [&]() -> int {
        if (pos >= bits) return -1;
        int b = (vop[pos >> 3] >> (7 - (pos & 7))) & 1;
        ++pos;
        return b;
    };
    pos = 32 + 2;  // start code, coding type
    int b;
    while ((b = bit()) == 1) {
    }
    pos += 1 + 7 + 1;  // marker, time increment, marker
    b = bit();
    return b < 0 ? 0 : b;
}

int DRS_SKMHandler_FinalizeOutputStream(BSFile* stream) {
    int rc = kMp4Ok;
    if (stream->file) {
        if (stream->mode == kBSFileModeFile && stream->bufPos) {
            std::fseek(stream->file, stream->bufferOffset, SEEK_SET);
            if (std::fwrite(stream->buffer, 1, stream->bufPos, stream->file) != stream->bufPos) rc = kMp4Refused;
        } else if (stream->mode == kBSFileModeMemory && stream->bufferOffset) {
            // A memory output reaches its file here, unless it spilled into it already.
            std::rewind(stream->file);
            if (std::fwrite(stream->buffer, 1, stream->bufferOffset, stream->file) != stream->bufferOffset)
                rc = kMp4Refused;
        }
        if (std::fclose(stream->file) != 0) rc = kMp4Refused;
    }
    std::free(stream->buffer);
    std::memset(stream, 0, sizeof *stream);
    stream->bitPos = 8;
    return rc;
}

int DRS_SKMMixer_Finalize(MP4FileInfo* info) {
    if (!info) return kMp4Refused;
    bool failed = info->writeFailed;
    // The notice belongs to the caller (often a source record); only the box record's copy goes.
    mp4::FreeBoxRecord(info);
    if (DRS_SKMHandler_FinalizeOutputStream(&info->stream) != kMp4Ok) failed = true;
    info->writeFailed = 0;
    return failed ? kMp4Refused : kMp4Ok;
}

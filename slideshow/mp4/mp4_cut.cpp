// Tools over the sample adders: the audio track of an open file copied into an output up
// to an end time (one media data box, one chunk), and MPEG-4 video and ADTS streams cut
// into frames that take the durations of a source file's track.
#include <mp4/mp4_writer.h>

#include <cstdlib>
#include <cstring>

#include "internal.h"
#include "writer_internal.h"

namespace {

// A copy buffer that grows to the largest frame it must hold.
class CopyBuffer {
public:
    explicit CopyBuffer(uint32_t size) : bytes_(static_cast<unsigned char*>(std::calloc(size, 1))), size_(size) {}
    ~CopyBuffer() { std::free(bytes_); }
    CopyBuffer(const CopyBuffer&) = delete;
    CopyBuffer& operator=(const CopyBuffer&) = delete;

    // Returns room for at least size bytes, or null when the first allocation or the growth
    // failed. Growing may move the block, so a pointer from an earlier call must not be used after
    // a later one. A failed realloc leaves the old block in bytes_, which the destructor still
    // frees.
    unsigned char* Hold(uint64_t size) {
        if (!bytes_) return nullptr;
        if (size > size_) {
            // size_ has 32 bits, so a larger request is turned down before the cast could shorten
            // it.
            if (size > UINT32_MAX) return nullptr;
            auto* grown = static_cast<unsigned char*>(std::realloc(bytes_, size));
            if (!grown) return nullptr;
            bytes_ = grown;
            size_ = static_cast<uint32_t>(size);
        }
        return bytes_;
    }

private:
    unsigned char* bytes_;
    uint32_t size_;
};

// Null stands for an empty input as well as for a failed allocation; CopyTrackBoxes looks at its
// source again to tell the two apart. The caller owns the copy.
uint8_t* CopyOf(const uint8_t* bytes, uint32_t length) {
    if (!bytes || !length) return nullptr;
    auto* copy = static_cast<uint8_t*>(std::malloc(length));
    if (copy) std::memcpy(copy, bytes, length);
    return copy;
}

// The boxes of the source's audio track that the copy takes over as they are.
bool CopyTrackBoxes(const SkmTrack& from, SkmTrack& to) {
    to.tkhd = from.tkhd;
    to.mdhd = from.mdhd;
    to.hdlr.handlerType = from.hdlr.handlerType;
    std::memcpy(to.hdlr.name, from.hdlr.name, 4);
    to.smhd = from.smhd;
    to.dinf = from.dinf;
    to.dref = from.dref;
    // Only version and flags are taken from the table boxes. Copying the whole structs would make
    // both files own the same tables.
    to.stts.version = from.stts.version, to.stts.flags = from.stts.flags;
    to.stsd.version = from.stsd.version, to.stsd.flags = from.stsd.flags;
    to.stsz.version = from.stsz.version, to.stsz.flags = from.stsz.flags;
    to.stsc.version = from.stsc.version, to.stsc.flags = from.stsc.flags;
    to.stco.version = from.stco.version, to.stco.flags = from.stco.flags;
    // The entries other than mp4a are plain records; mp4a owns its decoder bytes.
    to.samr = from.samr;
    to.sevc = from.sevc;
    to.sqcp = from.sqcp;
    uint8_t* dsi = CopyOf(from.mp4a.esds.dsi, from.mp4a.esds.dsiLength);
    // Leaves before to.mp4a is touched, so the output's record still owns the decoder bytes it
    // had.
    if (from.mp4a.esds.dsi && from.mp4a.esds.dsiLength && !dsi) return false;
    std::free(to.mp4a.esds.dsi);
    // The assignment also copies the source's dsi pointer. The next line puts the private copy in
    // its place, otherwise both records would free one block.
    to.mp4a = from.mp4a;
    to.mp4a.esds.dsi = dsi;
    if (!dsi) to.mp4a.esds.dsiLength = 0;
    return true;
}

}  // namespace

// Both files must name the same audio codec, and the output must have no audio samples yet.
// Failures found while the tables are being built return before the output's audio track is
// changed; a later one can leave it partly filled.
int DRS_SKMMixer_CopyAudioSample(MP4FileInfo* source, MP4FileInfo* output, uint32_t endMs) {
    if (!source || !source->boxRecord || !mp4::Writable(output)) return kMp4Refused;
    const SkmTrack& from = source->boxRecord->audio;
    SkmTrack& to = output->boxRecord->audio;
    if (!source->audioCodec || source->audioCodec != output->audioCodec || !from.stts.entries || !from.stsz.sizes)
        return kMp4Refused;
    // The copied tables replace the output's: samples added before would lose their entries.
    if (output->audioSampleCount || to.stsz.sampleCount) return kMp4Refused;

    // How many samples end by endMs, never more than the size table holds.
    uint64_t timescale = from.mdhd.timescale;
    // The end time in media units, computed in 64 bits: 2500 ms at a timescale of 8000 gives
    // 20000.
    uint64_t endUnits = static_cast<uint64_t>(endMs) * timescale / 1000;
    uint64_t elapsed = 0;
    uint32_t entries = 0;
    uint64_t samples = 0;
    // Cutting can only shorten the run list, so the source's entry count is room enough.
    auto* stts = mp4::NewTable<SkmSttsEntry>(from.stts.entryCount);
    if (!stts) return kMp4Refused;
    for (uint32_t i = 0; i < from.stts.entryCount && samples < from.stsz.sampleCount; ++i) {
        SkmSttsEntry e = from.stts.entries[i];
        uint64_t span = static_cast<uint64_t>(e.sampleCount) * e.sampleDelta;
        // The run that reaches endMs is cut to its whole samples. With a timescale of 8000, endMs
        // 1000 and a run of 100 samples of 160 units, the run ends at 2000 ms, so 8000 / 160 = 50
        // samples stay. Elapsed cannot pass endUnits here, because an earlier run reaching endMs
        // would have ended the loop. A zero timescale cuts nothing by time.
        bool last = timescale && (elapsed + span) * 1000 / timescale >= endMs;
        if (last) e.sampleCount = e.sampleDelta ? static_cast<uint32_t>((endUnits - elapsed) / e.sampleDelta) : 0;
        // The time table may promise more samples than there are sizes; the surplus is dropped so
        // that the size loop below stays inside its table.
        if (e.sampleCount > from.stsz.sampleCount - samples)
            e.sampleCount = static_cast<uint32_t>(from.stsz.sampleCount - samples);
        if (e.sampleCount) stts[entries++] = e;
        samples += e.sampleCount;
        elapsed += static_cast<uint64_t>(e.sampleCount) * e.sampleDelta;
        if (last) break;
    }
    uint32_t n = static_cast<uint32_t>(samples);
    auto* sizes = mp4::NewTable<uint32_t>(n);
    auto* stsc = mp4::NewTable<SkmStscEntry>(1);
    auto* stco = mp4::NewTable<uint32_t>(1);
    CopyBuffer buffer(1024);
    // Memory is requested before the audio track or the stream changes, so running out here needs
    // no undoing beyond these four frees.
    if (!sizes || !stsc || !stco || !buffer.Hold(1) || !mp4::GrowTable(&output->boxRecord->mdat.entries, 0)) {
        std::free(stts), std::free(sizes), std::free(stsc), std::free(stco);
        return kMp4Refused;
    }
    uint64_t total = 0;
    for (uint32_t i = 0; i < n; ++i) total += sizes[i] = from.stsz.sizes[i];
    // Chunk offsets and box sizes are 32-bit fields. The 8 is the media data box's own size and
    // type.
    if (mp4::WritePos(output) + 8 + total > UINT32_MAX) {
        std::free(stts), std::free(sizes), std::free(stsc), std::free(stco);
        return kMp4Refused;
    }

    // The templates must come first: they set box types and entry counts that CopyTrackBoxes
    // leaves alone, and run afterwards they would overwrite the headers and durations copied from
    // the source.
    writeAudioTrkHdrInfo(output);
    if (!CopyTrackBoxes(from, to)) {
        std::free(stts), std::free(sizes), std::free(stsc), std::free(stco);
        return kMp4Refused;
    }
    // The track lasts as long as the samples copied, not as the whole source track.
    to.mdhd.duration = static_cast<uint32_t>(elapsed);
    to.tkhd.duration = to.mdhd.duration;
    // The old tables go only now, when the new ones are complete and nothing before the hand-over
    // can fail. From here the track owns the four new blocks.
    std::free(to.stts.entries), std::free(to.stsz.sizes), std::free(to.stsc.entries), std::free(to.stco.offsets);
    to.stts.entries = stts, to.stts.entryCount = entries;
    to.stsz.sizes = sizes, to.stsz.sampleCount = n, to.stsz.sampleSize = 0;
    // One run describes the single chunk: starting at chunk 1, n samples in each chunk, sample
    // description 1.
    stsc[0] = {1, n, 1};
    to.stsc.entries = stsc, to.stsc.entryCount = n ? 1 : 0;
    uint32_t boxAt = mp4::WritePos(output);
    // The chunk begins after the 8-byte box header, so a box at 1000 puts the first sample at
    // 1008.
    stco[0] = boxAt + 8;
    to.stco.offsets = stco, to.stco.entryCount = n ? 1 : 0;
    // With no sample inside the time limit no media data box is written, and
    // DRS_SKMMixer_WriteHeader leaves out a track whose sample count is 0.
    if (n == 0) return kMp4Ok;

    SkmMdatList& list = output->boxRecord->mdat;
    if (list.count == 0xFFFF) list.count = 0;
    mp4::GrowTable(&list.entries, list.count);
    list.entries[list.count++] = {static_cast<uint32_t>(8 + total), Mp4Code("mdat"), boxAt};
    mp4::Out o(output, 1);
    // Holds the place of the size, which is filled in after the samples.
    o.U32(0);
    o.U32(Mp4Code("mdat"));
    for (uint32_t i = 0; i < n && !output->writeFailed; ++i) {
        uint32_t offset = 0;
        DRS_SKMHandler_GetAudioSamplePosInFile(source, i, &offset);
        unsigned char* bytes = buffer.Hold(sizes[i]);
        // An offset still at 0 counts as a sample without a position. The end is added up in 64
        // bits, since a 32-bit sum could wrap and pass the file size test.
        if (!bytes || offset == 0 || static_cast<uint64_t>(offset) + sizes[i] > source->stream.fileSize) {
            output->writeFailed = 1;
            break;
        }
        seekBSFile(&source->stream, static_cast<int32_t>(offset), 0);
        read_data(&source->stream, bytes, sizes[i]);
        o.Bytes(bytes, sizes[i]);
    }
    mp4::RewriteU32(output, boxAt, static_cast<uint32_t>(8 + total));
    return output->writeFailed ? kMp4Refused : kMp4Ok;
}

// Sets last to the final byte of the frame starting at offset, which is the byte before the second
// matching start code. With codes at 0 and 100, last is 99. Bytes ahead of the first code stay
// with its frame, and without a second code the frame runs to the end of the stream.
int DRS_SKMMixer_SearchMP4VFrame(BSFile* stream, uint32_t offset, uint32_t* last, uint32_t* key) {
    *key = 2;
    uint32_t end = stream->fileSize;
    *last = end ? end - 1 : 0;
    seekBSFile(stream, static_cast<int32_t>(offset), 0);
    // A window of the five bytes at p: start code, code, and the byte with the two bits.
    uint8_t w[5] = {};
    uint32_t filled = 0;
    bool first = false;
    // p has 64 bits so that p + 5 cannot wrap near the top of the 32-bit range.
    for (uint64_t p = offset; p + 5 <= end; ++p) {
        if (filled == 0) {
            for (int i = 0; i < 5; ++i) w[i] = static_cast<uint8_t>(read_u8(stream));
            filled = 5;
        } else {
            // Sliding by one byte and reading one keeps the window in step with p without another
            // seek.
            std::memmove(w, w + 1, 4);
            w[4] = static_cast<uint8_t>(read_u8(stream));
        }
        if (w[0] == 0 && w[1] == 0 && w[2] == 1 && (w[3] == 0xB6 || w[3] == 0xB3)) {
            if (first) {
                *last = static_cast<uint32_t>(p - 1);
                return kMp4Ok;
            }
            first = true;
            *key = (w[4] >> 6) == 0 ? 1 : 2;
        }
    }
    return kMp4Ok;
}

// Reads the frame length from the ADTS header at offset. That length counts the header too, so a
// frame of 371 bytes at 1000 ends at 1370.
int DRS_SKMMixer_SearchAACSample(BSFile* stream, uint32_t offset, uint32_t* last) {
    seekBSFile(stream, static_cast<int32_t>(offset), 0);
    unsigned char header[7] = {};
    read_data(stream, header, 7);
    uint32_t byteIndex = 0, bitIndex = 0;
    // Steps over the 30 bits ahead of the 13-bit frame length; the call moves both indexes on for
    // the next read.
    mem_read_int(header, &byteIndex, &bitIndex, 30);
    uint32_t length = mem_read_int(header, &byteIndex, &bitIndex, 13);
    // A frame shorter than its header would never move the cut on.
    if (length < 7) length = 7;
    *last = offset + length - 1;
    return kMp4Ok;
}

namespace {

// Cuts the stream with search and adds each frame; the first adder refusal ends the cut.
template <class Search, class Add>
int CutStream(BSFile* stream, uint32_t initial, Search search, Add add) {
    CopyBuffer buffer(initial);
    // Cutting starts at the stream's present position, so the caller decides where the first frame
    // lies.
    uint32_t offset = BSFilePosition(stream);
    for (uint32_t i = 0; offset < stream->fileSize; ++i) {
        uint32_t last = 0, key = 2;
        search(offset, &last, &key);
        // A cut ending before its start would make the size below wrap and the loop stand still.
        if (last < offset) break;
        // A last frame whose header claims more than the stream holds is shortened to what is
        // there.
        if (last >= stream->fileSize) last = stream->fileSize - 1;
        uint32_t size = last - offset + 1;
        unsigned char* bytes = buffer.Hold(size);
        if (!bytes) return kMp4Refused;
        // The search has moved the read position, so the frame is read from its start again.
        seekBSFile(stream, static_cast<int32_t>(offset), 0);
        uint32_t got = read_data(stream, bytes, size);
        if (got < size) size = got;
        int rc = add(i, bytes, size, key);
        if (rc != kMp4Ok) return rc;
        offset = last + 1;
    }
    return kMp4Ok;
}

}  // namespace

// Source supplies durations only: frame i of the stream takes the duration of the source's video
// frame i. Frames added before a refusal remain in the output.
int DRS_SKMMixer_AddVideoFrameFromBitstream(MP4FileInfo* source, MP4FileInfo* output, BSFile* stream) {
    if (!source || !output || !stream) return kMp4Refused;
    return CutStream(
        stream, 2048,
        [&](uint32_t offset, uint32_t* last, uint32_t* key) { DRS_SKMMixer_SearchMP4VFrame(stream, offset, last, key); },
        [&](uint32_t i, const unsigned char* bytes, uint32_t size, uint32_t key) {
            return DRS_SKMMixer_AddVideoFrame(output, bytes, size, DRS_SKMHandler_GetVideoFrameDuration(source, i),
                                              static_cast<int>(key));
        });
}

int DRS_SKMMixer_AddAudioSampleFromBitstream(MP4FileInfo* source, MP4FileInfo* output, BSFile* stream) {
    if (!source || !output || !stream) return kMp4Refused;
    return CutStream(
        stream, 512, [&](uint32_t offset, uint32_t* last, uint32_t*) { DRS_SKMMixer_SearchAACSample(stream, offset, last); },
        [&](uint32_t i, const unsigned char* bytes, uint32_t size, uint32_t) {
            // The bytes handed on still begin with the ADTS header, because the cut covers the
            // whole frame.
            return DRS_SKMMixer_AddAudioSample(output, bytes, size, DRS_SKMHandler_GetAudioSampleDuration(source, i));
        });
}

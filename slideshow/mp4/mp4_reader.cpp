// The movie-file reader: opens a file by path or bytes in memory, scans its boxes into the
// box record (containers are slid over byte by byte for their known children, media data
// is skipped by its size), derives the track summary and parses the MPEG-4 VOL header.
// Every count and length taken from the file is checked against its box and the bytes
// left before a table is made; an inconsistent box fails the open.
#include <mp4/mp4_file.h>

#include <android/log.h>

#include <cstdlib>
#include <cstring>

#include "internal.h"

namespace mp4 {

// The one result readers give for a box that contradicts itself. ScanContainer and
// DRS_ReadSKMHeader hand it up unchanged, so a single damaged box ends the whole scan and the open
// fails.
int Damaged() { return kMp4Refused; }

// Absolute seek that clamps instead of failing: a target past the data lands on its end, where the
// scan loops stop by themselves. Sizes taken from the file can therefore be added to a position
// and passed in directly.
void SeekTo(BSFile* bs, uint64_t target) {
    if (target > bs->fileSize) target = bs->fileSize;
    if (bs->mode == kBSFileModeMemory) {
        bs->bufPos = static_cast<uint32_t>(target < bs->bufCount ? target : bs->bufCount);
        // 8 means no bit of the current byte has been used yet, so a half-read bit field before
        // the seek cannot leak into the next read.
        bs->bitPos = 8;
    } else if (bs->mode == kBSFileModeFile) {
        seekBSFile(bs, static_cast<int32_t>(static_cast<uint32_t>(target)), 0);
        bs->bitPos = 8;
    }
}

// Bytes that may still be read before the box or the file ends, whichever comes first. In a
// 400-byte file, a box claiming to end at 500 has 20 bytes left at position 380. A position at or
// past the limit gives 0 and not a wrapped subtraction.
uint64_t BytesLeft(const BSFile* bs, uint64_t end) {
    uint64_t limit = end < bs->fileSize ? end : bs->fileSize;
    uint64_t pos = BSFilePosition(bs);
    return pos < limit ? limit - pos : 0;
}

// Offset of the first 00 00 01 xx whose last byte is one of codes, or -1. The earliest position
// wins, whatever the order of codes. Fewer than 4 bytes never enter the loop, so a null pointer
// with a count of 0 is accepted; DRS_ParseMP4VHdr relies on that.
int64_t FindStartCode(const unsigned char* bytes, uint64_t count, const uint8_t* codes, int codeCount) {
    for (uint64_t i = 0; i + 4 <= count; ++i) {
        if (bytes[i] != 0 || bytes[i + 1] != 0 || bytes[i + 2] != 1) continue;
        for (int c = 0; c < codeCount; ++c)
            if (bytes[i + 3] == codes[c]) return static_cast<int64_t>(i);
    }
    return -1;
}

}  // namespace mp4

using mp4::BytesLeft;
using mp4::Damaged;
using mp4::SeekTo;

namespace {

// 600 x 1024 bytes: a smaller buffer request in file mode is raised to this, a larger one is kept.
constexpr uint32_t kFileModeMinBuffer = 614400;

BSFile* Stream(MP4FileInfo* info) { return &info->stream; }
uint32_t Pos(MP4FileInfo* info) { return BSFilePosition(&info->stream); }

// Size and type at the stream's position; end is where the box says it stops.
struct BoxSpan {
    uint32_t start;
    // 64 bits wide because start + size can pass 32 bits: 0xFFFFFFF0 + 0x20 would wrap to 0x10 and
    // make the box look finished before it began.
    uint64_t end;
};

// Leaves the stream 8 bytes past the box's start. The size is stored as read, with no check:
// callers that need a minimum or a real end must test it themselves.
BoxSpan ReadBoxHeader(BSFile* bs, SkmBox* box) {
    BoxSpan span;
    span.start = BSFilePosition(bs);
    box->size = read_u32(bs);
    box->type = read_u32(bs);
    span.end = static_cast<uint64_t>(span.start) + box->size;
    return span;
}

// As ReadBoxHeader, plus one version byte and 24 flag bits, so the body starts 12 bytes in. The
// constants 32 and 14 in ReadHdlr and DRS_ReadCprtAtom include those 12.
BoxSpan ReadFullHeader(BSFile* bs, SkmFullBox* box) {
    BoxSpan span;
    span.start = BSFilePosition(bs);
    box->size = read_u32(bs);
    box->type = read_u32(bs);
    box->version = static_cast<uint8_t>(read_u8(bs));
    box->flags = read_u24(bs);
    span.end = static_cast<uint64_t>(span.start) + box->size;
    return span;
}

// A 32- or 64-bit time by the box version (version 1 keeps the low 32 bits).
uint32_t ReadTime(BSFile* bs, uint8_t version) { return version == 1 ? read_u64(bs) : read_u32(bs); }

// A new table of count entries of entryBytes each, all of which must lie in the box.
// Returns false (nothing allocated) when they do not, or when memory runs out.
template <class T>
bool MakeTable(BSFile* bs, uint64_t end, uint64_t count, uint32_t entryBytes, T** table) {
    // A box met twice replaces its earlier table and does not leak it. The first time the pointer
    // is null, because the record was allocated zeroed.
    std::free(*table);
    *table = nullptr;
    // The product is taken in 64 bits, so a count of 0xFFFFFFFF with 12-byte entries cannot wrap
    // into a small number and slip through. The entry size is the one in the file, not sizeof(T).
    if (count * entryBytes > BytesLeft(bs, end)) return false;
    // An empty table is a success with a null pointer; users must go by the count or test the
    // pointer.
    if (count == 0) return true;
    *table = static_cast<T*>(std::calloc(count, sizeof(T)));
    return *table != nullptr;
}

// Copies length bytes of the box into a new allocation; false when they leave the box.
bool CopyBytes(BSFile* bs, uint64_t end, uint32_t length, uint8_t** out) {
    // Frees what an earlier box of the same kind left, as MakeTable does, so the caller's pointer
    // must be null or an owned allocation.
    std::free(*out);
    *out = nullptr;
    // Checked before the allocation: an announced length cannot ask for more memory than the file
    // has bytes left.
    if (length > BytesLeft(bs, end)) return false;
    if (length == 0) return true;
    *out = static_cast<uint8_t*>(std::malloc(length));
    if (!*out) return false;
    read_data(bs, *out, length);
    return true;
}

// One child of a container: its code and its reader.
struct Child {
    uint32_t type;
    // Called with the stream on the child's size word. kMp4Ok lets the scan go on from wherever
    // the reader stopped; any other result ends it.
    int (*read)(MP4FileInfo*);
};

// Reads the container's header, then slides over its bytes one at a time, handing each
// known child to its reader; the scan goes on wherever the child stopped.
template <size_t N>
int ScanContainer(MP4FileInfo* info, SkmBox* box, const Child (&children)[N]) {
    BSFile* bs = Stream(info);
    BoxSpan span = ReadBoxHeader(bs, box);
    // A container must at least cover its own header. The special sizes 0 and 1 are therefore
    // refused here, while DRS_ReadSKMHeader does interpret them for media data.
    if (box->size < 8) return Damaged();
    // The lower bound stops the loop should a child leave the stream before this container. A
    // child may also stop past the container's end; then this loop finishes and the outer scan
    // goes on from there.
    while (static_cast<uint64_t>(Pos(info)) + 4 < bs->fileSize && Pos(info) >= span.start &&
           Pos(info) < span.end) {
        uint32_t code = read_u32(bs);
        const Child* found = nullptr;
        for (const Child& c : children)
            if (c.type == code) found = &c;
        if (found) {
            // The match consumed the type word, and the size word lies before it: with a child at
            // 100 the type is at 104, the stream stands at 108, and going back 8 puts the reader
            // on 100.
            seekBSFile(bs, -8, 1);
            int rc = found->read(info);
            if (rc != kMp4Ok) return rc;
        } else {
            // Four bytes read and three given back make one step forward. The first word tested is
            // the first child's size, so four such steps bring the scan to that child's type.
            // Unknown boxes are crossed the same way, contents included.
            seekBSFile(bs, -3, 1);
        }
    }
    return kMp4Ok;
}

// Both helpers need info->boxRecord to exist, so DRS_InitGlobalVariables has to run before any box
// reader.
SkmTrack& Video(MP4FileInfo* info) { return info->boxRecord->video; }
SkmTrack& Audio(MP4FileInfo* info) { return info->boxRecord->audio; }

// ---- boxes shared by both tracks ----

int ReadTkhd(MP4FileInfo* info, SkmTkhd* b) {
    BSFile* bs = Stream(info);
    ReadFullHeader(bs, b);
    // Versions 0 and 1 differ only in the width of their times. For a higher version these fields
    // keep what the record held, and reading goes on with the common fields.
    if (b->version <= 1) {
        b->creationTime = ReadTime(bs, b->version);
        b->modificationTime = ReadTime(bs, b->version);
        b->trackId = read_u32(bs);
        b->reserved = read_u32(bs);
        b->duration = ReadTime(bs, b->version);
    }
    for (uint32_t& r : b->reserved2) r = read_u32(bs);
    b->layerAndGroup = read_u32(bs);
    b->volume = static_cast<uint16_t>(read_u16(bs));
    b->reserved3 = static_cast<uint16_t>(read_u16(bs));
    for (uint32_t& m : b->matrix) m = read_u32(bs);
    // The format stores track width and height as 16.16 fixed point and they are kept that way:
    // 1920 pixels read as 0x07800000. The summary takes its pixel sizes from the sample entry
    // instead.
    b->width = read_u32(bs);
    b->height = read_u32(bs);
    return kMp4Ok;
}

int ReadMdhd(MP4FileInfo* info, SkmMdhd* b) {
    BSFile* bs = Stream(info);
    ReadFullHeader(bs, b);
    if (b->version <= 1) {
        b->creationTime = ReadTime(bs, b->version);
        b->modificationTime = ReadTime(bs, b->version);
        b->timescale = read_u32(bs);
        b->duration = ReadTime(bs, b->version);
    }
    // One pad bit and three 5-bit letters fill exactly 16 bits, so the next read is byte-aligned
    // again. Letters stay as numbers counted from 0x60: the word 0x55C4 gives 21, 14, 4, which is
    // "und".
    b->pad = static_cast<uint8_t>(bs_read_int(bs, 1));
    for (uint8_t& l : b->language) l = static_cast<uint8_t>(bs_read_int(bs, 5));
    b->preDefined = static_cast<uint16_t>(read_u16(bs));
    return kMp4Ok;
}

int ReadHdlr(MP4FileInfo* info, SkmHdlr* b) {
    BSFile* bs = Stream(info);
    BoxSpan span = ReadFullHeader(bs, b);
    // 32 bytes are the 12-byte full header, 4 predefined, 4 handler and 12 reserved. Without this
    // test the name length below would wrap for a shorter box.
    if (b->size < 32 || span.end > bs->fileSize) return Damaged();
    b->preDefined = read_u32(bs);
    b->handlerType = read_u32(bs);
    read_data(bs, b->reserved, sizeof b->reserved);
    uint32_t nameLength = b->size - 32;
    // The name is cut to the record's field, and no terminating zero is added to it.
    uint32_t kept = nameLength < sizeof b->name ? nameLength : sizeof b->name;
    read_data(bs, b->name, kept);
    // Steps over the part of the name that was not kept, so the caller's scan does not search
    // those letters for box codes.
    SeekTo(bs, static_cast<uint64_t>(Pos(info)) + (nameLength - kept));
    return kMp4Ok;
}

// Takes the entry count and the header of the first entry only. No table is made, so the count
// says what the file announced and not what is stored; further bytes are left to the enclosing
// scan.
int ReadDref(MP4FileInfo* info, SkmDref* b) {
    BSFile* bs = Stream(info);
    ReadFullHeader(bs, b);
    b->entryCount = read_u32(bs);
    b->entrySize = read_u32(bs);
    b->entryType = read_u32(bs);
    b->entryVersion = static_cast<uint8_t>(read_u8(bs));
    b->entryFlags = read_u24(bs);
    return kMp4Ok;
}

// A full box holding an entry count and that many entries of entryBytes each.
template <class T, class ReadEntry>
int ReadTableBox(MP4FileInfo* info, SkmFullBox* box, uint32_t* count, T** table, uint32_t entryBytes,
                 ReadEntry readEntry) {
    BSFile* bs = Stream(info);
    BoxSpan span = ReadFullHeader(bs, box);
    *count = read_u32(bs);
    // The bytes left are measured after the count word. An stts box of size 32 has 32 - 16 = 16
    // bytes for entries, so a count of 2 passes and a count of 3 is refused.
    if (!MakeTable(bs, span.end, *count, entryBytes, table)) {
        *count = 0;
        // The count is zeroed first so that it agrees with the null table: the record is still
        // walked and released after a failure.
        return Damaged();
    }
    // The check above covers every entry, so the entry readers need no bounds test of their own.
    for (uint32_t i = 0; i < *count; ++i) readEntry(bs, (*table)[i]);
    return kMp4Ok;
}

// Each entry is a run: sampleCount samples in a row that last sampleDelta ticks of the track's
// timescale each.
int ReadStts(MP4FileInfo* info, SkmStts* b) {
    return ReadTableBox(info, b, &b->entryCount, &b->entries, 8, [](BSFile* bs, SkmSttsEntry& e) {
        e.sampleCount = read_u32(bs);
        e.sampleDelta = read_u32(bs);
    });
}

// The entries are numbers of key samples, counted from 1, not indexes into the size table.
int ReadStss(MP4FileInfo* info, SkmStss* b) {
    return ReadTableBox(info, b, &b->entryCount, &b->samples, 4, [](BSFile* bs, uint32_t& e) { e = read_u32(bs); });
}

// An entry holds from firstChunk, counted from 1, until the next entry's firstChunk, so the entry
// count is usually far below the chunk count.
int ReadStsc(MP4FileInfo* info, SkmStsc* b) {
    return ReadTableBox(info, b, &b->entryCount, &b->entries, 12, [](BSFile* bs, SkmStscEntry& e) {
        e.firstChunk = read_u32(bs);
        e.samplesPerChunk = read_u32(bs);
        e.descriptionIndex = read_u32(bs);
    });
}

// Chunk positions are 32-bit and count from the start of the file, not from the start of a media
// data box.
int ReadStco(MP4FileInfo* info, SkmStco* b) {
    return ReadTableBox(info, b, &b->entryCount, &b->offsets, 4, [](BSFile* bs, uint32_t& e) { e = read_u32(bs); });
}

int ReadStsz(MP4FileInfo* info, SkmStsz* b) {
    BSFile* bs = Stream(info);
    BoxSpan span = ReadFullHeader(bs, b);
    b->sampleSize = read_u32(bs);
    b->sampleCount = read_u32(bs);
    bool ok;
    // A common size of 0 means that the box lists one size per sample; otherwise all samples share
    // sampleSize and no list follows.
    if (b->sampleSize == 0) {
        ok = MakeTable(bs, span.end, b->sampleCount, 4, &b->sizes);
    } else {
        // No sizes in the box: the samples themselves must still fit in the file.
        uint64_t total = static_cast<uint64_t>(b->sampleCount) * b->sampleSize;
        // MakeTable is called with a count of 0 merely to free an older table and null the
        // pointer. As sampleSize is at least 1 here, the total also bounds the count: a 1000-byte
        // file can make no more than 1000 entries.
        ok = total <= bs->fileSize && MakeTable(bs, UINT64_MAX, 0, 0, &b->sizes);
        if (ok && b->sampleCount) {
            // The shared size is expanded into a full table, so later code such as BitRate can
            // read sizes[i] without knowing which form the file used.
            b->sizes = static_cast<uint32_t*>(std::calloc(b->sampleCount, sizeof(uint32_t)));
            ok = b->sizes != nullptr;
        }
    }
    if (!ok) {
        b->sampleCount = 0;
        return Damaged();
    }
    // Reads from the stream in the per-sample form only; in the shared form the stream already
    // stands at the end of the box's fields.
    for (uint32_t i = 0; i < b->sampleCount; ++i) b->sizes[i] = b->sampleSize ? b->sampleSize : read_u32(bs);
    return kMp4Ok;
}

// The elementary stream descriptor box: descriptors in their fixed order, tags kept as
// read; every announced length must fit in what is left of the box.
int ReadEsds(MP4FileInfo* info, SkmEsds* e) {
    BSFile* bs = Stream(info);
    BoxSpan span = ReadFullHeader(bs, e);
    e->esTag = static_cast<uint8_t>(read_u8(bs));
    e->esLength = read_descr_len(bs);
    // The length is a plausibility test only. The fields after it are read in their fixed order
    // and never skipped by it.
    if (e->esLength > BytesLeft(bs, span.end)) return Damaged();
    e->esId = static_cast<uint16_t>(read_u16(bs));
    // 1 + 1 + 1 + 5 bits make one whole byte, which keeps the byte-wide reads after it aligned;
    // the 6 + 1 + 1 bits after objectType do the same.
    e->streamDependence = static_cast<uint8_t>(bs_read_int(bs, 1));
    e->urlFlag = static_cast<uint8_t>(bs_read_int(bs, 1));
    e->ocrStream = static_cast<uint8_t>(bs_read_int(bs, 1));
    e->streamPriority = static_cast<uint8_t>(bs_read_int(bs, 5));
    e->dcTag = static_cast<uint8_t>(read_u8(bs));
    e->dcLength = read_descr_len(bs);
    if (e->dcLength > BytesLeft(bs, span.end)) return Damaged();
    e->objectType = static_cast<uint8_t>(read_u8(bs));
    e->streamType = static_cast<uint8_t>(bs_read_int(bs, 6));
    e->upStream = static_cast<uint8_t>(bs_read_int(bs, 1));
    e->reserved = static_cast<uint8_t>(bs_read_int(bs, 1));
    e->bufferSize = read_u24(bs);
    e->maxBitRate = read_u32(bs);
    e->avgBitRate = read_u32(bs);
    e->dsiTag = static_cast<uint8_t>(read_u8(bs));
    e->dsiLength = read_descr_len(bs);
    // The decoder configuration gets its own allocation, owned by the box record. AacSampleRate,
    // AacChannels and DRS_ParseMP4VHdr read it after the scan. On failure the length is cleared to
    // match the null pointer.
    if (!CopyBytes(bs, span.end, e->dsiLength, &e->dsi)) {
        e->dsiLength = 0;
        return Damaged();
    }
    e->slTag = static_cast<uint8_t>(read_u8(bs));
    e->slLength = read_descr_len(bs);
    e->slPredefined = static_cast<uint8_t>(read_u8(bs));
    return kMp4Ok;
}

// Expects the entry's size and type to be consumed already and stops just before the codec's own
// box (esds, d263 or avcC), which the caller must read next.
void ReadVisualEntry(BSFile* bs, SkmVisualEntry* v) {
    read_data(bs, v->reserved, sizeof v->reserved);
    v->dataReferenceIndex = static_cast<uint16_t>(read_u16(bs));
    v->preDefinedReserved = read_u32(bs);
    for (uint32_t& p : v->preDefined) p = read_u32(bs);
    v->width = static_cast<uint16_t>(read_u16(bs));
    v->height = static_cast<uint16_t>(read_u16(bs));
    v->horizResolution = read_u32(bs);
    v->vertResolution = read_u32(bs);
    v->reserved2 = read_u32(bs);
    v->frameCount = static_cast<uint16_t>(read_u16(bs));
    read_data(bs, v->compressorName, sizeof v->compressorName);
    v->depth = static_cast<uint16_t>(read_u16(bs));
    v->preDefined2 = static_cast<uint16_t>(read_u16(bs));
}

// The counterpart for sound entries, also starting after size and type. The upper half of the
// first reserved word is where QuickTime puts its version, and ReadStsd tests it there.
void ReadAudioEntry(BSFile* bs, SkmAudioEntry* a) {
    read_data(bs, a->reserved, sizeof a->reserved);
    a->dataReferenceIndex = static_cast<uint16_t>(read_u16(bs));
    for (uint32_t& r : a->reserved2) r = read_u32(bs);
    a->channelCount = static_cast<uint16_t>(read_u16(bs));
    a->sampleSize = static_cast<uint16_t>(read_u16(bs));
    a->preDefinedReserved = read_u32(bs);
    // The entry's rate is 16.16 fixed point, split here into its two halves. The summary does not
    // use it: AAC takes the rate from the decoder configuration, the speech codecs a fixed one.
    a->sampleRateInteger = static_cast<uint16_t>(read_u16(bs));
    a->sampleRateFraction = static_cast<uint16_t>(read_u16(bs));
}

// Takes a null array with any count, and sets whose bytes are null, so it can clean up after a
// ReadParamSets that stopped halfway. It leaves the count alone; a caller that keeps the record
// must reset it.
void FreeParamSets(SkmParamSet** sets, uint32_t count) {
    if (*sets)
        for (uint32_t i = 0; i < count; ++i) std::free((*sets)[i].bytes);
    std::free(*sets);
    *sets = nullptr;
}

// count parameter sets of a 16-bit length and that many bytes each, inside the avcC box.
bool ReadParamSets(BSFile* bs, uint64_t end, uint32_t count, SkmParamSet** sets) {
    // Each set needs at least its 2 length bytes, which rejects an impossible count before the
    // array is allocated. The caller must have freed and nulled *sets.
    if (count * 2ull > BytesLeft(bs, end)) return false;
    if (count == 0) return true;
    *sets = static_cast<SkmParamSet*>(std::calloc(count, sizeof(SkmParamSet)));
    if (!*sets) return false;
    for (uint32_t i = 0; i < count; ++i) {
        (*sets)[i].length = static_cast<uint16_t>(read_u16(bs));
        // Sets read so far stay in the array, and the zeroed allocation leaves the others null, so
        // the later release with the full count works.
        if (!CopyBytes(bs, end, (*sets)[i].length, &(*sets)[i].bytes)) return false;
    }
    return true;
}

int ReadAvcC(MP4FileInfo* info, SkmAvc1* entry) {
    BSFile* bs = Stream(info);
    SkmAvcC& c = entry->avcC;
    // The old sets must go while the old counts are still there; zeroing the counts first would
    // lose the bytes of each set.
    FreeParamSets(&c.sps, c.spsCount);
    FreeParamSets(&c.pps, c.ppsCount);
    c.spsCount = c.ppsCount = 0;
    BoxSpan span = ReadBoxHeader(bs, &c);
    c.configurationVersion = static_cast<uint8_t>(read_u8(bs));
    c.profileIndication = static_cast<uint8_t>(read_u8(bs));
    c.profileCompatibility = static_cast<uint8_t>(read_u8(bs));
    c.levelIndication = static_cast<uint8_t>(read_u8(bs));
    c.reserved1 = static_cast<uint8_t>(bs_read_int(bs, 6));
    c.nalLengthSizeMinusOne = static_cast<uint8_t>(bs_read_int(bs, 2));
    c.reserved2 = static_cast<uint8_t>(bs_read_int(bs, 3));
    // A 5-bit count, so at most 31 sequence sets, while the picture sets below have a whole byte
    // and at most 255. AddParamSet in the writer is given the same two limits.
    c.spsCount = static_cast<uint8_t>(bs_read_int(bs, 5));
    if (!ReadParamSets(bs, span.end, c.spsCount, &c.sps)) return Damaged();
    c.ppsCount = static_cast<uint8_t>(read_u8(bs));
    if (!ReadParamSets(bs, span.end, c.ppsCount, &c.pps)) return Damaged();
    // A bit-rate box may follow directly. Its header is read on trial, and when the type is
    // another one the stream returns here, so the scan sees those bytes again.
    uint32_t here = Pos(info);
    uint32_t size = read_u32(bs);
    uint32_t type = read_u32(bs);
    if (type == Mp4Code("btrt")) {
        entry->btrt.size = size;
        entry->btrt.type = type;
        entry->btrt.bufferSize = read_u32(bs);
        entry->btrt.maxBitRate = read_u32(bs);
        entry->btrt.avgBitRate = read_u32(bs);
    } else {
        SeekTo(bs, here);
    }
    return kMp4Ok;
}

// Only the first sample entry is read; its type picks the record.
int ReadStsd(MP4FileInfo* info, SkmTrack& t, bool video) {
    BSFile* bs = Stream(info);
    ReadFullHeader(bs, &t.stsd);
    t.stsd.entryCount = read_u32(bs);
    SkmBox head;
    // Kept so that an entry can be skipped as a whole, or re-entered just behind its 8-byte
    // header.
    uint32_t start = Pos(info);
    ReadBoxHeader(bs, &head);
    // Only the record of the matched codec gets a type. DRS_SetMp4FileInfo later finds the codec
    // by testing which record has its own code in type.
    auto setHead = [&](SkmBox* b) { b->size = head.size; b->type = head.type; };
    // The video flag is tested along with the code, so a sound entry in a video track, or the
    // reverse, falls through to the unknown case at the end.
    if (video && head.type == Mp4Code("mp4v")) {
        setHead(&t.mp4v);
        ReadVisualEntry(bs, &t.mp4v);
        return ReadEsds(info, &t.mp4v.esds);
    }
    if (video && head.type == Mp4Code("s263")) {
        setHead(&t.s263);
        ReadVisualEntry(bs, &t.s263);
        SkmD263& d = t.s263.d263;
        ReadBoxHeader(bs, &d);
        d.vendor = read_u32(bs);
        d.decoderVersion = static_cast<uint8_t>(read_u8(bs));
        d.level = static_cast<uint8_t>(read_u8(bs));
        d.profile = static_cast<uint8_t>(read_u8(bs));
        return kMp4Ok;
    }
    if (video && head.type == Mp4Code("avc1")) {
        setHead(&t.avc1);
        ReadVisualEntry(bs, &t.avc1);
        return ReadAvcC(info, &t.avc1);
    }
    if (!video && head.type == Mp4Code("mp4a")) {
        setHead(&t.mp4a);
        ReadAudioEntry(bs, &t.mp4a);
        // A QuickTime sound description of version 1 or 2 (the version in the first
        // reserved word) has more fields and keeps its decoder configuration in a "wave"
        // box: the reader does not know that layout, so the entry is refused (no audio
        // codec) instead of being read as garbage.
        if (t.mp4a.reserved2[0] >> 16) {
            __android_log_print(ANDROID_LOG_WARN, "[KRV]", "QuickTime sound description version %u: audio not read",
                                static_cast<unsigned>(t.mp4a.reserved2[0] >> 16));
            // Clearing the type undoes setHead, so the summary finds no mp4a and reports audio
            // codec 0, while the open itself still succeeds.
            t.mp4a.type = 0;
            // Jumps over the entire entry; sliding through it could meet a known code inside its
            // "wave" box.
            SeekTo(bs, static_cast<uint64_t>(start) + head.size);
            return kMp4Ok;
        }
        return ReadEsds(info, &t.mp4a.esds);
    }
    // The two speech codecs share one layout: an audio entry followed by a small box with vendor,
    // decoder version and frames per sample. Only the record to fill differs.
    if (!video && (head.type == Mp4Code("sevc") || head.type == Mp4Code("sqcp"))) {
        SkmAudioEntry* entry = head.type == Mp4Code("sevc") ? static_cast<SkmAudioEntry*>(&t.sevc)
                                                            : static_cast<SkmAudioEntry*>(&t.sqcp);
        SkmDevc& d = head.type == Mp4Code("sevc") ? t.sevc.devc : t.sqcp.dqcp;
        setHead(entry);
        ReadAudioEntry(bs, entry);
        ReadBoxHeader(bs, &d);
        d.vendor = read_u32(bs);
        d.decoderVersion = static_cast<uint8_t>(read_u8(bs));
        d.framesPerSample = static_cast<uint8_t>(read_u8(bs));
        return kMp4Ok;
    }
    if (!video && head.type == Mp4Code("samr")) {
        setHead(&t.samr);
        ReadAudioEntry(bs, &t.samr);
        SkmDamr& d = t.samr.damr;
        ReadBoxHeader(bs, &d);
        d.vendor = read_u32(bs);
        d.decoderVersion = static_cast<uint8_t>(read_u8(bs));
        d.modeSet = static_cast<uint16_t>(read_u16(bs));
        d.modeChangePeriod = static_cast<uint8_t>(read_u8(bs));
        d.framesPerSample = static_cast<uint8_t>(read_u8(bs));
        return kMp4Ok;
    }
    // An entry the reader does not know: the scan goes on inside it.
    SeekTo(bs, start + 8ull);
    return kMp4Ok;
}

// A trak inside moov: its handler decides which track's reader takes it.
int ReadTrakByHandler(MP4FileInfo* info) {
    // Works in two passes over the same bytes: look ahead for the handler, then return to the
    // trak's first byte and let the track's reader parse it from its header.
    BSFile* bs = Stream(info);
    SkmBox head;
    BoxSpan span = ReadBoxHeader(bs, &head);
    if (head.size < 8) return Damaged();
    while (static_cast<uint64_t>(Pos(info)) + 4 < bs->fileSize && Pos(info) < span.end) {
        if (read_u32(bs) != Mp4Code("hdlr")) {
            seekBSFile(bs, -3, 1);
            continue;
        }
        // Behind the type come 4 bytes of version and flags and 4 predefined bytes; the handler
        // code is the next word.
        SeekTo(bs, Pos(info) + 8ull);
        uint32_t handler = read_u32(bs);
        // The first track of each kind is the file's; later ones (a second language, a
        // commentary) are passed over rather than written over it.
        bool video = handler == Mp4Code("vide"), audio = handler == Mp4Code("soun");
        // The track's trak.type is the mark for "already taken": it is zero in a new record, and
        // ScanContainer fills it when it reads the trak's header.
        if ((video && Video(info).trak.type) || (audio && Audio(info).trak.type)) {
            SeekTo(bs, span.end);
            return kMp4Ok;
        }
        if (video) {
            // The track reader expects the stream on the trak's size word, since it reads that
            // header again into the track's own record.
            SeekTo(bs, span.start);
            return DRS_ReadVidTrakAtom(info);
        }
        if (audio) {
            SeekTo(bs, span.start);
            return DRS_ReadAudTrakAtom(info);
        }
        // Object descriptor and scene description tracks carry neither picture nor sound and are
        // jumped over. With any other handler the loop goes on looking until the trak ends.
        if (handler == Mp4Code("odsm") || handler == Mp4Code("sdsm")) {
            SeekTo(bs, span.end);
            return kMp4Ok;
        }
    }
    return kMp4Ok;
}

// The time and size tables are apart from the tables in FreeSyncChunkTables because
// DRS_DestroyGlobalVariables releases only the latter; mp4::FreeBoxRecord releases both groups.
void FreeTrackTables(SkmTrack& t) {
    std::free(t.stts.entries);
    t.stts.entries = nullptr;
    std::free(t.stsz.sizes);
    t.stsz.sizes = nullptr;
}

// Pointers are nulled but the entry counts stay, so after this call a count no longer proves that
// its table exists.
void FreeSyncChunkTables(SkmTrack& t) {
    std::free(t.stss.samples);
    t.stss.samples = nullptr;
    std::free(t.stco.offsets);
    t.stco.offsets = nullptr;
    std::free(t.stsc.entries);
    t.stsc.entries = nullptr;
    std::free(t.stsc.runStarts);
    t.stsc.runStarts = nullptr;
}

// Sample rate of an AudioSpecificConfig, with the sync extension's rate when it has one.
uint32_t AacSampleRate(const uint8_t* config, uint32_t length) {
    static const uint32_t kRates[12] = {96000, 88200, 64000, 48000, 44100, 32000,
                                        24000, 22050, 16000, 12000, 11025, 8000};
    // Working on a zero-padded copy keeps the bit reads inside the array when the configuration is
    // short: the longest path uses 16 + 11 + 5 + 1 + 4 = 37 bits of the 64.
    uint8_t bytes[8] = {};
    if (config) std::memcpy(bytes, config, length < sizeof bytes ? length : sizeof bytes);
    uint32_t byteIndex = 0, bitIndex = 0;
    mem_read_int(bytes, &byteIndex, &bitIndex, 5);
    uint32_t index = mem_read_int(bytes, &byteIndex, &bitIndex, 4);
    // Passes over 4 channel bits and 3 flag bits, which ends the 2-byte basic configuration.
    mem_read_int(bytes, &byteIndex, &bitIndex, 7);
    // 0x2B7 is the sync word of the extension that announces spectral band replication. For 13 10
    // 56 E5 98 the basic index is 6 (24000), the sync word matches, the presence bit is 1, and
    // index 3 makes the result 48000.
    if (length >= 3 && mem_read_int(bytes, &byteIndex, &bitIndex, 11) == 0x2B7) {
        mem_read_int(bytes, &byteIndex, &bitIndex, 5);
        if (mem_read_int(bytes, &byteIndex, &bitIndex, 1) == 1) index = mem_read_int(bytes, &byteIndex, &bitIndex, 4);
    }
    // Indexes 12 to 15 have no entry in the table and give 0.
    return index < 12 ? kRates[index] : 0;
}

// Channels of an AudioSpecificConfig's channel configuration (1..7), or 0 when it leaves
// them to a program configuration. The sample entry's count is a fixed 2 in MP4 and 3GP
// files, whatever the stream holds.
uint16_t AacChannels(const uint8_t* config, uint32_t length) {
    if (!config || length < 2) return 0;
    // The channel field follows 5 type bits and 4 rate bits, so it lies in bits 6 to 3 of the
    // second byte: 12 10 gives 0x10 >> 3 = 2 channels.
    uint32_t layout = ((config[1] >> 3) & 0x0F);
    // Configuration 7 stands for eight channels (7.1); 1 to 6 equal their channel count.
    return static_cast<uint16_t>(layout == 7 ? 8 : layout);
}

// (sum of sizes x 8 x timescale / duration) >> 10 in 64 bits; 0 for a zero duration.
uint32_t BitRate(const SkmStsz& stsz, uint32_t timescale, uint32_t duration) {
    if (duration == 0 || !stsz.sizes) return 0;
    uint64_t total = 0;
    for (uint32_t i = 0; i < stsz.sampleCount; ++i) total += stsz.sizes[i];
    // The count and the sizes are both 32-bit values from the file, so the total can approach
    // 2^64, and the factors 8 and timescale would overflow 64 bits.
    unsigned __int128 bits = static_cast<unsigned __int128>(total) * 8 * timescale;
    // The shift makes units of 1024 bits per second: 1000000 bytes over 10000 ticks at a timescale
    // of 1000 are 800000 bits per second, stored as 781.
    return static_cast<uint32_t>((bits / duration) >> 10);
}

}  // namespace

// ---- record lifecycle ----

int DRS_InitSkmFile(skm_file** record) {
    *record = static_cast<skm_file*>(std::calloc(1, sizeof(skm_file)));
    // The zeroed allocation is part of the contract: a type of 0 means "box not read", and null
    // tables can be freed or replaced without a first-time case.
    return *record ? kMp4Ok : kMp4Refused;
}

// Replaces info->boxRecord without releasing a previous one, so an info that is reused must be
// finalized first.
int DRS_InitGlobalVariables(MP4FileInfo* info) { return DRS_InitSkmFile(&info->boxRecord); }

// Sets up the stream, scans the boxes, then fills the summary; a failed scan releases everything
// through DRS_SKMHandler_Finalize. That function also frees the record and the notice that info
// points to, so info must arrive zeroed or already finalized.
int DRS_SKMHandler_Read_Init(MP4FileInfo* info, const char* path, const unsigned char* bytes,
                             uint32_t size, int mode) {
    if (!info) return kMp4Refused;
    BSFile* bs = Stream(info);
    if (mode == kMp4ModeFile) {
        if (!path) return kMp4Refused;
        bs->file = std::fopen(path, "rb");
        if (!bs->file) return kMp4Refused;
        bs->bufferSize = size > kFileModeMinBuffer ? size : kFileModeMinBuffer;
        bs->buffer = static_cast<unsigned char*>(std::malloc(bs->bufferSize));
        // Set before the null test so that the flag is right in every later cleanup; freeing a
        // null buffer does nothing.
        info->streamBufferOwned = 1;
        if (!bs->buffer) {
            DRS_SKMHandler_Finalize(info);
            return kMp4Refused;
        }
        bs->mode = kBSFileModeFile;
        bs->fileSize = getFileSize(bs->file);
        bs->bufferOffset = bs->bufPos = bs->bufCount = 0;
        bs->bitPos = 8;
    } else if (mode == kMp4ModeMemory) {
        // A null pointer is accepted with size 0 only, which opens as an empty movie.
        if (!bytes && size) return kMp4Refused;
        // At least one byte is requested, so that a null result can only mean that memory ran out.
        bs->buffer = static_cast<unsigned char*>(std::malloc(size ? size : 1));
        if (!bs->buffer) return kMp4Refused;
        info->streamBufferOwned = 1;
        // The reader works on its own copy and the caller may release the bytes after the call.
        // DRS_SKMHandler_MemRead_Init borrows them instead.
        if (size) std::memcpy(bs->buffer, bytes, size);
        bs->mode = kBSFileModeMemory;
        bs->fileSize = bs->bufferSize = bs->bufCount = size;
        bs->bufferOffset = bs->bufPos = 0;
        bs->bitPos = 8;
    }
    int rc = DRS_InitGlobalVariables(info);
    if (rc == kMp4Ok) rc = DRS_ReadSKMHeader(info);
    if (rc != kMp4Ok) {
        DRS_SKMHandler_Finalize(info);
        return kMp4Refused;
    }
    // Has to come before the header parse: it sets the codec tested below and the default VOP
    // timing which DRS_ParseMP4VHdr then overwrites.
    DRS_SetMp4FileInfo(info);
    if (info->videoCodec == Mp4Code("mp4v")) DRS_ParseMP4VHdr(info);
    return kMp4Ok;
}

// Opens bytes in place. The caller must keep them alive and unchanged until
// DRS_SKMHandler_Finalize. Failures after the null test return kMp4Failed, not the kMp4Refused of
// the copying variant.
int DRS_SKMHandler_MemRead_Init(MP4FileInfo* info, const unsigned char* bytes, uint32_t size, int mode) {
    if (!info) return kMp4Refused;
    BSFile* bs = Stream(info);
    if (mode == kMp4ModeMemory) {
        bs->file = nullptr;
        bs->buffer = const_cast<unsigned char*>(bytes);
        bs->mode = kBSFileModeMemory;
        bs->fileSize = bs->bufferSize = bs->bufCount = bytes ? size : 0;
        bs->bufferOffset = bs->bufPos = 0;
        bs->bitPos = 8;
        // Tells DRS_SKMHandler_Finalize to drop the pointer without freeing the caller's memory.
        info->streamBufferOwned = 0;
    }
    if (DRS_InitGlobalVariables(info) != kMp4Ok) return kMp4Failed;
    // Stricter than DRS_SKMHandler_Read_Init: a movie in which the scan recorded no media data box
    // is turned down as well.
    if (DRS_ReadSKMHeader(info) != kMp4Ok || info->boxRecord->mdat.count == 0) {
        DRS_SKMHandler_Finalize(info);
        return kMp4Failed;
    }
    DRS_SetMp4FileInfo(info);
    // Needs no codec test, since without an MPEG-4 configuration no start code is found and the
    // defaults remain.
    DRS_ParseMP4VHdr(info);
    return kMp4Ok;
}

// ---- the box scan ----

int DRS_ReadSKMHeader(MP4FileInfo* info) {
    BSFile* bs = Stream(info);
    skm_file* rec = info->boxRecord;
    int rc = DRS_ReadFtypAtom(info);
    if (rc != kMp4Ok) return rc;
    // Set before the scan, so a filled moov.type does not show that the file has a moov box.
    rec->moov.type = Mp4Code("moov");
    while (static_cast<uint64_t>(Pos(info)) + 4 < bs->fileSize) {
        uint32_t code = read_u32(bs);
        // A type word has a 4-byte size in front of it, so a match that ends before offset 8
        // cannot belong to a box.
        if (Pos(info) < 8 || (code != Mp4Code("mdat") && code != Mp4Code("moov"))) {
            seekBSFile(bs, -3, 1);
            continue;
        }
        uint32_t start = Pos(info) - 8;
        SeekTo(bs, start);
        if (code == Mp4Code("moov")) {
            // Top-level boxes may come in either order: after the moov, the loop resumes where the
            // moov's scan stopped and still finds media data behind it.
            rc = DRS_ReadMoovAtom(info);
            if (rc != kMp4Ok) return rc;
            continue;
        }
        // Media data is skipped by its size, read as the file format defines it: 0 runs to
        // the end of the file, 1 announces a 64-bit size; anything else below a header, or
        // a box running past the bytes, ends the scan.
        uint64_t size = read_u32(bs);
        // Re-reads the type only to move past it, because a 64-bit size would stand directly
        // behind it.
        read_u32(bs);
        if (size == 1) {
            // The high word is read in a statement of its own, since C++ does not fix the order of
            // two reads inside one expression.
            uint64_t high = read_u32(bs);
            size = (high << 32) | read_u32(bs);
            // With the 64-bit size the header alone takes 16 bytes, and a smaller value would
            // point back into it.
            if (size < 16) break;
        } else if (size == 0) {
            size = bs->fileSize - start;
        } else if (size < 8) {
            break;
        }
        // The count is a 16-bit field. Boxes beyond 65535 are still skipped correctly but no
        // longer listed.
        if (rec->mdat.count < UINT16_MAX) {
            // A recording writes a box per sample: growing by one entry each would copy
            // the list once per box.
            if (!mp4::GrowTable(&rec->mdat.entries, rec->mdat.count)) return Damaged();
            SkmMdatEntry& e = rec->mdat.entries[rec->mdat.count++];
            e.size = size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
            e.type = code;
            // The writer keeps the box's position in this word; for a file being read it stays 0.
            e.unused = 0;
        }
        if (start + size >= bs->fileSize) break;
        // Jumping matters here, since compressed data may contain bytes that look like a box code.
        SeekTo(bs, start + size);
    }
    return kMp4Ok;
}

int DRS_ReadFtypAtom(MP4FileInfo* info) {
    BSFile* bs = Stream(info);
    SkmFtyp& f = info->boxRecord->ftyp;
    while (static_cast<uint64_t>(Pos(info)) + 4 <= bs->fileSize) {
        if (read_u32(bs) != Mp4Code("ftyp")) {
            seekBSFile(bs, -3, 1);
            continue;
        }
        // The stream stands just behind the code, so 8 bytes back is the box's start. A code in
        // the file's first four bytes has no size word before it, and the position is held at 0.
        SeekTo(bs, Pos(info) >= 8 ? Pos(info) - 8 : 0);
        BoxSpan span = ReadBoxHeader(bs, &f);
        f.majorBrand = read_u32(bs);
        f.minorVersion = read_u32(bs);
        // The size in words, less the four for size, type, major brand and version: a 24-byte box
        // holds 24 / 4 - 4 = 2 compatible brands.
        f.brandCount = f.size >= 16 ? f.size / 4 - 4 : 0;
        // The box must also end inside the file. If only that test fails, the table stays
        // allocated with a count of 0 and goes with the record.
        if (!MakeTable(bs, span.end, f.brandCount, 4, &f.compatibleBrands) || span.end > bs->fileSize) {
            f.brandCount = 0;
            return Damaged();
        }
        for (uint32_t i = 0; i < f.brandCount; ++i) f.compatibleBrands[i] = read_u32(bs);
        return kMp4Ok;
    }
    // No ftyp anywhere: the stream is left at the end, so the scan in DRS_ReadSKMHeader finds
    // nothing and the record stays empty.
    SeekTo(bs, bs->fileSize);
    return kMp4Ok;
}

namespace {

// A fragmented movie keeps its samples in movie fragments, which the reader does not read:
// its tables are empty (or hold only the start), so it is refused rather than opened with
// nothing in it. Only a real movie-extends box counts (its first child a "trex" or "mehd"):
// the scan also stops on those four letters inside other data.
int RefuseFragments(MP4FileInfo* info) {
    BSFile* bs = Stream(info);
    uint32_t start = Pos(info);
    uint32_t size = read_u32(bs);
    read_u32(bs);
    uint32_t childSize = read_u32(bs);
    uint32_t child = read_u32(bs);
    // The order of the tests counts: size >= 16 covers two box headers and must hold before size -
    // 8 is computed, or it could wrap.
    if (size >= 16 && childSize >= 8 && childSize <= size - 8 && start + static_cast<uint64_t>(size) <= bs->fileSize &&
        (child == Mp4Code("trex") || child == Mp4Code("mehd"))) {
        __android_log_print(ANDROID_LOG_ERROR, "[KRV]", "fragmented movie: its samples are not read");
        // Anything but kMp4Ok travels up through the moov scan and fails the open.
        return kMp4Refused;
    }
    SeekTo(bs, start + 5ull);  // on past the letters, as the scan goes
    return kMp4Ok;
}

}  // namespace

// Tracks go to ReadTrakByHandler and not directly to a track reader, because the kind of a trak is
// known only from a box deep inside it.
int DRS_ReadMoovAtom(MP4FileInfo* info) {
    static const Child kChildren[] = {{Mp4Code("mvhd"), DRS_ReadMvhdAtom},
                                      {Mp4Code("trak"), ReadTrakByHandler},
                                      {Mp4Code("udta"), DRS_ReadUdtaAtom},
                                      {Mp4Code("mvex"), RefuseFragments}};
    return ScanContainer(info, &info->boxRecord->moov, kChildren);
}

int DRS_ReadMvhdAtom(MP4FileInfo* info) {
    BSFile* bs = Stream(info);
    SkmMvhd& m = info->boxRecord->mvhd;
    ReadFullHeader(bs, &m);
    // movieDuration in the summary counts in this timescale; each track has its own in mdhd, and
    // the two must not be mixed.
    if (m.version <= 1) {
        m.creationTime = ReadTime(bs, m.version);
        m.modificationTime = ReadTime(bs, m.version);
        m.timescale = read_u32(bs);
        m.duration = ReadTime(bs, m.version);
    }
    m.rate = read_u32(bs);
    m.volume = static_cast<uint16_t>(read_u16(bs));
    m.reserved = static_cast<uint16_t>(read_u16(bs));
    for (uint32_t& r : m.reserved2) r = read_u32(bs);
    for (uint32_t& x : m.matrix) x = read_u32(bs);
    for (uint32_t& p : m.preDefined) p = read_u32(bs);
    m.nextTrackId = read_u32(bs);
    return kMp4Ok;
}

int DRS_ReadUdtaAtom(MP4FileInfo* info) {
    static const Child kChildren[] = {{Mp4Code("cprt"), DRS_ReadCprtAtom}};
    return ScanContainer(info, &info->boxRecord->udta, kChildren);
}

int DRS_ReadCprtAtom(MP4FileInfo* info) {
    BSFile* bs = Stream(info);
    SkmCprt& c = info->boxRecord->cprt;
    BoxSpan span = ReadFullHeader(bs, &c);
    c.pad = static_cast<uint8_t>(bs_read_int(bs, 1));
    for (uint8_t& l : c.language) l = static_cast<uint8_t>(bs_read_int(bs, 5));
    // 14 bytes are the full header and the 2 language bytes; a smaller box gives an empty notice,
    // not a wrapped length.
    uint32_t length = c.size >= 14 ? c.size - 14 : 0;
    if (!CopyBytes(bs, span.end, length, &c.notice)) {
        c.noticeLength = 0;
        return Damaged();
    }
    // Set only after the copy succeeded, so length and bytes agree. This notice belongs to the box
    // record and is separate from info->cprtNotice.
    c.noticeLength = length;
    return kMp4Ok;
}

// ---- video track ----

int DRS_ReadVidTrakAtom(MP4FileInfo* info) {
    static const Child kChildren[] = {{Mp4Code("tkhd"), DRS_ReadVidTkhdAtom},
                                      {Mp4Code("tref"), DRS_ReadVidTrefAtom},
                                      {Mp4Code("edts"), DRS_ReadVidEdtsAtom},
                                      {Mp4Code("mdia"), DRS_ReadVidMdiaAtom}};
    return ScanContainer(info, &Video(info).trak, kChildren);
}

int DRS_ReadVidTkhdAtom(MP4FileInfo* info) { return ReadTkhd(info, &Video(info).tkhd); }

int DRS_ReadVidTrefAtom(MP4FileInfo* info) {
    static const Child kChildren[] = {{Mp4Code("dpnd"), DRS_ReadVidDpndAtom}};
    return ScanContainer(info, &Video(info).tref, kChildren);
}

// Keeps the first referenced track id only; more ids in the box are passed over by the scan of
// tref.
int DRS_ReadVidDpndAtom(MP4FileInfo* info) {
    SkmDpnd& d = Video(info).dpnd;
    ReadBoxHeader(Stream(info), &d);
    d.trackId = read_u32(Stream(info));
    return kMp4Ok;
}

int DRS_ReadVidEdtsAtom(MP4FileInfo* info) {
    static const Child kChildren[] = {{Mp4Code("elst"), DRS_ReadVidElstAtom}};
    return ScanContainer(info, &Video(info).edts, kChildren);
}

int DRS_ReadVidElstAtom(MP4FileInfo* info) {
    BSFile* bs = Stream(info);
    SkmElst& e = Video(info).elst;
    ReadFullHeader(bs, &e);
    e.entryCount = read_u32(bs);
    // No more than two edits are stored, while entryCount keeps the file's number, so it must not
    // be used as the bound of entries. Further edits are left to the scan of edts.
    for (uint32_t i = 0; i < 2 && (i == 0 || e.entryCount >= 2); ++i) {
        if (e.version <= 1) {
            e.entries[i].segmentDuration = ReadTime(bs, e.version);
            // An empty edit has the media time -1, which arrives as 0xFFFFFFFF from either
            // version, as only the low 32 bits are kept.
            e.entries[i].mediaTime = ReadTime(bs, e.version);
        }
        e.entries[i].rateInteger = static_cast<uint16_t>(read_u16(bs));
        e.entries[i].rateFraction = static_cast<uint16_t>(read_u16(bs));
    }
    return kMp4Ok;
}

int DRS_ReadVidMdiaAtom(MP4FileInfo* info) {
    static const Child kChildren[] = {{Mp4Code("mdhd"), DRS_ReadVidMdhdAtom},
                                      {Mp4Code("hdlr"), DRS_ReadVidHdlrAtom},
                                      {Mp4Code("minf"), DRS_ReadVidMinfAtom}};
    return ScanContainer(info, &Video(info).mdia, kChildren);
}

int DRS_ReadVidMdhdAtom(MP4FileInfo* info) { return ReadMdhd(info, &Video(info).mdhd); }
int DRS_ReadVidHdlrAtom(MP4FileInfo* info) { return ReadHdlr(info, &Video(info).hdlr); }

int DRS_ReadVidMinfAtom(MP4FileInfo* info) {
    static const Child kChildren[] = {{Mp4Code("vmhd"), DRS_ReadVidVmhdAtom},
                                      {Mp4Code("dinf"), DRS_ReadVidDinfAtom},
                                      {Mp4Code("stbl"), DRS_ReadVidStblAtom}};
    return ScanContainer(info, &Video(info).minf, kChildren);
}

int DRS_ReadVidVmhdAtom(MP4FileInfo* info) {
    BSFile* bs = Stream(info);
    SkmVmhd& v = Video(info).vmhd;
    ReadFullHeader(bs, &v);
    read_u32(bs);
    read_data(bs, v.graphics, sizeof v.graphics);
    return kMp4Ok;
}

int DRS_ReadVidDinfAtom(MP4FileInfo* info) {
    static const Child kChildren[] = {{Mp4Code("dref"), DRS_ReadVidDrefAtom}};
    return ScanContainer(info, &Video(info).dinf, kChildren);
}

int DRS_ReadVidDrefAtom(MP4FileInfo* info) { return ReadDref(info, &Video(info).dref); }

// Each table is read on its own, so they may come in any order. Nothing here compares them: the
// counts in stsz, stts, stsc and stco may disagree, and users have to bound their indexes by each
// table's own count.
int DRS_ReadVidStblAtom(MP4FileInfo* info) {
    static const Child kChildren[] = {{Mp4Code("stts"), DRS_ReadVidSttsAtom},
                                      {Mp4Code("stss"), DRS_ReadVidStssAtom},
                                      {Mp4Code("stsd"), DRS_ReadVidStsdAtom},
                                      {Mp4Code("stsz"), DRS_ReadVidStszAtom},
                                      {Mp4Code("stsc"), DRS_ReadVidStscAtom},
                                      {Mp4Code("stco"), DRS_ReadVidStcoAtom}};
    return ScanContainer(info, &Video(info).stbl, kChildren);
}

int DRS_ReadVidStsdAtom(MP4FileInfo* info) { return ReadStsd(info, Video(info), true); }
int DRS_ReadVidSttsAtom(MP4FileInfo* info) { return ReadStts(info, &Video(info).stts); }
int DRS_ReadVidStssAtom(MP4FileInfo* info) { return ReadStss(info, &Video(info).stss); }
int DRS_ReadVidStszAtom(MP4FileInfo* info) { return ReadStsz(info, &Video(info).stsz); }
int DRS_ReadVidStscAtom(MP4FileInfo* info) { return ReadStsc(info, &Video(info).stsc); }
int DRS_ReadVidStcoAtom(MP4FileInfo* info) { return ReadStco(info, &Video(info).stco); }

// ---- audio track ----

int DRS_ReadAudTrakAtom(MP4FileInfo* info) {
    static const Child kChildren[] = {{Mp4Code("tkhd"), DRS_ReadAudTkhdAtom},
                                      {Mp4Code("mdia"), DRS_ReadAudMdiaAtom}};
    return ScanContainer(info, &Audio(info).trak, kChildren);
}

int DRS_ReadAudTkhdAtom(MP4FileInfo* info) { return ReadTkhd(info, &Audio(info).tkhd); }

int DRS_ReadAudMdiaAtom(MP4FileInfo* info) {
    static const Child kChildren[] = {{Mp4Code("mdhd"), DRS_ReadAudMdhdAtom},
                                      {Mp4Code("hdlr"), DRS_ReadAudHdlrAtom},
                                      {Mp4Code("minf"), DRS_ReadAudMinfAtom}};
    return ScanContainer(info, &Audio(info).mdia, kChildren);
}

int DRS_ReadAudMdhdAtom(MP4FileInfo* info) { return ReadMdhd(info, &Audio(info).mdhd); }
int DRS_ReadAudHdlrAtom(MP4FileInfo* info) { return ReadHdlr(info, &Audio(info).hdlr); }

int DRS_ReadAudMinfAtom(MP4FileInfo* info) {
    static const Child kChildren[] = {{Mp4Code("smhd"), DRS_ReadAudSmhdAtom},
                                      {Mp4Code("dinf"), DRS_ReadAudDinfAtom},
                                      {Mp4Code("stbl"), DRS_ReadAudStblAtom}};
    return ScanContainer(info, &Audio(info).minf, kChildren);
}

int DRS_ReadAudSmhdAtom(MP4FileInfo* info) {
    SkmSmhd& s = Audio(info).smhd;
    ReadFullHeader(Stream(info), &s);
    // The format has 16 bits of balance and 16 reserved bits; they are kept together in one word.
    s.balance = read_u32(Stream(info));
    return kMp4Ok;
}

int DRS_ReadAudDinfAtom(MP4FileInfo* info) {
    static const Child kChildren[] = {{Mp4Code("dref"), DRS_ReadAudDrefAtom}};
    return ScanContainer(info, &Audio(info).dinf, kChildren);
}

int DRS_ReadAudDrefAtom(MP4FileInfo* info) { return ReadDref(info, &Audio(info).dref); }

int DRS_ReadAudStblAtom(MP4FileInfo* info) {
    static const Child kChildren[] = {{Mp4Code("stts"), DRS_ReadAudSttsAtom},
                                      {Mp4Code("stss"), DRS_ReadAudStssAtom},
                                      {Mp4Code("stsd"), DRS_ReadAudStsdAtom},
                                      {Mp4Code("stsz"), DRS_ReadAudStszAtom},
                                      {Mp4Code("stsc"), DRS_ReadAudStscAtom},
                                      {Mp4Code("stco"), DRS_ReadAudStcoAtom}};
    return ScanContainer(info, &Audio(info).stbl, kChildren);
}

int DRS_ReadAudStsdAtom(MP4FileInfo* info) { return ReadStsd(info, Audio(info), false); }
int DRS_ReadAudSttsAtom(MP4FileInfo* info) { return ReadStts(info, &Audio(info).stts); }
int DRS_ReadAudStssAtom(MP4FileInfo* info) { return ReadStss(info, &Audio(info).stss); }
int DRS_ReadAudStszAtom(MP4FileInfo* info) { return ReadStsz(info, &Audio(info).stsz); }
int DRS_ReadAudStscAtom(MP4FileInfo* info) { return ReadStsc(info, &Audio(info).stsc); }
int DRS_ReadAudStcoAtom(MP4FileInfo* info) { return ReadStco(info, &Audio(info).stco); }

// Descriptor lengths use 7 bits per byte, with the top bit saying that another byte follows: 81 05
// is (1 << 7) | 5 = 133, and 80 80 80 22 is 34. The limit of four bytes bounds the read and keeps
// the result within 28 bits.
uint32_t read_descr_len(BSFile* bs) {
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i) {
        uint32_t byte = read_u8(bs);
        length = (length << 7) | (byte & 0x7F);
        if (!(byte & 0x80)) break;
    }
    return length;
}

// ---- summary ----

int DRS_SetMp4FileInfo(MP4FileInfo* info) {
    skm_file* rec = info->boxRecord;
    if (!rec) return kMp4Refused;
    mp4::IndexRuns(rec->video);
    mp4::IndexRuns(rec->audio);
    const SkmTrack& v = rec->video;
    const SkmTrack& a = rec->audio;
    info->movieTimescale = rec->mvhd.timescale;
    info->movieDuration = rec->mvhd.duration;
    info->videoTrackId = v.tkhd.trackId;
    info->videoTimescale = v.mdhd.timescale;
    info->videoDuration = v.mdhd.duration;
    info->audioTrackId = a.tkhd.trackId;
    info->audioTimescale = a.mdhd.timescale;
    info->audioDuration = a.mdhd.duration;

    const SkmVisualEntry* entry = nullptr;
    info->videoCodec = 0;
    // The first match in this order wins if a file filled more than one record.
    if (v.mp4v.type == Mp4Code("mp4v")) entry = &v.mp4v;
    else if (v.s263.type == Mp4Code("s263")) entry = &v.s263;
    else if (v.avc1.type == Mp4Code("avc1")) entry = &v.avc1;
    // Without a known entry the codec stays 0, and width and height keep the values that info had
    // before.
    if (entry) {
        info->videoCodec = entry->type;
        info->width = entry->width;
        info->height = entry->height;
    }
    info->videoFrameCount = v.stsz.sampleCount;
    info->videoBitRate = BitRate(v.stsz, info->videoTimescale, info->videoDuration);
    // Frame rate in tenths, which is why UpdatePeak in the writer divides by 10. 300 frames
    // lasting 300300 ticks at a timescale of 30000 give 90000000 / 300300 = 299, or 29.9 frames
    // per second.
    info->frameRate = info->videoDuration == 0
                          ? 0
                          : static_cast<uint32_t>(static_cast<uint64_t>(info->videoFrameCount) *
                                                  info->videoTimescale * 10 / info->videoDuration);
    // Defaults for streams without a VOL header; DRS_ParseMP4VHdr replaces both when it finds one.
    info->vopTimeIncrement = 0;
    info->vopTimeResolution = 15;

    info->audioCodec = 0;
    if (a.mp4a.type == Mp4Code("mp4a")) {
        info->audioCodec = a.mp4a.type;
        uint16_t channels = AacChannels(a.mp4a.esds.dsi, a.mp4a.esds.dsiLength);
        // The sample entry's count is only the fallback for a configuration that names no channel
        // layout.
        info->audioChannels = channels ? channels : a.mp4a.channelCount;
        info->audioSampleSize = a.mp4a.sampleSize;
        info->audioSampleRate = AacSampleRate(a.mp4a.esds.dsi, a.mp4a.esds.dsiLength);
        info->framesPerSample = 1;
    } else {
        const SkmAudioEntry* speech = nullptr;
        uint8_t frames = 0;
        if (a.sqcp.type == Mp4Code("sqcp")) speech = &a.sqcp, frames = a.sqcp.dqcp.framesPerSample;
        else if (a.sevc.type == Mp4Code("sevc")) speech = &a.sevc, frames = a.sevc.devc.framesPerSample;
        else if (a.samr.type == Mp4Code("samr")) speech = &a.samr, frames = a.samr.damr.framesPerSample;
        if (speech) {
            info->audioCodec = speech->type;
            // These are narrowband speech codecs, mono at 8000 Hz, so fixed values are used and
            // those in the entry are ignored. Only the frames per sample come from the file.
            info->audioChannels = 1;
            info->audioSampleSize = 16;
            info->audioSampleRate = 8000;
            info->framesPerSample = frames;
        }
    }
    info->audioSampleCount = a.stsz.sampleCount;
    info->audioBitRate = BitRate(a.stsz, info->audioTimescale, info->audioDuration);
    return kMp4Ok;
}

// Reads the VOP timing out of the MPEG-4 decoder configuration. The VOL header is a bit stream
// whose optional parts shift all that follows, so each field before the timing must be consumed
// even though its value is not used.
int DRS_ParseMP4VHdr(MP4FileInfo* info) {
    if (!info->boxRecord) return kMp4Ok;
    const SkmEsds& esds = info->boxRecord->video.mp4v.esds;
    static const uint8_t kVol[] = {0x20};
    int64_t at = mp4::FindStartCode(esds.dsi, esds.dsi ? esds.dsiLength : 0, kVol, 1);
    // Not an error: a movie without this header keeps the default timing.
    if (at < 0) return kMp4Ok;
    // A temporary stream over the record's own bytes. It owns nothing, so there is nothing to
    // release on return.
    BSFile bs = {};
    bs.buffer = esds.dsi + at;
    bs.mode = kBSFileModeMemory;
    bs.fileSize = bs.bufferSize = bs.bufCount = esds.dsiLength - static_cast<uint32_t>(at);
    bs.bitPos = 8;
    bs_read_int(&bs, 32);  // start code
    bs_read_int(&bs, 1);   // random accessible
    bs_read_int(&bs, 8);   // object type indication
    if (bs_read_int(&bs, 1)) bs_read_int(&bs, 7);  // verid, priority
    // The value 15 announces an explicit ratio of two 8-bit numbers; other values have no extra
    // bits.
    if (bs_read_int(&bs, 4) == 15) bs_read_int(&bs, 16);  // pixel aspect ratio
    if (bs_read_int(&bs, 1)) {  // control parameters
        bs_read_int(&bs, 3);    // chroma format, low delay
        if (bs_read_int(&bs, 1)) {
            // Widths of the buffer-model fields and the marker bits between them, 79 bits in all.
            static const int kVbvBits[] = {15, 1, 15, 1, 15, 1, 3, 11, 1, 15, 1};
            for (int bits : kVbvBits) bs_read_int(&bs, bits);
        }
    }
    bs_read_int(&bs, 2);  // shape
    bs_read_int(&bs, 1);  // marker
    uint32_t resolution = bs_read_int(&bs, 16);
    bs_read_int(&bs, 1);
    uint32_t increment = 0;
    if (bs_read_int(&bs, 1)) {
        int bits = 0;
        // The increment is as wide as the largest value below the resolution needs: 30000 gives
        // 29999 and 15 bits, 15 gives 14 and 4 bits. A resolution of 1 would give 0 bits, so the
        // read below uses at least one.
        for (uint32_t v = resolution ? resolution - 1 : 0; v; v >>= 1) ++bits;
        increment = bs_read_int(&bs, bits < 1 ? 1 : bits);
    }
    // resolution is the number of ticks per second; an increment of 0 means that the stream
    // declares no fixed VOP rate.
    info->vopTimeResolution = resolution;
    info->vopTimeIncrement = increment;
    return kMp4Ok;
}

// ---- release ----

int DRS_DestroyGlobalVariables(MP4FileInfo* info) {
    // A partial release: the media data list, the sync and chunk tables and the decoder
    // configurations go, while the record, its sample times and sizes stay. The pointers are
    // nulled, so mp4::FreeBoxRecord can run afterwards.
    skm_file* rec = info ? info->boxRecord : nullptr;
    if (!rec) return kMp4Ok;
    std::free(rec->mdat.entries);
    rec->mdat.entries = nullptr;
    rec->mdat.count = 0;
    FreeSyncChunkTables(rec->video);
    FreeSyncChunkTables(rec->audio);
    std::free(rec->video.mp4v.esds.dsi);
    rec->video.mp4v.esds.dsi = nullptr;
    std::free(rec->audio.mp4a.esds.dsi);
    rec->audio.mp4a.esds.dsi = nullptr;
    return kMp4Ok;
}

// Releases the record with all it owns, for the reader and the writer alike. info itself must not
// be null; both finalizers test it first. A null boxRecord is accepted.
void mp4::FreeBoxRecord(MP4FileInfo* info) {
    DRS_DestroyGlobalVariables(info);
    if (skm_file* rec = info->boxRecord) {
        std::free(rec->ftyp.compatibleBrands);
        FreeTrackTables(rec->video);
        FreeTrackTables(rec->audio);
        // Parameter sets are freed whatever the codec: an avc1 entry may sit beside another.
        FreeParamSets(&rec->video.avc1.avcC.sps, rec->video.avc1.avcC.spsCount);
        FreeParamSets(&rec->video.avc1.avcC.pps, rec->video.avc1.avcC.ppsCount);
        std::free(rec->cprt.notice);
        // The record goes last, as the pointers above are read from it. Clearing info->boxRecord
        // then makes a repeated call do nothing.
        std::free(rec);
        info->boxRecord = nullptr;
    }
}

int DRS_SKMHandler_Finalize(MP4FileInfo* info) {
    if (!info) return kMp4Ok;
    mp4::FreeBoxRecord(info);
    // On the reading side the notice in info is freed here. DRS_SKMMixer_Finalize leaves it to its
    // caller, so the two finalizers are not interchangeable.
    if (info->cprtNoticeLength) std::free(info->cprtNotice);
    info->cprtNotice = nullptr;
    info->cprtNoticeLength = 0;
    if (info->stream.file) std::fclose(info->stream.file);
    info->stream.file = nullptr;
    // Only a buffer allocated by the reader is freed; bytes borrowed by
    // DRS_SKMHandler_MemRead_Init stay with their owner.
    if (info->streamBufferOwned) std::free(info->stream.buffer);
    info->stream.buffer = nullptr;
    info->streamBufferOwned = 0;
    return kMp4Ok;
}

// Returns memory through this library's own free. A null pointer is reported as kMp4Refused,
// unlike std::free, which ignores it.
int freeMem(void* pointer) {
    if (!pointer) return kMp4Refused;
    std::free(pointer);
    return kMp4Ok;
}

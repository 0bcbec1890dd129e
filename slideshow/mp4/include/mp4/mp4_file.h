// One movie file (MP4, 3GP, SKM, K3G) being read or written: MP4FileInfo with its stream
// and track summary, and skm_file, the box record that mirrors the file's boxes field by
// field. The reader fills both from a path or from bytes in memory; the sample access
// reads samples through the tables; the writer fills them from its templates.
//
// Results: 100 success, 1000 refusal or missing input, 2001 a sample number past the
// track's samples, -1 failure. Four-character codes are 32-bit numbers whose big-endian
// bytes are the characters.
#pragma once

#include <cstdint>

#include <mp4/bs_file.h>

constexpr int kMp4Ok = 100;
constexpr int kMp4Refused = 1000;
constexpr int kMp4PastSamples = 2001;
constexpr int kMp4Failed = -1;

constexpr int kMp4ModeFile = 102;
constexpr int kMp4ModeMemory = 101;

constexpr uint32_t Mp4Code(const char (&c)[5]) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(c[0])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c[1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c[2])) << 8) | static_cast<uint8_t>(c[3]);
}

// ---- box records -------------------------------------------------------------------
// Each starts with the box's size and type; a full box then has its version and flags.
// 64-bit times and durations of version-1 boxes are kept as their low 32 bits. Tables are
// separate allocations owned by the record.

struct SkmBox {
    uint32_t size;
    uint32_t type;
};

struct SkmFullBox {
    uint32_t size;
    uint32_t type;
    uint8_t version;
    uint32_t flags;  // 24 bits
};

struct SkmFtyp : SkmBox {
    uint32_t majorBrand;
    uint32_t minorVersion;
    uint32_t* compatibleBrands;  // brandCount entries
    uint32_t brandCount;         // size / 4 - 4, 0 for a short box
};

struct SkmMdatEntry {
    uint32_t size;  // the box's size (0 boxes: the bytes to the end; 64-bit sizes: low 32 bits)
    uint32_t type;
    uint32_t unused;
};

struct SkmMdatList {
    uint16_t count;
    SkmMdatEntry* entries;
};

struct SkmMvhd : SkmFullBox {
    uint32_t creationTime, modificationTime, timescale, duration;
    uint32_t rate;  // 16.16
    uint16_t volume, reserved;
    uint32_t reserved2[2];
    uint32_t matrix[9];
    uint32_t preDefined[6];
    uint32_t nextTrackId;
};

struct SkmTkhd : SkmFullBox {
    uint32_t creationTime, modificationTime, trackId, reserved, duration;
    uint32_t reserved2[2];
    uint32_t layerAndGroup;
    uint16_t volume, reserved3;
    uint32_t matrix[9];
    uint32_t width, height;  // 16.16
};

struct SkmDpnd : SkmBox {
    uint32_t trackId;
};

struct SkmElstEntry {
    uint32_t segmentDuration, mediaTime;
    uint16_t rateInteger, rateFraction;
};

struct SkmElst : SkmFullBox {
    uint32_t entryCount;
    SkmElstEntry entries[2];
};

struct SkmMdhd : SkmFullBox {
    uint32_t creationTime, modificationTime, timescale, duration;
    uint8_t pad;
    uint8_t language[3];  // 5 bits each
    uint16_t preDefined;
};

struct SkmHdlr : SkmFullBox {
    uint32_t preDefined;
    uint32_t handlerType;
    uint8_t reserved[12];
    uint8_t name[4];  // the name's first four bytes
};

struct SkmVmhd : SkmFullBox {
    uint8_t graphics[4];  // the last four of its eight bytes
};

struct SkmSmhd : SkmFullBox {
    uint32_t balance;
};

struct SkmDref : SkmFullBox {
    uint32_t entryCount;
    uint32_t entrySize, entryType;
    uint8_t entryVersion;
    uint32_t entryFlags;
};

struct SkmSttsEntry {
    uint32_t sampleCount, sampleDelta;
};

struct SkmStts : SkmFullBox {
    uint32_t entryCount;
    SkmSttsEntry* entries;
};

struct SkmStss : SkmFullBox {
    uint32_t entryCount;
    uint32_t* samples;  // sync sample numbers, from 1
};

struct SkmStsd : SkmFullBox {
    uint32_t entryCount;
};

struct SkmVisualEntry : SkmBox {
    uint8_t reserved[6];
    uint16_t dataReferenceIndex;
    uint32_t preDefinedReserved;
    uint32_t preDefined[3];
    uint16_t width, height;
    uint32_t horizResolution, vertResolution;
    uint32_t reserved2;
    uint16_t frameCount;
    uint8_t compressorName[32];
    uint16_t depth;
    uint16_t preDefined2;
};

struct SkmAudioEntry : SkmBox {
    uint8_t reserved[6];
    uint16_t dataReferenceIndex;
    uint32_t reserved2[2];
    uint16_t channelCount, sampleSize;
    uint32_t preDefinedReserved;
    uint16_t sampleRateInteger, sampleRateFraction;
};

struct SkmEsds : SkmFullBox {
    uint8_t esTag;
    uint32_t esLength;
    uint16_t esId;
    uint8_t streamDependence, urlFlag, ocrStream, streamPriority;
    uint8_t dcTag;
    uint32_t dcLength;
    uint8_t objectType, streamType, upStream, reserved;
    uint32_t bufferSize, maxBitRate, avgBitRate;
    uint8_t dsiTag;
    uint32_t dsiLength;
    uint8_t* dsi;  // decoder-specific information: the VOS header, or the AudioSpecificConfig
    uint8_t slTag;
    uint32_t slLength;
    uint8_t slPredefined;
};

struct SkmMp4v : SkmVisualEntry {
    SkmEsds esds;
};

struct SkmD263 : SkmBox {
    uint32_t vendor;
    uint8_t decoderVersion, level, profile;
};

struct SkmS263 : SkmVisualEntry {
    SkmD263 d263;
};

struct SkmParamSet {
    uint16_t length;
    uint8_t* bytes;
};

struct SkmAvcC : SkmBox {
    uint8_t configurationVersion, profileIndication, profileCompatibility, levelIndication;
    uint8_t reserved1;            // 6 bits
    uint8_t nalLengthSizeMinusOne;  // 2 bits
    uint8_t reserved2;            // 3 bits
    uint8_t spsCount;             // 5 bits
    SkmParamSet* sps;
    uint8_t ppsCount;
    SkmParamSet* pps;
};

struct SkmBtrt : SkmBox {
    uint32_t bufferSize, maxBitRate, avgBitRate;
};

struct SkmAvc1 : SkmVisualEntry {
    SkmAvcC avcC;
    SkmBtrt btrt;
};

struct SkmMp4a : SkmAudioEntry {
    SkmEsds esds;
};

struct SkmDevc : SkmBox {  // also dqcp
    uint32_t vendor;
    uint8_t decoderVersion, framesPerSample;
};

struct SkmSevc : SkmAudioEntry {
    SkmDevc devc;
};

struct SkmSqcp : SkmAudioEntry {
    SkmDevc dqcp;
};

struct SkmDamr : SkmBox {
    uint32_t vendor;
    uint8_t decoderVersion;
    uint16_t modeSet;
    uint8_t modeChangePeriod, framesPerSample;
};

struct SkmSamr : SkmAudioEntry {
    SkmDamr damr;
};

struct SkmStsz : SkmFullBox {
    uint32_t sampleSize;
    uint32_t sampleCount;
    uint32_t* sizes;  // sampleCount entries
};

struct SkmStscEntry {
    uint32_t firstChunk, samplesPerChunk, descriptionIndex;
};

struct SkmStsc : SkmFullBox {
    uint32_t entryCount;
    SkmStscEntry* entries;
    // Reader only: the sample number each run starts at (entryCount + 1 values, the last
    // one the track's total), so that a sample's run is found by a binary search. Owned;
    // null when not built.
    uint64_t* runStarts;
};

struct SkmStco : SkmFullBox {
    uint32_t entryCount;
    uint32_t* offsets;
};

struct SkmCprt : SkmFullBox {
    uint8_t pad;
    uint8_t language[3];
    uint8_t* notice;  // size - 14 bytes
    uint32_t noticeLength;
};

// The boxes of one track, in file order. Video tracks use vmhd, tref/dpnd, edts/elst and
// the visual entries; audio tracks smhd and the audio entries.
struct SkmTrack {
    SkmBox trak;
    SkmTkhd tkhd;
    SkmBox tref;
    SkmDpnd dpnd;
    SkmBox edts;
    SkmElst elst;
    SkmBox mdia;
    SkmMdhd mdhd;
    SkmHdlr hdlr;
    SkmBox minf;
    SkmVmhd vmhd;
    SkmSmhd smhd;
    SkmBox dinf;
    SkmDref dref;
    SkmBox stbl;
    SkmStts stts;
    SkmStss stss;
    SkmStsd stsd;
    SkmMp4v mp4v;
    SkmS263 s263;
    SkmAvc1 avc1;
    SkmMp4a mp4a;
    SkmSevc sevc;
    SkmSamr samr;
    SkmSqcp sqcp;
    SkmStsz stsz;
    SkmStsc stsc;
    SkmStco stco;
};

struct skm_file {
    SkmFtyp ftyp;
    SkmMdatList mdat;
    SkmBox moov;
    SkmMvhd mvhd;
    SkmTrack video;
    SkmTrack audio;
    SkmBox udta;
    SkmCprt cprt;
};

// ---- the file information record ----------------------------------------------------

struct MP4FileInfo {
    skm_file* boxRecord;        // made by DRS_InitGlobalVariables, owned
    BSFile stream;              // the bytes read (or written)
    uint32_t movieTimescale;    // mvhd
    uint32_t movieDuration;     // mvhd, movie-timescale units
    uint32_t creationTime;      // writer only: seconds since 1904-01-01
    uint32_t videoTrackId;      // video tkhd
    uint32_t videoTimescale;    // video mdhd
    uint32_t videoDuration;     // video mdhd
    uint32_t videoCodec;        // "mp4v", "s263", "avc1" or 0
    uint32_t videoFrameCount;   // video stsz sample count
    uint32_t width, height;     // the video sample entry's
    uint32_t videoBitRate;      // units of 1,024 bits per second
    uint32_t frameRate;         // frames per second in tenths
    uint32_t vopTimeIncrement;  // fixed VOP increment of the MPEG-4 VOL, 0 when not fixed
    uint32_t vopTimeResolution; // VOL time-increment resolution; 15 until a VOL is parsed
    uint32_t audioTrackId;
    uint32_t audioTimescale;
    uint32_t audioDuration;
    uint32_t audioCodec;        // "mp4a", "samr", "sevc", "sqcp" or 0
    uint32_t audioSampleCount;
    uint32_t audioSampleRate;
    uint16_t audioChannels;
    uint16_t audioChannelsPad;
    uint16_t audioSampleSize;   // bits per sample
    uint16_t audioSampleSizePad;
    uint8_t framesPerSample;    // speech frames per sample (1 for "mp4a")
    uint32_t audioBitRate;      // units of 1,024 bits per second
    uint16_t amrModeSet;        // writer only
    uint8_t cprtLanguage[4];    // 0, then "KOR"
    uint8_t* cprtNotice;        // writer's notice text, owned
    uint32_t cprtNoticeLength;
    uint8_t streamBufferOwned;  // 1 when the reader allocated stream.buffer (not the caller's bytes)
    // Writer only, cleared by DRS_SKMMixer_Init: an H.264 SEI written whose slice has not
    // come yet; a counted H.264 sample that later units of its access unit join; a write,
    // seek or allocation that failed, so the file must not be reported good.
    uint8_t seiPending;
    uint8_t accessUnitOpen;
    uint8_t writeFailed;
};

// ---- opening, box reading, release ---------------------------------------------------

int DRS_InitGlobalVariables(MP4FileInfo* info);
int DRS_InitSkmFile(skm_file** record);
// Mode 102: open path; 101: copy bytes. 100, or 1000 when the file cannot be opened, memory
// runs out, or the boxes are inconsistent (counts or lengths that leave their box).
int DRS_SKMHandler_Read_Init(MP4FileInfo* info, const char* path, const unsigned char* bytes,
                             uint32_t size, int mode);
// Reads the caller's bytes in place (they must outlive the record). 100; -1 when no media
// data box was found or the boxes are inconsistent; 1000 when info is null.
int DRS_SKMHandler_MemRead_Init(MP4FileInfo* info, const unsigned char* bytes, uint32_t size, int mode);
int DRS_ReadSKMHeader(MP4FileInfo* info);
int DRS_ReadFtypAtom(MP4FileInfo* info);
int DRS_ReadMoovAtom(MP4FileInfo* info);
int DRS_ReadMvhdAtom(MP4FileInfo* info);
int DRS_ReadUdtaAtom(MP4FileInfo* info);
int DRS_ReadCprtAtom(MP4FileInfo* info);
int DRS_ReadVidTrakAtom(MP4FileInfo* info);
int DRS_ReadVidTkhdAtom(MP4FileInfo* info);
int DRS_ReadVidTrefAtom(MP4FileInfo* info);
int DRS_ReadVidDpndAtom(MP4FileInfo* info);
int DRS_ReadVidEdtsAtom(MP4FileInfo* info);
int DRS_ReadVidElstAtom(MP4FileInfo* info);
int DRS_ReadVidMdiaAtom(MP4FileInfo* info);
int DRS_ReadVidMdhdAtom(MP4FileInfo* info);
int DRS_ReadVidHdlrAtom(MP4FileInfo* info);
int DRS_ReadVidMinfAtom(MP4FileInfo* info);
int DRS_ReadVidVmhdAtom(MP4FileInfo* info);
int DRS_ReadVidDinfAtom(MP4FileInfo* info);
int DRS_ReadVidDrefAtom(MP4FileInfo* info);
int DRS_ReadVidStblAtom(MP4FileInfo* info);
int DRS_ReadVidStsdAtom(MP4FileInfo* info);
int DRS_ReadVidSttsAtom(MP4FileInfo* info);
int DRS_ReadVidStssAtom(MP4FileInfo* info);
int DRS_ReadVidStszAtom(MP4FileInfo* info);
int DRS_ReadVidStscAtom(MP4FileInfo* info);
int DRS_ReadVidStcoAtom(MP4FileInfo* info);
int DRS_ReadAudTrakAtom(MP4FileInfo* info);
int DRS_ReadAudTkhdAtom(MP4FileInfo* info);
int DRS_ReadAudMdiaAtom(MP4FileInfo* info);
int DRS_ReadAudMdhdAtom(MP4FileInfo* info);
int DRS_ReadAudHdlrAtom(MP4FileInfo* info);
int DRS_ReadAudMinfAtom(MP4FileInfo* info);
int DRS_ReadAudSmhdAtom(MP4FileInfo* info);
int DRS_ReadAudDinfAtom(MP4FileInfo* info);
int DRS_ReadAudDrefAtom(MP4FileInfo* info);
int DRS_ReadAudStblAtom(MP4FileInfo* info);
int DRS_ReadAudStsdAtom(MP4FileInfo* info);
int DRS_ReadAudSttsAtom(MP4FileInfo* info);
int DRS_ReadAudStssAtom(MP4FileInfo* info);
int DRS_ReadAudStszAtom(MP4FileInfo* info);
int DRS_ReadAudStscAtom(MP4FileInfo* info);
int DRS_ReadAudStcoAtom(MP4FileInfo* info);
uint32_t read_descr_len(BSFile* bs);
int DRS_SetMp4FileInfo(MP4FileInfo* info);
int DRS_ParseMP4VHdr(MP4FileInfo* info);
int DRS_DestroyGlobalVariables(MP4FileInfo* info);
int DRS_SKMHandler_Finalize(MP4FileInfo* info);
int freeMem(void* pointer);

// ---- samples, numbered from 0 -------------------------------------------------------

// Offset 0 when no run (or no chunk of the chunk-offset table) holds n.
int DRS_SKMHandler_GetVideoFramePosInFile(MP4FileInfo* info, uint32_t n, uint32_t* offset);
int DRS_SKMHandler_GetAudioSamplePosInFile(MP4FileInfo* info, uint32_t n, uint32_t* offset);
// 2001 and size 0 past the table.
int DRS_SKMHandler_GetVideoFrameSize(MP4FileInfo* info, uint32_t n, uint32_t* size);
uint32_t DRS_SKMHandler_GetAudioSampleSize(MP4FileInfo* info, uint32_t n);  // 0 past the table
uint32_t DRS_SKMHandler_GetVideoFrameDuration(MP4FileInfo* info, uint32_t n);
uint32_t DRS_SKMHandler_GetAudioSampleDuration(MP4FileInfo* info, uint32_t n);
int DRS_SKMHandler_GetPrevVideoKeyFrameNum(MP4FileInfo* info, uint32_t n, uint32_t* key);
int DRS_SKMHandler_GetNextVideoKeyFrameNum(MP4FileInfo* info, uint32_t n, uint32_t* key);
int DRS_SKMHandler_GetMP4VideoVOSHdrSize(MP4FileInfo* info, uint32_t* length);
int DRS_SKMHandler_GetMP4VideoVOSHdr(MP4FileInfo* info, unsigned char* dst, uint32_t* length);
// dst must hold count + (VOS header) + the sample's size. 100; 1000 for a null destination
// or a sample lying outside the file; 2001 past the samples. key: 1 sync sample, 2 not.
int DRS_SKMHandler_GetVideoFrame(MP4FileInfo* info, uint32_t n, unsigned char* dst, uint32_t* count,
                                 uint32_t* key);
// "mp4a": a 7-byte ADTS header and the sample appended at dst + count; "samr": the sample
// at dst. Same results as the video read.
int DRS_SKMHandler_GetAudioSample(MP4FileInfo* info, uint32_t n, unsigned char* dst, uint32_t* count);
int DRS_SKMHandler_SplitVideoStream(MP4FileInfo* info, BSFile* out);
int DRS_SKMHandler_SplitAudioStream(MP4FileInfo* info, BSFile* out);
// 100; 1000 when the path cannot be opened or memory runs out.
int DRS_SKMHandler_SetInputStream(const char* path, const unsigned char* bytes, uint32_t size,
                                  BSFile* stream, int mode);
int DRS_SKMHandler_SetOutputStream(const char* path, uint32_t bufferSize, BSFile* stream, int mode);
int DRS_SKMHandler_FinalizeInputStream(BSFile* stream);

struct MCIInfo {
    unsigned char* title;     // caller's buffer: the title, no terminating zero
    unsigned char* notice;    // caller's buffer: cprtNoticeLength bytes
    uint32_t fileKind;        // 7001 skm3, 7002 k3g1, 7003 mp41, 7004 3gp4, 7005 3g2a
    uint32_t durationMs;
    uint32_t fileSize;
    uint32_t audioCodecCode;  // 5001 mp4a, 5002 samr, 5003 sevc, 5004 sqcp
    uint32_t audioBitRate;
    uint32_t audioSampleRate;
    uint32_t audioChannels;
    uint32_t videoCodecCode;  // 6001 mp4v, 6002 s263, 6003 avc1
    uint32_t videoBitRate;
    float frameRate;
    uint32_t width, height;
};

int DRS_SKMHandler_GetMCIInfo(MP4FileInfo* info, const char* title, MCIInfo* mci);
// Length of the configuration part of an MPEG-4 elementary stream: the index of the first
// group-of-VOP or VOP start code; count when there is none.
int GetMP4VHeader(const unsigned char* bytes, int count);

// The MJPEG body: Init reads the geometry from a configuration picture and sizes the one
// picture buffer; Dec decodes each frame with the JPEG decoder, or drops it by the skip
// pattern chosen from the share of wall time spent decoding; GetOutput hands out the
// latest picture. Instances reach the engine as handle-table numbers.
#include "zupCalBody_MJPEG.h"

#include "zupCalBody_common.h"

#include <ZpJPEGDecAPI.h>
#include <zupSAL.h>

namespace {

constexpr const char* kSource = "vendor/zupcasterine/zupCalBody/zupCalBody_MJPEG.cpp";
// Stored in an unsigned type, so the engine receives 0xFFFFFFFF; any test for it must compare
// unsigned values.
constexpr uint32_t kFailed = -1;
// Length of the timing window, in decoded frames. Dec's wrap test and its two sums spell out the
// slots 0 to 2 by hand, so a change here must be made there as well.
constexpr int kRing = 3;
constexpr uint32_t kPropertyCapability = 1;

// Location tags of the trace sites.
enum Site {
    // Numbered from 1 by position and printed in the traces; a tag inserted in the middle
    // renumbers those after it.
    kSiteInitHandleAlloc = 1, kSiteInitStateAlloc, kSiteInitParam, kSiteInitHeader, kSiteInitBuffer, kSiteInitTooLarge,
    kSiteDecNoHandle, kSiteDecNoState, kSiteDecDropped, kSiteDecSkip, kSiteDecTiming, kSiteDecDone,
    kSiteDecFailed, kSiteOutput, kSiteOutputNoState, kSiteReset, kSiteCloseNoHandle, kSiteDecRefused,
};

// Fills the place of a decoder error code when the decoder was not called. Dec tests the refusal
// text before this code, so the value is not traced as a decoder error.
constexpr int32_t kRefused = -1;

// Comes zeroed from Calloc and belongs to the handle, which reaches it as decoder. It owns the yuv
// buffer; param and stream only point into memory set for the current frame.
struct MjpegDecoderState {
    ZpJPEGDecParam param;      // JPEG decoder record: output format 1, full scale
    ZpJPEGDecStream stream;    // memory stream over the frame being decoded
    uint8_t* yuv;              // Y plane, then U, then V
    // With a Y plane of 307200 bytes and chroma planes of 76800, T is 460800: ySize becomes 307200
    // and uSize 76800. As ySize + 2 x uSize is at most T, the three parts fit the buffer for any
    // chroma size.
    uint32_t ySize;            // 2T/3, T = Y plane size + 2 x chroma plane size
    uint32_t uSize;            // 2T/12
    // Dropped frames leave it alone, so the next gap spans them: with calls 33 ms apart and one
    // drop in between, the gap is 66 ms.
    uint32_t lastTick;         // ms, start of the last decoded frame
    uint32_t decodeGap[kRing]; // ms between the starts of consecutive decoded frames
    uint32_t codecTime[kRing]; // ms spent inside the JPEG decode call
    int ringIndex;             // 0..2
    int skipLevel;             // -1 during warm-up, then 0..4
    // Moves only while skipLevel is 1 or more, and restarts at 0 when the level changes.
    int frameCounter;          // 0..9, position in the drop pattern
    int bufferIndex;           // always 0: one picture buffer
};

// The time stamp is the PTS of the last frame given to Dec; the pending planes stay
// unused, since every decoded picture is the one to show.
using CodecBodyHandle = zupcalbody::CodecBodyHandle<MjpegDecoderState>;
using zupcalbody::SetFailed;
constexpr auto Lookup = zupcalbody::Lookup<CodecBodyHandle>;

// Bit c of each mask drops counter value c; level 0 drops nothing.
bool DropFrame(int level, int counter) {
    // Level 1 (411) drops counters 0, 1, 3, 4, 7 and 8, six frames in ten; level 2 (341) drops the
    // five even ones; level 3 (165) drops 0, 2, 5 and 7; level 4 (33) drops 0 and 5. Every mask
    // leaves some counters clear, so frames are still decoded and the level can be measured anew.
    static const uint32_t kMasks[5] = {0, 411, 341, 165, 33};
    if (level <= 0 || level > 4) return false;
    return (kMasks[level] >> counter) & 1;
}

// Turns the percentage of time spent decoding into a level. The scale runs backwards: 1 is the
// heaviest dropping and 4 the lightest, so 95 gives level 2, 70 gives level 4 and 50 gives 0, no
// dropping.
int LevelForRatio(uint32_t ratio) {
    if (ratio >= 98) return 1;
    if (ratio >= 92) return 2;
    if (ratio >= 80) return 3;
    if (ratio >= 66) return 4;
    return 0;
}

// Also serves Init's failure paths, where yuv can still be null from Calloc. The decoder record
// and the buffer go first because both are reached through the state.
void ReleaseState(MjpegDecoderState* state) {
    if (state == nullptr) return;
    ZpJPEGDec_release(&state->param);
    g_zupSALMemoryTable.Free(state->yuv, kSource, __LINE__);
    g_zupSALMemoryTable.Free(state, kSource, __LINE__);
}

// Undoes a partly built Init. The state is passed separately because handle->decoder is set only
// shortly before registration; earlier failures could not find it through the handle.
uint32_t FailInit(CodecBodyHandle* handle, MjpegDecoderState* state, uint32_t* instance) {
    ReleaseState(state);
    g_zupSALMemoryTable.Free(handle, kSource, __LINE__);
    if (instance != nullptr) *instance = 0;
    return kFailed;
}

// Why a frame is not decoded, or null: the engine reads every picture with the size and
// pitch Init gave it, so a frame of another size would come out scrambled; and the body
// gives the decoder no coefficient store, which progressive pictures need. Frames whose
// header does not parse are left to the decoder, which reports its own error.
const char* Refusal(const MjpegDecoderState& s, const CodecBodyHandle& handle, uint8_t* frame, int32_t length) {
    // The header is parsed into a copy of the parameters and through a separate stream, so the
    // state's record keeps its values and the real decode starts at the frame's first byte. The
    // texts returned are literals and outlive both locals.
    ZpJPEGDecParam probe = s.param;
    ZpJPEGDecStream stream{nullptr, nullptr, frame, length};
    if (ZpJPEGDec_getHeader(&stream, &probe, nullptr, nullptr) != 0) return nullptr;
    if (probe.coefNeed != 0) return "progressive coding is not supported";
    if (probe.outputWidth != handle.width || probe.outputHeight != handle.height || probe.yStride != handle.pitch)
        return "the frame's size differs from the stream's";
    return nullptr;
}

}  // namespace

extern "C" {

// The entries are positional, so their order must match the table's layout. CloseHandle releases
// the table with std::free, not with the memory table used for instances, so the two allocators
// must not be mixed.
zupCALBodyTable* GetHandle(void) {
    return zupcalbody::NewEntryTable({zupCALBody_Video_MJPEG_GetProperty, zupCALBody_Video_MJPEG_SetProperty,
                                      zupCALBody_Video_MJPEG_Init, zupCALBody_Video_MJPEG_Close,
                                      zupCALBody_Video_MJPEG_Dec, zupCALBody_Video_MJPEG_GetOutput,
                                      zupCALBody_Video_MJPEG_Reset, nullptr});
}

void CloseHandle(zupCALBodyTable* table) { std::free(table); }

uint32_t zupCALBody_Video_MJPEG_GetProperty(uint32_t id, uint32_t* value, uint32_t instance) {
    // Answered without looking up the instance, so it works before Init; other ids go to the
    // shared function.
    if (id == kPropertyCapability) {
        if (value != nullptr) *value = 1;
        return 0;
    }
    return zupCALBody_Video_GetProperty(id, value, instance);
}

uint32_t zupCALBody_Video_MJPEG_SetProperty(uint32_t id, uint32_t value, uint32_t instance) {
    return zupCALBody_Video_Default_SetProperty(id, value, instance);
}

// Builds the handle and state, sizes everything from the configuration's header, and registers
// last, so that an instance number stands for a complete instance. Every failure after the first
// allocation goes through FailInit.
uint32_t zupCALBody_Video_MJPEG_Init(uint32_t, uint8_t* config, int32_t config_length, uint8_t*, int32_t, int32_t,
                                     int32_t* width, int32_t* height, int32_t* pitch, void*, uint32_t* instance) {
    auto* handle = static_cast<CodecBodyHandle*>(g_zupSALMemoryTable.Calloc(1, sizeof(CodecBodyHandle), kSource, __LINE__));
    if (handle == nullptr) {
        zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[MJPEGDEC %d] Error Memory Allocation \n", kSiteInitHandleAlloc);
        if (instance != nullptr) *instance = 0;
        return kFailed;
    }
    auto* state = static_cast<MjpegDecoderState*>(g_zupSALMemoryTable.Calloc(1, sizeof(MjpegDecoderState), kSource, __LINE__));
    if (state == nullptr) {
        zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[MJPEGDEC %d] Error Memory Allocation \n", kSiteInitStateAlloc);
        return FailInit(handle, nullptr, instance);
    }
    int32_t e = ZpJPEGDec_initParam(&state->param);
    if (e != 0) {
        zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[MJPEGDEC %d] ZpJPEGDec_initParam Failed. err(%d)\n", kSiteInitParam, e);
        return FailInit(handle, state, instance);
    }
    state->stream = ZpJPEGDecStream{nullptr, nullptr, config, config_length};
    e = ZpJPEGDec_getHeader(&state->stream, &state->param, nullptr, nullptr);
    if (e != 0) {
        zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[MJPEGDEC %d] ZpJPEGDec_getHeader Failed. err(%d)\n", kSiteInitHeader, e);
        return FailInit(handle, state, instance);
    }
    // Widened before multiplying so that the product cannot wrap. Only the area is limited: 65535
    // x 256 is 16776960 pixels and passes, while 4097 x 4096 does not.
    const uint64_t pixels = uint64_t{state->param.imageWidth} * state->param.imageHeight;
    if (pixels > kMjpegMaxPicturePixels) {
        zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[MJPEGDEC %d] Picture %ux%u is larger than %llu pixels.\n",
                        kSiteInitTooLarge, unsigned{state->param.imageWidth}, unsigned{state->param.imageHeight},
                        static_cast<unsigned long long>(kMjpegMaxPicturePixels));
        return FailInit(handle, state, instance);
    }
    const uint64_t total = uint64_t{state->param.yPlaneSize} + 2 * uint64_t{state->param.chromaPlaneSize};
    // The allocator takes a signed 32-bit size. A larger total skips the call and leaves yuv null,
    // so the check below handles both cases.
    if (total <= INT32_MAX) {
        state->yuv = static_cast<uint8_t*>(g_zupSALMemoryTable.Malloc(static_cast<int32_t>(total), kSource, __LINE__));
    }
    if (state->yuv == nullptr) {
        zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[MJPEGDEC %d] YUV Buffer Allocation Failed.\n", kSiteInitBuffer);
        return FailInit(handle, state, instance);
    }
    state->param.outputFormat = ZPJPEG_OUT_YUV420;
    state->param.scale = 1;
    state->ySize = static_cast<uint32_t>(2 * total / 3);
    state->uSize = static_cast<uint32_t>(2 * total / 12);
    // Calloc's 0 would mean that the timing ring is already filled; -1 holds back the skip
    // decision until it is.
    state->skipLevel = -1;
    state->bufferIndex = 0;

    // Kept for the life of the instance: Refusal compares each later frame with these three
    // values.
    handle->width = state->param.outputWidth;
    handle->height = state->param.outputHeight;
    handle->pitch = state->param.yStride;
    handle->decoder = state;
    if (!zupcalbody::Register(handle, width, height, pitch, instance)) return FailInit(handle, state, instance);
    return 0;
}

uint32_t zupCALBody_Video_MJPEG_Dec(uint8_t* frame, int32_t length, uint32_t dts, uint32_t pts, uint32_t,
                                    uint32_t* result, uint32_t instance) {
    if (result != nullptr) *result = 0;
    CodecBodyHandle* handle = Lookup(instance);
    if (handle == nullptr) {
        zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[MJPEGDEC %d] Decoder Handle is NULL \n", kSiteDecNoHandle);
        SetFailed(result);
        return kFailed;
    }
    MjpegDecoderState* s = handle->decoder;
    if (s == nullptr) {
        zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[MJPEGDEC %d] Jpeg Decoder Info is NULL \n", kSiteDecNoState);
        SetFailed(result);
        return kFailed;
    }
    // Taken before the drop decision and the header probe, so gaps run from the start of one Dec
    // call to the start of another.
    const uint32_t now = g_zupSALEtcTable.GetTickMs();

    const int level = s->skipLevel;
    const bool drop = DropFrame(level, s->frameCounter);
    // Advances for decoded and dropped frames alike, after the current value has been tested;
    // otherwise a counter whose bit is set would drop every frame from then on.
    if (level >= 1) s->frameCounter = (s->frameCounter + 1) % 10;
    // A dropped frame is reported as consumed but not ready. The buffer, the ring and lastTick
    // stay as they were; only the time stamp moves.
    if (drop) {
        handle->timeStamp = pts;
        zupcalbody::SetDone(result, ZUPCAL_DEC_CONSUMED);
        zupSAL_TraceCat(ZUPSAL_CAT_INFO, 2, "[MJPEGDEC %d] MJPEG_Dec DecodeGap:%u, LastTick:%u count:%d SkipLevel:%d\n",
                        kSiteDecDropped, now - s->lastTick, s->lastTick, s->frameCounter, level);
        return 0;
    }

    const int r = s->ringIndex;
    // Unsigned subtraction stays right across one wrap of the millisecond counter. The very first
    // gap is measured from 0 and means nothing; warm-up keeps it out of the ratio.
    s->decodeGap[r] = now - s->lastTick;
    s->lastTick = now;
    s->stream = ZpJPEGDecStream{nullptr, nullptr, frame, length};
    s->param.yPlane = s->yuv;
    s->param.ySize = s->ySize;
    s->param.uPlane = s->yuv + s->ySize;
    s->param.vPlane = s->param.uPlane + s->uSize;
    s->param.chromaSize = s->uSize;
    // Checked before t0, so the header probe does not count as decoding time. A refused frame
    // records a time near 0 but still takes its ring slot.
    const char* refusal = Refusal(*s, *handle, frame, length);
    const uint32_t t0 = g_zupSALEtcTable.GetTickMs();
    const int32_t e = refusal != nullptr ? kRefused : ZpJPEGDec_decode(&s->stream, &s->param, nullptr, nullptr);
    s->codecTime[r] = g_zupSALEtcTable.GetTickMs() - t0;

    if (s->skipLevel >= 0) {
        const uint32_t gaps = s->decodeGap[0] + s->decodeGap[1] + s->decodeGap[2];
        // Three decodes within one millisecond tick give a sum of 0; the level then stays as it is
        // and the division is avoided.
        if (gaps != 0) {
            const uint32_t codec = s->codecTime[0] + s->codecTime[1] + s->codecTime[2];
            // Decode times of 30, 30 and 30 ms over gaps of 33, 33 and 34 ms give 9000 / 100 = 90,
            // hence level 3. The 64-bit constant keeps the product from overflowing.
            const uint32_t ratio = static_cast<uint32_t>(100ull * codec / gaps);
            zupSAL_TraceCat(ZUPSAL_CAT_INFO, 2, "[MJPEGDEC %d] determineSkip uDecodeSum:%u, uCodecSum:%u uRatio:%u\n",
                            kSiteDecSkip, gaps, codec, ratio);
            const int next = LevelForRatio(ratio);
            // A new level starts its pattern from the beginning. All nonzero masks have bit 0 set,
            // so the next frame is dropped at once; with an unchanged level the pattern runs on.
            if (next != s->skipLevel) s->frameCounter = 0;
            s->skipLevel = next;
        }
    }
    zupSAL_TraceCat(ZUPSAL_CAT_INFO, 2, "[MJPEGDEC %d] MJPEG_Dec DecodeGap:%u, CodecGap:%u LastTick:%u SkipLevel:%d\n",
                    kSiteDecTiming, s->decodeGap[r], s->codecTime[r], s->lastTick, s->skipLevel);
    zupSAL_TraceCat(ZUPSAL_CAT_INFO, 1, "[MJPEGDEC %d] Decoded to YUV_BUFFER [%d] DTS:%d PTS:%d\n", kSiteDecDone,
                    s->bufferIndex, static_cast<int>(dts), static_cast<int>(pts));
    // Warm-up ends after the third decode attempt. The first ratio is computed on the fourth,
    // which has by then overwritten slot 0 and with it the meaningless first gap.
    if (++s->ringIndex > 2) {
        s->ringIndex = 0;
        if (s->skipLevel == -1) s->skipLevel = 0;
    }

    // Reported only after the timing work, so refused and failed frames advance the ring too. Both
    // leave the previous time stamp in place.
    if (refusal != nullptr) {
        zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[MJPEGDEC %d] Frame not decoded: %s.\n", kSiteDecRefused, refusal);
        SetFailed(result);
        return kFailed;
    }
    if (e != 0) {
        zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[MJPEGDEC %d] ZpJPEGDec_decode Failed. err(%d)\n", kSiteDecFailed, e);
        SetFailed(result);
        return kFailed;
    }
    s->bufferIndex = 0;
    handle->timeStamp = pts;
    zupcalbody::SetDone(result, ZUPCAL_DEC_READY | ZUPCAL_DEC_CONSUMED);
    return 0;
}

// Hands out pointers into the one buffer without copying or clearing anything: repeated calls give
// the same planes, and the next decoded frame overwrites them. Dec's READY bit, not this call,
// tells of a new picture.
uint32_t zupCALBody_Video_MJPEG_GetOutput(uint8_t** y, uint8_t** u, uint8_t** v, uint32_t* time_stamp,
                                          uint32_t instance) {
    CodecBodyHandle* handle = Lookup(instance);
    MjpegDecoderState* s = handle != nullptr ? handle->decoder : nullptr;
    if (handle != nullptr && s == nullptr) {
        zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[MJPEGDEC %d] Jpeg Decoder Info is NULL \n", kSiteOutputNoState);
    }
    if (s == nullptr) {
        zupcalbody::NoOutput(y, u, v, time_stamp);
        return 0;
    }
    zupSAL_TraceCat(ZUPSAL_CAT_INFO, 3, "[MJPEGDEC %d] Output YUV_BUFFER [%d]\n", kSiteOutput, s->bufferIndex);
    if (y != nullptr) *y = s->yuv;
    if (u != nullptr) *u = s->yuv + s->ySize;
    if (v != nullptr) *v = s->yuv + s->ySize + s->uSize;
    if (time_stamp != nullptr) *time_stamp = handle->timeStamp;
    return 0;
}

// Each JPEG picture stands alone, so there are no reference frames to flush. The skip level and
// timing ring carry over.
uint32_t zupCALBody_Video_MJPEG_Reset(uint32_t) {
    zupSAL_TraceCat(ZUPSAL_CAT_INFO, 0, "[MJPEGDEC %d] CAL_MJPEGDEC_Reset \n", kSiteReset);
    return 0;
}

// The instance is taken out of the handle table before its memory is freed. The planes from
// GetOutput end with it, since they point into the state's buffer. An unknown number is traced and
// still returns 0.
uint32_t zupCALBody_Video_MJPEG_Close(uint32_t instance) {
    CodecBodyHandle* handle = zupcalbody::Remove<CodecBodyHandle>(instance);
    if (handle == nullptr) {
        zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[MJPEGDEC %d] MJPG Decoder Handle is NULL. \n", kSiteCloseNoHandle);
        return 0;
    }
    ReleaseState(handle->decoder);
    g_zupSALMemoryTable.Free(handle, kSource, __LINE__);
    return 0;
}

}

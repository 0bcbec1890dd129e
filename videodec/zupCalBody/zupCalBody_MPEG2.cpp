// The MPEG-2 body over the MPEG-2 / MPEG-1 video decoder. Instances reach the engine as
// handle-table numbers.
#include "zupCalBody_MPEG2.h"

#include "zupCalBody_common.h"

#include <ZpMPEG2VideoDecAPI.h>
#include <zupSAL.h>

namespace {

constexpr const char* kSource = "vendor/zupcasterine/zupCalBody/zupCalBody_MPEG2.cpp";
// Returned only when the handle itself cannot be allocated; later Init failures return 1 through
// FailInit.
constexpr uint32_t kFailed = -1;
constexpr uint32_t kPropertyCapability = 1;

// Location tags of the trace sites.
enum Site {
    // Numbered from 1 by position and printed in the traces, so new tags belong at the end if the
    // existing numbers are to stay.
    kSiteInitHandleAlloc = 1, kSiteInitDecoder, kSiteDecNoHandle, kSiteDecNoFrame, kSiteDecCall, kSiteDecFailed,
    kSiteReset, kSiteCloseNoHandle, kSiteDecSize,
};

// The time stamp is the DTS of the last frame given to Dec.
using CodecBodyHandle = zupcalbody::CodecBodyHandle<Mpeg2Decoder>;
using zupcalbody::SetFailed;
constexpr auto Lookup = zupcalbody::Lookup<CodecBodyHandle>;

// Used for every failure once the handle exists. The decoder is null here when Mp2Dec_Create was
// what failed. The instance is set to 0 so that the caller is not left with its old value.
uint32_t FailInit(CodecBodyHandle* handle, uint32_t* instance) {
    Mp2Dec_Destroy(handle->decoder);
    g_zupSALMemoryTable.Free(handle, kSource, __LINE__);
    if (instance != nullptr) *instance = 0;
    return 1;
}

}  // namespace

extern "C" {

// The entries are positional, so their order must match the table's layout. CloseHandle gives the
// table back with std::free, while instances use the memory table.
zupCALBodyTable* GetHandle(void) {
    return zupcalbody::NewEntryTable({zupCALBody_Video_MPEG2_GetProperty, zupCALBody_Video_MPEG2_SetProperty,
                                      zupCALBody_Video_MPEG2_Init, zupCALBody_Video_MPEG2_Close,
                                      zupCALBody_Video_MPEG2_Dec, zupCALBody_Video_MPEG2_GetOutput,
                                      zupCALBody_Video_MPEG2_Reset, nullptr});
}

void CloseHandle(zupCALBodyTable* table) { std::free(table); }

// Needs no instance and can be asked before Init. Unknown ids are not an error: they give the
// value 0 and the same return code.
uint32_t zupCALBody_Video_MPEG2_GetProperty(uint32_t id, uint32_t* value, uint32_t) {
    if (value != nullptr) *value = id == kPropertyCapability ? 1 : 0;
    return 0;
}

uint32_t zupCALBody_Video_MPEG2_SetProperty(uint32_t id, uint32_t value, uint32_t instance) {
    return zupCALBody_Video_Default_SetProperty(id, value, instance);
}

uint32_t zupCALBody_Video_MPEG2_Init(uint32_t, uint8_t* config, int32_t config_length, uint8_t*, int32_t, int32_t,
                                     int32_t* width, int32_t* height, int32_t* pitch, void*, uint32_t* instance) {
    auto* handle =
        static_cast<CodecBodyHandle*>(g_zupSALMemoryTable.Calloc(1, sizeof(CodecBodyHandle), kSource, __LINE__));
    if (handle == nullptr) {
        zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[MPEG2 %d] Error Memory Allocation \n", kSiteInitHandleAlloc);
        if (instance != nullptr) *instance = 0;
        return kFailed;
    }
    // The decoder is stored in the handle at once, so FailInit can destroy it whichever later step
    // fails. The tests below rely on short-circuit order: the length is known to be positive
    // before the cast to size_t, and buffers are allocated only after the configuration has given
    // their size.
    handle->decoder = Mp2Dec_Create();
    // Sizes are checked by the header parser before any frame buffer is allocated.
    if (handle->decoder == nullptr || config == nullptr || config_length <= 0 ||
        Mp2Dec_ParseConfig(handle->decoder, config, size_t(config_length)) != MP2DEC_OK ||
        Mp2Dec_AllocBuffers(handle->decoder) != MP2DEC_OK) {
        zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[MPEG2 %d] Error Video Dec Init %d \n", kSiteInitDecoder, 1);
        return FailInit(handle, instance);
    }
    handle->width = Mp2Dec_Width(handle->decoder);
    handle->height = Mp2Dec_Height(handle->decoder);
    handle->pitch = Mp2Dec_Pitch(handle->decoder) != 0 ? Mp2Dec_Pitch(handle->decoder) : handle->width;
    // Registration comes last, so the engine gets a number only for an instance with its decoder,
    // buffers and geometry in place.
    if (!zupcalbody::Register(handle, width, height, pitch, instance)) return FailInit(handle, instance);
    return 0;
}

// Failures are reported in the result bits; the return value is 1 only for a decode error or a
// changed picture size, and 0 even for an unknown instance or a null frame.
uint32_t zupCALBody_Video_MPEG2_Dec(uint8_t* frame, int32_t length, uint32_t dts, uint32_t pts, uint32_t flags,
                                    uint32_t* result, uint32_t instance) {
    if (result != nullptr) *result = 0;
    CodecBodyHandle* handle = Lookup(instance);
    if (handle == nullptr) {
        zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[MPEG2 %d] Decoder Handle is NULL \n", kSiteDecNoHandle);
        SetFailed(result);
        return 0;
    }
    if (frame == nullptr) {
        zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[MPEG2 %d] Frame data is NULL \n", kSiteDecNoFrame);
        SetFailed(result);
        return 0;
    }
    // Leaves before the time stamp and the decoder are touched, with neither CONSUMED nor READY
    // set. A picture still pending stays pending.
    if (flags & kMpeg2DecFlagHold) {
        zupcalbody::SetDone(result, 0);
        return 0;
    }
    // Set before decoding, so a frame that fails to decode still moves the time stamp.
    handle->timeStamp = dts;
    // Once per frame, so below info priority: a player's log is not flooded.
    zupSAL_TraceCat(ZUPSAL_CAT_INFO, 1, "[MPEG2 %d]\t <<< Video Decode [0x%X|%7u|%7u] >>>\n", kSiteDecCall,
                    static_cast<unsigned>(reinterpret_cast<uintptr_t>(frame)), static_cast<unsigned>(length),
                    static_cast<unsigned>(pts));
    // The sign is tested first because a length of -1 cast to size_t would become a huge size. A
    // length of 0 does reach the decoder.
    if (length < 0 || Mp2Dec_Decode(handle->decoder, frame, size_t(length)) != MP2DEC_OK) {
        zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[MPEG2 %d] Error Video Dec Decode \n", kSiteDecFailed);
        SetFailed(result);
        return 1;
    }
    uint8_t *y = nullptr, *u = nullptr, *v = nullptr;
    // A call may yield no picture; the pending planes then keep whatever an earlier call left
    // there. A new picture replaces one that was not fetched.
    if (Mp2Dec_GetPicture(handle->decoder, &y, &u, &v)) {
        // The engine reads every picture with the size and pitch Init gave it; a picture
        // of a later sequence at another size would be read out of shape or past its end.
        if (Mp2Dec_Width(handle->decoder) != handle->width || Mp2Dec_Height(handle->decoder) != handle->height ||
            Mp2Dec_Pitch(handle->decoder) != handle->pitch) {
            // An instance set up at 720 x 576 ends here when a later sequence brings 1280 x 720.
            // The pending planes are not yet assigned, so the new ones never reach GetOutput.
            zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[MPEG2 %d] Error Video Size Changed %ux%u \n", kSiteDecSize,
                            Mp2Dec_Width(handle->decoder), Mp2Dec_Height(handle->decoder));
            SetFailed(result);
            return 1;
        }
        handle->pendingY = y;
        handle->pendingU = u;
        handle->pendingV = v;
    }
    // Judged by the pending planes, not by this call alone: if one frame gave a picture that was
    // not fetched and the next gives none, READY is set again.
    const bool ready = handle->pendingY && handle->pendingU && handle->pendingV;
    zupcalbody::SetDone(result, ZUPCAL_DEC_CONSUMED | (ready ? uint32_t{ZUPCAL_DEC_READY} : 0));
    return 0;
}

// Hands each picture out once, by reference to the decoder's own planes, and then clears the
// pending set.
uint32_t zupCALBody_Video_MPEG2_GetOutput(uint8_t** y, uint8_t** u, uint8_t** v, uint32_t* time_stamp,
                                          uint32_t instance) {
    CodecBodyHandle* handle = Lookup(instance);
    if (handle == nullptr) {
        zupcalbody::NoOutput(y, u, v, time_stamp);
        return 0;
    }
    // With nothing pending, the caller's plane pointers are left untouched while the time stamp is
    // still written, so callers should go by Dec's READY bit before using them.
    if (handle->pendingY != nullptr && handle->pendingV != nullptr) {
        if (y != nullptr) *y = handle->pendingY;
        if (u != nullptr) *u = handle->pendingU;
        if (v != nullptr) *v = handle->pendingV;
        handle->pendingY = handle->pendingU = handle->pendingV = nullptr;
    }
    if (time_stamp != nullptr) *time_stamp = handle->timeStamp;
    return 0;
}

// Changes nothing: the decoder's state, the pending planes and the time stamp carry over into the
// frames that follow.
uint32_t zupCALBody_Video_MPEG2_Reset(uint32_t) {
    zupSAL_TraceCat(ZUPSAL_CAT_INFO, 0, "[MPEG2 %d] CAL_MPEG2DEC_Reset \n", kSiteReset);
    return 0;
}

// The instance leaves the handle table before the decoder is destroyed. Planes from GetOutput
// belong to that decoder and must not be read afterwards. An unknown number is traced and returns
// 0.
uint32_t zupCALBody_Video_MPEG2_Close(uint32_t instance) {
    CodecBodyHandle* handle = zupcalbody::Remove<CodecBodyHandle>(instance);
    if (handle == nullptr) {
        zupSAL_TraceCat(ZUPSAL_CAT_ERROR, 0, "[MPEG2 %d] MPEG2 Decoder Handle is NULL. \n", kSiteCloseNoHandle);
        return 0;
    }
    Mp2Dec_Destroy(handle->decoder);
    g_zupSALMemoryTable.Free(handle, kSource, __LINE__);
    return 0;
}

}  // extern "C"

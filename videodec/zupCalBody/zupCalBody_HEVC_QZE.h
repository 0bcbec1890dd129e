// The HEVC codec body: it does not decode itself but drives the platform's OpenMAX IL
// HEVC decoder component. Init makes and configures the component, Dec feeds it coded
// frames, GetOutput hands its filled output buffers to the engine by reference, and the
// display and skip callbacks give them back. The engine's instance is a handle-table
// number; the component's callbacks get the record itself as application data.
#pragma once

#include "zupCalBody_utils.h"

#include <OMX_Core.h>
#include <zupcalbody/zupCALBodyTable.h>

#include <cstdint>

struct VideoDecoderInfo;

// Dec flags of this body.
constexpr uint32_t kHevcDecFlagNoDecode = 0x20;     // only report output
constexpr uint32_t kHevcDecFlagEndOfStream = 0x08;  // the frame carries no data
// Dec result bits of this body beyond the shared three.
constexpr uint32_t ZUPCAL_VDEC_RET_SETTINGS_CHANGED = ZUPCAL_DEC_HEVC_BIT3;  // read GetInfo 1..3 again
constexpr uint32_t ZUPCAL_VDEC_RET_END_OF_STREAM = ZUPCAL_DEC_HEVC_BIT4;     // no further output

extern "C" {
ZUPCALBODY_EXPORT zupCALBodyTable* GetHandle(void);
ZUPCALBODY_EXPORT void CloseHandle(zupCALBodyTable* table);

ZUPCALBODY_EXPORT uint32_t zupCALBody_Video_HEVC_QZE_GetProperty(uint32_t id, uint32_t* value, uint32_t instance);
ZUPCALBODY_EXPORT uint32_t zupCALBody_Video_HEVC_QZE_SetProperty(uint32_t id, uint32_t value, uint32_t instance);
// On entry *instance holds the engine's displayer identifier; on success the instance.
// 21: no memory; 1: user data other than 0; -1: the component could not be set up.
ZUPCALBODY_EXPORT uint32_t zupCALBody_Video_HEVC_QZE_Init(uint32_t codec_type, uint8_t* config,
                                                          int32_t config_length, uint8_t* enhanced,
                                                          int32_t enhanced_length, int32_t reserved, int32_t* width,
                                                          int32_t* height, int32_t* pitch, void* user_data,
                                                          uint32_t* instance);
ZUPCALBODY_EXPORT uint32_t zupCALBody_Video_HEVC_QZE_Close(uint32_t instance);
// Always 0; the outcome is in the result bits.
ZUPCALBODY_EXPORT uint32_t zupCALBody_Video_HEVC_QZE_Dec(uint8_t* frame, int32_t length, uint32_t dts, uint32_t pts,
                                                         uint32_t flags, uint32_t* result, uint32_t instance);
// The planes stay valid until the display or skip callback gives the picture back.
ZUPCALBODY_EXPORT uint32_t zupCALBody_Video_HEVC_QZE_GetOutput(uint8_t** y, uint8_t** u, uint8_t** v,
                                                               uint32_t* time_stamp, uint32_t instance);
ZUPCALBODY_EXPORT uint32_t zupCALBody_Video_HEVC_QZE_Reset(uint32_t instance);
// 1 width, 2 height, 3 stride, 4 slice height, 5 input buffers, 6 first input buffer's
// size, 7 output buffers, 8 output buffer size; 1 for any other id.
ZUPCALBODY_EXPORT uint32_t zupCALBody_Video_HEVC_QZE_GetInfo(uint32_t id, uint32_t* value, uint32_t instance);
ZUPCALBODY_EXPORT void zupCALBody_Video_HEVC_QZE_DisplayCallback(uint32_t instance);
ZUPCALBODY_EXPORT void zupCALBody_Video_HEVC_QZE_SkipCallback(uint32_t instance);

// The steps Init, Close, Reset and Dec are built from.
ZUPCALBODY_EXPORT OMX_ERRORTYPE InitHandles(VideoDecoderInfo* pVDI);
ZUPCALBODY_EXPORT OMX_ERRORTYPE CloseHandles(VideoDecoderInfo* pVDI);
ZUPCALBODY_EXPORT OMX_ERRORTYPE AllocOMXInputBuffers(VideoDecoderInfo* pVDI);
ZUPCALBODY_EXPORT OMX_ERRORTYPE FreeOMXInputBuffers(VideoDecoderInfo* pVDI);
ZUPCALBODY_EXPORT OMX_ERRORTYPE AllocOMXOutputBuffers(VideoDecoderInfo* pVDI, bool store_size);
ZUPCALBODY_EXPORT OMX_ERRORTYPE FreeOMXOutputBuffers(VideoDecoderInfo* pVDI);
ZUPCALBODY_EXPORT OMX_ERRORTYPE PrimeFillBuffersReset(VideoDecoderInfo* pVDI);
ZUPCALBODY_EXPORT OMX_ERRORTYPE PrimeFillBuffersDisplay(VideoDecoderInfo* pVDI);
ZUPCALBODY_EXPORT OMX_ERRORTYPE PrimeFillBuffersSkip(VideoDecoderInfo* pVDI);
// OMX_ErrorTimeout when neither state came within about a second.
ZUPCALBODY_EXPORT OMX_ERRORTYPE WaitForState(OMX_HANDLETYPE component, OMX_STATETYPE state,
                                             OMX_STATETYPE alternative);
// Whether a filled output buffer with data heads FillBDQ; empty ones are given back.
ZUPCALBODY_EXPORT bool zupCALBody_OMX_CheckForOutput(VideoDecoderInfo* pVDI);
}

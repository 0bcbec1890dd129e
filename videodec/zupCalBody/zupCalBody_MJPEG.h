// The MJPEG codec body: each frame is one complete JPEG picture, decoded into a single
// planar YUV 4:2:0 buffer, with frames dropped by a fixed pattern when decoding falls
// behind the rate of calls. The engine reaches it through GetHandle's table or by name.
#pragma once

#include "zupCalBody_utils.h"

#include <zupcalbody/zupCALBodyTable.h>

#include <cstdint>

// The largest picture Init accepts, in pixels of the configuration's frame header
// (4096 x 4096, a picture buffer of about 25 MB): a few bytes of header can declare
// 65535 x 65535, and Init must not size the buffer from that.
constexpr uint64_t kMjpegMaxPicturePixels = 4096u * 4096u;

extern "C" {
ZUPCALBODY_EXPORT zupCALBodyTable* GetHandle(void);
ZUPCALBODY_EXPORT void CloseHandle(zupCALBodyTable* table);

ZUPCALBODY_EXPORT uint32_t zupCALBody_Video_MJPEG_GetProperty(uint32_t id, uint32_t* value, uint32_t instance);
ZUPCALBODY_EXPORT uint32_t zupCALBody_Video_MJPEG_SetProperty(uint32_t id, uint32_t value, uint32_t instance);
ZUPCALBODY_EXPORT uint32_t zupCALBody_Video_MJPEG_Init(uint32_t codec_type, uint8_t* config, int32_t config_length,
                                                       uint8_t* enhanced, int32_t enhanced_length, int32_t reserved,
                                                       int32_t* width, int32_t* height, int32_t* pitch,
                                                       void* user_data, uint32_t* instance);
ZUPCALBODY_EXPORT uint32_t zupCALBody_Video_MJPEG_Close(uint32_t instance);
ZUPCALBODY_EXPORT uint32_t zupCALBody_Video_MJPEG_Dec(uint8_t* frame, int32_t length, uint32_t dts, uint32_t pts,
                                                      uint32_t flags, uint32_t* result, uint32_t instance);
ZUPCALBODY_EXPORT uint32_t zupCALBody_Video_MJPEG_GetOutput(uint8_t** y, uint8_t** u, uint8_t** v,
                                                            uint32_t* time_stamp, uint32_t instance);
ZUPCALBODY_EXPORT uint32_t zupCALBody_Video_MJPEG_Reset(uint32_t instance);
}

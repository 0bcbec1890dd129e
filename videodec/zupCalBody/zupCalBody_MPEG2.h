// The MPEG-2 codec body: Init takes the sequence header, Dec one access unit at a time,
// and pictures come out of GetOutput in display order. The engine reaches it through
// GetHandle's table or by name.
#pragma once

#include "zupCalBody_utils.h"

#include <zupcalbody/zupCALBodyTable.h>

#include <cstdint>

// Dec flag: the engine keeps the frame; nothing is decoded.
constexpr uint32_t kMpeg2DecFlagHold = 0x20;

extern "C" {
ZUPCALBODY_EXPORT zupCALBodyTable* GetHandle(void);
ZUPCALBODY_EXPORT void CloseHandle(zupCALBodyTable* table);

ZUPCALBODY_EXPORT uint32_t zupCALBody_Video_MPEG2_GetProperty(uint32_t id, uint32_t* value, uint32_t instance);
ZUPCALBODY_EXPORT uint32_t zupCALBody_Video_MPEG2_SetProperty(uint32_t id, uint32_t value, uint32_t instance);
ZUPCALBODY_EXPORT uint32_t zupCALBody_Video_MPEG2_Init(uint32_t codec_type, uint8_t* config, int32_t config_length,
                                                       uint8_t* enhanced, int32_t enhanced_length, int32_t reserved,
                                                       int32_t* width, int32_t* height, int32_t* pitch,
                                                       void* user_data, uint32_t* instance);
ZUPCALBODY_EXPORT uint32_t zupCALBody_Video_MPEG2_Close(uint32_t instance);
// A non-null frame of length 0 marks the end of the stream: the anchor still held comes out.
ZUPCALBODY_EXPORT uint32_t zupCALBody_Video_MPEG2_Dec(uint8_t* frame, int32_t length, uint32_t dts, uint32_t pts,
                                                      uint32_t flags, uint32_t* result, uint32_t instance);
ZUPCALBODY_EXPORT uint32_t zupCALBody_Video_MPEG2_GetOutput(uint8_t** y, uint8_t** u, uint8_t** v,
                                                            uint32_t* time_stamp, uint32_t instance);
ZUPCALBODY_EXPORT uint32_t zupCALBody_Video_MPEG2_Reset(uint32_t instance);
}

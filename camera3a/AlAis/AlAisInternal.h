// What the framework and its built-in IPs share inside the library: the null IP, the
// built-in property records and the small helpers every wrapper uses.
#pragma once

#include <camera3a/AlAis.h>

extern "C" {
extern const AlIpProperties gttAlNullProperties;
extern const AlIpProperties gttAlAeProperties;
extern const AlIpProperties gttAlAwbProperties;
extern const AlIpProperties gttAlAscProperties;
extern const AlIpProperties gttAlScnProperties;
extern const AlIpProperties gttAlAisProperties;
extern const AlIpProperties gttAlLvcProperties;
}

// Built-in IPs in table order, ended by NULL.
extern const AlIpProperties* const gttAisInternalIpTbl[];

// Prints through the process-wide printer, if any.
void AlAisPrint(const char* format, uintptr_t a0 = 0, uintptr_t a1 = 0, uintptr_t a2 = 0);

// The UIF module of a section, called by the thin AE, AWB and shading wrappers; a
// missing function counts as success.
uint32_t AlAisUifInit(AlAisIif* iif, const void* tuning, const void* calibration, AlPrinter printer);
uint32_t AlAisUifProc(AlAisIif* iif, AlAisFrameRecord* frame, void* info);
uint32_t AlAisUifReset(AlAisIif* iif, AlAisFrameRecord* frame, void* info);
uint32_t AlAisUifCommand(AlAisIif* iif, void* record, void* answer);

// Little-endian fields of the logs.
inline void AlAisPutU16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void AlAisPutU32(uint8_t* p, uint32_t v) {
    AlAisPutU16(p, v);
    AlAisPutU16(p + 2, v >> 16);
}

// The section's parameter block of group 0 in a frame record, or NULL.
inline void* AlAisFrameBlock(AlAisFrameRecord* frame, uint32_t section) {
    return frame != nullptr && frame->ppvBlockTable != nullptr ? frame->ppvBlockTable[section] : nullptr;
}

// The frame information's skip flag (second word of its first sensor record).
inline bool AlAisFrameSkipped(const void* info) {
    const auto* fi = static_cast<const AlAisFrameInfo*>(info);
    return fi != nullptr && fi->pulSensorA != nullptr && fi->pulSensorA[1] != 0;
}

// Zero-fills a log of the given size: for modules whose log records are not yet built.
void AlAisClearLog(void* destination, uint32_t size);

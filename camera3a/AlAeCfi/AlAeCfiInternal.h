// What the AE front-end's files and the AE IP share: the log, one per process, as the
// IP's log collection reads it without an instance, and the scene corrector's bias.
#pragma once

#include <camera3a/AlAeCfi.h>

#include <cstdint>

void AlAeCfiLogClear();
void AlAeCfiLogSetPrm(const uint16_t* prm16);
void AlAeCfiLogEvent(uint32_t id, uint32_t value);
void AlAeCfiGetLog(uint8_t* destination);
int32_t AlAeScnGetDrBias(const AlAeScn* scn);

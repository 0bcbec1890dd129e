// The AE log: the last frame's parameter words and a ring of setting events. It is one
// per process, as the AE IP's log collection reads it without an instance.
#include <camera3a/AlAeCfi.h>

#include <cstring>

#include "AlAeCfiInternal.h"

namespace {

constexpr uint16_t kEnd = 0xFFFF;

struct AeLog {
    uint16_t ausPrm[16];
    uint16_t ausRing[ALAECFI_LOG_EVENTS];
    uint32_t ulPos;
} g_log = {{}, {kEnd}, 0};

void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

void AlAeCfiLogClear() {
    std::memset(&g_log, 0, sizeof g_log);
    g_log.ausRing[0] = kEnd;
}

void AlAeCfiLogSetPrm(const uint16_t* prm16) { std::memcpy(g_log.ausPrm, prm16, sizeof g_log.ausPrm); }

// Each event overwrites the oldest and marks the slot after it, so the ring holds the
// last 15 events and a reader finds the newest just before the marker.
void AlAeCfiLogEvent(uint32_t id, uint32_t value) {
    g_log.ausRing[g_log.ulPos] = static_cast<uint16_t>((id & 0xFF) << 8 | (value & 0xFF));
    g_log.ulPos = (g_log.ulPos + 1) % ALAECFI_LOG_EVENTS;
    g_log.ausRing[g_log.ulPos] = kEnd;
}

void AlAeCfiGetLog(uint8_t* destination) {
    if (!destination) return;
    for (int i = 0; i < 16; ++i) Put16(destination + 2 * i, g_log.ausPrm[i]);
    for (int i = 0; i < ALAECFI_LOG_EVENTS; ++i) Put16(destination + 32 + 2 * i, g_log.ausRing[i]);
}

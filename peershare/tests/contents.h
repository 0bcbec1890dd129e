// App messages the engine's tests send: the common head, and the add request of a content.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tav_api_sa_meta_manager.h"

struct ContentAdd {
    uint8_t mode = TAV_META_TX;
    uint32_t ctid = 1;
    std::string path;
    uint8_t svckind = 0;
    uint32_t cid_start = 0, cid_end = 0;
    uint8_t sid_start = 0, sid_end = 0, pid_end = 2;
    uint16_t epsize = 100;  // 2 full units and 100 bytes: 2,932 bytes
    uint8_t duid = 0x5a;    // the holder's DUID, every byte the same
    uint16_t tag = 0x0707;
    int body_len = TAV_META_ADD_BODY_LEN;
};

// The range fields of a content of size bytes from the first segment on (the contents of
// one app never share a segment).
void SetContentSize(ContentAdd* add, uint64_t size, uint32_t first_segment = 0);
std::vector<uint8_t> AppMessage(uint8_t type, uint16_t tag, const std::vector<uint8_t>& body, uint8_t ueatid = 0);
std::vector<uint8_t> AddContentMessage(const ContentAdd& add);

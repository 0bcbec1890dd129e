// What the engine's tests share besides their network: waiting for the engine's threads
// to reach a state, and framing a message the way an app sends it.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "tav_api_common_func.h"

// Polls done every 20 ms for up to ms milliseconds; true once it holds.
inline bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
    for (int waited = 0; waited < ms; waited += 20) {
        if (done()) return true;
        usleep(20000);
    }
    return done();
}

// The 6-byte common head with the body after it.
inline std::vector<uint8_t> Message(uint8_t type, uint8_t ueatid, uint16_t tag, std::vector<uint8_t> body) {
    std::vector<uint8_t> m(6);
    tav_com_head h{type, ueatid, tag, uint16_t(body.size())};
    tav_api_write_com_head(m.data(), &h);
    m.insert(m.end(), body.begin(), body.end());
    return m;
}

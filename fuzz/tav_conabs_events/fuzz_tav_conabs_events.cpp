// Feeds arbitrary bytes as supplicant event lines to the connection layer, in each layer
// state that handles events. No line may crash, overrun or leak a neighbour.
#include <cstdint>
#include <cstring>
#include <string>

#include "../quiet_log.h"
#include "platform/clock.h"
#include "tav_conabs_internal.h"

namespace {

void Touch(void* ev) {
    volatile unsigned sum = 0;
    auto* p = static_cast<const uint8_t*>(ev);
    for (size_t i = 0; i < sizeof(tav_hsl_event); ++i) sum = sum + p[i];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    static const bool ready = [] {
        // The handlers' waits between retries pass at once on a clock that only moves
        // when told.
        static platform::ManualClock clock(1000000);
        platform::SetClockForTesting(&clock);
        const uint8_t suffix[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        uint16_t tag = 0x2233;
        THLInitTavrinHslModule(suffix, 10, &tag, 1, 5, "wlan0", 1, 0, 1, 3, 1);
        THLRegCallback(1, Touch);
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;
    // The first byte picks the state and policy; the rest is the line.
    static const int kStates[] = {0, 1, 3, 6, 9, 10};
    tavrinEscnData.status = kStates[data[0] % 6];
    tavrinEscnData.be_go = data[0] >> 7;
    THLSetSdPolicy((data[0] >> 3) % 5);
    std::string line(reinterpret_cast<const char*>(data + 1), size - 1);
    // Two lines in one run, so a second event sees the neighbours the first one added.
    tav_conabs_handle_event(line.c_str(), line.size());
    tav_conabs_handle_event(line.c_str(), line.size());
    tav_conabs_free_nbrs();
    return 0;
}

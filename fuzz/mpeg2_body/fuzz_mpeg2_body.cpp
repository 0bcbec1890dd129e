// Fuzz target: the MPEG-2 body's Init with the input's sequence header, then Dec over
// each access unit (cut at picture and sequence start codes) and the end-of-stream call.
// Damaged streams must come back as failures; nothing may be read outside the frame or a
// reference's padded planes.
#include "../quiet_log.h"

#include <zupCalBody_MPEG2.h>

#include <cstdint>
#include <vector>

namespace {

bool UnitStart(const uint8_t* p, size_t left) {
    return left >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 1 && (p[3] == 0x00 || p[3] == 0xB3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    if (size > (1 << 20)) return 0;
    std::vector<uint8_t> input(data, data + size);
    // The configuration runs up to the first picture or GOP start code.
    size_t config = 0;
    while (config + 4 <= size && !(input[config] == 0 && input[config + 1] == 0 && input[config + 2] == 1 &&
                                   (input[config + 3] == 0x00 || input[config + 3] == 0xB8)))
        ++config;
    if (config + 4 > size) config = size;
    zupCALBodyTable* table = GetHandle();
    int32_t w = 0, h = 0, pitch = 0;
    uint32_t instance = 0;
    if (table->Init(2, input.data(), int32_t(config), nullptr, 0, 0, &w, &h, &pitch, nullptr, &instance) == 0) {
        size_t start = config;
        for (size_t i = config + 1; i <= size; ++i) {
            if (i < size && !UnitStart(&input[i], size - i)) continue;
            uint32_t result = 0;
            std::vector<uint8_t> unit(input.begin() + long(start), input.begin() + long(i));
            if (!unit.empty()) table->Dec(unit.data(), int32_t(unit.size()), 0, 0, 0, &result, instance);
            uint8_t *y = nullptr, *u = nullptr, *v = nullptr;
            uint32_t ts = 0;
            table->GetOutput(&y, &u, &v, &ts, instance);
            if (y) {
                // Touch the picture's corners: the planes must lie inside the buffers.
                volatile uint8_t sink = y[0] ^ y[(h - 1) * pitch + w - 1] ^ u[0] ^ v[((h + 1) / 2 - 1) * (pitch / 2)];
                (void)sink;
            }
            start = i;
        }
        uint8_t none = 0;
        uint32_t result = 0;
        table->Dec(&none, 0, 0, 0, 0, &result, instance);
        table->Close(instance);
    }
    CloseHandle(table);
    return 0;
}

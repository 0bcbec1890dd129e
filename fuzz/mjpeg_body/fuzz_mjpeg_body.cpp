// Frames reach the MJPEG body from the stream a player engine reads: whatever their
// bytes, Init either refuses the configuration or sizes one picture buffer within the
// body's limit, and Dec decodes into that buffer or fails with result 5. The input is the
// configuration and then the frame (a frame that differs from the configuration, cut
// short or larger, comes from the fuzzer's own mutations of the seeds). Pictures are decoded
// up to the body's limit, which is the point of this target: past its data a stream reads
// as zeros, so a few hundred bytes declaring 4096 x 4096 take about a second in the replay
// and 10-20 s under libFuzzer's comparison tracing, and a campaign reports them as slow
// units, not faults.
#include "zupCalBody_MJPEG.h"

#include "../quiet_log.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();  // every refused frame is traced at error priority
    static zupCALBodyTable* table = GetHandle();
    if (table == nullptr || size > (1u << 20)) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    const int32_t n = static_cast<int32_t>(size);

    uint32_t instance = 0;
    int32_t width = 0, height = 0, pitch = 0;
    if (table->Init(0, bytes.data(), n, nullptr, 0, 0, &width, &height, &pitch, nullptr, &instance) != 0) {
        if (instance != 0) abort();
        return 0;
    }
    if (width <= 0 || height <= 0 || pitch < width ||
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMjpegMaxPicturePixels) {
        abort();
    }
    uint32_t result = 0;
    const bool failed = table->Dec(bytes.data(), n, 1, 1, 0, &result, instance) != 0;
    if (failed != ((result & ZUPCAL_DEC_FAILED) != 0) || (result & ZUPCAL_DEC_CONSUMED) == 0) abort();
    uint8_t *y = nullptr, *u = nullptr, *v = nullptr;
    uint32_t stamp = 0;
    table->GetOutput(&y, &u, &v, &stamp, instance);
    if (y == nullptr || u < y || v < u) abort();
    // The first and last luma pixels of the reported geometry lie inside the buffer.
    volatile uint8_t touch = y[0] + y[static_cast<size_t>(pitch) * (height - 1) + width - 1];
    (void)touch;
    table->Close(instance);
    return 0;
}

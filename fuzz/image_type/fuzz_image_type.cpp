// Fuzz target: type detection over arbitrary first bytes (with the inflating stream of
// the zlib-wrapped kinds) and the extension test over the same bytes as a path.
#include "../imagepdf_heap.h"

#include <klimage/kl_image_type.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzEngineHeap();
    int n = size > 4096 ? 4096 : static_cast<int>(size);
    KlImageTypeFromData(data, n, static_cast<int64_t>(size));
    KlWbmpDetect(data, n, static_cast<int64_t>(size));
    std::string path(reinterpret_cast<const char*>(data), n);
    KlImageTypeFromExtension(path.c_str());
    return 0;
}

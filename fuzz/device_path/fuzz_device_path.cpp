// Device paths come from callers and data files: whatever the input, a mapped absolute
// path stays inside DEVICE_ROOT and holds no "." or ".." component.
#include <platform/device_path.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool rooted = (setenv("DEVICE_ROOT", "/fuzz/root", 1) == 0);
    (void)rooted;
    std::string path(reinterpret_cast<const char*>(data), size);
    std::string mapped = platform::MapDevicePath(path);
    if (!path.empty() && path[0] == '/') {
        if (mapped.rfind("/fuzz/root", 0) != 0) abort();
        std::string rest = mapped.substr(10) + "/";
        if (rest.find("/../") != std::string::npos || rest.find("/./") != std::string::npos) abort();
    } else if (mapped != path) {
        abort();
    }
    platform::IsPlainFileName(path);
    return 0;
}

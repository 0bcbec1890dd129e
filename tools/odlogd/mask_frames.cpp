#include "mask_frames.h"

#include <platform/device_path.h>

namespace odlogd {

namespace {
constexpr size_t kMaskPathMax = 59;
constexpr const char* kMaskDir = "/sdcard/QZODL/cfg/";
}  // namespace

std::vector<std::string> MaskWrites(const std::string& file, size_t piece) {
    std::vector<std::string> writes;
    size_t start = 0;
    for (size_t i = 0; i < file.size(); ++i) {
        if (uint8_t(file[i]) != kFrameFlag) continue;
        for (size_t p = start; p <= i; p += piece) writes.push_back(file.substr(p, std::min(piece, i + 1 - p)));
        start = i + 1;
    }
    return writes;
}

bool AcceptableMaskName(const std::string& name) {
    return platform::IsPlainFileName(name) && std::string(kMaskDir).size() + name.size() <= kMaskPathMax;
}

}  // namespace odlogd

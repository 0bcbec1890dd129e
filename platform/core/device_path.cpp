// Maps the phone's absolute paths under DEVICE_ROOT; see device_path.h.
#include <platform/device_path.h>

#include <cstdlib>
#include <vector>

namespace platform {

namespace {

// Lexical resolution, as the kernel would do it for a path with no symbolic links:
// the result always starts with '/' and never climbs above it.
std::string ResolveAbsolute(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && path[i] == '/') ++i;
        size_t start = i;
        while (i < path.size() && path[i] != '/') ++i;
        std::string_view part = path.substr(start, i - start);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    if (parts.empty()) return std::string(1, '/');
    std::string out;
    out.reserve(path.size() + 1);
    for (auto part : parts) {
        out.push_back('/');
        out.append(part.data(), part.size());
    }
    if (path.back() == '/') out.push_back('/');
    return out;
}

}  // namespace

std::string MapDevicePath(std::string_view device_path) {
    const char* root = std::getenv("DEVICE_ROOT");
    if (root == nullptr || *root == '\0' || device_path.empty() || device_path[0] != '/')
        return std::string(device_path);
    std::string mapped(root);
    while (mapped.size() > 1 && mapped.back() == '/') mapped.pop_back();
    std::string resolved = ResolveAbsolute(device_path);
    if (resolved == "/") return mapped;
    return mapped + resolved;
}

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\0') return false;
    return true;
}

}  // namespace platform

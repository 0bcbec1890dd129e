#include "resource_file.h"

#include <dialogue/core_hooks.h>
#include <dialogue/dialog_build.h>
#include <platform/device_path.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace resfile {

std::string Path(const char* dir, const char* name) {
    const char* root = NLU_Get_Resource_Root();
    if (!root || !root[0] || !name || !platform::IsPlainFileName(name)) return {};
    std::string path = std::string(root) + dir + DIALOG_LOCALE_DIR + name;
    if (path.size() >= kPathMax) return {};
    return path;
}

bool ReadAll(const std::string& path, Bytes* out) {
    out->clear();
    if (path.empty()) return false;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) out->insert(out->end(), chunk, chunk + n);
    const bool ok = !ferror(f);
    fclose(f);
    return ok;
}

bool WriteReplacing(const std::string& path, const Bytes& data) {
    if (path.empty()) return false;
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = fchmod(fd, 0600) == 0;
    size_t done = 0;
    while (ok && done < data.size()) {
        const ssize_t w = write(fd, data.data() + done, data.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) ok = false;
        else done += static_cast<size_t>(w);
    }
    if (close(fd) != 0) ok = false;
    if (ok && rename(temp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) unlink(temp.c_str());
    return ok;
}

bool ReadLines(const std::string& path, size_t max_line, std::vector<std::string>* lines) {
    lines->clear();
    if (path.empty()) return false;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<char> buf(max_line + 2);
    while (fgets(buf.data(), static_cast<int>(max_line + 1), f)) {
        std::string line(buf.data());
        if (!line.empty() && line.back() == '\n') line.pop_back();
        lines->push_back(std::move(line));
    }
    const bool ok = !ferror(f);
    fclose(f);
    return ok;
}

}  // namespace resfile

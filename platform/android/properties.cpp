// System properties over a directory of one file per key. A value is replaced by writing
// a temporary file and renaming it over the old one, so a reader sees the old value or
// the new one, never half of one.
#include <cutils/properties.h>

#include <platform/device_path.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kStore = "/data/property";

bool ValidKey(const char* key) {
    return key != nullptr && std::strlen(key) < PROPERTY_KEY_MAX && platform::IsPlainFileName(key);
}

std::string StorePath() { return platform::MapDevicePath(kStore); }

int CopyDefault(char* value, const char* default_value) {
    const char* text = default_value != nullptr ? default_value : "";
    const size_t n = strnlen(text, PROPERTY_VALUE_MAX - 1);
    std::memcpy(value, text, n);
    value[n] = '\0';
    return static_cast<int>(n);
}

// Creates the store and the directories above it, as the phone has them from boot.
bool MakeStore(const std::string& dir) {
    for (size_t slash = dir.find('/', 1); ; slash = dir.find('/', slash + 1)) {
        const std::string part = dir.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

}  // namespace

extern "C" {

int property_get(const char* key, char* value, const char* default_value) {
    if (value == nullptr) return 0;
    if (!ValidKey(key)) return CopyDefault(value, default_value);
    const std::string path = StorePath() + "/" + key;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return CopyDefault(value, default_value);
    char buffer[PROPERTY_VALUE_MAX];
    const ssize_t n = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    if (n < 0) return CopyDefault(value, default_value);
    const size_t length = strnlen(buffer, size_t(n));
    std::memcpy(value, buffer, length);
    value[length] = '\0';
    return static_cast<int>(length);
}

int property_set(const char* key, const char* value) {
    if (!ValidKey(key) || value == nullptr || std::strlen(value) >= PROPERTY_VALUE_MAX) return -1;
    const std::string dir = StorePath();
    if (!MakeStore(dir)) return -1;
    std::string temp = dir + "/." + key + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return -1;
    const size_t length = std::strlen(value);
    const bool written = write(fd, value, length) == ssize_t(length);
    const bool closed = close(fd) == 0;
    if (!written || !closed || rename(temp.c_str(), (dir + "/" + key).c_str()) != 0) {
        unlink(temp.c_str());
        return -1;
    }
    return 0;
}

}  // extern "C"

// File access shared by the resource loaders, builders and writers of this folder:
// where a resource lies, whole-file reads, replace-by-rename writes and little-endian
// fields.
#ifndef DIALOGUE_NE_RESOURCE_FILE_H
#define DIALOGUE_NE_RESOURCE_FILE_H

#include <dialogue/dialog_build.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace resfile {

using Bytes = std::vector<uint8_t>;

// The longest resource path: the longest root the core accepts, "list/" or "db/", the
// locale directory and a file name of up to 100 bytes.
constexpr size_t kNameMax = 100;
constexpr size_t kPathMax = DIALOG_ROOT_MAX + (sizeof("list/") - 1) + (sizeof(DIALOG_LOCALE_DIR) - 1) + kNameMax + 1;

// Every resource path of the dialogue code is built here: resource root + dir ("db/" or
// "list/") + the build's locale directory + name; empty when there is no root, the name
// is not a plain file name, or the whole path would not fit kPathMax.
std::string Path(const char* dir, const char* name);

// The whole file; false when it cannot be opened or read.
bool ReadAll(const std::string& path, Bytes* out);
// Writes a temporary file beside path (0600) and renames it over path; false on any
// failed write, close or rename (the temporary file is then removed).
bool WriteReplacing(const std::string& path, const Bytes& data);

// Reads text lines of at most max_line bytes each (longer lines are cut there, as a
// fixed line buffer would), the final line feed dropped.
bool ReadLines(const std::string& path, size_t max_line, std::vector<std::string>* lines);

inline int32_t GetLE32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
inline void PutLE32(uint8_t* p, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace resfile

#endif

// For fuzz targets whose code reads a file by path: one scratch file for the whole run,
// rewritten with each input and removed at exit.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

inline std::string& FuzzScratchPath() {
    static std::string path;
    return path;
}

// The scratch file's path after it was made to hold the input.
inline const std::string& WriteFuzzScratch(const char* name, const uint8_t* data, size_t size) {
    std::string& path = FuzzScratchPath();
    if (path.empty()) {
        std::string pattern = std::string("/tmp/") + name + ".XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd < 0) abort();
        close(fd);
        path = pattern;
        atexit([] { std::remove(FuzzScratchPath().c_str()); });
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) abort();
    std::fclose(f);
    return path;
}

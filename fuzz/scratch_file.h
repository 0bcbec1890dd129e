// For fuzz targets whose code reads a file by path: one scratch file for the whole run,
// rewritten with each input and removed at exit.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

inline std::string& FuzzScratchPath() {
    static std::string path;
    return path;
}

// Writes the input as the whole file at path.
inline void WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) abort();
    std::fclose(f);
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
    WriteFuzzFile(path, data, size);
    return path;
}

// One scratch directory for the whole run (ending in "/"), made on first use with the
// given subdirectories and removed at exit: a resource root for code that finds its files
// under one.
inline const std::string& FuzzScratchDir(const char* name, std::initializer_list<const char*> subdirs = {}) {
    static std::string dir;
    if (dir.empty()) {
        std::string pattern = std::string("/tmp/") + name + ".XXXXXX";
        if (!mkdtemp(pattern.data())) abort();
        dir = pattern + "/";
        for (const char* sub : subdirs) std::filesystem::create_directories(dir + sub);
        atexit([] { std::filesystem::remove_all(dir); });
    }
    return dir;
}

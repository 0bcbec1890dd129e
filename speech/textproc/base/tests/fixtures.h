// Helpers shared by the library's tests: serialised bytes read back through a memory
// stream or through the engine's dictionary record, and seed files for the fuzz corpora.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <mvtp/io.h>
#include <unistd.h>

#include "../src/engine_file.h"

namespace mvtp_test {

// A temporary file name of this process (test cases of both builds run side by side).
inline std::string TempPath(const std::string &name) {
    return testing::TempDir() + "/" + name + "." + std::to_string(getpid());
}

// A read-only stream over bytes (fmemopen keeps a pointer: the string must outlive it).
inline FILE *MemoryStream(const std::string &bytes) {
    return fmemopen(const_cast<char *>(bytes.data()), bytes.size() ? bytes.size() : 1, "rb");
}

#if MVTP_READ_ENGINE_RECORD
// The engine's dictionary record over an open file of size bytes, as the engine builds
// read their database (their tests link the record's double).
inline FILE *RecordOver(FILE *file, size_t size) {
    g_iorec_TagDict = {};
    g_iorec_TagDict.fp = file;
    g_iorec_TagDict.nSize = static_cast<int32_t>(size);
    return MVTP_dbsource();
}
#endif

// With MVTP_SEED_DIR set, writes a serialised form as a seed of a fuzz target's corpus.
inline void DumpSeed(const char *target, const std::string &name, const std::string &bytes) {
    const char *dir = std::getenv("MVTP_SEED_DIR");
    if (dir == nullptr) return;
    std::string folder = target;
    if (folder.rfind("fuzz_", 0) == 0) folder = folder.substr(5);  // fuzz/<folder> holds fuzz_<folder>
    std::filesystem::path path = std::filesystem::path(dir) / folder / "corpus";
    std::filesystem::create_directories(path);
    std::ofstream(path / name, std::ios::binary) << bytes;
}

// A serialised form produced by a writer of the form  char *write(obj, dst, swap).
template <typename Obj, typename SizeFn, typename WriteFn>
std::string Serialise(const Obj *obj, SizeFn size, WriteFn write, const void *swap) {
    std::string bytes(static_cast<size_t>(size(obj)), '\0');
    char *end = write(obj, bytes.data(), swap);
    if (end == nullptr) return std::string();
    bytes.resize(static_cast<size_t>(end - bytes.data()));
    return bytes;
}

}  // namespace mvtp_test

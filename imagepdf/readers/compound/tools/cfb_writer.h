// A small writer of compound documents (CFB version 3) for tests and fuzz seeds: the
// entries are laid out as given (sibling and child links included), streams below the
// cutoff go into the mini stream, and the FAT sector numbers can be put in a DIFAT
// sector instead of the header. Reads nothing; feeds the reader's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cfbwrite {

constexpr uint32_t kNone = 0xFFFFFFFFu;

struct Entry {
    std::string name;              // ASCII, stored as UTF-16
    uint8_t type = 2;              // 1 storage, 2 stream, 5 root
    std::vector<uint8_t> data;     // streams only
    uint32_t left = kNone, right = kNone, child = kNone;
    int name_length = -1;          // -1: from the name
};

struct Options {
    uint32_t mini_cutoff = 4096;
    bool difat_in_sector = false;  // FAT sector numbers in one DIFAT sector
    bool scatter = false;          // a foreign sector after every second data sector
    bool directory_loop = false;   // the last directory sector points back to the first
};

// Entry 0 must be the root. The file's bytes.
std::vector<uint8_t> Build(const std::vector<Entry>& entries, const Options& options = {});

// A root whose children form one right-sibling chain of the given streams.
std::vector<Entry> Chain(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& streams);

}  // namespace cfbwrite

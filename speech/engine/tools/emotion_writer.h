// Writes emotion word files in the engine's layout (eleven numbered blocks of value pairs
// and scrambled texts), for tests and for the emotional voice's data at build time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace emotion {

struct Entry {
    std::string text;    // EUC-KR; morphemes as "text:POS"
    int value;
};

struct Block {
    int number;          // stored block number, normally its place from 1
    std::vector<Entry> entries;
    std::optional<int32_t> count;  // stored count instead of the entries' (a damaged file)
};

// The file's bytes, blocks in the order given.
std::string Build(const std::vector<Block>& blocks);
// The eleven blocks numbered 1..11, empty.
std::vector<Block> EmptyBlocks();
// Writes the bytes to path; false on any I/O failure.
bool Write(const std::string& path, const std::string& bytes);

}  // namespace emotion

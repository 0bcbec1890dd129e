// Writes user dictionary files in the engine's format, plain or scrambled, for tests and
// for anyone preparing a dictionary. The engine's user dictionary reads what it writes.
#pragma once

#include <string>
#include <vector>

namespace userdic {

struct Entry {
    int kind;            // 0 every language, 1 English, 2 Spanish
    std::string key;     // at most 47 bytes
    std::string value;   // at most 47 bytes
};

// The file's bytes. count overrides the stored count (e.g. more than the entries given);
// scrambled stores -count and scrambles the texts.
std::string Build(const std::vector<Entry>& entries, bool scrambled = false, int count = -1);
// Writes the bytes to path; false on any I/O failure.
bool Write(const std::string& path, const std::string& bytes);

}  // namespace userdic

// User dictionary writer: entries into the byte layout the engine reads, with the
// producer's scrambling for scrambled files. Tests feed it entries; it feeds the files.
#include "userdic_writer.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "speech/tts_settings.h"
#include "speech/tts_userdic_format.h"

namespace userdic {

namespace {
// Overwrites four bytes in place, low byte first (258 becomes 02 01 00 00), so the string must
// already reach at + 4.
void PutLE32(std::string& out, size_t at, int32_t v) {
    auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<char>(u >> (8 * i));
}
}  // namespace

std::string Build(const std::vector<Entry>& entries, bool scrambled, int count) {
    // An overriding count changes only the header: one entry with count 5 still yields one record.
    int n = count >= 0 ? count : static_cast<int>(entries.size());
    std::string out(kHeaderSize + entries.size() * kEntrySize, '\0');
    // The sign is the scrambling flag, so three scrambled entries store -3.
    PutLE32(out, 0, scrambled ? -n : n);
    for (size_t i = 0; i < entries.size(); ++i) {
        size_t at = kHeaderSize + i * kEntrySize;
        PutLE32(out, at + kKindOffset, entries[i].kind);
        // The buffer starts zero-filled, and copying at most kTextSize - 1 bytes keeps a
        // terminator.
        std::memcpy(&out[at + kKeyOffset], entries[i].key.data(), std::min<size_t>(entries[i].key.size(), kTextSize - 1));
        std::memcpy(&out[at + kValueOffset], entries[i].value.data(),
                    std::min<size_t>(entries[i].value.size(), kTextSize - 1));
        // Runs after both copies and covers the zero padding too; the kind stays plain.
        if (scrambled)
            for (size_t k = kKeyOffset; k < kEntrySize; ++k)
                out[at + k] = static_cast<char>(Encryption(static_cast<unsigned char>(out[at + k])));
    }
    return out;
}

bool Write(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closes even after a short write, and buffered bytes may fail only here, so both results
    // count.
    return std::fclose(f) == 0 && ok;
}

}  // namespace userdic

// Emotion word file writer: blocks of entries into the byte layout the engine reads, with
// the producer's scrambling of the texts.
#include "emotion_writer.h"

#include <cstdint>

#include "speech/tts_settings.h"
#include "userdic_writer.h"

namespace emotion {

namespace {
void PutLE32(std::string& out, int32_t v) {
    auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out += static_cast<char>(u >> (8 * i));
}
}  // namespace

std::string Build(const std::vector<Block>& blocks) {
    std::string out;
    for (const Block& b : blocks) {
        PutLE32(out, b.number);
        PutLE32(out, b.count.value_or(static_cast<int32_t>(b.entries.size())));
        for (const Entry& e : b.entries) {
            PutLE32(out, static_cast<int32_t>(e.text.size()));
            PutLE32(out, e.value);
        }
        for (const Entry& e : b.entries)
            for (char c : e.text) out += static_cast<char>(Encryption(static_cast<unsigned char>(c)));
    }
    return out;
}

std::vector<Block> EmptyBlocks() {
    std::vector<Block> blocks;
    for (int i = 1; i <= 11; ++i) blocks.push_back(Block{i, {}, {}});
    return blocks;
}

bool Write(const std::string& path, const std::string& bytes) { return userdic::Write(path, bytes); }

}  // namespace emotion

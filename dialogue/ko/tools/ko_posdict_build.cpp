// ko_posdict_build MORPHEMES QZP.db: writes the Korean analysis dictionary from the
// analyser's morpheme list (UTF-8; read by the speech front-end's own list reader, which
// converts each key to CP949 and then to the analyser's letters). The hash table's bytes
// are chosen bucket by bucket, largest first, so that every key lands on a slot of its
// own.
#include <dialogue/qzp_format.h>

#include <speech/frontend_korean.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "kr_dic_writer.h"

namespace {

constexpr uint32_t kSlots = 1u << 14;  // tab byte ^ (h >> 18) stays below this

void PutLe32(std::string* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>(v >> (8 * i)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s MORPHEMES QZP.db\n", argv[0]);
        return 2;
    }
    std::vector<krdic::Morpheme> morphemes;
    std::string error;
    if (!krdic::ReadList(argv[1], "", &morphemes, &error)) {
        fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    std::vector<std::string> order;
    std::map<std::string, std::string> values;
    for (const krdic::Morpheme& m : morphemes) {
        auto [it, fresh] = values.try_emplace(m.key, m.entry);
        if (fresh) order.push_back(m.key);
        else it->second += " " + m.entry;
        if (it->first.size() + it->second.size() + 2 > QZP_RECORD_READ || it->first.size() > 255) {
            fprintf(stderr, "%s: the entries of %s do not fit one record\n", argv[0], m.key.c_str());
            return 1;
        }
    }
    std::map<uint32_t, std::vector<std::pair<std::string, uint32_t>>> buckets;
    for (const std::string& key : order) {
        const uint32_t h = lookup(key.c_str(), static_cast<uint32_t>(key.size()), kQzpHashInit);
        buckets[h & 0x7FFF].push_back({key, h});
    }
    std::vector<uint32_t> by_size;
    for (const auto& [b, keys] : buckets) by_size.push_back(b);
    std::stable_sort(by_size.begin(), by_size.end(),
                     [&](uint32_t a, uint32_t b) { return buckets[a].size() > buckets[b].size(); });
    std::vector<uint8_t> tab(QZP_TAB_MAX, 0);
    std::vector<int> slot_key(kSlots, -1);
    std::vector<std::string> keys_by_slot(kSlots);
    for (uint32_t b : by_size) {
        bool placed = false;
        for (int t = 0; t < 256 && !placed; ++t) {
            std::vector<uint32_t> slots;
            for (const auto& [key, h] : buckets[b]) {
                const uint32_t slot = static_cast<uint32_t>(t) ^ (h >> 18);
                if (slot_key[slot] >= 0 || std::find(slots.begin(), slots.end(), slot) != slots.end()) break;
                slots.push_back(slot);
            }
            if (slots.size() != buckets[b].size()) continue;
            tab[b] = static_cast<uint8_t>(t);
            for (size_t i = 0; i < slots.size(); ++i) {
                slot_key[slots[i]] = 1;
                keys_by_slot[slots[i]] = buckets[b][i].first;
            }
            placed = true;
        }
        if (!placed) {
            fprintf(stderr, "%s: no table byte places the keys of bucket %u\n", argv[0], b);
            return 1;
        }
    }
    // Records in list order; the block ends with one read's worth of zeros so that every
    // record's 120-byte read stays inside it.
    std::string block;
    std::map<std::string, uint32_t> offset;
    for (const std::string& key : order) {
        offset[key] = static_cast<uint32_t>(block.size());
        block += key;
        block.push_back('\0');
        block += values[key];
        block.push_back('\0');
    }
    block.append(QZP_RECORD_READ, '\0');
    std::string out;
    PutLe32(&out, static_cast<uint32_t>(block.size()));
    out += block;
    PutLe32(&out, kSlots);
    std::string offsets;
    for (uint32_t s = 0; s < kSlots; ++s) {
        const std::string& key = keys_by_slot[s];
        out.push_back(key.empty() ? '\0' : key[0]);
        out.push_back(static_cast<char>(key.size()));
        PutLe32(&offsets, key.empty() ? 0 : offset[key]);
    }
    out += offsets;
    PutLe32(&out, QZP_TAB_MAX);
    out.append(reinterpret_cast<const char*>(tab.data()), tab.size());
    const std::string tmp = std::string(argv[2]) + ".tmp";
    FILE* f = fopen(tmp.c_str(), "wb");
    if (!f || fwrite(out.data(), 1, out.size(), f) != out.size() || fclose(f) != 0 ||
        rename(tmp.c_str(), argv[2]) != 0) {
        fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}

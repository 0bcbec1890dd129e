#include "kr_dic_writer.h"

#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "speech/frontend_korean.h"

namespace krdic {

namespace {

constexpr uint32_t kHashInit = 0x56E27EA1;
constexpr int kMaxNouns = 4000;

std::string EucKr(const std::string& utf8, bool* ok) {
    iconv_t cd = iconv_open("CP949", "UTF-8");
    std::string out(utf8.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t left = utf8.size(), room = out.size();
    char* o = out.data();
    *ok = cd != reinterpret_cast<iconv_t>(-1) && iconv(cd, &in, &left, &o, &room) != static_cast<size_t>(-1);
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    out.resize(out.size() - room);
    return out;
}

// Letters of a Hangul text, or empty when it has a character outside KS X 1001.
std::string Letters(const std::string& utf8) {
    bool ok = false;
    std::string euc = EucKr(utf8, &ok);
    if (!ok || euc.empty() || euc.size() > 150) return "";
    std::string letters(euc.size() * 3 + 1, '\0');
    if (!ks2kimmo(euc.c_str(), letters.data())) return "";
    letters.resize(std::strlen(letters.c_str()));
    return letters;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> f;
    std::stringstream s(line);
    for (std::string part; std::getline(s, part, '\t');) f.push_back(part);
    return f;
}

// "morpheme/tag" segments joined by their separators, as letters and tag codes.
bool Segments(const std::string& text, std::string* out) {
    std::string piece;
    for (size_t i = 0; i <= text.size(); ++i) {
        char c = i < text.size() ? text[i] : '\0';
        if (c != '+' && c != '$' && c != '*') {
            if (c) piece += c;
            if (c) continue;
            if (piece.empty()) return true;
            return false;  // a last segment needs its separator
        }
        size_t slash = piece.rfind('/');
        if (slash == std::string::npos) return false;
        std::string letters = Letters(piece.substr(0, slash));
        char tag = TagIdx(piece.substr(slash + 1).c_str());
        if (letters.empty() || tag == 'g') return false;
        *out += letters + tag + c;
        piece.clear();
    }
    return true;
}

void Put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

}  // namespace

bool ReadList(const std::string& path, const std::string& hanja_words, std::vector<Morpheme>* out,
              std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f = Fields(line);
        std::string where = path + ":" + std::to_string(number) + ": ";
        std::string key = f.empty() ? "" : Letters(f[0]);
        if (key.empty() || f.size() < 3) {
            *error = where + "a Hangul key and its fields";
            return false;
        }
        std::string entry;
        if (f[1] == "R" && f.size() == 4 && f[3].size() == 1) {
            std::string reading = Letters(f[2]);
            if (reading.empty()) {
                *error = where + "reading";
                return false;
            }
            entry = "R" + reading + f[3];
        } else if ((f[1] == "P" || f[1] == "F") && f.size() == 4 && f[2].size() == 2) {
            entry = f[1] + f[2];
            if (!Segments(f[3], &entry)) {
                *error = where + "segments";
                return false;
            }
        } else if (f.size() == 4 && TagIdx(f[1].c_str()) != 'g' && f[2].size() == 1) {
            entry = std::string("T") + TagIdx(f[1].c_str()) + f[2] + std::to_string(std::stoi(f[3]));
        } else {
            *error = where + "an entry of the forms tag/subclass/frequency, R, P or F";
            return false;
        }
        out->push_back({key, entry});
    }
    if (hanja_words.empty()) return true;
    // Common nouns: the Hangul readings of two- to four-character Hanja words.
    std::ifstream words(hanja_words);
    if (!words) {
        *error = "cannot read " + hanja_words;
        return false;
    }
    std::map<std::string, bool> seen;
    for (const Morpheme& m : *out) seen[m.key] = true;
    int nouns = 0;
    for (std::string line; std::getline(words, line) && nouns < kMaxNouns;) {
        if (line.empty() || line[0] == '#') continue;
        size_t a = line.find(':'), b = line.find(':', a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        std::string reading = line.substr(0, a), hanja = line.substr(a + 1, b - a - 1);
        if (reading.size() < 6 || reading.size() > 12 || hanja.size() != reading.size()) continue;
        std::string key = Letters(reading);
        if (key.empty() || seen[key]) continue;
        seen[key] = true;
        out->push_back({key, std::string("T") + TagIdx("nc") + "02"});
        ++nouns;
    }
    return true;
}

bool Build(const std::vector<Morpheme>& morphemes, Dictionary* out, std::string* error) {
    // One content per key, its entries in list order.
    std::vector<std::string> order;
    std::map<std::string, std::string> content;
    for (const Morpheme& m : morphemes) {
        if (m.entry.size() > 39) {
            *error = "entry longer than 39 characters for " + m.key;
            return false;
        }
        auto [it, fresh] = content.try_emplace(m.key, m.entry);
        if (fresh) order.push_back(m.key);
        else it->second += " " + m.entry;
        if (it->first.size() + it->second.size() + 2 > KOR_DICT_RECORD ||
            std::count(it->second.begin(), it->second.end(), ' ') >= KOR_MAX_ENTRIES) {
            *error = "the entries of " + m.key + " do not fit one record";
            return false;
        }
    }
    // Two keys whose hashes agree in the bucket bits and the slot bits land on one slot
    // under every table: the later one (a widened list's, the hand-written entries come
    // first) is left out.
    std::map<uint32_t, std::vector<std::pair<std::string, uint32_t>>> buckets;
    std::map<uint64_t, std::string> placed_by_bits;
    std::vector<std::string> kept;
    for (const std::string& key : order) {
        uint32_t h = lookup(key.c_str(), static_cast<uint32_t>(key.size()), kHashInit);
        uint64_t bits = (static_cast<uint64_t>(h >> 18) << 15) | (h & 0x7FFF);
        if (!placed_by_bits.try_emplace(bits, key).second) {
            out->dropped.push_back(key);
            continue;
        }
        kept.push_back(key);
        buckets[h & 0x7FFF].push_back({key, h});
    }
    order = std::move(kept);
    std::vector<std::pair<uint32_t, const std::vector<std::pair<std::string, uint32_t>>*>> sorted;
    for (const auto& [b, keys] : buckets) sorted.push_back({b, &keys});
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& x, const auto& y) { return x.second->size() > y.second->size(); });
    for (uint32_t seed = 1; seed < 64; ++seed) {
        std::vector<uint32_t> scramble(KOR_HASH_SCRAMBLE);
        scramble[0] = 0;
        scramble[1] = 0x5524;
        scramble[2] = 0xA517;
        scramble[3] = 0x1EB8E;
        uint32_t x = seed * 2654435761u;
        for (int i = 4; i < KOR_HASH_SCRAMBLE; ++i) {
            x = x * 1103515245u + 12345u;
            scramble[i] = (x >> 8) % 131072;
        }
        std::vector<uint8_t> tab(KOR_HASH_TAB, 0);
        std::vector<int> owner(KOR_DICT_SLOTS, -1);
        bool placed_all = true;
        for (const auto& [b, keys] : sorted) {
            bool placed = false;
            for (int t = 0; t < KOR_HASH_SCRAMBLE && !placed; ++t) {
                std::vector<uint32_t> slots;
                for (const auto& [key, h] : *keys) {
                    uint32_t slot = scramble[t] ^ (h >> 18);
                    if (slot >= KOR_DICT_SLOTS || owner[slot] >= 0 ||
                        std::find(slots.begin(), slots.end(), slot) != slots.end())
                        break;
                    slots.push_back(slot);
                }
                if (slots.size() != keys->size()) continue;
                for (uint32_t s : slots) owner[s] = 1;
                tab[b] = static_cast<uint8_t>(t);
                placed = true;
            }
            if (!placed) {
                placed_all = false;
                break;
            }
        }
        if (!placed_all) continue;
        // The file: header, slot block, check block, key block.
        const size_t hash_at = 12, cont_at = hash_at + 4 * KOR_DICT_SLOTS, key_at = cont_at + 2 * KOR_DICT_SLOTS;
        std::string file(key_at + KOR_DICT_KEY_BLOCK, '\0');
        Put32(file, 0, static_cast<uint32_t>(cont_at));
        Put32(file, 4, static_cast<uint32_t>(hash_at));
        Put32(file, 8, static_cast<uint32_t>(key_at));
        size_t used = 0;
        for (const std::string& key : order) {
            uint32_t h = lookup(key.c_str(), static_cast<uint32_t>(key.size()), kHashInit);
            uint32_t slot = scramble[tab[h & 0x7FFF]] ^ (h >> 18);
            std::string record = key + '\0' + content[key] + '\0';
            if (used + record.size() > KOR_DICT_KEY_BLOCK) {
                *error = "the key block is full";
                return false;
            }
            std::memcpy(&file[key_at + used], record.data(), record.size());
            Put32(file, hash_at + 4 * slot, static_cast<uint32_t>(used));
            file[cont_at + 2 * slot] = key[0];
            file[cont_at + 2 * slot + 1] = static_cast<char>(key.size() + 1);
            used += record.size();
        }
        out->file = std::move(file);
        out->tab = std::move(tab);
        out->scramble = std::move(scramble);
        out->keys = order;
        return true;
    }
    *error = "no hash table places every key";
    return false;
}

std::string TablesSource(const Dictionary& d) {
    std::ostringstream s;
    s << "// Generated by kr_dic_builder together with kr_dic.dat; never edit.\n"
         "#include \"speech/frontend_korean.h\"\n\nextern \"C\" {\n\nconst uint8_t tab[KOR_HASH_TAB] = {";
    for (size_t i = 0; i < d.tab.size(); ++i) s << (i % 32 ? " " : "\n    ") << int(d.tab[i]) << ",";
    s << "\n};\n\nconst uint32_t scramble[KOR_HASH_SCRAMBLE] = {";
    for (size_t i = 0; i < d.scramble.size(); ++i) s << (i % 8 ? " " : "\n    ") << d.scramble[i] << "u,";
    s << "\n};\n\n}  // extern \"C\"\n";
    return s.str();
}

}  // namespace krdic

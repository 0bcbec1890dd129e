// The test fixture writer of lexicon files: steers each word's perfect hash onto its slot
// by giving its tab index a scramble value of its own, then lays out head, slots, keys,
// tables and entries. Fed by a test's word list; feeds the lexicon lookups under test.
#include "lexicon_writer.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>

#include "english/eng_lexicon.h"
#include "french/fr_lexicon.h"

namespace nven::lex::writer {
namespace {

const char kSentinelKey[] = "\x01";  // lower-casing and pairing never yield it

void PutLE32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>(v >> (8 * i));
}

// Tables for words that may land anywhere: the scramble values are drawn once, then the
// tab buckets, largest first, each take the first scramble index from 1 up that puts all
// their words on free slots. A bucket that finds none leaves out its optional words, the
// last first, until it fits (an emptied bucket keeps index 0). A failed draw is retried a
// few times with other values; false after that.
bool SearchTables(const LexiconParams& p, const std::vector<uint32_t>& hashes, const std::vector<Word>& words,
                  std::vector<uint32_t>* scramble, std::vector<uint8_t>* tab, std::vector<int>* slotOf,
                  std::string* why) {
    std::map<uint32_t, std::vector<size_t>> buckets;
    for (size_t i = 0; i < hashes.size(); ++i) buckets[hashes[i] & p.tabMask].push_back(i);
    std::vector<const std::pair<const uint32_t, std::vector<size_t>>*> order;
    for (const auto& b : buckets) order.push_back(&b);
    std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->second.size() > b->second.size(); });
    const int kDraws = 8;
    for (int draw = 0; draw < kDraws; ++draw) {
        std::mt19937 random(0x5EEDu + static_cast<unsigned>(draw));
        std::uniform_int_distribution<uint32_t> value(0, p.slots - 1);
        for (uint32_t& s : *scramble) s = value(random);
        (*scramble)[0] = 0;  // index 0 stays with the empty buckets
        std::fill(tab->begin(), tab->end(), 0);
        std::fill(slotOf->begin(), slotOf->end(), -1);
        std::vector<bool> used(p.slots, false);
        // The first scramble index that places all members, with their slots; -1 for none.
        auto place = [&](const std::vector<size_t>& members, std::vector<uint32_t>* slots) {
            for (int k = 1; k < kScrambleCount; ++k) {
                slots->clear();
                bool fits = true;
                for (size_t w : members) {
                    uint32_t slot = (*scramble)[k] ^ (hashes[w] >> p.shift);
                    if (slot >= p.slots || used[slot] || std::find(slots->begin(), slots->end(), slot) != slots->end()) {
                        fits = false;
                        break;
                    }
                    slots->push_back(slot);
                }
                if (fits) return k;
            }
            return -1;
        };
        bool placed = true;
        for (const auto* bucket : order) {
            std::vector<size_t> members = bucket->second;
            std::vector<uint32_t> slots;
            int chosen = place(members, &slots);
            while (chosen < 0) {
                auto last = std::find_if(members.rbegin(), members.rend(), [&](size_t w) { return words[w].optional; });
                if (last == members.rend()) break;
                members.erase(std::next(last).base());
                if (members.empty()) break;
                chosen = place(members, &slots);
            }
            if (members.empty()) continue;
            if (chosen < 0) {
                placed = false;
                break;
            }
            for (size_t j = 0; j < slots.size(); ++j) {
                used[slots[j]] = true;
                (*slotOf)[members[j]] = static_cast<int>(slots[j]);
            }
            (*tab)[bucket->first] = static_cast<uint8_t>(chosen);
        }
        if (placed) return true;
    }
    *why = "no tables place all " + std::to_string(hashes.size()) + " words in " + std::to_string(p.slots) + " slots";
    return false;
}

}  // namespace

Language English(const LexiconParams& params) {
    return {&params,
            [](const std::string& w) {
                char lower[kMaxKeyWord + 1];
                nVen_MakeLowerCase(lower, w.c_str());
                return std::string(lower);
            },
            [](const std::string& w) {
                char key[kMaxKeyWord + 1];
                nVen_ConvertKeyWord(w.c_str(), key);
                return std::string(key);
            }};
}

Language French() {
    return {&kFrench, [](const std::string& w) { return w.substr(0, 59); },
            [](const std::string& w) {
                char key[kMaxKeyWord + 1];
                nVen_ConvertKeyWord_French(w.c_str(), key);
                return std::string(key);
            }};
}

bool WriteLexicon(const std::string& path, const Language& language,
                  const std::vector<Word>& words, Written* info, std::string* error) {
    const LexiconParams& p = *language.params;
    size_t tabSize = p.tabMask + 1u;
    std::vector<uint32_t> scramble(kScrambleCount, 0);
    std::vector<uint8_t> tab(tabSize, 0);  // 0: scramble[0], for every unplaced index
    int nextIndex = 1;
    std::set<int> used;
    std::vector<int> slotOf(words.size(), -1);
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };

    // Up to 255 tab indices each get a scramble value of their own (tests steer words and
    // damage single values); more than that needs the search.
    std::vector<uint32_t> hashes;
    std::set<uint32_t> tabIndices;
    for (const Word& w : words) {
        std::string h = language.hashText(w.text);
        hashes.push_back(nVen_db_lookup(h.data(), static_cast<uint32_t>(h.size()), p.initval));
        tabIndices.insert(hashes.back() & p.tabMask);
    }
    bool anywhere = std::all_of(words.begin(), words.end(), [](const Word& w) { return w.slot < 0 && w.stored; });
    if (anywhere && tabIndices.size() >= static_cast<size_t>(kScrambleCount)) {
        std::string why;
        if (!SearchTables(p, hashes, words, &scramble, &tab, &slotOf, &why)) return fail(why);
    } else {
        // Words with a wanted slot first, so free choices do not take it.
        std::vector<size_t> order;
        for (size_t i = 0; i < words.size(); ++i)
            if (words[i].slot >= 0) order.push_back(i);
        for (size_t i = 0; i < words.size(); ++i)
            if (words[i].slot < 0) order.push_back(i);
        for (int s = 0; s < static_cast<int>(words.size()); ++s)
            if (words[s].slot >= 0 && words[s].stored) used.insert(words[s].slot);

        int nextFree = 0;
        for (size_t i : order) {
            const Word& w = words[i];
            std::string h = language.hashText(w.text);
            uint32_t v = nVen_db_lookup(h.data(), static_cast<uint32_t>(h.size()), p.initval);
            uint32_t t = v & p.tabMask, high = v >> p.shift;
            int slot;
            if (tab[t] != 0) {
                slot = static_cast<int>(scramble[tab[t]] ^ high);
                if (w.slot >= 0 && slot != w.slot) return fail(w.text + ": tab index taken");
                if (w.slot < 0 && w.stored && used.count(slot)) return fail(w.text + ": slot taken");
            } else {
                if (nextIndex >= kScrambleCount) return fail("too many words");
                if (w.slot >= 0) {
                    slot = w.slot;
                } else if (!w.stored) {
                    return fail(w.text + ": a steered word needs a slot");
                } else {
                    while (used.count(nextFree)) ++nextFree;
                    slot = nextFree;
                }
                tab[t] = static_cast<uint8_t>(nextIndex);
                scramble[nextIndex++] = static_cast<uint32_t>(slot) ^ high;
            }
            if (slot < 0 || static_cast<uint32_t>(slot) >= p.slots) return fail(w.text + ": slot range");
            if (w.stored) used.insert(slot);
            slotOf[i] = slot;
        }
    }

    int32_t hashStart = kHeadSize;
    int32_t keyStart = hashStart + static_cast<int32_t>(p.slots) * kSlotSize;
    int32_t contStart = keyStart + p.tablesAt + kScrambleBytes + static_cast<int32_t>(tabSize);
    std::string keys(kSentinelKey, sizeof kSentinelKey);
    std::string content(1, '\0');
    std::vector<std::pair<uint32_t, uint32_t>> slots(p.slots, {0, 0});
    for (size_t i = 0; i < words.size(); ++i) {
        if (!words[i].stored || slotOf[i] < 0) continue;  // not in the file, or left out
        std::string key = language.keyOf(words[i].text);
        if (key.size() >= kKeyField) return fail(words[i].text + ": key too long");
        if (words[i].entry.size() >= kEntryField) return fail(words[i].text + ": entry too long");
        slots[slotOf[i]] = {static_cast<uint32_t>(keys.size()), static_cast<uint32_t>(content.size())};
        keys += key + '\0';
        content += words[i].entry + '\0';
    }
    if (keys.size() > static_cast<size_t>(p.tablesAt)) return fail("key area overflow");

    std::string file(static_cast<size_t>(contStart), '\0');
    PutLE32(file, 0, static_cast<uint32_t>(contStart));
    PutLE32(file, 4, static_cast<uint32_t>(hashStart));
    PutLE32(file, 8, static_cast<uint32_t>(keyStart));
    for (uint32_t s = 0; s < p.slots; ++s) {
        PutLE32(file, hashStart + kSlotSize * s, slots[s].first);
        PutLE32(file, hashStart + kSlotSize * s + 4, slots[s].second);
    }
    file.replace(keyStart, keys.size(), keys);
    for (int i = 0; i < kScrambleCount; ++i) PutLE32(file, keyStart + p.tablesAt + 4 * i, scramble[i]);
    for (size_t i = 0; i < tabSize; ++i)
        file[keyStart + p.tablesAt + kScrambleBytes + i] = static_cast<char>(tab[i]);
    file += content;

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
    out.close();
    if (!out) return fail("cannot write " + path);
    if (info) {
        info->contStart = contStart;
        info->hashStart = hashStart;
        info->keyStart = keyStart;
        info->size = file.size();
        info->slot.clear();
        for (size_t i = 0; i < words.size(); ++i) info->slot[words[i].text] = slotOf[i];
    }
    return true;
}

bool ReplaceLexicon(const std::string& path, const Language& language, const std::vector<Word>& words,
                    Written* info, std::string* error) {
    std::string tmp = path + ".part";
    if (!WriteLexicon(tmp, language, words, info, error)) {
        std::remove(tmp.c_str());
        return false;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace nven::lex::writer

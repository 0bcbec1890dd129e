// The test fixture writer of lexicon files: steers each word's perfect hash onto its slot
// by giving its tab index a scramble value of its own, then lays out head, slots, keys,
// tables and entries. Fed by a test's word list; feeds the lexicon lookups under test.
#include "lexicon_writer.h"

#include <fstream>
#include <set>

#include "english/eng_lexicon.h"
#include "french/fr_lexicon.h"

namespace nven::lex::writer {
namespace {

const char kSentinelKey[] = "\x01";  // lower-casing and pairing never yield it

void PutLE32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>(v >> (8 * i));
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

    int32_t hashStart = kHeadSize;
    int32_t keyStart = hashStart + static_cast<int32_t>(p.slots) * kSlotSize;
    int32_t contStart = keyStart + p.tablesAt + kScrambleBytes + static_cast<int32_t>(tabSize);
    std::string keys(kSentinelKey, sizeof kSentinelKey);
    std::string content(1, '\0');
    std::vector<std::pair<uint32_t, uint32_t>> slots(p.slots, {0, 0});
    for (size_t i = 0; i < words.size(); ++i) {
        if (!words[i].stored) continue;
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

}  // namespace nven::lex::writer

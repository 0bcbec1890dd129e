// Sentence emotion of the emotional Korean voice: the emotion word file's trees, and the
// scorers that match a sentence's text against its patterns and its morphemes against
// its word lists. The scorers read the eojeol records in place in the state they are
// handed; nothing of the sentence area is copied.
#include "speech/emotion_words.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "speech/frontend_korean.h"
#include "speech/frontend_services.h"
#include "speech/tts_separators.h"
#include "speech/tts_settings.h"

extern "C" {
stEmotionNode* g_Emotion[EMOTION_BLOCKS];
}

namespace {

bool ValueInA(int block) { return block == EMOTION_PATTERN_BLOCK || block == EMOTION_FRAGMENT_BLOCK; }

int NodeValue(const stEmotionNode* n) { return n->nValueA != 0 ? n->nValueA : n->nValueB; }

// Reads exactly n bytes from the file, never past what remains of it.
bool ReadExact(FILE* f, void* out, size_t n, long& remaining) {
    if (remaining < 0 || static_cast<unsigned long>(remaining) < n) return false;
    if (std::fread(out, 1, n, f) != n) return false;
    remaining -= static_cast<long>(n);
    return true;
}

bool ReadLE32(FILE* f, int32_t& v, long& remaining) {
    unsigned char b[4];
    if (!ReadExact(f, b, 4, remaining)) return false;
    v = static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
    return true;
}

struct Entry {
    std::string name;
    int32_t value = 0;
};

// The fragment list is searched in file order: each entry goes on at the list's end, which
// is kept at hand rather than walked to.
bool AddInFileOrder(stEmotionNode** root, const std::vector<Entry>& entries, int block) {
    stEmotionNode** tail = root;
    for (const Entry& e : entries) {
        if (!AddUnit(tail, e.name.c_str(), e.value, block)) return false;
        tail = &(*tail)->right;
    }
    return true;
}

// A word list's tree answers a lookup with the first entry of that name in the file
// (later ones lie below it). Word files are written sorted, and added in file order they
// would make a chain as long as the list, each insert walking all of it; the first
// entry of each name goes in middle first instead, so the tree is balanced and every
// lookup gives what it gave, and the later entries of a name follow in file order.
bool AddBalanced(stEmotionNode** root, const std::vector<Entry>& entries, int block) {
    std::vector<size_t> firsts, later;
    {
        std::vector<size_t> order(entries.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        // Names in order, and the entries of one name in file order.
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            int c = std::strcmp(entries[a].name.c_str(), entries[b].name.c_str());
            return c != 0 ? c < 0 : a < b;
        });
        for (size_t k = 0; k < order.size(); ++k) {
            bool first = k == 0 || entries[order[k - 1]].name != entries[order[k]].name;
            (first ? firsts : later).push_back(order[k]);
        }
    }
    std::vector<std::pair<size_t, size_t>> ranges{{0, firsts.size()}};  // [begin, end) of firsts
    for (size_t r = 0; r < ranges.size(); ++r) {
        auto [begin, end] = ranges[r];
        if (begin >= end) continue;
        size_t mid = begin + (end - begin) / 2;
        const Entry& e = entries[firsts[mid]];
        if (!AddUnit(root, e.name.c_str(), e.value, block)) return false;
        ranges.push_back({begin, mid});
        ranges.push_back({mid + 1, end});
    }
    // Sorted through a lambda of this file: a sort of plain indexes would be instantiated
    // with default visibility and leave the deliverables exporting it.
    std::sort(later.begin(), later.end(), [](size_t a, size_t b) { return a < b; });
    for (size_t i : later)
        if (!AddUnit(root, entries[i].name.c_str(), entries[i].value, block)) return false;
    return true;
}

// One block: its number, its count, the pairs and the scrambled texts. Lengths and the
// count are checked against what remains of the file before anything is read or
// allocated; an entry longer than the entry buffer fails the load.
bool LoadBlock(FILE* f, int block, stEmotionNode** root, long& remaining) {
    int32_t number = 0, count = 0;
    if (!ReadLE32(f, number, remaining) || !ReadLE32(f, count, remaining)) return false;
    if (number != block || count < 0) return false;
    if (static_cast<long long>(count) * 8 > remaining) return false;
    std::string pairs(static_cast<size_t>(count) * 8, '\0');
    if (!ReadExact(f, pairs.data(), pairs.size(), remaining)) return false;
    *root = nullptr;
    long long texts = 0;
    for (int32_t i = 0; i < count; ++i) {
        int32_t len = 0;
        std::memcpy(&len, &pairs[static_cast<size_t>(i) * 8], 4);
        if (len < 0 || len > EMOTION_TEXT_MAX) return false;
        texts += len;
    }
    if (texts > remaining) return false;
    std::vector<Entry> entries(static_cast<size_t>(count));
    char text[EMOTION_TEXT_MAX + 1];
    for (int32_t i = 0; i < count; ++i) {
        int32_t len = 0;
        std::memcpy(&len, &pairs[static_cast<size_t>(i) * 8], 4);
        std::memcpy(&entries[i].value, &pairs[static_cast<size_t>(i) * 8 + 4], 4);
        if (!ReadExact(f, text, static_cast<size_t>(len), remaining)) return false;
        for (int32_t k = 0; k < len; ++k) text[k] = static_cast<char>(Decryption(static_cast<unsigned char>(text[k])));
        entries[i].name.assign(text, static_cast<size_t>(len));
        entries[i].name.resize(strnlen(entries[i].name.c_str(), entries[i].name.size()));
    }
    return block == EMOTION_FRAGMENT_BLOCK ? AddInFileOrder(root, entries, block) : AddBalanced(root, entries, block);
}

// The search key of morpheme m of an eojeol: its Johab codes as KS X 1001 bytes (only the
// first byte of each code for symbols), a colon and its part-of-speech name.
std::string MorphemeKey(const stKorEojeol& e, int m) {
    const char* morph = e.aszMorph[m];
    const char* pos = e.aszPos[m];
    size_t len = strnlen(morph, TTS_KOR_MORPH_TEXT);
    size_t pos_len = strnlen(pos, TTS_KOR_POS_NAME);
    bool symbol = pos_len >= 3 && std::strncmp(pos, "SYM", 3) == 0;
    std::string key;
    for (size_t k = 0; k < len; k += 2) {
        unsigned char b0 = static_cast<unsigned char>(morph[k]);
        unsigned char b1 = k + 1 < len ? static_cast<unsigned char>(morph[k + 1]) : 0;
        if (symbol) {
            key += static_cast<char>(b0);
        } else {
            int ks = Combi2Ksc(b0 << 8 | b1);
            key += static_cast<char>(ks >> 8 & 0xFF);
            key += static_cast<char>(ks & 0xFF);
        }
    }
    // A code without a KS X 1001 form ends the text there, as a terminator would.
    key.resize(strnlen(key.c_str(), key.size()));
    key += ':';
    key.append(pos, pos_len);
    return key;
}

// Calls visit(key) for every morpheme of the sentence until it returns false; false then.
template <typename Visit>
bool EachMorphemeKey(const stTTSVar* sentence, Visit visit) {
    int eojeols = sentence->nWordCnt;
    if (eojeols > int{TTS_KOR_MAX_EOJEOLS}) eojeols = TTS_KOR_MAX_EOJEOLS;
    for (int i = 0; i < eojeols; ++i) {
        const stKorEojeol& e = sentence->astKorEojeol[i];
        int morphs = e.nMorphCnt > int{TTS_KOR_MORPHS} ? int{TTS_KOR_MORPHS} : int{e.nMorphCnt};
        for (int m = 0; m < morphs; ++m)
            if (!visit(MorphemeKey(e, m))) return false;
    }
    return true;
}

int SumOver(const std::string& key, int first, int last) {
    int sum = 0;
    for (int t = first; t <= last; ++t) sum += CompareEmotion(key.c_str(), g_Emotion[t]);
    return sum;
}

// The span of the text, at most 499 bytes, without the separator bytes.
std::string StrippedSpan(const char* text, int start, int end) {
    std::string out;
    if (!text || start < 0 || end <= start) return out;
    int n = end - start;
    if (n > EMOTION_TEXT_MAX) n = EMOTION_TEXT_MAX;
    for (int i = 0; i < n && text[start + i] != '\0'; ++i) {
        unsigned char c = static_cast<unsigned char>(text[start + i]);
        if (!tts::IsSeparator(c)) out += static_cast<char>(c);
    }
    return out;
}

// The class and the emotion a pattern value stands for.
int FromPatternValue(int v) {
    if (v <= 100) {
        g_nTTS_PASentence = 1;
    } else {
        g_nTTS_PASentence = v <= 200 ? 0 : v <= 300 ? 2 : 3;
        v %= 100;
    }
    return v == 0 ? -1 : ResultCompare(v);
}

}  // namespace

extern "C" {

int AddUnit(stEmotionNode** root, const char* name, int32_t value, int block) {
    auto* node = static_cast<stEmotionNode*>(std::calloc(1, sizeof(stEmotionNode)));
    char* copy = node ? strdup(name) : nullptr;
    if (!copy) {
        std::free(node);
        return 0;
    }
    node->name = copy;
    (ValueInA(block) ? node->nValueA : node->nValueB) = value;
    stEmotionNode** at = root;
    if (block == EMOTION_FRAGMENT_BLOCK) {
        while (*at) at = &(*at)->right;
    } else {
        while (*at) at = std::strcmp((*at)->name, name) > 0 ? &(*at)->right : &(*at)->left;
    }
    *at = node;
    return 1;
}

// Frees a tree without recursion: a tree built from sorted entries is one long chain.
void DestroyTree(stEmotionNode* root) {
    while (root) {
        if (root->left) {
            stEmotionNode* l = root->left;
            root->left = l->right;
            l->right = root;
            root = l;
        } else {
            stEmotionNode* next = root->right;
            std::free(root->name);
            std::free(root);
            root = next;
        }
    }
}

void unload_Emotion(void) {
    for (auto*& root : g_Emotion) {
        DestroyTree(root);
        root = nullptr;
    }
}

int LoadEmotion(const char* path, stEmotionNode** trees) {
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return 0;
    long remaining = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) remaining = std::ftell(f);
    bool ok = remaining >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
    for (int block = 1; ok && block <= EMOTION_BLOCKS; ++block) {
        DestroyTree(trees[block - 1]);
        trees[block - 1] = nullptr;
        ok = LoadBlock(f, block, &trees[block - 1], remaining);
    }
    std::fclose(f);
    return ok ? 1 : 0;
}

int CompareEmotion(const char* key, const stEmotionNode* root) {
    while (root) {
        int c = std::strcmp(key, root->name);
        if (c == 0) return NodeValue(root);
        root = c < 0 ? root->right : root->left;
    }
    return 0;
}

int CompareEmotion_RPT(const char* text, const stEmotionNode* list) {
    for (; list; list = list->right)
        if (std::strstr(text, list->name)) return NodeValue(list);
    return 0;
}

int ResultCompare(int category) {
    switch (category) {
        case 1: return 1;
        case 2: return 2;
        case 3: case 4: return 3;
        case 5: case 6: return 4;
        case 7: case 8: return 0;
        default: return -1;
    }
}

int GetEmotion_PA(const char* text, int start, int end) {
    std::string s = StrippedSpan(text, start, end);
    return FromPatternValue(CompareEmotion(s.c_str(), g_Emotion[EMOTION_PATTERN_BLOCK - 1]));
}

int GetEmotion_PA_RPT(const char* text, int start, int end) {
    std::string s = StrippedSpan(text, start, end);
    return FromPatternValue(CompareEmotion_RPT(s.c_str(), g_Emotion[EMOTION_FRAGMENT_BLOCK - 1]));
}

int GetEmotion(const stTTSVar* sentence) {
    int sums[8] = {};
    EachMorphemeKey(sentence, [&](const std::string& key) {
        for (int t = 0; t < 8; ++t) sums[t] += CompareEmotion(key.c_str(), g_Emotion[t]);
        return true;
    });
    int best = -1, best_sum = 0;
    for (int t = 0; t < 8; ++t)
        if (sums[t] > best_sum) best_sum = sums[t], best = t;
    return best < 0 ? -1 : ResultCompare(best + 1);
}

int CheckSimilarity(const stTTSVar* sentence, int emotion) {
    static const int kFirstTree[5] = {6, 0, 0, 2, 4};  // the pair of word lists per emotion
    if (emotion < 0 || emotion > 4) return 0;
    int first = kFirstTree[emotion];
    bool all = EachMorphemeKey(sentence, [&](const std::string& key) { return SumOver(key, first, first + 1) != 0; });
    return all ? 2 : 0;
}

int CheckSimilarity_2(const stTTSVar* sentence) {
    bool all = EachMorphemeKey(sentence, [](const std::string& key) {
        return CompareEmotion(key.c_str(), g_Emotion[EMOTION_WEIGHT_BLOCK - 1]) >= 20;
    });
    return all ? 2 : 0;
}

int GetZeroPos(const stTTSVar* sentence, int first, int last) {
    if (last < first) return 1;
    if (first < 0) first = 0;
    if (last > EMOTION_BLOCKS - 1) last = EMOTION_BLOCKS - 1;
    bool none_zero = EachMorphemeKey(sentence, [&](const std::string& key) { return SumOver(key, first, last) != 0; });
    return none_zero ? 0 : 1;
}

// The file has a fixed name in whatever directory the host runs in: it is only ever
// appended to, never followed through a link, and readable by its owner alone.
int PrintPOS(const stTTSVar* sentence) {
    int fd = open("result.pos", O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return 0;
    std::string line;
    EachMorphemeKey(sentence, [&](const std::string& key) {
        line += key;
        line += '\t';
        return true;
    });
    line += '\n';
    bool ok = true;
    for (size_t done = 0; ok && done < line.size();) {
        ssize_t n = write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = close(fd) == 0 && ok;
    return ok ? 1 : 0;
}

}  // extern "C"

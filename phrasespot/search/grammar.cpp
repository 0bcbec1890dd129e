// The grammar compiler. Texts are UTF-8 and checked whole before they are read; the
// brackets of a group are matched with an explicit stack, and groups compile one level of
// recursion each, at most GRAMMAR_MAX_DEPTH deep.
#include "grammar.h"

#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "../support/ps_support.h"

namespace {

struct GraphDeleter {
    void operator()(SearchGraph* g) const { freeGraph(g); }
};
using GraphPtr = std::unique_ptr<SearchGraph, GraphDeleter>;

bool Space(char c) { return isGrammarSpace(static_cast<uint8_t>(c)); }

char CloserOf(char c, bool grammarMode) {
    switch (c) {
        case '(': return ')';
        case '[': return ']';
        case '<': return grammarMode ? '>' : 0;
        case '{': return grammarMode ? '}' : 0;
        default: return 0;
    }
}

uint16_t GroupFlags(char opener) {
    switch (opener) {
        case '(': return 0x3008;
        case '[': return 0xC008;
        case '<': return 0x1008;
        case '{': return 0xA008;
        default: return NODE_LABEL;
    }
}

bool SelfLoop(uint16_t flags) {
    const uint16_t g = flags & NODE_GROUP_BITS;
    return g == 0x1000 || g == 0x2000;
}

struct Item {
    std::string text;
    uint16_t flags;
};

SearchGraph* CompileExpression(const char* text, uint32_t length, const char* name, bool grammarMode, int depth,
                               CompileError* error);

// Cuts one alternative into items; false with the error set.
bool Items(const char* t, uint32_t n, bool grammarMode, std::vector<Item>* items, CompileError* error) {
    uint32_t i = 0;
    while (i < n) {
        while (i < n && Space(t[i])) ++i;
        if (i >= n) break;
        const char closer = CloserOf(t[i], grammarMode);
        if (closer != 0) {
            const uint32_t used = findMatchingBracket(t + i, n - i, closer, grammarMode, error);
            if (used == 0) return false;
            items->push_back({std::string(t + i + 1, used - 2), GroupFlags(t[i])});
            i += used;
            continue;
        }
        const uint32_t start = i;
        while (i < n && !Space(t[i]) && t[i] != ';') i += (t[i] == '\\' && i + 1 < n) ? 2 : 1;
        if (i == start) {
            ++i;  // a lone ';'
            continue;
        }
        items->push_back({std::string(t + start, i - start), NODE_LABEL});
    }
    return true;
}

// The targets of the bypasses around node v of an alternative of n nodes (first at
// `base`): the node on one side and, through a run of bypassable nodes, those beyond it.
std::vector<uint32_t> Beyond(const std::vector<Item>& items, int64_t from, int step, uint32_t base, uint32_t edge) {
    std::vector<uint32_t> out;
    for (int64_t k = from;; k += step) {
        if (k < 0 || k >= static_cast<int64_t>(items.size())) {
            out.push_back(edge);
            break;
        }
        out.push_back(base + static_cast<uint32_t>(k));
        if (!(items[k].flags & NODE_BYPASS)) break;
    }
    return out;
}

SearchGraph* CompileExpression(const char* t, uint32_t n, const char* name, bool grammarMode, int depth,
                               CompileError* error) {
    if (depth > GRAMMAR_MAX_DEPTH) {
        setError(error, 3, "Groups nest deeper than %d levels", GRAMMAR_MAX_DEPTH);
        return nullptr;
    }
    // Alternatives split at '|' outside groups.
    std::vector<std::pair<uint32_t, uint32_t>> alternatives;
    uint32_t start = 0;
    bool itemStart = true;
    for (uint32_t i = 0; i < n;) {
        const char c = t[i];
        if (c == '\\') {
            i += 2;
            itemStart = false;
            continue;
        }
        const char closer = itemStart ? CloserOf(c, grammarMode) : 0;
        if (closer != 0) {
            const uint32_t used = findMatchingBracket(t + i, n - i, closer, grammarMode, error);
            if (used == 0) return nullptr;
            i += used;
            itemStart = false;
            continue;
        }
        if (c == '|') {
            alternatives.push_back({start, i});
            start = i + 1;
            itemStart = true;
            ++i;
            continue;
        }
        itemStart = Space(c);
        ++i;
    }
    alternatives.push_back({start, n});

    GraphPtr g(newGraph());
    for (auto [from, to] : alternatives) {
        std::vector<Item> items;
        if (!Items(t + from, to - from, grammarMode, &items, error)) return nullptr;
        const uint32_t base = g->nodeCount;
        for (const Item& item : items) {
            const uint32_t key = graphAddText(g.get(), item.text.data(), static_cast<uint32_t>(item.text.size()));
            const uint32_t index = findOrAddNode(g.get(), key, 0, g->nodeCount);
            g->nodes[index].flags = item.flags;
        }
        for (uint32_t k = 0; k < items.size(); ++k) {
            const uint32_t v = base + k;
            addConnection(g.get(), k == 0 ? GRAPH_START : v - 1, v, 3);
            addConnection(g.get(), v, k + 1 == items.size() ? GRAPH_END : v + 1, 3);
            if (SelfLoop(items[k].flags)) addConnection(g.get(), v, v, 3);
        }
        for (uint32_t k = 0; k < items.size(); ++k) {
            if (!(items[k].flags & NODE_BYPASS)) continue;
            for (uint32_t b : Beyond(items, int64_t(k) - 1, -1, base, GRAPH_START))
                for (uint32_t a : Beyond(items, int64_t(k) + 1, 1, base, GRAPH_END))
                    if (!(graphSentinel(a) && graphSentinel(b))) addConnection(g.get(), b, a, 3);
        }
        for (uint32_t k = 0; k < items.size(); ++k) g->nodes[base + k].flags &= static_cast<uint16_t>(~NODE_BYPASS);
    }
    for (uint32_t i = 0; i < g->nodeCount;) {
        if (!(g->nodes[i].flags & NODE_GROUP_BITS)) {
            ++i;
            continue;
        }
        const std::string inner = graphLabel(g.get(), i);
        SearchGraph* sub = CompileExpression(inner.data(), static_cast<uint32_t>(inner.size()), nullptr, grammarMode,
                                             depth + 1, error);
        if (sub == nullptr) return nullptr;
        if (sub->nodeCount == 0) {
            freeGraph(sub);
            setError(error, 3, "Empty statement \"%s\"", inner.c_str());
            return nullptr;
        }
        i += spliceGraph(g.get(), i, sub);
    }
    sortConnections(g.get());
    if (name != nullptr) g->nameOffset = graphAddText(g.get(), name, static_cast<uint32_t>(strlen(name)));
    return g.release();
}

// Texts of the pool in order: (offset, length).
std::vector<std::pair<uint32_t, uint32_t>> PoolTexts(const SearchGraph* g) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (uint32_t at = 0; at < g->poolLen;) {
        uint32_t n = 0;
        while (at + n < g->poolLen && g->pool[at + n] != 0) ++n;
        out.push_back({at, n});
        at += n + 1;
    }
    return out;
}

void ReplacePool(SearchGraph* g, const std::string& pool) {
    DBFree(g->pool);
    g->pool = nullptr;
    g->poolLen = 0;
    if (pool.empty()) return;
    g->pool = static_cast<uint8_t*>(DBMalloc(pool.size()));
    memcpy(g->pool, pool.data(), pool.size());
    g->poolLen = static_cast<uint32_t>(pool.size());
}

}  // namespace

void shareLabelTexts(SearchGraph* g) {
    std::string pool;
    std::vector<std::pair<std::string, uint32_t>> seen;
    auto place = [&](const std::string& text) -> uint32_t {
        for (auto& [t, at] : seen)
            if (t == text) return at;
        const uint32_t at = static_cast<uint32_t>(pool.size());
        pool.append(text).push_back('\0');
        seen.push_back({text, at});
        return at;
    };
    for (uint32_t i = 0; i < g->nodeCount; ++i)
        if (const char* label = graphLabel(g, i)) g->nodes[i].key = place(label);
    if (g->nameOffset != GRAPH_NO_NAME && g->nameOffset < g->poolLen) {
        // The name stays a text of its own behind the labels.
        const std::string name(reinterpret_cast<const char*>(g->pool + g->nameOffset));
        g->nameOffset = static_cast<uint32_t>(pool.size());
        pool.append(name).push_back('\0');
    }
    ReplacePool(g, pool);
}

namespace {

struct Definition {
    std::string name;
    GraphPtr graph;
};

std::string Rest(const char* from, const char* end) { return std::string(from, static_cast<size_t>(end - from)); }

bool ParseNumber(const char* v, uint32_t n, double* out) {
    if (n == 0) return false;
    for (uint32_t i = 0; i < n; ++i)
        if (!((v[i] >= '0' && v[i] <= '9') || v[i] == '-' || v[i] == '.')) return false;
    const std::string s(v, n);
    char* end = nullptr;
    *out = strtod(s.c_str(), &end);
    return end != s.c_str();
}

int16_t ClampI16(double v) { return static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

}  // namespace

uint32_t findMatchingBracket(const char* t, uint32_t n, char closer, int grammarMode, CompileError* error) {
    struct Open { char closer; uint32_t at; };
    std::vector<Open> stack = {{closer, 0}};
    bool itemStart = true;
    for (uint32_t i = 1; i < n; ++i) {
        const char c = t[i];
        if (c == '\\') {
            ++i;
            itemStart = false;
            continue;
        }
        if (c == stack.back().closer) {
            stack.pop_back();
            if (stack.empty()) return i + 1;
            itemStart = false;
            continue;
        }
        const char nested = itemStart ? CloserOf(c, grammarMode != 0) : 0;
        if (nested != 0) {
            stack.push_back({nested, i});
            itemStart = true;  // the group's text starts here
            continue;
        }
        itemStart = Space(c);
    }
    const Open& open = stack.back();
    setError(error, 3, "No matching \"%c\" in: %s", open.closer, Rest(t + open.at, t + n).c_str());
    return 0;
}

SearchGraph* compileExpression(const char* text, uint32_t length, const char* name, int grammarMode,
                               CompileError* error) {
    if (text == nullptr) {
        setError(error, 1, "%s", "");
        return nullptr;
    }
    return DBCatchPanic([&] { return CompileExpression(text, length, name, grammarMode != 0, 0, error); },
                        static_cast<SearchGraph*>(nullptr));
}

uint16_t attributeKeyword(const char* name, uint32_t n) {
    static const struct { const char* word; uint16_t code; } kWords[] = {
        {"acousticmodel", ATTR_ACOUSTIC_MODEL}, {"widorder", ATTR_WORD_ORDER}, {"garbage", ATTR_GARBAGE},
        {"paramB", ATTR_GARBAGE}, {"prior", ATTR_PRIOR}, {"paramA", ATTR_PRIOR}, {"durW", ATTR_DUR_W},
        {"paramC", ATTR_DUR_W}, {"phonology", ATTR_PHONOLOGY}};
    for (const auto& w : kWords)
        if (strlen(w.word) == n && memcmp(w.word, name, n) == 0) return w.code;
    return ATTR_NONE;
}

int parseAttributeValue(GrammarAttribute* a, const char* v, uint32_t n) {
    double number = 0;
    switch (a->code) {
        case ATTR_ACOUSTIC_MODEL: {
            if (n == 0) return 0;
            for (uint32_t i = 0; i < n; ++i)
                if (v[i] < '0' || v[i] > '9') return 0;
            a->modelIndex = ClampI16(atof(std::string(v, n).c_str()));
            return 1;
        }
        case ATTR_GARBAGE:
            if (!ParseNumber(v, n, &number)) return 0;
            a->garbage = ClampI16(number);
            return 1;
        case ATTR_PRIOR:
            if (!ParseNumber(v, n, &number)) return 0;
            a->prior = ClampI16(number);
            return 1;
        case ATTR_DUR_W:
            if (!ParseNumber(v, n, &number)) return 0;
            a->durW = static_cast<uint16_t>(number > 65535 ? 65535 : number < 0 ? 0 : number);
            return 1;
        case ATTR_PHONOLOGY: {
            static const struct { const char* word; uint16_t mode; } kModes[] = {
                {"ignore", 0}, {"rewrite", 1}, {"optional", 3}};
            if (n == 0) return 0;
            for (const auto& m : kModes)
                if (n <= strlen(m.word) && memcmp(m.word, v, n) == 0) {
                    a->phonologyMode = m.mode;
                    return 1;
                }
            return 0;
        }
        case ATTR_WORD_ORDER: {
            std::string words;
            std::vector<uint16_t> offsets;
            for (uint32_t i = 0; i < n;) {
                while (i < n && v[i] == ' ') ++i;
                if (i >= n) break;
                if (v[i] == '\\') ++i;  // a backslash that would start a word is dropped
                offsets.push_back(static_cast<uint16_t>(words.size()));
                while (i < n && v[i] != ' ') words.push_back(v[i++]);
                words.push_back('\0');
            }
            if (offsets.empty() || words.size() > 0xFFFF) return 0;
            a->wordCount = static_cast<uint16_t>(offsets.size());
            a->wordBytes = static_cast<uint16_t>(words.size());
            a->wordOffsets = DBDup(offsets.data(), static_cast<int64_t>(offsets.size()));
            a->words = DBDup(words.data(), static_cast<int64_t>(words.size()));
            return 1;
        }
        default:
            return 0;
    }
}

void grammarAttributeFree(GrammarAttribute* a) {
    if (a == nullptr) return;
    freeStringList(a->spec, a->specCount);
    DBFree(a->wordOffsets);
    DBFree(a->words);
    memset(a, 0, sizeof *a);
}

int applyAttribute(SearchGraph* g, GrammarAttribute* a, const char* top, uint32_t* matches, CompileError* error) {
    if (a->code == ATTR_WORD_ORDER || a->code == ATTR_PHONOLOGY) return 1;
    uint32_t first = 0;
    if (a->specCount > 0 && top != nullptr && a->spec[0][0] == '$' && utf8_equal(a->spec[0] + 1, top)) first = 1;
    bool any = false;
    for (uint32_t i = 0; i < g->nodeCount; ++i) {
        const char* label = graphLabel(g, i);
        if (label == nullptr) continue;
        uint32_t partCount = 0;
        char** parts = splitLabel(label, ',', 1, &partCount);
        // From the outermost part inward, the attribute's path elements in order.
        uint32_t next = first;
        int64_t depth = partCount;  // the top rule alone matches at the outermost level
        for (int64_t p = int64_t(partCount) - 1; p >= 0 && next < a->specCount; --p) {
            const char* e = a->spec[next];
            const bool hit = e[0] == '$' ? (p > 0 && utf8_equal(e + 1, parts[p])) : (p == 0 && utf8_equal(e, parts[p]));
            if (hit) ++next, depth = p;
        }
        freeStringList(parts, partCount);
        if (next < a->specCount) continue;
        any = true;
        uint32_t& slot = matches[size_t(i) * ATTR_SLOTS + a->code];
        if (static_cast<uint64_t>(depth) >= slot) continue;
        slot = static_cast<uint32_t>(depth);
        GraphNode& n = g->nodes[i];
        if (a->code == ATTR_ACOUSTIC_MODEL) n.model = static_cast<uint16_t>(a->modelIndex);
        else if (a->code == ATTR_GARBAGE) n.garbage = a->garbage;
        else if (a->code == ATTR_PRIOR) n.prior = a->prior;
        else if (a->code == ATTR_DUR_W) n.durW = a->durW;
    }
    if (!any) {
        std::string joined;
        for (uint32_t k = 0; k < a->specCount; ++k) joined += (k ? "/" : "") + std::string(a->spec[k]);
        setError(error, 3, "Instance spec '%s' doesn't match anything", joined.c_str());
        return 0;
    }
    return 1;
}

char** splitLabel(const char* text, char separator, int cutAtPercent, uint32_t* count) {
    std::vector<std::string> parts;
    std::string cur;
    for (const char* p = text;; ++p) {
        if (*p == separator || *p == '\0') {
            if (cutAtPercent) cur = cur.substr(0, cur.find('%'));
            parts.push_back(cur);
            cur.clear();
            if (*p == '\0') break;
        } else {
            cur.push_back(*p);
        }
    }
    auto** list = static_cast<char**>(DBCalloc(sizeof(char*) * parts.size()));
    for (size_t i = 0; i < parts.size(); ++i) {
        list[i] = static_cast<char*>(DBMalloc(parts[i].size() + 1));
        memcpy(list[i], parts[i].c_str(), parts[i].size() + 1);
    }
    *count = static_cast<uint32_t>(parts.size());
    return list;
}

void freeStringList(char** list, uint32_t count) {
    if (list == nullptr) return;
    for (uint32_t i = 0; i < count; ++i) DBFree(list[i]);
    DBFree(list);
}

int utf8_equal(const char* a, const char* b) {
    for (;;) {
        uint32_t ca = 0, cb = 0;
        const int la = utf8_getChar(a, &ca, nullptr), lb = utf8_getChar(b, &cb, nullptr);
        if (la == 0 || lb == 0 || ca != cb) return 0;
        if (ca == 0) return 1;
        a += la, b += lb;
    }
}

int32_t utf8_length(const char* text) {
    int32_t n = 0;
    for (;;) {
        uint32_t cp = 0;
        const int l = utf8_getChar(text + n, &cp, nullptr);
        if (l == 0) return -1;
        if (cp == 0) return n;
        n += l;
    }
}

int stripLabelPaths(SearchGraph* g, CompileError* error) {
    uint32_t largest = 0;
    for (uint32_t i = 0; i < g->nodeCount; ++i)
        if ((g->nodes[i].flags & NODE_LABEL) && g->nodes[i].key > largest) largest = g->nodes[i].key;
    if (g->nameOffset != GRAPH_NO_NAME && g->nameOffset > largest) largest = g->nameOffset;
    std::string pool;
    std::vector<std::pair<uint32_t, uint32_t>> moved;  // old offset, new offset
    for (auto [at, n] : PoolTexts(g)) {
        if (at > largest) break;
        const std::string text(reinterpret_cast<const char*>(g->pool + at), n);
        if (utf8_length(text.c_str()) < 0) {
            setError(error, 2, "%s", text.c_str());
            return 0;
        }
        moved.push_back({at, static_cast<uint32_t>(pool.size())});
        pool.append(text.substr(0, text.find(','))).push_back('\0');
    }
    auto newOffset = [&](uint32_t old) {
        for (auto [o, n] : moved)
            if (o == old) return n;
        return 0u;
    };
    for (uint32_t i = 0; i < g->nodeCount; ++i)
        if (g->nodes[i].flags & NODE_LABEL) g->nodes[i].key = newOffset(g->nodes[i].key);
    if (g->nameOffset != GRAPH_NO_NAME) g->nameOffset = newOffset(g->nameOffset);
    ReplacePool(g, pool);
    return 1;
}

int compactLabels(SearchGraph* g, CompileError* error) {
    std::string pool;
    if (g->nameOffset != GRAPH_NO_NAME && g->nameOffset < g->poolLen) {
        pool.append(reinterpret_cast<const char*>(g->pool + g->nameOffset)).push_back('\0');
        g->nameOffset = 0;
    }
    std::vector<std::pair<std::string, uint32_t>> seen;
    for (uint32_t i = 0; i < g->nodeCount; ++i) {
        const char* label = graphLabel(g, i);
        if (label == nullptr) continue;
        if (utf8_length(label) < 0) {
            setError(error, 2, "%s", label);
            return 0;
        }
        std::string text(label);
        text = text.substr(0, text.find(','));
        uint32_t at = UINT32_MAX;
        for (auto& [t, o] : seen)
            if (t == text) at = o;
        if (at == UINT32_MAX) {
            at = static_cast<uint32_t>(pool.size());
            pool.append(text).push_back('\0');
            seen.push_back({text, at});
        }
        g->nodes[i].key = at;
    }
    ReplacePool(g, pool);
    return 1;
}

void wordOrderFree(WordOrder* order) {
    if (order == nullptr) return;
    DBFree(order->offsets);
    DBFree(order->words);
    DBFree(order);
}

void phonologyListFree(PhonologyList* list) {
    if (list == nullptr) return;
    freeStringList(list->names, list->count);
    DBFree(list->modes);
    DBFree(list);
}

namespace {

// Reads the attribute statements from `p`; false with the error set.
bool Attributes(SearchGraph* g, const char* p, const char* end, const std::string& top, std::vector<uint32_t>& matches,
                WordOrder** order, PhonologyList** phonology, CompileError* error) {
    bool haveOrder = false;
    while (p < end) {
        const char* statement = p;
        while (p < end && Space(*p)) ++p;
        if (p >= end) return true;
        const char* word = p;
        while (p < end && !Space(*p) && *p != ':') ++p;
        GrammarAttribute a{};
        std::unique_ptr<GrammarAttribute, void (*)(GrammarAttribute*)> hold(&a, grammarAttributeFree);
        a.code = attributeKeyword(word, static_cast<uint32_t>(p - word));
        if (a.code == ATTR_NONE) {
            setError(error, 3, "Invalid attribute name at \"%s\"", Rest(word, end).c_str());
            return false;
        }
        while (p < end && *p != ':') {
            if (!Space(*p)) {
                setError(error, 3, "Did not expect \"%c\" at \"%s\"", *p, Rest(p, end).c_str());
                return false;
            }
            ++p;
        }
        if (p >= end) {
            setError(error, 3, "utf8_getNextAttribute state %d %s", 1, Rest(statement, end).c_str());
            return false;
        }
        ++p;  // ':'
        if (a.code != ATTR_WORD_ORDER) {
            while (p < end && Space(*p)) ++p;
            const char* spec = p;
            while (p < end && !Space(*p)) p += (*p == '\\' && p + 1 < end) ? 2 : 1;
            if (p >= end) {
                setError(error, 3, "utf8_getNextAttribute state %d %s", spec == p ? 2 : 3, Rest(statement, end).c_str());
                return false;
            }
            const std::string specText(spec, static_cast<size_t>(p - spec));
            uint32_t count = 0;
            a.spec = splitLabel(specText.c_str(), '/', 0, &count);
            a.specCount = static_cast<uint16_t>(count);
        }
        while (p < end && Space(*p)) ++p;
        if (p >= end) {
            setError(error, 3, "utf8_getNextAttribute state %d %s", 4, Rest(statement, end).c_str());
            return false;
        }
        const char* value = p;
        while (p < end && *p != ';') p += (*p == '\\' && p + 1 < end) ? 2 : 1;
        if (p >= end) {
            setError(error, 3, "No ending \";\"");
            return false;
        }
        if (!parseAttributeValue(&a, value, static_cast<uint32_t>(p - value))) {
            setError(error, 3, "Invalid attribute value at \"%s\"", Rest(value, end).c_str());
            return false;
        }
        ++p;  // ';'
        if (!applyAttribute(g, &a, top.c_str(), matches.data(), error)) return false;
        if (a.code == ATTR_WORD_ORDER && order != nullptr) {
            if (haveOrder) {
                setError(error, 3, "widorder can only be specified once in a grammar");
                return false;
            }
            haveOrder = true;
            auto* w = static_cast<WordOrder*>(DBCalloc(sizeof(WordOrder)));
            w->count = a.wordCount;
            w->bytes = a.wordBytes;
            w->offsets = a.wordOffsets, a.wordOffsets = nullptr;
            w->words = a.words, a.words = nullptr;
            *order = w;
        }
        if (a.code == ATTR_PHONOLOGY && phonology != nullptr) {
            if (*phonology == nullptr) *phonology = static_cast<PhonologyList*>(DBCalloc(sizeof(PhonologyList)));
            PhonologyList* l = *phonology;
            std::string joined;
            for (uint32_t k = 0; k < a.specCount; ++k) joined += (k ? "/" : "") + std::string(a.spec[k]);
            l->names = static_cast<char**>(DBRealloc(l->names, sizeof(char*) * (l->count + 1)));
            l->modes = static_cast<uint16_t*>(DBRealloc(l->modes, sizeof(uint16_t) * (l->count + 1)));
            l->names[l->count] = DBDup(joined.c_str(), static_cast<int64_t>(joined.size() + 1));
            l->modes[l->count] = a.phonologyMode;
            ++l->count;
        }
    }
    return true;
}

SearchGraph* Compile(const char* text, int keepPaths, WordOrder** order, PhonologyList** phonology,
                     CompileError* error) {
    const int32_t length = utf8_length(text);
    if (length < 0) {
        const char* p = text;
        uint32_t cp = 0;
        for (int l; (l = utf8_getChar(p, &cp, nullptr)) != 0 && cp != 0;) p += l;
        setError(error, 2, "%s", p);
        return nullptr;
    }
    if (strchr(text, ',') != nullptr) {
        setError(error, 3, "Commas are not allowed in grammar definitions");
        return nullptr;
    }
    const char* p = text;
    const char* end = text + length;
    std::vector<Definition> defs;
    for (;;) {
        // A statement without '=' before its ';' starts the attributes.
        const char* q = p;
        while (q < end && *q != '=' && *q != ';') q += (*q == '\\' && q + 1 < end) ? 2 : 1;
        if (q >= end || *q != '=') break;
        const char* statement = p;
        while (p < end && Space(*p)) ++p;
        if (*p == '$') ++p;
        std::string name;
        while (p < end && !Space(*p) && *p != '=') {
            if (*p == '\\' && p + 1 < end) ++p;
            name.push_back(*p++);
        }
        while (p < end && *p != '=') {
            if (!Space(*p)) {
                setError(error, 3, "Did not expect \"%c\" at \"%s\"", *p, Rest(p, end).c_str());
                return nullptr;
            }
            ++p;
        }
        ++p;  // '='
        const char* expression = p;
        while (p < end && *p != ';') p += (*p == '\\' && p + 1 < end) ? 2 : 1;
        if (p >= end) {
            setError(error, 3, "No ending \";\"");
            return nullptr;
        }
        const uint32_t exprLength = static_cast<uint32_t>(p - expression);
        ++p;  // ';'
        for (const Definition& d : defs)
            if (d.name == name) {
                setError(error, 3, "Redefinition of variable \"%s\" at %s", name.c_str(), Rest(statement, p).c_str());
                return nullptr;
            }
        GraphPtr g(CompileExpression(expression, exprLength, name.c_str(), true, 0, error));
        if (g == nullptr) return nullptr;
        for (uint32_t i = 0; i < g->nodeCount;) {
            const char* label = graphLabel(g.get(), i);
            if (label == nullptr || label[0] != '$') {
                ++i;
                continue;
            }
            const std::string ref(label + 1);
            const size_t percent = ref.find('%');
            const std::string refName = ref.substr(0, percent);
            std::string tag;
            bool tagged = percent != std::string::npos;
            if (tagged) {
                tag = ref.substr(percent + 1);
                if (!tag.empty() && tag[0] == '%') tag = tag.substr(1);
            }
            const Definition* found = nullptr;
            for (const Definition& d : defs)
                if (utf8_equal(d.name.c_str(), refName.c_str())) found = &d;
            if (found == nullptr) {
                setError(error, 4, "%s", label);
                return nullptr;
            }
            SearchGraph* copy = copyGraphRelabelled(found->graph.get(), found->name.c_str(), tagged ? tag.c_str() : nullptr);
            const uint32_t put = spliceGraph(g.get(), i, copy);
            i += put != 0 ? put : 1;
        }
        defs.push_back({name, std::move(g)});
    }
    if (defs.empty()) {
        setError(error, 3, "Failed to compile grammar");
        return nullptr;
    }
    GraphPtr result = std::move(defs.back().graph);
    const std::string top = defs.back().name;
    defs.clear();
    std::vector<uint32_t> matches(size_t(result->nodeCount) * ATTR_SLOTS + 1, 0xFFFFFFFFu);
    if (!Attributes(result.get(), p, end, top, matches, order, phonology, error)) return nullptr;
    if (!keepPaths && !stripLabelPaths(result.get(), error)) return nullptr;
    shareLabelTexts(result.get());
    sortConnections(result.get());
    if (result->nodeCount == 0) {
        setError(error, 3, "Failed to compile grammar");
        return nullptr;
    }
    return result.release();
}

}  // namespace

SearchGraph* compileGrammar(const char* text, int keepPaths, WordOrder** order, PhonologyList** phonology,
                            CompileError* error) {
    if (order != nullptr) *order = nullptr;
    if (phonology != nullptr) *phonology = nullptr;
    clearError(error);
    if (text == nullptr) {
        setError(error, 1, "%s", "");
        return nullptr;
    }
    SearchGraph* g = DBCatchPanic([&] { return Compile(text, keepPaths, order, phonology, error); },
                                  static_cast<SearchGraph*>(nullptr));
    if (g == nullptr) {
        if (error != nullptr && error->code == 0) setError(error, 12, "Out of memory compiling the grammar");
        if (order != nullptr) wordOrderFree(*order), *order = nullptr;
        if (phonology != nullptr) phonologyListFree(*phonology), *phonology = nullptr;
    }
    return g;
}

// The analyser's configuration reader. Sections are kept sorted by upper-cased name and
// found by binary search; pairs are searched in file order, the first match winning.
#include <dialogue/chat_conf.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// This is the starting capacity only; Conf_load doubles it as the file needs.
constexpr int kFirstSections = 128;
// Fixed upper limit for one section: ParseLine stops after sixteen pairs and ignores the rest of
// the line.
constexpr int kPairs = 16;
constexpr int kLineChars = 1022;

bool Blank(char c) { return c == ' ' || c == '\t'; }
// A name that is null, empty or starts with a newline counts as absent, so the public calls turn
// it down before any search.
bool NoName(const char* name) { return name == nullptr || name[0] == '\0' || name[0] == '\n'; }

// Takes a length because ParseLine cuts keys and values out of the middle of a line, where no
// terminator follows. The caller owns the result.
char* Copy(const char* begin, size_t n) {
    char* s = static_cast<char*>(std::malloc(n + 1));
    if (s == nullptr) return nullptr;
    std::memcpy(s, begin, n);
    s[n] = '\0';
    return s;
}

void FreePairs(ConfEntry* e) {
    for (int i = 0; i < e->pair_count; ++i) {
        std::free(e->pairs[i].key);
        std::free(e->pairs[i].value);
    }
    std::free(e->pairs);
    e->pairs = nullptr;
    e->pair_count = 0;
}

// Only the first count entries are released. An entry whose parsing failed is never counted, and
// ParseLine has already released its pairs.
void FreeTable(ConfTable* t) {
    for (int i = 0; i < t->count; ++i) FreePairs(&t->sections[i]);
    std::free(t->sections);
    std::free(t);
}

// Parses one line (its end removed) into e; 0 or -3001.
int ParseLine(const char* line, ConfEntry* e) {
    // The slot may come from realloc, which does not clear new memory, so it is zeroed here before
    // any field is relied on.
    std::memset(e, 0, sizeof *e);
    e->pairs = static_cast<ConfPair*>(std::calloc(kPairs, sizeof(ConfPair)));
    if (e->pairs == nullptr) return -3001;
    e->pair_capacity = kPairs;
    size_t n = 0;
    while (line[n] != '\0' && !Blank(line[n])) ++n;
    // A name too long for the field is cut, which leaves the last byte as the zero set by memset.
    const size_t kept = n < sizeof e->name - 1 ? n : sizeof e->name - 1;
    std::memcpy(e->name, line, kept);
    TOUPPER_STR(e->name);
    // Exactly one blank after the name is dropped; further blanks stay in rest and are skipped by
    // the pair loop.
    const char* rest = line[n] != '\0' ? line + n + 1 : line + n;
    std::snprintf(e->rest, sizeof e->rest, "%s", rest);
    // A "$" section keeps its text whole in rest and has no pairs. Conf_getValue returns that text
    // when it is called without a key.
    if (e->name[0] == '$') return 0;
    const char* p = rest;
    // For "greet a=1 b" the name is GREET and the pairs are A with "1" and B with "". For "a=b=c"
    // they are A with "b" and C with "". Keys are upper-cased, values keep their case.
    while (e->pair_count < kPairs) {
        while (Blank(*p)) ++p;
        if (*p == '\0') break;
        const char* key = p;
        while (*p != '\0' && !Blank(*p) && *p != '=') ++p;
        const char* keyEnd = p;
        const char* value = p;
        const char* valueEnd = p;
        if (*p == '=') {
            value = ++p;
            while (*p != '\0' && !Blank(*p) && *p != '=') ++p;
            valueEnd = p;
            if (*p == '=') ++p;  // a further "=" starts the next item
        }
        ConfPair& pair = e->pairs[e->pair_count];
        pair.key = Copy(key, size_t(keyEnd - key));
        pair.value = Copy(value, size_t(valueEnd - value));
        // The failed pair is not yet counted, so FreePairs would miss it; its two halves are freed
        // by hand first.
        if (pair.key == nullptr || pair.value == nullptr) {
            std::free(pair.key);
            std::free(pair.value);
            FreePairs(e);
            return -3001;
        }
        TOUPPER_STR(pair.key);
        ++e->pair_count;
    }
    return 0;
}

int ByName(const void* a, const void* b) {
    return std::strcmp(static_cast<const ConfEntry*>(a)->name, static_cast<const ConfEntry*>(b)->name);
}

// The wanted name is upper-cased like the stored ones, so lookups ignore ASCII case. With ALPHA,
// BETA and GAMMA, "gamma" tests index 1, moves lo to 2 and hits. An empty table gives hi = -1 and
// skips the loop.
const ConfEntry* Find(const ConfTable* t, const char* name) {
    char wanted[128];
    std::snprintf(wanted, sizeof wanted, "%s", name);
    TOUPPER_STR(wanted);
    int lo = 0, hi = t->count - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int c = std::strcmp(t->sections[mid].name, wanted);
        if (c == 0) return &t->sections[mid];
        if (c < 0) lo = mid + 1;
        else hi = mid - 1;
    }
    return nullptr;
}

ConfPair* FindPair(const ConfEntry* e, const char* key) {
    char wanted[1024];
    std::snprintf(wanted, sizeof wanted, "%s", key);
    TOUPPER_STR(wanted);
    for (int i = 0; i < e->pair_count; ++i)
        if (std::strcmp(e->pairs[i].key, wanted) == 0) return &e->pairs[i];
    return nullptr;
}

}  // namespace

extern "C" {

void TOUPPER_STR(char* text) {
    if (text == nullptr) return;
    for (; *text != '\0'; ++text)
        if (*text >= 'a' && *text <= 'z') *text = char(*text - 'a' + 'A');
}

int Conf_load(ConfTable** table, const char* path) {
    // Cleared before anything can fail, so the caller sees null after each error return that
    // follows.
    if (table != nullptr) *table = nullptr;
    if (table == nullptr || path == nullptr || path[0] == '\0') return -1000;
    std::FILE* f = std::fopen(path, "r");
    if (f == nullptr) return -1001;
    auto* t = static_cast<ConfTable*>(std::calloc(1, sizeof(ConfTable)));
    if (t == nullptr) {
        std::fclose(f);
        return -1002;
    }
    t->sections = static_cast<ConfEntry*>(std::calloc(kFirstSections, sizeof(ConfEntry)));
    if (t->sections == nullptr) {
        std::free(t);
        std::fclose(f);
        return -1003;
    }
    t->capacity = kFirstSections;
    char line[kLineChars + 1];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        const char first = line[0];
        // A section name has to start in the first column; comment lines, indented lines and empty
        // lines are passed over.
        if (first == '#' || first == ' ' || first == '\t' || first == '\r' || first == '\n' || first == '\0') continue;
        // Grows while one slot is still spare: the first 128 slots double to 256 when 127 are
        // used.
        if (t->count + 1 >= t->capacity) {
            auto* grown = static_cast<ConfEntry*>(std::realloc(t->sections, sizeof(ConfEntry) * size_t(t->capacity) * 2));
            if (grown == nullptr) {
                FreeTable(t);
                std::fclose(f);
                return -1004;
            }
            t->sections = grown;
            t->capacity *= 2;
        }
        size_t n = std::strlen(line);
        // Two rounds are enough to strip "\r\n" as well as a lone "\n".
        for (int k = 0; k < 2 && n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r'); ++k) line[--n] = '\0';
        const int e = ParseLine(line, &t->sections[t->count]);
        if (e != 0) {
            FreeTable(t);
            std::fclose(f);
            return e;
        }
        ++t->count;
    }
    std::fclose(f);
    // Find depends on this order. qsort is not stable, so sections with the same name end up in no
    // particular order.
    std::qsort(t->sections, size_t(t->count), sizeof(ConfEntry), ByName);
    *table = t;
    return 0;
}

int Conf_remove(ConfTable* table) {
    if (table == nullptr) return -2001;
    if (table->count == 0) return -2002;
    // Names and values handed out by the getters point into the table and die with it.
    FreeTable(table);
    return 0;
}

const char* Conf_getValue(const ConfTable* table, const char* name, const char* key) {
    if (table == nullptr || NoName(name)) return nullptr;
    if (name[0] == '$' && key == nullptr) {
        const ConfEntry* e = Find(table, name);
        return e != nullptr ? e->rest : nullptr;
    }
    if (NoName(key)) return nullptr;
    const ConfEntry* e = Find(table, name);
    if (e == nullptr) return nullptr;
    const ConfPair* pair = FindPair(e, key);
    return pair != nullptr ? pair->value : nullptr;
}

int Conf_IDcheck(const ConfTable* table, const char* name) {
    if (table == nullptr) return -4001;
    if (NoName(name)) return -4002;
    return Find(table, name) != nullptr ? 1 : 0;
}

// Returns 1 for an unknown section and 2 for an unknown key; 0 covers a change as well as refused
// arguments or a failed copy.
int Conf_changeValue(ConfTable* table, const char* name, const char* key, const char* value) {
    if (table == nullptr || NoName(name) || NoName(key) || value == nullptr || value[0] == '\0') return 0;
    const ConfEntry* e = Find(table, name);
    if (e == nullptr) return 1;
    ConfPair* pair = FindPair(e, key);
    if (pair == nullptr) return 2;
    // Copied before the old value is freed, so value may point into the old text and a failed
    // allocation leaves the pair as it was. Pointers from earlier Conf_getValue calls for this
    // pair become invalid.
    char* copy = Copy(value, std::strlen(value));
    if (copy == nullptr) return 0;
    std::free(pair->value);
    pair->value = copy;
    return 0;
}

int Conf_getSize(const ConfTable* table) { return table != nullptr ? table->count : 0; }

const char* Conf_getIDname(const ConfTable* table, int index) {
    if (table == nullptr || index < 0 || index >= table->count) return nullptr;
    return table->sections[index].name;
}

}  // extern "C"

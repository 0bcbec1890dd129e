// Normalisation dictionaries and the phrase search over them. Keys, values and merged
// number texts live in 50-byte fields and texts in NE_TEXT_MAX buffers, so every copy
// into them is cut to the field and a replacement that would not fit is skipped.
#include <dialogue/norm_dict.h>

#include <dialogue/dialog_build.h>
#include <dialogue/ne_strings.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "case_fold.h"

// Five hash tables turn phrases into replacement texts, tags or numbers. parseFromLine fills a
// table from dictionary lines, and the replaceBy functions that take a text run one fixed sequence
// over it: collect each run of words that is a key, sort the matches by position, merge
// neighbouring number words into one value, then rewrite the text in place. combine depends on the
// sort, and the rewrite depends on both, because it walks the matches from left to right with a
// running offset. initNormHash has to come before any filling or searching, and Norm_UnLoad frees
// what the tables own.
NormHashTable* NormHash = nullptr;
NormHashTable* NumNormHash = nullptr;
NormHashTable* PatternNormHash = nullptr;
NormHashTable* PosNormHash = nullptr;
NormHashTable* UttNormHash = nullptr;

namespace {

// A decimal field; strtoll saturates where atoi would overflow.
long long Number(const char* text) { return strtoll(text, nullptr, 10); }

// Just these two spellings delete the phrase; "None" would be inserted as ordinary text.
bool DeletesPhrase(const char* value) { return strcmp(value, "none") == 0 || strcmp(value, "NONE") == 0; }

// The new node goes to the head of its bucket and owns a copy of the key. It starts with no
// values, which is how parseFromLine recognises a key it may still fill.
NormHashNode* NewNode(const char* key, NormHashTable* table) {
    auto* node = static_cast<NormHashNode*>(calloc(1, sizeof(NormHashNode)));
    if (node) node->key = strdup(key);
    if (!node || !node->key) {
        free(node);
        fprintf(stderr, "memory allocation error\n");
        return nullptr;
    }
    node->active = 1;
    NormHashNode*& head = table->buckets[neHT_hash(key)];
    node->next = head;
    head = node;
    return node;
}

// The array grows by one through a fresh allocation, and the old one is freed after the copy, so a
// failed allocation leaves the node as it was. table->count counts values, not keys, and HT_del
// does not lower it.
bool AddValue(NormHashNode* node, NormHashTable* table, const char* key, const char* value, int type) {
    auto* values = static_cast<NormValue*>(calloc(node->count + 1, sizeof(NormValue)));
    if (!values) {
        fprintf(stderr, "memory allocation error (ne_add_value)\n");
        return false;
    }
    if (node->count > 0) memcpy(values, node->values, node->count * sizeof(NormValue));
    NormValue& v = values[node->count];
    xstrncpy(v.text, key, sizeof(v.text));
    xstrncpy(v.value, value, sizeof(v.value));
    v.type = type;
    free(node->values);
    node->values = values;
    ++node->count;
    ++table->count;
    return true;
}

// Rewrites text[start..end] (original span) with the replacement and keeps the map of
// original positions in step; false, with nothing changed, when the text would not fit.
bool ReplaceSpan(char* text, int start, int end, const char* replacement, int32_t* map, int32_t span_origin) {
    const int len = static_cast<int>(strlen(text));
    if (start < 0) start = 0;
    if (start >= len) return false;
    if (end >= len) end = len - 1;
    // Both ends are inclusive, so end == start - 1 stands for an empty span and turns the
    // replacement into an insertion.
    if (end < start - 1) end = start - 1;
    const int old_len = end - start + 1;
    const int rep_len = static_cast<int>(strlen(replacement));
    // For 10 bytes of text, a span 2..4 and a 5-byte replacement, the new length is 10 - 3 + 5 =
    // 12. Equality with NE_TEXT_MAX is refused too, since the terminator needs a byte.
    if (len - old_len + rep_len >= NE_TEXT_MAX) return false;
    if (map) {
        // Entries end + 1 to len move, that is len - end of them, which includes the terminator's
        // entry. With len 10 and end 4, the six entries 5..10 move.
        memmove(map + start + rep_len, map + end + 1, (len - end) * sizeof(int32_t));
        for (int k = 0; k < rep_len; ++k) map[start + k] = span_origin;
    }
    replace_word_with_position(text, replacement, nullptr, start, end);
    return true;
}

// Match positions refer to the text as it was on entry, so shift carries the length change of the
// edits made so far. If a span 0..5 becomes "20", shift is 2 - 6 = -4 and a match at 7 is edited
// at 3. A skipped replacement leaves shift alone. On return path[k] gives the original offset of
// byte k, and each inserted byte maps to the start of its phrase.
void Replace(char* text, NormMatchList* list, int32_t* path) {
    int32_t map[NE_TEXT_MAX + 1];
    const int len = static_cast<int>(strlen(text));
    // The map has no room for a longer text; the text stays as it is and path is not written.
    if (len >= NE_TEXT_MAX) return;
    for (int k = 0; k <= len; ++k) map[k] = k;
    int shift = 0;
    for (int i = 0; i < list->count; ++i) {
        const NormValue& m = list->items[i];
        if (m.state == NORM_MERGED) continue;
        const char* replacement = DeletesPhrase(m.value) ? "" : m.value;
        if (ReplaceSpan(text, m.start + shift, m.end + shift, replacement, path ? map : nullptr, m.start)) {
            shift += static_cast<int>(strlen(replacement)) - (m.end - m.start + 1);
        }
    }
    if (path) memcpy(path, map, (strlen(text) + 1) * sizeof(int32_t));
}

// Returns -1 for an empty text, a missing table or a failed split, with text and path untouched.
// No match is still success, and path then holds the identity map.
int ReplaceWithTable(char* text, NormHashTable* table, int32_t* path) {
    NormMatchList list;
    if (searchWithSuffixArrayForNorm(text, &list, table) < 0) return -1;
    sortByStartPos(&list);
    combine(&list);
    Replace(text, &list, path);
    return 0;
}

// Joins b (and c) onto a's text with single spaces, cut to the field.
void AppendText(NormValue& a, const NormValue& b, const NormValue* c) {
    std::string joined = std::string(a.text) + " " + b.text;
    if (c) joined += std::string(" ") + c->text;
    xstrncpy(a.text, joined.c_str(), sizeof(a.text));
}

}  // namespace

// Bytes are taken as unsigned, so UTF-8 bytes above 127 do not sign-extend, and the 32-bit value
// simply wraps on long keys. "ab" gives (97 << 7) ^ 98 = 12514 before the modulo.
unsigned neHT_hash(const char* key) {
    uint32_t h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(key); *p; ++p) h = (h << 7) ^ *p;
    return h % NORM_BUCKETS;
}

NormHashTable* HT_init() {
    auto* table = static_cast<NormHashTable*>(calloc(1, sizeof(NormHashTable)));
    if (!table) fprintf(stderr, "memory allocation error\n");
    return table;
}

// The comparison is byte for byte, while parseFromLine passes its keys through DIALOG_CASE_FOLD,
// so a searched text must already be in that same form.
NormHashNode* HT_lookup(const char* key, NormHashTable* table) {
    if (!key || !table) return nullptr;
    for (NormHashNode* n = table->buckets[neHT_hash(key)]; n; n = n->next) {
        if (n->active && strcmp(n->key, key) == 0) return n;
    }
    return nullptr;
}

// Joins the stored texts, not the replacement values. The caller frees the result; null means no
// active node.
char* HT_get(const char* key, NormHashTable* table) {
    NormHashNode* node = HT_lookup(key, table);
    if (!node) return nullptr;
    std::string joined;
    for (int i = 0; i < node->count; ++i) {
        if (i) joined += ", ";
        joined += node->values[i].text;
    }
    return strdup(joined.c_str());
}

// The node is hidden, not freed, so pointers to it stay valid until HT_cleanup. Loading the same
// key later adds a new node in front of it.
int HT_del(const char* key, NormHashTable* table) {
    NormHashNode* node = HT_lookup(key, table);
    if (!node) return -1;
    node->active = 0;
    return 0;
}

void HT_display(NormHashTable* table) {
    if (!table) return;
    for (int b = 0; b < NORM_BUCKETS; ++b) {
        if (!table->buckets[b]) {
            fprintf(stderr, "Bucket Start:%d ()\n", b);
            continue;
        }
        fprintf(stderr, "Bucket Start:%d (\n", b);
        int nodes = 0;
        for (NormHashNode* n = table->buckets[b]; n; n = n->next, ++nodes) {
            if (!n->active) continue;
            for (int i = 0; i < n->count; ++i) {
                fprintf(stderr, "\t(%s)\t%s,%s,0x%x\n", n->key, n->values[i].text, n->values[i].value,
                        static_cast<unsigned>(n->values[i].type));
            }
        }
        // The size includes deleted nodes, though their values are not printed.
        fprintf(stderr, ") Bucket(size=%d) End\n\n", nodes);
    }
}

void HT_cleanup(NormHashTable* table) {
    if (!table) return;
    for (NormHashNode* head : table->buckets) {
        while (head) {
            NormHashNode* next = head->next;
            free(head->key);
            free(head->values);
            free(head);
            head = next;
        }
    }
    free(table);
}

// A line reads key:value:type, so "twenty:20:3" stores value "20" with type 3 under "twenty".
// Without a value the stored value is empty, which removes the phrase on replacement; without a
// type it is 0.
void parseFromLine(NormHashTable* table, const char* line) {
    if (!table || !line || !line[0]) return;
    SPLIT_STRARR* fields = split_seperator(line, ":");
    if (!fields) return;
    char* key = cleanWhite(fields->items[0]);
    const char* value = fields->count > 1 ? cleanWhite(fields->items[1]) : "";
    // The type keeps its low eight bits: 260 becomes 4 and -1 becomes 255, so it is never
    // negative.
    const int type = fields->count > 2 ? static_cast<uint8_t>(Number(fields->items[2])) : 0;
    DIALOG_CASE_FOLD(key);
    if (key[0]) {
        NormHashNode* node = HT_lookup(key, table);
        if (!node) node = NewNode(key, table);
        // The first line of a key wins: a node with a value already has this key's text.
        if (node && node->count == 0) AddValue(node, table, key, value, type);
    }
    clear_SPLIT_STRARR(fields);
}

// Stops at the first failed allocation and keeps the tables already made; Norm_UnLoad accepts that
// partial state. The pointers are overwritten unfreed, so a second call needs Norm_UnLoad first.
int initNormHash() {
    for (NormHashTable** t : {&NormHash, &PatternNormHash, &PosNormHash, &UttNormHash, &NumNormHash}) {
        if (!(*t = HT_init())) return -1;
    }
    return 1;
}

void Norm_UnLoad() {
    for (NormHashTable** t : {&NormHash, &PatternNormHash, &PosNormHash, &UttNormHash, &NumNormHash}) {
        HT_cleanup(*t);
        *t = nullptr;
    }
}

// For each first word the phrase grows one word at a time, so "a b c" looks up "a", "a b", "a b
// c", "b", "b c" and "c". Overlapping matches are all reported, and finding none still returns 0.
int searchWithSuffixArrayForNorm(const char* text, NormMatchList* list, NormHashTable* table) {
    if (!text || !text[0] || !table || !list) return -1;
    memset(list, 0, sizeof(*list));
    SPLIT_STRARR* words = split_whitespace(text);
    if (!words) return -1;
    const int len = static_cast<int>(strlen(text));
    std::string phrase;
    for (int i = 0; i < words->count; ++i) {
        phrase.clear();
        for (int j = i; j < words->count; ++j) {
            if (j > i) phrase += ' ';
            phrase += words->items[j];
            NormHashNode* node = HT_lookup(phrase.c_str(), table);
            if (!node) continue;
            const int start = static_cast<int>(words->items[i] - words->buffer);
            // A phrase that reaches the last word ends at the text's last byte, so whatever
            // follows that word belongs to the span.
            const int end = j == words->count - 1
                                ? len - 1
                                : static_cast<int>(words->items[j] - words->buffer + strlen(words->items[j])) - 1;
            // Once the list is full, further matches are dropped without an error.
            for (int v = 0; v < node->count && list->count < NORM_MATCH_MAX; ++v) {
                NormValue& m = list->items[list->count++];
                m = node->values[v];
                m.start = start;
                m.end = end;
                m.state = 0;
            }
        }
    }
    clear_SPLIT_STRARR(words);
    return 0;
}

// Of two matches with the same start the shorter comes first, and equal spans keep the order in
// which they were found.
void sortByStartPos(NormMatchList* list) {
    std::stable_sort(list->items, list->items + list->count, [](const NormValue& a, const NormValue& b) {
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    });
}

// prev accumulates a run of number words while cur moves on. With values 5 (type 1), 100 (type 4),
// 20 (type 3) and 5 (type 1), it multiplies to 500, then adds up to 520 and 525. After each merge
// prev takes the type of the last word absorbed, which decides what may follow.
void combine(NormMatchList* list) {
    if (list->count < 2) return;
    NormValue* prev = &list->items[0];
    for (int i = 1; i < list->count; ++i) {
        NormValue& cur = list->items[i];
        // Already absorbed as the next item of a three-way merge; prev stays where it is.
        if (cur.state == NORM_MERGED) continue;
        NormValue* next = i + 1 < list->count ? &list->items[i + 1] : nullptr;
        const long long p = Number(prev->value), c = Number(cur.value);
        long long merged = 0;
        NormValue* last = &cur;
        int kind = 0;
        // prev->end is inclusive, so a difference of 4 still allows three bytes between the two
        // words.
        if (cur.start - prev->end > 4) {
            kind = 0;
        } else if (cur.type == 1 && prev->value[0] && p > 1000 && next && next->type == 4) {
            long long product = 0;
            kind = __builtin_mul_overflow(c, Number(next->value), &product) || __builtin_add_overflow(p, product, &merged) ? 0 : 3;
        } else if (cur.type == 4) {
            kind = __builtin_mul_overflow(p, c, &merged) ? 0 : 2;
        } else if ((prev->type == 3 && cur.type >= 0 && cur.type <= 2) || (prev->type == 4 && cur.type >= 0 && cur.type <= 3)) {
            kind = __builtin_add_overflow(p, c, &merged) ? 0 : 1;
        }
        // A value that does not fit 64 bits is no number the engine could use: no merge.
        if (kind == 0) {
            prev = &cur;
            continue;
        }
        if (kind == 3) {
            AppendText(*prev, cur, next);
            next->state = NORM_MERGED;
            last = next;
        } else {
            AppendText(*prev, cur, nullptr);
        }
        snprintf(prev->value, sizeof(prev->value), "%lld", merged);
        // Widening prev makes Replace overwrite the whole run with the one merged value, while it
        // skips the absorbed items.
        prev->end = last->end;
        prev->type = last->type;
        cur.state = NORM_MERGED;
    }
}

void replaceToNormEntity(char* text, NormMatchList* list) { Replace(text, list, nullptr); }

// path needs room for one entry per byte of the resulting text plus the terminator; NE_TEXT_MAX
// entries are enough.
void replaceToNormEntityWithPath(char* text, NormMatchList* list, int32_t* path) { Replace(text, list, path); }

int replaceByNormDict(char* text) { return ReplaceWithTable(text, NormHash, nullptr); }
int replaceByPatternNormDict(char* text) { return ReplaceWithTable(text, PatternNormHash, nullptr); }
int replaceByUttNormDict(char* text) { return ReplaceWithTable(text, UttNormHash, nullptr); }
int replaceByNumNormDict(char* text, int32_t* path) { return ReplaceWithTable(text, NumNormHash, path); }

// An empty stored value counts as no entry. Whenever 0 is returned, tag keeps its content.
int replaceByPosDict(const char* word, char* tag, size_t tag_size) {
    NormHashNode* node = HT_lookup(word, PosNormHash);
    if (!node || node->count == 0 || !node->values[0].value[0] || !tag) return 0;
    xstrncpy(tag, node->values[0].value, static_cast<int>(tag_size));
    return 1;
}

void displayWithSuffixArrayForNorm(const char* text, NormHashTable* table) {
    NormMatchList list;
    if (searchWithSuffixArrayForNorm(text, &list, table) < 0) return;
    for (int i = 0; i < list.count; ++i) {
        // The match carries the key cut to its field, so a longer key is not found again here and
        // prints as empty.
        char* found = HT_get(list.items[i].text, table);
        DIALOG_LOG_PERSONAL("\t%s => FOUND: %s(%d,%d)\n", list.items[i].text, found ? found : "", list.items[i].start,
                            list.items[i].end);
        free(found);
    }
}

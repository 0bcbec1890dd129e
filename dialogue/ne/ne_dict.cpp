// The entity dictionary. Keys are compared with accents folded, so "camion" finds the
// stored "camión"; entries longer than their fields are cut at a whole character, and
// constraints (which reach us from the user's own lists) run under PCRE limits.
#include <dialogue/ne_dict.h>
#include <dialogue/ne_filter.h>

#include <dialogue/dialog_build.h>
#include <dialogue/ne_strings.h>
#include <dialogue/norm_dict.h>
#include <dialogue/normalize_eng.h>

#include <platform/device_path.h>

#include <pcre.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "resource_file.h"

// Keeps a chained hash table from normalised text to entity values, each with an optional list of
// regular expression rules, and fills it from dictionary lines and list files. Lines pass through
// ner_add_dict_line, which splits them into fields, to neHT_add_value, which merges or inserts the
// value. Readers go through neHT_lookup, and neHT_FullMatch also drops values whose rules reject
// the text. The functions working on the shared DictHash return -1 while it is null. Apart from
// the table, NeName gives each registered entity name a numeric value.
neHT* DictHash = nullptr;
char neName[NE_NAME_BUFFER] = "";
NeNameTable NeName = {};

namespace {

const char* const kExceptNeNames[] = {"vc_in", "vc_out", ""};

// The form in which keys and probes are compared: accents folded, except in the English
// build, which compares bytes as they are.
void Folded(const char* text, char (&out)[NE_TEXT_MAX]) {
    xstrncpy(out, text, sizeof(out));
#if !defined(DIALOG_BUILD_EN)
    remove_tilde(out);
#endif
}

// Releases everything with free, so whatever is hung on a node has to come from calloc, strdup or
// the like. The node must be out of its bucket chain first.
void FreeNode(neHTnode* node) {
    if (!node) return;
    for (int i = 0; i < node->count; ++i) free(node->constraints[i]);
    free(node->constraints);
    free(node->values);
    free(node->key);
    free(node);
}

// The value in its place (vc_contact in front) with both arrays grown by one; false,
// with the node unchanged, when memory runs out.
bool InsertValue(neHTnode* node, const NeSpan& value, const char* constraint) {
    const bool front = strcmp(value.name, "vc_contact") == 0;
    // All memory is obtained before the node is touched, which is what lets a failure leave it
    // unchanged.
    auto* values = static_cast<NeSpan*>(calloc(node->count + 1, sizeof(NeSpan)));
    auto* constraints = static_cast<char**>(calloc(node->count + 1, sizeof(char*)));
    char* copy = constraint && constraint[0] ? strdup(constraint) : nullptr;
    if (!values || !constraints || (constraint && constraint[0] && !copy)) {
        free(values);
        free(constraints);
        free(copy);
        return false;
    }
    const int at = front ? 0 : node->count;
    const int shift = front ? 1 : 0;
    for (int i = 0; i < node->count; ++i) {
        values[i + shift] = node->values[i];
        // Only the pointers move, so the constraint strings now belong to the new array; below,
        // the old arrays are freed but not the strings. Values and constraints share one index and
        // have to shift together: [a, b] with a vc_contact added becomes [vc_contact, a, b].
        constraints[i + shift] = node->constraints[i];
    }
    values[at] = value;
    constraints[at] = copy;
    free(node->values);
    free(node->constraints);
    node->values = values;
    node->constraints = constraints;
    ++node->count;
    return true;
}

// A field the line does not have comes back empty, so short lines are valid. The limit counts text
// bytes, and the copy is given one more for the terminator.
std::string Field(const SPLIT_STRARR* fields, int i, size_t limit) {
    if (i >= fields->count) return {};
    char buf[NE_CONSTRAINT_MAX];
    xstrncpy_whole(buf, fields->items[i], static_cast<int>(limit < sizeof(buf) ? limit + 1 : sizeof(buf)));
    return cleanWhite(buf);
}

bool IsHeader(const char* line) { return strncmp(line, "<ne>", 4) == 0; }

// The entity name after "<ne>", or empty when the header names none.
std::string HeaderName(const char* line) {
    const char* p = line + 4;
    while (*p == ' ' || *p == '\t') ++p;
    char buf[NE_NAME_BUFFER];
    xstrncpy(buf, p, sizeof(buf));
    return cleanWhite(buf);
}

}  // namespace

neHT* neHT_init() {
    auto* table = static_cast<neHT*>(calloc(1, sizeof(neHT)));
    if (!table) fprintf(stderr, "memory allocation error\n");
    return table;
}

neHTnode* neHTnode_init() {
    auto* node = static_cast<neHTnode*>(calloc(1, sizeof(neHTnode)));
    if (!node) {
        fprintf(stderr, "memory allocation error\n");
        return nullptr;
    }
    // neHT_lookup passes over inactive nodes, so a node left at calloc's zero would never be
    // found.
    node->active = 1;
    return node;
}

// Folds the probe but does not run normalizeSentenceForNETable on it, though stored keys have been
// through that, so callers pass text already in that form. The returned node still belongs to the
// table.
neHTnode* neHT_lookup(const char* text, neHT* table) {
    // A probe longer than the engine's text buffer is no key; cutting it could make it one.
    if (!text || !table || strnlen(text, NE_TEXT_MAX) >= NE_TEXT_MAX) return nullptr;
    char probe[NE_TEXT_MAX];
    Folded(text, probe);
    for (neHTnode* node = table->buckets[neHT_hash(probe)]; node; node = node->next) {
        char key[NE_TEXT_MAX];
        Folded(node->key ? node->key : "", key);
        if (node->active && strcmp(probe, key) == 0) return node;
    }
    return nullptr;
}

// The bucket comes from the folded key, just as in neHT_lookup; hashing the raw key would file an
// accented entry where no probe looks. When an active node already has the key, the new one is not
// linked, yet the result is still 0, so 0 does not prove that the table took the node over.
int neHT_put_node(neHTnode* node, neHT* table) {
    if (!node) return -1;
    if (table && node->key && !neHT_lookup(node->key, table)) {
        char folded[NE_TEXT_MAX];
        Folded(node->key, folded);
        neHTnode*& head = table->buckets[neHT_hash(folded)];
        node->next = head;
        head = node;
    }
    node->active = 1;
    return 0;
}

// One key can hold several values: a new name, or a known name with a new annotation, adds one,
// while an exact repeat returns the existing node and ignores the new kind, attribute and
// constraint. Returns null for an empty name or when memory runs out.
neHTnode* neHT_add_value(neHT* table, const char* ne_name, const char* text, const char* annotation, int kind,
                         int attribute, const char* constraint) {
    if (!table || !ne_name || !ne_name[0]) return nullptr;
    char key[NE_TEXT_MAX];
    xstrncpy(key, text ? text : "", sizeof(key));
    normalizeSentenceForNETable(key);

    neHTnode* node = neHT_lookup(key, table);
    const bool created = node == nullptr;
    if (created) {
        node = neHTnode_init();
        if (!node) return nullptr;
        node->key = strdup(key);
        if (!node->key) {
            FreeNode(node);
            fprintf(stderr, "memory allocation error (ne_add_value)\n");
            return nullptr;
        }
    }
    const char* annot = annotation && annotation[0] ? annotation : key;
    for (int i = 0; i < node->count; ++i) {
        NeSpan& v = node->values[i];
        if (strcmp(v.name, ne_name) != 0) continue;
        // A contact from a user list (kind 3) takes over a built-in one (kind 0) by changing its
        // kind. The stored annotation, attribute and constraint stay, and no second value is
        // added.
        if (strcmp(ne_name, "vc_contact") == 0 && kind == 3 && v.kind == 0) {
            v.kind = 3;
            return node;
        }
        // The stored annotation was cut to its field, so the new one is cut the same way before
        // comparing. Otherwise an overlong annotation would never equal its stored form and would
        // be added again at every load.
        char stored[DM_NE_TEXT_SIZE];
        xstrncpy_whole(stored, annot, sizeof(stored));
        if (strcmp(v.annotation, stored) == 0) return node;
    }

    NeSpan value = {};
    xstrncpy_whole(value.name, ne_name, sizeof(value.name));
    xstrncpy_whole(value.text, key, sizeof(value.text));
    xstrncpy_whole(value.annotation, annot, sizeof(value.annotation));
    value.kind = kind;
    value.attr = attribute;
    // The value goes in before the node is linked, so a failed allocation never leaves a node
    // without values in the table. Only a node created in this call is freed; an existing one
    // stays linked.
    if (!InsertValue(node, value, constraint)) {
        fprintf(stderr, "memory allocation error (ne_add_value)\n");
        if (created) FreeNode(node);
        return nullptr;
    }
    // Counts values, not keys, and neHT_del does not lower it.
    ++table->total;
    if (created) neHT_put_node(node, table);
    return node;
}

// Gives the names of all the values, such as "vc_contact, partial_contact", in a string the caller
// must free. The list stops before a name that would not fit whole.
char* neHT_get(const char* text, neHT* table) {
    neHTnode* node = neHT_lookup(text, table);
    if (!node) return nullptr;
    std::string joined;
    for (int i = 0; i < node->count; ++i) {
        const std::string piece = (i ? ", " : "") + std::string(node->values[i].name);
        if (joined.size() + piece.size() >= NE_NAME_BUFFER) break;
        joined += piece;
    }
    return neHT_strdup(joined.c_str());
}

// The node is only switched off and stays in its chain until neHT_cleanup, so pointers to it
// remain valid. Adding the same text later creates a fresh node in front of it.
int neHT_del(const char* text, neHT* table) {
    neHTnode* node = neHT_lookup(text, table);
    if (!node) return -1;
    node->active = 0;
    return 0;
}

void neHT_display(neHT* table) {
    if (!table) return;
    for (int b = 0; b < NEHT_BUCKETS; ++b) {
        if (!table->buckets[b]) {
            fprintf(stderr, "Bucket Start:%d ()\n", b);
            continue;
        }
        fprintf(stderr, "Bucket Start:%d (\n", b);
        int size = 0;
        // The size printed at the end includes inactive nodes, although their values are not
        // shown.
        for (neHTnode* node = table->buckets[b]; node; node = node->next, ++size) {
            if (!node->active) continue;
            for (int i = 0; i < node->count; ++i) {
                const NeSpan& v = node->values[i];
                fprintf(stderr, "\t(%s)\t%s,%s,%s,%d,%s\n", node->key, v.name, v.text, v.annotation, v.attr,
                        node->constraints[i] ? node->constraints[i] : "(null)");
            }
        }
        fprintf(stderr, ") Bucket(size=%d) End\n\n", size);
    }
}

// Frees inactive nodes too. DictHash is not reset here, so a caller that passes the shared table
// has to clear that pointer itself.
void neHT_cleanup(neHT* table) {
    if (!table) return;
    for (neHTnode*& head : table->buckets) {
        while (head) {
            neHTnode* next = head->next;
            FreeNode(head);
            head = next;
        }
    }
    free(table);
}

char* neHT_strdup(const char* text) { return text ? strdup(text) : nullptr; }

char* neHT_strdupcat(const char* first, const char* second) {
    if (!first || !first[0] || !second || !second[0]) return nullptr;
    return neHT_strdup((std::string(first) + second).c_str());
}

int isExceptNeName(const char* ne_name) {
    for (const char* except : kExceptNeNames) {
        if (strcmp(ne_name ? ne_name : "", except) == 0) return 1;
    }
    return 0;
}

// A line reads text:annotation:attribute:constraint, and only the text is needed: "mi
// casa:home:2:-x" stores the annotation "home", attribute 2 and the rule "-x". A missing
// annotation becomes the text, a missing attribute 0. Names are not checked against isExceptNeName
// here; the loaders do that first.
void ner_add_dict_line(neHT* table, const char* line, const char* ne_name, int kind) {
    if (!table || !line || !line[0] || !ne_name || !ne_name[0]) return;
    SPLIT_STRARR* fields = split_seperator(line, ":");
    if (!fields) return;
    const std::string text = Field(fields, 0, NE_TEXT_MAX - 1);
    std::string annotation = Field(fields, 1, NE_TEXT_MAX - 1);
    const int attribute = atoi(Field(fields, 2, NE_TEXT_MAX - 1).c_str());
    const std::string constraint = Field(fields, 3, NE_CONSTRAINT_MAX - 1);
    clear_SPLIT_STRARR(fields);
    if (annotation.empty()) annotation = text;

    neHT_add_value(table, ne_name, text.c_str(), annotation.c_str(), kind, attribute, constraint.c_str());
#if defined(DIALOG_BUILD_EN)
    // English contacts are also found in the possessive ("call marys phone").
    if (strcmp(ne_name, "vc_contact") == 0) {
        char plural[NE_TEXT_MAX];
        xstrncpy(plural, text.c_str(), sizeof(plural));
        normalizeSentenceForNETable(plural);
        const size_t n = strlen(plural);
        // Leaves room for both the added letter and the terminator; a name that fills the buffer
        // gets no second form.
        if (n > 0 && n + 1 < sizeof(plural)) {
            plural[n] = 's';
            plural[n + 1] = '\0';
            neHT_add_value(table, "vc_contact", plural, annotation.c_str(), kind, attribute, constraint.c_str());
        }
    }
#endif
    if (strcmp(ne_name, "vc_contact") != 0 || kind != 3) return;
    SPLIT_STRARR* words = split_seperator(text.c_str(), " ");
    if (!words) return;
    for (int i = 0; i < words->count; ++i) {
        // Short words would match too much ordinary text as partial names. "Ana de la Cruz" adds
        // "Ana" and "Cruz" but neither "de" nor "la". The length is in bytes.
        if (strlen(words->items[i]) > 2) {
            neHT_add_value(table, "partial_contact", words->items[i], words->items[i], kind, attribute,
                           constraint.c_str());
        }
    }
    clear_SPLIT_STRARR(words);
}

// Lines must arrive in file order, because the last header's name is kept in the global neName
// between calls. A header without a name leaves the previous one in force.
void loadDictNe(neHT* table, const char* line) {
    if (!line) return;
    if (IsHeader(line)) {
        const std::string name = HeaderName(line);
        if (!name.empty()) xstrncpy(neName, name.c_str(), sizeof(neName));
        return;
    }
    if (!isExceptNeName(neName)) ner_add_dict_line(table, line, neName, 0);
}

// Uses its own current name, starting from ne_name and replaced by each header that names one, so
// loadDictNe's neName is not disturbed. A line is a comment only when '#' is its first character.
// The result 0 means the file was read, not that every entry was stored.
int ner_load_file2hash(neHT* table, const char* path, const char* ne_name, int kind) {
    if (!path || !path[0]) {
        fprintf(stderr, "wrong input parameter\n");
        return -1;
    }
    std::vector<std::string> lines;
    if (!resfile::ReadLines(path, NE_LIST_LINE_MAX, &lines)) {
        fprintf(stderr, "file open error(%s)\n", path);
        return -1;
    }
    std::string in_force = ne_name ? ne_name : "";
    for (std::string& line : lines) {
        while (!line.empty() && (line.back() == '\t' || line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (IsHeader(line.c_str())) {
            const std::string name = HeaderName(line.c_str());
            if (!name.empty()) in_force = name;
            continue;
        }
        if (!isExceptNeName(in_force.c_str())) ner_add_dict_line(table, line.c_str(), in_force.c_str(), kind);
    }
    fprintf(stderr, "NE dict loading finished (%s)\n", path);
    return 0;
}

// With no starting name, entries before the first header are dropped, since ner_add_dict_line
// takes no empty name.
int ner_load_sysfile2hash(neHT* table, const char* path) { return ner_load_file2hash(table, path, nullptr, 0); }

// Kind 3 marks the entries as the user's: it turns on partial_contact entries and lets a contact
// take over one of kind 0.
int ner_load_userfile2hash(neHT* table, const char* path, const char* ne_name) {
    return ner_load_file2hash(table, path, ne_name, 3);
}

// Only a null table gives -1; a line that was ignored still returns 0.
int addNE(neHT* table, const char* line, const char* ne_name) {
    if (!table) return -1;
    ner_add_dict_line(table, line, ne_name, 0);
    return 0;
}

int addNEToDictHash(const char* line, const char* ne_name) { return DictHash ? addNE(DictHash, line, ne_name) : -1; }

// Stores the text whole, without splitting at colons, and so adds no constraint and no partial
// contacts.
int addTxtToDictHash(const char* text, const char* ne_name, int kind) {
    if (!DictHash) return -1;
    neHT_add_value(DictHash, ne_name, text, text, kind, 0, nullptr);
    return 0;
}

// The name is checked before it is joined to "list/", so only a plain file name can form the path.
// On success the result is the size of the whole table: 120 values before and 30 new ones give
// 150, not 30.
int addNEFileToDictHash(const char* file_name, const char* ne_name) {
    if (!file_name || !platform::IsPlainFileName(file_name) || !DictHash) return -1;
    const std::string path = resfile::Path("list/", file_name);
    if (path.empty() || ner_load_userfile2hash(DictHash, path.c_str(), ne_name) != 0) return -1;
    return DictHash->total;
}

// Appends to out_list from *out_count on, so the caller sets the count to 0 before a first call
// and can gather several matches in one list. A text not in the table also returns 0; only the
// count shows whether anything was found.
int neHT_FullMatch(const char* text, NeSpan* out_list, int32_t* out_count, neHT* table) {
    if (!text || !text[0] || !out_list || !out_count || !table) return -1;
    neHTnode* node = neHT_lookup(text, table);
    if (!node) return 0;
    // The end is inclusive here: "casa" gives 0..3, whereas Adjust_Position works with an
    // exclusive end.
    const int end = static_cast<int>(strlen(text)) - 1;
    for (int i = 0; i < node->count && *out_count < DM_NE_MAX; ++i) {
        // Only 2 rejects the value; both 1 and 0 (no usable rule) keep it.
        if (checkConstraint(text, node->constraints[i]) == 2) continue;
        NeSpan& out = out_list[(*out_count)++];
        out = node->values[i];
        out.start = 0;
        out.end = end;
    }
    return 0;
}

// Needs DM_NE_TEXT_SIZE bytes in out_annotation, which is left untouched when nothing is found.
// The first value with the name wins, and constraints are not consulted.
int searchAnnot(const char* ne_name, const char* text, char* out_annotation, neHT* table) {
    if (!ne_name || !out_annotation) return 0;
    neHTnode* node = neHT_lookup(text, table);
    if (!node) return 0;
    for (int i = 0; i < node->count; ++i) {
        if (strcmp(node->values[i].name, ne_name) == 0) {
            xstrncpy(out_annotation, node->values[i].annotation, DM_NE_TEXT_SIZE);
            return 1;
        }
    }
    return 0;
}

// strtok_r writes terminators into the text, so pass a copy if it is needed afterwards. Words are
// looked up one at a time: a key of several words cannot match, and a repeated word counts each
// time.
int numOfWordMatched(char* text, neHT* table) {
    if (!text || !text[0] || !table) return -1;
    int matched = 0;
    for (char* save = nullptr, *word = strtok_r(text, " ", &save); word; word = strtok_r(nullptr, " ", &save)) {
        if (neHT_lookup(word, table)) ++matched;
    }
    return matched;
}

int getNumOfWordMatched(char* text) { return numOfWordMatched(text, DictHash); }

// The codes depend on the sign: for '+', 0 is a match and 1 is none; for any other sign, 2 is a
// match and 3 is none. A pattern that does not compile counts as no match, so a broken minus rule
// removes nothing and a broken plus rule allows nothing.
int checkConstraintRule(const char* text, const char* expression, char sign) {
#if defined(DIALOG_BUILD_EN)
    // Used in place: no copy, so neither text nor expression is cut at 499 bytes.
    const char* subject = text ? text : "";
    const char* pattern = expression ? expression : "";
#else
    char subject[NE_TEXT_MAX];
    char pattern[NE_TEXT_MAX];
    Folded(text ? text : "", subject);
    Folded(expression ? expression : "", pattern);
#endif
    // The prefix can go because PCRE_CASELESS already makes every rule ignore case.
    const char* p = strncmp(pattern, "(?i)", 4) == 0 ? pattern + 4 : pattern;
    const char* error = nullptr;
    int offset = 0;
    bool matched = false;
    if (pcre* re = pcre_compile(p, PCRE_CASELESS, &error, &offset, nullptr)) {
        int ovector[30];
        // A limit hit (PCRE_ERROR_MATCHLIMIT, PCRE_ERROR_RECURSIONLIMIT) is negative too.
        matched = NE_Exec_Limited(re, subject, static_cast<int>(strlen(subject)), ovector, 30) >= 0;
        pcre_free(re);
    }
    if (sign == '+') return matched ? 0 : 1;
    return matched ? 2 : 3;
}

// Returns 2 to reject, 1 to keep and 0 when no rule was usable. The first rule that matches
// decides; if none does, the sign of the last usable rule decides. For "mesa", "-perro,+casa" ends
// in 2, while "+casa,-perro" ends in 1, so the order of rules matters.
int checkConstraint(const char* text, const char* constraint) {
    if (!text || !text[0]) return 2;
    if (!constraint || !constraint[0]) return 1;
    // The comma separates rules, so a pattern cannot contain one: "-a{1,2}" falls apart into
    // "-a{1" and "2}", and the second part is skipped for want of a sign.
    SPLIT_STRARR* rules = split_seperator(constraint, ",");
    if (!rules) return 1;
    int result = 0;
    for (int i = 0; i < rules->count; ++i) {
        const char* rule = rules->items[i];
        if ((rule[0] != '-' && rule[0] != '+') || !rule[1]) continue;
        if (rule[0] == '-') {
            result = 1;
            if (checkConstraintRule(text, rule + 1, '-') == 2) {
                DIALOG_LOG_PERSONAL("NE %s is removed by minus rule %s\n", text, rule + 1);
                result = 2;
                break;
            }
        } else {
            result = 2;
            if (checkConstraintRule(text, rule + 1, '+') == 0) {
                DIALOG_LOG_PERSONAL("NE %s is allowed by plus rule %s\n", text, rule + 1);
                result = 1;
                break;
            }
        }
    }
    clear_SPLIT_STRARR(rules);
    return result;
}

void NeNameInitialize() { NeName = {}; }

uint8_t FindNeNameValue(const char* name) {
    unsigned sum = 0;
    for (int i = 0; name && i < NeName.count; ++i) {
        if (strcmp(NeName.entries[i].name, name) == 0) sum += NeName.entries[i].value;
    }
    return static_cast<uint8_t>(sum);
}

// Returns the new value, or 0 when the name is already known or the table is full; use
// FindNeNameValue to get the value of a known name.
int AddNeName(const char* name) {
    if (!name || FindNeNameValue(name) != 0 || NeName.count >= NE_NAME_TABLE_MAX) return 0;
    // Each name gets double the value before it: 2, then 4, then 8. Being single bits, the values
    // of two names can be added without being mistaken for a third.
    const uint8_t value =
        NeName.count == 0 ? 2 : static_cast<uint8_t>(NeName.entries[NeName.count - 1].value * 2);
    NeNameEntry& e = NeName.entries[NeName.count++];
    xstrncpy_whole(e.name, name, sizeof(e.name));
    e.value = value;
    return value;
}

// The underscore stays in the prefix: "vc_contact" gives "vc_", and a name without one gives an
// empty string. The out buffer needs DM_NAME_SIZE bytes.
void GetNeNamePrefix(const char* name, char* out) {
    if (!out) return;
    out[0] = '\0';
    const char* underscore = name ? strchr(name, '_') : nullptr;
    if (!underscore) return;
    const size_t n = static_cast<size_t>(underscore - name) + 1;
    xstrncpy(out, name, static_cast<int>((n < DM_NAME_SIZE - 1 ? n : DM_NAME_SIZE - 1) + 1));
}

// Adds the value of the group to that of the name: with "vc_" registered as 2 and "vc_contact" as
// 4, the result for "vc_contact" is 6. An unregistered name in a registered group still gets the
// group's 2.
uint8_t GetNeNameValue(const char* name) {
    char prefix[DM_NAME_SIZE];
    GetNeNamePrefix(name, prefix);
    return static_cast<uint8_t>(FindNeNameValue(name) + (prefix[0] ? FindNeNameValue(prefix) : 0));
}

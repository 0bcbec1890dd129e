// The entity normalisation and change tables: one chained hash written once for both
// record sizes. Keys and query probes are built in NE_TEXT_MAX buffers and cut there.
#include <dialogue/ne_norm_table.h>

#include <dialogue/ne_strings.h>
#include <dialogue/norm_dict.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

// Stores normalisation and change records in chained hash tables and answers questions about words
// from them. A text line is split into fields, some of the fields are joined into a key, and the
// record is copied into a node under that key. The query methods join the same fields in the same
// order and look the result up, so a change to a key builder must be matched in its queries.
// Deleted nodes stay linked but inactive, and lookups pass over them until cleanup frees
// everything.
neNormHT* neNormHash = nullptr;
neChanHT* neChanHash = nullptr;

namespace {

template <typename Table>
Table* NewTable() {
    // Zeroed memory is already a valid empty table, with null bucket heads and a total of 0.
    auto* table = static_cast<Table*>(calloc(1, sizeof(Table)));
    if (!table) fprintf(stderr, "memory allocation error\n");
    return table;
}

template <typename Node>
Node* NewNode() {
    auto* node = static_cast<Node*>(calloc(1, sizeof(Node)));
    if (!node) {
        fprintf(stderr, "memory allocation error\n");
        return nullptr;
    }
    // Lookup ignores inactive nodes, so a fresh node must be marked before it can be found.
    node->active = 1;
    return node;
}

template <typename Node, typename Table>
Node* Lookup(const char* key, Table* table) {
    if (!key || !table) return nullptr;
    for (Node* node = table->buckets[neHT_hash(key)]; node; node = node->next) {
        if (node->active && node->key && strcmp(node->key, key) == 0) return node;
    }
    return nullptr;
}

template <typename Node, typename Table>
int PutNode(Node* node, Table* table) {
    if (!node) return -1;
    // A node is linked only if it has a key and no active node holds that key. The result is 0
    // even when it was not linked, in which case the node still belongs to the caller; a linked
    // node is freed by Cleanup.
    if (table && node->key && !Lookup<Node>(node->key, table)) {
        Node*& head = table->buckets[neHT_hash(node->key)];
        node->next = head;
        head = node;
    }
    node->active = 1;
    return 0;
}

template <typename Node>
void FreeNode(Node* node) {
    // free accepts null, so this also serves a node whose key or record could not be allocated.
    free(node->key);
    free(node->records);
    free(node);
}

template <typename Node, typename Table, typename Record>
void AddValue(Table* table, const Record* record, const char* key) {
    // The first record under a key wins, and later ones are ignored until it is deleted. The
    // earlier lookup also ensures that PutNode will link the new node, so nothing leaks and total
    // stays in step.
    if (!table || !record || !key[0] || Lookup<Node>(key, table)) return;
    Node* node = NewNode<Node>();
    if (!node) return;
    node->key = strdup(key);
    node->records = static_cast<Record*>(malloc(sizeof(Record)));
    if (!node->key || !node->records) {
        FreeNode(node);
        fprintf(stderr, "memory allocation error (ne_add_value)\n");
        return;
    }
    *node->records = *record;
    node->count = 1;
    PutNode(node, table);
    ++table->total;
}

template <typename Node, typename Table>
int Del(const char* key, Table* table) {
    Node* node = Lookup<Node>(key, table);
    if (!node) return -1;
    // The node keeps its memory and its place in the chain, and total is not lowered. Adding the
    // same key later links a new node in front of it.
    node->active = 0;
    return 0;
}

template <typename Node, typename Table>
void Cleanup(Table* table) {
    if (!table) return;
    // Frees inactive nodes as well, then the table itself, so the caller's pointer must not be
    // used afterwards.
    for (Node*& head : table->buckets) {
        while (head) {
            Node* next = head->next;
            FreeNode(head);
            head = next;
        }
    }
    free(table);
}

template <typename Record>
bool Parse(Record* record, const char* line, int fields) {
    *record = {};
    if (!line || !line[0]) return false;
    SPLIT_STRARR* split = split_seperator(line, ":");
    if (!split) return false;
    // Surplus items on the line are ignored, and missing ones stay empty because the record was
    // cleared first.
    for (int i = 0; i < fields && i < split->count; ++i) {
        xstrncpy(record->field[i], cleanWhite(split->items[i]), NE_NORM_FIELD_SIZE);
    }
    // The items belong to the split, so it can be released only after the fields have been copied.
    clear_SPLIT_STRARR(split);
    return true;
}

void Join(char* out, std::initializer_list<const char*> parts) {
    std::string key;
    // A null part adds nothing and no separator is put between parts; the key depends solely on
    // the joined bytes.
    for (const char* p : parts) key += p ? p : "";
    xstrncpy(out, key.c_str(), NE_TEXT_MAX);
}

bool Empty(const char* text) { return !text || !text[0]; }

neNormHTnode* Find(neNormHT* table, std::initializer_list<const char*> parts) {
    char key[NE_TEXT_MAX];
    Join(key, parts);
    return ne_normHT_lookup(key, table);
}

// Field 4 of a pattern-rename record; a value of one character is no record.
const char* PatternValue(neNormHT* table, const char* rule, const char* word, const char* main_action) {
    if (!table || Empty(word)) return nullptr;
    // The main action serves as the context, and a null one becomes an empty part of the key. The
    // pointer returned below belongs to the table's record and lasts only until the table is
    // cleaned up.
    neNormHTnode* node = ne_norm_search(table, rule, main_action ? main_action : "", word);
    if (!node || strlen(node->records->field[3]) <= 1) return nullptr;
    return node->records->field[3];
}

// A word can go if the given rule lists it, or if its pattern form is "NONE". The second case
// matters for Extract: makeTaggedNeSentence leaves such words out of the text, yet the span mapped
// back to the base can contain them again.
bool Strippable(neNormHT* table, const char* rule, const char* word, const char* main_action, const char* ne_name) {
    if (ne_norm_search(table, rule, ne_name, word)) return true;
    const char* renamed = ne_norm_norm_word_for_pattern(table, word, main_action);
    return renamed && strcmp(renamed, "NONE") == 0;
}

}  // namespace

neNormHT* ne_normHT_init() { return NewTable<neNormHT>(); }
neNormHTnode* ne_normHTnode_init() { return NewNode<neNormHTnode>(); }
unsigned ne_normHT_func(const char* key) { return neHT_hash(key); }
neNormHTnode* ne_normHT_lookup(const char* key, neNormHT* table) { return Lookup<neNormHTnode>(key, table); }
char* ne_normHT_strdup(const char* text) { return text ? strdup(text) : nullptr; }
int ne_normHT_put_node(neNormHTnode* node, neNormHT* table) { return PutNode(node, table); }
int ne_normHT_del(const char* key, neNormHT* table) { return Del<neNormHTnode>(key, table); }
void ne_normHT_cleanup(neNormHT* table) { Cleanup<neNormHTnode>(table); }
void initNENormEntity(NeNormEntity* record) {
    if (record) *record = {};
}

void ne_normHT_make_key(char* out, const NeNormEntity* record) {
    const auto& f = record->field;
    // These two rules may be limited to an action and an entity name together, so the word moves
    // to the fourth field. "STOP_WORD_BY_RULE", "vc_call_dial", "vc_contact", "home" form one key,
    // while a record with just three fields gives the shorter key that ne_norm_search looks for.
    if (strcmp(f[0], "STOP_WORD_BY_RULE") == 0 || strcmp(f[0], "NOT_ELIMINATE_FIRST_WORD_BY_RULE") == 0) {
        Join(out, {f[0], f[1], f[2], f[3]});  // empty fields add nothing
    } else {
        // Here the fourth field is not part of the key. For the pattern renames it holds the
        // replacement, so two records differing only in that value collide and the first is kept.
        Join(out, {f[0], f[1], f[2]});
    }
}

void ne_normHT_add_value(neNormHT* table, const NeNormEntity* record) {
    if (!record) return;
    char key[NE_TEXT_MAX];
    ne_normHT_make_key(key, record);
    AddValue<neNormHTnode>(table, record, key);
}

void parseNeNorm(neNormHT* table, const char* line) {
    NeNormEntity record;
    // Empty lines and lines that cannot be split add nothing.
    if (table && Parse(&record, line, NE_NORM_FIELDS)) ne_normHT_add_value(table, &record);
}

neChanHT* ne_chanHT_init() { return NewTable<neChanHT>(); }
neChanHTnode* ne_chanHTnode_init() { return NewNode<neChanHTnode>(); }
unsigned ne_chanHT_func(const char* key) { return neHT_hash(key); }
neChanHTnode* ne_chanHT_lookup(const char* key, neChanHT* table) { return Lookup<neChanHTnode>(key, table); }
char* ne_chanHT_strdup(const char* text) { return text ? strdup(text) : nullptr; }
int ne_chanHT_put_node(neChanHTnode* node, neChanHT* table) { return PutNode(node, table); }
int ne_chanHT_del(const char* key, neChanHT* table) { return Del<neChanHTnode>(key, table); }
void ne_chanHT_cleanup(neChanHT* table) { Cleanup<neChanHTnode>(table); }
void initNeChanEntity(NeChanEntity* record) {
    if (record) *record = {};
}
// Two fields make the key, for example "ADD_HOLIDAY" and the holiday's name, as
// ne_chan_get_holiday_date asks for them.
void ne_chanHT_make_key(char* out, const NeChanEntity* record) { Join(out, {record->field[0], record->field[1]}); }

void ne_chanHT_add_value(neChanHT* table, const NeChanEntity* record) {
    if (!record) return;
    char key[NE_TEXT_MAX];
    ne_chanHT_make_key(key, record);
    AddValue<neChanHTnode>(table, record, key);
}

void parseNeChan(neChanHT* table, const char* line) {
    NeChanEntity record;
    if (table && Parse(&record, line, NE_CHAN_FIELDS)) ne_chanHT_add_value(table, &record);
}

neNormHTnode* ne_norm_search(neNormHT* table, const char* rule, const char* context, const char* word) {
    if (!table || !rule || !context || !word) return nullptr;
    // A record with "NONE" as its context applies everywhere and is preferred to one written for
    // the given context.
    if (neNormHTnode* any = Find(table, {rule, "NONE", word})) return any;
    return Find(table, {rule, context, word});
}

int ne_norm_stop_word_by_dict(neNormHT* table, const char* word, const char* ne_name) {
    // -1 means the question could not be asked, so callers have to compare with 1 instead of
    // testing for nonzero.
    if (!table || Empty(word) || Empty(ne_name)) return -1;
    return ne_norm_search(table, "STOP_WORD_BY_DICT", ne_name, word) ? 1 : 0;
}

int ne_norm_stop_word_by_rule(neNormHT* table, const char* word, const char* main_action, const char* ne_name) {
    if (!table || Empty(word) || Empty(ne_name)) return -1;
    // Three keys are tried in all: the word for every context, for this entity name, and for this
    // entity name under this action. The last is left out for the "*" key.
    if (ne_norm_search(table, "STOP_WORD_BY_RULE", ne_name, word)) return 1;
    if (!Empty(main_action) && strcmp(main_action, "*") != 0 &&
        Find(table, {"STOP_WORD_BY_RULE", main_action, ne_name, word}))
        return 1;
    return 0;
}

int ne_norm_stop_pos_by_rule(neNormHT* table, const char* word, const char* context) {
    if (!table || Empty(word) || !context) return -1;
    return ne_norm_search(table, "STOP_POS_BY_RULE", context, word) ? 1 : 0;
}

int ne_norm_reject_first_word(neNormHT* table, const char* text, const char* ne_name) {
    if (!table || Empty(text) || Empty(ne_name)) return 0;
    const char* space = strchr(text, ' ');
    // A text of a single word has no first word to reject and passes.
    if (!space) return 0;
    char first[NE_TEXT_MAX];
    // The size includes the terminator: in "call john" the space is at 4, so a size of 5 copies
    // "call".
    xstrncpy(first, text, static_cast<int>(std::min<size_t>(space - text + 1, sizeof(first))));
    return ne_norm_search(table, "REJECT_FIRST_WORD_BY_RULE", ne_name, first) ? 1 : 0;
}

const char* ne_norm_norm_word_for_pattern(neNormHT* table, const char* word, const char* main_action) {
    return PatternValue(table, "NORM_WORD_FOR_PATTERN", word, main_action);
}

// joined_pair is two neighbouring tokens written together without a space, as makeNormAbb builds
// it.
const char* ne_norm_abb_word_for_pattern(neNormHT* table, const char* joined_pair, const char* main_action) {
    return PatternValue(table, "NORM_ABB_FOR_PATTERN", joined_pair, main_action);
}

const char* ne_norm_ne_word_for_pattern(neNormHT* table, const char* ne_name, const char* main_action) {
    return PatternValue(table, "NORM_NE_FOR_PATTERN", ne_name, main_action);
}

// Returns a pointer into text without changing it, and Extract uses the distance to move the
// start. Words are removed from the front one at a time, so "please call john" becomes "john" if
// both earlier words are strippable. The last word is kept whatever the rules say.
char* ne_norm_eliminate_first_word(neNormHT* table, char* text, const char* main_action, const char* ne_name) {
    if (!table || Empty(text) || Empty(ne_name)) return text;
    const char* action = main_action ? main_action : "";
    char* p = text;
    for (;;) {
        char* space = strchr(p, ' ');
        if (!space || space == p) break;  // the last word, or nothing
        char word[NE_TEXT_MAX];
        xstrncpy(word, p, static_cast<int>(std::min<size_t>(space - p + 1, sizeof(word))));
        // An exception, for all contexts or for this action and entity name, is checked first and
        // ends the stripping even when an elimination rule lists the same word.
        if (Find(table, {"NOT_ELIMINATE_FIRST_WORD_BY_RULE", "NONE", word}) ||
            Find(table, {"NOT_ELIMINATE_FIRST_WORD_BY_RULE", action, ne_name, word}))
            break;
        if (!Strippable(table, "ELIMINATE_FIRST_WORD_BY_RULE", word, action, ne_name)) break;
        p = space;
        while (*p == ' ') ++p;
        // Only spaces were left, so the result is an empty string, which Extract treats as a
        // rejected capture.
        if (!*p) break;
    }
    return p;
}

// Cuts the text in place, so it must be writable, and returns the same pointer. Extract therefore
// works out the new end from the remaining length.
char* ne_norm_eliminate_last_word(neNormHT* table, char* text, const char* main_action, const char* ne_name) {
    if (!table || Empty(text) || Empty(ne_name)) return text;
    const char* action = main_action ? main_action : "";
    for (;;) {
        char* space = strrchr(text, ' ');
        if (!space || !space[1]) break;  // the whole text, or nothing after the space
        char* before = space;
        while (before > text && before[-1] == ' ') --before;
        // Only spaces precede the last word, so it is the sole word and is kept.
        if (before == text) break;
        if (!Strippable(table, "ELIMINATE_LAST_WORD_BY_RULE", space + 1, action, ne_name)) break;
        *before = '\0';
    }
    return text;
}

neChanHTnode* ne_chan_search(neChanHT* table, const char* first, const char* second) {
    if (!table || !first || !second) return nullptr;
    char key[NE_TEXT_MAX];
    Join(key, {first, second});
    return ne_chanHT_lookup(key, table);
}

int ne_chan_copy_field(NeChanEntity* out, const NeChanEntity* record) {
    if (!out || !record) return -1;
    for (int i = 0; i < NE_CHAN_FIELDS; ++i) xstrncpy(out->field[i], record->field[i], NE_NORM_FIELD_SIZE);
    return 0;
}

// Copies the whole holiday record into out and returns 0. On -1 out is left as it was.
int ne_chan_get_holiday_date(neChanHT* table, const char* name, NeChanEntity* out) {
    if (!table || Empty(name) || !out) return -1;
    neChanHTnode* node = ne_chan_search(table, "ADD_HOLIDAY", name);
    if (!node) return -1;
    return ne_chan_copy_field(out, node->records);
}

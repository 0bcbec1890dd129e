/* The entity normalisation table (stop, strip, reject and pattern-rename words, from
 * "ne_norm.txt") and the change table (holiday dates, from "dict_change.txt"): chained
 * hashes with the dictionary's bucket function, exact keys, first record of a key kept. */
#ifndef DIALOGUE_NE_NORM_TABLE_H
#define DIALOGUE_NE_NORM_TABLE_H

#include <cstdint>

enum {
    NE_NORM_FIELD_SIZE = 128,  /* 127 characters per field */
    NE_NORM_FIELDS = 4,
    NE_CHAN_FIELDS = 8,
    NE_NORM_BUCKETS = 1000,
};

struct NeNormEntity {
    char field[NE_NORM_FIELDS][NE_NORM_FIELD_SIZE];  /* rule, context, word, value */
};
struct NeChanEntity {
    char field[NE_CHAN_FIELDS][NE_NORM_FIELD_SIZE];  /* marker, name, then the rule */
};

struct neNormHTnode {
    char* key;
    int32_t count;            /* always 1 */
    NeNormEntity* records;
    uint8_t active;
    neNormHTnode* next;
};
struct neNormHT {
    int32_t total;
    neNormHTnode* buckets[NE_NORM_BUCKETS];
};

struct neChanHTnode {
    char* key;
    int32_t count;
    NeChanEntity* records;
    uint8_t active;
    neChanHTnode* next;
};
struct neChanHT {
    int32_t total;
    neChanHTnode* buckets[NE_NORM_BUCKETS];
};

extern neNormHT* neNormHash;
extern neChanHT* neChanHash;

neNormHT* ne_normHT_init();
neNormHTnode* ne_normHTnode_init();
unsigned ne_normHT_func(const char* key);
neNormHTnode* ne_normHT_lookup(const char* key, neNormHT* table);
char* ne_normHT_strdup(const char* text);
int ne_normHT_put_node(neNormHTnode* node, neNormHT* table);
/* out holds NE_TEXT_MAX bytes; the key is cut there. */
void ne_normHT_make_key(char* out, const NeNormEntity* record);
void ne_normHT_add_value(neNormHT* table, const NeNormEntity* record);
int ne_normHT_del(const char* key, neNormHT* table);
void ne_normHT_cleanup(neNormHT* table);
void initNENormEntity(NeNormEntity* record);
void parseNeNorm(neNormHT* table, const char* line);

neChanHT* ne_chanHT_init();
neChanHTnode* ne_chanHTnode_init();
unsigned ne_chanHT_func(const char* key);
neChanHTnode* ne_chanHT_lookup(const char* key, neChanHT* table);
char* ne_chanHT_strdup(const char* text);
int ne_chanHT_put_node(neChanHTnode* node, neChanHT* table);
void ne_chanHT_make_key(char* out, const NeChanEntity* record);
void ne_chanHT_add_value(neChanHT* table, const NeChanEntity* record);
int ne_chanHT_del(const char* key, neChanHT* table);
void ne_chanHT_cleanup(neChanHT* table);
void initNeChanEntity(NeChanEntity* record);
void parseNeChan(neChanHT* table, const char* line);

neNormHTnode* ne_norm_search(neNormHT* table, const char* rule, const char* context, const char* word);
int ne_norm_stop_word_by_dict(neNormHT* table, const char* word, const char* ne_name);
int ne_norm_stop_word_by_rule(neNormHT* table, const char* word, const char* main_action, const char* ne_name);
int ne_norm_stop_pos_by_rule(neNormHT* table, const char* word, const char* context);
int ne_norm_reject_first_word(neNormHT* table, const char* text, const char* ne_name);
const char* ne_norm_norm_word_for_pattern(neNormHT* table, const char* word, const char* main_action);
const char* ne_norm_abb_word_for_pattern(neNormHT* table, const char* joined_pair, const char* main_action);
const char* ne_norm_ne_word_for_pattern(neNormHT* table, const char* ne_name, const char* main_action);
/* Past the strippable leading words; never past the last word. */
char* ne_norm_eliminate_first_word(neNormHT* table, char* text, const char* main_action, const char* ne_name);
/* Cuts strippable trailing words in place; never the last word. */
char* ne_norm_eliminate_last_word(neNormHT* table, char* text, const char* main_action, const char* ne_name);

neChanHTnode* ne_chan_search(neChanHT* table, const char* first, const char* second);
int ne_chan_copy_field(NeChanEntity* out, const NeChanEntity* record);
int ne_chan_get_holiday_date(neChanHT* table, const char* name, NeChanEntity* out);

#endif

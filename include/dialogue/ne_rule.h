/* The entity rule store: regular-expression rules grouped by key ("*", a main action,
 * an entity name, "vc_number", "FIELD_NE_POS_USER_NE_FILTER"), loaded from the
 * "ne_rule_total.txt" lines of QZN.db. */
#ifndef DIALOGUE_NE_RULE_H
#define DIALOGUE_NE_RULE_H

#include <dialogue/dialog_records.h>

#include <cstdint>

struct real_pcre;

enum {
    NE_RULE_SLOTS = 10,           /* capture groups 0..9 */
    NE_RULE_FIELD_SIZE = 50,
    NE_RULE_PATTERN_SIZE = 1000,
    NE_RULE_KEY_MAX = 49,
    NE_RULE_PATTERN_MAX = 499,
    NE_RULE_OUTPUTS_MAX = 699,
    NE_RULE_FILE_LINE_MAX = 1022,
    NE_RULE_INITIAL_GROUPS = 100,
};

struct NeRuleSlot {
    char ne_name[NE_RULE_FIELD_SIZE];  /* empty: the group yields nothing; "NONE" in slot 0: reject rule */
    char output[NE_RULE_FIELD_SIZE];
    char attr[NE_RULE_FIELD_SIZE];
};

struct NeRule {
    char pattern[NE_RULE_PATTERN_SIZE];  /* as compiled, without a leading "(?i)" */
    real_pcre* compiled;
    NeRuleSlot slots[NE_RULE_SLOTS];
    uint32_t mode;                       /* understanding mode the rule applies in */
    NeRule* next;
};

struct NeRuleGroup {
    char key[NE_RULE_FIELD_SIZE];
    char name2[NE_RULE_FIELD_SIZE];
    NeRule* first;
    NeRule* last;
};

struct NeRuleArray {
    int32_t count;
    int32_t capacity;
    NeRuleGroup* groups;
};

extern NeRuleArray* RuleArray;

NeRuleArray* neRule_array_init();
/* 0 stored (or dropped after a failed compile), -1 refused (missing store, an empty or
 * overlong field, a capture index outside 0..9), or the last field's length (0 or less)
 * when the line has fewer than three fields. */
int parseNERuleFromLine(NeRuleArray* store, const char* line);
int ner_load_file2rule(NeRuleArray* store, const char* path);
void neRA_cleanup(NeRuleArray* store);

#endif

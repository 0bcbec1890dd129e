/* The sentence-structure analyser: reduces a Korean morpheme list to a short analysis
 * string (the morphemes chosen by tag, repeated nouns once, stop words dropped, synonyms
 * replaced, the main verb marked "MV:", optionally words for the sentence's kind). The
 * chat engine keys user texts with its strings; the builders store the same strings.
 * Configurations and results belong to their caller; nothing here is global. */
#ifndef DIALOGUE_SSA_H
#define DIALOGUE_SSA_H

#include <dialogue/byte_trie.h>
#include <dialogue/knu_mor.h>

#include <cstdint>

struct sqlite3;

enum {
    SSA_TAGS_MAX = 100,        /* tags of a POS tag list, before the "-1" entry */
    SSA_TAG_LEN = 9,           /* characters of a listed tag */
    SSA_HEURISTICS_MAX = 20,
    SSA_ITEM_TEXT = 64,        /* 63 bytes and the NUL */
    SSA_ITEM_TAG = 12,
    SSA_INITIAL_ITEMS = 20,
};

/* Ownership of an attached resource. */
enum { SSA_NONE = 0, SSA_OPENED = 1, SSA_GIVEN = 2 };
/* Rejection flags of a result. */
enum { SSA_TOO_FEW_ITEMS = 1, SSA_NO_ESSENTIAL = 2 };
/* Sentence-information mask bits. */
enum { SSA_INFO_WH = 1, SSA_INFO_TYPE = 2, SSA_INFO_TENSE = 4, SSA_INFO_POLARITY = 8, SSA_INFO_CORRECT = 16 };

struct SSA_SentInfo {
    int32_t wh;          /* 1 WHO 2 WHEN 4 WHERE 8 WHAT 16 WHY 32 HOW */
    int32_t type;        /* 1|2 QUES, 4 DECL, 8 IMPE */
    int32_t tense;       /* 1 PAST 2 PRESENT 4 FUTURE */
    int32_t polarity;    /* 1 NEGATIVE 2 POSITIVE */
    int32_t found;
};

struct SSA_Item {
    char text[SSA_ITEM_TEXT];  /* CP949, never cut inside a character */
    char tag[SSA_ITEM_TAG];
    int32_t morpheme;          /* index in the morpheme list, -1 for none */
    float weight;              /* 1.0 kept, 0 dropped from the string */
};

struct SSA_Struct {
    int32_t flags;             /* SSA_TOO_FEW_ITEMS | SSA_NO_ESSENTIAL: no string */
    SSA_SentInfo info;
    int32_t count;
    int32_t capacity;          /* 20 when created, doubled before the count reaches it */
    SSA_Item* items;
};

struct SSA_Conf;

/* Runs for morpheme i of the list. */
typedef int (*SSA_MorphHeuristic)(SSA_Struct* result, const KnuMor* list, const SSA_Conf* conf, int i);
/* State of one sentence heuristic over one analysis; zeroed at the start. */
struct SSA_SentState {
    int32_t started;
    int32_t a, b;
};
/* mode 0: morpheme j of the list; mode 1: once at the end (j is the count). */
typedef int (*SSA_SentHeuristic)(SSA_Struct* result, const KnuMor* list, const SSA_Conf* conf, int j, int mode,
                                 SSA_SentState* state);

struct SSA_Conf {
    BBT* correction;           /* correction dictionary */
    int32_t correction_owner;  /* SSA_NONE, SSA_OPENED, SSA_GIVEN */
    BBT* sentinfo;             /* sentence-information dictionary */
    int32_t sentinfo_owner;
    sqlite3* synonym_db;       /* virtual_dict of synonyms */
    int32_t synonym_owner;
    sqlite3* stop_db;          /* virtual_dict of stop words */
    int32_t stop_owner;
    int32_t use_stop, use_normal, use_wrong, use_sentinfo;   /* switches, 0 or 1 */
    int32_t sentinfo_mask;     /* SSA_INFO_* */
    char pos_tags[SSA_TAGS_MAX + 1][SSA_TAG_LEN + 1];        /* ended by "-1" */
    char ess_tags[SSA_TAGS_MAX + 1][SSA_TAG_LEN + 1];        /* ended by "-1" */
    int32_t min_items;
    SSA_MorphHeuristic morph[SSA_HEURISTICS_MAX];
    int32_t morph_count;
    SSA_SentHeuristic sent[SSA_HEURISTICS_MAX];
    int32_t sent_count;
};

/* A new configuration of built-in setting 0, 1 or 2 (another setting: unconfigured,
 * which keeps nothing): 0, -1 without memory. */
int SSA_set_Conf_norm(SSA_Conf** conf, int setting);
/* A new configuration from a configuration file: 0, -1 without memory, -2 unloadable. */
int SSA_set_Conf(SSA_Conf** conf, const char* path);
/* Attaches the optional resources: a given object is used as it is (never released
 * here), else a non-empty path is opened. 0, or -5 without configuration. */
int SSA_open_dicts(SSA_Conf* conf, BBT* correction, const char* correction_path, BBT* sentinfo,
                   const char* sentinfo_path, sqlite3* synonym_db, const char* synonym_path, sqlite3* stop_db,
                   const char* stop_path);
/* Releases what SSA_open_dicts opened itself: 0, -1 without configuration. */
int SSA_close_dicts(SSA_Conf* conf);
/* Frees the configuration and clears the reference: 0, -1 no reference, -2 none held. */
int SSA_reset_Conf(SSA_Conf** conf);

/* A new result (SSA_destroy_struct) or null. */
SSA_Struct* SSA_create_with_mor(const SSA_Conf* conf, const KnuMor* list);
/* Tags the text and analyses it: a new result or null. */
SSA_Struct* SSA_create_struct(const SSA_Conf* conf, const char* text);
/* The analysis string (SSA_destroy_string), or null for a rejected or broken result. */
char* SSA_Struct2String(const SSA_Struct* result);
char* SSA_create_string_with_mor(const SSA_Conf* conf, const KnuMor* list);
/* 0; -1 no result, -2 no items, -3 a count that had reached the capacity (all freed). */
int SSA_destroy_struct(SSA_Struct** result);
/* 0; -1 no string, -2 no reference. */
int SSA_destroy_string(char** text);

/* The heuristics a configuration lists. */
int ssa_keep_all_morphemes(SSA_Struct* result, const KnuMor* list, const SSA_Conf* conf, int i);
int ssa_keep_listed_tags(SSA_Struct* result, const KnuMor* list, const SSA_Conf* conf, int i);
int ssa_merge_repeated_noun(SSA_Struct* result, const KnuMor* list, const SSA_Conf* conf, int i);
int ssa_drop_stop_word(SSA_Struct* result, const KnuMor* list, const SSA_Conf* conf, int i);
int ssa_replace_synonym(SSA_Struct* result, const KnuMor* list, const SSA_Conf* conf, int i);
int ssa_mark_main_verb(SSA_Struct* result, const KnuMor* list, const SSA_Conf* conf, int j, int mode,
                       SSA_SentState* state);
int ssa_require_essential_tag(SSA_Struct* result, const KnuMor* list, const SSA_Conf* conf, int j, int mode,
                              SSA_SentState* state);
int ssa_require_item_count(SSA_Struct* result, const KnuMor* list, const SSA_Conf* conf, int j, int mode,
                           SSA_SentState* state);

#endif

/* The understanding core's analysis of one sentence: texts, tagged words, entities and
 * classification results. The normalisers, the entity passes and the language packs
 * read and write it. */
#ifndef DIALOGUE_NLU_RECORDS_H
#define DIALOGUE_NLU_RECORDS_H

#include <dialogue/dialog_records.h>

#include <cstdint>

/* An operation a dialogue deliverable exports for the application although nothing
 * inside the deliverable calls it. */
#define DIALOG_EXPORT __attribute__((visibility("default")))

enum {
    NLU_WORDS_MAX = 50,          /* tagged words of a sentence */
    NLU_TAG_SIZE = 10,
    NLU_LONG_NAME_SIZE = 52,     /* domain, action and dialog-act names */
    NLU_EXPERTS_MAX = 50,
    NLU_PATTERNS_MAX = 100,
    NLU_PATTERN_SIZE = 1024,
    NLU_ACTION_CANDIDATES_MAX = 100,
    NLU_ACTIVE_NE_MAX = 20,      /* active entity-name prefixes */
    NLU_PATH_FIELD_SIZE = 100,   /* resource root, model directory and file */
    ENTITY_CAND_MAX = 30,        /* candidates of one list */
    NLU_WORD_POOL_MAX = 50000,   /* feature words of one classifier */
    NLU_POOL_WORD_SIZE = 50,     /* 49 bytes and the NUL */
    NLU_KEYWORD_POOL_MAX = 10000,
    NLU_KEYWORD_SIZE = 52,       /* 51 bytes and the NUL */
    NLU_DOMAIN_LIST_MAX = 20,
    NLU_LABEL_LIST_MAX = 100,    /* dialog acts, main actions */
    NLU_LABEL_SIZE = 50,
};

/* One tagged word. */
struct PosWord {
    char text[DM_NAME_SIZE];
    char tag[NLU_TAG_SIZE];
    int32_t word_number;
    char tagger_data[NLU_LONG_NAME_SIZE]; /* the tagger's own: the entity tagger's label */
    int32_t start;                         /* first byte in the normalised text */
    int32_t end;                           /* last byte; the byte after in the Korean build */
};

struct NluFeature {
    char text[NLU_LONG_NAME_SIZE];  /* word "/" tag */
    int32_t pool_index;             /* -1 when not in the word pool */
};

/* One entity of an analysis. */
struct NeSpan {
    char name[DM_NAME_SIZE];             /* "vc_contact" */
    char text[DM_NE_TEXT_SIZE];
    char annotation[DM_NE_TEXT_SIZE];    /* normalised value */
    int32_t start;
    int32_t end;                         /* last byte (Spanish, English), byte after (Korean) */
    int32_t kind;                        /* 0 system dictionary, 2 CRF, 3 user data, 4 rule */
    int32_t attr;                        /* id of attr_table */
    int32_t attr_priority;               /* smaller wins */
};

struct ExpertCandidate {
    char name[NLU_LONG_NAME_SIZE];
    int32_t type;
    float score;
};

struct PatternRow {
    char domain[DM_NAME_SIZE];
    char action[DM_NAME_SIZE];
    char dialog_act[DM_NAME_SIZE];
    char keyword[DM_TEXT_SIZE];
    char pattern[NLU_PATTERN_SIZE];
};

struct ActionCandidate {
    int32_t domain;
    int32_t main_action;
    int32_t dialog_act;
    char domain_name[DM_NAME_SIZE];
    char main_action_name[DM_NAME_SIZE];
    char dialog_act_name[DM_NAME_SIZE];
    char pattern_domain[DM_NAME_SIZE];
    char pattern[NLU_PATTERN_SIZE];
    double score;
    int32_t priority;
    int32_t only_entity;
};

#if defined(DIALOG_BUILD_KO)
enum { KO_SYLLABLES_MAX = 500 };
/* One syllable of the Korean spacing hook's work array. */
struct KoSyllable {
    char syllable[3];     /* one or two bytes */
    char pair[5];         /* this syllable and the next */
    int32_t word_end;     /* 1 for a word's last syllable */
    int32_t space_after;  /* 1 when the rebuilt text has a space after it */
};
enum { KO_LIKE_SLOTS_MAX = 10, KO_STATE_STEM_SIZE = 20 };
/* One "LIKE" slot of an action pattern: a store class whose entry must resemble the text
 * the pattern captured there. */
struct LikeSlot {
    char cls[DM_NAME_SIZE];    /* store class named by the pattern */
    char value[DM_TEXT_SIZE];  /* the captured words as they stand in the normalised text */
    int32_t group;             /* the capture group of the compiled pattern */
};
#endif

struct NluSentence {
    char received_text[DM_TEXT_SIZE];      /* as received */
    char norm_text[DM_TEXT_SIZE];          /* normalised; positions are offsets into it */
    char nospace_text[DM_TEXT_SIZE];       /* norm_text without spaces */
    char tagged_text[DM_TEXT_SIZE];        /* entities as "<text:name>" after Make_Tagged_Text */
    char pattern_text[DM_TEXT_SIZE];       /* entities as "<name>"; the pattern search's input */
    char tagger_input[DM_TEXT_SIZE];       /* the analysis text: what the tagger was given */
    int32_t position_map[DM_TEXT_SIZE];    /* byte k of nospace_text lies at norm_text[map[k]] */
    int32_t domain;
    float domain_score;
    char domain_name[NLU_LONG_NAME_SIZE];
    int32_t expert;                        /* non-zero only during the domain expert's entity pass */
    int32_t main_action;
    float main_action_score;
    char main_action_name[NLU_LONG_NAME_SIZE];
    int32_t dialog_act;
    float dialog_act_score;
    char dialog_act_name[NLU_LONG_NAME_SIZE];
    int32_t system_action;
    PosWord pos_words[NLU_WORDS_MAX];      /* the tagger's words */
    int32_t pos_word_count;
    int32_t pos_word_index[DM_TEXT_SIZE + 1]; /* per norm_text byte and one after: its word, 49 none */
    PosWord ne_pos_words[NLU_WORDS_MAX];   /* each entity one word with tag "NE" */
    int32_t ne_pos_word_count;
    NluFeature features[NLU_WORDS_MAX];
    int32_t feature_count;
    NeSpan ne[DM_NE_MAX];
    int32_t ne_count;
    NeSpan full_match[DM_NE_MAX];          /* entries equal to the whole nospace_text */
    int32_t full_match_count;
    int32_t select_index;                  /* -1 none */
    int32_t ambiguity;
    int32_t multi_action;
    int32_t pattern_flag;
    int32_t domain_fixed;
    int32_t classify_type;                 /* 1 expert, 2 SVM kept, 3 changed by rules */
    ExpertCandidate experts[NLU_EXPERTS_MAX];
    PatternRow patterns[NLU_PATTERNS_MAX];
    int32_t pattern_count;
    ActionCandidate action_candidates[NLU_ACTION_CANDIDATES_MAX];
    int32_t action_candidate_count;
#if defined(DIALOG_BUILD_KO)
    KoSyllable syllables[KO_SYLLABLES_MAX + 1]; /* the spacing hook's; an empty one ends them */
    int32_t syllable_count;
    LikeSlot like_slots[KO_LIKE_SLOTS_MAX];     /* the LIKE slots of the pattern last matched */
    int32_t like_slot_count;
    int32_t tense;                              /* -1 past, 0 present, 1 future (state filter) */
    char tense_stem[KO_STATE_STEM_SIZE];
    int32_t modal;                              /* -1 denial, 0 request, 1 progressive */
    char modal_stem[KO_STATE_STEM_SIZE];
#endif
};

/* One entity candidate: a piece of the sentence, the entity it would be and where. */
struct ENTITY_CAND {
    char txt[DM_NE_TEXT_SIZE];       /* as found */
    char txt_ns[DM_NE_TEXT_SIZE];    /* txt without spaces */
    char txt_out[DM_NE_TEXT_SIZE];   /* annotation for the entity list */
    char ne_name[DM_NAME_SIZE];
    int32_t start;
    int32_t end;                     /* last byte; Adjust_Position reads it as the byte after */
    int32_t kind;                    /* 0 system dictionary, 2 CRF, 3 user data, 4 rule */
    int32_t iserror;                 /* 1: to be ignored */
    int32_t adjusted;                /* 1 once start and end are normal-text positions */
    int32_t attr;
};

struct ENTITY_CAND_LIST {
    ENTITY_CAND cand[ENTITY_CAND_MAX];
    int32_t count;
};

/* Pointers to candidates of another list (the pre-candidates of one entity name). */
struct ENTITY_CAND_PTR_LIST {
    ENTITY_CAND* cand[ENTITY_CAND_MAX];
    int32_t count;
};

/* Resource names of the understanding record, after the root. */
enum NluResourceName {
    NLU_CLASSIFIER_DIR, NLU_CLASSIFIER_DB,
    NLU_DOMAIN_MODEL, NLU_DOMAIN_LIST, NLU_DOMAIN_POOL,
    NLU_DIALACT_MODEL, NLU_DIALACT_LIST, NLU_DIALACT_POOL,
    NLU_ACTION_MODEL, NLU_ACTION_LIST, NLU_ACTION_POOL,
    NLU_EXPERT_LIST, NLU_EXPERT_POOL, NLU_EXPERT_WEIGHT, NLU_PATTERN_TABLE,
    NLU_STATE_RULE_LIST, NLU_STATE_EXCEPT_LIST,
    NLU_NE_EXTRA_1, NLU_NE_EXTRA_2, NLU_NE_TEST, NLU_NE_OUT,
    NLU_RESOURCE_NAMES
};

/* Feature words of the classifier last loaded; a word's position is its feature number. */
struct WordPool {
    char word[NLU_WORD_POOL_MAX][NLU_POOL_WORD_SIZE];
    int32_t count;
};

/* A keyword's weight for each domain expert, by the expert's position in the expert list. */
struct KeywordEntry {
    char keyword[NLU_KEYWORD_SIZE];
    float weight[NLU_EXPERTS_MAX];
};
struct KeywordPool {
    KeywordEntry entry[NLU_KEYWORD_POOL_MAX];
    int32_t count;
};

struct ActionLabel {
    int32_t id;  /* not read by the classifiers */
    char name[NLU_LONG_NAME_SIZE];
};

/* The class names of the classifiers' models: label k is the k-th name. */
struct LabelLists {
    char domain[NLU_DOMAIN_LIST_MAX][NLU_LABEL_SIZE];
    int32_t domain_count;
    ActionLabel action[NLU_LABEL_LIST_MAX];
    int32_t action_count;
    char dialog_act[NLU_LABEL_LIST_MAX][NLU_LABEL_SIZE];
    int32_t dialog_act_count;
};

/* The understanding work record of the engine. */
struct NluInfo {
    int32_t mode;                                  /* 0 normal, 1 question, 2 select, 3 yes/no, 4 message reading */
    char resource_root[NLU_PATH_FIELD_SIZE];       /* ends with "/" */
    char model_dir[NLU_PATH_FIELD_SIZE];
    char model_file[NLU_PATH_FIELD_SIZE];
    char resource_names[NLU_RESOURCE_NAMES][NLU_PATH_FIELD_SIZE];
    int32_t app_domain;                            /* 21 gallery, 22 browser fix the domain */
    int32_t app_main_action;                       /* fixed by the application, 0 none */
    int32_t app_dialog_act;
    sqlite3* classifier_db;
    ExpertCandidate experts[NLU_EXPERTS_MAX];      /* ranked domain experts */
    char expert_names[NLU_EXPERTS_MAX][NLU_LABEL_SIZE]; /* the keyword pool's weight columns */
    int32_t expert_count;
    LabelLists labels;
    WordPool word_pool;
    KeywordPool keyword_pool;
    NeItem select_list[DM_SELECT_MAX];             /* name and text of each shown item */
    int32_t select_count;
    char question_ne[DM_NE_MAX][DM_NAME_SIZE];
    int32_t question_ne_count;
    char active_ne[NLU_ACTIVE_NE_MAX][DM_NAME_SIZE];
    int32_t active_ne_count;
    ENTITY_CAND_LIST pre_cand;                     /* dictionary and rule matches */
    ENTITY_CAND_LIST cand;                         /* selected */
    ENTITY_CAND_LIST crf_cand;                     /* from the entity tagger */
    NluSentence sentence;
};

/* The engine's understanding record; the understanding core allocates it at creation. */
extern NluInfo* new_nlu_info;

#endif

/* Records of one conversation: the dialogue state, one user turn, the recogniser input
 * and the output record. The JNI natives fill SpeechInput and read DialogOutput; the
 * dialogue manager, the understanding core and the language packs share the rest. */
#ifndef DIALOGUE_DIALOG_RECORDS_H
#define DIALOGUE_DIALOG_RECORDS_H

#include <cstdint>

struct sqlite3;

/* Result codes of the dialogue engine (returned as int, never thrown). */
enum DialogError {
    DM_OK = 0,
    DM_ERR_FAILURE = -1,
    DM_ERR_RESOURCE = -100,      /* resource root unusable or a resource failed to load */
    DM_ERR_NOT_CREATED = -101,   /* no DialogInfo, or out of memory */
    DM_ERR_EMPTY_INPUT = -102,
    DM_ERR_TOO_LONG = -103,
    DM_ERR_BAD_ARGUMENT = -104,
};

/* Field sizes, NUL included. */
enum {
    DM_TEXT_SIZE = 500,          /* sentences and utterances */
    DM_NAME_SIZE = 50,           /* entity names, result names */
    DM_NE_TEXT_SIZE = 81,        /* entity texts and annotations */
    DM_PERSON_NAME_SIZE = 56,    /* user and agent names */
    DM_PATH_SIZE = 100,          /* resource root and cache paths */
    DM_LABEL_SIZE = 52,          /* time stamps, device code */
    DM_NBEST_MAX = 30,           /* hypotheses used of one utterance */
    DM_NE_MAX = 30,              /* entities of a turn */
    DM_SELECT_MAX = 50,          /* select-list entries */
    DM_SEARCH_MAX = 50,          /* application search results */
    DM_QUESTION_MAX = 3,         /* questions of a turn */
    DM_AAL_ACTIONS_MAX = 255,    /* enabled main actions of a device code */
    DM_SLOT_SIZE = 32,           /* one '0'/'1' per slot index */
    DM_TURN_CANDIDATES_MAX = 10, /* action candidates kept with a turn */
};

/* A count read from a record that callers or files fill, limited to its array. */
inline int DM_Bounded_Count(int32_t count, int limit) { return count < 0 ? 0 : (count > limit ? limit : count); }

/* One named entity of a turn, or one entry of a select list. */
struct NeItem {
    char name[DM_NAME_SIZE];          /* entity name ("vc_contact"); list entry: item or icon name */
    char text[DM_NE_TEXT_SIZE];       /* surface text; list entry: the shown text */
    char annotation[DM_NE_TEXT_SIZE]; /* normalised value */
    int32_t attr;                     /* id of attr_table */
};

/* Results of a search the application ran for the current turn. */
struct SearchResult {
    int32_t count;                             /* at most 50; negative: the search failed */
    int32_t type;                              /* kind of result; copied to the output's select type */
    char names[DM_SEARCH_MAX][DM_NAME_SIZE];   /* a name of 50 bytes or more is stored as "overflow" */
};

/* The recogniser's hypotheses of one utterance, or a choice from a shown list. */
struct SpeechInput {
    int32_t input_kind;                         /* 0 N-best list, 1 user-selected index */
    char nbest_text[DM_NBEST_MAX][DM_TEXT_SIZE]; /* best first */
    int32_t nbest_count;                        /* at most 30 are used */
    int32_t selected_index;                     /* kind 1: the index picked; -1 for a list */
    int32_t double_click_time;                  /* 0: no re-interpretation of the turn */
    int32_t no_mode_change;                     /* 1 stops the understanding core's mode change */
};

struct TimeStamp {
    char text[DM_LABEL_SIZE]; /* at most 51 bytes, from the application */
    int32_t first;
    int32_t second;
};

/* Task-manager outcome of a turn. */
struct TaskManagerRecord {
    uint8_t tm_change_domain;       /* 1 when the task manager changed the domain */
    int32_t tm_before_domain;       /* domain before the change */
    uint8_t tm_change_main_action;  /* 1 when it changed the main action */
    int32_t tm_before_main_action;  /* main action before the change */
    int32_t tm_change_action;       /* row of tm_table, 0 none */
    int32_t tm_duplication;         /* duplicate code of tm_table, 0 none */
    int32_t tm_error;               /* error code of tm_table, 0 none */
};

struct TurnActionCandidate {
    int32_t domain;
    int32_t main_action;
    int32_t dialog_act;
    double score;
};

/* One user turn. The bracketed names are the tags of the dialogue state text. */
struct SentenceInfo {
    int32_t input_kind;                           /* 0 hypotheses, 1 selected by index */
    int32_t selected_index;
    char user_utterence[DM_TEXT_SIZE];            /* [user_utterence] */
    char ne_pattern[DM_TEXT_SIZE];                /* pattern text of the analysis */
    char user_multiact[DM_TEXT_SIZE];             /* [user_multiact] */
    char postag[DM_TEXT_SIZE];                    /* tagged words joined by single spaces */
    int32_t changed;                              /* 1: a multi-action choice replaced the utterance */
    char changed_utterance[DM_TEXT_SIZE];         /* the utterance as spoken, when changed */
    int32_t domain;                               /* [domain] */
    int32_t main_action;                          /* [main_action] */
    int32_t dialog_act;                           /* [dialog_act] */
    NeItem ne[DM_NE_MAX];                         /* [ne] */
    int32_t ne_count;
    TimeStamp time_stamp;                         /* set by the application */
    TimeStamp time_stamp2;
    int32_t time_not_past;                        /* 1 at the start of a turn; 0 and 2 select task rules */
    int32_t time_valid;                           /* 1 at the start of a turn */
    char slot_temp[DM_SLOT_SIZE];                 /* [slot_temp] */
    char slot[DM_SLOT_SIZE];                      /* [slot] */
    char system_utterance[DM_TEXT_SIZE];
    int32_t system_action;                        /* [system_action], id of system_action_table */
    int32_t question[DM_QUESTION_MAX];            /* [question], ids of question_table */
    int32_t question_count;
    NeItem select[DM_SELECT_MAX];                 /* [select] */
    int32_t select_count;
    TaskManagerRecord tm;                         /* [tm] */
    int32_t select_type;                          /* [select_type] */
    int32_t select_index;                         /* chosen select item, -1 none */
    int32_t chat_suttid;                          /* [chat_suttid] */
    int32_t pattern_flag;
    int32_t classify_type;                        /* 1 expert, 2 SVM kept, 3 changed by rules */
    int32_t ambiguity;                            /* [ambiguity] */
    int32_t dialog_mode;
    TurnActionCandidate action_candidate[DM_TURN_CANDIDATES_MAX]; /* [action_candidate] */
    int32_t action_candidate_count;
};

/* The whole dialogue state; one per process, reached through new_dialog_info. */
struct DialogInfo {
    int32_t mode;                                 /* 0 normal, 1 question, 2 select, 3 confirm, 4 SMS read */
    int32_t domain;                               /* fixed by the application, 0 none */
    int32_t main_action;                          /* set only by the state text */
    char user_name[DM_PERSON_NAME_SIZE];
    int32_t user_sex;
    char agent_name[DM_PERSON_NAME_SIZE];
    int32_t agent_sex;
    int32_t cache_nlu_done;                       /* 1: the sentence cache gave the analysis */
    int32_t cache_dm_done;                        /* 1: the cache gave the system action */
    int32_t cache_nlg_done;                       /* 1: the cache gave the system utterance */
    char cache_db_dir[DM_PATH_SIZE];
    char cache_db_file[DM_PATH_SIZE];
    char cache_table[DM_PATH_SIZE];
    sqlite3* cache_db;                            /* open sentence cache, or null */
    char aal_code[DM_LABEL_SIZE];                 /* accepted device code */
    int32_t aal_actions[DM_AAL_ACTIONS_MAX];      /* enabled main actions, 0-terminated */
    char resource_root[DM_PATH_SIZE];             /* ends with "/"; paths are appended to it */
    int32_t dialConfirm;                          /* 1: calls are confirmed before dialling */
    SentenceInfo current;                         /* the turn being processed */
    SentenceInfo previous;                        /* the last finished turn */
    int32_t dialog_count;                         /* finished dialogues */
    int32_t sentence_count;                       /* turns in the running dialogue */
    int32_t successive;                           /* 1: the turn continues the previous one */
    int32_t same_question_count;
    int32_t error;                                /* code of the last step */
    SearchResult search_result;                   /* the application's search for this turn */
    SpeechInput speech_input;                     /* copy of the last input */
};

/* What the application's getters read after a turn. */
struct DialogOutput {
    char user_utterance[DM_TEXT_SIZE];            /* the changed utterance when re-run as a choice */
    char system_utterance[DM_TEXT_SIZE];
    char user_postag[DM_TEXT_SIZE];
    int32_t dialog_mode;                          /* 2 when 0 and re-run as a multi-action choice */
    int32_t system_action;
    int32_t domain;
    int32_t main_action;
    int32_t dialog_act;
    NeItem ne[DM_NE_MAX];
    int32_t ne_count;
    int32_t question[DM_QUESTION_MAX];
    int32_t question_count;
    NeItem select[DM_SELECT_MAX];
    int32_t select_count;
    TaskManagerRecord tm;
    int32_t select_type;                          /* the search result's type */
    int32_t select_index;
    int32_t pattern_flag;                         /* no getter reads it */
    int32_t classify_type;
    int32_t ambiguity;                            /* no getter reads it */
    int32_t generation_flag;                      /* cache_nlg_done */
    int32_t inapp_domain;                         /* DialogInfo domain */
    int32_t slot_count;                           /* the five slot fields come from Get_SlotInfo */
    int32_t filled_count;
    int32_t slot_info;
    int32_t one_shot;
    int32_t same_question_count;
};

#endif

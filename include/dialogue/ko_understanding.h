/* The Korean build's understanding hooks: engine creation over the Korean resources, the
 * cancel, yes/no and call words, the task manager's remapping, tagging and the tagged
 * texts, the action patterns of the domain experts, the sentence-state filter and the
 * N-best score. The core calls them at its hook points; every text is CP949. */
#ifndef DIALOGUE_KO_UNDERSTANDING_H
#define DIALOGUE_KO_UNDERSTANDING_H

#include <dialogue/dialog_records.h>
#include <dialogue/nlu_records.h>

#include <cstdio>
#include <string>

/* ---- Turn words ---- */
/* 1 when the utterance is one of the cancel phrases exactly, else 0. */
int Check_Cancel_Text_KOR(const char* text);
/* 1 yes, 0 no, -1 neither, from the sentence's space-free text. */
int Search_YesNo_KOR(const NluSentence* sentence);
/* 1 when the text holds a call or message word, else 0. */
int IsExist_Call_Dial_Word_KOR(const char* text);

/* ---- Task manager ---- */
/* The Korean remapping of the current turn, then the shared rules; 1. */
int TM_Change_MainAction_KOR(DialogInfo* info);
/* Message, mail and call-history searches without a direction get "vc_in"; 1. */
int TM_SMSnEmail_InsertDefaultNE(DialogInfo* info);

/* ---- Tagging and tagged texts ---- */
/* Tokens of the analysis (1..49) aligned with the text, or 0 when tagging failed or gave
 * 50 or more. */
int POS_Tagging_KOR(const char* text, NluSentence* sentence);
/* The tagger's tokens with each entity as one "NE" token; 1. */
int Make_PosTag_NE_KOR(NluSentence* sentence);
/* Appends the tagger tokens lying within [from, to); 0 when from is not below to. */
int Copy_PosTag_KOR(NluSentence* sentence, int from, int to);
/* The current sentence's "<text:name>" and "<name>" texts; 1. */
int Make_Tagged_Text();

/* ---- Domain-expert query ---- */
/* The pattern input without its particle ("@j") and ending ("@e") items and without a
 * trailing space: the words the full-text query looks for. */
std::string Remove_Pattern_Items_KOR(const char* words);

/* ---- Action patterns ---- */
int Get_Tagged_Input_KOR(NluSentence* sentence, const char* table, int keep_ne);
int No_Use_LSP_POStag_KOR(const char* word, const char* tag);
int Use_LSP_POStag_KOR(const char* word, const char* tag);
int Use_EOMI_POStag_KOR(const char* tag);
/* 1 when the pattern of search result `index` matches the pattern input and every LIKE
 * slot got a value; 0 otherwise (a pattern that does not compile included). */
int LSP_Matching_KOR(NluSentence* sentence, int index);
int Is_Remove_Action_Candidate_Pair_KOR(const NluSentence* sentence, const char* action, const char* dialog_act);
int LSP_Extract_Action_Candidate_KOR(NluSentence* sentence, double score, int multi);
extern const int remove_action_candidate_pair_kor[][3];
/* 1 when an entry of the store class scores at least threshold (0..100) against the text
 * (the candidate search supplies it). */
int Search_Like_NE_KOR(const char* text, const char* cls, int threshold);

/* ---- Sentence state ---- */
enum {
    STATE_RULES_MAX = 30,
    STATE_PATTERNS = 3,
    STATE_PATTERN_SIZE = 20,
    STATE_EXCEPTIONS_MAX = 100,
    STATE_ACTION_SIZE = 50,
    STATE_EXAMPLE_SIZE = 98,
    STATE_LINE_MAX = 499,
};
struct StateRule {
    int32_t value;                                 /* the state a match gives */
    char pattern[STATE_PATTERNS][STATE_PATTERN_SIZE]; /* feature item, or "*" and a piece */
};
struct StateRuleTable {
    int32_t count;
    StateRule rule[STATE_RULES_MAX];
};
struct StateException {
    int32_t value;
    char stem[KO_STATE_STEM_SIZE];
    char main_action[STATE_ACTION_SIZE];
    char example[STATE_EXAMPLE_SIZE];
};
struct StateExceptionTable {
    int32_t count;
    StateException entry[STATE_EXCEPTIONS_MAX];
};
extern StateRuleTable tense, modal;
extern StateExceptionTable except_tense, except_modal;

/* Writes the two state-file names into the configuration. */
void Set_State_Info_Configuration();
/* 1, or 0 when a state file cannot be read or holds a refused line. */
int State_Resourse_Load_KOR(const NluInfo* config);
int Load_State_Resourse_Training(const char* rule_path, const char* except_path);
/* kind 0 rules, 1 exceptions: 1, or 0 (no file, another kind, a refused line). */
int load_state_feature(FILE* file, int kind);
/* The number of patterns read, or -1 for a refused rule (table full, more than three
 * patterns, a pattern of 20 bytes or more). */
int parse_state_feature(int value, const char* line, StateRuleTable* table);
/* The table's new count, or -1 for a refused exception (table full, a field too long). */
int parse_state_except_feature(int value, const char* line, StateExceptionTable* table);
int analyze_tense(NluSentence* sentence);
int analyze_modal(NluSentence* sentence);
int extract_stem(const NluSentence* sentence, int k, int j, char* out);
int Filtering_State(const NluSentence* sentence);
int Domain_Filtering_KOR(NluSentence* sentence);
int get_except_state_stem(const NluSentence* sentence);
int save_except_state_stem(const char* path);

/* ---- Hooks of the Korean candidate search, features, rule pass and annotation, which
 * the core calls beside these ---- */
int DictList_FullMatch_KOR(NluSentence* sentence);
int Search_DictPreCand_KOR(NluSentence* sentence);
int Entity_Merge_KOR(NluSentence* sentence);
int Extract_Feature_KOR(NluSentence* sentence);
int Get_NE_CandList_By_Rule_KOR(NluSentence* sentence, NluInfo* info);
int Annotation_NE_List_KOR();

/* ---- N-best score ---- */
enum { NBEST_TOKENS = 20, NBEST_TOKEN_SIZE = 50 };
extern char nbest_token[NBEST_TOKENS][NBEST_TOKEN_SIZE];
extern int32_t nbest_token_position[NBEST_TOKENS];
DIALOG_EXPORT int NBest_Calcurate_Score_KOR(const char* hypothesis);
int eumjeol_len(const char* text);
int get_match_length(const unsigned char* mask);
int Decide_Application(const char* text);
/* Is_Correct_YesNo_Word (nlu_core.h) is the Korean word list in this build. */

#endif

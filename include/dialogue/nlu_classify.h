/* The understanding core's classifiers (Spanish and English builds): syllable
 * similarity, the word and keyword pools, the support-vector classifiers with their
 * rule layer, the pattern-table candidates, the domain expert and the dispatch. */
#ifndef DIALOGUE_NLU_CLASSIFY_H
#define DIALOGUE_NLU_CLASSIFY_H

#include <dialogue/nlu_records.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

struct svm_model;

/* ---- Syllable similarity ---- */
enum { SYLLABLE_UNITS_MAX = 200 }; /* 199 units and the closing 0 unit */
struct SyllableData {
    uint32_t unit[SYLLABLE_UNITS_MAX];
    int32_t count;
};
/* 0..100; 0 when either text is empty or 200 bytes or longer. */
int NLP_Get_Syllable_Score(const char* a, const char* b);
int make_nlp_syllable_data(const char* text, SyllableData* units);
int Get_Syllbable_Score(const SyllableData* a, const SyllableData* b);
int TargetDist(uint32_t prev_a, uint32_t prev_b, uint32_t a, uint32_t b, uint32_t next_a, uint32_t next_b);

/* ---- Word and keyword pools (in new_nlu_info) ---- */
/* The number of words, or 0 when the pool is missing or holds more than 50,000. */
int Load_WordPool(const char* name);
int Search_WordPool(const char* word);
/* The number of entries, or 0 when the entry is missing or holds more than 10,000. */
int Load_KeywordPool(const char* name);
int Search_KeywordPool(const char* keyword);
double Parse_Weight(const char* text);
/* The next whitespace-separated word of a resource stream, cut to size - 1 bytes; false
 * at the end of the data. */
bool Next_Resource_Word(FILE* stream, char* out, size_t size);
/* Logs the loaders' line for a resource that is not in the database. */
void Log_Missing_Resource(const char* name);

/* ---- Support-vector classifiers ---- */
/* The label (class index), or -1 when the list, pool or model cannot be loaded, the
 * prediction fails or the label has no name in the list. mode 0 domain, 1 main action,
 * 2 dialog act; model_name is one of the *_MODEL slots of the resource names. */
int NLU_Classification_By_SVM(NluSentence* sentence, const char* model_name, int mode);
int LoadDomainList(const char* name);   /* the number of names; 0 when missing */
int LoadDialActList(const char* name);
int LoadActionList(const char* name);
int* SortIndex(int* values, int count);
/* 1 with the label and the largest class probability, or 0 (no model, no probability
 * information, prediction refused). */
int svm_main_nofile(const char* model_name, const int* features, int count, int* label, double* probability);
void predict_nofile(const int* features, int count, int* label, double* probability);

/* The file-based path: vectors of a libsvm data file predicted with the model resource,
 * one "%g\n" label and a "%.06f" probability each. 1, or 0 after a logged error (a
 * malformed line included). */
int svm_main(const char* model_name, const char* input_path, const char* output_path);
int predict(FILE* input, FILE* output);
/* The first label (or its probability) of a result file; -1 when it cannot be read. */
int Get_SVM_Result(const char* path);
double Get_SVM_Prob_Result(const char* path);

namespace qze {
/* The model of the SVM resource `name` of the classifier database, or null. Named apart
 * from libsvm's file reader, which the tests compare it with. */
svm_model* svm_load_model(const char* name);
/* The same parse over an open stream (not closed here); null on any fault. */
svm_model* svm_read_model(FILE* stream);
/* The model of the SVM resource `name`, read from the database on every call; the parse of
 * the same bytes read before is shared instead of being made again. Null when the resource
 * is missing, cannot be read or holds no model; anything else is given back with
 * svm_release_model once predicted with. */
const svm_model* svm_acquire_model(const char* name);
void svm_release_model(const svm_model* model);
}  // namespace qze

/* ---- The rule layer after the support-vector classifiers ---- */
#if defined(DIALOG_BUILD_EN)
enum { RULE_WORDS = 60 };  /* the English rules carry longer word lists */
#else
enum { RULE_WORDS = 50 };
#endif
enum { RULE_WORD_SIZE = 20, REJECT_RULE_SLOTS = 100, CHANGE_RULE_SLOTS = 10 };
struct RejectRule {
    int32_t main_action;
    char include[RULE_WORDS][RULE_WORD_SIZE];
    char pattern[RULE_WORDS][RULE_WORD_SIZE];
    char accept[RULE_WORDS][RULE_WORD_SIZE];
    char exception[RULE_WORDS][RULE_WORD_SIZE];
};
struct ChangeRule {
    int32_t domain;
    int32_t main_action;
    char include[RULE_WORDS][RULE_WORD_SIZE];
    char pattern[RULE_WORDS][RULE_WORD_SIZE];
    char sole[RULE_WORDS][RULE_WORD_SIZE];
    char end[RULE_WORDS][RULE_WORD_SIZE];
};
extern const RejectRule reject_rule_table[REJECT_RULE_SLOTS];
extern const ChangeRule main_action_change_table[CHANGE_RULE_SLOTS];

int Change_Classification_Result(NluSentence* sentence);
int Get_Action_Id(int main_action);
int Reject_Rule(int slot, NluSentence* sentence);
int Change_Main_Action(NluSentence* sentence);
int Change_Domain_Action(NluSentence* sentence, int domain, int main_action);
int Domain_Bypass(NluSentence* sentence);
int Main_Action_Bypass(NluSentence* sentence);
int Check_EndWord_Matching(const char* text, const char* word);

/* ---- Action candidates from the pattern table ---- */
struct DialogInfo;
struct sqlite3;
int Get_Tagged_Input_ENG(NluSentence* sentence, const char* expert_name, int keep_contents);
int getContentsIdx(const NluSentence* sentence, int* position);
/* 1 when the query's transaction ended cleanly (rows in the sentence's pattern rows), 0
 * when it failed (the previous rows stay). */
int LSP_Table_Search_UTF8(sqlite3* db, const char* table, const char* expert_name, NluSentence* sentence);
int LSP_Table_Search_CP949(sqlite3* db, const char* table, const char* expert_name, NluSentence* sentence);
int LSP_Extract_Action_Candidate_ES(NluSentence* sentence, double score, int mode);
int LSP_Extract_Action_Candidate_ENG(NluSentence* sentence, double score, int mode);
int LSP_Matching_ENG(const NluSentence* sentence, const PatternRow* row);
int Get_Action_Candidate_Index(const NluSentence* sentence, const char* row_domain, const char* action, int mode);
/* A candidate of a matching pattern row: its names, ids, score and priority; 1. */
int Fill_Action_Candidate(ActionCandidate& candidate, const PatternRow& row, double score, int only_entity);
int LSP_MaximumLength_Match(NluSentence* sentence, const PatternRow* row);
int LSP_Filtering(NluSentence* sentence, const PatternRow* row);
/* Edits text in place (never longer) and returns it. */
char* Remove_Word(char* text, const char* word);
int Is_Remove_Action_Candidate_Pair_ENG(const NluSentence* sentence, const char* action, const char* dialog_act);
int Rerank_Action_Candidate(NluSentence* sentence);
int isActiveAction(const DialogInfo* info, int main_action);
int Domain_Filtering_ENG(NluSentence* sentence);
int Domain_Filtering_ES(NluSentence* sentence);
int isNonPastAction(int main_action);
int hasNe(const NluSentence* sentence, const char* ne_name);
int Include_Websearch_Keyword_ENG();
int Check_NE_Acceptance(NluSentence* sentence);
extern const int remove_action_candidate_pair[][3];
extern const int nonPastAction[];

/* ---- Domain expert over the full-text pattern table ---- */
/* The pattern query of one expert: the INSERT into RESULT.Results with the full-text
 * expression as parameter 1 and the sentence as parameter 2. An empty match means the
 * sentence has no word to look for. */
struct PatternQuery {
    std::string sql;
    std::string match;
    std::string sentence;
};
int generate_query(const char* table, const char* expert_name, const char* sentence, PatternQuery* query);
int Load_Domain_Expert();
int Load_Expert_List(const char* name);
int domain_expert_db_init(sqlite3* db);
int NLU_Classification_By_Domain_Expert(NluSentence* sentence, NluInfo* info);
int Init_Domain_Expert(NluSentence* sentence);
int Check_Discourse(NluSentence* sentence, const char* slots);
int Get_Ranked_Domain_Expert_List(NluSentence* sentence, const char* slots);
int Reranking_Expert_Candidate(NluSentence* sentence, int count);
int Domain_Expert(NluSentence* sentence, const char* slots);
int Copy_Domain_Action_Dialact(NluSentence* sentence);
int Include_Clue_Word(const char* ne_name);

/* ---- Dispatch ---- */
int NLU_Classify_By_Domain_Expert(const char* text, NluSentence* sentence, NluInfo* info);
int NLU_Classify_By_SVM(const char* text, NluSentence* sentence, NluInfo* info);
int Check_Hybrid_Websearch(NluSentence* sentence);
int Copy_PosTag_ES(NluSentence* sentence, int from, int to, int unused);
int Copy_PosTag_ENG(NluSentence* sentence, int from, int to);
int getNewPos(const char* word, char* tag_out, size_t tag_size);
int Check_Vopal_Flag_ENG(NluSentence* sentence);
struct VopalPattern {
    int32_t main_action;
    int32_t flag;
    char expression[1024];
};
extern const VopalPattern vopal_pattern_table_eng[];
extern const VopalPattern vopal_pattern_table[]; /* the Korean rows, EUC-KR */
/* Sets pattern_flag to the flag of the first row of the sentence's main action whose
 * expression matches pattern_text (caseless), else 0; a row of flag 0 ends the table. */
int Match_Vopal_Table(NluSentence* sentence, const VopalPattern* table);
/* The Korean hooks: NE POS words from the tagger's tokens with start >= from, end <= to
 * and a non-empty span (0 when to <= from); features from the NE POS words (0 when a
 * compound finds the list full); the tags that make a feature; the pattern flag over the
 * concatenated token texts. */
int Copy_PosTag_KOR(NluSentence* sentence, int from, int to);
int Extract_Feature_KOR(NluSentence* sentence);
int Is_Feature_POS_KOR(const char* tag);
int Check_Vopal_Flag_KOR(NluSentence* sentence);

#endif

/* The understanding core's classifiers (Spanish and English builds): syllable
 * similarity, the word and keyword pools, the support-vector classifiers with their
 * rule layer, the pattern-table candidates, the domain expert and the dispatch. */
#ifndef DIALOGUE_NLU_CLASSIFY_H
#define DIALOGUE_NLU_CLASSIFY_H

#include <dialogue/nlu_records.h>

#include <cstdint>
#include <cstdio>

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

namespace qze {
/* The model of the SVM resource `name` of the classifier database, or null. Named apart
 * from libsvm's file reader, which the tests compare it with. */
svm_model* svm_load_model(const char* name);
/* The same parse over an open stream (not closed here); null on any fault. */
svm_model* svm_read_model(FILE* stream);
}  // namespace qze

/* ---- The rule layer after the support-vector classifiers ---- */
enum { RULE_WORDS = 50, RULE_WORD_SIZE = 20, REJECT_RULE_SLOTS = 100, CHANGE_RULE_SLOTS = 10 };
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

#endif

/*
 * Replaces tagging, feature extraction, classification and the mode setter with steps steered by
 * g_process. A test sets the results there first; the steps from tagging to the candidate search
 * log their names in calls, and the classifiers copy the chosen domain, action and score into the
 * sentence, where the code under test reads them.
 */
#include "nlu_process_doubles.h"
#include "tagger_double.h"

#include <dialogue/dialog_manager.h>
#include <dialogue/name_tables.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_process.h>

#include <cstring>
#include <string>

ProcessDoubles g_process;

namespace {

int Tagging(const char* text, NluSentence* s) {
    g_process.calls.push_back("tag");
    // A word made up only of digits and hyphens is tagged CD and any other NN: 555-1234 gives CD,
    // tres gives NN.
    SplitIntoPosWords(text, s, [](const std::string& word) {
        return std::string(strspn(word.c_str(), "0123456789-") == word.size() ? "CD" : "NN");
    });
    return g_process.tagged;
}

int Extracting(NluSentence*) {
    g_process.calls.push_back("features");
    return 1;
}

}  // namespace

#if defined(DIALOG_BUILD_ES)
int POS_Tagging_ES(const char* text, NluSentence* s) { return Tagging(text, s); }
int Extract_Feature_ES(NluSentence* s) { return Extracting(s); }
#else
int POS_Tagging_ENG(const char* text, NluSentence* s) { return Tagging(text, s); }
int Check_Tagger_Dictionary_ENG(const char*) { return 1; }
int Extract_Feature_ENG(NluSentence* s) { return Extracting(s); }
int Search_YesNo_ENG(const NluSentence*) { return g_process.yes_no; }
#endif

int NLU_Classification(const char*, NluSentence* s, NluInfo*) {
    g_process.calls.push_back("classify");
    s->domain = g_process.domain;
    // The name comes from the real table, so it agrees with the domain id.
    xstrncpy(s->domain_name, DM_Get_Domain_Name(g_process.domain), sizeof(s->domain_name));
    s->main_action = g_process.main_action;
    s->main_action_score = g_process.main_action_score;
    return g_process.classification;
}

// Unlike NLU_Classification, this leaves the sentence's domain as it was.
int NLU_Classification_By_SVM(NluSentence* s, const char* model_name, int mode) {
    g_process.calls.push_back("svm");
    g_process.svm_model = model_name;
    g_process.svm_mode = mode;
    s->main_action = g_process.main_action;
    s->main_action_score = g_process.main_action_score;
    return g_process.svm;
}

int Get_Main_Action_Candidate(NluSentence* s, const char*, int, const char*, float, int) {
    g_process.calls.push_back("candidates");
    // An action of 0 means no candidate: the sentence is left untouched, including a count set
    // earlier.
    if (!g_process.candidate_action) return 0;
    s->action_candidates[0] = {};
    s->action_candidates[0].main_action = g_process.candidate_action;
    s->action_candidate_count = 1;
    return 1;
}

int DM_Set_Mode(int mode) {
    g_process.dialog_mode = mode;
    // The mode also goes into the dialogue state when there is one, so later steps of the same
    // turn see the change.
    if (new_dialog_info) new_dialog_info->mode = mode;
    return 0;
}

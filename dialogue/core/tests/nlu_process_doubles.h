// Doubles of the tagger, the classifiers and the dialogue-mode setter that the turn
// analysis calls: they record their calls and give the analysis the test's results.
#ifndef DIALOGUE_CORE_TESTS_NLU_PROCESS_DOUBLES_H
#define DIALOGUE_CORE_TESTS_NLU_PROCESS_DOUBLES_H

#include <string>
#include <vector>

struct ProcessDoubles {
    int tagged = 1;                  // the tagger's result; it splits the text at spaces
    int classification = 0;          // NLU_Classification's result
    int domain = 3, main_action = 0; // what the classifiers decide
    float main_action_score = 0.9f;
    int svm = 0;                     // NLU_Classification_By_SVM's result
    int candidate_action = 0;        // first action candidate, 0 none
    int yes_no = -1;                 // English yes/no hook
    std::vector<std::string> calls;
    std::string svm_model;
    int svm_mode = -1;
    int dialog_mode = -1;            // last DM_Set_Mode
};

extern ProcessDoubles g_process;

#endif

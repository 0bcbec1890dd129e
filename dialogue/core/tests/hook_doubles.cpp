// Test doubles of the hooks that other modules of the dialogue framework supply; see
// hook_doubles.h.
#include "hook_doubles.h"

#include <dialogue/core_hooks.h>
#include <dialogue/dialog_manager.h>

#include <cstring>

// The one record shared by all the doubles: a test sets the results to return and reads back what
// was passed. Nothing here empties calls, so entries add up until the test clears them.
HookDoubles g_hooks;

int NLU_Create(const char* root) {
    g_hooks.calls.push_back("NLU_Create");
    g_hooks.create_root = root;
    return g_hooks.nlu_create;
}

int NLU_Terminate() {
    g_hooks.calls.push_back("NLU_Terminate");
    return g_hooks.nlu_terminate;
}

// This setter and the next two keep only the last value and add nothing to calls, so their place
// in the call order is not recorded.
int NLU_Set_Mode(int mode) {
    g_hooks.mode = mode;
    return 0;
}

int NLU_Set_Domain(int domain) {
    g_hooks.domain = domain;
    return 0;
}

int NLU_Set_MainAction(int main_action) {
    g_hooks.main_action = main_action;
    return 0;
}

int NLU_Set_QuestionList(const int32_t* questions, int count) {
    g_hooks.calls.push_back("NLU_Set_QuestionList");
    g_hooks.questions.assign(questions, questions + count);
    return 0;
}

int NLU_Set_SelectList(const NeItem* list, int count) {
    g_hooks.calls.push_back("NLU_Set_SelectList");
    // Cleared first, so only the latest list is kept.
    g_hooks.select_texts.clear();
    for (int i = 0; i < count; ++i) g_hooks.select_texts.push_back(list[i].text);
    return 0;
}

int NLU_NBest_Select(SpeechInput* input, char* out) {
    g_hooks.calls.push_back("NLU_NBest_Select");
    g_hooks.nbest_count_seen = input->nbest_count;
    // The buffer must hold DM_TEXT_SIZE bytes. strncpy writes no terminator when the choice fills
    // its limit, hence the next line. The text is written whatever result nbest holds.
    std::strncpy(out, g_hooks.nbest_choice.c_str(), DM_TEXT_SIZE - 1);
    out[DM_TEXT_SIZE - 1] = '\0';
    return g_hooks.nbest;
}

sqlite3* NLU_Classifier_DB() { return g_hooks.classifier_db; }

static int LoadChat(const char* name, const char* root, const char* chat_root) {
    g_hooks.calls.push_back(name);
    g_hooks.chat_root = root;
    g_hooks.chat_root_again = chat_root;
    return g_hooks.chat_load;
}

static int UnloadChat(const char* name) {
    g_hooks.calls.push_back(name);
    // Sampled during the call, because the order of unloading chat and releasing the dialog state
    // cannot be read from the pointer afterwards.
    g_hooks.state_alive_at_chat_unload = new_dialog_info != nullptr;
    return g_hooks.chat_unload;
}

int load_chat_resource_ENG(const char* root, const char* chat_root) {
    return LoadChat("load_chat_resource_ENG", root, chat_root);
}
int unload_chat_resource_ENG() { return UnloadChat("unload_chat_resource_ENG"); }
int load_chat_resource_KOR(const char* root, const char* chat_root) {
    return LoadChat("load_chat_resource_KOR", root, chat_root);
}
int unload_chat_resource_KOR() { return UnloadChat("unload_chat_resource_KOR"); }

// Doubles of the functions that the understanding core and the chat resources supply
// to the dialogue manager and the resource access: each records its calls and returns
// what the test set.
#ifndef DIALOGUE_CORE_TESTS_HOOK_DOUBLES_H
#define DIALOGUE_CORE_TESTS_HOOK_DOUBLES_H

#include <dialogue/dialog_records.h>

#include <string>
#include <vector>

struct HookDoubles {
    // Results the doubles return.
    int nlu_create = 0;
    int nlu_terminate = 0;
    int chat_load = 0;
    int chat_unload = 0;
    int nbest = 0;
    std::string nbest_choice = "turn on the alarm";
    sqlite3* classifier_db = nullptr;

    // What they saw.
    std::vector<std::string> calls;  // names in call order
    std::string create_root;
    std::string chat_root;
    std::string chat_root_again;
    bool state_alive_at_chat_unload = true;
    int mode = -1, domain = -1, main_action = -1;
    std::vector<int32_t> questions;
    std::vector<std::string> select_texts;
    int nbest_count_seen = -1;
};

extern HookDoubles g_hooks;

#endif

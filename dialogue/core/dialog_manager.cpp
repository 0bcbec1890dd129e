// The dialogue manager's global state and its life cycle: creation with the resource
// root, reset, termination, one turn's recogniser input and the output record. Fed by
// the JNI natives; hands the turn to the understanding core and the turn steps.
#include <dialogue/dialog_manager.h>

#include <android/log.h>
#include <dialogue/core_hooks.h>
#include <dialogue/dialog_build.h>

#include "text_fields.h"

#include <cstdlib>
#include <cstring>

DialogInfo* new_dialog_info = nullptr;

namespace {

const char kIndexModeUtterance[] = "index mode";

#if defined(DIALOG_BUILD_KO)
int LoadChatResources(const char* root) { return load_chat_resource_KOR(root, root); }
int UnloadChatResources() { return unload_chat_resource_KOR(); }
#else
int LoadChatResources(const char* root) { return load_chat_resource_ENG(root, root); }
int UnloadChatResources() { return unload_chat_resource_ENG(); }
#endif

}  // namespace

int DM_Memory_Alloc() {
    if (new_dialog_info == nullptr) {
        new_dialog_info = static_cast<DialogInfo*>(std::calloc(1, sizeof(DialogInfo)));
        if (new_dialog_info == nullptr) return 0;
    }
    __android_log_print(ANDROID_LOG_DEBUG, DIALOG_LOG_TAG, "DM_Memory_Alloc (%d) ... OK \n",
                        static_cast<int>(sizeof(DialogInfo)));
    return 1;
}

int DM_Memory_Free() {
    std::free(new_dialog_info);
    new_dialog_info = nullptr;
    __android_log_print(ANDROID_LOG_DEBUG, DIALOG_LOG_TAG, "DM_Memory_Free ... OK \n");
    return 1;
}

int DM_Set_DBPath(const char* path) {
    // Longer roots would not leave room for "db/" and the locale in the path fields.
    if (path == nullptr || path[0] == '\0') return DM_ERR_RESOURCE;
    const size_t length = strnlen(path, DM_PATH_SIZE);
    if (length > DIALOG_ROOT_MAX) {
        // The code is the resource code the application knows; the log says which limit.
        __android_log_print(ANDROID_LOG_ERROR, DIALOG_LOG_TAG,
                            "resource root of %zu%s bytes: at most %d leave room for the database paths\n", length,
                            length >= DM_PATH_SIZE ? " or more" : "", static_cast<int>(DIALOG_ROOT_MAX));
        return DM_ERR_RESOURCE;
    }
    if (new_dialog_info == nullptr) return DM_ERR_NOT_CREATED;
    CopyText(new_dialog_info->resource_root, path);
    return DM_OK;
}

int DM_Dialog_Create(const char* path) {
    // A create on a live engine replaces it: the old engine's databases and tables are
    // released before the new ones are opened, so nothing is held twice and loaders that
    // refuse a second load see none.
    if (new_dialog_info != nullptr) DM_Dialog_Terminate();
    if (DM_Memory_Alloc() == 0) return DM_ERR_NOT_CREATED;
    DialogInfo* info = new_dialog_info;
    info->error = DM_Set_DBPath(path);
    if (info->error != DM_OK) return info->error;
    if (initial_SlotInfo() != 0) return DM_ERR_FAILURE;
    DM_Dialog_Initialize();
    info->error = NLU_Create(info->resource_root);
    if (info->error != DM_OK) return info->error;
    if (LoadChatResources(info->resource_root) != 0) return DM_ERR_FAILURE;
    return info->error;
}

int DM_Dialog_Initialize() {
    DialogInfo* info = new_dialog_info;
    if (info == nullptr) return DM_ERR_NOT_CREATED;
    std::memset(&info->current, 0, sizeof(info->current));
    std::memset(&info->previous, 0, sizeof(info->previous));
    info->dialog_count = 0;
    info->sentence_count = 0;
    info->successive = 0;
    info->same_question_count = 0;
    std::memset(&info->search_result, 0, sizeof(info->search_result));
    info->mode = 0;
    info->domain = 0;
    info->main_action = 0;
    info->dialConfirm = 1;
    info->error = DM_OK;
    return DM_OK;
}

int DM_Dialog_Terminate() {
    // Without a state nothing was created, so the core and the chat are left alone.
    if (new_dialog_info == nullptr) return DM_ERR_NOT_CREATED;
    const int result = NLU_Terminate();
    DM_Memory_Free();
    if (UnloadChatResources() != 0) return DM_ERR_FAILURE;
    return result;
}

int DM_Dialog_Set_Input(const SpeechInput* input) {
    DialogInfo* info = new_dialog_info;
    if (info == nullptr) return DM_ERR_NOT_CREATED;
    if (input == nullptr) return DM_ERR_BAD_ARGUMENT;
    SentenceInfo& current = info->current;
    const SentenceInfo& previous = info->previous;

    info->error = DM_OK;
    std::memset(&current, 0, sizeof(current));
    current.time_not_past = 1;
    current.time_valid = 1;

    NLU_Set_Mode(info->mode);
    NLU_Set_Domain(info->domain);
    NLU_Set_MainAction(info->main_action);
    if (info->mode == 1) {
        NLU_Set_QuestionList(previous.question, DM_Bounded_Count(previous.question_count, DM_QUESTION_MAX));
    } else if (info->mode == 2) {
        current.select_type = previous.select_type;
        NLU_Set_SelectList(previous.select, DM_Bounded_Count(previous.select_count, DM_SELECT_MAX));
    }

    info->speech_input = *input;
    SpeechInput& kept = info->speech_input;
    for (auto& text : kept.nbest_text) text[DM_TEXT_SIZE - 1] = '\0';
    current.input_kind = kept.input_kind;

    if (kept.input_kind == 1) {
        // A tap names an entry of what was shown: in list mode the list (or the actions
        // offered), elsewhere 0 for yes and any other entry for no.
        const int shown = previous.ambiguity == 1
                              ? DM_Bounded_Count(previous.action_candidate_count, DM_TURN_CANDIDATES_MAX)
                              : DM_Bounded_Count(previous.select_count, DM_SELECT_MAX);
        const int index = kept.selected_index;
        if (index < 0 || (info->mode == 2 && index >= shown)) {
            info->error = DM_ERR_BAD_ARGUMENT;
            return info->error;
        }
        CopyText(current.user_utterence, kIndexModeUtterance);
        current.selected_index = kept.selected_index;
    } else if (kept.input_kind == 0) {
        if (kept.nbest_count <= 0) {
            info->error = DM_ERR_EMPTY_INPUT;
        } else {
            current.selected_index = 0;
            info->error = NLU_NBest_Select(&kept, current.user_utterence);
        }
    } else {
        info->error = DM_ERR_BAD_ARGUMENT;
    }
    return info->error;
}

int DM_Dialog_Get_Output(DialogOutput* out) {
    if (out == nullptr) return DM_ERR_BAD_ARGUMENT;
    std::memset(out, 0, sizeof(*out));
    if (new_dialog_info == nullptr) return DM_ERR_NOT_CREATED;
    DM_Make_Output(new_dialog_info, out);
    return new_dialog_info->error;
}

void DM_Make_Output(DialogInfo* info, DialogOutput* out) {
    const SentenceInfo& current = info->current;
    const bool rerun_as_choice = current.changed != 0;

    CopyText(out->user_utterance, rerun_as_choice ? current.changed_utterance : current.user_utterence);
    CopyText(out->system_utterance, current.system_utterance);
    CopyText(out->user_postag, current.postag);
    out->dialog_mode = (rerun_as_choice && current.dialog_mode == 0) ? 2 : current.dialog_mode;
    out->system_action = current.system_action;
    out->domain = current.domain;
    out->main_action = current.main_action;
    out->dialog_act = current.dialog_act;

    out->ne_count = DM_Bounded_Count(current.ne_count, DM_NE_MAX);
    std::memcpy(out->ne, current.ne, sizeof(NeItem) * out->ne_count);
    out->question_count = DM_Bounded_Count(current.question_count, DM_QUESTION_MAX);
    std::memcpy(out->question, current.question, sizeof(int32_t) * out->question_count);
    out->select_count = DM_Bounded_Count(current.select_count, DM_SELECT_MAX);
    std::memcpy(out->select, current.select, sizeof(NeItem) * out->select_count);

    out->tm = current.tm;
    out->select_type = info->search_result.type;
    out->select_index = current.select_index;
    out->pattern_flag = current.pattern_flag;
    out->classify_type = current.classify_type;
    out->ambiguity = current.ambiguity;
    out->generation_flag = info->cache_nlg_done;
    out->inapp_domain = info->domain;
    // Slot info depends on the system action, so it comes last.
    Get_SlotInfo(info, out);
}

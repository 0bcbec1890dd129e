// The steps of one dialogue turn. A cached result skips understanding (and, when it
// holds the system action, the dialogue steps too); the previous turn stays untouched
// until the backup, so every step can compare the two.
#include <dialogue/dialog_steps.h>

#include <dialogue/dialog_build.h>
#include <dialogue/dialog_manager.h>
#include <dialogue/dialog_system_action.h>
#include <dialogue/dialog_turn.h>
#include <dialogue/nlu_process.h>
#include <dialogue/sentence_cache.h>
#include <dialogue/task_manager.h>
#if defined(DIALOG_BUILD_KO)
#include <dialogue/ko_understanding.h>
#endif

namespace {

const int kCancelled = 7;

int ChangeMainAction(DialogInfo* info) {
#if defined(DIALOG_BUILD_EN)
    return TM_Change_MainAction_ENG(info);
#elif defined(DIALOG_BUILD_KO)
    return TM_Change_MainAction_KOR(info);
#else
    return TM_Change_MainAction_ES(info);
#endif
}

void Backup(DialogInfo* info) {
    DM_Set_Next_Mode(info);
    info->previous = info->current;
}

}  // namespace

int DM_Dialog_Process_Caching() {
    DialogInfo* info = new_dialog_info;
    if (info == nullptr) return DM_ERR_NOT_CREATED;
    Cache_Sentence_Check(&info->current);
    return DM_OK;
}

int DM_Dialog_Process_NLU() {
    DialogInfo* info = new_dialog_info;
    if (info == nullptr) return DM_ERR_NOT_CREATED;
    if (info->cache_nlu_done == 1) return DM_OK;
    info->error = NLU_Process(&info->current);
    return info->error;
}

int DM_Dialog_Process_Discourse() {
    DialogInfo* info = new_dialog_info;
    if (info == nullptr) return DM_ERR_NOT_CREATED;
    if (info->cache_dm_done == 1) return DM_OK;
    DM_Discourse_Manage(info);
    return info->error;
}

int DM_Dialog_Process_TM() {
    DialogInfo* info = new_dialog_info;
    if (info == nullptr) return DM_ERR_NOT_CREATED;
    if (info->cache_dm_done == 1) return DM_OK;
    TM_Check_Error(info);
    ChangeMainAction(info);
    return info->error;
}

int DM_Dialog_Process_Search() {
    return new_dialog_info != nullptr ? new_dialog_info->error : DM_ERR_NOT_CREATED;
}

int DM_Dialog_Process_SA() {
    DialogInfo* info = new_dialog_info;
    if (info == nullptr) return DM_ERR_NOT_CREATED;
    if (info->cache_dm_done == 1) return DM_OK;
    TM_Check_Duplication(info);
    if (DM_Set_System_Action(info) == 0 && info->current.system_action == kCancelled) {
        info->error = DM_OK;
        Backup(info);
    }
    return info->error;
}

int DM_Dialog_Process_IM() {
    DialogInfo* info = new_dialog_info;
    if (info == nullptr) return DM_ERR_NOT_CREATED;
    if (info->cache_dm_done == 1) return DM_OK;
    TM_Intention_Mapper(info);
    return info->error;
}

int DM_Dialog_Process_NLG() {
    return new_dialog_info != nullptr ? new_dialog_info->error : DM_ERR_NOT_CREATED;
}

int DM_Dialog_Process_BackupSentence() {
    DialogInfo* info = new_dialog_info;
    if (info == nullptr) return DM_ERR_NOT_CREATED;
    Backup(info);
    return info->error;
}

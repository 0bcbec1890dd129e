// The understanding core's mode and the context the application fixes for a turn.
// Without a created core the getters answer as for a fresh one.
#include <dialogue/core_hooks.h>
#include <dialogue/nlu_core.h>

namespace {

constexpr int kLastMode = 4;  // message reading

}  // namespace

int NLU_Set_Mode(int mode) {
    if (!new_nlu_info || mode < 0 || mode > kLastMode) return -1;
    new_nlu_info->mode = mode;
    return 0;
}

int NLU_Get_Mode() { return new_nlu_info ? new_nlu_info->mode : 0; }

const char* NLU_Get_Resource_Root() { return new_nlu_info ? new_nlu_info->resource_root : ""; }

int NLU_Set_Domain(int domain) {
    if (new_nlu_info) new_nlu_info->app_domain = domain;
    return 0;
}

int NLU_Get_Domain() { return new_nlu_info ? new_nlu_info->app_domain : 0; }

int NLU_Set_MainAction(int main_action) {
    if (new_nlu_info) new_nlu_info->app_main_action = main_action;
    return 0;
}

int NLU_Get_MainAction() { return new_nlu_info ? new_nlu_info->app_main_action : 0; }

int NLU_Set_DialogAct(int dialog_act) {
    if (new_nlu_info) new_nlu_info->app_dialog_act = dialog_act;
    return 0;
}

int NLU_Get_DialogAct() { return new_nlu_info ? new_nlu_info->app_dialog_act : 0; }

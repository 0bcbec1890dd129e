// The application's own words (contacts, application names, songs) go to the
// understanding core's entity dictionary: the Korean store in the Korean build.
#include <dialogue/dialog_system_action.h>

#include <dialogue/nlu_core.h>
#include <dialogue/nlu_create.h>
#if defined(DIALOG_BUILD_KO)
#include <dialogue/ko_ne.h>
#endif

#if defined(DIALOG_BUILD_KO)
// The Korean store is filled again at creation: words given before it would be lost, so
// they are refused, as the other builds' dictionary refuses them.
int DM_UserData_String_Load(const char* text, int type) {
    return new_nlu_info ? NLU_UserData_String_Load_KOR(text, type) : DM_ERR_FAILURE;
}
int DM_UserData_Load(const char* file_name, int type) {
    return new_nlu_info ? NLU_UserData_Load_KOR(file_name, type) : DM_ERR_FAILURE;
}
int DM_UserData_Insert(const char* text, int type) {
    return new_nlu_info ? NLU_UserData_Insert_KOR(text, type) : DM_ERR_FAILURE;
}
int DM_UserData_Unload() { return new_nlu_info ? NLU_UserData_Unload_KOR() : DM_ERR_FAILURE; }
#else
int DM_UserData_String_Load(const char* text, int type) { return NLU_UserData_String_Load_ENG(text, type); }
int DM_UserData_Load(const char* file_name, int type) { return NLU_UserData_Load_ENG(file_name, type); }
int DM_UserData_Insert(const char* text, int type) { return NLU_UserData_Insert_ENG(text, type); }
int DM_UserData_Unload() { return NLU_UserData_Unload_ENG(); }
#endif

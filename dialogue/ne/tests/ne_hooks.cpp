// What the understanding core gives the entity code, for the entity tests: the mode and
// resource root the test sets, and the dialogue state.
#include <dialogue/core_hooks.h>
#include <dialogue/dialog_build.h>
#include <dialogue/dialog_manager.h>
#include <dialogue/ne_select.h>

#include "ne_fixture.h"

// A test that links the real dialogue manager takes the dialogue state from it.
#if !defined(NE_TEST_LINKS_DIALOG_MANAGER)
DialogInfo* new_dialog_info = nullptr;
#endif

#if defined(DIALOG_BUILD_KO) && !defined(NE_TEST_LINKS_KO_SEARCH)
// The Korean pack's invalid-candidate hook; the selection tests need no Korean rules.
int Check_Invalid_DictCand_KOR(const char*) { return 1; }
// The Korean merge of the domain expert's pass: none here.
int Entity_Merge_KOR(NluSentence* sentence) { return sentence ? sentence->ne_count : 0; }
#endif

#if defined(DIALOG_BUILD_KO)
// The entity tokens of the domain expert's pass come from the Korean tagging hooks, which
// the entity tests never reach: the entity code sits below them on every link line.
int Make_PosTag_NE_KOR(NluSentence*) { return 1; }
#endif

int NLU_Get_Mode() { return g_test_mode; }
const char* NLU_Get_Resource_Root() { return g_test_root.c_str(); }

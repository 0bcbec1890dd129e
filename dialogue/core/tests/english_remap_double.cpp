// The English pack's remapping hook; until it exists the English turn tests remap by
// the common rules only.
#include <dialogue/task_manager.h>

int TM_Change_MainAction_ENG(DialogInfo* info) { return TM_Change_MainAction_Common(info); }

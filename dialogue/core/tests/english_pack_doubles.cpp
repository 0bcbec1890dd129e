// The English pack supplies the English cancel words and hypothesis score; until it
// exists the English tests take "cancel" as the only cancel word and score nothing.
#include <dialogue/dialog_turn.h>
#include <dialogue/nlu_core.h>

#include <cstring>

int Check_Cancel_Text_ENG(const char* text) { return text != nullptr && std::strcmp(text, "cancel") == 0; }
int NBest_Calcurate_Score_ENG(const char*) { return 0; }

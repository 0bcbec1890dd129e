// Writes QZNZ.db from a tab-separated rule list (pattern, replacement, group, mode).
#include "tool_hooks.h"

#include <dialogue/norm_regex.h>

int main(int argc, char** argv) {
    const int status = RunBuildAndWrite(argc, argv, "normalisation expressions", Norm_Regex_Build, Norm_Regex_Write);
    Norm_Regex_Unload();
    return status;
}

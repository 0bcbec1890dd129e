// Writes QZRA.db from a list of "annotation$local$foreign" lines.
#include "tool_hooks.h"

#include <dialogue/rep_annot.h>

int main(int argc, char** argv) {
    const int status = RunBuildAndWrite(argc, argv, "representative annotations", Representative_Annot_Build,
                                        Representative_Annot_Write);
    Representative_Annot_Unload();
    return status;
}

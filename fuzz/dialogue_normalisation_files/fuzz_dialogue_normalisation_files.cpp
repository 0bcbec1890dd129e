// QZNZ.db and QZRA.db are read from the resource root at engine creation: whatever the
// bytes, the loaders either refuse the file or load lists that the engine can use. Each
// input is offered as both files, then the loaded lists are exercised.
#include <dialogue/core_hooks.h>
#include <dialogue/dialog_build.h>
#include <dialogue/norm_regex.h>
#include <dialogue/rep_annot.h>

#include "../scratch_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const std::string& Root() { return FuzzScratchDir("fuzz_dialogue_norm", {DIALOG_DB_DIR DIALOG_LOCALE_DIR}); }

void Put(const char* name, const uint8_t* data, size_t size) {
    FILE* f = fopen((Root() + DIALOG_DB_DIR DIALOG_LOCALE_DIR + name).c_str(), "wb");
    if (!f) abort();
    if (size && fwrite(data, 1, size, f) != size) abort();
    fclose(f);
}

}  // namespace

const char* NLU_Get_Resource_Root() { return Root().c_str(); }
int NLU_Get_Mode() { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Put("QZNZ.db", data, size);
    Put("QZRA.db", data, size);
    if (Norm_Regex_Load()) {
        for (int mode = 0; mode < NORM_MODES; ++mode) {
            char text[500] = "Call mom at 5 PM and send the colour photo please";
            normalize_by_mode(text, mode);
            if (strlen(text) > 499) abort();
        }
    }
    Norm_Regex_Unload();
    if (Representative_Annot_Load()) {
        for (int i = 0; i < rep_annot_list.count; ++i) {
            const char* annotation = Get_Representative_Annot_At_Idx(i);
            if (!annotation || strlen(annotation) > 80) abort();
            Get_Local_Representative_Annot(annotation);
            Get_Foreign_Representative(Get_Foreign_Annot_RA(annotation));
        }
        Get_Annot_Representative("messages");
    }
    Representative_Annot_Unload();
    return 0;
}

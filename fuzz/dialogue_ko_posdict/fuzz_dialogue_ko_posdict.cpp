// The Korean analysis dictionary QZP.db is read from the resource root on every tagging
// call: whatever the bytes, the loader refuses them or every lookup stays inside the
// blocks it read, and a refused file leaves nothing to look up.
#include <dialogue/core_hooks.h>
#include <dialogue/dialog_build.h>
#include <dialogue/ko_pos.h>
#include <speech/frontend_korean.h>

#include "../scratch_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const std::string& Root() { return FuzzScratchDir("fuzz_dialogue_ko_posdict", {DIALOG_DB_DIR DIALOG_LOCALE_DIR}); }

// Keys of the seed dictionary (analyser letters) and a few that no file has.
const char* const kKeys[] = {"i", "ga", "ggeso", "eso", "eul", "reul", "a", "zzzz", "\xFF\xFE"};

}  // namespace

const char* NLU_Get_Resource_Root() { return Root().c_str(); }
int NLU_Get_Mode() { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = Root() + DIALOG_DB_DIR DIALOG_LOCALE_DIR "QZP.db";
    WriteFuzzFile(path, data, size);
    // The refusal message of a missing file is not what is fuzzed here.
    const int loaded = db_open();
    for (const char* key : kKeys) {
        stDictKey k{};
        snprintf(k.szKey, sizeof k.szKey, "%s", key);
        k.nLen = static_cast<int32_t>(strlen(k.szKey)) + 1;
        const stDictResult r = db_fetch(k);
        if (strlen(r.szCont) >= 120) abort();
        if (loaded != 0 && r.szCont[0]) abort();
    }
    CloseDict();
    return 0;
}

// The state text comes back from the application, which may have kept it anywhere:
// whatever it holds, reading stays inside the records, and the state read from it
// writes a text that reads back to the same state.
#include <dialogue/dialog_manager.h>
#include <dialogue/dialog_state_text.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The natives pass at most 49,999 bytes of a Java string.
    const std::string text(reinterpret_cast<const char*>(data), size < 49999 ? size : 49999);
    if (DM_Memory_Alloc() != 1) abort();
    DM_Dialog_Initialize();
    DM_Set_PrevSentenceInfo(text.c_str());

    std::vector<char> first(DM_STATE_TEXT_SIZE), second(DM_STATE_TEXT_SIZE);
    if (DM_Get_PrevSentenceInfo(first.data()) != 0) abort();
    if (std::strlen(first.data()) >= DM_STATE_TEXT_SIZE) abort();
    if (DM_Set_PrevSentenceInfo(first.data()) != 0) abort();
    if (DM_Get_PrevSentenceInfo(second.data()) != 0) abort();
    if (std::strcmp(first.data(), second.data()) != 0) abort();
    DM_Memory_Free();
    return 0;
}

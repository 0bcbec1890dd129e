// A lexicon file is outside input: whatever its head, slots, keys and entries, the loaders
// and lookups of the US, UK and French lexicons read only inside the file and the entry
// they return is terminated within its field.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "english/eng_lexicon.h"
#include "english/eng_workspace.h"
#include "french/fr_lexicon.h"
#include "speech/tts_file.h"
#include "speech/tts_state.h"

namespace {

// The lexicon loaders open a path: one scratch file under $TMPDIR holds each input in
// turn, and goes when the process exits.
char g_path[4096];

void RemoveScratch() { unlink(g_path); }

int ScratchFile() {
    const char* tmp = getenv("TMPDIR");
    snprintf(g_path, sizeof g_path, "%s/fuzz_speech_lexicon_XXXXXX", tmp != nullptr && *tmp ? tmp : "/tmp");
    int fd = mkstemp(g_path);
    if (fd >= 0) atexit(RemoveScratch);
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int fd = ScratchFile();
    const char* path = g_path;
    if (fd < 0) abort();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) abort();
    gTI_pVariable->pScratchLex = g_pcShareMemory + 4;
    if (nVen_TTS_fopen(&g_iorec_TagDict, path, "rb") != 1) abort();
    static const char* const kWords[] = {"the", "a", "Station", "", "parle", "dEcembre",
                                         "\xc3\xa9t\xc3\xa9", "x"};
    for (int language : {TTS_LANG_US_ENGLISH, TTS_LANG_UK_ENGLISH, TTS_LANG_FRENCH}) {
        gTI_pVariable->cLanguage = static_cast<int8_t>(language);
        nVen_tokenStructMemAssign();
        for (const char* word : kWords) {
            stDicItem out;
            int r = language == TTS_LANG_FRENCH ? nVen_SearchTaggerDic_French(word, &out)
                                                : nVen_SearchTaggerDic(word, &out, 1);
            size_t len = strnlen(out.szText, sizeof out.szText);
            if (r == 1 && (len >= 80 || out.nSize != static_cast<int32_t>(len + 1))) abort();
            if (r != 1 && (r != -1 || len != 0)) abort();
        }
    }
    nVen_TTS_fclose(&g_iorec_TagDict);
    return 0;
}

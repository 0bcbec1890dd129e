/*
 * Opens the dictionary file on the global g_iorec_TagDict before loadTTS_Korean and closes it
 * afterwards.
 */
#include "korean_dictionary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "speech/frontend_korean.h"
#include "speech/tts_file.h"

namespace kortest {

void LoadDictionary() {
    const char* dir = std::getenv("KOREAN_DATA_DIR");
    // An unset variable returns here, before a null pointer can reach std::string.
    ASSERT_NE(dir, nullptr);
    std::string path = std::string(dir) + "/kr_dic.dat";
    ASSERT_EQ(nVen_TTS_fopen(&g_iorec_TagDict, path.c_str(), "rb"), 1) << path;
    ASSERT_EQ(loadTTS_Korean(), 1);
    nVen_TTS_fclose(&g_iorec_TagDict);
}

void UnloadDictionary() { unloadTTS_Korean(); }

}  // namespace kortest

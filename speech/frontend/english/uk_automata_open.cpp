// The UK voice data's letter-to-sound model: loaded from the voice data directory when
// the UK data opens, freed when it closes.
#include <cstdio>
#include <string>

#include "english/uk_lts.h"
#include "platform/device_path.h"
#include "speech/tts_services.h"
#include "speech/tts_state.h"

extern "C" {

int nVen_init_automata_uk(void) {
    char path[sizeof g_TTSDB_PATH + 16];
    int n = std::snprintf(path, sizeof path, "%s%s", g_TTSDB_PATH, "uk_lts.dat");
    if (n < 0 || n >= static_cast<int>(sizeof path)) return 0;
    UK_LTS_MVTP_lts_delete(g_strcLts);
    // The directory is a device path, as for the other voice files the open reads.
    g_strcLts = UK_LTS_MVTP_cartlts_load(platform::MapDevicePath(path).c_str(), 0);
    return g_strcLts ? 1 : 0;
}

void nVen_close_automata_uk(void) {
    UK_LTS_MVTP_lts_delete(g_strcLts);
    g_strcLts = nullptr;
}

}  // extern "C"

// The 55 Korean tag names, whose index plus '0' is the tag code, and the lookup of the
// dictionary keys' hash, which the dictionary builder shares with the analyser.
#include <cstring>

#include "english/eng_lexicon.h"
#include "speech/frontend_korean.h"

extern "C" {

const char posTags[KOR_TAGS][4] = {
    "INI", "sc", "se", "sl", "sr", "sd", "su", "sy", "so", "fw", "nb",
    "nc", "na", "ns", "nr", "nu", "nd", "np", "nm", "ni", "nn", "vb",
    "vj", "vi", "vx", "dn", "dm", "di", "du", "ad", "am", "ai", "ac",
    "it", "ps", "po", "pd", "pv", "pa", "pp", "pt", "px", "pc", "ec",
    "ex", "ed", "en", "ep", "ef", "xn", "xv", "xj", "xa", "FIN", "int",
};

char TagIdx(const char* name) {
    for (int i = 0; i < KOR_TAGS; ++i)
        if (std::strcmp(posTags[i], name) == 0) return static_cast<char>('0' + i);
    return 'g';
}

// Bob Jenkins' lookup2, the same hash as the English lexicon's.
uint32_t lookup(const char* key, uint32_t length, uint32_t initial) { return nVen_db_lookup(key, length, initial); }

}  // extern "C"

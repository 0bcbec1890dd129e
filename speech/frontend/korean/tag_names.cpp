// The 55 Korean tag names, whose index plus '0' is the tag code, their frequencies, and the
// lookup of the dictionary keys' hash, which the data builders share with the analyser.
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

// Morphemes of each tag in the training data, in tag-code order.
const int32_t tagfreq[KOR_TAGS] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,
    54562, 28361, 3172, 12755, 3844, 4750, 837, 684, 79, 1719, 14475,
    4755, 48, 4365, 1835, 62, 48, 163, 6199, 9, 2, 1000,
    21, 5873, 8584, 5490, 18, 11059, 3484, 5975, 2892, 1568, 9322,
    3760, 12186, 1368, 4369, 6780, 5996, 8070, 1317, 320, 0, 1,
};

char TagIdx(const char* name) {
    for (int i = 0; i < KOR_TAGS; ++i)
        if (std::strcmp(posTags[i], name) == 0) return static_cast<char>('0' + i);
    return 'g';
}

// Bob Jenkins' lookup2, the same hash as the English lexicon's.
uint32_t lookup(const char* key, uint32_t length, uint32_t initial) { return nVen_db_lookup(key, length, initial); }

}  // extern "C"

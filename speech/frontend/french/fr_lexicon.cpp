// The French tagger dictionary: the French constants and pair table on the shared lexicon
// layout, the loader that the workspace layout calls before every French sentence, and
// the fetch the French tagger uses. Reads fr_dic.dat through g_iorec_TagDict.
#include "french/fr_lexicon.h"

#include <cstring>

#include "english/eng_workspace.h"
#include "speech/tts_state.h"

extern "C" {
uint32_t* nvfr_scramble;
uint8_t* nvfr_tab;
}

using namespace nven::lex;

namespace {

// Rows stand for the bytes 0x81 + row; sorted by unsigned byte value.
const char kConvertKeyTableFrench[kPairRows][3] = {
    "Bt", "Dr", "Ec", "Ee", "Ep", "Er", "Es", "Et", "ab", "ac", "ag", "ai", "al", "am", "an",
    "ap", "ar", "as", "at", "au", "ba", "bi", "bo", "br", "ca", "ce", "ch", "ci", "co", "cr",
    "ct", "dE", "de", "di", "ec", "el", "em", "en", "er", "es", "et", "eu", "ez", "fi", "ge",
    "gr", "ha", "he", "hi", "ia", "ic", "ie", "if", "ig", "il", "im", "in", "io", "iq", "ir",
    "is", "it", "lE", "la", "le", "li", "ll", "lo", "ma", "me", "mi", "mo", "mp", "na", "nc",
    "nd", "ne", "ng", "ni", "nn", "no", "ns", "nt", "oc", "ol", "om", "on", "op", "or", "os",
    "ot", "ou", "pa", "pe", "ph", "pi", "po", "pr", "qu", "rE", "ra", "re", "ri", "ro", "sa",
    "se", "si", "so", "ss", "st", "su", "tE", "ta", "te", "ti", "to", "tr", "tt", "ua", "ue",
    "ui", "ul", "ur", "us", "ut", "ve", "vi",
};

}  // namespace

int nVen_loadHashParam_French(void) { return LoadHashParams(kFrench); }

uint32_t nVen_phash_French(const char* key, int n) {
    uint32_t len = n < 0 ? 0u : static_cast<uint32_t>(n);
    return PerfectHash(kFrench, key, len, Tables().scramble, Tables().tab);
}

void nVen_ConvertKeyWord_French(const char* word, char* key) {
    size_t n = word ? strnlen(word, kMaxKeyWord) : 0;
    PackPairs(reinterpret_cast<const unsigned char*>(word ? word : ""), n,
              kConvertKeyTableFrench, key);
}

int nVen_db_fetch_French(stDicItem* keyrec, stDicItem* out) {
    g_gcRuleBuffer = static_cast<unsigned char*>(gTI_pVariable->pScratchLex);
    nvfr_scramble = Tables().scramble;
    nvfr_tab = Tables().tab;
    nVen_ConvertKeyWord_French(keyrec->szText, db_featch_encbuff);
    return FetchEntry(kFrench, keyrec->szText, KeyTextLength(keyrec), db_featch_encbuff, out);
}

int nVen_SearchTaggerDic_French(const char* word, stDicItem* out) {
    size_t len = word ? strnlen(word, 59) : 0;
    std::memcpy(aDicKey.szText, word ? word : "", len);
    aDicKey.szText[len] = '\0';
    aDicKey.nSize = static_cast<int32_t>(len + 1);
    return nVen_db_fetch_French(&aDicKey, out);
}

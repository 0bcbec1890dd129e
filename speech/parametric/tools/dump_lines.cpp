// The label and per-phone lines of the dump tools, read from the label store and the
// per-phone arrays the current sentence left; frfe_dump and kor_dump print through it.
#include "dump_lines.h"

#include <cstring>

#include "hts_engine.h"
#include "labels.h"
#include "speech/frontend_services.h"
#include "speech/tts_state.h"

namespace dumplines {

void PrintLabels(std::FILE* out) {
    const HTS_Label& labels = engine.label;
    for (int k = 0; k < labels.size && k < HTS_MAX_LABELS; ++k) {
        std::fprintf(out, "label\t%s", HTS_PhonemeString(labels.label[k][2]));
        for (int f = 0; f < htsmodel::kLabelBytes; ++f) std::fprintf(out, " %d", labels.label[k][f]);
        std::fprintf(out, "\n");
    }
}

void PrintPhoneEntries(std::FILE* out) {
    for (int p = 0; p < g_nPhones && p < TTS_MAX_PHONES; ++p)
        std::fprintf(out, "entry\t%d\t%c\t%d\t%d\t%d\t%d\t%d\n", p, alphabet_ID[p] ? alphabet_ID[p] : '-', st_Bnd[p],
                     WordIndex_of_phone[p], xpit[p], xLdur[p], xRdur[p]);
}

bool ReadText(const char* file, std::string* text) {
    std::FILE* in = file ? std::fopen(file, "rb") : stdin;
    if (!in) {
        std::perror(file);
        return false;
    }
    text->clear();
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) text->append(buf, n);
    if (in != stdin) std::fclose(in);
    text->resize(std::strlen(text->c_str()));  // the engine's text ends at a NUL
    return true;
}

}  // namespace dumplines

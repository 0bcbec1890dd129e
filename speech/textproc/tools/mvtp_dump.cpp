// Runs a text through the engine's two sentence phases for a text-processing language, as
// the engine does: its database from the data directory, each sentence cut, processed and
// adjusted, then labelled. UTF-8 in, one line a record out:
//   sentence <text>
//   word <index> <text> <start> <end> <break mark> <part-of-speech codes> <phones>
//   syllable <word> <phones> <class>
//   phrase <first word> <words> <syllables>
//   label <phone name> <the label's numbers>
// and with --arrays the per-phone arrays of the pass to unit selection:
//   entry <index> <letter> <strength> <play-sync word> <pitch> <left and right duration>
//   mvtp_dump -d data-directory [--arrays] language-code [file]   (standard input without one)
// Exits 1 when the database does not load or a sentence fails a step.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dump_lines.h"
#include "speech/frontend_services.h"
#include "speech/mvtp_engine.h"
#include "speech/nven.h"
#include "speech/tts_file.h"
#include "speech/tts_services.h"
#include "speech/tts_settings.h"

namespace {

std::string Codes(const uint8_t* codes, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += (i ? "," : "") + std::to_string(codes[i]);
    return out.empty() ? "-" : out;
}

std::string PosCodes(const stTTSWord& word) {
    if (word.nPosCount <= 0) return "-";
    std::string out = std::to_string(TTS_WordPosCode(&word));
    if (word.nPosCount > 1) out += "," + std::to_string(word.acPos[2]);
    return out;
}

void PrintRecords(const stTTSVar* v) {
    for (int w = 0; w < v->nWordCnt && w < TTS_MAX_WORDS; ++w) {
        const stTTSWord& word = v->astWord[w];
        const std::string text(word.szWord, strnlen(word.szWord, sizeof word.szWord));
        std::printf("word\t%d\t%s\t%d\t%d\t%c\t%s\t%s\n", w, text.c_str(), word.nTextStart, word.nTextEnd,
                    word.cBreak ? word.cBreak : '-', PosCodes(word).c_str(),
                    Codes(word.acPhone, word.nPhoneCount).c_str());
        for (int s = 0; word.ptSyllable && s < word.nSylCount; ++s)
            std::printf("syllable\t%d\t%d\t%d\n", w, word.ptSyllable[s].nPhoneNum, word.ptSyllable[s].cSylType);
    }
    for (int p = 0; p < v->nPhraseCnt && p < TTS_MAX_PHRASES; ++p)
        std::printf("phrase\t%d\t%d\t%d\n", v->astPhrase[p].nFirstWord, v->astPhrase[p].nWordNum,
                    v->astPhrase[p].nSylNum);
}

int Usage(const char* program) {
    std::fprintf(stderr, "usage: %s -d data-directory [--arrays] language-code [file]\n", program);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir;
    bool arrays = false;
    int language = -1;
    const char* file = nullptr;
    for (int arg = 1; arg < argc; ++arg) {
        if (std::strcmp(argv[arg], "-d") == 0 && arg + 1 < argc) {
            dir = argv[++arg];
            if (!dir.empty() && dir.back() != '/') dir += '/';
        } else if (std::strcmp(argv[arg], "--arrays") == 0) {
            arrays = true;
        } else if (language < 0 && argv[arg][0] >= '0' && argv[arg][0] <= '9') {
            language = std::atoi(argv[arg]);
        } else if (argv[arg][0] != '-' && file == nullptr) {
            file = argv[arg];
        } else {
            return Usage(argv[0]);
        }
    }
    if (dir.empty() || language < 0) return Usage(argv[0]);
    const char* name = MVTP_DatabaseName(language);
    if (!name) {
        std::fprintf(stderr, "mvtp_dump: %d is not a text-processing language\n", language);
        return 2;
    }
    std::string text;
    if (!dumplines::ReadText(file, &text)) return 1;

    // The label builder picks its phone names and rules by the sentence's language.
    nVen_SetTTS_Language(language);
    stTTSVar* v = gTI_pVariable;
    v->cLanguage = static_cast<int8_t>(language);
    if (dir.size() >= sizeof g_TTSDB_PATH) {
        std::fprintf(stderr, "mvtp_dump: data directory too long\n");
        return 1;
    }
    std::snprintf(g_TTSDB_PATH, sizeof g_TTSDB_PATH, "%s", dir.c_str());
    const std::string path = dir + name;
    if (nVen_TTS_fopen(&g_iorec_TagDict, path.c_str(), "rb") != 1 || Load_MVTP() != 1) {
        std::fprintf(stderr, "mvtp_dump: %s does not load\n", path.c_str());
        nVen_TTS_fclose(&g_iorec_TagDict);
        return 1;
    }
    // The engine runs the pass only for sentences that go to unit selection, whose words
    // the label builder leaves out of the play-sync table: the pass then numbers them.
    if (arrays) g_nTTS_SynthesisMode = 2;
    nVen_SetRequestText(v, text.data(), static_cast<int32_t>(text.size()));
    int status = 0;
    while (nVen_ExtractOneSentence_MVTP() > 0) {
        std::printf("sentence\t%s\n", g_szSentence);
        bool ok = Process_MVTP() == 1 && v->nWordCnt > 0 && Adjust_MVTP() == 1;
        if (ok) PrintRecords(v);
        ok = ok && Make_HTS_Feature() == 1;
        if (ok) dumplines::PrintLabels(stdout);
        if (ok && arrays) {
            ok = Pass_To_Synthesis_MVTP() == 1;
            if (ok) dumplines::PrintPhoneEntries(stdout);
        }
        if (!ok) {
            std::printf("failed\n");
            status = 1;
        }
    }
    Unload_MVTP();
    nVen_TTS_fclose(&g_iorec_TagDict);
    return status;
}

// Prints the normalised sentences of a Korean text, one a line, as the engine's sentence
// extraction cuts, normalises and prepares them. EUC-KR in, UTF-8 out (through iconv).
//   kor_dump [-d voice-data-directory] [--arrays] [file]   (standard input without a file)
// With -d the English-reading dictionary of that directory reads Latin words, and when
// the directory holds kr_dic.dat each sentence is followed by a tab and its best path
// (the eojeols, blank-separated, as morpheme/tag pairs joined by '+'), then the engine's
// analysis of it, a line each:
//   eojeol <text> <morpheme/engine tag, joined by '+'> <pronunciation> <break level> <mark>
//   label <phone name> <the label's 54 numbers>
// and with --arrays the per-phone arrays of the pass to unit selection:
//   entry <index> <letter> <strength> <play-sync word> <pitch> <left and right duration>
// Exits 1 when a sentence fails a step of the analysis.
#include <iconv.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "dump_lines.h"
#include "speech/frontend_korean.h"
#include "speech/frontend_services.h"
#include "speech/mvtp_bridge.h"
#include "speech/nven.h"
#include "speech/tts_file.h"
#include "speech/tts_linguistic.h"
#include "speech/tts_settings.h"
#include "speech/tts_state.h"

namespace {

std::string ToUtf8(iconv_t cd, const char* text) {
    std::string out;
    char buf[4096];
    char* in = const_cast<char*>(text);
    size_t left = std::strlen(text);
    while (left > 0) {
        char* o = buf;
        size_t room = sizeof buf;
        if (iconv(cd, &in, &left, &o, &room) == static_cast<size_t>(-1) && o == buf) {
            out += '?';  // a byte iconv cannot read
            ++in;
            --left;
            continue;
        }
        out.append(buf, o - buf);
    }
    return out;
}

bool LoadAnalyser(const std::string& dir) {
    std::string path = dir + "kr_dic.dat";
    if (nVen_TTS_fopen(&g_iorec_TagDict, path.c_str(), "rb") != 1) return false;
    bool ok = loadTTS_Korean() == 1;
    nVen_TTS_fclose(&g_iorec_TagDict);
    return ok;
}

// The sentence's best path, read back from Johab to UTF-8.
std::string BestPath(iconv_t cd, const char* sentence, stKorMA* ma, stKorTextAnalysis* ta) {
    int length = static_cast<int>(std::strlen(sentence));
    std::string johab(length + length / 14 + 2, '\0');
    KorTPP_Wan2Johab(sentence, johab.data(), length, gTI_pVariable);
    MAT(johab.c_str(), ma);
    GetTextAnalysis(ma, ta);
    std::string out;
    for (int k = 0; k < ta->nEojeolCnt; ++k) {
        const stKorEojeolMorphs& e = ta->astEojeol[k];
        if (k) out += ' ';
        for (int i = 0; i < e.nMorphCnt; ++i) {
            char text[KOR_MA_MORPH_TEXT];
            if (!ks(e.pszMorph[i], text, 0)) std::snprintf(text, sizeof text, "%s", e.pszMorph[i]);
            out += (i ? "+" : "") + ToUtf8(cd, text) + "/" + e.pszTag[i];
        }
    }
    return out;
}

// The sentence through the engine's Korean analysis steps, with what each left.
bool Analyse(iconv_t johab, bool arrays) {
    stTTSVar* v = gTI_pVariable;
    if (GetPosTagging(v->acKorText, v) != 1 || GetIPInfo(v) != 1 || GetCartInfo(v) != 1 ||
        Kor_AdjustPhonemeForHTS() != 1)
        return false;
    // The word count is the analysis's; the preparation's eojeol count misses a last eojeol
    // whose full stop the preparation added.
    const int words = v->nWordCnt;
    for (int i = 0; i < words && i < TTS_MAX_WORDS && i < TTS_KOR_MAX_EOJEOLS; ++i) {
        const stKorEojeol& e = v->astKorEojeol[i];
        const stTTSWord& w = v->astWord[i];
        std::string morphs;
        for (int m = 0; m < e.nMorphCnt && m < TTS_KOR_MORPHS; ++m)
            morphs += (m ? "+" : "") + ToUtf8(johab, e.aszMorph[m]) + "/" + e.aszPos[m];
        const int length = w.nKorPronLen < 0 ? 0 : w.nKorPronLen > static_cast<int>(sizeof w.szKorPron)
                                                       ? static_cast<int>(sizeof w.szKorPron) : w.nKorPronLen;
        const std::string pron(w.szKorPron, static_cast<size_t>(length));
        std::printf("eojeol\t%s\t%s\t%s\t%d\t%c\n", ToUtf8(johab, e.szText).c_str(), morphs.c_str(),
                    ToUtf8(johab, pron.c_str()).c_str(), e.nBreak, w.cBreak ? w.cBreak : '-');
    }
    if (Make_HTS_Feature() != 1) return false;
    dumplines::PrintLabels(stdout);
    if (!arrays) return true;
    if (PassToSynthesis_Kor(v) != 1) return false;
    dumplines::PrintPhoneEntries(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool analyse = false, arrays = false;
    const char* file = nullptr;
    for (int arg = 1; arg < argc; ++arg) {
        if (std::strcmp(argv[arg], "-d") == 0 && arg + 1 < argc) {
            std::string dir = argv[++arg];
            if (!dir.empty() && dir.back() != '/') dir += '/';
            std::snprintf(g_TTSDB_PATH, sizeof g_TTSDB_PATH, "%s", dir.c_str());
            analyse = LoadAnalyser(dir);
        } else if (std::strcmp(argv[arg], "--arrays") == 0) {
            arrays = true;
        } else if (argv[arg][0] != '-' && file == nullptr) {
            file = argv[arg];
        } else {
            std::fprintf(stderr, "usage: %s [-d voice-data-directory] [--arrays] [file]\n", argv[0]);
            return 2;
        }
    }
    std::string text;
    if (!dumplines::ReadText(file, &text)) return 1;
    iconv_t cd = iconv_open("UTF-8", "CP949");
    iconv_t johab = iconv_open("UTF-8", "JOHAB");
    if (cd == reinterpret_cast<iconv_t>(-1) || johab == reinterpret_cast<iconv_t>(-1)) {
        std::perror("iconv_open");
        return 1;
    }
    // The engine runs the pass only for sentences that go to unit selection, whose words
    // the label builder leaves out of the play-sync table: the pass then numbers them.
    if (arrays) g_nTTS_SynthesisMode = 2;
    stTTSVar* v = gTI_pVariable;
    // The label builder picks its phone names and rules by the sentence's language.
    nVen_SetTTS_Language(TTS_LANG_KOREAN);
    v->cLanguage = TTS_LANG_KOREAN;
    nVen_SetRequestText(v, text.data(), static_cast<int32_t>(text.size()));
    auto ma = std::make_unique<stKorMA>();
    auto ta = std::make_unique<stKorTextAnalysis>();
    int status = 0;
    while (Kor_ExtractOneSentence() > 0) {
        std::printf("%s", ToUtf8(cd, g_szSentence).c_str());
        if (analyse) std::printf("\t%s", BestPath(cd, g_szSentence, ma.get(), ta.get()).c_str());
        std::printf("\n");
        if (analyse && !Analyse(johab, arrays)) {
            std::printf("failed\n");
            status = 1;
        }
    }
    iconv_close(johab);
    iconv_close(cd);
    return status;
}

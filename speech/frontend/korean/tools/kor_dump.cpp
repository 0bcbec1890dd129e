// Prints the normalised sentences of a Korean text, one a line, as the engine's sentence
// extraction cuts and normalises them. EUC-KR in, UTF-8 out (through iconv).
//   kor_dump [-d voice-data-directory] [file]   (standard input without a file)
// With -d the English-reading dictionary of that directory reads Latin words, and when
// the directory holds kr_dic.dat each sentence is followed by a tab and its best path:
// the eojeols, blank-separated, as morpheme/tag pairs joined by '+'.
#include <iconv.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "speech/frontend_korean.h"
#include "speech/mvtp_bridge.h"
#include "speech/tts_file.h"
#include "speech/tts_settings.h"
#include "speech/tts_state.h"

// The dump stops before the sentence preparation: every normalised sentence is shown.
extern "C" int SentenceToKorean_New(stTTSVar*) { return 1; }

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

}  // namespace

int main(int argc, char** argv) {
    int arg = 1;
    bool analyse = false;
    if (arg + 1 < argc && std::strcmp(argv[arg], "-d") == 0) {
        std::string dir = argv[arg + 1];
        if (!dir.empty() && dir.back() != '/') dir += '/';
        std::snprintf(g_TTSDB_PATH, sizeof g_TTSDB_PATH, "%s", dir.c_str());
        analyse = LoadAnalyser(dir);
        arg += 2;
    }
    FILE* in = arg < argc ? std::fopen(argv[arg], "rb") : stdin;
    if (!in) {
        std::perror(argv[arg]);
        return 1;
    }
    std::string text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) text.append(buf, n);
    if (in != stdin) std::fclose(in);
    text = text.substr(0, std::strlen(text.c_str()));  // the engine's text ends at a NUL
    iconv_t cd = iconv_open("UTF-8", "CP949");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::perror("iconv_open");
        return 1;
    }
    stTTSVar* v = gTI_pVariable;
    nVen_SetRequestText(v, text.data(), static_cast<int32_t>(text.size()));
    auto ma = std::make_unique<stKorMA>();
    auto ta = std::make_unique<stKorTextAnalysis>();
    while (Kor_ExtractOneSentence() > 0) {
        std::printf("%s", ToUtf8(cd, g_szSentence).c_str());
        if (analyse) std::printf("\t%s", BestPath(cd, g_szSentence, ma.get(), ta.get()).c_str());
        std::printf("\n");
    }
    iconv_close(cd);
    return 0;
}

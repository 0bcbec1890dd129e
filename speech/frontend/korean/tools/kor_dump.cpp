// Prints the normalised sentences of a Korean text, one a line, as the engine's sentence
// extraction cuts and normalises them. EUC-KR in, UTF-8 out (through iconv).
//   kor_dump [-d voice-data-directory] [file]   (standard input without a file)
// With -d the English-reading dictionary of that directory reads Latin words.
#include <iconv.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "speech/frontend_korean.h"
#include "speech/mvtp_bridge.h"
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

}  // namespace

int main(int argc, char** argv) {
    int arg = 1;
    if (arg + 1 < argc && std::strcmp(argv[arg], "-d") == 0) {
        std::string dir = argv[arg + 1];
        if (!dir.empty() && dir.back() != '/') dir += '/';
        std::snprintf(g_TTSDB_PATH, sizeof g_TTSDB_PATH, "%s", dir.c_str());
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
    while (Kor_ExtractOneSentence() > 0) std::printf("%s\n", ToUtf8(cd, g_szSentence).c_str());
    iconv_close(cd);
    return 0;
}

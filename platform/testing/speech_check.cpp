// The speech tests' judging by ear of speech_check.h.
#include "platform/speech_check.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/test_support.h"

namespace testsupport {

std::string ShellQuoted(const std::string& text) {
    std::string q = "'";
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

std::vector<std::string> HeardWords(const std::string& wav) {
    const std::string low = wav + ".16k.wav";
    if (RunCommand("sox " + ShellQuoted(wav) + " -r 16000 " + ShellQuoted(low)) != 0) return {};
    return Words(CommandOutput("pocketsphinx_continuous -infile " + ShellQuoted(low) + " -logfn /dev/null"));
}

size_t WordErrors(const std::vector<std::string>& said, const std::vector<std::string>& heard) {
    std::vector<size_t> row(heard.size() + 1);
    for (size_t j = 0; j <= heard.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= said.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= heard.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (said[i - 1] == heard[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[heard.size()];
}

std::vector<std::string> HeldOutSentences() {
    const char* source = std::getenv("SOURCE_DIR");
    std::ifstream in(std::string(source ? source : ".") + "/speech/parametric/tools/voice_builder/held_out.txt");
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

}  // namespace testsupport

// The speech tests' judging by ear of speech_check.h.
#include "platform/speech_check.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <future>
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
    // Seeded dither: the same speech is always heard the same, so a word error rate
    // near its limit does not pass or fail by chance.
    if (RunCommand("sox -R " + ShellQuoted(wav) + " -r 16000 " + ShellQuoted(low)) != 0) return {};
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

HeldOutScore ScoreHeldOut(const std::string& dir, const std::string& flite_voice,
                          const std::function<bool(const std::string& text, const std::string& wav)>& speak) {
    struct One {
        HeldOutScore score;
        std::string heard;
    };
    const std::vector<std::string> held_out = HeldOutSentences();
    auto score = [&](size_t i) {
        const std::string& sentence = held_out[i];
        std::string text = sentence;
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        const std::string wav = dir + "/ours" + std::to_string(i) + ".wav";
        const std::string reference = dir + "/flite" + std::to_string(i) + ".wav";
        One one;
        one.score.spoken = speak(text + ".", wav) &&
                           RunCommand("flite -voice " + flite_voice + " -t " + ShellQuoted(sentence) + " -o " + reference) == 0;
        const std::vector<std::string> words = Words(sentence), heard = HeardWords(wav);
        one.score.said = words.size();
        one.score.ours = WordErrors(words, heard);
        one.score.reference = WordErrors(words, HeardWords(reference));
        for (const std::string& w : heard) one.heard += (one.heard.empty() ? "" : " ") + w;
        return one;
    };
    HeldOutScore total;
    const size_t n = held_out.size();
    for (size_t i = 0; i < n; i += 4) {
        std::vector<std::future<One>> runs;
        for (size_t k = i; k < n && k < i + 4; ++k) runs.push_back(std::async(std::launch::async, score, k));
        for (size_t k = 0; k < runs.size(); ++k) {
            const One one = runs[k].get();
            std::printf("said \"%s\", heard \"%s\"\n", held_out[i + k].c_str(), one.heard.c_str());
            total.said += one.score.said, total.ours += one.score.ours, total.reference += one.score.reference;
            total.spoken = total.spoken && one.score.spoken;
        }
    }
    return total;
}

}  // namespace testsupport

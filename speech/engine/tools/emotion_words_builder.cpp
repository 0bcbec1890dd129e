// Builds kr_dic_emo_unit.dat from our own word list (EUC-KR text, one entry a line:
// block number, value and text, tab-separated; '#' starts a comment line).
//   emotion_words_builder <word list> <output file>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "emotion_writer.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <word list> <output file>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    // Starting from all eleven blocks means a block that no line mentions is still written, with a
    // count of 0.
    std::vector<emotion::Block> blocks = emotion::EmptyBlocks();
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        // The stream is binary, so a CRLF list leaves '\r' on each line; kept, it would become the
        // last byte of the stored text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string block, value, text;
        // The third read has no tab delimiter, so further tabs stay part of the text.
        if (!std::getline(fields, block, '\t') || !std::getline(fields, value, '\t') ||
            !std::getline(fields, text)) {
            std::fprintf(stderr, "%s:%d: expected block, value and text\n", argv[1], n);
            return 1;
        }
        char* end = nullptr;
        long b = std::strtol(block.c_str(), &end, 10);
        // A field such as "3x" stops at 'x' and fails on *end, while an empty field parses as 0
        // and fails the range.
        if (*end || b < 1 || b > 11 || text.empty() || text.size() > 499) {
            std::fprintf(stderr, "%s:%d: bad block or text\n", argv[1], n);
            return 1;
        }
        blocks[static_cast<size_t>(b - 1)].entries.push_back({text, std::atoi(value.c_str())});
    }
    // The output is opened only once the whole list has parsed, so a bad line leaves an existing
    // file untouched.
    if (!emotion::Write(argv[2], emotion::Build(blocks))) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}

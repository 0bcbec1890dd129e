// Builds the Korean voice's English-reading dictionary from festlex-cmu.
//   kr_eng_dict_builder <cmudict-0.4.out> <output directory>
#include <cstdio>

#include "eng_dict_writer.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <cmudict-0.4.out> <output directory>\n", argv[0]);
        return 2;
    }
    auto entries = kordict::ReadFestivalCmu(argv[1]);
    if (entries.empty()) {
        std::fprintf(stderr, "%s: no entries read from %s\n", argv[0], argv[1]);
        return 1;
    }
    if (!kordict::Write(argv[2], entries)) {
        std::fprintf(stderr, "%s: cannot write into %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}

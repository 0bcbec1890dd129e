// Builds the Korean morpheme dictionary and its hash tables.
//   kr_dic_builder <morphemes.txt> <hanja.txt or -> <kr_dic.dat> <tables.cpp>
#include <cstdio>
#include <fstream>
#include <string>

#include "kr_dic_writer.h"

namespace {
bool WriteAll(const std::string& path, const std::string& bytes) {
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <morphemes.txt> <hanja.txt or -> <kr_dic.dat> <tables.cpp>\n", argv[0]);
        return 2;
    }
    std::vector<krdic::Morpheme> morphemes;
    std::string error;
    std::string hanja = std::string(argv[2]) == "-" ? "" : argv[2];
    krdic::Dictionary d;
    if (!krdic::ReadList(argv[1], hanja, &morphemes, &error) || !krdic::Build(morphemes, &d, &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    for (const std::string& key : d.dropped)
        std::fprintf(stderr, "%s: left out a key that shares its slot under every table (%zu letters)\n", argv[0],
                     key.size());
    if (!WriteAll(argv[3], d.file) || !WriteAll(argv[4], krdic::TablesSource(d))) {
        std::fprintf(stderr, "%s: cannot write the outputs\n", argv[0]);
        return 1;
    }
    return 0;
}

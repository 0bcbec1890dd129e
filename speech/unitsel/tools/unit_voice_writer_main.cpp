// unit_voice_writer DESCRIPTION OUT: writes a unit-voice index file from the unit-voice
// builder's text description (see unit_voice_writer.h), through a temporary file.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "unit_voice_writer.h"

// Exits with 2 on a wrong argument count, 1 when reading, parsing, building or writing fails, and
// 0 on success; OUT is touched only in the last step.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: unit_voice_writer DESCRIPTION OUT\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "unit_voice_writer: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    nven::unitsel::UnitVoiceSpec spec;
    std::string error = nven::unitsel::ParseUnitVoice(text.str(), &spec);
    std::vector<uint8_t> bytes;
    // Building runs only on a description that parsed and reports into the same string, so the one
    // check below covers both steps.
    if (error.empty()) bytes = nven::unitsel::UnitIndexBytes(spec, &error);
    if (!error.empty()) {
        std::fprintf(stderr, "unit_voice_writer: %s\n", error.c_str());
        return 1;
    }
    const std::string part = std::string(argv[2]) + ".part";
    FILE* f = std::fopen(part.c_str(), "wb");
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing flushes buffered bytes, so a full disk may show only here; a failed close keeps the
    // part file from replacing OUT.
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok || std::rename(part.c_str(), argv[2]) != 0) {
        std::remove(part.c_str());
        std::fprintf(stderr, "unit_voice_writer: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%zu units\n", spec.units.size());
    return 0;
}

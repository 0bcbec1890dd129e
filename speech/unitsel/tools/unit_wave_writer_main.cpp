// unit_wave_writer COUNTS SAMPLES WAVE OFFSETS: writes a unit voice's waveform file and
// offset file (see unit_wave_writer.h) from the unit-voice builder's unit samples, each
// through a temporary file.
#include <cstdio>
#include <string>

#include "unit_wave_writer.h"

namespace {

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string part = path + ".part";
    FILE* f = std::fopen(part.c_str(), "wb");
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok || std::rename(part.c_str(), path.c_str()) != 0) {
        std::remove(part.c_str());
        std::fprintf(stderr, "unit_wave_writer: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: unit_wave_writer COUNTS SAMPLES WAVE OFFSETS\n");
        return 2;
    }
    std::vector<std::vector<int16_t>> units;
    const std::string error = nven::unitsel::ReadUnitSamples(argv[1], argv[2], &units);
    if (!error.empty()) {
        std::fprintf(stderr, "unit_wave_writer: %s\n", error.c_str());
        return 1;
    }
    const nven::unitsel::UnitWaveFiles files = nven::unitsel::UnitWaveBytes(units);
    if (!Write(argv[3], files.wave) || !Write(argv[4], files.offsets)) return 1;
    std::printf("%zu units, %zu bytes of frames\n", units.size(), files.wave.size());
    return 0;
}

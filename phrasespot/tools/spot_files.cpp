// Spots one model pair over recordings as the camera app's glue does (20 ms buffers,
// reset after each report) and prints, for each file of 16-bit 16 kHz samples named on
// standard input, its reports and the seconds the pipe took:
//
//   spot_files <net file> <search file> < list      ->  "<file> <reports> <seconds>"
#include <stdio.h>
#include <time.h>

#include <string>
#include <vector>

#include "api/recog.h"
#include "api/zqv_session.h"
#include "tools/pair_files.h"

int main(int argc, char** argv) {
    const auto pair = pairfiles::FromArgs(argc, argv, "spot_files", "list", 1);
    if (pair == nullptr) return 1;
    zqvSession* s = pair->s;
    zqvRecog* r = pair->r;
    if (!zqvPhrasespotConfigSet(s, r, pair->search, 3, 100.0f) || !zqvRecogInit(s, r, pair->search, 3)) {
        fprintf(stderr, "spot_files: %s\n", zqvGetLastError(s));
        return 1;
    }
    char line[4096];
    while (fgets(line, sizeof line, stdin) != nullptr) {
        std::string path(line);
        while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
        std::vector<int16_t> audio;
        if (!pairfiles::ReadSamples(path, &audio)) continue;
        zqvRecogReset(s, r);
        timespec t0, t1;
        clock_gettime(CLOCK_MONOTONIC, &t0);
        int reports = 0;
        for (size_t at = 0; at < audio.size(); at += 320) {
            const uint32_t piece = static_cast<uint32_t>(audio.size() - at < 320 ? audio.size() - at : 320);
            int16_t status = 0;
            if (!zqvRecogPipe(s, r, piece, audio.data() + at, 2, &status)) break;
            if (status != 3) continue;
            ++reports;
            zqvRecogReset(s, r);
        }
        clock_gettime(CLOCK_MONOTONIC, &t1);
        printf("%s %d %.6f\n", path.c_str(), reports, (t1.tv_sec - t0.tv_sec) + (t1.tv_nsec - t0.tv_nsec) * 1e-9);
    }
    return 0;
}

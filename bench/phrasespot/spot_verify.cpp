// Speaker verification over a trained model pair, as a host enrols and checks its user.
// Commands come on standard input, one a line, with files of 16-bit 16 kHz samples:
//
//   enrol <file>          a recording of the phrase by the user (subject 1)
//   anti <file>           a recording of the phrase by someone else (the anti-speaker)
//   adapt                 adapts the user's network once the recordings are in
//   test <label> <file>   prints "<label> <score>", the score in -1..1 ("<label> none"
//                         when the search finds no phrase in the file)
//   reset                 a new speaker object
//
//   spot_verify <net file> <search file> < commands
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "api/recog.h"
#include "api/zqv_session.h"
#include "speaker/adaptation.h"
#include "speaker/speaker.h"
#include "speaker/verification.h"
#include "speaker/waveform_enrollment.h"
#include "support/ps_support.h"
#include "tools/pair_files.h"
#include "tools/present_phrase.h"

namespace {

enum { kUser = 1, kAnti = 2 };

Speaker* Fresh() {
    Speaker* sp = Speaker_create(kUser, 10, 100, 10, 39);
    if (sp != nullptr) Speaker_addSubject(sp, kAnti);
    return sp;
}

}  // namespace

int main(int argc, char** argv) {
    const auto pair = pairfiles::FromArgs(argc, argv, "spot_verify", "commands", 0);
    if (pair == nullptr) return 1;
    zqvRecog* r = pair->r;
    zqvSearch* search = pair->search;
    Speaker* sp = Fresh();
    char line[4096];
    int status = 0;
    while (status == 0 && fgets(line, sizeof line, stdin) != nullptr) {
        char command[16] = "", label[256] = "", path[3072] = "";
        const int fields = sscanf(line, "%15s %255s %3071s", command, label, path);
        if (fields < 1) continue;
        const std::string file = strcmp(command, "test") == 0 ? path : label;
        std::vector<int16_t> audio;
        if (strcmp(command, "enrol") == 0 || strcmp(command, "anti") == 0 || strcmp(command, "test") == 0) {
            if (!pairfiles::ReadSamples(file, &audio) || audio.empty()) {
                fprintf(stderr, "spot_verify: no samples in %s\n", file.c_str());
                status = 1;
                break;
            }
        }
        const uint32_t n = static_cast<uint32_t>(audio.size());
        if (strcmp(command, "enrol") == 0 || strcmp(command, "anti") == 0) {
            // A recording whose phrase the search does not find is left out, as a host
            // asks for another.
            storeFeatsFromWaveform(sp, strcmp(command, "enrol") == 0 ? kUser : kAnti, r->desc->features,
                                   search->fixedScores, r->desc->acousticModel, search, SPEAKER_SEARCH_PHRASESPOT,
                                   audio.data(), n, 1);
        } else if (strcmp(command, "adapt") == 0) {
            if (Speaker_adaptNet(sp, kUser, r->desc->names, r->desc->acousticModel, 0, "", 0, 0, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr) != 1) {
                fprintf(stderr, "spot_verify: adaptation failed\n");
                status = 1;
            }
        } else if (strcmp(command, "test") == 0) {
            float score = 0, own = 0, anti = 0;
            if (speakertools::PresentPhrase(r, search, sp, audio.data(), n) &&
                Speaker_verify(sp, kUser, search->vit, nullptr, &score, &own, &anti, nullptr) == 1)
                printf("%s %.6f\n", label, score);
            else
                printf("%s none\n", label);
        } else if (strcmp(command, "reset") == 0) {
            Speaker_destroy(sp);
            sp = Fresh();
        } else {
            fprintf(stderr, "spot_verify: unknown command %s\n", command);
            status = 1;
        }
    }
    Speaker_destroy(sp);
    return status;
}

// Speaker verification over a trained model pair, as a host enrols and checks its user.
// Commands come on standard input, one a line, with files of 16-bit 16 kHz samples:
//
//   enrol <file>          a recording of the phrase by the user (subject 1)
//   anti <file>           a recording of the phrase by someone else (the anti-speaker)
//   adapt                 adapts the user's network once the recordings are in (when it
//                         cannot, every test of the user prints "none none")
//   test <label> <file>   prints "<label> <score> <raw score>", each "none" when the
//                         search finds no phrase in the file (the score also when the
//                         enrolment set no calibration)
//   reset                 a new speaker object
//
// Every recording given is kept: a subject holds up to kSlots of them, and one more is an
// error, where the speaker object would silently replace its worst-scoring recording.
// The score is the user's calibrated one, as a host sets one threshold for all its users:
// Speaker_verify's score (-1..1) less its mean over the anti-speaker recordings, divided by
// the distance from that mean to its mean over the user's own enrolment recordings, so
// that 0 stands for the others heard at enrolment and 1 for the user. Without the mapping
// each user's scores sit in a band of their own, and no one threshold serves them all. An
// enrolment whose own recordings score no higher than the others' sets no calibration: a
// host would ask for new recordings, and every test of that user is refused. The raw
// score is Speaker_verify's own.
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

// Recording slots a subject has: the anti-speakers' recordings all go to one subject.
constexpr uint32_t kSlots = 128;
// Training passes of the adaptation. One pass over three recordings leaves the user's
// outputs close to the anti-speakers' (measured on the development voices, mean
// equal-error rate over the six pairs: three anti voices 4.4% with one pass, 1.8% with
// five; six anti voices 0.6% with five, 0.7% with eight, 0.9% with twelve).
constexpr int16_t kPasses = 5;

Speaker* Fresh() {
    Speaker* sp = Speaker_create(kUser, kSlots, 100, 10, 39);
    if (sp != nullptr) Speaker_addSubject(sp, kAnti);
    return sp;
}

// Speaker_verify's score of a recording; false when the search finds no phrase in it.
bool Score(zqvRecog* r, zqvSearch* search, Speaker* sp, std::vector<int16_t>& audio, float* score) {
    float own = 0, anti = 0;
    return speakertools::PresentPhrase(r, search, sp, audio.data(), static_cast<uint32_t>(audio.size())) &&
           Speaker_verify(sp, kUser, search->vit, nullptr, score, &own, &anti, nullptr) == 1;
}

// The mean score of the recordings whose phrase is found, or false when none is.
bool MeanScore(zqvRecog* r, zqvSearch* search, Speaker* sp, std::vector<std::vector<int16_t>>& recordings,
               float* mean) {
    double sum = 0;
    int found = 0;
    for (std::vector<int16_t>& audio : recordings) {
        float score = 0;
        if (!Score(r, search, sp, audio, &score)) continue;
        sum += score;
        ++found;
    }
    if (found == 0) return false;
    *mean = static_cast<float>(sum / found);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const auto pair = pairfiles::FromArgs(argc, argv, "spot_verify", "commands", 0);
    if (pair == nullptr) return 1;
    zqvRecog* r = pair->r;
    zqvSearch* search = pair->search;
    Speaker* sp = Fresh();
    // The recordings the user and the anti-speakers gave, and the calibration they set.
    std::vector<std::vector<int16_t>> enrolled, others;
    float othersMean = 0, span = 0;  // span 0: no calibration
    bool adapted = false;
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
            const bool user = strcmp(command, "enrol") == 0;
            if ((user ? enrolled : others).size() == kSlots) {
                fprintf(stderr, "spot_verify: more than %u recordings of one subject\n", kSlots);
                status = 1;
                break;
            }
            if (storeFeatsFromWaveform(sp, user ? kUser : kAnti, r->desc->features, search->fixedScores,
                                       r->desc->acousticModel, search, SPEAKER_SEARCH_PHRASESPOT, audio.data(), n,
                                       1) == 1)
                (user ? enrolled : others).push_back(audio);
        } else if (strcmp(command, "adapt") == 0) {
            sp->subjects[Speaker_findSubjectIdx(sp, kUser)].numPasses = kPasses;
            if (Speaker_adaptNet(sp, kUser, r->desc->names, r->desc->acousticModel, 0, "", 0, 0, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr) != 1) {
                // Too few of the recordings held the phrase: a host would ask for new
                // ones, and every test of this user is refused.
                fprintf(stderr, "spot_verify: adaptation failed\n");
                adapted = false;
                continue;
            }
            adapted = true;
            float own = 0;
            span = 0;
            if (MeanScore(r, search, sp, enrolled, &own) && MeanScore(r, search, sp, others, &othersMean) &&
                own > othersMean)
                span = own - othersMean;
            else
                fprintf(stderr, "spot_verify: the enrolment does not set the user apart from the others\n");
        } else if (strcmp(command, "test") == 0) {
            float score = 0;
            if (!adapted || !Score(r, search, sp, audio, &score))
                printf("%s none none\n", label);
            else if (span > 0)
                printf("%s %.6f %.6f\n", label, (score - othersMean) / span, score);
            else
                printf("%s none %.6f\n", label, score);
        } else if (strcmp(command, "reset") == 0) {
            Speaker_destroy(sp);
            sp = Fresh();
            enrolled.clear();
            others.clear();
            othersMean = 0;
            span = 0;
            adapted = false;
        } else {
            fprintf(stderr, "spot_verify: unknown command %s\n", command);
            status = 1;
        }
    }
    Speaker_destroy(sp);
    return status;
}

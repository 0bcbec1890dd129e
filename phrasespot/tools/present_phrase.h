// Makes the phrase of a waveform the speaker object's last result, as a host hands in a
// spotted phrase with its alignment: the search finds the phrase, and its frames and
// state alignment go to the speaker's feature buffer.
#pragma once

#include <stdint.h>

#include <vector>

#include "api/recog.h"
#include "search/traceback.h"
#include "speaker/speaker.h"
#include "speaker/waveform_enrollment.h"

namespace speakertools {

inline bool PresentPhrase(zqvRecog* r, zqvSearch* search, Speaker* sp, const int16_t* samples, uint32_t count) {
    int16_t** rows = nullptr;
    uint32_t n = 0, dim = 0, startMs = 0;
    AlignmentList* lists[3] = {nullptr, nullptr, nullptr};
    const int got = getFeatsFromWaveform(r->desc->features, search->fixedScores, r->desc->acousticModel, search,
                                         SPEAKER_SEARCH_PHRASESPOT, samples, count, &rows, &n, &dim, lists, &startMs);
    bool ok = got == 1 && rows != nullptr && lists[2] != nullptr;
    if (ok) {
        const AlignmentList* st = lists[2];
        std::vector<int16_t> starts(st->count);
        std::vector<uint16_t> ends(st->endFrame, st->endFrame + st->count), ids(st->id, st->id + st->count);
        std::vector<float> scores(st->count, 0);
        for (uint32_t e = 0; e < st->count; ++e) starts[e] = static_cast<int16_t>(st->startFrame[e]);
        const SpeakerModList list = {st->count, starts.data(), ends.data(), ids.data(), scores.data()};
        ok = loadFeatBuf(sp, &list, rows, n, static_cast<int>(dim)) == 1;
    }
    Speaker_freeRows(rows);
    for (AlignmentList* l : lists) alignmentFree(l);
    return ok;
}

}  // namespace speakertools

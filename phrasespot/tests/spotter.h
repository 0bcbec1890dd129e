// The test model pair driven as the camera app's glue drives it: a recogniser and its
// phrase-spot search, fed 20 ms of samples per pipe call and reset after each report.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/recog.h"
#include "api/zqv_session.h"
#include "spot_audio.h"
#include "tools/pair_files.h"

namespace spotaudio {

struct Spotter : pairfiles::Pair {
    explicit Spotter(bool endpointer = true, bool init = true,
                     const std::string& netFile = ModelDir() + "qz_mobile_english_net.raw",
                     const std::string& searchFile = ModelDir() + "qz_mobile_english_search.raw")
        : Pair(netFile.c_str(), searchFile.c_str(), endpointer) {
        EXPECT_NE(search, nullptr) << zqvGetLastError(s);
        if (!init || search == nullptr) return;
        EXPECT_EQ(zqvPhrasespotConfigSet(s, r, search, 3, 100.0f), 1) << zqvGetLastError(s);
        EXPECT_EQ(zqvRecogInit(s, r, search, 3), 1) << zqvGetLastError(s);
    }
    // The phrases reported over the samples piped in 20 ms pieces, resetting after each
    // as the glue does.
    // With `scores`, each report's score too.
    std::vector<std::string> Spot(const std::vector<int16_t>& audio, uint32_t piece = 320, int mode = 2,
                                  std::vector<float>* scores = nullptr) {
        std::vector<std::string> found;
        for (size_t at = 0; at < audio.size(); at += piece) {
            const uint32_t n = static_cast<uint32_t>(audio.size() - at < piece ? audio.size() - at : piece);
            int16_t status = -1;
            EXPECT_EQ(zqvRecogPipe(s, r, n, audio.data() + at, mode, &status), 1) << zqvGetLastError(s);
            if (status != 3) continue;
            float score = 0;
            const char *text = nullptr, *words = nullptr, *phones = nullptr;
            EXPECT_EQ(zqvRecogResult(s, r, &score, &text, &words, &phones, nullptr, nullptr, nullptr, nullptr), 1);
            found.push_back(text != nullptr ? text : "(null)");
            if (scores != nullptr) scores->push_back(score);
            zqvRecogReset(s, r);
        }
        return found;
    }
};

}  // namespace spotaudio

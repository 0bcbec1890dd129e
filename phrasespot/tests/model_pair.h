// The test model pair loaded as the speaker tests use it: a recogniser without endpointer
// and its phrase-spot search, with the front end and the acoustic network at hand.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "api/recog.h"
#include "api/zqv_session.h"
#include "spot_audio.h"
#include "tools/pair_files.h"

struct ModelPair : pairfiles::Pair {
    ModelPair()
        : Pair((spotaudio::ModelDir() + "qz_mobile_english_net.raw").c_str(),
               (spotaudio::ModelDir() + "qz_mobile_english_search.raw").c_str(), 0) {
        EXPECT_NE(search, nullptr) << zqvGetLastError(s);
    }
    const featObC* Front() const { return r->desc->features; }
    const CnnC* Net() const { return r->desc->acousticModel; }
};

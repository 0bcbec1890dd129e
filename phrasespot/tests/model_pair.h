// The test model pair loaded as the speaker tests use it: a recogniser without endpointer
// and its phrase-spot search, with the front end and the acoustic network at hand.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "api/recog.h"
#include "api/zqv_session.h"
#include "spot_audio.h"

struct ModelPair {
    zqvSession* s = zqvSessionCreate();
    zqvRecog* r = nullptr;
    zqvSearch* search = nullptr;
    ModelPair() {
        const std::string dir = spotaudio::ModelDir();
        r = zqvRecogCreateFromFile(s, (dir + "qz_mobile_english_net.raw").c_str(), 65535, 65535, 0);
        EXPECT_NE(r, nullptr) << zqvGetLastError(s);
        if (r == nullptr) return;
        search = zqvSearchCreateFromFile(s, r, (dir + "qz_mobile_english_search.raw").c_str(), 1);
        EXPECT_NE(search, nullptr) << zqvGetLastError(s);
    }
    ~ModelPair() {
        zqvRecogDestroy(r);
        zqvSearchDestroy(search);
        zqvSessionDestroy(s);
    }
    ModelPair(const ModelPair&) = delete;
    ModelPair& operator=(const ModelPair&) = delete;
    const featObC* Front() const { return r->desc->features; }
    const CnnC* Net() const { return r->desc->acousticModel; }
};

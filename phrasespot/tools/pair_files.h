// A model pair loaded from its two files, and a file of raw 16-bit samples: what the
// trainer's and the benchmark's tools and the tests share.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

#include "api/recog.h"
#include "api/zqv_session.h"

namespace pairfiles {

struct Pair {
    zqvSession* s = zqvSessionCreate();
    zqvRecog* r = nullptr;
    zqvSearch* search = nullptr;
    // `keep` is the recogniser's keep-audio mode. On failure search is null and the
    // session's last error says why.
    Pair(const char* net, const char* searchFile, int keep) {
        r = zqvRecogCreateFromFile(s, net, 65535, 65535, keep);
        search = r != nullptr ? zqvSearchCreateFromFile(s, r, searchFile, 1) : nullptr;
    }
    ~Pair() {
        zqvRecogDestroy(r);
        zqvSearchDestroy(search);
        zqvSessionDestroy(s);
    }
    Pair(const Pair&) = delete;
    Pair& operator=(const Pair&) = delete;
};

// The pair a tool's two arguments name; null, with the usage or the reason on standard
// error, when there is none.
inline std::unique_ptr<Pair> FromArgs(int argc, char** argv, const char* tool, const char* input, int keep) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s <net file> <search file> < %s\n", tool, input);
        return nullptr;
    }
    auto pair = std::make_unique<Pair>(argv[1], argv[2], keep);
    if (pair->search != nullptr) return pair;
    fprintf(stderr, "%s: %s\n", tool, zqvGetLastError(pair->s));
    return nullptr;
}

// False when the file cannot be opened.
inline bool ReadSamples(const std::string& path, std::vector<int16_t>* audio) {
    audio->clear();
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    int16_t b[4096];
    size_t n;
    while ((n = fread(b, 2, 4096, f)) > 0) audio->insert(audio->end(), b, b + n);
    fclose(f);
    return true;
}

}  // namespace pairfiles

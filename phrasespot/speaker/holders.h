// Owners for what the speaker operations allocate in passing (frame rows, front-end and
// network instances, search runtimes, a result's three alignments), so that every path,
// a panic's included, frees them.
#pragma once

#include <memory>
#include <utility>

#include "../frontend/frontend.h"
#include "../nn/cnn.h"
#include "../nn/names.h"
#include "../search/search_net.h"
#include "../search/traceback.h"
#include "../search/vit_decoder.h"
#include "speaker.h"

struct RowsDeleter {
    void operator()(int16_t** rows) const { Speaker_freeRows(rows); }
};
using Rows = std::unique_ptr<int16_t*, RowsDeleter>;
struct FeatDeleter {
    void operator()(featOb* f) const { featObFree(f); }
};
struct EvalDeleter {
    void operator()(CnnEval* e) const { cnnEvalFree(e); }
};
using Eval = std::unique_ptr<CnnEval, EvalDeleter>;
struct VitDeleter {
    void operator()(VitDecoder* v) const { Vit_Free(v); }
};
struct NamesDeleter {
    void operator()(Names3* n) const { namesFree(n); }
};
struct SearchNetDeleter {
    void operator()(SearchNetwork* n) const { Net_Free(n); }
};
struct CnnDeleter {
    void operator()(CnnC* n) const { cnnFree(n); }
};

// A result's word, unit and state alignments, owned together.
struct Lists {
    AlignmentList* l[3] = {nullptr, nullptr, nullptr};
    Lists() = default;
    Lists(const Lists&) = delete;
    Lists& operator=(const Lists&) = delete;
    Lists(Lists&& o) noexcept {
        for (int k = 0; k < 3; ++k) std::swap(l[k], o.l[k]);
    }
    Lists& operator=(Lists&& o) noexcept {
        for (int k = 0; k < 3; ++k) std::swap(l[k], o.l[k]);
        return *this;
    }
    ~Lists() { clear(); }
    void clear() {
        for (AlignmentList*& a : l) {
            alignmentFree(a);
            a = nullptr;
        }
    }
    // All three present, and the word and state lists not empty.
    bool complete() const { return l[0] && l[1] && l[2] && l[0]->count && l[2]->count; }
};

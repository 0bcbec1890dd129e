// A phrase-spot search compiled the way the test model's is: a grammar, one pronunciation
// per word over the names object's phones, expansion to states and a network with entry
// thresholds from `base`, for 10 ms frames.
#pragma once

#include <stdio.h>

#include <vector>

#include "nn/names.h"
#include "search/build_search.h"
#include "search/expand.h"
#include "search/grammar.h"
#include "search/pronunciation.h"
#include "search/search_graph.h"
#include "search/search_net.h"

namespace spotsearch {

struct Word {
    const char* pronunciation;  // "phone,min ms,max ms ..."
    const char* word;
};

// Null (with the compiler's message on standard error) when a step fails. A prior also
// marks the network for adding the acoustic score before the predecessor is chosen; the
// tones are spotted with the thresholds applied first, so that mark is taken off again.
inline SearchNetwork* Compile(const char* grammarText, const std::vector<Word>& words, Names3* names, int16_t base) {
    CompileError error{};
    SearchGraph* grammar = compileGrammar(grammarText, 0, nullptr, nullptr, &error);
    std::vector<SearchGraph*> lexicon;
    bool ok = grammar != nullptr;
    for (const Word& w : words) {
        lexicon.push_back(compilePronunciation(w.pronunciation, w.word, names, 0, &error));
        ok &= lexicon.back() != nullptr;
    }
    const uint32_t count = static_cast<uint32_t>(lexicon.size());
    SearchGraph* phoneGraph = ok ? applyLexicon(grammar, lexicon.data(), count, 0, 0, &error) : nullptr;
    SearchNetwork* net = nullptr;
    if (phoneGraph != nullptr) {
        Names3* models[1] = {names};
        expandGraph(phoneGraph, models, 1, 0, &error);
        if (error.code == 0) net = buildSearch(phoneGraph, 10.0f, 0.0f, models, 1, base, nullptr, nullptr, 0, &error);
        if (net != nullptr) net->netFlags &= static_cast<uint16_t>(~NET_FLAG_ENTRY_PRIOR);
    }
    if (net == nullptr) fprintf(stderr, "the search did not compile: %d %s\n", error.code, error.text);
    freeGraph(grammar);
    for (SearchGraph* g : lexicon) freeGraph(g);
    freeGraph(phoneGraph);
    return net;
}

}  // namespace spotsearch

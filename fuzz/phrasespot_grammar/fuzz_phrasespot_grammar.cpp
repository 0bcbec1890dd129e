// Grammar texts come from callers: compile any text, with every output asked for, and
// the same text as a pronunciation expression; nothing may read past the text, leak,
// recurse without bound or end the process. Small compiled graphs also go through the
// determinisation and minimisation passes, which must leave every reference in range.
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "graph/state_sets.h"
#include "search/grammar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CompileError error{};
    WordOrder* order = nullptr;
    PhonologyList* phonology = nullptr;
    SearchGraph* g = compileGrammar(text.c_str(), static_cast<int>(size & 1), &order, &phonology, &error);
    if (g == nullptr && error.code == 0) abort();  // a failure must say why
    if (g != nullptr) {
        for (uint32_t i = 0; i < g->nodeCount; ++i)
            for (uint32_t k = 0; k < g->nodes[i].succCount; ++k)
                if (!graphSentinel(g->nodes[i].succ[k]) && g->nodes[i].succ[k] >= g->nodeCount) abort();
        compactLabels(g, &error);
        // Subset construction can grow exponentially; small graphs keep each run short.
        if (g->nodeCount <= 32) {
            graphOptimize(g);
            for (uint32_t i = 0; i < g->nodeCount; ++i)
                for (uint32_t k = 0; k < g->nodes[i].predCount; ++k)
                    if (!graphSentinel(g->nodes[i].pred[k]) && g->nodes[i].pred[k] >= g->nodeCount) abort();
        }
    }
    freeGraph(g);
    wordOrderFree(order);
    phonologyListFree(phonology);
    SearchGraph* e = compileExpression(text.c_str(), static_cast<uint32_t>(text.size()), "p", 0, &error);
    freeGraph(e);
    return 0;
}

// Grammar texts come from callers: compile any text, with every output asked for, and
// the same text as a pronunciation expression; nothing may read past the text, leak,
// recurse without bound or end the process.
#include <stdint.h>
#include <stdlib.h>

#include <string>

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
    }
    freeGraph(g);
    wordOrderFree(order);
    phonologyListFree(phonology);
    SearchGraph* e = compileExpression(text.c_str(), static_cast<uint32_t>(text.size()), "p", 0, &error);
    freeGraph(e);
    return 0;
}

// Pronunciation graphs and lexicon binding. A pronunciation compiles through the grammar's
// expression compiler as "(pronunciation) word", so the word's label comes last; lexicon
// binding splices each word's phone graph over the word's node.
#include "pronunciation.h"

#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "../support/ps_support.h"
#include "grammar.h"
#include "graph_merge.h"
#include "phone_table.h"

namespace {

// Turns pronunciation texts into phone graphs and puts those graphs in place of the words of a
// grammar graph. compilePronunciation yields the graph of one word, its phones first and its label
// last; applyLexicon copies the grammar and looks such graphs up by name and model, so they must
// be compiled before it runs. Arcs that leave the phones of a word graph show where spliceGraph
// has to join it to its surroundings. Both calls check their arguments, run the work under
// DBCatchPanic and report failure as null plus an error code.
struct GraphDeleter {
    void operator()(SearchGraph* g) const { freeGraph(g); }
};
using GraphPtr = std::unique_ptr<SearchGraph, GraphDeleter>;

bool IsLabelNode(const GraphNode& n) { return (n.flags & NODE_LABEL) != 0; }

// "min,max" behind an item: false unless both are decimal numbers and the rules of the
// entry kind hold.
bool ItemDurations(const char* text, bool temporary, int16_t* minDur, int16_t* maxDur) {
    // Both numbers must be there and nothing may follow the second: "3,10" gives 3 and 10, while
    // "3", "3," and "3,10x" fail. The outputs are written only after all checks have passed.
    char* end = nullptr;
    const long lo = strtol(text, &end, 10);
    if (end == text || *end != ',') return false;
    const char* second = end + 1;
    const long hi = strtol(second, &end, 10);
    if (end == second || *end != '\0') return false;
    if (lo < 0 || hi <= 0 || hi > 32767) return false;
    // A temporary phoneme needs a minimum of at least 1, whereas a phone may have 0, so "0,5"
    // passes for a phone only.
    if (temporary ? lo == 0 : lo >= 32768) return false;
    if (lo > 32767) return false;
    *minDur = static_cast<int16_t>(lo);
    *maxDur = static_cast<int16_t>(hi);
    return true;
}

// Takes out the first v and keeps the order of the rest. The count is lowered here because
// listRemoveAt leaves that to its caller; a list that loses its last element becomes null.
void RemoveFrom(uint32_t*& list, uint32_t& n, uint32_t v) {
    for (uint32_t i = 0; i < n; ++i)
        if (list[i] == v) {
            list = listRemoveAt(list, n, i);
            --n;
            return;
        }
}

// Works in four stages: compile the text, turn each item into a phone number with durations, split
// phones that both end and go on, then merge and sort. GraphPtr frees the graph on the early
// returns; release hands it to the caller.
SearchGraph* CompilePronunciation(const char* text, const char* word, const Names3* names, uint16_t model,
                                  CompileError* error) {
    const std::string expression = std::string("(") + text + ") " + word;
    GraphPtr g(compileExpression(expression.c_str(), static_cast<uint32_t>(expression.size()), word, 0, error));
    if (g == nullptr) return nullptr;
    // At least one item and a closing label are needed, since the code below treats the last node
    // as the word and all others as phones.
    if (g->nodeCount < 2 || !IsLabelNode(g->nodes[g->nodeCount - 1])) {
        setError(error, 5, "%s", word);
        return nullptr;
    }
    const uint32_t last = g->nodeCount - 1;
    const uint32_t P = phones::phoneCount(names), T = phones::tempCount(names);
    for (uint32_t i = 0; i < last; ++i) {
        const std::string item = graphLabel(g.get(), i);
        uint32_t found = P + T;
        const char* durations = nullptr;
        // Phones are tried before temporary phonemes, so a name found in both is taken as the
        // phone. Each try resets durations and the loop stops at the first match, so the value
        // left belongs to the phone found.
        for (uint32_t p = 0; p < P + T && found == P + T; ++p) {
            const char* name = phones::phoneName(names, p);
            if (name != nullptr && matchPhoneName(item.c_str(), name, &durations) == 0) found = p;
        }
        if (found == P + T) {
            setError(error, 5, "%s", item.c_str());
            return nullptr;
        }
        const bool temporary = found >= P;
        GraphNode& n = g->nodes[i];
        // Durations written in the text win over the defaults of the names object.
        if (durations != nullptr) {
            if (!ItemDurations(durations, temporary, &n.minDur, &n.maxDur)) {
                setError(error, 5, "%s", item.c_str());
                return nullptr;
            }
        } else {
            const int16_t* v = temporary ? names->maps[found - P].values : names->phones[found].values;
            n.minDur = v[0];
            n.maxDur = v[1];
        }
        n.flags = static_cast<uint16_t>((n.flags & ~NODE_LABEL) | NODE_PHONE);
        // From here on the key is a phone number, no longer a pool offset: below P a phone, from P
        // on a temporary phoneme. With P = 40, key 42 is temporary phoneme 2.
        n.key = found;
        n.score = 0;
        n.garbage = 0;
    }
    shareLabelTexts(g.get());
    for (uint32_t i = 0; i < g->nodeCount; ++i) g->nodes[i].model = model;
    // A phone that both ends the word and goes on gets a copy that only ends it.
    const uint32_t before = g->nodeCount;
    // Clones are appended from index before on, so the loop does not visit them.
    for (uint32_t i = 0; i < before; ++i) {
        if (g->nodes[i].succCount < 2 || IsLabelNode(g->nodes[i])) continue;
        uint32_t label = GRAPH_START;
        for (uint32_t k = 0; k < g->nodes[i].succCount; ++k)
            if (g->nodes[i].succ[k] < g->nodeCount && IsLabelNode(g->nodes[g->nodes[i].succ[k]])) label = g->nodes[i].succ[k];
        if (label == GRAPH_START) continue;
        // Say phone 1 of four nodes leads to 2 and to label 3: clone 4 takes over the arc to 3,
        // and node 1 keeps only the arc to 2.
        const uint32_t c = cloneNode(g.get(), i);
        RemoveFrom(g->nodes[i].succ, g->nodes[i].succCount, label);
        addConnection(g.get(), c, label, 1);
        const std::vector<uint32_t> preds(g->nodes[i].pred, g->nodes[i].pred + g->nodes[i].predCount);
        // A self-loop on i becomes a loop on the clone, not an arc from i, so a repeated phone can
        // still end the word.
        for (uint32_t p : preds) addConnection(g.get(), p == i ? c : p, c, 3);
        // The clone's arc was added on the phone's side only, so the label's entry for i is
        // rewritten here to name the clone.
        GraphNode& l = g->nodes[label];
        for (uint32_t k = 0; k < l.predCount; ++k)
            if (l.pred[k] == i) l.pred[k] = c;
    }
    // Clones now stand behind the label; it has to be last again before the last node is taken as
    // the word.
    moveNodesLast(g.get(), IsLabelNode);
    mergeEquivalentNodes(g.get(), 3, error);
    GraphNode& w = g->nodes[g->nodeCount - 1];
    // The label gives up its own lists, but the phones still name its index, which applyLexicon
    // reads as the way out of the word.
    DBFree(w.succ);
    DBFree(w.pred);
    w.succ = w.pred = nullptr;
    w.succCount = w.predCount = 0;
    // Mode 1 orders nodes only up to the last phone, so the label stays last.
    sortTopologically(g.get(), 1);
    return g.release();
}

// The word of a grammar label: up to its end, a '%' or a ','.
std::string WordOf(const char* label, char* endedAt) {
    // "call%dial" gives "call" and '%'; a plain "call" gives "call" and NUL.
    size_t n = strcspn(label, "%,");
    *endedAt = label[n];
    return std::string(label, n);
}

const char* GraphName(const SearchGraph* g) {
    if (g->nameOffset == GRAPH_NO_NAME || g->nameOffset >= g->poolLen) return nullptr;
    return reinterpret_cast<const char*>(g->pool + g->nameOffset);
}

// Labels are found by their text, so words that end with the same text share one label node.
uint32_t FindOrAddLabel(SearchGraph* g, const std::string& text) {
    for (uint32_t i = 0; i < g->nodeCount; ++i) {
        const char* t = graphLabel(g, i);
        if (t != nullptr && text == t) return i;
    }
    const uint32_t at = graphAddText(g, text.data(), static_cast<uint32_t>(text.size()));
    // A search start of nodeCount skips all existing nodes, so this always appends and no phone
    // whose key equals the offset is taken for the label.
    const uint32_t i = findOrAddNode(g, at, 0, g->nodeCount);
    g->nodes[i].flags = NODE_LABEL;
    return i;
}

// Flags value of a grammar node that still awaits its phones; it is compared as a whole, not bit
// by bit.
constexpr uint16_t kToReplace = 0xC000;

// Merges inserted phones (marked) with phones that share a neighbour with them, by equal
// pasts or, for labels at the start, equal futures, until nothing more merges.
void MergeInserted(SearchGraph* g, bool futures) {
    // A merge changes the graph under the loops, so the lists are sorted again and the search
    // starts over after each one.
    for (bool merged = true; merged;) {
        merged = false;
        sortConnections(g);
        for (uint32_t y = 0; y < g->nodeCount && !merged; ++y) {
            if (!(g->nodes[y].flags & NODE_MARK)) continue;
            for (uint32_t z = 0; z < g->nodeCount && !merged; ++z) {
                if (z == y || !(g->nodes[z].flags & NODE_PHONE)) continue;
                const GraphNode &a = g->nodes[y], &b = g->nodes[z];
                const uint32_t* la = futures ? a.succ : a.pred;
                const uint32_t na = futures ? a.succCount : a.predCount;
                const uint32_t* lb = futures ? b.succ : b.pred;
                const uint32_t nb = futures ? b.succCount : b.predCount;
                bool neighbours = false;
                for (uint32_t i = 0; i < na && !neighbours; ++i)
                    for (uint32_t j = 0; j < nb && !neighbours; ++j) neighbours = la[i] == lb[j];
                if (!neighbours) continue;
                merged = futures ? mergeEqualFutures(g, z, y) : mergeEqualPasts(g, z, y);
            }
        }
    }
    for (uint32_t i = 0; i < g->nodeCount; ++i) g->nodes[i].flags &= static_cast<uint16_t>(~NODE_MARK);
}

// Replaces one grammar node per round until none is left. Each splice can shift indices, so x
// holds for one round only, and the key remembers which grammar node a copy stands for.
SearchGraph* ApplyLexicon(const SearchGraph* grammar, SearchGraph* const* lexicon, uint32_t count, bool tagLabels,
                          bool atStart, CompileError* error) {
    GraphPtr out(newGraph());
    if (const char* name = GraphName(grammar)) out->nameOffset = graphAddText(out.get(), name, static_cast<uint32_t>(strlen(name)));
    out->nodeCount = grammar->nodeCount;
    if (out->nodeCount != 0) out->nodes = static_cast<GraphNode*>(DBCalloc(sizeof(GraphNode) * out->nodeCount));
    for (uint32_t i = 0; i < grammar->nodeCount; ++i) {
        // The copied record still points at the grammar's lists; they are duplicated so that
        // editing or freeing the copy leaves the grammar alone.
        GraphNode n = grammar->nodes[i];
        n.succ = DBDup(n.succ, n.succCount);
        n.pred = DBDup(n.pred, n.predCount);
        n.key = i;  // the grammar node it stands for, until it is replaced
        n.flags = kToReplace;
        out->nodes[i] = n;
    }
    for (;;) {
        uint32_t x = 0;
        while (x < out->nodeCount && out->nodes[x].flags != kToReplace) ++x;
        if (x == out->nodeCount) break;
        // A copy of the record, because adding the end label below can move the node array.
        const GraphNode replaced = out->nodes[x];
        const char* label = graphLabel(grammar, replaced.key);
        if (label == nullptr) label = "";
        char endedAt = 0;
        const std::string word = WordOf(label, &endedAt);
        const SearchGraph* entry = nullptr;
        for (uint32_t l = 0; l < count && entry == nullptr; ++l) {
            const SearchGraph* c = lexicon[l];
            const char* name = c != nullptr ? GraphName(c) : nullptr;
            // An entry needs at least one phone besides its label, the model of the grammar node
            // and the word as its name. The first match wins.
            if (name != nullptr && c->nodeCount >= 2 && c->nodes[0].model == replaced.model && word == name) entry = c;
        }
        if (entry == nullptr) {
            setError(error, 5, "%s", word.c_str());
            return nullptr;
        }
        std::string endText = label;
        if (tagLabels && endedAt == '%') {
            // "call%dial" ends in "dial". A doubled sign stands for an empty tag, the form
            // copyGraphRelabelled writes, so "call%%" ends in an empty text.
            const char* tag = strchr(label, '%') + 1;
            if (*tag == '%') ++tag;
            endText = tag;
        }
        uint32_t wordEnd = FindOrAddLabel(out.get(), endText);
        // The word's phones as a graph of their own whose exits lead to the end.
        const uint32_t M = entry->nodeCount - 1;
        SearchGraph* phonesOf = newGraph();
        phonesOf->nodeCount = M;
        phonesOf->nodes = static_cast<GraphNode*>(DBCalloc(sizeof(GraphNode) * M));
        std::vector<bool> ends(M, false), begins(M, false);
        for (uint32_t k = 0; k < M; ++k) {
            GraphNode n = entry->nodes[k];
            n.succ = DBDup(n.succ, n.succCount);
            n.pred = DBDup(n.pred, n.predCount);
            for (uint32_t s = 0; s < n.succCount; ++s)
                if (n.succ[s] >= M) n.succ[s] = GRAPH_END, ends[k] = true;
            for (uint32_t p = 0; p < n.predCount; ++p)
                if (n.pred[p] >= M) n.pred[p] = GRAPH_START, begins[k] = true;
            // These three values go to each phone of the word, whereas the score goes only to the
            // phones linked to the label further down.
            n.garbage = replaced.garbage;
            n.prior = replaced.prior;
            n.durW = replaced.durW;
            n.flags |= NODE_MARK;
            phonesOf->nodes[k] = n;
        }
        // Label predecessors (word ends) are not arcs of the path.
        GraphNode& r = out->nodes[x];
        for (uint32_t k = 0; k < r.predCount;)
            if (r.pred[k] < out->nodeCount && IsLabelNode(out->nodes[r.pred[k]])) RemoveFrom(r.pred, r.predCount, r.pred[k]);
            else ++k;
        // spliceGraph takes phonesOf over whatever it returns, so it is not freed here.
        const uint32_t put = spliceGraph(out.get(), x, phonesOf);
        if (put != M) {
            setError(error, 12, "%s", word.c_str());
            return nullptr;
        }
        // Nodes behind x have moved up by M - 1: with x = 1 and M = 3, a label at 5 is now at 7.
        if (wordEnd > x) wordEnd += M - 1;
        for (uint32_t k = 0; k < M; ++k) {
            if (!(atStart ? begins[k] : ends[k])) continue;
            // Written on the phone's side only, so the label gets no predecessor entry.
            addConnection(out.get(), x + k, wordEnd, 1);
            out->nodes[x + k].score = replaced.score;
        }
        MergeInserted(out.get(), atStart);
    }
    moveNodesLast(out.get(), IsLabelNode);
    sortConnections(out.get());
    return out.release();
}

}  // namespace

int matchPhoneName(const char* item, const char* phone, const char** durations) {
    if (durations != nullptr) *durations = nullptr;
    const char* p = item;
    const char* q = phone;
    for (;;) {
        // A backslash with something behind it is dropped; one at the very end is compared like
        // any character.
        if (*p == '\\' && p[1] != '\0') ++p;
        const bool itemEnds = *p == '\0' || *p == ',';
        // Both names must end together: "a,3,10" matches "a" and leaves durations at "3,10", while
        // "ab" does not match "a".
        if (itemEnds || *q == '\0') {
            if (!itemEnds || *q != '\0') return 1;
            if (*p == ',' && durations != nullptr) *durations = p + 1;
            return 0;
        }
        if (*p != *q) return 1;
        ++p, ++q;
    }
}

SearchGraph* compilePronunciation(const char* text, const char* word, const Names3* names, uint16_t model,
                                  CompileError* error) {
    clearError(error);
    if (text == nullptr || word == nullptr || names == nullptr) {
        setError(error, 1, "%s", "");
        return nullptr;
    }
    SearchGraph* g = DBCatchPanic([&] { return CompilePronunciation(text, word, names, model, error); },
                                  static_cast<SearchGraph*>(nullptr));
    // A failure that set no code of its own gets code 12, so that null comes with a reason.
    if (g == nullptr && error != nullptr && error->code == 0) setError(error, 12, "%s", word);
    return g;
}

SearchGraph* applyLexicon(const SearchGraph* grammar, SearchGraph* const* lexicon, uint32_t lexiconCount,
                          int tagLabels, int wordLabelAtStart, CompileError* error) {
    clearError(error);
    // The lexicon may be null when its count is 0, but any grammar node then fails with code 5.
    if (grammar == nullptr || (lexicon == nullptr && lexiconCount != 0)) {
        setError(error, 1, "%s", "");
        return nullptr;
    }
    SearchGraph* g = DBCatchPanic(
        [&] { return ApplyLexicon(grammar, lexicon, lexiconCount, tagLabels != 0, wordLabelAtStart != 0, error); },
        static_cast<SearchGraph*>(nullptr));
    if (g == nullptr && error != nullptr && error->code == 0) setError(error, 12, "%s", "applyLexicon");
    return g;
}

// Phrase tuning from the table by vowel count (with and without a rate), graphs left
// alone when their priors are ordinary, and words bound to a grammar's widorder list:
// the double '%' form, both refusal texts, and an alignment reported in list order.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "graph/phrase_tuning.h"
#include "search/grammar.h"
#include "search/traceback.h"
#include "support/ps_support.h"

namespace {

// Phones "k", "a1" (a vowel once its digit goes), "t" and "E".
struct Phones {
    Names3 names = {};
    NamesTriphone phones[4] = {};
    std::vector<uint8_t> text;
    // Points into this object, as names.phones and names.text do once the constructor has run, so
    // a copied Phones would still refer to the storage of the one it was copied from.
    Names3* list[1] = {&names};
    Phones() {
        const char* n[] = {"k", "a1", "t", "E"};
        for (int p = 0; p < 4; ++p) {
            // The offset is taken before the name is appended, so it marks the start of that name:
            // 0 for "k", 2 for "a1", 5 for "t" and 7 for "E", each terminating zero counted.
            phones[p].word = static_cast<int32_t>(text.size());
            text.insert(text.end(), n[p], n[p] + strlen(n[p]) + 1);
        }
        names.phoneCount = 4;
        names.phones = phones;
        // Taken only after the loop, because appending to the vector can move its storage.
        names.text = text.data();
        names.textLength = static_cast<int32_t>(text.size());
    }
};

// A chain of state nodes over the phones, phrase number 1, the given prior.
SearchGraph* Chain(const std::vector<uint32_t>& keys, int16_t prior) {
    SearchGraph* g = newGraph();
    for (uint32_t i = 0; i < keys.size(); ++i) {
        // Each key must get a node of its own, even a repeated one: the line that adds the
        // connection takes n - 1 as the previous node, and the fourteen-vowel case repeats key 1
        // throughout.
        const uint32_t n = findOrAddNode(g, keys[i], 0, g->nodeCount);
        // A marker value: the ordinary graph is later checked for -1 still being here, which shows
        // that tuning wrote nothing.
        g->nodes[n].garbage = -1;
        g->nodes[n].prior = prior;
        addConnection(g, i == 0 ? GRAPH_START : n - 1, n, 3);
    }
    // Needs at least one key, since nodeCount - 1 would wrap around on an empty graph.
    addConnection(g, g->nodeCount - 1, GRAPH_END, 1);
    return g;
}

TEST(PhraseTuning, RowsByVowelCountAndOrdinaryPriorsLeftAlone) {
    Phones ph;
    uint32_t rows = 0;
    const TuningRow* table = tuningTable(&rows);
    ASSERT_EQ(rows, 80u);
    int measured = 0;
    // The negated flag adds 1 for a row that is not a placeholder, so 6 of the 80 rows count.
    for (uint32_t r = 0; r < rows; ++r) measured += !table[r].placeholder;
    EXPECT_EQ(measured, 6);
    // The chains below rest on both answers: prior 5 makes tunePhraseGraph overwrite the nodes,
    // while prior -320 makes it leave them as they are.
    EXPECT_TRUE(isTuningPlaceholder(5) && isTuningPlaceholder(-15) && isTuningPlaceholder(-315));
    EXPECT_FALSE(isTuningPlaceholder(-320));

    // The prior, garbage and durW here are what tuning must leave in the nodes; the chain itself
    // starts from prior 5 in each case.
    struct Case {
        std::vector<uint32_t> keys;
        float rate;
        int16_t prior, garbage;
        uint16_t durW;
    } cases[] = {
        {{0, 1, 2}, 0, -520, 500, 66},     // k a1 t: one vowel
        {{1, 0, 3}, 0, -860, 600, 553},    // two vowels
        {{0}, 0, -520, 500, 66},           // none: clamped to the smallest count
        {std::vector<uint32_t>(14, 1), 1918.0f, -860, 600, 3973},  // the rate picks 14's variant 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.size());
        SearchGraph* g = Chain(c.keys, 5);
        tunePhraseGraph(g, ph.list, 1, c.rate);
        // One row serves the whole phrase: for keys 0, 1, 2 the consonants k and t must end up
        // with the same -520, 500 and 66 as the vowel a1.
        for (uint32_t i = 0; i < g->nodeCount; ++i) {
            EXPECT_EQ(g->nodes[i].prior, c.prior);
            EXPECT_EQ(g->nodes[i].garbage, c.garbage);
            EXPECT_EQ(g->nodes[i].durW, c.durW);
        }
        freeGraph(g);
    }
    SearchGraph* ordinary = Chain({0, 1, 2}, -320);
    tunePhraseGraph(ordinary, ph.list, 1, 0);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(ordinary->nodes[i].prior, -320);
        EXPECT_EQ(ordinary->nodes[i].garbage, -1);
        EXPECT_EQ(ordinary->nodes[i].durW, 0);
    }
    // The last argument is a node index. In this chain it equals the key, so node 1 is a1 and node
    // 0 is k.
    EXPECT_EQ(isVowelNode(ordinary, ph.list, 1, 1), 1);
    EXPECT_EQ(isVowelNode(ordinary, ph.list, 1, 0), 0);
    ordinary->nodes[0].key = 99;  // no such phone: "*?*"
    EXPECT_EQ(isVowelNode(ordinary, ph.list, 1, 0), 0);
    freeGraph(ordinary);
}

// Compiles a grammar just for its widorder list, which comes back through the out parameter and
// outlives the graph freed here. The tests hand the result straight to bindWordOrder and do not
// free it themselves.
WordOrder* Order(const char* grammar) {
    CompileError e{};
    WordOrder* order = nullptr;
    SearchGraph* g = compileGrammar(grammar, 0, &order, nullptr, &e);
    // EXPECT rather than ASSERT, because the fatal form can only be used in a function returning
    // void.
    EXPECT_NE(g, nullptr) << e.text;
    freeGraph(g);
    return order;
}

TEST(PhraseTuning, WordsBoundToTheWidorderList) {
    CompileError e{};
    // The grammar's word table closes with its garbage entry, which is not bound.
    const char* words[] = {"%%two", "one", "<_garbage_>"};
    WordOrderBinding* b = bindWordOrder(words, 3, Order("a = x ; widorder: one two ;"), &e);
    ASSERT_NE(b, nullptr) << e.text;
    EXPECT_EQ(e.code, 0);
    // Indexed by the grammar's word number, giving the place in the list: word 0, "%%two", is
    // second there and word 1, "one", is first.
    EXPECT_EQ(b->positions[0], 1);
    EXPECT_EQ(b->positions[1], 0);

    AlignmentList* spotted = AlignmentList_Create(3, false);
    spotted->score = 77;
    const uint16_t ids[] = {0, 1, 2}, starts[] = {3, 20, 40}, ends[] = {20, 40, 50};
    for (int k = 0; k < 3; ++k) {
        spotted->id[k] = ids[k];
        spotted->startFrame[k] = starts[k];
        spotted->endFrame[k] = ends[k];
        spotted->segmentScore[k] = 10 * k;
        spotted->text[k] = DBDup(words[k], static_cast<int64_t>(strlen(words[k]) + 1));
    }
    AlignmentList* mapped = mapAlignmentToWordOrder(b, spotted);
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(mapped->score, 77);
    // Ids go through the binding's positions, so 0 becomes 1 and 1 becomes 0, while the unbound
    // garbage entry keeps its 2. The entries themselves stay in the order they were spotted, with
    // frames and scores unchanged.
    const uint16_t positions[] = {1, 0, 2};
    const char* texts[] = {"two", "one", "<_garbage_>"};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(mapped->id[k], positions[k]);
        EXPECT_STREQ(mapped->text[k], texts[k]);
        EXPECT_EQ(mapped->startFrame[k], starts[k]);
        EXPECT_EQ(mapped->endFrame[k], ends[k]);
        EXPECT_EQ(mapped->segmentScore[k], 10 * k);
    }
    alignmentFree(mapped);
    alignmentFree(spotted);
    wordOrderBindingFree(b);

    struct Refusal {
        const char* list;
        const char* text;
    } refusals[] = {
        {"a = x ; widorder: one ;", "Right side word id '%%two' is not specified in widorder"},
        {"a = x ; widorder: one two three ;", "Right side word id 'three' is not used in grammar"},
    };
    // The same error object serves every attempt, so the differing texts show that each refusal
    // writes its own message.
    for (const Refusal& r : refusals) {
        EXPECT_EQ(bindWordOrder(words, 3, Order(r.list), &e), nullptr);
        EXPECT_EQ(e.code, 10);
        EXPECT_STREQ(e.text, r.text);
    }
    EXPECT_EQ(bindWordOrder(nullptr, 0, Order("a = x ; widorder: one ;"), &e), nullptr);
    EXPECT_STREQ(e.text, "No parser data structure given");
    EXPECT_EQ(bindWordOrder(words, 3, nullptr, &e), nullptr);
    EXPECT_EQ(e.code, 10);
}

}  // namespace

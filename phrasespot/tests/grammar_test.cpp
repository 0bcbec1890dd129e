// The grammar compiler: the graphs of the language's forms in one table, references with
// tags and variable paths, attribute depth whatever the statement order, word order and
// phonology outputs, every failure text, and nesting past the limit.
#include <gtest/gtest.h>

#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "graph_arcs.h"
#include "search/grammar.h"

namespace {

using grapharcs::Arcs;
using grapharcs::Name;

// Holds the result of one compile and releases the graph, the word order and the phonology list
// when its scope ends. A failed compile leaves g null with the reason in error, so tests check g
// before they read nodes or call Node. It must not be copied: a copy would free the same three
// pointers again.
struct Compiled {
    SearchGraph* g = nullptr;
    CompileError error{};
    WordOrder* order = nullptr;
    PhonologyList* phonology = nullptr;
    Compiled(const std::string& text, int keep = 0, bool outputs = false) {
        g = compileGrammar(text.c_str(), keep, outputs ? &order : nullptr, outputs ? &phonology : nullptr, &error);
    }
    ~Compiled() {
        // These calls also run after a failed compile, so the release functions have to accept
        // null.
        freeGraph(g);
        wordOrderFree(order);
        phonologyListFree(phonology);
    }
    const GraphNode* Node(const std::string& label) const {
        for (uint32_t i = 0; i < g->nodeCount; ++i)
            if (Name(g, i) == label) return &g->nodes[i];
        return nullptr;
    }
};

TEST(Grammar, FormsCompileToTheirGraphs) {
    struct Case { const char* what; const char* text; int keep; std::set<std::string> arcs; };
    // In "w {x} z" the arc w>z is the empty repetition and x>x a further round. With keep at 1 a
    // label also carries the variables it came through, innermost first, so k reached by $c inside
    // $b becomes k,c,b.
    const Case cases[] = {
        {"sequence", "a = x y ;", 0, {"x<S", "x>y", "y<x", "y>E"}},
        {"alternatives", "a = x | y ;", 0, {"x<S", "x>E", "y<S", "y>E"}},
        {"optional between words", "a = x [y] z ;", 0, {"x<S", "x>y", "x>z", "y<x", "y>z", "z<x", "z<y", "z>E"}},
        {"optional first", "a = [x] y ;", 0, {"x<S", "x>y", "y<S", "y<x", "y>E"}},
        {"one or more", "a = <x> ;", 0, {"x<S", "x>x", "x<x", "x>E"}},
        {"zero or more between words", "a = w {x} z ;", 0,
         {"w<S", "w>x", "w>z", "x<w", "x<x", "x>x", "x>z", "z<w", "z<x", "z>E"}},
        {"a lone optional has no empty path", "a = [x] ;", 0, {"x<S", "x>E"}},
        {"grouped alternatives", "a = (x | y) z ;", 0, {"x<S", "y<S", "x>z", "y>z", "z<x", "z<y", "z>E"}},
        {"two optionals in a row", "a = [x] [y] z ;", 0,
         {"x<S", "y<S", "z<S", "x>y", "x>z", "y<x", "y>z", "z<x", "z<y", "z>E"}},
        {"escaped bar", "a = x\\|y ;", 0, {"x\\|y<S", "x\\|y>E"}},
        {"tagged reference", "b = p ; a = $b%2 q ;", 0, {"p%2<S", "p%2>q", "q<p%2", "q>E"}},
        {"tagged reference with paths", "b = p ; a = $b%2 q ;", 1, {"p%2,b<S", "p%2,b>q", "q<p%2,b", "q>E"}},
        {"untagged reference with paths", "$b = p | r ; a = $b ;", 1, {"p,b<S", "p,b>E", "r,b<S", "r,b>E"}},
        {"reference to a reference", "c = k ; b = $c l ; a = $b ;", 1, {"k,c,b<S", "k,c,b>l,b", "l,b<k,c,b", "l,b>E"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Compiled k(c.text, c.keep);
        ASSERT_NE(k.g, nullptr) << k.error.text;
        // An arc entered in the list of one end alone shows up as a difference. The sets merge
        // nodes with equal labels, so the repeated word below is examined node by node instead.
        EXPECT_EQ(Arcs(k.g), c.arcs);
        for (uint32_t i = 0; i < k.g->nodeCount; ++i) EXPECT_EQ(k.g->nodes[i].flags, NODE_LABEL);
        // The graph takes the name of the last definition, even where that one just refers to
        // another, as in "a = $b".
        EXPECT_STREQ(reinterpret_cast<const char*>(k.g->pool + k.g->nameOffset), "a");
    }
    // Equal labels share one text.
    Compiled twice("a = x x ;");
    ASSERT_NE(twice.g, nullptr);
    // A key is an offset into the pool, so equal keys mean one stored x, while the two nodes stay
    // separate.
    EXPECT_EQ(twice.g->nodes[0].key, twice.g->nodes[1].key);
}

TEST(Grammar, FailuresCarryTheirCodesAndTexts) {
    const std::string deep = "a = " + std::string(250, '(') + "x" + std::string(250, ')') + " ;";
    const std::string deeper = "a = " + std::string(5000, '[') + "x" + std::string(5000, ']') + " ;";
    struct Case { std::string text; int code; std::string message; };
    // Several messages quote the input from the point of failure on. For "a = x ; a = y ;" the
    // rest begins at the blank after the first semicolon, hence two blanks after "at". An
    // attribute value must be followed directly by its semicolon: "5 ;" fails like "5x;", though
    // definitions take a blank there. The byte C3 opens a two-byte UTF-8 character that the blank
    // cuts short, which gives code 2.
    const Case cases[] = {
        {"a = x , y ;", 3, "Commas are not allowed in grammar definitions"},
        {"a = $c ;", 4, "$c"},
        {"a = x ; a = y ;", 3, "Redefinition of variable \"a\" at  a = y ;"},
        {"a = x", 3, "No ending \";\""},
        {"a = x ; prior: $a 5", 3, "No ending \";\""},
        {"a = x ; foo: $a 5;", 3, "Invalid attribute name at \"foo: $a 5;\""},
        {"a = x ; prior x: $a 5;", 3, "Did not expect \"x\" at \"x: $a 5;\""},
        {"a = x ; prior: $a 5x;", 3, "Invalid attribute value at \"5x;\""},
        {"a = x ; prior: y 5;", 3, "Instance spec 'y' doesn't match anything"},
        {"a = x ; prior: $a", 3, "utf8_getNextAttribute state 3  prior: $a"},
        {"a = ( x ;", 3, "No matching \")\" in: ( x "},
        {"a = x () ;", 3, "Empty statement \"\""},
        {"", 3, "Failed to compile grammar"},
        {"x y ;", 3, "Failed to compile grammar"},
        {"a = x\xC3 ;", 2, "\xC3 ;"},
        {"a = x ; phonology: $a/x ig ;", 3, "Invalid attribute value at \"ig ;\""},
        {"a = x ; prior: $a 5 ;", 3, "Invalid attribute value at \"5 ;\""},
        {deep, 3, "Groups nest deeper than 200 levels"},
        {deeper, 3, "Groups nest deeper than 200 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        Compiled k(c.text, 0, true);
        EXPECT_EQ(k.g, nullptr);
        EXPECT_EQ(k.error.code, c.code);
        EXPECT_EQ(std::string(k.error.text), c.message);
        EXPECT_EQ(k.order, nullptr);
    }
    CompileError e{};
    EXPECT_EQ(compileGrammar(nullptr, 0, nullptr, nullptr, &e), nullptr);
    // A null text has code 1, unlike the empty text in the table, which has code 3.
    EXPECT_EQ(e.code, 1);
    Compiled shallow("a = " + std::string(150, '(') + "x" + std::string(150, ')') + " ;");
    EXPECT_NE(shallow.g, nullptr) << shallow.error.text;
}

TEST(Grammar, AttributesTheDeeperMatchWinsWhateverTheOrder) {
    // Apart from the 7.9, both texts hold the same statements in a different order. The path
    // $a/$b/p is deeper than $a/$b, so p gets garbage 4 and not 3 whichever comes first; in the
    // same way q takes 9 from $a/q over 5 from $a.
    for (const char* text : {"b = p ; a = $b q ; prior: $a 5; prior: $a/q 9; garbage: $a/$b/p 4; garbage: $a/$b 3; "
                             "durW: $a 7; acousticmodel: $a/$b 2;",
                             "b = p ; a = $b q ; acousticmodel: $a/$b 2; prior: $a/q 9; garbage: $a/$b 3; "
                             "garbage: $a/$b/p 4; prior: $a 5; durW: $a 7.9;"}) {
        SCOPED_TRACE(text);
        Compiled k(text);
        ASSERT_NE(k.g, nullptr) << k.error.text;
        const GraphNode *p = k.Node("p"), *q = k.Node("q");
        ASSERT_TRUE(p != nullptr && q != nullptr);
        EXPECT_EQ(p->prior, 5);
        EXPECT_EQ(q->prior, 9);
        EXPECT_EQ(p->garbage, 4);
        // q is not inside $b, so neither garbage statement reaches it and the field stays 0.
        EXPECT_EQ(q->garbage, 0);
        // The second text says 7.9: the fraction is dropped, not rounded.
        EXPECT_EQ(p->durW, 7);
        EXPECT_EQ(q->durW, 7);
        EXPECT_EQ(p->model, 2);
        EXPECT_EQ(q->model, 0);
    }
    Compiled alias("a = x ; paramA: $a -3.7; paramB: x 6; paramC: $a 2;");
    ASSERT_NE(alias.g, nullptr) << alias.error.text;
    // -3.7 becomes -3, so the value is cut toward zero rather than down to -4.
    EXPECT_EQ(alias.Node("x")->prior, -3);
    EXPECT_EQ(alias.Node("x")->garbage, 6);
    EXPECT_EQ(alias.Node("x")->durW, 2);
}

TEST(Grammar, WordOrderAndPhonologyOutputs) {
    // The second word reaches the compiler as \y; the grammar's own backslash is removed as well,
    // which leaves y in the stored order.
    Compiled k("a = x y ; widorder: x \\y ; phonology: $a/x ig; phonology: y optional; phonology: $a r;", 0, true);
    ASSERT_NE(k.g, nullptr) << k.error.text;
    ASSERT_NE(k.order, nullptr);
    EXPECT_EQ(k.order->count, 2);
    // The words lie back to back with a zero byte after each, 4 bytes for two words. The explicit
    // lengths matter because a plain C string would end at the first zero.
    EXPECT_EQ(std::string(k.order->words, k.order->bytes), std::string("x\0y\0", 4));
    ASSERT_NE(k.phonology, nullptr);
    ASSERT_EQ(k.phonology->count, 3u);
    EXPECT_STREQ(k.phonology->names[0], "$a/x");
    EXPECT_EQ(k.phonology->modes[0], 0);
    EXPECT_EQ(k.phonology->modes[1], 3);
    EXPECT_EQ(k.phonology->modes[2], 1);

    Compiled twice("a = x ; widorder: x ; widorder: x ;", 0, true);
    EXPECT_EQ(twice.g, nullptr);
    EXPECT_STREQ(twice.error.text, "widorder can only be specified once in a grammar");
    EXPECT_EQ(twice.order, nullptr);
    Compiled notAsked("a = x ; widorder: x ; widorder: x ;");
    // The repeated statement is refused when the caller asks for the word order, and accepted when
    // it does not.
    EXPECT_NE(notAsked.g, nullptr);
}

TEST(Grammar, PronunciationExpressionsAndLabelUtilities) {
    CompileError e{};
    // '<' and '{' are ordinary characters outside grammars.
    SearchGraph* g = compileExpression("<a> [b] {c}", 11, "w", 0, &e);
    ASSERT_NE(g, nullptr) << e.text;
    // Square brackets still mean optional, which gives the first word an arc past b to the third.
    // The first word has no arc to itself, and the third cannot be skipped.
    EXPECT_EQ(Arcs(g), (std::set<std::string>{"<a><S", "<a>>b", "<a>>{c}", "b<<a>", "b>{c}", "{c}<b", "{c}<<a>",
                                              "{c}>E"}));
    EXPECT_EQ(compactLabels(g, &e), 1);
    EXPECT_EQ(g->nameOffset, 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(g->pool), "w");
    freeGraph(g);
    EXPECT_EQ(compileExpression(nullptr, 0, nullptr, 1, &e), nullptr);
    EXPECT_EQ(e.code, 1);

    // The result is one more than the index of the closing bracket: the inner pair is passed over
    // and the bracket at index 8 gives 9.
    EXPECT_EQ(findMatchingBracket("(a (b) c) d", 11, ')', 1, &e), 9u);
    EXPECT_EQ(findMatchingBracket("(a\\) b)", 7, ')', 1, &e), 7u);
    EXPECT_EQ(findMatchingBracket("(a(b) c)", 8, ')', 1, &e), 5u);  // an opener inside a word is a character

    uint32_t n = 0;
    char** parts = splitLabel("p%2,b,c", ',', 1, &n);
    ASSERT_EQ(n, 3u);
    EXPECT_STREQ(parts[0], "p");
    EXPECT_STREQ(parts[2], "c");
    freeStringList(parts, n);
    EXPECT_EQ(utf8_length("a\xF0\x9F\x98\x80"), 5);
    EXPECT_EQ(utf8_length("a\x80"), -1);
    EXPECT_EQ(utf8_equal("\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"), 1);
    EXPECT_EQ(utf8_equal("a", "ab"), 0);
    // Identical bytes still compare as unequal when they are not valid UTF-8.
    EXPECT_EQ(utf8_equal("\x80", "\x80"), 0);
    EXPECT_EQ(attributeKeyword("durW", 4), ATTR_DUR_W);
    EXPECT_EQ(attributeKeyword("durw", 4), ATTR_NONE);
    EXPECT_EQ(attributeKeyword("prio", 4), ATTR_NONE);
}

}  // namespace

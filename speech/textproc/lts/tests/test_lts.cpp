// Letter-to-sound trees: the text form, node access, the walk over words, loading tree
// files and the manager.
#include <gtest/gtest.h>

#include <mvtp/ccart.h>
#include <mvtp/lts.h>

#include <string>
#include <vector>

#include "lts_block.h"
#include "platform/test_support.h"

namespace {

using ltstest::Question;
using ltstest::Tree;

// "c": k, except "s" before it in a "c" + "e"/"i" context gives s; nodes 0..2 leaves.
Tree LetterC() {
    // Nodes 3 to 5 are the questions, and 3 is the root since no other node leads to it. For "ch"
    // the answers are no at 3, no at 4 and yes at 5, which gives leaf 2, "ch"; with none of e, i
    // or h next, node 5 leads to leaf 0, "k".
    return {"c", {"k", "s", "ch"}, {{"n.name", "e", 1, 4}, {"n.name", "i", 1, 5}, {"n.name", "h", 2, 0}}};
}

MVTP_lts* Set(const std::vector<Tree>& trees) {
    MVTP_lts* s = MVTP_lts_new();
    for (const auto& t : trees) {
        std::string b = ltstest::Block(t);
        MVTP_ltstree* tree = MVTP_deserialise_ltstree(b.data(), static_cast<int>(b.size()), t.swap);
        EXPECT_NE(tree, nullptr) << t.letter;
        // The failed expectation is already recorded, so the set is built from the remaining
        // trees.
        if (!tree) continue;
        EXPECT_EQ(MVTP_lts_addtree(s, tree), 1);
    }
    // The width is worked out once all trees are in, because it depends on the questions they ask.
    s->width = MVTP_lts_context_width(s);
    return s;
}

std::string Phones(MVTP_lts* s, const char* word, MVTP_logger* logger = nullptr) {
    // The set's own buffers are used for each call; the result is copied into a std::string, so a
    // later call cannot change it.
    return MVTP_runlts(s, word, logger, 0, s->padded, s->out);
}

TEST(LtsTree, TextFormReadsStringAndNumberFieldsAtAnyWidthAndByteOrder) {
    for (int width : {1, 2, 4}) {
        for (bool swap : {false, true}) {
            Tree t = LetterC();
            t.width = width;
            t.swap = swap;
            // Yes and no nodes are stored 7 higher than they are, for example node 1 as 8, so the
            // expected numbers below only come out if the offset is taken off again.
            t.node_offset = 7;
            std::string b = ltstest::Block(t);
            MVTP_ltstree* tree = MVTP_deserialise_ltstree(b.data(), static_cast<int>(b.size()), swap);
            ASSERT_NE(tree, nullptr) << width << swap;
            EXPECT_STREQ(tree->letter, "c");
            EXPECT_EQ(tree->nleaves, 3);
            EXPECT_EQ(tree->ninner, 3);
            MVTP_ltsnode n;
            // Node 1 is a leaf, so only its result is filled and the question side keeps its "#"
            // and -1.
            EXPECT_EQ(MVTP_ltstree_get_record(tree, 1, &n), -1);
            EXPECT_STREQ(n.result, "s");
            EXPECT_STREQ(n.question, "#");
            EXPECT_EQ(n.yes, -1);
            // Node 5 is question 5 - 3 = 2. The return value 0 is its no node, leaf 0.
            EXPECT_EQ(MVTP_ltstree_get_record(tree, 5, &n), 0);  // the "h" question
            EXPECT_STREQ(n.question, "n.name");
            EXPECT_STREQ(n.value, "h");
            EXPECT_EQ(n.yes, 2);
            EXPECT_STREQ(n.result, "#");
            EXPECT_EQ(MVTP_ltstree_get_record(tree, 6, &n), -1);  // past the tree
            EXPECT_STREQ(n.result, "#");
            MVTP_ltstree_delete(tree);
        }
    }
}

TEST(LtsTree, BlocksThatDoNotFitTheirCountsAreRefused) {
    // The block opens with "3\n1\n1\n", six bytes, and the three leaf bytes follow at 6 to 8. The
    // cases depend on this: cutting at 8 loses the last leaf byte, and b[6] = 9 points the first
    // leaf past its list of three strings.
    std::string good = ltstest::Block(LetterC());
    struct Case {
        const char* what;
        std::string block;
    } cases[] = {
        {"cut in the records", good.substr(0, 8)},
        {"cut before the letter", good.substr(0, good.size() - 2)},
        {"leaf count past the block", "900\n1\n1\n" + good.substr(good.find('\n', 4) + 1)},
        {"width 3", [&] { std::string b = good; b.replace(b.find("S\n1\n"), 4, "S\n3\n"); return b; }()},
        {"leaf string past its list", [&] { std::string b = good; b[6] = 9; return b; }()},
        {"negative count", "-1\n1\n1\n"},
        {"no lines at all", "garbage"},
    };
    for (const auto& c : cases) {
        MVTP_ltstree* t = MVTP_deserialise_ltstree(c.block.data(), static_cast<int>(c.block.size()));
        EXPECT_EQ(t, nullptr) << c.what;
        // Does nothing for the expected null, and frees the tree if one was built after all.
        MVTP_ltstree_delete(t);
    }
    // Two leaves and two questions allow nodes 0 to 3, so both the 4 in the first question and the
    // 9 in the second lie past the tree.
    Tree loop = {"x", {"k", "s"}, {{"n.name", "e", 3, 4}, {"n.name", "i", 9, 0}}};
    std::string b = ltstest::Block(loop);
    EXPECT_EQ(MVTP_deserialise_ltstree(b.data(), static_cast<int>(b.size())), nullptr) << "node past the tree";
}

TEST(LtsWalk, WordsBecomePhonesWithContextsAndRepeatsDropped) {
    MVTP_lts* s = Set({{"a", {"ae1"}, {}},
                       LetterC(),
                       {"e", {"#", "eh1"}, {{"p.name", "c", 0, 1}}},
                       {"h", {"#", "hh"}, {{"p.name", "c", 0, 1}}},
                       {"t", {"t"}, {}},
                       {"x", {"k_s"}, {}},
                       {"o", {"ax0"}, {}},
                       {"u", {"ax1"}, {}},
                       {"w", {"#"}, {}}});
    // The questions look only at the next or the previous letter, so one letter of context on each
    // side is enough.
    EXPECT_EQ(s->width, 1);
    // The letter a is neither e, i nor h, so c falls through to "k".
    EXPECT_EQ(Phones(s, "cat"), "k ae1 t");
    // The e tree asks whether the letter before is c; yes leads to leaf 0, whose "#" adds no
    // phone.
    EXPECT_EQ(Phones(s, "ce"), "s");         // e after c says nothing
    EXPECT_EQ(Phones(s, "chat"), "ch ae1 t");
    EXPECT_EQ(Phones(s, "att"), "ae1 t");    // a doubled consonant once
    EXPECT_EQ(Phones(s, "ax"), "ae1 k s");  // "_" joins two phones of one leaf
    // u gives "ax1" and o gives "ax0". They differ only in the stress digit, so the second is
    // dropped.
    EXPECT_EQ(Phones(s, "uo"), "ax1");       // a stress twin of the previous result
    EXPECT_EQ(Phones(s, ""), "");
    EXPECT_EQ(Phones(s, "e"), "eh1");
    // Both letters end at "#", so a word with letters can still give empty text.
    EXPECT_EQ(Phones(s, "ww"), "");
    MVTP_lts_delete(s);
}

TEST(LtsWalk, ALetterWithoutATreeIsReportedAndSkipped) {
    MVTP_lts* s = Set({{"a", {"ae1"}, {}}, {"t", {"t"}, {}}});
    // Capturing begins before the logger is made, so that its output lands in the string checked
    // below.
    testing::internal::CaptureStdout();
    MVTP_logger* l = MVTP_logger_new("lts", 3, nullptr);
    // q has no tree, yet t before it and a after it still give their phones.
    EXPECT_EQ(Phones(s, "tqa", l), "t ae1");
    std::string log = testing::internal::GetCapturedStdout();
    // Code 10 is the logger's plain message; the rest of the word follows the text.
    EXPECT_NE(log.find("[Message] Bad LTS starting"), std::string::npos) << log;
    EXPECT_NE(log.find("qa"), std::string::npos) << log;
    MVTP_logger_delete(l);
    MVTP_lts_delete(s);
}

TEST(LtsFile, TreeFilesLoadAndShortOrRepeatedOnesDoNot) {
    testsupport::ScratchDir dir;
    std::string path = dir.path() + "/trees.dat";
    std::vector<Tree> trees = {{"a", {"ae1"}, {}}, LetterC(), {"t", {"t"}, {}}};
    std::string file = ltstest::File(trees);
    ASSERT_TRUE(ltstest::Write(path, file));
    MVTP_lts* s = MVTPPy_lts_load(path.c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Phones(s, "cat"), "k ae1 t");
    MVTP_lts_delete(s);
    // Three ways to fail: the last block is three bytes shorter than its stated length, the count
    // promises four trees where three follow, and two trees share the letter "a".
    for (const std::string& bad : {file.substr(0, file.size() - 3), ltstest::File(trees, 4),
                                   ltstest::File({{"a", {"ae1"}, {}}, {"a", {"ey1"}, {}}})}) {
        ASSERT_TRUE(ltstest::Write(path, bad));
        EXPECT_EQ(MVTPPy_lts_load(path.c_str()), nullptr);
    }
}

TEST(LtsManager, EntriesNameTheirObjectsAndAreSharedByCopies) {
    // The double space must not produce an empty entry, and the mixed case shows that names are
    // raised only when the object name is built. Length -1 makes the reader measure the text
    // itself.
    const char text[] = "default:1 spell:0  Names_With_Case:1";
    MVTP_ltsmgr* m = MVTP_deserialise_ltsmgr(text, -1);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(MVTP_voidparray_sz(m->entries), 3);
    // Large enough for any object name: 12 prefix characters, at most 64 of the name and the final
    // zero make 77.
    char name[96];
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        auto* e = static_cast<MVTP_ltsmgr_entry*>(MVTP_voidparray_idx(m->entries, i));
        ASSERT_EQ(MVTP_ltsmgr_object_name(e, name, sizeof name), 1);
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"TPOBJ_CCART:DEFAULT", "SPELL", "TPOBJ_CCART:NAMES_WITH_CASE"}));
    MVTP_ltsmgr* copy = MVTP_ltsmgr_clone(m);
    auto* first = static_cast<MVTP_ltsmgr_entry*>(MVTP_voidparray_idx(copy->entries, 0));
    // The copy holds the same entry as the original, not a second one, so both references show in
    // one count.
    EXPECT_EQ(first->refs, 2);
    MVTP_dystr* out = MVTP_dystr_new("", 0);
    EXPECT_STREQ(MVTP_ltsmgr_lookup(copy, "word", "unknown", nullptr, nullptr, out, nullptr, nullptr), "");
    MVTP_ltsmgr_delete(m);
    // Reading the entry after its first manager is gone is allowed because the copy still holds a
    // reference. Deleting the copy below frees it, so first must not be used after that.
    EXPECT_EQ(first->refs, 1);
    EXPECT_EQ(MVTP_ltsmgr_entry_delete(nullptr), -1);
    MVTP_ltsmgr_delete(copy);
    MVTP_dystr_delete(out);
}

}  // namespace

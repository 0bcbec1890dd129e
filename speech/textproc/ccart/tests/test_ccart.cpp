// Compact trees: built from the trained general trees they say what the general walk says;
// from a text description they choose stress by the stress tree and the letters' scores;
// their object survives writing and reading in both byte orders, and damaged objects or
// descriptions are refused.
#include <gtest/gtest.h>

#include <mvtp/ccart.h>
#include <mvtp/lts.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lts_block.h"
#include "platform/test_support.h"

namespace {

// Letters: a, e, o vowels; b c d f g consonants; x a letter whose result means no phone;
// the stress tree "0" gives "1" for a and e and "0" for everything else.
const char kStressTrees[] =
    "# vowels, consonants and the stress tree\n"
    "Number_Trees: 10\n"
    "Letter: a T: 1 N: 0\nT ae0\n"
    "Letter: e T: 1 N: 0\nT eh0\n"
    "Letter: o T: 1 N: 0\nT ow0\n"
    "Letter: b T: 1 N: 0\nT b\n"
    "Letter: c T: 1 N: 0\nT k\n"
    "Letter: d T: 1 N: 0\nT d\n"
    "Letter: f T: 1 N: 0\nT f\n"
    "Letter: g T: 1 N: 0\nT g\n"
    "Letter: x T: 1 N: 0\nT 0x\n"
    "Letter: 0 T: 2 N: 2\nT 1\nT 0\nN name a 0 3\nN name e 0 1\n";

// Owns the trees it is given, which may be null when building or reading them failed, and two
// scratch strings that each Say call reuses. It must not be copied, since both copies would free
// the same three pointers.
struct Ccart {
    MVTP_ccart *c;
    MVTP_dystr *padded = MVTP_dystr_new("", 0);
    MVTP_dystr *out = MVTP_dystr_new("", 0);
    explicit Ccart(MVTP_ccart *cart) : c(cart) {}
    ~Ccart() {
        MVTP_ccart_delete(c);
        MVTP_dystr_delete(padded);
        MVTP_dystr_delete(out);
    }
    // The answer is copied into a std::string at once, so two results can be compared after later
    // calls have reused padded and out.
    std::string Say(const char *word, MVTP_logger *log = nullptr, void *lexmgr = nullptr) {
        return MVTP_runccart(c, word, log, 0, padded, out, lexmgr, nullptr);
    }
    // Tree index of a letter, as scores and MVTP_ccart_get_record take it: the dictionary's number
    // less one. Ask only for letters that have a tree, because the tests index scores with the
    // result unchecked.
    int Tree(const char *letter) { return MVTP_dict_lookup_word(c->letters, letter, static_cast<int>(std::strlen(letter))) - 1; }
};

// Serialises into a buffer of exactly the announced size. The writer has to stop at its very end,
// so a disagreement between MVTP_ccart_write_sz and MVTP_ccart_write fails here and not in a later
// read. A non-null flag pointer asks for the other byte order.
std::string Written(const MVTP_ccart *c, bool swap) {
    std::string bytes(static_cast<size_t>(MVTP_ccart_write_sz(c)), '\0');
    int flag = 1;
    char *end = MVTP_ccart_write(c, &bytes[0], swap ? &flag : nullptr);
    EXPECT_EQ(end, bytes.data() + bytes.size());
    return bytes;
}

// Reads an object back from memory, giving null when it is refused. fmemopen may itself turn down
// an empty buffer; that also ends as null, which is what the test of cut objects expects for
// length 0. Whole reads leave limit at -1.
MVTP_ccart *Read(const std::string &bytes, bool swap, long limit = -1) {
    FILE *f = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "rb");
    MVTP_ccart *c = nullptr;
    if (f) {
        MVTP_ccart_read_limit(f, &c, swap ? 1 : 0, limit);
        std::fclose(f);
    }
    return c;
}

// Compares three forms of the same trees with the general walk: freshly built, written and reread
// in native order, and written and reread swapped. A difference in only the last two therefore
// points at the object's format, not at the building.
TEST(CompactTrees, BuiltFromTrainedTreesTheySayWhatTheGeneralWalkSays) {
    MVTP_lts *s = MVTPPy_lts_load(UK_LTS_PATH);
    ASSERT_NE(s, nullptr) << UK_LTS_PATH;
    Ccart built(MVTP_ccart_new(s));
    ASSERT_NE(built.c, nullptr);
    EXPECT_EQ(built.c->width, s->width);
    // Trees converted from trained ones carry no scores, unlike those read from a text
    // description, so no stress is chosen by score here.
    EXPECT_EQ(built.c->scores, nullptr);
    Ccart reread(Read(Written(built.c, false), false));
    Ccart swapped(Read(Written(built.c, true), true));
    ASSERT_NE(reread.c, nullptr);
    ASSERT_NE(swapped.c, nullptr);

    std::vector<std::string> letters;
    for (int i = 0; i < MVTP_voidparray_sz(s->trees); ++i)
        letters.push_back(static_cast<MVTP_ltstree *>(MVTP_voidparray_idx(s->trees, i))->letter);
    // The fixed seed makes a failing word come up again on the next run with the same standard
    // library.
    std::mt19937 rng(61);
    std::uniform_int_distribution<size_t> pick(0, letters.size() - 1);
    std::uniform_int_distribution<int> length(1, 14);
    MVTP_dystr *padded = MVTP_dystr_new("", 0), *out = MVTP_dystr_new("", 0);
    int differ = 0, nonempty = 0;
    for (int n = 0; n < 10000; ++n) {
        std::string word;
        // The length counts letters, not bytes, so a letter of several bytes enters the word
        // whole.
        for (int k = length(rng); k > 0; --k) word += letters[pick(rng)];
        std::string want = MVTP_runlts(s, word.c_str(), nullptr, 0, padded, out);
        // Counted because two walks that both say nothing would agree as well; at least 9001 of
        // the 10000 words must give some phones for the comparison to mean anything.
        nonempty += !want.empty();
        std::string got = built.Say(word.c_str());
        if (got != want || reread.Say(word.c_str()) != want || swapped.Say(word.c_str()) != want) {
            // Only the first five differences are printed, while differ goes on counting the rest
            // for the check after the loop.
            if (++differ <= 5) ADD_FAILURE() << word << ": " << want << " / " << got;
        }
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(nonempty, 9000);
    MVTP_dystr_delete(padded);
    MVTP_dystr_delete(out);
    MVTP_lts_delete(s);
}

TEST(CompactTrees, NodesKeepTheGeneralTreesQuestionsAndWidths) {
    ltstest::Tree c = {"c", {"k", "s"}, {{"n.name", "e", 1, 0}}};
    std::string file = ltstest::File({{"a", {"ae1"}, {}}, c, {"t", {"t"}, {}}});
    FILE *f = fmemopen(const_cast<char *>(file.data()), file.size(), "rb");
    ASSERT_NE(f, nullptr);
    MVTP_lts *s = MVTP_lts_load(f, 0);
    std::fclose(f);
    ASSERT_NE(s, nullptr);
    Ccart cc(MVTP_ccart_new(s));
    ASSERT_NE(cc.c, nullptr);
    MVTP_ccart_node view{};
    int tc = cc.Tree("c");
    // A tree's records are numbered with the leaves first: "k" is 0, "s" is 1 and the question is
    // 2, so 3 lies past the tree and gives null. A question's record is an empty text, with its
    // fields put into view.
    EXPECT_STREQ(MVTP_ccart_get_record(cc.c, tc, 2, &view), "");
    EXPECT_STREQ(view.question, "n.name");
    // In the padded word the current letter stands at index width, so a question about the next
    // letter looks at width + 1.
    EXPECT_EQ(view.position, cc.c->width + 1);
    EXPECT_STREQ(view.value, "e");
    EXPECT_EQ(view.yes, 1);
    EXPECT_EQ(view.no, 0);
    EXPECT_STREQ(MVTP_ccart_get_record(cc.c, tc, 1, nullptr), "s");
    EXPECT_EQ(MVTP_ccart_get_record(cc.c, tc, 3, nullptr), nullptr);
    EXPECT_EQ(cc.c->lwidth, 1);
    // In "cet" the letter after c is e, so the answer is yes and leads to record 1, "s". In "cat"
    // it is a, and no leads to record 0, "k".
    EXPECT_EQ(cc.Say("cet"), "s t");  // e has no tree: nothing
    EXPECT_EQ(cc.Say("cat"), "k ae1 t");
    MVTP_lts_delete(s);
}

TEST(CompactTrees, StressComesFromTheStressTreeAndTheLettersScores) {
    Ccart cc(MVTP_deserialise_ccart(kStressTrees));
    ASSERT_NE(cc.c, nullptr);
    ASSERT_NE(cc.c->scores, nullptr);
    // The stress tree asks for a in record 2 and, on no, for e in record 3. Both yes branches
    // reach leaf 0, "1", while o falls through to leaf 1, "0". The two letters that reach "1"
    // score 100000 and o scores 0.
    EXPECT_EQ(cc.c->scores[cc.Tree("a")], 100000);
    EXPECT_EQ(cc.c->scores[cc.Tree("e")], 100000);
    EXPECT_EQ(cc.c->scores[cc.Tree("o")], 0);
    // The 10 bytes are counted in the spoken text, not in the word, which is only seven letters
    // long in "abcdfge". There "eh" begins at byte 14 of the result and becomes secondary; in
    // "abe" it begins at byte 6 and stays unstressed.
    struct Case {
        const char *word, *said;
    } cases[] = {
        {"abo", "ae1 b ow0"},          // the stress tree places the primary
        {"bob", "b ow1 b"},            // no primary: the best-scoring candidate gets it
        {"boco", "b ow1 k ow0"},       // first of equal scores
        {"abe", "ae1 b eh0"},          // a later equal candidate does not win; near: unstressed
        {"abcdfge", "ae1 b k d f g eh2"},  // further than 10 bytes: secondary
        {"bxb", "b"},                  // a "0" result adds nothing, the doubled b once
        {"", ""},
    };
    for (const Case &k : cases) EXPECT_EQ(cc.Say(k.word), k.said) << k.word;
    // Only the stored score changes, not the trees. With 200000 against 100000 the primary moves
    // from a to e, and a takes what e had before: 0 when near, 2 when far.
    cc.c->scores[cc.Tree("e")] = 200000;  // a strictly higher later candidate takes over
    EXPECT_EQ(cc.Say("abe"), "ae0 b eh1");
    EXPECT_EQ(cc.Say("abcdfge"), "ae2 b k d f g eh1");
    // Both o's rise together from 0 to 5, so they are still equal and the first keeps the primary.
    // What counts is the comparison, not the size of the score.
    cc.c->scores[cc.Tree("o")] = 5;
    EXPECT_EQ(cc.Say("boco"), "b ow1 k ow0");
}

TEST(CompactTrees, TheObjectWrittenAndReadBackIsTheSame) {
    Ccart cc(MVTP_deserialise_ccart(kStressTrees));
    ASSERT_NE(cc.c, nullptr);
    for (bool swap : {false, true}) {
        std::string bytes = Written(cc.c, swap);
        Ccart back(Read(bytes, swap));
        ASSERT_NE(back.c, nullptr) << swap;
        // Writing the reread object again must give identical bytes, which also covers fields that
        // no lookup below would notice.
        EXPECT_EQ(Written(back.c, swap), bytes);
        ASSERT_NE(back.c->scores, nullptr);
        EXPECT_EQ(back.c->scores[back.Tree("a")], 100000);
        EXPECT_EQ(back.Say("abcdfge"), "ae1 b k d f g eh2");
    }
    // Every cut of the object and every limit short of it is refused.
    std::string bytes = Written(cc.c, false);
    for (size_t n = 0; n < bytes.size(); ++n) {
        MVTP_ccart *cut = Read(bytes.substr(0, n), false);
        EXPECT_EQ(cut, nullptr) << n;
        MVTP_ccart_delete(cut);
        // Here all the bytes are present and only the limit is short, so the refusal has to come
        // from the limit and not from the end of the file.
        MVTP_ccart *limited = Read(bytes, false, static_cast<long>(n));
        EXPECT_EQ(limited, nullptr) << n;
        MVTP_ccart_delete(limited);
    }
}

TEST(CompactTrees, DamagedNodeFieldsSayNoMoreThanPadding) {
    Ccart cc(MVTP_deserialise_ccart(kStressTrees));
    ASSERT_NE(cc.c, nullptr);
    std::string bytes = Written(cc.c, false);
    // The data block is the last part of the object, so its start is found by counting datalen
    // back from the end. The header before it is left whole.
    size_t data = bytes.size() - static_cast<size_t>(cc.c->datalen);
    for (size_t i = data; i < bytes.size(); ++i) {
        std::string bad = bytes;
        bad[i] = static_cast<char>(0xFF);
        Ccart damaged(Read(bad, false));
        // Damage inside the data block does not make the reader refuse the object; the walk itself
        // has to cope with bad field values.
        ASSERT_NE(damaged.c, nullptr);
        // The word holds all nine letters that have trees, so each damaged tree gets visited. The
        // answer is not compared, since a changed byte may rightly change the phones.
        damaged.Say("abcdefgox");  // runs inside the tables (the sanitizers watch)
    }
}

TEST(CompactTrees, DescriptionsWhoseCountsOrOrderDoNotHoldAreRefused) {
    const char *bad[] = {
        "Number_Trees: 2\nLetter: a T: 1 N: 0\nT ae0\n",                          // fewer trees
        "Number_Trees: 1\nLetter: a T: 2 N: 0\nT ae0\n",                          // fewer leaves
        "Number_Trees: 1\nLetter: a T: 1 N: 1\nT ae0\n",                          // fewer inner nodes
        "Number_Trees: 1\nLetter: a T: 2 N: 1\nT ae0\nN name b 0 1\nT b\n",     // a leaf after a node
        "Number_Trees: 1\nLetter: a T: 2 N: 1\nT ae0\nT b\nN name b 0 7\n",     // node past the tree
        "Number_Trees: 1\nLetter: a T: 0 N: 0\n",                                 // no leaf
        "Number_Trees: 2\nLetter: a T: 1 N: 0\nT x\nLetter: a T: 1 N: 0\nT y\n",  // a letter twice
        "T ae0\nNumber_Trees: 1\nLetter: a T: 1 N: 0\n",                          // a leaf before its tree
        "Number_Trees: one\nLetter: a T: 1 N: 0\nT ae0\n",
    };
    // The delete matters only when a bad description was accepted: EXPECT_EQ reports that and lets
    // the loop go on to the next text.
    for (const char *text : bad) {
        MVTP_ccart *c = MVTP_deserialise_ccart(text);
        EXPECT_EQ(c, nullptr) << text;
        MVTP_ccart_delete(c);
    }
    // Windows line ends are read as line ends.
    Ccart crlf(MVTP_deserialise_ccart("Number_Trees: 1\r\nLetter: a T: 1 N: 0\r\nT ae1\r\n"));
    ASSERT_NE(crlf.c, nullptr);
    // A carriage return kept as part of the leaf's text would show up here after "ae1".
    EXPECT_EQ(crlf.Say("a"), "ae1");
}

TEST(CompactTrees, ADescriptionFileIsReadAndAMissingOneReported) {
    testsupport::ScratchDir dir;
    std::string path = dir.Path("trees.txt");
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(kStressTrees, f);
    std::fclose(f);
    Ccart cc(MVTP_ccart_readtxt(path.c_str()));
    ASSERT_NE(cc.c, nullptr);
    EXPECT_EQ(cc.Say("bob"), "b ow1 b");
    // The report goes to standard output, so capturing has to begin before the call. The text is
    // then compared whole, including its newline.
    testing::internal::CaptureStdout();
    EXPECT_EQ(MVTP_ccart_readtxt(dir.Path("none.txt").c_str()), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't open file: " + dir.Path("none.txt") + "\n");
}

// A lexicon that knows the letter "z".
const char *LetterLexicon(void *lexmgr, const char *word, void *, int *pronlen) {
    // The test passes the address of its own counter as lexmgr, which shows how often the lexicon
    // was asked.
    ++*static_cast<int *>(lexmgr);
    if (std::string(word) != "z") return nullptr;
    *pronlen = 5;
    // Only the first five bytes, "z_iy1", are the pronunciation; the rest must not reach the
    // output. The underscore separates phones and comes out as a space: "z iy1".
    return "z_iy1 entry_full";
}

TEST(CompactTrees, LettersWithoutATreeAreSpelledFromTheLexiconOrReported) {
    Ccart cc(MVTP_deserialise_ccart(kStressTrees));
    ASSERT_NE(cc.c, nullptr);
    MVTP_logger *log = MVTP_logger_new("CCART", 5, nullptr);
    ASSERT_NE(log, nullptr);
    // Storing is switched on after the logger was made, so its opening message is counted but not
    // stored. That is why before is read from the counter, while the first report of this test is
    // found at index 0.
    log->store = 1;
    log->tostdout = 0;
    MVTP_ccart_lexicon_fn bound = MVTP_ccart_lexicon_lookup;
    // The lookup is a global hook. It is put back at the end, or later tests would call
    // LetterLexicon with a lexmgr that is no counter.
    MVTP_ccart_lexicon_lookup = LetterLexicon;
    int calls = 0, before = MVTP_logger_no_errors(log);
    // The second b is dropped as a repeat of the first, because the spelled z between them was not
    // recorded as a result.
    EXPECT_EQ(cc.Say("bzb", log, &calls), "b z iy1");  // the spelled letter is no previous result
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(MVTP_logger_no_errors(log), before);
    // The lexicon does not know q, so q adds nothing and leaves one report of type 10; o still
    // gets its primary stress.
    EXPECT_EQ(cc.Say("bqo", log, &calls), "b ow1");
    ASSERT_EQ(MVTP_logger_no_errors(log), before + 1);
    EXPECT_EQ(MVTP_logger_error_type(log, 0), 10);
    EXPECT_EQ(cc.Say("bzb", log, nullptr), "b");  // no lexicon manager given
    MVTP_ccart_lexicon_lookup = bound;
    MVTP_logger_delete(log);
}

TEST(CompactTrees, TheManagerRunsCompactEntriesByName) {
    MVTP_ccart *c = MVTP_deserialise_ccart(kStressTrees);
    ASSERT_NE(c, nullptr);
    MVTP_ltsmgr *m = MVTP_deserialise_ltsmgr("spell:0 trees:1", -1);
    ASSERT_NE(m, nullptr);
    // The compact trees are hung on the second entry, "trees", by hand. They stay the test's to
    // free, after the manager is gone.
    static_cast<MVTP_ltsmgr_entry *>(MVTP_voidparray_idx(m->entries, 1))->object = c;
    MVTP_dystr *padded = MVTP_dystr_new("", 0), *out = MVTP_dystr_new("", 0);
    EXPECT_STREQ(MVTP_ltsmgr_lookup(m, "bob", "trees", nullptr, padded, out, nullptr, nullptr), "b ow1 b");
    // With a name the test gave no trees, and with a null name, the answer is an empty text and
    // not null.
    EXPECT_STREQ(MVTP_ltsmgr_lookup(m, "bob", "spell", nullptr, padded, out, nullptr, nullptr), "");
    EXPECT_STREQ(MVTP_ltsmgr_lookup(m, "bob", nullptr, nullptr, padded, out, nullptr, nullptr), "");
    MVTP_ltsmgr_delete(m);
    MVTP_ccart_delete(c);
    MVTP_dystr_delete(padded);
    MVTP_dystr_delete(out);
}

}  // namespace

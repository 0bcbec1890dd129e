// The lexicon manager over the test language: the order of its lexicons and their
// variants, walks across lexicons, the custom lexicon, lexicons added at run time (and the
// copies that still read a replaced one), the text form and the longest-prefix lookup.
#include "lex_fixture.h"

#include "../../base/tools/complkp_builder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace {

using lex_test::Language;
using lex_test::Walk;

struct State {
    explicit State(MVTP_lexmgr *m) : lkp(MVTP_lexmgr_lkp_new(m)) {}
    ~State() { MVTP_complkp_lkp_delete(lkp); }
    MVTP_complkp_lkp *lkp;
};

std::string Lookup(MVTP_lexmgr *m, MVTP_complkp_lkp *s, const char *word, const char *lexname, const char *entry,
                   int *len = nullptr) {
    int n = -1;
    const char *e = MVTP_lexmgr_lookup(m, word, lexname, entry, s, &n);
    if (len) *len = n;
    return e ? e : "(none)";
}

void WriteCompressed(const std::string &path, const mvtp::Pairs &pairs) {
    testing::internal::CaptureStdout();
    MVTP_complkp *c = mvtp::ComplkpBuilder(pairs, 2).Build();
    testing::internal::GetCapturedStdout();
    ASSERT_NE(c, nullptr);
    std::string image(static_cast<size_t>(MVTP_tpobj_complkp_write(c, nullptr, nullptr)), '\0');
    ASSERT_EQ(MVTP_tpobj_complkp_write(c, image.data(), nullptr), 1);
    MVTP_complkp_delete(c);
    std::ofstream(path, std::ios::binary) << image;
}

TEST(LexiconManager, LooksUpFirstEntriesNamedVariantsAndLexicons) {
    testsupport::ScratchDir dir;
    Language lang(dir);
    State s(lang.mgr());
    ASSERT_EQ(MVTP_lexmgr_size(lang.mgr()), 2);
    struct Case {
        const char *word, *lexname, *entry, *want;
        int len;
    } cases[] = {
        {"ba", nullptr, nullptr, "b_aa2 entry_full pos_N", 5},               // hash lexicon first
        {"ba", "main", nullptr, "b_aa1 entry_full pos_N", 5},                // only the named one
        {"ba", nullptr, "reduced", "b_aa1 entry_reduced pos_N", 5},          // extra has none: main
        {"ba", "nosuch", nullptr, "b_aa2 entry_full pos_N", 5},              // unknown: lexicon 0
        {"tokamo", nullptr, "full", "t_ow1_k_aa0_m_ow0 entry_full pos_N", 17}, // not "fullish"
        {"tokamo", nullptr, "fullis", "(none)", 0},                          // nor a prefix of it
        {"tokamo", nullptr, "fullish", "t_ow0_k_aa1_m_ow0 entry_fullish pos_V", 17},
        {"lonely", nullptr, nullptr, "(none)", 0},                           // a word alone: no entry
        {"zzz", nullptr, nullptr, "(none)", 0},
        {"b", nullptr, "letter", "b_iy1 entry_letter", 5},
    };
    for (const Case &c : cases) {
        int len = -1;
        EXPECT_EQ(Lookup(lang.mgr(), s.lkp, c.word, c.lexname, c.entry, &len), c.want) << c.word << " " << c.entry;
        EXPECT_EQ(len, c.len) << c.word;
    }
}

TEST(LexiconManager, AWalkPassesFromLexiconToLexiconAndThenStaysEmpty) {
    testsupport::ScratchDir dir;
    Language lang(dir);
    State s(lang.mgr());
    EXPECT_EQ(Walk(lang.mgr(), s.lkp, "ba"),
              (std::vector<std::string>{"b_aa2 entry_full pos_N", "b_aa1 entry_full pos_N", "b_aa1 entry_reduced pos_N"}));
    int len = -1;
    EXPECT_EQ(MVTP_lexmgr_lookup(lang.mgr(), "", nullptr, nullptr, s.lkp, &len), nullptr);
    EXPECT_EQ(MVTP_lexmgr_lookup(lang.mgr(), nullptr, nullptr, nullptr, s.lkp, &len), nullptr);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(Walk(lang.mgr(), s.lkp, "tokamo").size(), 3u);
    // Every word of the main lexicon is found with all its variants.
    std::ifstream in(tpdb_test::SourceDir("lang") + "/TPOBJ_LEXCOMP.MAIN.txt");
    std::map<std::string, int> counts;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') counts[line.substr(0, line.find('\t'))]++;
    ASSERT_GT(counts.size(), 250u);
    for (auto &[word, n] : counts) {
        size_t extra = MVTP_lexhash_lookup(static_cast<MVTP_lexhash *>(MVTP_voidparray_idx(lang.mgr()->lexicons, 0)),
                                           word.c_str(), nullptr) ? 1 : 0;
        EXPECT_EQ(Walk(lang.mgr(), s.lkp, word).size(), n + extra) << word;
    }
}

TEST(LexiconManager, TheCustomLexiconIsSearchedFirst) {
    testsupport::ScratchDir dir;
    std::string longline = "kalo " + std::string(300, 'x');
    tpdb_test::WriteText(dir.Path("custom.txt"), "# my words\n\nba b_ah1 entry_full pos_N\nba\n#ba b_oo1\n"
                                                 "ba   b_ae1  entry_reduced\n" + longline + "\n");
    Language lang(dir, "<pronounce custom_lexicon='custom.txt'/>");
    ASSERT_EQ(MVTP_lexmgr_size(lang.mgr()), 3);
    EXPECT_STREQ(MVTP_strarray_idx(lang.mgr()->names, 0), "custom");
    State s(lang.mgr());
    EXPECT_EQ(Walk(lang.mgr(), s.lkp, "ba"),
              (std::vector<std::string>{"b_ah1 entry_full pos_N", "b_ae1  entry_reduced", "b_aa2 entry_full pos_N",
                                        "b_aa1 entry_full pos_N", "b_aa1 entry_reduced pos_N"}));
    // A line longer than a line may be is read in pieces: the first piece is an entry of
    // at most 254 bytes, the rest are words of their own without an entry.
    std::string kalo = Lookup(lang.mgr(), s.lkp, "kalo", nullptr, nullptr);
    EXPECT_EQ(kalo, std::string(249, 'x'));
}

TEST(LexiconManager, ACopySharesTheLexiconsAndOutlivesAReplacement) {
    testsupport::ScratchDir dir;
    Language lang(dir);
    MVTP_lexmgr *copy = MVTP_lexmgr_clone(lang.mgr());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->text, nullptr);
    EXPECT_EQ(copy->bufsize, lang.mgr()->bufsize);
    State s(copy);
    tpdb_test::WriteText(dir.Path("extra2.txt"), "ba b_oy1 entry_full\n");
    // Replacing "extra" under its known name: the database and its manager take the new
    // lexicon at the front; the copy keeps reading the old one.
    ASSERT_EQ(MVTP_tpdb_add_lexicon(lang.db(), dir.Path("extra2.txt").c_str(), "EXTRA", 0), 1);
    EXPECT_EQ(MVTP_lexmgr_size(lang.mgr()), 2);
    EXPECT_STREQ(MVTP_strarray_idx(lang.mgr()->names, 0), "EXTRA");
    State fresh(lang.mgr());
    EXPECT_EQ(Lookup(lang.mgr(), fresh.lkp, "ba", nullptr, nullptr), "b_oy1 entry_full");
    EXPECT_EQ(Lookup(copy, s.lkp, "ba", nullptr, nullptr), "b_aa2 entry_full pos_N");
    EXPECT_EQ(Lookup(copy, s.lkp, "tokamo", "extra", nullptr), "t_ow1_k_aa0_m_ow0 entry_full pos_N");
    EXPECT_NE(MVTP_tpdb_get_tpdata(lang.db(), "TPOBJ_LEXHASH:EXTRA"), nullptr);
    MVTP_lexmgr_delete(copy);  // the old lexicon goes with its last holder
    EXPECT_EQ(MVTP_lexmgr_remove_lexicon(lang.mgr(), "EXTRA"), 1);
    EXPECT_EQ(MVTP_lexmgr_remove_lexicon(lang.mgr(), "EXTRA"), 0);
}

TEST(LexiconManager, AddedLexiconsGoWhereAskedAndGrowTheLookupState) {
    testsupport::ScratchDir dir;
    Language lang(dir);
    State s(lang.mgr());  // made before a lexicon with longer entries arrives
    std::string longentry = "l_" + std::string(400, 'o') + "1 entry_full";
    WriteCompressed(dir.Path("big.lex"), {{"lo", longentry}, {"ba", "b_eh1 entry_full"}});
    EXPECT_EQ(MVTP_lex_detect_type(dir.Path("big.lex").c_str()), MVTP_LEX_COMP);
    ASSERT_EQ(MVTP_tpdb_add_lexicon(lang.db(), dir.Path("big.lex").c_str(), "big", 1), 1);
    EXPECT_STREQ(MVTP_strarray_idx(lang.mgr()->names, 1), "big");
    EXPECT_NE(MVTP_tpdb_get_tpdata(lang.db(), "TPOBJ_LEXCOMP:BIG"), nullptr);
    EXPECT_EQ(Lookup(lang.mgr(), s.lkp, "lo", nullptr, nullptr), longentry);
    EXPECT_EQ(Walk(lang.mgr(), s.lkp, "ba").size(), 4u);
    tpdb_test::WriteText(dir.Path("last.txt"), "ba b_uh1 entry_full\n");
    ASSERT_EQ(MVTP_tpdb_add_lexicon_type(lang.db(), dir.Path("last.txt").c_str(), "last", -1, MVTP_LEX_HASH), 1);
    EXPECT_EQ(Walk(lang.mgr(), s.lkp, "ba").back(), "b_uh1 entry_full");
    ASSERT_EQ(MVTP_tpdb_replace_custom_lexicon(lang.db(), dir.Path("last.txt").c_str()), 1);
    EXPECT_STREQ(MVTP_strarray_idx(lang.mgr()->names, 0), "custom");
    EXPECT_EQ(Walk(lang.mgr(), s.lkp, "ba").front(), "b_uh1 entry_full");
}

TEST(LexiconManager, AMissingUnreadableOrWrongFileAddsNothing) {
    testsupport::ScratchDir dir;
    Language lang(dir);
    tpdb_test::WriteText(dir.Path("text.txt"), "ba b_uh1 entry_full\n");
    tpdb_test::WriteText(dir.Path("short.lex"), std::string("\0\0\0\0\0", 5));
    ::mkdir(dir.Path("adir").c_str(), 0700);
    int names = MVTP_strarray_sz(lang.db()->names);
    struct Case {
        std::string path;
        int type;
    } cases[] = {{dir.Path("nosuch.txt"), MVTP_LEX_DETECT}, {dir.Path("nosuch.txt"), MVTP_LEX_HASH},
                 {dir.Path("adir"), MVTP_LEX_HASH},         {dir.Path("text.txt"), MVTP_LEX_COMP},
                 {dir.Path("short.lex"), MVTP_LEX_DETECT},  {dir.Path("text.txt"), 7}};
    for (const Case &c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(MVTP_tpdb_add_lexicon_type(lang.db(), c.path.c_str(), "extra", 0, c.type), 0) << c.path;
        std::string warned = testing::internal::GetCapturedStderr();
        EXPECT_EQ(warned, c.type == 7 ? "Warning: unknown lexicon type 7, ignored.\n" : "") << c.path;
        EXPECT_EQ(MVTP_lexmgr_size(lang.mgr()), 2);
        EXPECT_STREQ(MVTP_strarray_idx(lang.mgr()->names, 0), "extra");
        EXPECT_EQ(MVTP_strarray_sz(lang.db()->names), names);
    }
    State s(lang.mgr());
    EXPECT_EQ(Lookup(lang.mgr(), s.lkp, "ba", nullptr, nullptr), "b_aa2 entry_full pos_N");
}

TEST(LexiconManager, TheTextFormNamesEachLexiconWithItsKind) {
    MVTP_lexmgr *m = MVTP_deserialise_lexmgr("main:1 extra:0 odd:x nokind");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(MVTP_lexmgr_size(m), 3);
    EXPECT_EQ(MVTP_intarray_idx(m->types, 2), MVTP_LEX_COMP);
    MVTP_lexmgr_remove_lexicon(m, "odd");
    int n = MVTP_tpobj_lexmgr_write(m, nullptr, nullptr);
    EXPECT_EQ(n, 14);
    std::string out(static_cast<size_t>(n), '\0');
    ASSERT_EQ(MVTP_tpobj_lexmgr_write(m, out.data(), nullptr), 1);
    EXPECT_EQ(out, "main:1 extra:0");
    MVTP_lexmgr_delete(m);
    MVTP_lexmgr *empty = MVTP_lexmgr_new();
    EXPECT_EQ(MVTP_lexmgr_text(empty, nullptr), 0);
    MVTP_lexmgr_delete(empty);
}

TEST(LexiconManager, TheLongestKnownPrefixWinsAcrossLexicons) {
    MVTP_lexhash *h = MVTP_deserialise_lexhash("header\nabc a_b_c1\nabcdefg a_b_c_d_e_f_g1\n");
    testsupport::ScratchDir dir;
    WriteCompressed(dir.Path("c.lex"), {{"abcd", "a_b_c_d1"}, {"xy", "x_y1"}});
    auto *c = static_cast<MVTP_lexcomp *>(MVTP_lex_read_file(dir.Path("c.lex").c_str(), MVTP_LEX_COMP, 0));
    ASSERT_NE(c, nullptr);
    MVTP_lexmgr *m = MVTP_lexmgr_new();
    MVTP_lexmgr_insert(m, "c", MVTP_LEX_COMP_OWN, c, -1);
    MVTP_lexmgr_insert(m, "h", MVTP_LEX_HASH_OWN, h, -1);
    MVTP_lex_release(c, MVTP_LEX_COMP_OWN);
    MVTP_lex_release(h, MVTP_LEX_HASH_OWN);
    State s(m);
    struct Case {
        const char *text;
        int len, want_len;
        const char *want;
    } cases[] = {
        {"abcdefghi", -1, 7, "a_b_c_d_e_f_g1"}, {"abcdefghi", 9, 7, "a_b_c_d_e_f_g1"},
        {"abcdefghi", 5, 4, "a_b_c_d1"},        {"abcdefghi", 3, 3, "a_b_c1"},
        {"xyz", -1, 2, "x_y1"},                 {"zzz", 3, 1, nullptr},
        {"zzz", -1, 0, nullptr},
    };
    // A copy of a manager that owns its lexicons shares them: its deletion frees nothing
    // the original still reads.
    MVTP_lexmgr_delete(MVTP_lexmgr_clone(m));
    for (const Case &k : cases) {
        int len = k.len;
        const char *e = MVTP_lexmgr_longestword_lookup(m, k.text, s.lkp, &len);
        EXPECT_EQ(len, k.want_len) << k.text << " " << k.len;
        EXPECT_STREQ(e, k.want) << k.text << " " << k.len;
    }
    MVTP_lexmgr_delete(m);
}

TEST(LexiconManager, TheSystemLexiconIsWrittenAsText) {
    testsupport::ScratchDir dir;
    Language lang(dir);
    ASSERT_EQ(MVTP_tpdb_write_system_lexicon(lang.db(), dir.Path("system.txt").c_str()), 1);
    std::ifstream in(dir.Path("system.txt"));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "sa\ts_aa1 entry_full\nto\tt_ow1 entry_full\n");
    // Without one there is nothing to write, and that is no failure.
    MVTP_tpdb *empty = MVTP_tpdb_new(nullptr);
    EXPECT_EQ(MVTP_tpdb_write_system_lexicon(empty, dir.Path("none.txt").c_str()), 1);
    MVTP_tpdb_delete(empty);
    EXPECT_NE(::access(dir.Path("none.txt").c_str(), F_OK), 0);
}

}  // namespace

// A lexicon read from a database text keeps its entries in that text; entries added
// afterwards, to a word it read or a new one, are its own copies. Every entry of a word
// comes back in the order it came, ended where its line ends, and deleting frees each once
// (the sanitiser's leak and double-free checks see the rest).
TEST(LexiconManager, EntriesAddedToAReadLexiconJoinTheWordsItRead) {
    std::string text = "header\nka k_a1 entry_a\n#ka ignored\nka k_a2 entry_b\n  ki k_i1\nku\nke\tk_e1  x\nka k_a0 entry_c";
    MVTP_lexhash *h = MVTP_deserialise_lexhash(text.data(), static_cast<int>(text.size()));
    ASSERT_NE(h, nullptr);
    text.assign(text.size(), 'x');  // the lexicon holds its own text
    ASSERT_EQ(MVTP_lexhash_add(h, "ka", 2, "k_a3 entry_d", 12), 1);
    ASSERT_EQ(MVTP_lexhash_add(h, "ko", 2, "k_o1", 4), 1);
    ASSERT_EQ(MVTP_lexhash_add(h, "ki", 2, "k_i2 entry_x", 12), 1);
    struct Case {
        const char *word, *variant, *want;
    } cases[] = {
        {"ka", nullptr, "k_a1 entry_a"}, {"ka", "b", "k_a2 entry_b"}, {"ka", "c", "k_a0 entry_c"},
        {"ka", "d", "k_a3 entry_d"},     {"ki", nullptr, "k_i1"},     {"ki", "x", "k_i2 entry_x"},
        {"ko", nullptr, "k_o1"},         {"ku", nullptr, nullptr},    {"#ka", nullptr, nullptr},
        {"ke", nullptr, "k_e1  x"},
    };
    for (const Case &k : cases)
        EXPECT_STREQ(MVTP_lexhash_lookup(h, k.word, k.variant), k.want) << k.word << " " << (k.variant ? k.variant : "");
    // The words as the dictionary keeps them (those read stay in the text), each ended
    // where the word ends.
    std::vector<std::string> words;
    for (int k = 1; k <= MVTP_dict_size(h->words); ++k) words.emplace_back(MVTP_dict_lookup_index(h->words, k));
    EXPECT_EQ(words, (std::vector<std::string>{"ka", "ki", "ke", "ko"}));
    EXPECT_EQ(MVTP_dict_lookup_word(h->words, "ke", 2), 3);
    MVTP_lexmgr *m = MVTP_lexmgr_new();
    MVTP_lexmgr_insert(m, "h", MVTP_LEX_HASH_OWN, h, -1);
    MVTP_lex_release(h, MVTP_LEX_HASH_OWN);
    State s(m);
    EXPECT_EQ(Walk(m, s.lkp, "ka"),
              (std::vector<std::string>{"k_a1 entry_a", "k_a2 entry_b", "k_a0 entry_c", "k_a3 entry_d"}));
    MVTP_lexmgr_delete(m);
}

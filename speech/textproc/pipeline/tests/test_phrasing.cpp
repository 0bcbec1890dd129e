// Phrasing: breaks from punctuation, line ends and markup through the break table, pauses
// shared between neighbouring phrases, long phrases cut by the phrase rules, utterances,
// pieces of a text, and the break and phrase-rule tables themselves.
#include "tag_fixture.h"

#include <mvtp/pbreak.h>
#include <mvtp/phrasing.h>

#include <cstdio>
#include <string>

using namespace pipeline_test;

namespace {

bool Has(const std::string &line, const std::string &text) { return line.find(text) != std::string::npos; }
// The token carries this feature whole (later modules may add features after it).
bool HasFeature(const std::string &line, const std::string &text) {
    for (size_t at = line.find(text); at != std::string::npos; at = line.find(text, at + 1)) {
        size_t end = at + text.size();
        bool starts = at == 0 || line[at - 1] == ',' || line[at - 1] == '|';
        if (starts && (end == line.size() || line[end] == ',' || line[end] == '\n')) return true;
    }
    return false;
}

// n distinct words of letters: "ba", "bb", ..., "ca", ...
std::string Words(int n, std::vector<std::string> *words = nullptr) {
    std::string text;
    for (int i = 0; i < n; ++i) {
        std::string w = {static_cast<char>('b' + i / 26), static_cast<char>('a' + i % 26)};
        if (words) words->push_back(w);
        text += (i ? " " : "") + w;
    }
    return text;
}

}  // namespace

using Phrasing = TagTest;

TEST_F(Phrasing, PunctuationEndsAPhraseAndItsPauseIsShared) {
    StartSentence();
    std::vector<Phrase> p = Speak("The run, \"read books\" fast.");
    ASSERT_EQ(p.size(), 2u);
    // The comma's after pair (3, 0.400) on "run", half of it on the next phrase's carrier.
    EXPECT_TRUE(HasFeature(LineOf(p, "run"), "break closed {'type': '3','time': '0.200'}")) << p[0].text;
    EXPECT_EQ(p[1].text.substr(0, p[1].text.find('\n')), "|||break closed {'type': '3','time': '0.200'}");
    // The opening quote's before pair (2, 0.150) on the token before it cannot raise the
    // comma's; the full stop's after pair and the input's end are both level 4.
    EXPECT_TRUE(HasFeature(LineOf(p, "fast"), "break closed {'type': '4','time': '0.600'}"));
    // One utterance of two phrases: only the last ends with a level-4 break.
    EXPECT_EQ(p[0].phrase, 1);
    EXPECT_EQ(p[1].phrase, 2);
    EXPECT_EQ(p[1].phrases, 2);
}

TEST_F(Phrasing, AnOpeningQuoteBreaksBeforeItsWord) {
    StartSentence();
    std::vector<Phrase> p = Speak("a bed \"fast\" run");
    ASSERT_EQ(p.size(), 2u);
    EXPECT_TRUE(HasFeature(LineOf(p, "bed"), "break closed {'type': '2','time': '0.075'}")) << p[0].text;
}

// Line ends are known to the XML parser's controllers; a phrasing element can ignore them.
TEST_F(Phrasing, LineEndsBreakUnlessTheyAreIgnored) {
    for (const char *config : {"", "<tpconfig><phrasing ignore_newline='True'/></tpconfig>"}) {
        Start(MVTP_TPC_ABOOK, config, 1, "tag");
        std::string dump = MVTP_tpc_process(
            tpc, "<p>a bed\nthe run <phrasing ignore_newline='True'>fast\nread</phrasing> books\nup</p>", -1, 1);
        auto line = [&](const std::string &w) {
            size_t at = dump.find("\n" + w + " ");
            return at == std::string::npos ? std::string() : dump.substr(at + 1, dump.find('\n', at + 1) - at - 1);
        };
        bool ignored = *config != 0;
        EXPECT_EQ(HasFeature(line("bed"), "break closed {'type': '3','time': '0.100'}"), !ignored) << dump;
        EXPECT_EQ(HasFeature(line("books"), "break closed {'type': '3','time': '0.100'}"), !ignored) << dump;
        EXPECT_FALSE(Has(line("fast"), "break")) << dump;
        MVTP_tpc_delete(tpc);
        tpc = nullptr;
    }
}

// 45 words without punctuation: cut after the 30th word, or where the rules score best
// among the places of the window before it; equal scores take the later place.
TEST_F(Phrasing, APhraseWithoutRuleScoresIsForcedAfterItsLimit) {
    StartSentence();
    std::vector<std::string> w;
    std::vector<Phrase> p = Speak(Words(45, &w));
    ASSERT_EQ(p.size(), 2u);
    EXPECT_TRUE(Has(LineOf(p, w[29]), "tpinfo closed {'phrasing': 'forced'},break closed {'type': '3'"))
        << LineOf(p, w[29]);
    EXPECT_EQ(p[1].text.find(w[29] + "|"), std::string::npos);
}

TEST(PhrasingCuts, EqualRuleScoresTakeTheLaterPlace) {
    std::vector<std::string> w;
    std::string text = Words(45, &w);
    testsupport::ScratchDir rules;
    std::string src = rules.Path("src");
    ASSERT_EQ(testsupport::RunCommand("cp -r " + tpdb_test::SourceDir("tag") + " " + src), 0);
    // "_bu" would score the place before w[20], which lies outside the window.
    tpdb_test::WriteText(src + "/TPOBJ_PRULES.DEFAULT.txt", w[24] + "_ 1.000\n" + w[27] + "_ 1.000\n_" + w[20] + " 2.000\n");
    std::string db = rules.Path("rules_dic.dat");
    ASSERT_EQ(tpdb_test::Build(src, db), 0);
    tpdb_test::Loaded loaded(db, nullptr);
    MVTP_tpc *tpc = MVTP_tpc_newtype(loaded.db, nullptr, 1, "job", MVTP_TPC_SENTENCE);
    std::vector<Phrase> p;
    MVTP_tpc_set_phrase_callback(tpc, [](MVTP_cbout *, void *user, MVTP_toxspurt *s, int32_t *, uint32_t *) {
        static_cast<std::vector<Phrase> *>(user)->push_back({PhraseText(s), 0, 0});
        return 0;
    }, &p, nullptr, nullptr);
    MVTP_tpc_process(tpc, text.data(), static_cast<int>(text.size()), 1);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_TRUE(Has(LineOf(p, w[27]), "tpinfo closed {'phrasing': 'rule'}")) << p[0].text;
    EXPECT_FALSE(Has(LineOf(p, w[24]), "tpinfo"));
    MVTP_tpc_delete(tpc);
}

// A long text without punctuation: every word reaches a phrase once, in order, and no
// phrase is longer than the limit. ("km" is an abbreviation of the test language.)
TEST_F(Phrasing, ALongTextReachesThePhrasesWholeAndInOrder) {
    StartSentence();
    std::vector<std::string> w;
    std::string text = Words(500, &w);
    for (int i = 0; i < 3; ++i) text += " " + text;
    std::vector<Phrase> p = Speak(text);
    std::string words;
    for (const Phrase &ph : p) {
        int n = 0;
        for (size_t at = 0; at < ph.text.size(); at = ph.text.find('\n', at) + 1, ++n)
            if (ph.text[at] != '|') words += ph.text.substr(at, ph.text.find('|', at) - at) + " ";
        EXPECT_LE(n, 31);  // the carrier and at most 30 words
    }
    std::string expected;
    for (int i = 0; i < 8; ++i)
        for (const std::string &x : w) expected += (x == "km" ? "kilometre" : x) + " ";
    EXPECT_EQ(words, expected);
}

// Twelve phrases, none ending in a level-4 break: utterances of at most ten phrases.
TEST_F(Phrasing, UtterancesHoldAtMostTheConfiguredNumberOfPhrases) {
    StartSentence();
    std::string text;
    for (int i = 0; i < 12; ++i) text += "a bed; ";
    text += "run";
    std::vector<Phrase> p = Speak(text);
    ASSERT_EQ(p.size(), 13u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(p[i].phrase, i + 1);
        EXPECT_EQ(p[i].phrases, 10);
    }
    EXPECT_EQ(p[10].phrase, 1);
    EXPECT_EQ(p[12].phrase, 3);
    EXPECT_EQ(p[12].phrases, 3);
}

// Markup through a marked-up controller: explicit breaks with strengths, a strength that
// maps to level 0 taking the break away, forced breaks, and sentence and paragraph ends.
TEST_F(Phrasing, MarkupGivesNamedExplicitAndForcedBreaks) {
    Start(MVTP_TPC_ABOOK, "", 1, "tag");
    std::string dump = MVTP_tpc_process(tpc,
        "<p>a <break strength='strong'/>bed <break strength='none'/>run <break time='250ms'/>"
        "the <fbreak type='2'/>fast <s>read</s> books</p>", -1, 1);
    auto line = [&](const std::string &w) {
        size_t at = dump.find("\n" + w + " ");
        return at == std::string::npos ? std::string() : dump.substr(at + 1, dump.find('\n', at + 1) - at - 1);
    };
    EXPECT_TRUE(Has(line("a"), "break closed {'strength': 'strong','time': '0.400','type': '4'}")) << dump;
    EXPECT_FALSE(Has(line("bed"), "break")) << dump;
    EXPECT_TRUE(Has(line("run"), "break closed {'time': '0.125','type': '4'}")) << dump;
    EXPECT_TRUE(Has(line("the"), "break closed {'type': '2','time': '0.050'}")) << dump;
    EXPECT_TRUE(Has(line("fast"), "break closed {'type': '4','time': '0.250'}")) << dump;  // <s> opens: medium
    EXPECT_TRUE(Has(line("read"), "break closed {'type': '4','time': '0.250'}")) << dump;  // </s> ends
}

// A text in pieces: the last token waits for the next piece; a piece of one token builds
// nothing; a reset with tokens pending reports the lost context.
TEST_F(Phrasing, PiecesKeepTheirLastTokenUntilTheNextPiece) {
    StartSentence();
    auto *ph = static_cast<MVTP_phrasing *>(tpc->phrasing);
    MVTP_array *one = MVTP_voidparray_new();
    MVTP_toxtoken *t = MVTP_toxpool_token(tpc->pool);
    t->parent = one;
    MVTP_voidparray_add(one, t);
    EXPECT_EQ(MVTP_voidparray_sz(MVTP_phrasing_process(ph, one, 0)), 0);
    EXPECT_EQ(MVTP_voidparray_sz(ph->pending), 1);
    EXPECT_EQ(MVTP_voidparray_sz(ph->built), 0);
    MVTP_voidparray_delete(one);
    MVTP_phrasing_reset(ph, tpc);
    EXPECT_TRUE(Reported(tpc, 2, "Phrasing context lost"));

}

// Pieces straight into the module: the token after the last boundary waits with the
// carrier that holds half of the boundary's pause.
TEST_F(Phrasing, PhrasesOfAPieceAreReleasedAndTheRestWaits) {
    StartSentence();
    auto *ph = static_cast<MVTP_phrasing *>(tpc->phrasing);
    std::vector<MVTP_array *> streams;
    auto tokens = [&](std::initializer_list<std::pair<const char *, const char *>> words) {
        MVTP_array *a = MVTP_voidparray_new();
        for (auto [w, punc] : words) {
            MVTP_toxtoken *t = MVTP_toxpool_token(tpc->pool);
            t->parent = a;
            MVTP_toxtoken_set_norm(t, w, -1);
            MVTP_toxtoken_setpstpunc(t, punc, -1);
            // Inside the text's span, as the parsers leave every word: a word outside every
            // span would end its phrase.
            MVTP_toxtag *parent = MVTP_toxpool_tag(tpc->pool);
            if (*w) MVTP_toxtag_init(parent, t, "parent", 6, MVTP_TAG_MID);
            if (*w) MVTP_toxtoken_addtag(t, parent);
            MVTP_voidparray_add(a, t);
        }
        streams.push_back(a);
        return a;
    };
    MVTP_phrasing_unset_by_utt(tpc);
    EXPECT_EQ(MVTP_phrasing_get_by_utt(tpc), 0);
    MVTP_array *out = MVTP_phrasing_process(ph, tokens({{"", ""}, {"a", ""}, {"bed", ","}, {"the", ""}}), 0);
    ASSERT_EQ(MVTP_voidparray_sz(out), 1);
    EXPECT_EQ(PhraseText(static_cast<MVTP_toxspurt *>(MVTP_voidparray_idx(out, 0))),
              "|||break closed {'type': '4','time': '0.100'}\na|||parent mid {}\n"
              "bed|||parent end {},break closed {'type': '3','time': '0.200'}\n");
    EXPECT_EQ(MVTP_voidparray_sz(ph->pending), 2);  // the carrier and "the"
    out = MVTP_phrasing_process(ph, tokens({{"run", "."}}), 1);
    ASSERT_EQ(MVTP_voidparray_sz(out), 1);
    EXPECT_EQ(PhraseText(static_cast<MVTP_toxspurt *>(MVTP_voidparray_idx(out, 0))),
              "|||break closed {'type': '3','time': '0.200'}\nthe|||parent start {}\n"
              "run|||parent end {},break closed {'type': '4','time': '0.600'}\n");
    EXPECT_EQ(MVTP_voidparray_sz(ph->pending), 0);
    MVTP_phrasing_reset(ph, tpc);
    EXPECT_FALSE(Reported(tpc, 2, "Phrasing context lost"));
    MVTP_phrasing_set_by_utt(tpc);
    EXPECT_EQ(MVTP_phrasing_get_by_utt(tpc), 1);
    for (MVTP_array *a : streams) MVTP_voidparray_delete(a);
}

TEST_F(Phrasing, ExtraBreakRulesMergeIntoTheTable) {
    StartSentence();
    std::string rules = dir.Path("extra.txt");
    tpdb_test::WriteText(rules, "# more\n: 3 0.500 0 0\n, 2 0.100 0 0\nnewlineX2 4 1.000 0 0\n");
    EXPECT_EQ(MVTP_tpc_add_pbreak(tpc, rules.c_str()), 1);
    std::vector<Phrase> p = Speak("a bed: the run, fast");
    ASSERT_EQ(p.size(), 3u);
    EXPECT_TRUE(Has(LineOf(p, "bed"), "'type': '3','time': '0.250'"));
    EXPECT_TRUE(Has(LineOf(p, "run"), "'type': '2','time': '0.050'"));  // replaced
    auto *table = static_cast<MVTP_phrasing *>(tpc->phrasing)->pbreak;
    int level = 0, time = 0;
    EXPECT_EQ(MVTP_prules_get_break(table, "\n\n", 2, 0, 0, 0, &level, &time), 1);
    EXPECT_EQ(level, 4);
    EXPECT_EQ(time, 1000);
    std::string printed = testsupport::CapturedStdout([&] { EXPECT_EQ(MVTP_tpc_add_pbreak(tpc, dir.Path("no").c_str()), 1); });
    EXPECT_EQ(printed, "Can't open file: " + dir.Path("no") + "\n");

    // The rules are the controller's own: another controller of the same database, and one
    // made after it, keep the database's table.
    MVTP_tpc *other = MVTP_tpc_newtype(lang->db(), nullptr, 1, "job", MVTP_TPC_SENTENCE);
    ASSERT_NE(other, nullptr);
    auto *shared = static_cast<MVTP_phrasing *>(other->phrasing)->pbreak;
    EXPECT_NE(shared, table);
    level = time = 0;
    MVTP_prules_get_break(shared, ":", 1, 0, 0, 0, &level, &time);
    EXPECT_FALSE(level == 3 && time == 500) << level << " " << time;
    level = time = 0;
    MVTP_prules_get_break(shared, "\n\n", 2, 0, 0, 0, &level, &time);
    EXPECT_FALSE(level == 4 && time == 1000) << level << " " << time;
    MVTP_tpc_delete(other);
}

TEST(PhrasingTables, BreakLookupsRaiseAndPunctuationIsSearchedBySubstring) {
    MVTP_pbreak *b = MVTP_deserialise_pbreak("# c\nx\n. 4 0.600 1 0.050\n.. 2 0.900 0 0\nnewline 3 0.2 0 0\n( 0 0 2 0.3\n");
    ASSERT_NE(b, nullptr);
    int level = 0, time = 0;
    EXPECT_EQ(MVTP_prules_get_break(b, ".", 1, 0, 5, 100, &level, &time), 1);
    EXPECT_EQ(level, 5);    // only raised
    EXPECT_EQ(time, 600);
    EXPECT_EQ(MVTP_prules_get_break(b, "\n", 1, 0, 0, 0, &level, &time), 1);
    EXPECT_EQ(level, 3);
    EXPECT_EQ(MVTP_prules_get_break(b, "x", 1, 0, 1, 2, &level, &time), 0);
    EXPECT_EQ(level, 1);
    EXPECT_EQ(time, 2);
    level = time = 0;
    EXPECT_EQ(MVTP_prules_punc_break(b, "!..", "(", &level, &time), 1);
    EXPECT_EQ(level, 4);
    EXPECT_EQ(time, 900);
    level = time = 0;
    EXPECT_EQ(MVTP_prules_punc_break(b, "", "((", &level, &time), 1);
    EXPECT_EQ(level, 2);
    EXPECT_EQ(time, 300);

    // The serialised form; a table cut short is refused.
    int size = MVTPPy_pbreak_write(b, nullptr);
    MVTP_fixedbuf *buf = MVTP_fixedbuf_new(size);
    ASSERT_EQ(MVTPPy_pbreak_write(b, buf), 1);
    for (int cut : {size, size - 4}) {
        FILE *f = fmemopen(buf->buf, static_cast<size_t>(cut), "rb");
        MVTP_pbreak *c = MVTP_pbreak_load(f, 0);
        std::fclose(f);
        EXPECT_EQ(c != nullptr, cut == size);
        if (c) {
            EXPECT_EQ(MVTP_prules_get_break(c, "(", 1, 1, 0, 0, &level, &time), 1);
            EXPECT_EQ(time, 300);
            // A loaded table takes more rules.
            EXPECT_EQ(MVTP_pbreak_add_rules(c, "; 3 0.250 0 0\n"), 1);
            EXPECT_EQ(MVTP_prules_get_break(c, ";", 1, 0, 0, 0, &level, &time), 1);
            EXPECT_EQ(time, 250);
            EXPECT_EQ(MVTP_prules_get_break(c, "..", 2, 0, 0, 0, &level, &time), 1);
            EXPECT_EQ(time, 900);
        }
        MVTP_pbreak_delete(c);
    }
    MVTP_fixedbuf_delete(buf);
    MVTP_pbreak_delete(b);
}

TEST(PhrasingTables, PhraseRuleScoresAndSkippedLines) {
    MVTP_prules *r = MVTP_deserialise_prules("# c\nNN_VB 0.500\n_and 1.25\nx\nshort 7\nlong 7 \n");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(MVTP_prules_get_prule(r, "NN_VB"), 500);
    EXPECT_EQ(MVTP_prules_get_prule(r, "_and"), 1250);
    EXPECT_EQ(MVTP_prules_get_prule(r, "short"), 0);  // a one-character score ending the line
    EXPECT_EQ(MVTP_prules_get_prule(r, "long"), 7000);
    EXPECT_EQ(MVTP_prules_get_prule(r, "none"), 0);
    int size = MVTPPy_prules_write(r, nullptr);
    MVTP_fixedbuf *buf = MVTP_fixedbuf_new(size);
    ASSERT_EQ(MVTPPy_prules_write(r, buf), 1);
    FILE *f = fmemopen(buf->buf, static_cast<size_t>(size), "rb");
    MVTP_prules *c = MVTP_prules_load(f, 0);
    std::fclose(f);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(MVTP_prules_get_prule(c, "_and"), 1250);
    MVTP_prules_delete(c);
    MVTP_fixedbuf_delete(buf);
    MVTP_prules_delete(r);
}

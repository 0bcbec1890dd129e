// The XML writer of spurts: the exact layout of a spurt with nested markup, pronunciations,
// pauses and statistics; the one-token spurt whose final break is split around an empty
// speech element; and the output read by xmllint and Python's xml.etree.
#include <mvtp/spurt_xml.h>
#include <platform/test_support.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Attrs = std::vector<std::pair<const char *, const char *>>;

// Each test gets a new pool, one spurt taken from it and an output buffer. Add fills the spurt
// token by token, Phrase builds the sample that two of the tests share, and Xml runs the writer
// and returns its text.
class SpurtXml : public testing::Test {
protected:
    void SetUp() override {
        pool = MVTP_toxpool_new(1, 4, 8);
        spurt = MVTP_toxpool_spurt(pool);
        // A parent is what marks a pool object as in use, so it is set straight after the fetch;
        // without it the pool could hand the same spurt out again.
        MVTP_toxspurt_setparent(spurt, pool);
        out = MVTP_dystr_new("", 0);
    }
    void TearDown() override {
        // The spurt, its tokens and their tags belong to the pool, so only the buffer and the pool
        // itself are deleted.
        MVTP_dystr_delete(out);
        MVTP_toxpool_delete(pool);
    }
    // Each entry of tags holds a name, a kind and the attributes. Tags are attached in the order
    // given, and the pauses in the expected output list them in that same order.
    MVTP_toxtoken *Add(const char *text, std::vector<std::pair<const char *, std::pair<int, Attrs>>> tags,
                       const char *pos = "") {
        MVTP_toxtoken *t = MVTP_toxpool_token(pool);
        t->parent = spurt;
        MVTP_toxtoken_set(t, text, -1);
        MVTP_toxtoken_setpos(t, pos, -1, nullptr, 0);
        for (auto &tag : tags) {
            MVTP_toxtag *g = MVTP_toxpool_tag(pool);
            // Naming the token as parent takes the tag out of the pool's free objects, which has
            // to happen before the next round asks for another tag.
            MVTP_toxtag_init(g, t, tag.first, -1, tag.second.first);
            for (auto &a : tag.second.second) MVTP_toxtag_add_attrib(g, a.first, -1, a.second, -1);
            MVTP_toxtoken_addtag(t, g);
        }
        MVTP_toxspurt_add(spurt, t);
        return t;
    }
    std::string Xml() {
        MVTP_toxspurt_xml(spurt, out);
        return MVTP_dystr_cstr(out);
    }
    // A phrase of two words with a markup span over both.
    void Phrase() {
        MVTP_toxspurt_set_jobid(spurt, "job");
        MVTP_toxspurt_setid(spurt, 7);
        // A phrase count above zero turns the statistics on. Counters left alone here, such as the
        // one behind pre_words, are still written, as 0.
        spurt->counters[MVTP_SPURT_PHRASES] = 1;
        spurt->counters[MVTP_SPURT_PHRASE] = 1;
        spurt->counters[MVTP_SPURT_UTT_WORDS] = 2;
        spurt->counters[MVTP_SPURT_UTT_SYLS] = 3;
        spurt->counters[MVTP_SPURT_PST_SYLS] = 5;
        // Tokens with empty text at the two ends become the pauses; the two between them form the
        // speech element.
        Add("", {{"mark", {MVTP_TAG_CLOSED, {{"name", "0_0_0_0"}}}},
                 {"break", {MVTP_TAG_CLOSED, {{"type", "1"}, {"time", "0"}}}}});
        // The written phonemes come from spron and replace the x: in h_e|l+ou the _ and + turn
        // into spaces and the | into a dot between spaces, giving "h e . l ou". The token's NN is
        // added as pos.
        Add("It's", {{"emph", {MVTP_TAG_START, {{"level", "It's"}}}},
                     {"lex", {MVTP_TAG_CLOSED, {{"spron", "h_e|l+ou"}, {"phonemes", "x"}, {"src", "dict"}}}}},
            "NN");
        // The span closes after this token's text, so emph encloses both words. The 0.200 break
        // sits on a spoken token and does not appear in the expected output, while the mark beside
        // it does.
        Add("&lt;b&gt;", {{"emph", {MVTP_TAG_END, {}}},
                          {"mark", {MVTP_TAG_CLOSED, {{"name", "1_2_3_4"}}}},
                          {"break", {MVTP_TAG_CLOSED, {{"time", "0.200"}}}}});
        Add("", {{"break", {MVTP_TAG_CLOSED, {{"time", "0.400"}}}}, {"mark", {MVTP_TAG_CLOSED, {{"name", "9_9_9_9"}}}}});
    }
    MVTP_toxpool *pool = nullptr;
    MVTP_toxspurt *spurt = nullptr;
    MVTP_dystr *out = nullptr;
};

}  // namespace

TEST_F(SpurtXml, WritesPausesNestedMarkupAndPronunciations) {
    Phrase();
    // The apostrophe in level becomes a reference because attribute values stand between single
    // quotes; the same word as text keeps it. The number 7 is padded to three digits and joined to
    // the job id as job_007.
    EXPECT_EQ(Xml(),
              "<spurt spurt_id='job_007' phrases='1' phrase='1' utt_words='2' utt_syls='3' pre_words='0' "
              "pre_syls='0' pst_words='0' pst_syls='5'>\n"
              "\t<pause>\n\t\t<mark name='0_0_0_0'/><break type='1' time='0'/>\n\t</pause>\n"
              "\t<speech>\n"
              "\t\t<emph level='It&apos;s'>\n"
              "\t\t\tIt's\n"
              "\t\t\t<lex pos='NN' phonemes='h e . l ou' src='dict'/>\n"
              "\t\t\t&lt;b&gt;\n"
              "\t\t</emph>\n"
              "\t\t<mark name='1_2_3_4'/>\n"
              "\t</speech>\n"
              "\t<pause>\n\t\t<break time='0.400'/><mark name='9_9_9_9'/>\n\t</pause>\n"
              "\n</spurt>\n");
}

TEST_F(SpurtXml, IdsStatisticsAndValues) {
    Add("", {});
    // The tag's own pos attribute is left out of the output, so the element is expected to carry v
    // alone.
    Add("a", {{"w", {MVTP_TAG_CLOSED, {{"v", "A&B"}, {"pos", "skipped"}}}}});
    // Four digits show that the padding to three is a minimum and cuts nothing off; with no job id
    // there is no prefix either.
    MVTP_toxspurt_setid(spurt, 1234);
    std::string xml = Xml();
    EXPECT_EQ(xml.rfind("<spurt spurt_id='1234'>\n", 0), 0u) << xml;  // no statistics without phrases
    EXPECT_NE(xml.find("<w v='A&amp;B'/>"), std::string::npos) << xml;  // a bare ampersand would break the document
    MVTP_toxspurt_clear(spurt);
    // The buffer is not cleared between the two calls, so an empty result also shows that the
    // writer replaces earlier text instead of appending to it.
    EXPECT_EQ(Xml(), "");
}

TEST_F(SpurtXml, ASpurtWithoutSpeechSplitsItsFinalBreak) {
    MVTP_toxtoken *t = Add("", {{"mark", {MVTP_TAG_CLOSED, {{"name", "5_5_5_5"}}}},
                                {"break", {MVTP_TAG_CLOSED, {{"time", "0.100"}}}},
                                {"break", {MVTP_TAG_CLOSED, {{"type", "2"}, {"time", "0.400"}}}}});
    // Only the last break is halved: 0.400 becomes 0.200 before and 0.200 after the empty speech
    // element, both with type 2, while the mark and the 0.100 break stay in the first pause.
    EXPECT_EQ(Xml(),
              "<spurt spurt_id='000'>\n"
              "\t<pause>\n\t\t<mark name='5_5_5_5'/><break time='0.100'/><break type='2' time='0.200'/>\n"
              "\t</pause>\n\t<speech>\n\t</speech>\n\t<pause>\n"
              "\t\t<break type='2' time='0.200'/>\n\t</pause>\n</spurt>\n");
    // The halving must not show in the spurt itself: the token's third tag still reads 0.400 after
    // writing.
    EXPECT_STREQ(MVTP_toxtag_val(MVTP_toxtoken_tagidx(t, 2), "time"), "0.400");
}

// What xmllint accepts and Python's xml.etree reads back: the tokens' texts inside their
// markup, and the pauses' tags.
TEST_F(SpurtXml, OutsideReadersAcceptTheDocument) {
    // A missing program fails the test rather than skipping it.
    ASSERT_TRUE(testsupport::ProgramInstalled("xmllint"));
    ASSERT_TRUE(testsupport::ProgramInstalled("python3"));
    Phrase();
    testsupport::ScratchDir dir;
    std::string path = dir.Path("spurt.xml"), xml = Xml();
    ASSERT_TRUE(testsupport::WriteFile(path, testsupport::Bytes(xml.begin(), xml.end())));
    EXPECT_EQ(testsupport::RunCommand("xmllint --noout " + path), 0);
    std::string tree = testsupport::CommandOutput("python3 " + std::string(SOURCE_DIR) + "/etree_spurt.py " + path);
    // Each element line starts with its depth, and T lines carry text. The reader resolves
    // references, so the escaped token comes back as <b>.
    EXPECT_EQ(tree,
              "0 spurt phrase=1 phrases=1 pre_syls=0 pre_words=0 pst_syls=5 pst_words=0 spurt_id=job_007 utt_syls=3 "
              "utt_words=2\n"
              "1 pause \n2 mark name=0_0_0_0\n2 break time=0 type=1\n"
              "1 speech \n2 emph level=It's\nT It's\n3 lex phonemes=h e . l ou pos=NN src=dict\nT <b>\n"
              "2 mark name=1_2_3_4\n"
              "1 pause \n2 break time=0.400\n2 mark name=9_9_9_9\n");
}

// Markup characters that the parsers resolved into a token's text or a tag's value are
// written as references; references the text still holds are copied, never escaped twice.
TEST_F(SpurtXml, ResolvedMarkupCharactersAreWrittenAsReferences) {
    struct Case {
        const char *text, *written;
    } cases[] = {
        {"<", "&lt;"}, {"a&b", "a&amp;b"}, {"x>y", "x&gt;y"}, {"&lt;b&gt;", "&lt;b&gt;"},
        {"&#233;&#xE9;", "&#233;&#xE9;"}, {"& ;", "&amp; ;"}, {"&#x;", "&amp;#x;"},
    };
    for (const Case &c : cases) {
        MVTP_toxspurt_clear(spurt);
        // The parent is set again after the clear so that the spurt counts as in use before tokens
        // are added.
        MVTP_toxspurt_setparent(spurt, pool);
        MVTP_dystr_clear(out);
        Add("", {});
        // One text serves as both attribute value and token text, so a single search checks both
        // places. An apostrophe would not fit this table, since the two places write it
        // differently.
        Add(c.text, {{"emph", {MVTP_TAG_STARTEND, {{"level", c.text}}}}});
        std::string xml = Xml();
        EXPECT_NE(xml.find("<emph level='" + std::string(c.written) + "'>\n\t\t\t" + c.written + "\n"), std::string::npos)
            << xml;
    }
}

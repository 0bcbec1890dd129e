// The sentence-structure analyser over morpheme lists built by hand, over configuration
// files, over a stop-word and synonym database that the sqlite3 program writes, and over
// the tagger with a correction and a sentence-information dictionary.
#include <dialogue/byte_trie.h>
#include <dialogue/ssa.h>

#include <platform/test_support.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "chat_fixture.h"

namespace {

using Morphemes = std::vector<std::pair<std::string, std::string>>;

// Builds a list with positions "0", "1" and so on. The caller owns it and releases it with
// knu_freeKnuMor.
KnuMor* List(const Morphemes& ms) {
    KnuMor* list = knu_initKnuMor();
    for (size_t i = 0; i < ms.size(); ++i)
        knu_appendKnuMor(list, std::to_string(i).c_str(), ms[i].first.c_str(), ms[i].second.c_str());
    return list;
}

// The string of a configuration for a list; "<none>" when there is none.
std::string Analyse(const SSA_Conf* conf, const Morphemes& ms) {
    KnuMor* list = List(ms);
    char* s = SSA_create_string_with_mor(conf, list);
    // The list goes before the string is read, so the string must not point into it.
    knu_freeKnuMor(&list);
    const std::string out = s != nullptr ? s : "<none>";
    SSA_destroy_string(&s);
    return out;
}

class SsaSettings : public ::testing::Test {
protected:
    void SetUp() override {
        for (int n = 0; n < 3; ++n) ASSERT_EQ(SSA_set_Conf_norm(&conf_[n], n), 0);
    }
    void TearDown() override {
        // The loop variable is a reference to the array's pointer, so the reset acts on conf_
        // itself and not on a copy.
        for (SSA_Conf*& c : conf_) EXPECT_EQ(SSA_reset_Conf(&c), 0);
    }
    SSA_Conf* conf_[3] = {};
};

// Setting 0 joins all morphemes in order. Setting 1 drops particles and endings and moves the main
// verb to the end behind "MV:". Setting 2 also drops pronouns and the other verbs. For
// 나/는/학교/에/가/아요 that gives 나학교MV:가 in setting 1 and 학교MV:가 in setting 2.
TEST_F(SsaSettings, BuiltInSettingsOnSentences) {
    const Morphemes school = {{"나", "NPP"}, {"는", "ETM"}, {"학교", "NC"}, {"에", "JCA"}, {"가", "PV"}, {"아요", "EF"}};
    const Morphemes apples = {{"사과", "NC"}, {"사과", "NC"}, {"먹", "PV"}, {"어요", "EF"}};
    const Morphemes weather = {{"오늘", "NC"}, {"날씨", "NC"}, {"가", "JCS"}, {"좋", "PA"}, {"아요", "EF"}};
    const Morphemes two_verbs = {{"밥", "NC"}, {"먹", "PV"}, {"고", "ECS"}, {"물", "NC"}, {"마시", "PV"}, {"어요", "EF"}};
    // 먹 is the first verb of the predicate and becomes the main verb, so 보 stands before it in
    // setting 1. Setting 2 has no noun to go with the verb and gives no string.
    const Morphemes predicate = {{"먹", "PV"}, {"어", "ECS"}, {"보", "PV"}, {"아요", "EF"}};
    const Morphemes pronoun = {{"너", "NPP"}, {"는", "ETM"}};
    const struct {
        const Morphemes* list;
        const char* s0;
        const char* s1;
        const char* s2;
    } cases[] = {
        // setting 0 keeps every morpheme
        {&school, "나는학교에가아요", "나학교MV:가", "학교MV:가"},
        // a repeated noun once in settings 1 and 2
        {&apples, "사과사과먹어요", "사과MV:먹", "사과MV:먹"},
        // the verb after a noun is the main verb
        {&weather, "오늘날씨가좋아요", "오늘날씨MV:좋", "오늘날씨MV:좋"},
        {&two_verbs, "밥먹고물마시어요", "밥먹물MV:마시", "밥물MV:마시"},
        // verbs followed only by endings keep the first of the predicate
        {&predicate, "먹어보아요", "보MV:먹", "<none>"},
        // no essential word: nothing in settings 1 and 2
        {&pronoun, "너는", "<none>", "<none>"},
    };
    for (const auto& c : cases) {
        // The string of setting 0 differs in each case, so it labels failures in all three checks.
        EXPECT_EQ(Analyse(conf_[0], *c.list), c.s0) << c.s0;
        EXPECT_EQ(Analyse(conf_[1], *c.list), c.s1) << c.s0;
        EXPECT_EQ(Analyse(conf_[2], *c.list), c.s2) << c.s0;
    }
}

TEST_F(SsaSettings, EmptyListGivesNoStringInSettingsOneAndTwo) {
    EXPECT_EQ(Analyse(conf_[1], {}), "<none>");
    EXPECT_EQ(Analyse(conf_[2], {}), "<none>");
    // The empty string shows that a result was made, unlike the null of the other two settings.
    EXPECT_EQ(Analyse(conf_[0], {}), "") << "setting 0 counts no items";
}

TEST_F(SsaSettings, ItemsGrowPastTheirFirstCapacityAndKeepWholeCharacters) {
    Morphemes many;
    // Setting 0 does not merge repeated nouns, so the 50 equal entries and the long one make 51
    // items.
    for (int i = 0; i < 50; ++i) many.push_back({"물", "NC"});
    many.push_back({std::string(70, 'a'), "ENG"});
    KnuMor* list = List(many);
    SSA_Struct* r = SSA_create_with_mor(conf_[0], list);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->count, 51);
    // Capacity must stay strictly above the count, because SSA_Struct2String refuses a result
    // whose count has reached it.
    EXPECT_GT(r->capacity, r->count);
    // A text of 70 bytes is cut to 63, leaving room for the terminating NUL.
    EXPECT_EQ(std::string(r->items[50].text), std::string(63, 'a'));
    EXPECT_EQ(SSA_destroy_struct(&r), 0);
    EXPECT_EQ(r, nullptr);
    knu_freeKnuMor(&list);
    // The first call cleared the pointer, so a repeated release is reported as -1 and does no
    // harm.
    EXPECT_EQ(SSA_destroy_struct(&r), -1);
    // The missing configuration has to be noticed before the list is used, as the list was
    // released above.
    EXPECT_EQ(SSA_create_with_mor(nullptr, list), nullptr);
}

TEST(SsaStrings, SentenceWordsComeFirstAndDeclarativeTakesNoComma) {
    SSA_Struct r{};
    SSA_Item item{"학교", "NC", 0, 1.0f};
    // The item lives on the stack, so this struct must not be passed to SSA_destroy_struct.
    r.items = &item;
    r.count = 1;
    r.capacity = 2;
    // The first value is a bit set for question words: 1 is WHO, 8 WHAT and 32 HOW. In the second,
    // 4 gives DECL and 8 IMPE, while 1 | 2 gives a single QUES. Commas separate the words except
    // before DECL, hence "WHODECL", and none stands between the last word and the first item.
    const struct {
        SSA_SentInfo info;
        const char* text;
    } cases[] = {
        {{0, 0, 0, 0, 0}, "학교"},
        {{1 | 8, 0, 0, 0, 1}, "WHO,WHAT학교"},
        {{1, 4, 1, 2, 1}, "WHODECL,PAST,POSITIVE학교"},
        {{0, 1 | 2, 4, 1, 1}, "QUES,FUTURE,NEGATIVE학교"},
        {{32, 8 | 4, 0, 0, 1}, "HOWDECL,IMPE학교"},
    };
    for (const auto& c : cases) {
        r.info = c.info;
        char* s = SSA_Struct2String(&r);
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s, c.text);
        SSA_destroy_string(&s);
    }
    // This flag suppresses the string even though the item itself is valid.
    r.flags = SSA_NO_ESSENTIAL;
    EXPECT_EQ(SSA_Struct2String(&r), nullptr);
    // Cleared so that the next null can come from the count alone.
    r.flags = 0;
    // Only one item exists, so the refusal must come before a second one is read.
    r.count = 2;
    EXPECT_EQ(SSA_Struct2String(&r), nullptr) << "a count at its capacity is a broken result";
    char* none = nullptr;
    EXPECT_EQ(SSA_destroy_string(&none), -1);
    EXPECT_EQ(SSA_destroy_string(nullptr), -2);
}

// POS_TAG lists the tags that are kept and NUM the fewest items needed; ESSPOS_TAG names the tags
// of which at least one must be present.
TEST(SsaConfFile, FileConfiguresListsSwitchesAndHeuristics) {
    testsupport::ScratchDir dir;
    const std::string conf = "# analyser\n"
                             "POS_TAG LIST=NC,PV NUM=2\n"
                             "ESSPOS_TAG LIST=NC\n"
                             "MORPHHEURI CHKMORPH=YES\n"
                             "SH_M CUTMORPHCNT=YES ESSMORPH=YES\n";
    ASSERT_TRUE(testsupport::WriteFile(dir.Path("a.conf"), testsupport::Bytes(conf.begin(), conf.end())));
    SSA_Conf* c = nullptr;
    ASSERT_EQ(SSA_set_Conf(&c, dir.Path("a.conf").c_str()), 0);
    EXPECT_EQ(c->min_items, 2);
    // JCA is not listed, so 학교 is left alone and falls short of the two items.
    EXPECT_EQ(Analyse(c, {{"학교", "NC"}, {"에", "JCA"}}), "<none>") << "one item of two";
    EXPECT_EQ(Analyse(c, {{"학교", "NC"}, {"에", "JCA"}, {"가", "PV"}}), "학교가");
    // Both verbs are kept and reach the minimum, but neither is an NC.
    EXPECT_EQ(Analyse(c, {{"가", "PV"}, {"먹", "PV"}}), "<none>") << "no essential tag";
    EXPECT_EQ(SSA_reset_Conf(&c), 0);
    // The codes tell a pointer that is already null (-2) from a missing address of the pointer
    // (-1).
    EXPECT_EQ(SSA_reset_Conf(&c), -2);
    EXPECT_EQ(SSA_reset_Conf(nullptr), -1);
    EXPECT_EQ(SSA_set_Conf(&c, dir.Path("missing.conf").c_str()), -2);
    EXPECT_EQ(c, nullptr);
}

// A file of comments only loads as an empty table, which the configuration still releases
// (LeakSanitizer fails the test otherwise); its analyser has no settings.
TEST(SsaConfFile, FileOfCommentsOnlyLeavesNothingBehind) {
    testsupport::ScratchDir dir;
    const std::string conf = "# nothing set\n";
    ASSERT_TRUE(testsupport::WriteFile(dir.Path("empty.conf"), testsupport::Bytes(conf.begin(), conf.end())));
    SSA_Conf* c = nullptr;
    ASSERT_EQ(SSA_set_Conf(&c, dir.Path("empty.conf").c_str()), 0);
    EXPECT_EQ(c->min_items, 0);
    EXPECT_EQ(c->use_stop, 0);
    EXPECT_EQ(SSA_reset_Conf(&c), 0);
}

class SsaResources : public ChatFixture {};

TEST_F(SsaResources, StopWordsAndSynonymsFromTheirDatabases) {
    const std::string stop_db = Root() + "stop.db", syn_db = Root() + "syn.db";
    // Both dictionaries look up "morpheme/TAG". A stop-word row removes the morpheme, and a
    // synonym row puts its value in the morpheme's place.
    Sql(stop_db, "CREATE VIRTUAL TABLE virtual_dict USING fts3(key, value);"
                 "INSERT INTO virtual_dict VALUES ('에/JCA', '');");
    Sql(syn_db, "CREATE VIRTUAL TABLE virtual_dict USING fts3(key, value);"
                "INSERT INTO virtual_dict VALUES ('집/NC', '가정');");
    testsupport::ScratchDir dir;
    const std::string text = "MORPHHEURI CHKMORPH=ALL STOPWORD=YES NORMAL=YES\nDICINFO STOP=YES NORMAL=YES\n";
    ASSERT_TRUE(testsupport::WriteFile(dir.Path("d.conf"), testsupport::Bytes(text.begin(), text.end())));
    SSA_Conf* stop = nullptr;
    SSA_Conf* syn = nullptr;
    // Both analysers read the same settings, so any difference below comes from the databases they
    // are given.
    ASSERT_EQ(SSA_set_Conf(&stop, dir.Path("d.conf").c_str()), 0);
    ASSERT_EQ(SSA_set_Conf(&syn, dir.Path("d.conf").c_str()), 0);
    // After the configuration the arguments come in pairs, an open handle and then a path:
    // corrections, sentence information, synonyms, stop words.
    ASSERT_EQ(SSA_open_dicts(stop, nullptr, nullptr, nullptr, nullptr, nullptr, syn_db.c_str(), nullptr, stop_db.c_str()), 0);
    // 에/JCA is dropped as a stop word and 집/NC becomes 가정, leaving 학교가정. The second analyser has
    // no stop words and keeps 에.
    EXPECT_EQ(Analyse(stop, {{"학교", "NC"}, {"에", "JCA"}, {"집", "NC"}}), "학교가정");
    EXPECT_EQ(stop->synonym_owner, SSA_OPENED);
    // A handle given by the caller is used and left open.
    ASSERT_EQ(SSA_open_dicts(syn, nullptr, nullptr, nullptr, nullptr, stop->synonym_db, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(syn->use_stop, 0) << "no stop-word database, no switch";
    EXPECT_EQ(Analyse(syn, {{"학교", "NC"}, {"에", "JCA"}, {"집", "NC"}}), "학교에가정");
    // The borrower is closed first, because its synonym handle belongs to the other analyser and
    // ends with it.
    EXPECT_EQ(SSA_close_dicts(syn), 0);
    EXPECT_EQ(SSA_close_dicts(stop), 0);
    SSA_reset_Conf(&stop);
    SSA_reset_Conf(&syn);
    EXPECT_EQ(SSA_open_dicts(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), -5);
}

TEST_F(SsaResources, CorrectionAndSentenceInformationOverTheTagger) {
    // Correction dictionary: a BBT file compiled by bbt_build.
    const std::string source = PutText("핵교\t학교\n", "correct.src");
    const std::string bbt = Root() + "correct.bbt";
    ASSERT_EQ(testsupport::RunCommand(Quote(BBT_BUILD) + " " + Quote(source) + " " + Quote(bbt) + " 8"), 0);
    // Sentence information: five little-endian int32 values, compiled here.
    ByteTrieNode* trie = nullptr;
    // Read as int32 values the bytes are 1, 2, 0, 0, 1: the bit for WHO, then a sentence type that
    // prints as QUES.
    const unsigned char who_question[20] = {1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    // The key is the morpheme followed directly by its tag, without the slash used in the synonym
    // and stop-word databases.
    ASSERT_EQ(addByteTrie(&trie, "너NPP", who_question, 20), 0);
    optimizeBT(trie);
    // The value size of 20 given when adding is repeated here and in the conversion below. The
    // trie is counted before it is converted.
    cntForStore(trie, 20);
    BBT* info = nullptr;
    ASSERT_EQ(initBBT(&info), 0);
    makeBT2BBT(trie, info, 20);
    ASSERT_EQ(storeBBT(info, (Root() + "info.bbt").c_str()), 0);
    // Both in-memory forms can go once the file is stored, since the analyser opens the dictionary
    // from its path.
    finishBBT(info);
    freeByteTrie(&trie);

    testsupport::ScratchDir dir;
    const std::string text = "POS_TAG LIST=NC,NPP,PV\nMORPHHEURI CHKMORPH=YES\nDICINFO WRONG=YES SENTINFO=YES\n"
                             "SH_I CORRECT=YES WHTYPE=YES SENTTYPE=YES\n";
    ASSERT_TRUE(testsupport::WriteFile(dir.Path("c.conf"), testsupport::Bytes(text.begin(), text.end())));
    SSA_Conf* c = nullptr;
    ASSERT_EQ(SSA_set_Conf(&c, dir.Path("c.conf").c_str()), 0);
    ASSERT_EQ(SSA_open_dicts(c, nullptr, bbt.c_str(), nullptr, (Root() + "info.bbt").c_str(), nullptr, nullptr,
                             nullptr, nullptr),
              0);
    // Unlike Analyse, this starts from raw text, so the tagger and both dictionaries take part.
    auto analyse = [&](const char* t) {
        SSA_Struct* r = SSA_create_struct(c, t);
        char* s = SSA_Struct2String(r);
        std::string out = s != nullptr ? s : "<none>";
        SSA_destroy_string(&s);
        SSA_destroy_struct(&r);
        return out;
    };
    // 핵교 is corrected to 학교. The particle and the ending have tags outside the POS_TAG list, so 학교
    // and 가 remain.
    EXPECT_EQ(analyse("핵교에 가요"), "학교가");
    // 나 is kept as an NPP but has no entry in the sentence dictionary, so no sentence words
    // appear; 너 in the next check has one.
    EXPECT_EQ(analyse("나는 학교에 가요"), "나학교가");
    EXPECT_EQ(analyse("너는 학교에 가요"), "WHO,QUES너학교가");
    EXPECT_EQ(analyse(" \t\r\n"), "<none>");
    SSA_close_dicts(c);
    SSA_reset_Conf(&c);
    // An unreadable dictionary leaves its switch off and the analyser running.
    ASSERT_EQ(SSA_set_Conf(&c, dir.Path("c.conf").c_str()), 0);
    ASSERT_EQ(SSA_open_dicts(c, nullptr, (Root() + "none.bbt").c_str(), nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr),
              0);
    // The open still returns 0, so the switch is the sign that corrections are unavailable.
    // Sentence information is off because no path was given for it.
    EXPECT_EQ(c->use_wrong, 0);
    EXPECT_EQ(c->use_sentinfo, 0);
    // Just the absence of the corrected word is checked, so the test does not depend on how the
    // tagger splits 핵교.
    EXPECT_EQ(analyse("핵교에 가요").find("학교"), std::string::npos);
    SSA_close_dicts(c);
    SSA_reset_Conf(&c);
}

}  // namespace

// Entity candidates: the full list, position conversion, overlap, brackets and the
// CP949 title search.
#include <dialogue/ne_cand.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "ne_fixture.h"

namespace {

// CP949 bytes of a UTF-8 text, whatever the build's own encoding.
std::string Cp949(const std::string& utf8) {
    testsupport::ScratchDir tmp;
    const std::string in = tmp.Path("in");
    testsupport::WriteFile(in, testsupport::Bytes(utf8.begin(), utf8.end()));
    return testsupport::CommandOutput(std::string(ICONV_PROGRAM) + " -f UTF-8 -t CP949 " + Quote(in));
}

TEST(EntityCand, AFullListRefusesAndKeepsWhatItHas) {
    ENTITY_CAND_LIST list = {};
    for (int i = 0; i < ENTITY_CAND_MAX; ++i) {
        ASSERT_EQ(Add_Entity_Cand_By_Value(&list, "new york", "lc_city", "New York", 0, 1, i, i + 1, 0), 0);
    }
    EXPECT_STREQ(list.cand[0].txt_ns, "newyork");
    const ENTITY_CAND_LIST before = list;
    EXPECT_EQ(Add_Entity_Cand_By_Value(&list, "x", "lc_city", "x", 0, 0, 0, 0, 0), -1);
    EXPECT_EQ(memcmp(&before, &list, sizeof(list)), 0);
    EXPECT_EQ(Add_ENTITY_CAND_ele(&list, "x", "x", "x", "n", 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(DictCand_add_new_entity(&list, "x", "x", "x", "n", 0, 0, 0), 0);
    EXPECT_EQ(Add_ENTITY_CAND_st(&list, &list.cand[0]), 0);
    EXPECT_EQ(list.count, ENTITY_CAND_MAX);

    // Texts are cut to their fields.
    ENTITY_CAND_LIST other = {};
    const std::string long_text(120, 't');
    Add_Entity_Cand_By_Value(&other, long_text.c_str(), std::string(70, 'n').c_str(), long_text.c_str(), 3, 0, 0, 0, 0);
    EXPECT_EQ(strlen(other.cand[0].txt), 80u);
    EXPECT_EQ(strlen(other.cand[0].ne_name), 49u);
    EXPECT_EQ(other.cand[0].kind, 3);

    // A cut never ends inside a character of the build's encoding.
    std::string wide = "x";
#if defined(DIALOG_BUILD_KO)
    const std::string ga = Cp949("가");
    for (int i = 0; i < 45; ++i) wide += ga;
#else
    for (int i = 0; i < 45; ++i) wide += "\xc3\xb1";
#endif
    Add_Entity_Cand_By_Value(&other, wide.c_str(), "n", wide.c_str(), 0, 0, 0, 0, 0);
    EXPECT_EQ(strlen(other.cand[1].txt), 79u);
    EXPECT_EQ(strlen(other.cand[1].txt_out), 79u);
}

TEST(EntityCand, PositionsMoveFromTheSpaceFreeTextOnce) {
    auto sentence = std::make_unique<NluSentence>();
    strcpy(sentence->norm_text, "a bc");
    ASSERT_EQ(Make_Adjust_Path(sentence.get()), 1);
    EXPECT_EQ(std::vector<int>(sentence->position_map, sentence->position_map + 4), (std::vector<int>{0, 2, 3, 4}));
    ENTITY_CAND cand = {};
    cand.start = 1;
    cand.end = 3;
    EXPECT_EQ(Adjust_Position(sentence.get(), &cand), 1);
    EXPECT_EQ(cand.start, 2);
    EXPECT_EQ(cand.end, 4);
    EXPECT_EQ(Adjust_Position(sentence.get(), &cand), 0);
    EXPECT_EQ(cand.start, 2);
    // Positions beyond the map are refused rather than read from stale slots.
    ENTITY_CAND wild = {};
    wild.start = 2;
    wild.end = 400;
    EXPECT_EQ(Adjust_Position(sentence.get(), &wild), 0);
    wild.start = -1;
    wild.end = 2;
    EXPECT_EQ(Adjust_Position(sentence.get(), &wild), 0);
}

TEST(EntityCand, OverlapSizeAndExistingCandidates) {
    struct Case {
        int s1, e1, s2, e2, overlap;
    };
    for (const Case& c : {Case{0, 3, 3, 5, 0}, Case{0, 5, 2, 3, 1}, Case{2, 3, 0, 5, 1}, Case{0, 2, 3, 5, 0},
                          Case{1, 4, 0, 2, 1}, Case{0, 4, 2, 6, 1}}) {
        EXPECT_EQ(Check_OverlapCand(c.s1, c.e1, c.s2, c.e2), c.overlap) << c.s1 << c.e1 << c.s2 << c.e2;
    }
    EXPECT_EQ(Check_NE_Size(0, 5, 1, 10), 1);
    EXPECT_EQ(Check_NE_Size(0, 5, 6, 10), 0);
    EXPECT_EQ(Check_NE_Size(0, 90, 0, 100), 0);
    EXPECT_EQ(Check_NE_Size(-1, 5, 0, 10), 0);

    ENTITY_CAND_LIST list = {};
    Add_Entity_Cand_By_Value(&list, "maria", "vc_contact", "maria", 3, 0, 10, 14, 0);
    Add_Entity_Cand_By_Value(&list, "5", "tm_hour", "5", 4, 0, 20, 20, 0);
    EXPECT_EQ(isNEAlreadyExist(&list, "", 14, 16, "dt_day"), 1);       // shares byte 14
    EXPECT_EQ(isNEAlreadyExist(&list, "", 0, 3, " vc_contact "), 1);   // contact by name
    EXPECT_EQ(isNEAlreadyExist(&list, "", 0, 3, "tm_hour"), 0);        // a rule's own name
    EXPECT_EQ(isNEAlreadyExist(&list, "", 15, 19, "dt_day"), 0);
    Set_Only_NE_tag(&list, "tm_hour");
    EXPECT_EQ(list.cand[0].iserror, 1);
    EXPECT_EQ(list.cand[1].iserror, 0);

    auto info = std::make_unique<NluInfo>();
    new_nlu_info = info.get();
    Add_Entity_Cand_By_Value(&info->pre_cand, "la casa", "lc_place", "casa", 0, 0, 0, 6, 0);
    EXPECT_EQ(Check_DictPreCand("la casa", "lc_place"), 1);
    EXPECT_EQ(Check_DictPreCand("casa", "lc_place"), 0);
    EXPECT_EQ(Check_DictPreCand_End("voy a la casa", "lc_place"), 1);
    EXPECT_EQ(Check_DictPreCand_End("casa", "lc_place"), 0);
    EXPECT_EQ(ExistPhoneNumber(), 0);
    Add_Entity_Cand_By_Value(&info->pre_cand, "555", "vc_number", "555", 4, 0, 0, 2, 0);
    EXPECT_EQ(ExistPhoneNumber(), 1);
    new_nlu_info = nullptr;
}

TEST(EntityCand, BracketsTitlesAndTables) {
    for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{
             {"abc(de)f(g)h", "abcfh"}, {"a(b(c)d)e", "ad)e"}, {"x)(y)z", "x)z"}, {"open(end", "open"}}) {
        char text[NE_TEXT_MAX];
        strcpy(text, in.c_str());
        EXPECT_EQ(Delete_Bracket(text), static_cast<int>(in.size()));
        EXPECT_EQ(std::string(text), out) << in;
    }

    const std::string manager = Cp949("과장");
    const std::string name = Cp949("김철수");
    EXPECT_EQ(Find_Job_Position((manager + name).c_str()), 0);
    EXPECT_EQ(Find_Job_Position(name.c_str()), 0);
    EXPECT_EQ(Find_Job_Position((name + Cp949(" 부장님")).c_str()), static_cast<int>(name.size()) + 1);
    // Table order, not text order: 부사장 is tried before 사장 inside it.
    EXPECT_EQ(Find_Job_Position((name + Cp949("부사장")).c_str()), static_cast<int>(name.size()));

    NeNameList names;
    EXPECT_EQ(Get_NE_List(22001, &names), 1);
    ASSERT_EQ(names.count, 2);
    EXPECT_STREQ(names.names[0], "facebook");
    EXPECT_STREQ(names.names[1], "Twitter");
    EXPECT_EQ(Get_NE_List(1, &names), 0);
    EXPECT_EQ(names.count, 0);

    NeItem a = {}, b = {};
    strcpy(a.name, "vc_contact");
    b = a;
    EXPECT_EQ(is_same_ne(&a, &b), 1);
    b.attr = 2;
    EXPECT_EQ(is_same_ne(&a, &b), 0);
    NeItem list[2] = {b, a};
    EXPECT_EQ(Is_Subset_NE_List(&a, 1, list, 2), 1);
    EXPECT_EQ(Is_Subset_NE_List(list, 0, &a, 1), 1);
    EXPECT_EQ(Is_Subset_NE_List(list, 2, &a, 1), 0);
}

}  // namespace

// Priorities, phone numbers and contact comparison.
#include <dialogue/ne_filter.h>

#include <dialogue/ne_rule.h>

#include <gtest/gtest.h>

#include "ne_pass_fixture.h"

namespace {

using Filters = EntityPasses;

TEST(NeFilter, PriorityScoresAndTitles) {
    EXPECT_EQ(Get_NE_Priority("dt_week_day"), 1);
    EXPECT_EQ(Get_NE_Priority("dt_day"), 10);
    EXPECT_EQ(Get_NE_Priority(""), 10);
    struct Score {
        const char* a;
        const char* b;
        int phoneme;
        int contact;
    } scores[] = {
        {"smith", "smyth", 80, 80},   {"ann", "anna", 75, 75},       {"", "anna", 0, 0},
        {"John", "john", 75, 100},    {"Dr. Smith", "smith", 0, 100}, {"Smith", "Smithson", 62, 0},
        {"smith", "Mr smith", 0, 100}, {"Xy Smith", "smith", 0, 0},
    };
    for (const Score& s : scores) {
        EXPECT_EQ(Get_PhonemeScore(s.a, s.b), s.phoneme) << s.a << " / " << s.b;
        EXPECT_EQ(NLU_Compare_Contact_ENG(s.a, s.b), s.contact) << s.a << " / " << s.b;
    }
    EXPECT_EQ(Find_Job_Position_Eng("John Dr Who"), 8);
    EXPECT_EQ(Find_Job_Position_Eng("dr. who"), 4);
    EXPECT_EQ(Find_Job_Position_Eng("John"), 0);
    int length = -1;
    EXPECT_EQ(ISDIGIT_SYLL_GET_LEN("seventeen", &length), 7);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(ISDIGIT_SYLL_GET_LEN("ten", &length), -1);
    EXPECT_EQ(length, 0);
}

TEST_F(Filters, PhoneNumberIsTheFirstShortDigitRunOutsideARejectedContext) {
    Sentence("llama/VB al/IN 010-1234-5678/CD ahora/RB");
    EXPECT_EQ(GetPhoneNumber(&sentence(), RuleArray), 1);
    EXPECT_EQ(Described(info().pre_cand), (std::vector<std::string>{"vc_number:01012345678>01012345678@9-21"}));

    info().pre_cand = {};
    Sentence("1234567890123456/CD y/CC 555-1234/CD");
    EXPECT_EQ(GetPhoneNumber(&sentence(), RuleArray), 1);
    EXPECT_EQ(Described(info().pre_cand), (std::vector<std::string>{"vc_number:5551234>5551234@19-26"}));

    // "codigo NE_vc_number" is a reject context of the rule store.
    info().pre_cand = {};
    Sentence("codigo/NN 12345/CD");
    EXPECT_EQ(GetPhoneNumber(&sentence(), RuleArray), 0);
    EXPECT_EQ(info().pre_cand.count, 0);
    EXPECT_EQ(Filter_NE_VcNumber("codigo 5", RuleArray, 7, 7), 1);
    EXPECT_EQ(Filter_NE_VcNumber("codigo 5", RuleArray, 0, 0), 0);
}

TEST_F(Filters, FullCandidateListTakesNoNumber) {
    Sentence("555/CD");
    info().pre_cand.count = ENTITY_CAND_MAX;
    EXPECT_EQ(GetPhoneNumber(&sentence(), RuleArray), 0);
    info().pre_cand.count = -3;  // a damaged count is no index
    EXPECT_EQ(GetPhoneNumber(&sentence(), RuleArray), 0);
}

}  // namespace

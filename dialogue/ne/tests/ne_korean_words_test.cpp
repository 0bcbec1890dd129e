// The Korean build's time-word clean-up of the entity list, on CP949 texts.
#include <dialogue/ne_select.h>

#include <dialogue/ne_cand.h>

#include <gtest/gtest.h>

#include <memory>

#include "ne_pass_fixture.h"

namespace {

TEST(KoreanTimeWords, HalfAndNightStandOnlyNextToTheirPartner) {
    const std::string half = Cp949("반"), night = Cp949("밤"), three = Cp949("세");
    ASSERT_EQ(half.size(), 2u);
    auto s = std::make_unique<NluSentence>();
    auto add = [&](const char* name, const std::string& text, int start, int end) {
        Set_Named_Entity_By_Value(&s->ne[s->ne_count++], text.c_str(), name, text.c_str(), 0, 0, start, end);
    };
    add("tm_minute", half, 0, 2);   // at the start: no hour before it
    add("tm_others", night, 4, 6);  // an hour right after it
    add("tm_hour", three, 6, 8);
    add("tm_minute", half, 9, 11);  // right after the hour
    add("tm_others", night, 20, 22);
    EXPECT_EQ(Check_Invalid_NE(s.get()), 1);
    ASSERT_EQ(s->ne_count, 3);
    EXPECT_EQ(s->ne[0].start, 4);
    EXPECT_STREQ(s->ne[1].name, "tm_hour");
    EXPECT_EQ(s->ne[2].start, 9);
}

}  // namespace

// The morpheme list of tagged text: items parsed and refused, growth past the first
// array, printing, and the results of a bad reference.
#include <dialogue/knu_mor.h>

#include <platform/test_support.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Comparing the printed form checks number, morpheme, tag and order of the whole list in one
// string.
std::string Printed(const KnuMor* list) {
    return testsupport::CapturedStdout([&] { knu_printKnuMor(stdout, list); });
}

// An item is number, morpheme and tag joined by colons and closed by a space. These rows keep both
// colons in each closed item, so a bad field costs just that item and the list itself is still
// returned.
TEST(KnuMor, ParsesItemsAndLeavesOutWhatItRefuses) {
    struct Case {
        const char* what;
        const char* text;
        const char* printed;
    } cases[] = {
        {"two items", "0:\xB3\xAA:NPP 1:\xB4\xC2:JX ", "[0]\xB3\xAA/NPP [1]\xB4\xC2/JX \n"},
        {"a last item without its space is no item", "0:a:NC 1:b:JX", "[0]a/NC \n"},
        {"a tag of nine bytes drops that item only", "0:a:ABCDEFGHI 1:b:JX ", "[1]b/JX \n"},
        {"a tag of eight bytes is kept", "2:a:ABCDEFGH ", "[2]a/ABCDEFGH \n"},
        {"the morpheme runs to the last colon", "3:a:b:SYM ", "[3]a:b/SYM \n"},
        {"empty fields are left out", "0::NC :a:NC 1:a: 4:z:MAG ", "[4]z/MAG \n"},
    };
    for (const Case& c : cases) {
        KnuMor* list = knu_convKnuMor(c.text);
        ASSERT_NE(list, nullptr) << c.what;
        EXPECT_EQ(Printed(list), c.printed) << c.what;
        EXPECT_EQ(knu_freeKnuMor(&list), 0);
        EXPECT_EQ(list, nullptr);
    }
    // The two items sit on either side of the limit: 129 bytes is dropped, and substr(1) makes
    // 128, which is kept. The surviving item must therefore carry word number 1.
    const std::string morpheme(129, 'm');
    KnuMor* list = knu_convKnuMor(("0:" + morpheme + ":NC 1:" + morpheme.substr(1) + ":NC ").c_str());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 1) << "a morpheme over 128 bytes drops its item";
    EXPECT_EQ(list->items[0].word, 1);
    knu_freeKnuMor(&list);
}

// Unlike an empty field, a closed item without two colons fails the whole text: in the third
// string the good item before "broken" is lost too, and the result is null.
TEST(KnuMor, DamagedTextFailsWithoutEndingTheProcess) {
    for (const char* text : {"0aNC ", ":NC ", "0:a:NC broken "}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(knu_convKnuMor(text), nullptr) << text;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error (Morpheme string format)\n") << text;
    }
    EXPECT_EQ(knu_convKnuMor(nullptr), nullptr);
    EXPECT_EQ(knu_convKnuMor(""), nullptr);
}

// 200 items do not fit in 64 or 128 places, so two doublings end at 256. The last item is read
// back to show that contents survive the growth.
TEST(KnuMor, GrowsByDoublingAndReportsBadArguments) {
    KnuMor* list = knu_initKnuMor();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->capacity, 64);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(knu_appendKnuMor(list, std::to_string(i).c_str(), "a", "NC"), 0);
    EXPECT_EQ(list->count, 200);
    EXPECT_EQ(list->capacity, 256);
    EXPECT_EQ(list->items[199].word, 199);
    // Each refused argument has its own negative code, so these values are part of the interface:
    // empty fields give -7, -3 and -4, over-long ones -5 and -6.
    EXPECT_EQ(knu_appendKnuMor(list, "", "a", "NC"), -7);
    EXPECT_EQ(knu_appendKnuMor(list, "1", "", "NC"), -3);
    EXPECT_EQ(knu_appendKnuMor(list, "1", "a", ""), -4);
    EXPECT_EQ(knu_appendKnuMor(list, "1", std::string(129, 'a').c_str(), "NC"), -5);
    EXPECT_EQ(knu_appendKnuMor(list, "1", "a", "ABCDEFGHI"), -6);
    EXPECT_EQ(knu_appendKnuMor(nullptr, "1", "a", "NC"), -1);
    EXPECT_EQ(knu_printKnuMor(stdout, nullptr), -1);
    EXPECT_EQ(knu_freeKnuMor(nullptr), -3);
    EXPECT_EQ(knu_freeKnuMor(&list), 0);
    // The first free set list to null, so a second one finds no list and answers -1, while a null
    // address of the pointer gives -3.
    EXPECT_EQ(knu_freeKnuMor(&list), -1);
}

}  // namespace

// Models moved between names objects: the phone owning an output, output layers whose
// category rows follow a new category list, and duration trees moved onto the units of
// another names object by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/names_pruning.h"

namespace {

// Units named by `units`, one phone "p" whose own unit is 0 and whose right-context list
// holds unit `right`.
struct Units {
    Names3 names = {};
    NamesTriphone phone[1] = {};
    int16_t rightList[1];
    std::vector<uint8_t> text;
    std::vector<int32_t> offsets;
    explicit Units(const std::vector<std::string>& units, int16_t right = 0) : rightList{right} {
        text = {'p', 0};
        for (const std::string& u : units) {
            offsets.push_back(static_cast<int32_t>(text.size()));
            text.insert(text.end(), u.begin(), u.end());
            text.push_back(0);
        }
        phone[0].bList = rightList;
        phone[0].bLength = 1;
        phone[0].values[2] = 0;
        names.phoneCount = 1;
        names.phones = phone;
        names.nameCount = static_cast<int16_t>(units.size());
        names.nameOffsets = offsets.data();
        names.firstTiedId = static_cast<int16_t>(units.size());
        names.text = text.data();
        names.textLength = static_cast<int32_t>(text.size());
    }
};

TEST(NamesRetargeting, ContextEntriesAndOutputLayerRows) {
    Units u({"u0", "u1", "u2"}, 2);
    EXPECT_EQ(findContextEntry(&u.names, 0), 0);
    EXPECT_EQ(findContextEntry(&u.names, 2), 0);
    EXPECT_EQ(findContextEntry(&u.names, 1), -1);

    // Two fixed rows of three, then categories a, b, c whose rows are 10x, 20x, 30x.
    std::vector<int8_t> fixed = {1, 2, 3, 4, 5, 6}, cats = {10, 11, 12, 20, 21, 22, 30, 31, 32};
    std::vector<int16_t> scales = {7, 8, 9}, catScales = {100, 200, 300};
    OutputLayer8 layer{2, 3, fixed.data(), scales.data(), 3, cats.data(), catScales.data()};
    const char* old[] = {"a", "b", "c"};
    const char* order[] = {"c", "a"};
    OutputLayer8* moved = retargetOutputLayer8(&layer, old, 3, order, 2);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->categories, 2);
    EXPECT_EQ(std::vector<int8_t>(moved->weights, moved->weights + 6), fixed);
    EXPECT_EQ(std::vector<int8_t>(moved->categoryWeights, moved->categoryWeights + 6),
              (std::vector<int8_t>{30, 31, 32, 10, 11, 12}));
    EXPECT_EQ(moved->categoryScales[0], 300);
    EXPECT_EQ(moved->categoryScales[1], 100);
    outputLayerFree(moved);

    std::vector<int16_t> wide = {1000, 2000}, wideCats = {-1, -2, -3, -4};
    std::vector<int16_t> wideScales = {1, 2}, wideCatScales = {5, 6};
    OutputLayer16 layer16{1, 2, wide.data(), wideScales.data(), 2, wideCats.data(), wideCatScales.data()};
    const char* two[] = {"x", "y"};
    const char* swapped[] = {"y", "x"};
    OutputLayer16* moved16 = retargetOutputLayer16(&layer16, two, 2, swapped, 2);
    ASSERT_NE(moved16, nullptr);
    EXPECT_EQ(std::vector<int16_t>(moved16->categoryWeights, moved16->categoryWeights + 4),
              (std::vector<int16_t>{-3, -4, -1, -2}));
    outputLayerFree(moved16);

    testing::internal::CaptureStderr();
    const char* missing[] = {"a", "zz"};
    EXPECT_EQ(retargetOutputLayer8(&layer, old, 3, missing, 2), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Category not found\n");
    EXPECT_EQ(retargetOutputLayer8(&layer, old, 2, order, 2), nullptr);  // not the layer's categories
}

TEST(NamesRetargeting, DurationTreesFollowTheUnitsByName) {
    Units source({"u0", "u1", "u2"}), target({"u2", "u0"});
    CtxTree* tree = ctxTreeCreate(&source.names);
    const uint16_t u0u1[] = {0, 1}, u0u2[] = {0, 2}, u2[] = {2};
    ASSERT_TRUE(ctxTreeInsert(0, u0u1, 2, 5, 50, tree));
    ASSERT_TRUE(ctxTreeInsert(0, u0u2, 2, 7, 70, tree));
    ASSERT_TRUE(ctxTreeInsert(1, u2, 1, 3, 30, tree));
    CtxTree* moved = retargetDurationTree(tree, &source.names, &target.names);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->units, 2);
    EXPECT_EQ(moved->checksum, NamesChecksum(&target.names));
    const uint16_t t_u0u2[] = {1, 0}, t_u2[] = {0};
    const int32_t at = ctxTreeLookup(0, t_u0u2, 2, moved);
    ASSERT_GE(at, 0);
    EXPECT_EQ(moved->nodes[at].a, 7);
    EXPECT_EQ(moved->nodes[at].b, 70);
    const int32_t root = ctxTreeLookup(1, t_u2, 1, moved);
    ASSERT_GE(root, 0);
    EXPECT_EQ(moved->nodes[root].a, 3);
    EXPECT_EQ(moved->nodes[1].childCount, 1);  // u0 keeps only the child whose unit exists
    ctxTreeFree(moved);
    tree->checksum ^= 1;
    EXPECT_EQ(retargetDurationTree(tree, &source.names, &target.names), nullptr);
    ctxTreeFree(tree);
}

}  // namespace

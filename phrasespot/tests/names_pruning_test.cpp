// Names objects cut down to what searches use, and models moved between names objects:
// the phone owning an output, output layers whose category rows follow a new category
// list, and duration trees moved onto the units of another names object by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/names_pruning.h"
#include "search/phone_table.h"
#include "support/ps_support.h"

namespace {

// Units named by `units`, one phone "p" whose own unit is 0 and whose right-context list
// holds unit `right`.
struct Units {
    // names points into the other members, so the object has to stay where it was built; a copy
    // would still refer to the first one's phone, text and offsets.
    Names3 names = {};
    NamesTriphone phone[1] = {};
    int16_t rightList[1];
    std::vector<uint8_t> text;
    std::vector<int32_t> offsets;
    explicit Units(const std::vector<std::string>& units, int16_t right = 0) : rightList{right} {
        // The phone's name takes offset 0, which is what its zeroed word field refers to. With
        // units u0 and u1 the unit offsets are then 2 and 5, since a zero byte ends each string.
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
        // Read after the loop: growing the vector may move its buffer, and an earlier pointer
        // would dangle.
        names.text = text.data();
        names.textLength = static_cast<int32_t>(text.size());
    }
};

TEST(NamesRetargeting, ContextEntriesAndOutputLayerRows) {
    Units u({"u0", "u1", "u2"}, 2);
    // Unit 0 is the phone's own unit and unit 2 is in its right-context list, so both lead to
    // phone 0; unit 1 is in neither.
    EXPECT_EQ(findContextEntry(&u.names, 0), 0);
    EXPECT_EQ(findContextEntry(&u.names, 2), 0);
    EXPECT_EQ(findContextEntry(&u.names, 1), -1);

    // Two fixed rows of three, then categories a, b, c whose rows are 10x, 20x, 30x.
    std::vector<int8_t> fixed = {1, 2, 3, 4, 5, 6}, cats = {10, 11, 12, 20, 21, 22, 30, 31, 32};
    std::vector<int16_t> scales = {7, 8, 9}, catScales = {100, 200, 300};
    OutputLayer8 layer{2, 3, fixed.data(), scales.data(), 3, cats.data(), catScales.data()};
    const char* old[] = {"a", "b", "c"};
    const char* order[] = {"c", "a"};
    // The new order c, a picks old rows 2 and 0 by name and leaves b out: 30, 31, 32 and then 10,
    // 11, 12. The fixed rows stay in place, and the category scales follow the same choice, 300
    // and 100.
    OutputLayer8* moved = retargetOutputLayer8(&layer, old, 3, order, 2);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->categories, 2);
    EXPECT_EQ(std::vector<int8_t>(moved->weights, moved->weights + 6), fixed);
    EXPECT_EQ(std::vector<int8_t>(moved->categoryWeights, moved->categoryWeights + 6),
              (std::vector<int8_t>{30, 31, 32, 10, 11, 12}));
    EXPECT_EQ(moved->categoryScales[0], 300);
    EXPECT_EQ(moved->categoryScales[1], 100);
    // The result has category storage of its own, so freeing it leaves layer usable for the calls
    // below.
    outputLayerFree(moved);

    std::vector<int16_t> wide = {1000, 2000}, wideCats = {-1, -2, -3, -4};
    std::vector<int16_t> wideScales = {1, 2}, wideCatScales = {5, 6};
    OutputLayer16 layer16{1, 2, wide.data(), wideScales.data(), 2, wideCats.data(), wideCatScales.data()};
    const char* two[] = {"x", "y"};
    const char* swapped[] = {"y", "x"};
    // The same rule for 16-bit weights, here with two columns: swapping x and y swaps the rows -1,
    // -2 and -3, -4.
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
    // By name, u0 moves from index 0 to 1 and u2 from 2 to 0, while u1 has no counterpart in
    // target.
    Units source({"u0", "u1", "u2"}), target({"u2", "u0"});
    CtxTree* tree = ctxTreeCreate(&source.names);
    const uint16_t u0u1[] = {0, 1}, u0u2[] = {0, 2}, u2[] = {2};
    ASSERT_TRUE(ctxTreeInsert(0, u0u1, 2, 5, 50, tree));
    ASSERT_TRUE(ctxTreeInsert(0, u0u2, 2, 7, 70, tree));
    ASSERT_TRUE(ctxTreeInsert(1, u2, 1, 3, 30, tree));
    CtxTree* moved = retargetDurationTree(tree, &source.names, &target.names);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->units, 2);
    // The moved tree carries the checksum of the target names, which ties it to that object. The
    // end of this test shows the other side: one flipped bit in the tree's checksum and it is
    // refused with its source names.
    EXPECT_EQ(moved->checksum, NamesChecksum(&target.names));
    // The same paths in target numbering: u0, u2 was 0, 2 and is now 1, 0. The stored pair 7 and
    // 70 must come along unchanged.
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

// A names object laid out from readable parts: phones (own unit, left-context list,
// triphone table), named units, aliases, temporary phonemes and three shared units.
struct Layout {
    // left and table hold unit ids, not phones: left has one entry for each phone that may stand
    // before this one, and table is a square of phone by phone. Dropping phones changes their
    // size, dropping units their content.
    struct Phone {
        std::string name;
        int16_t own;
        std::vector<int16_t> left = {};
        int16_t kind = 0;
        std::vector<int16_t> table = {};
    };
    struct Temp {
        std::string name;
        int16_t phone, min, max;
    };
    std::vector<Phone> phones;
    std::vector<std::string> units;
    std::vector<int16_t> aliases;
    std::vector<Temp> temps;
    Names3 names = {};
    std::vector<NamesTriphone> records;
    std::vector<NamesMap> maps;
    std::vector<uint8_t> text;
    std::vector<int32_t> offsets;

    // Returns the offset of the new string. Offsets stay valid while text grows, pointers would
    // not, so Make takes data() near its end.
    int32_t Add(const std::string& t) {
        const int32_t at = static_cast<int32_t>(text.size());
        text.insert(text.end(), t.begin(), t.end());
        text.push_back(0);
        return at;
    }
    // Call it once for a layout, after the last change to phones, units, aliases or temps: it
    // appends to records, maps and offsets, and the result points into the layout's vectors. The
    // layout must outlive the returned names.
    Names3* Make() {
        for (Phone& p : phones) {
            NamesTriphone r = {};
            r.word = Add(p.name);
            r.values[0] = 2;
            r.values[1] = 20;
            r.values[2] = p.own;
            r.aLength = static_cast<int16_t>(p.left.size());
            r.aList = p.left.empty() ? nullptr : p.left.data();
            r.stateKind = p.kind;
            r.cLength = static_cast<int32_t>(p.table.size());
            r.cList = p.table.empty() ? nullptr : p.table.data();
            records.push_back(r);
        }
        // The stored order is min, max, phone, unlike Temp, so values[2] is the phone.
        for (const Temp& t : temps) maps.push_back(NamesMap{Add(t.name), {t.min, t.max, t.phone}});
        for (const std::string& u : units) offsets.push_back(Add(u));
        names.phoneCount = static_cast<int16_t>(records.size());
        names.phones = records.data();
        names.mapCount = static_cast<int16_t>(maps.size());
        names.maps = maps.empty() ? nullptr : maps.data();
        names.nameCount = static_cast<int16_t>(units.size());
        names.nameOffsets = offsets.data();
        names.text = text.data();
        names.textLength = static_cast<int32_t>(text.size());
        names.tiedCount = static_cast<int16_t>(aliases.size());
        names.tiedTable = aliases.empty() ? nullptr : aliases.data();
        // Ids run on after the own units: in Five the 6 units are 0 to 5, the alias is 6 and the
        // three shared units are 7 to 9.
        names.firstTiedId = static_cast<int16_t>(units.size());
        names.extraCount = 3;
        names.value6 = 0;
        return &names;
    }
};

constexpr int16_t kGone = -1;  // 0xFFFF: dropped

// Phones sil, a, b, c, d over the units ".pau..." (sil), a, a after b or d, b, c, d; an alias
// of a (unit 6); shared units 7-9; c's table holds b's unit after a, and d's unit last.
Layout Five() {
    Layout l;
    std::vector<int16_t> table(25);
    // Cell 2 * 5 + 1 = 11 holds unit 3, the cells of column 4 hold unit 5 and the rest c's own
    // unit 4. Cell 11 is thus the one place where c depends on b's unit.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) table[i * 5 + j] = (i == 2 && j == 1) ? 3 : j == 4 ? 5 : 4;
    // The list of a is indexed by the phone before it: b and d, at 2 and 4, lead to unit 2, the
    // others to unit 1.
    l.phones = {{"sil", 0}, {"a", 1, {1, 1, 2, 1, 2}}, {"b", 3}, {"c", 4, {}, 1, table}, {"d", 5}};
    l.units = {".pau-L:*-R:*-S:1", "a-S:1", "a-L:b", "b-S:1", "c-S:1", "d-S:1"};
    l.aliases = {1};
    l.temps = {{"ax", 1, 3, 9}, {"dx", 4, 2, 8}};
    return l;
}

std::vector<std::string> PhoneNames(const Names3* n) {
    std::vector<std::string> out;
    for (uint32_t p = 0; p < phones::phoneCount(n) + phones::tempCount(n); ++p) out.push_back(phones::phoneName(n, p));
    return out;
}

std::vector<std::string> UnitNames(const Names3* n) {
    std::vector<std::string> out;
    for (int u = 0; u < n->nameCount; ++u) out.push_back(phones::unitName(n, u));
    return out;
}

template <class T>
std::vector<T> Vec(const T* p, int64_t n) {
    // A null or empty list gives an empty vector, so tests can compare it without a branch.
    return p != nullptr && n > 0 ? std::vector<T>(p, p + n) : std::vector<T>{};
}

// Two states, the first (state 1) scored by slot 0's unit `first`, the second by slot
// 1's unit `second`, each object with `units` own units.
SearchNetwork* TwoSlots(uint16_t units, uint16_t first, uint16_t second) {
    auto* n = static_cast<SearchNetwork*>(DBCalloc(sizeof(SearchNetwork)));
    n->descCount = 2;
    n->descriptors = static_cast<SearchDescriptor*>(DBCalloc(sizeof(SearchDescriptor) * 2));
    // Outputs are numbered through both slots, and slot 1 begins at units. With 6 units, first 1
    // and second 4, the descriptors ask for outputs 10 and 1.
    n->descriptors[0].outputId = static_cast<uint16_t>(units + second);
    n->descriptors[1].outputId = first;
    n->stateCount = 2;
    const uint16_t desc[] = {0, 1}, preds[] = {NET_NO_ENTRIES, 0}, succs[] = {0, NET_NO_ENTRIES};
    const uint32_t starts[] = {0, 0};
    n->stateDesc = DBDup(desc, 2);
    // The arrays are copied because the network outlives this function, while the local arrays end
    // with it.
    n->statePredCount = DBDup(preds, 2);
    n->stateSuccCount = DBDup(succs, 2);
    n->arcStart = DBDup(starts, 2);
    n->modelCount = 2;
    const uint16_t outputStart[] = {0, units};
    const int32_t sums[] = {NET_NO_CHECKSUM, NET_NO_CHECKSUM};
    n->modelOutputStart = DBDup(outputStart, 2);
    n->modelChecksum = DBDup(sums, 2);
    n->outputCount = static_cast<uint16_t>(2 * units + 3);
    n->framePeriod = 10.0f;
    return n;
}

TEST(NamesPruning, KeepsWhatIsUsedAndReindexesContextsTiesAndExtras) {
    Layout l = Five();
    Names3* names = l.Make();
    const uint16_t used[] = {1, 3};  // a and b
    const uint16_t* lists[3] = {used, nullptr, nullptr};
    const uint32_t counts[3] = {2, 0, 0};
    Names3* pruned = nullptr;
    testing::internal::CaptureStderr();
    // One slot and no network, so the list of used units decides; the pause unit is kept without
    // being asked for. Units 0, 1 and 3 become 0, 1 and 2, and firstTiedId drops from 6 to 3.
    EXPECT_EQ(pruneNamesToUse(&names, 1, nullptr, 0, lists, counts, nullptr, 0, nullptr, &pruned), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(pruned, nullptr);
    // c stays for its table; d and its phoneme stay known by name only, after ax.
    EXPECT_EQ(PhoneNames(pruned), (std::vector<std::string>{"sil", "a", "b", "c", "ax", "d", "dx"}));
    EXPECT_EQ(UnitNames(pruned), (std::vector<std::string>{".pau-L:*-R:*-S:1", "a-S:1", "b-S:1"}));
    EXPECT_EQ(pruned->firstTiedId, 3);
    EXPECT_EQ(Vec(pruned->tiedTable, pruned->tiedCount), std::vector<int16_t>{1});
    EXPECT_EQ(pruned->extraCount, 3);
    EXPECT_EQ(pruned->value6, 0);
    // Phone c remains, but its own unit 4 was not used and is marked gone.
    const int16_t own[] = {0, 1, 2, kGone};
    for (int p = 0; p < 4; ++p) EXPECT_EQ(pruned->phones[p].values[2], own[p]) << p;
    // a's left contexts by the kept phones sil, a, b, c: "a after b" is gone.
    EXPECT_EQ(Vec(pruned->phones[1].aList, pruned->phones[1].aLength), (std::vector<int16_t>{1, 1, kGone, 1}));
    // With four phones kept the table shrinks from 25 to 16 cells: cell 2 * 5 + 1 moves to 2 * 4 +
    // 1 = 9 and its unit 3 is now 2. The rest held units 4 or 5, both dropped.
    std::vector<int16_t> table(16, kGone);
    table[2 * 4 + 1] = 2;
    EXPECT_EQ(Vec(pruned->phones[3].cList, pruned->phones[3].cLength), table);
    // ax still refers to phone a with its minimum 3, while the entries for d and dx carry a name
    // and zeros.
    EXPECT_EQ(pruned->maps[0].values[2], 1);
    EXPECT_EQ(pruned->maps[0].values[0], 3);
    for (int x = 1; x < 3; ++x) EXPECT_EQ(Vec(pruned->maps[x].values, 3), (std::vector<int16_t>{0, 0, 0}));
    namesFree(pruned);
}

TEST(NamesPruning, NeighboursInAnotherSlotKeepTheirPhoneThere) {
    Layout first = Five(), second = Five();
    Names3* names[2] = {first.Make(), second.Make()};
    SearchNetwork* net = TwoSlots(6, 1, 4);  // a in slot 0 next to c in slot 1
    const SearchNetwork* nets[1] = {net};
    Names3* pruned[2] = {nullptr, nullptr};
    // No lists are passed, so use comes from the network: output 1 is unit 1 of slot 0 and output
    // 10 is unit 4 of slot 1. The phones a and c stay in both slots, so a phone index means the
    // same in either, though each slot keeps just its own used units.
    ASSERT_EQ(pruneNamesToUse(names, 2, nets, 1, nullptr, nullptr, nullptr, 0, nullptr, pruned), 1);
    for (Names3* p : pruned) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(PhoneNames(p), (std::vector<std::string>{"sil", "a", "c", "ax", "b", "d", "dx"}));
    }
    EXPECT_EQ(UnitNames(pruned[0]), (std::vector<std::string>{".pau-L:*-R:*-S:1", "a-S:1"}));
    EXPECT_EQ(UnitNames(pruned[1]), (std::vector<std::string>{".pau-L:*-R:*-S:1", "c-S:1"}));
    EXPECT_EQ(pruned[1]->tiedCount, 0) << "a's alias goes with a's unit";
    for (Names3* p : pruned) namesFree(p);
    Net_Free(net);
}

TEST(NamesPruning, PauseDictionariesTriphoneNamesAndDamagedObjects) {
    {
        SCOPED_TRACE("nothing used: the pause unit and the shared units stay");
        Layout l = Five();
        Names3* names = l.Make();
        Names3* pruned = nullptr;
        EXPECT_EQ(pruneNamesToUse(&names, 1, nullptr, 0, nullptr, nullptr, nullptr, 0, nullptr, &pruned), 1);
        ASSERT_NE(pruned, nullptr);
        EXPECT_EQ(UnitNames(pruned), std::vector<std::string>{".pau-L:*-R:*-S:1"});
        EXPECT_EQ(phones::phoneCount(pruned), 1u);
        EXPECT_EQ(phones::sharedCount(pruned), 3u);
        namesFree(pruned);
    }
    {
        SCOPED_TRACE("a dictionary entry: b in one byte, then d in two; an offset past the data");
        Layout l = Five();
        Names3* names = l.Make();
        const uint8_t offsets[] = {0, 0, 0, 0, 0, 200};
        const uint8_t data[] = {0x81, 0x82, 0x00, 0x80 | 2, 0x40, 4};
        const PronDictionary dict{offsets, 2, data, sizeof data};
        Names3* pruned = nullptr;
        // An entry past the data does not fail the call; the units of the readable entry are kept
        // beside the pause unit.
        EXPECT_EQ(pruneNamesToUse(&names, 1, nullptr, 0, nullptr, nullptr, &dict, 1, nullptr, &pruned), 1);
        ASSERT_NE(pruned, nullptr);
        EXPECT_EQ(UnitNames(pruned), (std::vector<std::string>{".pau-L:*-R:*-S:1", "b-S:1", "d-S:1"}));
        namesFree(pruned);
    }
    {
        SCOPED_TRACE("triphone names: a context list one longer than the phones");
        Layout l = Five();
        l.phones[1].left.push_back(2);  // a after a triphone name
        l.phones[3].table.assign(36, 4);
        Names3* names = l.Make();
        Names3* pruned = nullptr;
        testing::internal::CaptureStderr();
        // The message does not stop the pruning, which still returns 1. Kept by name, unit 2
        // becomes 1. In a's list the places for sil and a held unit 1, which is gone; the sixth
        // place held unit 2 and moves to third.
        EXPECT_EQ(pruneNamesToUse(&names, 1, nullptr, 0, nullptr, nullptr, nullptr, 0, "a-L:b", &pruned), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "maxmodels not implemented with triphone names!\n");
        ASSERT_NE(pruned, nullptr);
        // sil and a stay (a for the unit kept by name); the list keeps its extra place last.
        EXPECT_EQ(Vec(pruned->phones[1].aList, pruned->phones[1].aLength), (std::vector<int16_t>{kGone, kGone, 1}));
        namesFree(pruned);
    }
    {
        SCOPED_TRACE("a kept phone without its list fails its slot alone");
        Layout damaged = Five(), good = Five();
        damaged.phones[1].left.clear();
        Names3* names[2] = {damaged.Make(), good.Make()};
        // The length claims five entries while the list pointer is null, since the vector was
        // emptied before Make.
        names[0]->phones[1].aLength = 5;
        const uint16_t used[] = {1};
        const uint16_t* lists[3] = {used, nullptr, nullptr};
        const uint32_t counts[3] = {1, 0, 0};
        Names3* pruned[2] = {nullptr, nullptr};
        testing::internal::CaptureStderr();
        // A result of 0 does not mean that nothing was made: slot 1 still gets its object, so a
        // caller has to look at each slot and free what is there.
        EXPECT_EQ(pruneNamesToUse(names, 2, nullptr, 0, lists, counts, nullptr, 0, nullptr, pruned), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR!\n");
        EXPECT_EQ(pruned[0], nullptr);
        ASSERT_NE(pruned[1], nullptr);
        EXPECT_EQ(PhoneNames(pruned[1]), (std::vector<std::string>{"sil", "a", "b", "c", "d", "ax", "dx"}));
        namesFree(pruned[1]);
    }
}

}  // namespace

// Candidate pruning on small voices from the index writer: which units the class floors
// keep, the 128 cheapest in ascending order, pause, missing and substitute targets, the
// English letter-reading term, the continuity bonus, the sort itself, and the boundary
// and context term of each member against hand-worked values.
#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "diphone_targets.h"
#include "phone_tables.h"
#include "target_cost.h"
#include "unit_voice_fixture.h"

namespace nven::unitsel {
namespace {

using testvoice::Record;
using testvoice::Unit;

// The target every pruning case costs against: "a" + "n" after "h", before "a".
DiphoneTarget Target(char left = 'a', char right = 'n') {
    // Fields not set below start at zero, among them the boundaries and the candidate count. A
    // caller that prunes this target must set the count itself.
    DiphoneTarget r{};
    r.left = static_cast<uint8_t>(left), r.right = static_cast<uint8_t>(right);
    r.before = 'h', r.after = 'a';
    r.two_before = r.two_after = '#';
    r.voiced[0] = r.voiced[1] = 1;
    return r;
}

// A unit record that gets the given context class against Target().
UnitRecord OfClass(int c) {
    // The plain record agrees with Target() throughout and is class 5; each case then breaks just
    // enough context to land in its class. A wrong left boundary gives class 2, a wrong phone
    // before gives class 1, and both together give class 0. Changing the context in Target() would
    // shift these classes, so the two functions must be changed together.
    UnitRecord r = Record('h', 'a');
    switch (c) {
        case 5: break;
        case 4: r.bnd_before = 1; break;
        case 3: r.bnd_before = 1, r.phone_two_before = 'k'; break;
        case 2: r.bnd_left = 1; break;
        case 1: r.phone_before = 'k'; break;
        default: r.bnd_left = 1, r.phone_before = 'k'; break;
    }
    return r;
}

// The pruning functions take only a target index and work on global arrays. The fixture owns the
// targets, points the globals at them and resets them afterwards, so a test can read the results
// straight from the globals.
class Pruning : public testvoice::VoiceFixture {
protected:
    void TearDown() override {
        // MCData points into targets_, which is destroyed with the fixture, so it is cleared
        // before it can dangle. The letter flags are cleared too, or they would change costs in a
        // later test.
        MCData = nullptr;
        g_nUnitCount = 0;
        std::fill(std::begin(text_type_alph), std::end(text_type_alph), 0);
        VoiceFixture::TearDown();
    }
    // A US voice whose "a"-"n" units have the given classes, in unit-number order.
    void LoadClasses(const std::vector<int>& classes, int language = TTS_LANG_US_ENGLISH) {
        // A unit's number is its position in the list, so the tests can use the index into classes
        // as the unit number.
        UnitVoiceSpec v;
        v.language = language;
        for (int c : classes) v.units.push_back(Unit('a', 'n', OfClass(c)));
        ASSERT_EQ(Load(v), 1);
    }
    // Prunes target 0 (Target()) over n units of its class.
    void PruneOne(int n, void (*prune)(int) = PruningCandidate_TargetCost_US) {
        // The pointer is taken after the assignment, which may move the vector's storage. The
        // count goes in as the number of units in the class and comes back as the number of
        // candidates kept.
        targets_.assign(1, Target());
        targets_[0].count = n;
        MCData = targets_.data();
        g_nUnitCount = 1;
        prune(0);
    }
    // The units stand in order of cost, so they are compared as a set. A unit listed twice would
    // make the set too small and fail the comparison.
    std::set<int> Preselected(size_t n) const { return {Temp_pnUnit, Temp_pnUnit + n}; }
    std::vector<DiphoneTarget> targets_;
};

TEST_F(Pruning, ClassFloorsChooseWhatIsCosted) {
    // The expectation is a plain function pointer, so the lambdas in the table may capture
    // nothing.
    struct Case {
        const char* name;
        std::vector<int> classes;
        std::set<int> (*expected)(const std::vector<int>&);
    };
    auto all = [](const std::vector<int>& c) {
        std::set<int> s;
        for (int u = 0; u < static_cast<int>(c.size()); ++u) s.insert(u);
        return s;
    };
    auto first450 = [](const std::vector<int>&) {
        std::set<int> s;
        for (int u = 0; u < 450; ++u) s.insert(u);
        return s;
    };
    // The units of class at least lo, then the first units of class below lo in unit order
    // until 450, class 0 left out.
    auto floor_then_rest = [](const std::vector<int>& c, int lo) {
        // With 350 units of class 3, 250 of class 1 and floor 2, the first pass takes the 350 and
        // the second adds the first 100 class-1 units, the last of them unit 239. The first pass
        // has no cap, so the rule fits only lists with at most 450 units at or above the floor.
        std::set<int> s;
        for (int u = 0; u < static_cast<int>(c.size()); ++u)
            if (c[u] >= lo) s.insert(u);
        for (int u = 0; u < static_cast<int>(c.size()) && s.size() < 450; ++u)
            if (c[u] < lo && c[u] >= 1) s.insert(u);
        return s;
    };
    std::vector<int> mixed600, mixed500, with_zeros127(127, 1), with_zeros128(128, 1);
    for (int k = 0; k < 600; ++k) mixed600.push_back(k % 12 < 7 ? 3 : 1);  // 350 of class 3, 250 of class 1
    for (int k = 0; k < 500; ++k) mixed500.push_back(k % 5 == 0 ? 5 : 2);  // 100 of class 5, 400 of class 2
    // The 50 class-0 units go in the middle, as units 60 to 109, so dropping them leaves a gap
    // that a simple cut at the end of the list would not produce. The two lists hold 177 and 178
    // units, well under 450, so only the count of units with a class separates them.
    with_zeros127.insert(with_zeros127.begin() + 60, 50, 0);
    with_zeros128.insert(with_zeros128.begin() + 60, 50, 0);
    // Static storage lets the lambdas in the table use this without capturing it, which keeps them
    // convertible to function pointers.
    static auto floor2 = floor_then_rest;
    const Case cases[] = {
        {"450 units are costed whole", std::vector<int>(450, 1), all},
        {"451 units bring the floors in", std::vector<int>(451, 1), first450},
        {"floor 2 keeps class 2+ and the first class-1 units", mixed600,
         [](const std::vector<int>& c) { return floor2(c, 2); }},
        {"floor 4 puts classes 4 and 5 first", mixed500, [](const std::vector<int>& c) { return floor2(c, 4); }},
        {"127 with a class keep the class-0 units", with_zeros127, all},
        {"128 with a class drop them", with_zeros128,
         [](const std::vector<int>& c) {
             std::set<int> s;
             for (int u = 0; u < static_cast<int>(c.size()); ++u)
                 if (c[u] >= 1) s.insert(u);
             return s;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadClasses(c.classes);
        PruneOne(static_cast<int>(c.classes.size()));
        const std::set<int> want = c.expected(c.classes);
        EXPECT_EQ(Preselected(want.size()), want);
        // Costing and keeping have separate limits: up to 450 units are costed, but at most 128
        // reach the target. With 450 costed units the set above checks all 450 and the loop below
        // checks the first 128.
        const int kept = std::min<int>(static_cast<int>(want.size()), 128);
        ASSERT_EQ(targets_[0].count, kept);
        for (int j = 0; j < kept; ++j) EXPECT_EQ(targets_[0].cand[j], Temp_pnUnit[j]);
        // The whole costed range must be sorted, not just the part that is kept; otherwise a
        // cheaper unit could sit beyond position 128.
        EXPECT_TRUE(std::is_sorted(pDistT, pDistT + want.size()));
        if (c.classes == mixed500) {
            // The 100 class-5 units are spread over the voice at every fifth number, yet they must
            // fill the first 100 entries, ahead of the class-2 units that top up the list.
            for (int j = 0; j < 100; ++j) EXPECT_EQ(class_pnUnit[j], 5) << j;
        }
        // The next case loads a voice of its own, so this one is released first.
        Unload_tts_table();
    }
}

TEST_F(Pruning, KeepsTheCheapestInAscendingOrderAndTiesInUnitOrder) {
    // 20 units of every class: costs differ by class and tie within it.
    std::vector<int> classes;
    // The classes repeat 0 to 5, so equal costs come from units far apart, such as units 5, 11 and
    // 17 of class 5. Twenty units also stay within the 21 for which the sort keeps equal keys in
    // order.
    for (int k = 0; k < 20; ++k) classes.push_back(k % 6);
    LoadClasses(classes);
    PruneOne(20);
    ASSERT_EQ(targets_[0].count, 20);
    for (int j = 1; j < 20; ++j) {
        ASSERT_LE(pDistT[j - 1], pDistT[j]);
        if (pDistT[j - 1] == pDistT[j]) {
            EXPECT_LT(targets_[0].cand[j - 1], targets_[0].cand[j]);
        }
    }
    // If all costs were equal, the loop above would test only the tie rule, so this makes sure
    // that the order by cost was exercised as well.
    EXPECT_LT(pDistT[0], pDistT[19]);  // the classes do cost differently
}

// The sizes 21 and 22 lie on either side of the limit up to which equal keys keep their order. The
// fixed seed gives the same keys on each run.
TEST(CandidateSort, SortsKeysWithTheirPayloadsAndKeepsShortRunsStable) {
    std::mt19937 rng(7);
    for (int n : {0, 1, 2, 20, 21, 22, 23, 64, 200, 450}) {
        SCOPED_TRACE(n);
        std::vector<int16_t> keys(static_cast<size_t>(n));
        std::vector<int32_t> payload(static_cast<size_t>(n));
        std::multiset<std::pair<int16_t, int32_t>> pairs;
        for (int i = 0; i < n; ++i) {
            // Keys fall between -5 and 34, which covers negative costs and forces many ties in the
            // longer runs. The inner cast comes before the subtraction, since the generator's
            // values are unsigned and would wrap below zero.
            keys[i] = static_cast<int16_t>(static_cast<int>(rng() % 40) - 5);
            payload[i] = i;
            pairs.insert({keys[i], i});
        }
        // The last argument is an inclusive index, so an empty run would pass -1 and is skipped.
        if (n > 0) quick(keys.data(), payload.data(), 0, n - 1);
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
        std::multiset<std::pair<int16_t, int32_t>> after;
        for (int i = 0; i < n; ++i) after.insert({keys[i], payload[i]});
        // Equal multisets show that each payload moved together with its key and that no pair was
        // lost or doubled, which sorted keys alone would not show.
        EXPECT_EQ(after, pairs);
        // The payload is the starting position, so rising payloads among equal keys mean that
        // their order was kept. Longer runs are not held to this.
        for (int i = 1; i < n && n <= 21; ++i) {
            if (keys[i - 1] == keys[i]) {
                EXPECT_LT(payload[i - 1], payload[i]);
            }
        }
    }
}

TEST_F(Pruning, PauseMissingAndSubstituteTargets) {
    UnitVoiceSpec v;
    // The three "e"-"c" units become units 0 to 2 and the "a"-"n" unit becomes unit 3, which the
    // substitute check below relies on.
    for (int k = 0; k < 3; ++k) v.units.push_back(Unit('e', 'c', Record('h', 'a')));
    v.units.push_back(Unit('a', 'n', Record('h', 'a')));
    ASSERT_EQ(Load(v), 1);
    targets_.assign(4, Target());
    MCData = targets_.data();
    g_nUnitCount = 4;
    // A pause and a missing target keep their one candidate at cost 0.
    for (int32_t pseudo : {TOT_DIP_NUM + 1, TOT_DIP_NUM}) {
        // The target is "a"-"n", which has a real unit in this voice. The candidate must stay as
        // it is even so, which shows that the marker value decides and not the phones.
        DiphoneTarget& r = targets_[0];
        r.count = 1;
        r.cand[0] = pseudo;
        // A nonzero cost is planted so that the zero expected below has to be written by the call.
        pDistT[0] = 77;
        PruningCandidate_TargetCost_US(0);
        EXPECT_EQ(pDistT[0], 0);
        EXPECT_EQ(r.count, 1);
        EXPECT_EQ(r.cand[0], pseudo);
        EXPECT_EQ(r.left, 'a');
    }
    // "k"-"t" has no class and no substitute: it becomes a missing target.
    targets_[1] = Target('k', 't');
    // The count starts at 5 and the candidate at 0, so both values checked below must come from
    // the call.
    targets_[1].count = 5;
    PruningCandidate_TargetCost_US(1);
    EXPECT_EQ(targets_[1].count, 1);
    EXPECT_EQ(targets_[1].cand[0], TOT_DIP_NUM);
    EXPECT_EQ(pDistT[0], 0);
    // "e"-"w" has no class; its substitute "e"-"c" has the first three units.
    targets_[2] = Target('e', 'w');
    // The count given here is the size of the substitute's class, three units, not that of
    // "e"-"w", which has none.
    targets_[2].count = 3;
    PruningCandidate_TargetCost_US(2);
    ASSERT_EQ(targets_[2].count, 3);
    EXPECT_EQ(std::set<int>(targets_[2].cand, targets_[2].cand + 3), (std::set<int>{0, 1, 2}));
    EXPECT_EQ(targets_[2].left, 'e');  // the record keeps the sentence's phones
    EXPECT_EQ(targets_[2].right, 'w');
}

TEST_F(Pruning, LetterReadingTermOfTheEnglishVoices) {
    // Two units alike but for the recording's letter-reading flag (0 and 3).
    struct Case {
        // The expected value is the cost of unit 0, the plain recording, minus that of unit 1, the
        // letter reading. The records are otherwise alike, so the rest of the cost cancels. With
        // both flags set the plain unit costs 512 more; with neither set it costs 256 less.
        // Spanish has no such term and gives 0.
        int language, left_flag, right_flag, plain_minus_letters;
    } cases[] = {{TTS_LANG_US_ENGLISH, 0, 0, -256}, {TTS_LANG_US_ENGLISH, 0, 1, 16},
                 {TTS_LANG_US_ENGLISH, 1, 0, 32},   {TTS_LANG_US_ENGLISH, 1, 1, 512},
                 {TTS_LANG_UK_ENGLISH, 1, 1, 512},  {TTS_LANG_UK_ENGLISH, 0, 0, -256},
                 {TTS_LANG_SPANISH, 1, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.language << " " << c.left_flag << c.right_flag);
        UnitVoiceSpec v;
        v.language = c.language;
        UnitRecord plain = OfClass(5), letters = OfClass(5);
        letters.text_type = 3;
        v.units = {Unit('a', 'n', plain), Unit('a', 'n', letters)};
        ASSERT_EQ(Load(v), 1);
        text_type_alph[0] = static_cast<uint8_t>(c.left_flag);
        text_type_alph[1] = static_cast<uint8_t>(c.right_flag);
        auto prune = c.language == TTS_LANG_US_ENGLISH   ? PruningCandidate_TargetCost_US
                     : c.language == TTS_LANG_UK_ENGLISH ? PruningCandidate_TargetCost_UK
                                                         : PruningCandidate_TargetCost_SPN;
        PruneOne(2, prune);
        // Costs are looked up by unit number because the sort may swap the two. With both flags
        // set the letter unit is cheaper, so the first entry belongs to unit 1.
        std::map<int, int> cost{{Temp_pnUnit[0], pDistT[0]}, {Temp_pnUnit[1], pDistT[1]}};
        EXPECT_EQ(cost[0] - cost[1], c.plain_minus_letters);
        Unload_tts_table();
    }
}

TEST_F(Pruning, ContinuityBonusOfMatchingNeighbours) {
    // Targets 0..4 and units 0..4 all "a"-"n" with the same context: unit 2 for target 2
    // matches up to two neighbours on each side; breaking a neighbour's context takes them.
    struct Case {
        // The last column is the change against a run whose neighbours are broken, so a negative
        // number is a bonus. Two more matching neighbours take the US voice from 0 to -2 and the
        // Mexican one from -2 to -4.
        void (*prune)(int);
        int language, actor, matched, change;
    } cases[] = {{PruningCandidate_TargetCost_US, TTS_LANG_US_ENGLISH, 0, 2, 0},
                 {PruningCandidate_TargetCost_US, TTS_LANG_US_ENGLISH, 0, 3, -1},
                 {PruningCandidate_TargetCost_US, TTS_LANG_US_ENGLISH, 0, 4, -2},
                 {PruningCandidate_TargetCost_US, TTS_LANG_US_ENGLISH, 1, 3, -1},
                 {PruningCandidate_TargetCost_MEX, TTS_LANG_MEXICAN_SPANISH, 0, 2, -2},
                 {PruningCandidate_TargetCost_MEX, TTS_LANG_MEXICAN_SPANISH, 0, 4, -4}};
    auto cost_of_unit2 = [&](int matched, void (*prune)(int)) {
        // Pruning replaces the count and candidates of its target, so each measurement starts from
        // fresh targets.
        targets_.assign(5, Target());
        for (auto& t : targets_) t.count = 5;
        // Target 2 itself is left alone, so its own context cost is the same in each run. The
        // breaks work inwards from the far right: 4 leaves all neighbours intact, 3 breaks target
        // 4, and 2 breaks targets 3 and 4.
        if (matched < 2) targets_[1].before = 'k';
        if (matched < 3) targets_[3].after = 'k';
        if (matched < 4) targets_[4].after = 'k';
        if (matched == 0) targets_[3].after = 'k';
        MCData = targets_.data();
        g_nUnitCount = 5;
        prune(2);
        // The place of unit 2 after the sort depends on the other costs, so it is searched for.
        for (int j = 0; j < 5; ++j)
            if (Temp_pnUnit[j] == 2) return static_cast<int>(pDistT[j]);
        return -99999;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.language << " actor " << c.actor << " matched " << c.matched);
        UnitVoiceSpec v;
        v.language = c.language, v.actor = c.actor;
        for (int k = 0; k < 5; ++k) v.units.push_back(Unit('a', 'n', OfClass(5)));
        ASSERT_EQ(Load(v), 1);
        // The baseline is measured again for each voice with the same pruning function, so costs
        // that differ between languages and actors drop out of the comparison.
        const int none = cost_of_unit2(0, c.prune);
        EXPECT_EQ(cost_of_unit2(c.matched, c.prune) - none, c.change);
        Unload_tts_table();
    }
}

// The term w against values worked by hand from the cost tables.
TEST(ContextTerm, MembersWeighBoundariesStressAndContext) {
    // Members are built by hand here, so no voice has to be loaded. The two US members differ in
    // boundary table and final flag, the two Korean ones only in the actor number at the end.
    // French and Korean pass no stress table, together with false as the second value. The 25 or 5
    // is the after-side stress weight: the same mismatch costs 12 in the Brazilian row and 2 in
    // the German one.
    const ContextMember us0{TablesOf(0), true, &BndCost_Table_US_VA1, &AccCost_Table_US, 25, ContextRules::kUS, false};
    const ContextMember us1{TablesOf(0), true, &BndCost_Table_US_VA2, &AccCost_Table_US, 25, ContextRules::kUS, true};
    const ContextMember spn{TablesOf(3), true, &BndCost_Table_SPN, &AccCost_Table_SPN, 25, ContextRules::kShared, false};
    const ContextMember bra{TablesOf(9), true, &BndCost_Table_BRA, &AccCost_Table_BRA, 25, ContextRules::kShared, false};
    const ContextMember ger{TablesOf(4), true, &BndCost_Table_GER, &AccCost_Table_GER, 5, ContextRules::kShared, false};
    const ContextMember fr{TablesOf(1), false, &BndCost_Table_FR, nullptr, 25, ContextRules::kFR, false};
    const ContextMember kor0{TablesOf(6), false, &BndCost_Table_KOR, nullptr, 25, ContextRules::kKOR, false, 0};
    const ContextMember kor1{TablesOf(6), false, &BndCost_Table_KOR, nullptr, 25, ContextRules::kKOR, false, 1};
    // Fields beginning with t_ belong to the target and those with u_ to the unit, in pairs for
    // the boundary before (bb), at the left phone (bl) and at the right phone (br). In the row "US
    // actor 0 middle" the left boundaries are 2 and 1 and the rest agrees, so the 40 comes from
    // that step alone. The last field has a default because a single row needs another value.
    struct Case {
        const char* name;
        const ContextMember* m;
        char left, right, t_before, u_before, t_after, u_after;
        int t_bb, u_bb, t_bl, u_bl, t_br, u_br, cls, w;
        char u_two_before = '#';
    } cases[] = {
        {"equal context costs nothing", &us0, 'a', 'n', 'h', 'h', 'a', 'a', 2, 2, 7, 7, 1, 1, 3, 0},
        {"equal context costs nothing, FR", &fr, 'a', 'n', 'k', 'k', 'a', 'a', 2, 2, 3, 3, 1, 1, 5, 0},
        {"US actor 0 middle", &us0, 'a', 'n', 'h', 'h', 'a', 'a', 0, 0, 2, 1, 0, 0, 3, 40},
        {"US other actors middle", &us1, 'a', 'n', 'h', 'h', 'a', 'a', 0, 0, 2, 1, 0, 0, 3, 10},
        {"shared middle", &spn, 'a', 'n', 'h', 'h', 'a', 'a', 0, 0, 2, 1, 0, 0, 3, 40},
        {"US discounted middle halves", &us0, 'a', 'n', 'h', 'h', 'a', 'a', 0, 0, 2, 1, 0, 0, 4, 10},
        {"shared discounted middle quarters", &spn, 'a', 'n', 'h', 'h', 'a', 'a', 0, 0, 2, 1, 0, 0, 2, 5},
        {"stress mismatch, weight 2", &spn, 'a', 'n', 'h', 'h', 'a', 'a', 0, 0, 5, 0, 0, 0, 3, 100},
        {"stress mismatch, weight 1", &bra, 'a', 'n', 'h', 'h', 'a', 'a', 0, 0, 5, 0, 0, 0, 3, 50},
        {"FR has no stress: 5 is held at 4", &fr, 'a', 'n', 'h', 'h', 'a', 'a', 0, 0, 5, 0, 0, 0, 3, 160},
        {"US nasal left phone, weak boundary", &us0, 'n', 'a', 'a', 'k', 'a', 'a', 0, 0, 0, 0, 0, 0, 3, 10},
        {"shared nasal left phone, weak boundary", &spn, 'n', 'a', 'a', 'k', 'a', 'a', 0, 0, 0, 0, 0, 0, 3, 2},
        {"US nasal left phone, strong boundary", &us0, 'n', 'a', 'a', 'k', 'a', 'a', 3, 3, 0, 0, 0, 0, 3, 1},
        {"shared nasal left phone, strong boundary", &spn, 'n', 'a', 'a', 'k', 'a', 'a', 3, 3, 0, 0, 0, 0, 3, 0},
        {"after-side stress weight 25", &bra, 'a', 't', 'h', 'h', 'a', 'a', 0, 0, 0, 0, 5, 0, 3, 12},
        {"after-side stress weight 5", &ger, 'a', 't', 'h', 'h', 'a', 'a', 0, 0, 0, 0, 5, 0, 3, 2},
        {"US nasal right phone weighs as a plosive", &us0, 'a', 'n', 'h', 'h', 'a', 'a', 0, 0, 0, 0, 2, 0, 3, 10},
        {"shared nasal right phone weighs a third", &spn, 'a', 'n', 'h', 'h', 'a', 'a', 0, 0, 0, 0, 2, 0, 3, 6},
        {"FR group 1 before a unit's r", &fr, 'a', 'g', 'h', 'h', 'a', 'r', 0, 0, 0, 0, 0, 0, 3, 5},
        {"FR group 1 before a target's j", &fr, 'a', 'g', 'h', 'h', 'j', 'a', 0, 0, 0, 0, 2, 2, 3, 2},
        {"KOR boundaries above 4 are held at 4", &kor0, 'a', 'n', 'h', 'h', 'a', 'a', 9, 4, 7, 4, 6, 4, 3, 0},
        {"KOR middle of its own table", &kor0, 'a', 'n', 'h', 'h', 'a', 'a', 0, 0, 1, 2, 0, 0, 3, 40},
        {"KOR vowel on the right, other context", &kor0, 'n', 'a', 'h', 'h', 'k', 'n', 0, 0, 0, 0, 0, 0, 3, 10},
        {"KOR left phone of group 3 acts as the phone before", &kor0, 'C', 'a', 'R', 'R', 'a', 'a', 0, 0, 0, 0, 0, 0, 3, 25, 'k'},
        {"KOR actor 1 reads V-L after b without it", &kor1, 'V', 'L', 'b', 'b', '#', '#', 0, 3, 0, 0, 0, 0, 3, 0},
        {"KOR actor 0 does not", &kor0, 'V', 'L', 'b', 'b', '#', '#', 0, 3, 0, 0, 0, 0, 3, 40},
        {"a silence on the left has no before side", &us0, '#', 'a', 'a', 'k', 'a', 'a', 0, 4, 0, 0, 0, 0, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiphoneTarget r{};
        r.left = static_cast<uint8_t>(c.left), r.right = static_cast<uint8_t>(c.right);
        r.before = static_cast<uint8_t>(c.t_before), r.after = static_cast<uint8_t>(c.t_after);
        r.bnd_before = static_cast<int8_t>(c.t_bb), r.bnd_left = static_cast<int8_t>(c.t_bl);
        r.bnd_right = static_cast<int8_t>(c.t_br);
        // These match the default of the unit's phone two before, so a row that leaves that field
        // out has no mismatch there.
        r.two_before = r.two_after = '#';
        UnitRecord u = Record(c.u_before, c.u_after, c.u_bl);
        u.phone_two_before = static_cast<uint8_t>(c.u_two_before);
        u.bnd_before = static_cast<int8_t>(c.u_bb), u.bnd_right = static_cast<int8_t>(c.u_br);
        // The class is handed in and not worked out from the records, so a row can test its effect
        // alone: the US boundary step of 2 against 1 costs 40 in class 3 and 10 in class 4. A
        // row's class therefore need not be the one its context would earn.
        EXPECT_EQ(ContextTerm(*c.m, r, u, c.cls), c.w);
    }
}

}  // namespace
}  // namespace nven::unitsel

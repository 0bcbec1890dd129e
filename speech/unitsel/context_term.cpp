// The boundary, stress and context term of the target cost: boundary-strength and stress
// mismatches on the before side, the middle and the after side, weighted by the group of
// each side's central phone, plus a penalty when the context phones differ. Fed by the
// pruning, one call per costed unit.
#include <algorithm>
#include <initializer_list>

#include "diphone_targets.h"
#include "phone_tables.h"
#include "target_cost.h"
#include "unit_voice_format.h"

namespace nven::unitsel {

namespace {
// Rows are the target's strength, columns the unit's. The order matters because the table is not
// symmetric: target 2 against unit 1 costs 2, target 1 against unit 2 costs 4.
constexpr BndTable kBnd = {{{0, 2, 4, 8, 8}, {2, 0, 4, 8, 8}, {4, 2, 0, 4, 8}, {8, 8, 4, 0, 4}, {8, 8, 4, 2, 0}}};
// Differs from kBnd in one cell: target 1 against unit 2 costs 2 instead of 4.
constexpr BndTable kBndKor = {{{0, 2, 4, 8, 8}, {2, 0, 2, 8, 8}, {4, 2, 0, 4, 8}, {8, 8, 4, 0, 4}, {8, 8, 4, 2, 0}}};
// Twice kBnd except for target 2 against unit 1, which costs 1. With the middle weight of 5 in
// place of 10, a doubled cell comes out the same: 8 * 5 = 4 * 10 = 40.
constexpr BndTable kBndUsVa2 = {
    {{0, 4, 8, 16, 16}, {4, 0, 8, 16, 16}, {8, 1, 0, 8, 16}, {16, 16, 8, 0, 8}, {16, 16, 8, 4, 0}}};
constexpr AccTable kAccOne = {{{0, 1}, {1, 0}}};
constexpr AccTable kAccTwo = {{{0, 2}, {2, 0}}};
}  // namespace

// A const at namespace scope is private to its file unless an included header has declared it
// extern, so a new table needs such a declaration before other files can link to it.
const BndTable BndCost_Table_BRA = kBnd, BndCost_Table_FR = kBnd, BndCost_Table_GER = kBnd, BndCost_Table_ITA = kBnd,
               BndCost_Table_MEX = kBnd, BndCost_Table_POR = kBnd, BndCost_Table_RUS = kBnd,
               BndCost_Table_SPN = kBnd, BndCost_Table_UK = kBnd, BndCost_Table_US_VA1 = kBnd,
               BndCost_Table_US_VA2 = kBndUsVa2, BndCost_Table_KOR = kBndKor;
// French and Korean have no stress table here. ContextTerm counts a stress mismatch as 0 when
// m.acc is null, and KoreanTerm does not read m.acc.
const AccTable AccCost_Table_BRA = kAccOne, AccCost_Table_GER = kAccOne, AccCost_Table_ITA = kAccOne,
               AccCost_Table_POR = kAccOne, AccCost_Table_RUS = kAccOne, AccCost_Table_MEX = kAccTwo,
               AccCost_Table_SPN = kAccTwo, AccCost_Table_UK = kAccTwo, AccCost_Table_US = kAccTwo;

namespace {

// A boundary value as strength 0..4 and stress flag; values outside the voices' range are
// held at its ends.
struct Boundary {
    // Both fields index the cost tables directly, so strength must stay in 0..4 and stress must be
    // 0 or 1.
    int strength, stress;
};
// When m.stress is set, values from 5 up are the stressed copies of 0..4: 7 becomes strength 2
// with stress 1. Without it, 7 is simply held at strength 4 and stress stays 0.
Boundary Split(const ContextMember& m, int v) {
    Boundary b{v, 0};
    if (m.stress && v > 4) b = {v - 5, 1};
    b.strength = std::clamp(b.strength, 0, 4);
    return b;
}

bool In(int g, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), g) != set.end(); }

// A penalty that depends only on whether the two context groups are alike: hi for a
// strong boundary (b >= 3), then the alike / unlike values at b = 2 and at b <= 1.
int ByStrength(int b, bool alike, int hi, int alike2, int unlike2, int alike1, int unlike1) {
    return b >= 3 ? hi : b == 2 ? (alike ? alike2 : unlike2) : (alike ? alike1 : unlike1);
}

// The three-way nasal-liquid rule of the before side's group 6: the target's context group
// e picks a case, the unit's u a value within it (values for b = 2, then b <= 1).
int ThreeWay(int b, bool e_first, bool e_second, bool u_first, bool u_second) {
    // Callers return for b >= 3 first, so b is at most 2 here. The rule is not symmetric: at b =
    // 1, a target in the first set against a unit in the second costs 5, the reverse costs 2.
    const bool lo = b <= 1;
    if (e_first) return u_first ? (lo ? 1 : 0) : (lo ? 5 : 2);
    if (e_second) return u_second ? (lo ? 1 : 0) : (lo ? 2 : 1);
    return u_first ? (lo ? 5 : 2) : u_second ? (lo ? 2 : 1) : (lo ? 1 : 0);
}

// Here g is the group of the left phone, e and u are the groups of the target's and the unit's
// phone before it, and b is the unit's boundary strength. It is called only when those two phones
// differ, so u == e means different phones of one group. Except in group 0, which costs nothing, a
// stronger boundary never makes the penalty larger.
int SharedBefore(int g, bool cat1, int b, int e, int u) {
    switch (g) {
        case 0: return 0;
        case 1:
        // Groups 2, 4 and 6 must match exactly, while the rest count as one class. At b = 1, e = 2
        // with u = 4 costs 2, but e = 0 with u = 5 costs 1.
        case 3: return ByStrength(b, In(e, {2, 4, 6}) ? u == e : !In(u, {2, 4, 6}), 0, 0, 1, 1, 2);
        case 2: return ByStrength(b, In(e, {1, 2, 3, 4}) ? u == e : In(u, {0, 5, 6, 7, 8}), 0, 0, 1, 1, 2);
        case 4: return ByStrength(b, In(e, {2, 5, 6}) ? u == e : !In(u, {2, 5, 6}), 0, 0, 0, 0, 1);
        case 5: return ByStrength(b, u == e, 0, 0, 1, 1, 2);
        case 6: {
            if (b >= 3) return 0;
            // Category 1 uses the symmetric rule below instead of ThreeWay. At b = 1, e = 7 with u
            // = 0 costs 5 there, but 2 by ThreeWay.
            if (!cat1) return ThreeWay(b, In(e, {2, 4}), In(e, {7, 8}), In(u, {2, 4}), In(u, {7, 8}));
            const bool e24 = In(e, {2, 4}), u24 = In(u, {2, 4}), e78 = In(e, {7, 8}), u78 = In(u, {7, 8});
            const bool lo = b <= 1;
            if ((e24 && u24) || (!e24 && !e78 && !u24 && !u78)) return lo ? 1 : 0;
            if (e78 && u78) return lo ? 2 : 1;
            return lo ? 5 : 2;
        }
        default: return b >= 3 ? 1 : b == 2 ? 2 : 5;
    }
}

// Not symmetric, so keep the target first: e = 0 with u = 7 is alike, e = 7 with u = 0 is not.
bool SixAfterAlike(int e, int u) {
    if (In(e, {5, 6})) return In(u, {5, 6});
    if (In(e, {7, 8})) return In(u, {7, 8});
    return !In(u, {5, 6});
}

// Takes the same arguments as SharedBefore, for the right phone and the phones after it. Unlike
// there, a strong boundary still costs 1 or 2 in all groups but 0.
int SharedAfter(int g, int b, int e, int u) {
    switch (g) {
        case 0: return 0;
        case 1:
        case 2:
        case 3: return ByStrength(b, In(e, {1, 2, 3, 4}) == In(u, {1, 2, 3, 4}), 1, 0, 1, 1, 2);
        case 4:
            if (b >= 3) return 1;
            if (b == 2) return In(e, {7, 8}) || In(u, {7, 8}) ? 1 : 0;
            // A target in group 7 or 8 costs 2 at b <= 1 even when the unit's group is the same;
            // the lines below handle the other targets and charge less for a closer class.
            if (In(e, {7, 8})) return 2;
            if (In(e, {5, 6})) return In(u, {5, 6}) ? 0 : 1;
            return In(u, {0, 1, 2, 3, 4}) ? 0 : In(u, {5, 6}) ? 1 : 2;
        case 5: return ByStrength(b, In(e, {7, 8}) == In(u, {7, 8}), 1, 0, 1, 1, 2);
        case 6: return ByStrength(b, SixAfterAlike(e, u), 1, 0, 1, 1, 2);
        case 7: {
            if (b >= 3) return 2;
            // A mismatch that involves group 2 on one side only costs double: at b = 1, e = 2 with
            // u = 3 gives 10, e = 1 with u = 3 gives 5.
            const bool one2 = (e == 2) != (u == 2);
            return b == 2 ? (u == e ? 1 : one2 ? 5 : 2) : (u == e ? 2 : one2 ? 10 : 5);
        }
        default: return ByStrength(b, u == e, 2, 2, 5, 5, 10);
    }
}

// Replaces the shared rule for groups 5, 6 and 8 with higher values and leaves the others to it.
// An unlike pair in group 5 at b = 1 costs 10 instead of 2.
int UsBefore(int g, bool cat1, int b, int e, int u) {
    switch (g) {
        case 5: return ByStrength(b, u == e, 1, 2, 5, 5, 10);
        case 8: return b >= 3 ? 1 : b == 2 ? 5 : 10;
        case 6: {
            if (b >= 3) return 1;
            auto cls = [](int x) { return In(x, {2, 4}) ? 0 : In(x, {7, 8}) ? 1 : 2; };
            if (cls(e) != cls(u)) return b == 2 ? 5 : 10;
            return b == 2 ? 2 : cls(e) == 0 ? 2 : 5;
        }
        default: return SharedBefore(g, cat1, b, e, u);
    }
}

// Only groups 5 and 6 differ from the shared rule: at b = 1 an unlike pair costs 5 and 10 instead
// of 2.
int UsAfter(int g, int b, int e, int u) {
    switch (g) {
        case 5: return ByStrength(b, In(e, {7, 8}) == In(u, {7, 8}), 2, 1, 2, 2, 5);
        case 6: return ByStrength(b, SixAfterAlike(e, u), 2, 2, 5, 5, 10);
        default: return SharedAfter(g, b, e, u);
    }
}

int FrBefore(int g, bool cat1, int b, int e, int u) {
    switch (g) {
        case 0: return 0;
        case 1:
            // At b = 2 only groups 2 and 3 are told apart, so this must return before the wider
            // set below is used: e = 4 with u = 0 costs 0 here, but 2 at b = 1.
            if (b == 2) return In(e, {2, 3}) ? (u == e ? 0 : 1) : (!In(u, {2, 3}) ? 0 : 1);
            return ByStrength(b, In(e, {2, 3, 4, 6}) ? u == e : !In(u, {2, 3, 4, 6}), 0, 0, 1, 1, 2);
        case 2:
        case 3: return ByStrength(b, In(e, {2, 3}) ? u == e : !In(u, {2, 3}), 0, 0, 1, 1, 2);
        case 4: return ByStrength(b, In(e, {2, 3, 5}) ? u == e : !In(u, {2, 3, 5}), 0, 0, 0, 0, 1);
        case 5:
            if (b >= 3) return 0;
            // At weak boundaries category 1 singles out group 2: 2 when both are in it, 5 when one
            // is. Pairs without group 2 fall through to the plain comparison.
            if (cat1 && b <= 1) {
                if (e == 2 && u == 2) return 2;
                if ((e == 2) != (u == 2)) return 5;
            }
            return u == e ? 1 : 2;
        case 6:
            if (b >= 3) return 0;
            return ThreeWay(b, In(e, {2, 3, 4, 6}), In(e, {7, 8}), In(u, {2, 3, 4, 6}), In(u, {7, 8}));
        default: {
            if (b >= 3) return 1;
            const bool one3 = (e == 3) != (u == 3);
            return b == 2 ? (one3 ? 5 : 2) : (one3 ? 10 : 5);
        }
    }
}

// Only group 1 looks at r_or_j. It then charges 2 or 5 without comparing the groups, but a strong
// boundary is tested first and still costs 1.
int FrAfter(int g, int b, int e, int u, bool r_or_j) {
    const auto vowel = [](int x) { return In(x, {7, 8, 9}); };
    switch (g) {
        case 0: return 0;
        case 1: {
            if (b >= 3) return 1;
            if (r_or_j) return b == 2 ? 2 : 5;
            const bool alike = (In(e, {1, 2, 3, 4, 6}) && In(u, {1, 2, 3, 4, 6})) || (e == 5 && u == 5) ||
                               (In(e, {0, 7, 8, 9}) && In(u, {0, 7, 8, 9}));
            return ByStrength(b, alike, 1, 0, 1, 1, 2);
        }
        case 2: {
            const bool alike = (In(e, {1, 2, 3, 4}) && In(u, {1, 2, 3, 4})) || (e == 6 && u == 6) ||
                               (In(e, {0, 5, 7, 8, 9}) && In(u, {0, 5, 7, 8, 9}));
            return ByStrength(b, alike, 1, 0, 1, 0, 1);
        }
        case 3: return b >= 3 ? 1 : In(e, {4, 6}) || In(u, {4, 6}) ? 1 : 0;
        case 4:
            if (b >= 3) return 1;
            if (b == 2) return vowel(e) || vowel(u) ? 1 : 0;
            if (vowel(e)) return 2;
            if (e == 5) return u == 5 ? 0 : 1;
            return vowel(u) ? 2 : u == 5 ? 1 : 0;
        case 5: return ByStrength(b, vowel(e) == vowel(u), 1, 0, 1, 1, 2);
        case 6: {
            const bool alike = (e == 5 && u == 5) || (vowel(e) && vowel(u)) ||
                               (In(e, {0, 1, 2, 3, 4, 6}) && In(u, {0, 1, 2, 3, 4, 6}));
            return ByStrength(b, alike, 1, 0, 1, 1, 2);
        }
        case 8: return ByStrength(b, u == e, 2, 2, 5, 5, 10);
        default: {  // 7 and 9
            if (b >= 3) return 2;
            // Groups 1 and 6 count as the same: e = 1 with u = 6 costs 2, e = 1 with u = 3 costs
            // 10, and e = 3 with u = 4 costs 5.
            const bool e16 = In(e, {1, 6}), u16 = In(u, {1, 6});
            return u == e || (e16 && u16) ? 2 : e16 != u16 ? 10 : 5;
        }
    }
}

// Korean penalties (groups 0..8, 8 the silence). "one x": exactly one of e and u is x.
int KorBeforeRow(int g, char cat, int b, int e, int u, bool unit_before_is_L) {
    // When neither flag is set, both contexts lie outside the group, which several rows below
    // treat as a third case.
    const bool one5 = (e == 5) != (u == 5), both5 = e == 5 && u == 5;
    const bool one4 = (e == 4) != (u == 4), both4 = e == 4 && u == 4;
    switch (g) {
        case 0:
            if (b >= 3) return 0;
            if (cat == '2') {
                if (b == 2) return one5 ? 5 : unit_before_is_L && !both5 ? 1 : 0;
                return one5 ? 5 : both5 ? 0 : unit_before_is_L ? 5 : 1;
            }
            if (b == 2) return one5 ? (cat == '1' ? 5 : 2) : 0;
            return one5 ? 2 : both5 ? 0 : 1;
        case 1: return b >= 3 ? 0 : b == 2 ? (both4 ? 1 : 2) : (one4 ? 5 : 2);
        case 2:
            if (b >= 3) return 0;
            if (cat == '1') return b == 2 ? (one5 ? 2 : 0) : (one5 ? 5 : 1);
            if (cat == '2') return b == 2 ? (one5 ? 2 : 0) : (one5 ? 2 : 1);
            return b == 2 ? (one5 ? 1 : 0) : 1;
        case 4: {
            if (b >= 3) return 1;
            if (b == 2) return one4 ? 5 : 2;
            // At weak boundaries even two contexts of the same group cost 5 here; only the pair of
            // groups 2 and 4, in either order, costs 10.
            return (e == 2 && u == 4) || (e == 4 && u == 2) ? 10 : 5;
        }
        case 5: return 10;
        case 6: return cat == '6' ? 5 : 2;
        case 7: return 2;
        default: return 0;
    }
}

int KorAfter(int g, char cat, int b, int e, int u) {
    const bool one0 = (e == 0) != (u == 0), one1 = (e == 1) != (u == 1);
    switch (g) {
        // Only the target's context counts here: group 3 costs 5 whatever the unit has.
        case 1: return e == 3 ? 5 : cat == '0' ? 0 : 1;
        case 2: return u == e ? 2 : 5;
        case 4: return b >= 3 ? 2 : b == 2 ? (u == e ? 2 : 5) : (u == e ? 5 : 10);
        case 5:
            if (b >= 3) return 2;
            if (b == 2) return one0 ? 10 : one1 ? 5 : 2;
            return one0 || one1 ? 10 : 2;
        case 6: return one1 ? 10 : 5;
        case 7: return b <= 1 && u == 3 ? 10 : 2;
        default: return 0;  // 0, 3 and 8
    }
}

// Korean weight of the before side's boundary mismatch by the central phone's group.
int KorBeforeWeight(int g, char cat, int bnd) {
    // These two cases must be tested before the range below, which would also match them. A
    // mismatch of 2 weighs 2 * 5 / 4 = 2 here, but 10 there.
    if ((g == 0 && cat == '1') || (g == 2 && cat == '0')) return bnd * 5 / 4;
    if (g >= 0 && g <= 4) return bnd * 5;
    if (g >= 5 && g <= 7) return bnd;
    return 0;
}

int KorAfterWeight(int g, int bnd) {
    if (g >= 0 && g <= 2) return bnd;
    if (g >= 4 && g <= 7) return bnd * 5;
    return 0;
}

// Korean has its own groups, penalty rows and side weights, and no stress cost. The term is the
// weighted middle mismatch plus, for each active side, its boundary mismatch and, where it
// applies, a phone penalty.
int KoreanTerm(const ContextMember& m, const DiphoneTarget& r, const UnitRecord& u, int cls) {
    const PhoneTables& tab = *m.tab;
    auto group = [&](int code) { return PhoneTables::Digit(tab.group, tab.Index(code)) - '0'; };
    auto cat = [&](int code) { return PhoneTables::Digit(tab.category, tab.Index(code)); };
    const BndTable& bt = *m.bnd;
    // Raw values are clamped without splitting off a stress flag, so 7 reads as strength 4 and not
    // as a stressed 2.
    auto bnd = [&](int t, int v) { return bt[std::clamp(t, 0, 4)][std::clamp(v, 0, 4)]; };
    const int b_before = bnd(r.bnd_before, u.bnd_before), b_mid = bnd(r.bnd_left, u.bnd_left);
    const int b_after = bnd(r.bnd_right, u.bnd_right);
    // The penalty rows go by the unit's own boundary strengths, not by the target's.
    const int ub = std::clamp<int>(u.bnd_before, 0, 4), ua = std::clamp<int>(u.bnd_right, 0, 4);
    const int gl = group(r.left), gr = group(r.right);
    // A left phone of group 3 acts as the phone before it, over the phones two before.
    const bool through = gl == 3;
    const int g_side = through ? group(r.before) : gl;
    const char c_side = through ? cat(r.before) : cat(r.left);
    // The before side drops out when the left phone is silence, or when stepping through group 3
    // lands on silence.
    const bool before_active = gl != 8 && !(through && g_side == 8);
    int p_before = 0;
    if (through) {
        const int e = group(r.two_before), v = group(u.phone_two_before);
        // If the phone stepped to is again of group 3, the rows do not apply and a group mismatch
        // two phones back costs a flat 25. Otherwise groups 1, 6 and 7 are charged when the phones
        // two before differ, the rest when the phones directly before differ.
        if (g_side == 3) p_before = e != v ? 25 : 0;
        else if (g_side == 8) p_before = 0;
        else if ((g_side == 1 || g_side == 6 || g_side == 7) ? r.two_before != u.phone_two_before
                                                              : r.before != u.phone_before)
            p_before = KorBeforeRow(g_side, c_side, ub, e, v, u.phone_two_before == 'L');
    } else if (r.before != u.phone_before) {
        p_before = KorBeforeRow(gl, c_side, ub, group(r.before), group(u.phone_before), u.phone_before == 'L');
    }
    // Voice actor 1 reads this one context without a before-side boundary cost.
    const bool no_before_bnd = m.actor == 1 && r.left == 'V' && r.right == 'L' && r.before == 'b' && r.after == '#' &&
                               r.two_before == '#' && r.two_after == '#';
    const bool after_active = gr != 3 && gr != 8;
    if (cls == 2 || cls == 4) {
        // Classes 2 and 4 weigh boundaries less and skip the after penalty, but keep the before
        // penalty in full. A middle mismatch of 4 adds 20 here and 80 in the full form below.
        int w = b_mid * 10 / 2;
        if (before_active) w += (no_before_bnd ? 0 : b_before * 5 / 4) + p_before;
        if (after_active) w += b_after * 5 / 4;
        return w;
    }
    int w = 2 * (b_mid * 10);
    if (before_active) w += (no_before_bnd ? 0 : KorBeforeWeight(g_side, c_side, b_before)) + p_before;
    if (after_active) {
        // Phones are compared before groups, since KorAfter charges most groups even when the
        // context groups agree.
        const int p = r.after == u.phone_after ? 0 : KorAfter(gr, cat(r.right), ua, group(r.after), group(u.phone_after));
        w += KorAfterWeight(gr, b_after) + p;
    }
    return w;
}

}  // namespace

// Korean branches off first because it reads the same records by other rules. For the rest, each
// boundary is split into strength and stress, the middle is always costed, and a side is skipped
// when its central phone is in group 0. Classes 2 and 4 take a reduced sum without phone
// penalties.
int ContextTerm(const ContextMember& m, const DiphoneTarget& r, const UnitRecord& u, int cls) {
    if (m.rules == ContextRules::kKOR) return KoreanTerm(m, r, u, cls);
    const PhoneTables& tab = *m.tab;
    auto group = [&](int code) { return PhoneTables::Digit(tab.group, tab.Index(code)) - '0'; };
    const int gl = group(r.left), gr = group(r.right);
    const Boundary tb = Split(m, r.bnd_before), ub = Split(m, u.bnd_before);
    const Boundary tm = Split(m, r.bnd_left), um = Split(m, u.bnd_left);
    const Boundary ta = Split(m, r.bnd_right), ua = Split(m, u.bnd_right);
    const BndTable& bt = *m.bnd;
    auto acc = [&](Boundary x, Boundary y) { return m.acc ? (*m.acc)[x.stress][y.stress] : 0; };
    // US voice actors other than 0 weigh their own table by 2 and 5 where the others weigh by 5 and 10.
    auto bnd5 = [&](Boundary x, Boundary y) { return bt[x.strength][y.strength] * (m.us_va2 ? 2 : 5); };
    auto bnd10 = [&](Boundary x, Boundary y) { return bt[x.strength][y.strength] * (m.us_va2 ? 5 : 10); };
    const bool us = m.rules == ContextRules::kUS;

    if (cls == 2 || cls == 4) {
        // Integer division drops the remainder, so the order of operations matters. A table cost
        // of 4 at weight 10 gives 40 / 4 = 10, or 20 for US, and a stress cost of 1 adds 25 / 2 =
        // 12.
        int w = bnd10(tm, um) / (us ? 2 : 4) + acc(tm, um) * 25 / 2;
        if (gl != 0) w += bnd5(tb, ub) / 4 + acc(tb, ub) * 5 / 2;
        if (gr != 0) w += bnd5(ta, ua) / 4 + acc(ta, ua) * m.r_acc / 2;
        return w;
    }
    // The full form counts the middle twice: a boundary cost of 4 at weight 10 with a stress cost
    // of 1 gives 2 * (40 + 25) = 130.
    int w = 2 * (bnd10(tm, um) + acc(tm, um) * 25);
    if (gl != 0) {
        int p = 0;
        // An identical phone must skip the tables, because some rows charge without comparing: the
        // last row of SharedBefore gives 5 at b <= 1.
        if (r.before != u.phone_before) {
            const bool cat1 = PhoneTables::Digit(tab.category, tab.Index(r.left)) == '1';
            const int e = group(r.before), v = group(u.phone_before);
            p = m.rules == ContextRules::kFR ? FrBefore(gl, cat1, ub.strength, e, v)
                : us                         ? UsBefore(gl, cat1, ub.strength, e, v)
                                             : SharedBefore(gl, cat1, ub.strength, e, v);
        }
        // Group 4 weakens the boundary and stress costs but not the penalty: a cost of 4 at weight
        // 5 adds 20 / 3 = 6 instead of 20.
        w += (gl == 4 ? bnd5(tb, ub) / 3 + acc(tb, ub) * 5 / 2 : bnd5(tb, ub) + acc(tb, ub) * 5) + p;
    }
    if (gr != 0) {
        int p = 0;
        if (r.after != u.phone_after) {
            const int e = group(r.after), v = group(u.phone_after);
            const bool r_or_j = u.phone_after == 'r' || u.phone_after == 'j' || r.after == 'r' || r.after == 'j';
            p = m.rules == ContextRules::kFR ? FrAfter(gr, ua.strength, e, v, r_or_j)
                : us                         ? UsAfter(gr, ua.strength, e, v)
                                             : SharedAfter(gr, ua.strength, e, v);
        }
        // US moves group 5 from a third to a half, so half is decided first and excluded from
        // third. A cost of 4 at weight 5 adds 10 by half, 6 by third and 20 in full; both reduced
        // forms halve the stress cost.
        const bool half = gr == 2 || (us && gr == 5);
        const bool third = !half && (gr == 4 || gr == 5 || (m.rules == ContextRules::kFR && gr == 3));
        const int a = acc(ta, ua);
        w += (half    ? bnd5(ta, ua) / 2 + a * m.r_acc / 2
              : third ? bnd5(ta, ua) / 3 + a * m.r_acc / 2
                      : bnd5(ta, ua) + a * m.r_acc) +
             p;
    }
    return w;
}

}  // namespace nven::unitsel

// Candidate pruning of one diphone target: a context-match class for every unit of the
// target's class, preselection of at most 450 by class floors, the full target cost of
// each, the sort and the 128 cheapest kept in the target record. Called by the unit
// search once per target; its costs stay in pDistT until the next target is pruned.
#include <algorithm>

#include "cost_sort.h"
#include "diphone_targets.h"
#include "missing_phone.h"
#include "phone_tables.h"
#include "speech/nven.h"
#include "speech/tts_state.h"
#include "target_cost.h"
#include "unit_voice.h"

extern "C" {

// Narrows the units of one diphone class to the cheapest candidates for a target. Each language's
// entry point passes its Pruner settings to Prune, which finds the class, grades every unit with
// ContextClass, preselects by grade and prices the survivors with Cost. The working arrays here
// are shared by all languages and overwritten by each call, so a caller must use the costs before
// pruning the next target. On entry the target's count is the size of its class; on return it is
// the number of candidates kept, cheapest first.
int8_t class_Temp_pnUnit[nven::unitsel::kClassUnits];
int32_t Temp_pnUnit[nven::unitsel::kPreselected];
// Lines up with Temp_pnUnit only until the sort, which reorders the costs and unit numbers but not
// these classes.
int8_t class_pnUnit[nven::unitsel::kPreselected];
int16_t pDistT[nven::unitsel::kPreselected];
// Indexed by position in the class, like class_Temp_pnUnit, and filled only for Korean voice actor
// 2.
uint8_t emo_matching_flag[nven::unitsel::kClassUnits];

}  // extern "C"

namespace nven::unitsel {
namespace {

enum class ClassRule { kStandard, kFR, kKOR };
enum class CostForm { kProsodyTrees, kSpanish, kUK, kUS, kKOR };

// One language's settings for the shared pruning code. The form picks the cost formula, the class
// rule how context matches are graded, and the missing function supplies a replacement phone pair
// when the target's own pair has no class.
struct Pruner {
    int language;
    void (*missing)(int, int, uint8_t*, uint8_t*);
    ClassRule class_rule;
    bool strength_compare;  // boundaries compared without the stress mark
    CostForm form;
    const BndTable* bnd;    // the US table of voice actor 0; the others use their own
    const AccTable* acc;
    int r_acc;
    ContextRules rules;
};

const Pruner kBRA = {TTS_LANG_BRAZILIAN_PORTUGUESE, ProcessMissingPhone_BRA, ClassRule::kStandard, false,
                     CostForm::kProsodyTrees, &BndCost_Table_BRA, &AccCost_Table_BRA, 25, ContextRules::kShared};
const Pruner kPOR = {TTS_LANG_PORTUGUESE, ProcessMissingPhone_POR, ClassRule::kStandard, false,
                     CostForm::kProsodyTrees, &BndCost_Table_POR, &AccCost_Table_POR, 25, ContextRules::kShared};
const Pruner kRUS = {TTS_LANG_RUSSIAN, ProcessMissingPhone_RUS, ClassRule::kStandard, false,
                     CostForm::kProsodyTrees, &BndCost_Table_RUS, &AccCost_Table_RUS, 25, ContextRules::kShared};
const Pruner kGER = {TTS_LANG_GERMAN, ProcessMissingPhone_GER, ClassRule::kStandard, false,
                     CostForm::kProsodyTrees, &BndCost_Table_GER, &AccCost_Table_GER, 5, ContextRules::kShared};
const Pruner kITA = {TTS_LANG_ITALIAN, ProcessMissingPhone_ITA, ClassRule::kStandard, false,
                     CostForm::kProsodyTrees, &BndCost_Table_ITA, &AccCost_Table_ITA, 5, ContextRules::kShared};
const Pruner kFR = {TTS_LANG_FRENCH, ProcessMissingPhone_FR, ClassRule::kFR, false, CostForm::kProsodyTrees, &BndCost_Table_FR, nullptr,
                    25, ContextRules::kFR};
const Pruner kMEX = {TTS_LANG_MEXICAN_SPANISH, ProcessMissingPhone_MEX, ClassRule::kStandard, true, CostForm::kSpanish,
                     &BndCost_Table_MEX, &AccCost_Table_MEX, 25, ContextRules::kShared};
const Pruner kSPN = {TTS_LANG_SPANISH, ProcessMissingPhone_SPN, ClassRule::kStandard, true, CostForm::kSpanish,
                     &BndCost_Table_SPN, &AccCost_Table_SPN, 25, ContextRules::kShared};
const Pruner kUK = {TTS_LANG_UK_ENGLISH, ProcessMissingPhone_UK, ClassRule::kStandard, true, CostForm::kUK,
                    &BndCost_Table_UK, &AccCost_Table_UK, 25, ContextRules::kShared};
const Pruner kUS = {TTS_LANG_US_ENGLISH, ProcessMissingPhone_US, ClassRule::kStandard, true, CostForm::kUS,
                    &BndCost_Table_US_VA1, &AccCost_Table_US, 25, ContextRules::kUS};

const Pruner kKOR = {TTS_LANG_KOREAN, ProcessMissingPhone_KOR, ClassRule::kKOR, false, CostForm::kKOR,
                     &BndCost_Table_KOR, nullptr, 25, ContextRules::kKOR};

// Sentence-type costs of the Korean emotional voice: [emotion 0..4][unit type 0..5].
using StypeTable = std::array<std::array<int16_t, 6>, 5>;
const StypeTable StypeCost_Table_KOR = {
    {{0, 2, 2, 4, 4, 0}, {0, 0, 0, 8, 8, 4}, {0, 0, 0, 8, 8, 4}, {0, 8, 8, 0, 1, 4}, {0, 8, 8, 1, 0, 4}}};
// Used instead of the table above when PaSentence holds. The main difference is unit type 0, which
// costs 16 in every row, or 256 after the scaling in SentenceTypeTerm.
const StypeTable StypeCost_Table_PA_KOR = {
    {{16, 2, 2, 4, 4, 0}, {16, 0, 0, 8, 8, 4}, {16, 0, 0, 8, 8, 4}, {16, 8, 8, 0, 2, 4}, {16, 8, 8, 2, 0, 4}}};

constexpr int kMinPeriod = 21, kMaxPeriod = 126;
// Prune sets this before any cost is computed, because ValidPeriod and its callers get no
// language.
bool g_korean = false;  // the member being pruned is Korean (its own pitch range)

// The Korean limits are exclusive and read from globals; the fixed ones include both ends. A unit
// period outside them is charged a flat penalty by the callers instead of a distance.
bool ValidPeriod(int p) {
    return g_korean ? p > min_pitch_d && p < max_pitch_d : p >= kMinPeriod && p <= kMaxPeriod;
}

// The Korean emotional voice's view of a unit's text-type code.
struct Emotion {
    int type;      // sentence type, the units digit
    bool flagged;  // the tens digit
};
// Code 13 gives type 3 with the flag set, and 25 is held at 19, giving type 9 with the flag. Types
// 6 to 9 lie outside the cost tables, so callers must check the type before indexing.
Emotion EmotionOf(const UnitRecord& u) {
    const int z = std::min<int>(u.text_type, 19);  // codes above 19 are not in any voice
    return {z % 10, z >= 10};
}
bool PaSentence() { return g_nTTS_PASentence == 1 || g_nTTS_PASentence == 3; }

// Lower is better, from 0 to 8: Prune subtracts the grade from the context class and at first
// skips units above 4. For emotion 1, a type 3 unit gets 2, and 5 if it is unflagged in a sentence
// of class 3.
int EmotionGrade(const UnitRecord& u) {
    const Emotion em = EmotionOf(u);
    const int e = g_nTTS_VoiceEmotion;
    int g = 2;
    if (e >= 0 && e <= 4) {
        static const int kByType[5][6] = {
            {0, 2, 2, 2, 2, 0}, {0, 0, 0, 2, 2, 2}, {0, 0, 0, 2, 2, 2}, {0, 2, 2, 0, 1, 2}, {0, 2, 2, 1, 0, 2}};
        g = em.type <= 5 ? kByType[e][em.type] : 2;
        if (em.type == 0 && PaSentence()) g = 5;
    }
    if (g_nTTS_PASentence == 3 && !em.flagged) g += 3;
    return g;
}

// 16 x the table value, and 32 more for an unflagged unit in a sentence of class 3; an
// emotion or unit type outside the tables adds nothing.
int SentenceTypeTerm(const UnitRecord& u) {
    // Emotion 1 with an unflagged type 3 unit in a sentence of class 3 gives 16 * 8 + 32 = 160.
    const Emotion em = EmotionOf(u);
    const int e = g_nTTS_VoiceEmotion;
    int term = 0;
    if (e >= 0 && e <= 4 && em.type <= 5) term = 16 * (PaSentence() ? StypeCost_Table_PA_KOR : StypeCost_Table_KOR)[e][em.type];
    if (g_nTTS_PASentence == 3 && !em.flagged) term += 32;
    return term;
}

// The distance table of the target costs; values beyond the table's range are held at its
// last value.
int Distance(int a, int b) {
    if (a == b) return 0;
    // The voice actor decides the table's range. Two different values past the top become equal
    // and cost nothing: with a top of 127, 140 against 150 gives 0.
    const int top = g_nTTS_VoiceActor < kFirstLargePitchActor ? 127 : 255;
    a = std::clamp(a, 0, top), b = std::clamp(b, 0, top);
    return a == b ? 0 : pit_tbl[PairIndex(a, b)];
}

// With strength_compare, 7 becomes 2, so boundaries 2 and 7 count as the same strength.
int Strength(const Pruner& p, int v) { return p.strength_compare && v > 4 ? v - 5 : v; }

// The context-match class of unit u for target r.
int ContextClass(const Pruner& p, const DiphoneTarget& r, const UnitRecord& u) {
    // The left phone's boundary decides first. When it agrees, the standard rule gives 5 for
    // matching neighbours with equal outer boundaries, 4 when the second neighbours match instead,
    // 3 for the direct neighbours alone and 1 otherwise. When it differs, only a full phone match
    // earns 2, and everything else is 0.
    const bool m = Strength(p, u.bnd_left) == Strength(p, r.bnd_left);
    const bool cl = u.phone_before == r.before, cr = u.phone_after == r.after;
    const bool e = Strength(p, u.bnd_before) == Strength(p, r.bnd_before) &&
                   Strength(p, u.bnd_right) == Strength(p, r.bnd_right);
    const bool c2 = u.phone_two_before == r.two_before && u.phone_two_after == r.two_after;
    if (!m) {
        // Korean accepts a match of either second neighbour here, where the other rules need both.
        if (p.class_rule == ClassRule::kKOR)
            return cl && cr && (u.phone_two_before == r.two_before || u.phone_two_after == r.two_after) ? 2 : 0;
        return cl && cr && c2 ? 2 : 0;
    }
    if (p.class_rule == ClassRule::kKOR) return !(cl && cr) ? 1 : e ? 5 : c2 ? 4 : 3;
    if (p.class_rule == ClassRule::kStandard) return !(cl && cr) ? 1 : e ? 5 : c2 ? 4 : 3;
    // For French, a side with a matching phone needs equal boundaries or two below 2; a side with
    // a different phone still passes when both boundaries are equal and at least 2. So class 3 is
    // possible without matching neighbours, and matching neighbours alone may give only 1.
    auto side = [](bool match, int a, int b) {
        return match ? a == b || (a < 2 && b < 2) : a == b && a >= 2;
    };
    const bool compatible = side(cl, r.bnd_before, u.bnd_before) && side(cr, r.bnd_right, u.bnd_right);
    if (cl && cr && e) return 5;
    if (cl && cr && c2) return 4;
    return compatible ? 3 : 1;
}

// Duration and edge pitch terms, shared by the two families with their own weights.
struct Terms {
    int dur = 0, pit = 0;
};
Terms DurationAndPitch(const Pruner& p, const DiphoneTarget& r, const UnitRecord& u) {
    const bool trees = p.form == CostForm::kProsodyTrees;
    Terms s;
    for (int j = 0; j < 2; ++j) {
        // A half whose voicing value is exactly 1 counts double in both terms; other nonzero
        // values still have their pitch compared, at single weight.
        const int w = r.voiced[j] == 1 ? 2 : 1;
        if (r.dur[j] != 0) {
            const int len = j == 0 ? u.left_len : u.right_len;
            const int step = p.form == CostForm::kKOR && nVen_GetTTS_DBSmplRate() != TTS_RATE_22K ? 28 : 38;
            // Brings the unit's length to the scale of the target duration, at most 127: 3,800
            // with a step of 38 becomes 100. Negative lengths count as 0.
            int q = std::max(len, 0) / step;
            if (q > 126) q = 127;
            if (q != r.dur[j]) {
                const int d = Distance(r.dur[j], q);
                // Outside the tree form, distances from 26 on count fivefold, so 25 stays 25 but
                // 26 becomes 130.
                s.dur += w * (trees ? d : d < 26 ? d : 5 * d);
            }
        }
        if (r.voiced[j] && r.pit[j] != 0) {
            const int period = j == 0 ? u.start_period : u.end_period;
            if (!ValidPeriod(period)) {
                // A missing or implausible unit pitch costs a fixed amount, so it cannot pass for
                // a good match.
                s.pit += w * (trees ? 300 : 2400);
            } else if (period != r.pit[j]) {
                const int d = Distance(r.pit[j], period);
                s.pit += w * (trees ? d : 4 * (d < 26 ? d : 2 * d));
            }
        }
    }
    return s;
}

int MidPitch(const DiphoneTarget& r, const UnitRecord& u, bool korean) {
    // The first two mid pitches count only if their half is voiced, the last two only if their
    // half has a target duration. A target pitch of 0 is skipped as well.
    const uint8_t gates[4] = {r.voiced[0], r.voiced[1], r.dur[0], r.dur[1]};
    int sum = 0;
    for (int l = 0; l < 4; ++l) {
        if (gates[l] == 0 || r.mid_pitch[l] == 0) continue;
        const int p = u.mid_pitch[l];
        if (!ValidPeriod(p)) {
            sum += korean ? 200 : 400;
        } else if (p != r.mid_pitch[l]) {
            const int d = Distance(r.mid_pitch[l], p);
            // Korean charges half of what the other forms do: a distance of 30 costs 60 instead of
            // 120.
            sum += korean ? (d < 26 ? d : 2 * d) : (d < 26 ? 2 * d : 4 * d);
        }
    }
    return sum;
}

// Join context term of one side: x the target's join context, the unit's phones and pitch
// near and far on that side, and the target's context pitch there.
int JoinTerm(const PhoneTables& tab, int x, int near_code, int far_code, int q, int q2, int t_near, int t_far,
             int r_near_code, int r_far_code) {
    auto join = [&](int code) { return PhoneTables::Digit(tab.join, tab.Index(code)); };
    auto heavy = [&](int code) { return join(code) == '2' || join(code) == '3'; };
    // The unit's context on the same 0 to 3 scale as x: 2 for a near phone of join class 2 or 3,
    // plus 1 for such a far phone. An unknown phone has digit 0 and adds nothing.
    const int y = (heavy(near_code) ? 2 : 0) + (heavy(far_code) ? 1 : 0);
    auto far_term = [&](int div) { return ValidPeriod(q2) ? Distance(q2, t_far) / div : 75; };
    // A target without such phones needs no pitch comparison; the cost depends only on which of
    // the unit's phones are of those classes.
    if (x == 0) return y >= 2 ? 100 : y == 1 ? 50 : 0;
    if (x == 1) {
        if (y >= 2) return 100;
        if (y == 0) return 50;
        return far_term(join(far_code) == join(r_far_code) ? 4 : 2);
    }
    // From here the target has such a near phone, so a unit without one pays a flat 100.
    if (y < 2) return 100;
    if (!ValidPeriod(q)) return 150;
    int v = Distance(q, t_near);
    if (join(near_code) == join(r_near_code)) v /= 2;
    // With a near distance of 40, a far distance of 40 and equal near join classes, this gives 20
    // / 2 + 40 / 4 = 20. If only the target lacked the far phone, the last return would give 20 +
    // 25 = 45.
    if (x == 3 && y == 3) return v / 2 + far_term(4);
    if (x == 2 && y == 2) return v / 2;
    return v + 25;
}

bool SameBoundaries(const Pruner& p, int a1, int b1, int a2, int b2) {
    return Strength(p, a1) == Strength(p, a2) && Strength(p, b1) == Strength(p, b2);
}

// Matched neighbours of unit u for target t on one side (step -1 before, +1 after), at
// most 4: the side's context phone and its two boundaries must agree, first for u and t
// themselves, then for each neighbour pair in turn; a silence ends the walk after it.
int Continuity(const Pruner& p, int t, int u, int step) {
    const bool before = step < 0;
    auto phone = [&](const DiphoneTarget& r) { return before ? r.before : r.after; };
    auto unit_phone = [&](const UnitRecord& x) { return before ? x.phone_before : x.phone_after; };
    auto agree = [&](const DiphoneTarget& r, const UnitRecord& x) {
        return phone(r) == unit_phone(x) &&
               (before ? SameBoundaries(p, r.bnd_before, r.bnd_left, x.bnd_before, x.bnd_left)
                       : SameBoundaries(p, r.bnd_left, r.bnd_right, x.bnd_left, x.bnd_right));
    };
    // A silent context earns nothing, and the unit itself must agree before its neighbours are
    // looked at. The unit's own match is not counted.
    if (phone(MCData[t]) == '#' || !agree(MCData[t], pUData[u])) return 0;
    const int last_target = std::min<int>(g_nUnitCount, kMaxTargets) - 1;
    int n = 0;
    for (int i = 1; n < 4; ++i) {
        // Target and unit numbers move in step, so the bonus rewards units that were neighbours in
        // the voice's own numbering.
        const int tt = t + step * i, uu = u + step * i;
        if (tt < 0 || uu < 0 || tt > last_target || uu >= TOT_DIP_NUM) break;
        if (!agree(MCData[tt], pUData[uu])) break;
        ++n;
        // The pair with the silence has already been counted; only the pairs beyond it are left
        // out.
        if (unit_phone(pUData[uu]) == '#') break;
    }
    return n;
}

// The letter-reading term of the English voices.
int LetterTerm(int t, const UnitRecord& u) {
    // Joins the two flags of the target's halves into one number: flags 1 and 0 give 2, where a
    // plain unit costs 32 and any other unit nothing.
    const int a = 2 * text_type_alph[2 * t] + text_type_alph[2 * t + 1];
    const bool plain = u.text_type == 0;
    if (a == 0) return plain ? 0 : 256;
    if (a == 1) return plain ? 16 : 0;
    if (a == 2) return plain ? 32 : 0;
    if (a == 3) return plain ? 512 : 0;
    return 0;
}

// Scales the separate terms and adds them up by the language's form; lower is better. The tree
// form uses only duration, edge pitch and context: 100, 50 and 3 give 100 / 25 + 10 * 3 + 50 / 5 =
// 44.
int16_t Cost(const Pruner& p, const ContextMember& cm, int t, int unit, int cls) {
    const DiphoneTarget& r = MCData[t];
    const UnitRecord& u = pUData[unit];
    Terms s = DurationAndPitch(p, r, u);
    const int w = ContextTerm(cm, r, u, cls);
    int cost = 0;
    if (p.form == CostForm::kProsodyTrees) {
        cost = s.dur / 25 + 10 * w + s.pit / 5;
    } else {
        const PhoneTables& tab = *TablesOf(p.language);
        // Must be added before the switch, where the pitch sum is divided as a whole.
        s.pit += MidPitch(r, u, p.form == CostForm::kKOR);
        const int f = JoinTerm(tab, r.join_left, u.phone_before, u.phone_two_before, u.ctx_pitch[1], u.ctx_pitch[0],
                               r.ctx_pitch[1], r.ctx_pitch[0], r.before, r.two_before);
        const int g = JoinTerm(tab, r.join_right, u.phone_after, u.phone_two_after, u.ctx_pitch[2], u.ctx_pitch[3],
                               r.ctx_pitch[2], r.ctx_pitch[3], r.after, r.two_after);
        // Each side gives at most 4, so the bonus runs from 0 to 8. It is subtracted undivided,
        // and a cost may therefore turn negative.
        const int bonus = Continuity(p, t, unit, -1) + Continuity(p, t, unit, +1);
        switch (p.form) {
            case CostForm::kSpanish: cost = s.dur / 20 + 12 * w + (f + g + s.pit) / 6 - bonus; break;
            case CostForm::kUK: cost = s.dur / 20 + 12 * w + (f + g + s.pit) / 6 + LetterTerm(t, u) - bonus; break;
            case CostForm::kKOR: {
                const int actor = g_nTTS_VoiceActor;
                cost = s.dur / 25 + 12 * w + (s.pit + (f + g) / 2) / (actor <= 2 ? 5 : 8);
                int times = 2;
                // Voice actor 2 also pays for a sentence type that does not fit, and its
                // continuity bonus counts three times instead of twice in the sentences tested
                // here.
                if (actor == 2) {
                    cost += SentenceTypeTerm(u);
                    if (g_nTTS_PASentence == 1 || (g_nTTS_PASentence == 3 && EmotionOf(u).flagged)) times = 3;
                }
                cost -= times * bonus;
                break;
            }
            default: {
                const bool first = g_nTTS_VoiceActor == 0;
                cost = first ? s.dur / 20 + 12 * w + (s.pit + (f + g) / 2) / 6
                             : s.dur / 25 + 12 * w + (s.pit + (f + g) / 2) / 5;
                cost += LetterTerm(t, u);
                // Only the part of the bonus above 2 counts: 8 lowers the cost by 6, and 2 or less
                // changes nothing.
                if (bonus > 2) cost -= bonus - 2;
            }
        }
    }
    // pDistT holds 16-bit values; without the limit a very high cost could wrap to a negative one
    // and sort first.
    return static_cast<int16_t>(std::clamp(cost, -32768, 32767));
}

// The class start of a phone pair, -1 without one.
int32_t ClassStart(const PhoneTables& tab, int left, int right, int32_t* cls) {
    // Classes are stored row by row with the left phone as the row: with 40 phones, left 3 and
    // right 5 give class 125. The class number is written only when both phones are known.
    const uint8_t l = tab.Index(left), r = tab.Index(right);
    if (l == kUnknownPhone || r == kUnknownPhone || !cls_tbl) return -1;
    *cls = tab.count * l + r;
    return cls_tbl[*cls];
}

void Prune(const Pruner& p, int t) {
    g_korean = p.form == CostForm::kKOR;
    if (!MCData || !pUData || t < 0 || t >= kMaxTargets) return;
    DiphoneTarget& r = MCData[t];
    const int32_t T = TOT_DIP_NUM;
    // A single candidate at or past the unit count stands for a target without a unit, as set
    // further down, so it is kept at cost 0 and never looked up in pUData.
    if (r.count == 1 && r.cand[0] >= T) {
        pDistT[0] = 0;
        return;
    }
    const PhoneTables& tab = *TablesOf(p.language);
    int32_t cls = 0;
    int32_t s = ClassStart(tab, r.left, r.right, &cls);
    // For this voice actor the remapped pair replaces the first lookup, even when that one found a
    // class.
    if (p.class_rule == ClassRule::kKOR && g_nTTS_VoiceActor == 0) {
        uint8_t l = 0, rr = 0;
        KoreanActor0Classes(r.left, r.right, r.bnd_left, &l, &rr);
        s = l == kUnknownPhone || rr == kUnknownPhone || !cls_tbl ? -1 : cls_tbl[cls = tab.count * l + rr];
    }
    // The replacement pair is tried once. If it has no class either, the target gets one candidate
    // equal to the unit count, which the check at the top recognises on a later call.
    if (s == -1) {
        uint8_t l = 0, rr = 0;
        p.missing(r.left, r.right, &l, &rr);
        s = ClassStart(tab, l, rr, &cls);
        if (s == -1) {
            pDistT[0] = 0;
            r.count = 1;
            r.cand[0] = T;
            return;
        }
    }
    // The loader checked every class against T; a count that a record carries beyond its
    // class is cut there, so the unit numbers read stay inside dip_tbl.
    int n = std::min({r.count, kClassUnits, T - s});
    if (r.count > kClassUnits) r.count = kClassUnits;
    int taken = 0;
    if (n >= 1) {
        int one = 0, mid = 0, top = 0;
        const bool emotional = p.class_rule == ClassRule::kKOR && g_nTTS_VoiceActor == 2;
        for (int k = 0; k < n; ++k) {
            const UnitRecord& unit = pUData[dip_tbl[s + k]];
            int c = ContextClass(p, r, unit);
            if (emotional) {
                const int g = EmotionGrade(unit);
                emo_matching_flag[k] = static_cast<uint8_t>(g);
                // A class 5 unit of grade 2 competes as class 3; the class never drops below 0.
                c = std::max(c - g, 0);
            }
            class_Temp_pnUnit[k] = static_cast<int8_t>(c);
            one += c == 1, mid += c == 2 || c == 3, top += c >= 4;
        }
        // Picks the lowest class the first pass accepts, so that the better units get the slots
        // first. With 1,000 units, 500 of class 1, 300 of class 2 or 3 and 100 above, 900 are too
        // many but 400 fit, so the floor is 2.
        const int floor = n <= kPreselected                   ? 0
                          : one + mid + top <= kPreselected ? 1
                          : mid + top <= kPreselected       ? 2
                                                            : 4;
        // Class 0 units are dropped once at least 128 better ones exist, enough to fill the final
        // list.
        const int low = one + mid + top > 127 ? 1 : 0;
        // The emotional voice passes over units graded above 4, unless that leaves none.
        for (int graded = emotional ? 1 : 0; graded >= 0 && taken == 0; --graded)
            for (int pass = 0; pass < 2; ++pass)
                for (int k = 0; k < n && taken < kPreselected; ++k) {
                    const int c = class_Temp_pnUnit[k];
                    // The first pass takes units from the floor up, the second fills the remaining
                    // slots with those below it, both in class order.
                    if (c < low || (pass == 0 ? c < floor : c >= floor)) continue;
                    if (graded && emo_matching_flag[k] > 4) continue;
                    Temp_pnUnit[taken] = dip_tbl[s + k];
                    class_pnUnit[taken++] = static_cast<int8_t>(c);
                }
        if (taken < r.count) r.count = taken;
        // The US settings name the boundary table of voice actor 0, so the other actors' table is
        // put in here.
        const bool us_va2 = p.rules == ContextRules::kUS && g_nTTS_VoiceActor != 0;
        const ContextMember cm{&tab, p.rules != ContextRules::kFR && p.rules != ContextRules::kKOR,
                               us_va2 ? &BndCost_Table_US_VA2 : p.bnd, p.acc, p.r_acc, p.rules, us_va2,
                               g_nTTS_VoiceActor};
        for (int j = 0; j < taken; ++j) pDistT[j] = Cost(p, cm, t, Temp_pnUnit[j], class_pnUnit[j]);
    }
    // The sort must come before the cut, or cheap candidates late in the list would be lost.
    // Afterwards cand[j] and pDistT[j] belong to the same unit.
    quick_sort(r.count < 1 ? 0 : r.count);
    if (r.count > kMaxCandidates) r.count = kMaxCandidates;
    for (int j = 0; j < r.count; ++j) r.cand[j] = Temp_pnUnit[j];
}

}  // namespace
}  // namespace nven::unitsel

extern "C" {

void quick(int16_t* keys, int32_t* payload, int a, int b) { nven::unitsel::CostSort(keys, payload, a, b); }

// The last index passed on is inclusive, hence the - 1. Fewer than two entries need no sorting,
// and the result is always 1.
int quick_sort(int n) {
    if (n >= 2) quick(pDistT, Temp_pnUnit, 0, std::min(n, nven::unitsel::kPreselected) - 1);
    return 1;
}

// As in the other entry points, the target number is narrowed to 16 bits before Prune checks its
// range; a number out of range returns without touching any result.
void PruningCandidate_TargetCost_BRA(int t) { nven::unitsel::Prune(nven::unitsel::kBRA, static_cast<int16_t>(t)); }
void PruningCandidate_TargetCost_FR(int t) { nven::unitsel::Prune(nven::unitsel::kFR, static_cast<int16_t>(t)); }
void PruningCandidate_TargetCost_GER(int t) { nven::unitsel::Prune(nven::unitsel::kGER, static_cast<int16_t>(t)); }
void PruningCandidate_TargetCost_KOR(int t) { nven::unitsel::Prune(nven::unitsel::kKOR, static_cast<int16_t>(t)); }
void PruningCandidate_TargetCost_ITA(int t) { nven::unitsel::Prune(nven::unitsel::kITA, static_cast<int16_t>(t)); }
void PruningCandidate_TargetCost_MEX(int t) { nven::unitsel::Prune(nven::unitsel::kMEX, static_cast<int16_t>(t)); }
void PruningCandidate_TargetCost_POR(int t) { nven::unitsel::Prune(nven::unitsel::kPOR, static_cast<int16_t>(t)); }
void PruningCandidate_TargetCost_RUS(int t) { nven::unitsel::Prune(nven::unitsel::kRUS, static_cast<int16_t>(t)); }
void PruningCandidate_TargetCost_SPN(int t) { nven::unitsel::Prune(nven::unitsel::kSPN, static_cast<int16_t>(t)); }
void PruningCandidate_TargetCost_UK(int t) { nven::unitsel::Prune(nven::unitsel::kUK, static_cast<int16_t>(t)); }
void PruningCandidate_TargetCost_US(int t) { nven::unitsel::Prune(nven::unitsel::kUS, static_cast<int16_t>(t)); }

}  // extern "C"

// The unit-selection step of the members other than US English on small voices of their
// own phones: the prosody-tree targets and their group rules, the Spanish plosive parts,
// the Korean pair kinds, its "l", its position rows, pitch limit and the row-less "g",
// and the Korean emotional voice's preselection and sentence-type term.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "diphone_targets.h"
#include "speech/tts_services.h"
#include "sstream.h"
#include "target_cost.h"
#include "unit_voice_fixture.h"

namespace {
int g_searches = 0;
}

// The searches leave their targets in place for the test to read.
extern "C" int __wrap_UnitSelection_WeightedViterbi_KOR(void) { return ++g_searches, 0; }
extern "C" int __wrap_UnitSelection_WeightedViterbi_BRA(void) { return ++g_searches, 0; }
extern "C" int __wrap_UnitSelection_WeightedViterbi_FR(void) { return ++g_searches, 0; }
extern "C" int __wrap_UnitSelection_WeightedViterbi_GER(void) { return ++g_searches, 0; }
extern "C" int __wrap_UnitSelection_WeightedViterbi_SPN(void) { return ++g_searches, 0; }

namespace nven::unitsel {
namespace {

using testvoice::Record;
using testvoice::Unit;

class MemberTargets : public testvoice::VoiceFixture {
protected:
    void TearDown() override {
        std::free(MCData);
        MCData = nullptr;
        fr_gSynthesisStep = 0;
        g_nTTS_VoiceEmotion = 0;
        g_nTTS_PASentence = 0;
        VoiceFixture::TearDown();
    }
    void Phones(const std::string& codes, const std::vector<int>& bnd = {}) {
        g_nPhones = static_cast<int32_t>(codes.size());
        for (int j = 0; j < g_nPhones; ++j) {
            alphabet_ID[j] = static_cast<uint8_t>(codes[j]);
            st_Bnd[j] = static_cast<uint8_t>(j < static_cast<int>(bnd.size()) ? bnd[j] : 0);
            xpit[j] = 90, xLdur[j] = 11, xRdur[j] = 7;
        }
    }
    static void Parametric(int period) {
        HTS_TargetVar& v = g_HTStargetVar;
        v.nPhone = 10;
        for (int i = 0; i < HTS_TARGET_PHONES; ++i) v.duration[i] = 10, v.cur[i] = 1;
        for (int f = 0; f < HTS_TARGET_FRAMES; ++f) v.pitch[f] = period;
    }
    std::vector<std::string> Build(int (*synthesis)()) {
        fr_gSynthesisStep = 0;
        synthesis();
        EXPECT_EQ(fr_gSynthesisStep, 1);
        std::vector<std::string> out;
        for (int t = 0; t < g_nUnitCount; ++t) out.push_back({char(MCData[t].left), char(MCData[t].right)});
        return out;
    }
    void LoadPlain(int language, int actor = 0, std::vector<WrittenUnit> units = {}) {
        UnitVoiceSpec v;
        v.language = language, v.actor = actor;
        v.units = units.empty() ? std::vector<WrittenUnit>{Unit('a', 'n')} : units;
        ASSERT_EQ(Load(v), 1);
    }
};

TEST_F(MemberTargets, ProsodyTreeTargetsFollowEachMembersGroups) {
    // "t" (group 2) after silence, a fricative of group 3, "a" (vowel): which of the tree targets
    // each member takes.
    struct Case {
        int language;
        int (*synthesis)();
        const char* phones;
        std::vector<std::string> pairs;
        int t_before, s_before, s_pitch;
    } cases[] = {
        {TTS_LANG_BRAZILIAN_PORTUGUESE, Synthesis_BRA, "##taza##", {"ta", "az", "za", "a#"}, 0, 7, 0},
        {TTS_LANG_GERMAN, Synthesis_GER, "##taza##", {"ta", "az", "za", "a#"}, 0, 7, 90},
        {TTS_LANG_FRENCH, Synthesis_FR, "##taKa##", {"ta", "aK", "Ka", "a#"}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        LoadPlain(c.language);
        Phones(c.phones);
        EXPECT_EQ(Build(c.synthesis), c.pairs);  // no target for the silence before "t"
        EXPECT_EQ(cart_tdur[2 * 2], 11);          // "t": the part after its split
        EXPECT_EQ(cart_tdur[2 * 2 - 1], c.t_before);
        EXPECT_EQ(cart_tdur[2 * 4 - 1], c.s_before);
        EXPECT_EQ(cart_tpit[4], c.s_pitch);
        EXPECT_EQ(cart_tpit[3], 90);
        EXPECT_EQ(cart_tpit[2], 0);               // no pitch for a plosive
        EXPECT_EQ(MCData[0].ctx_pitch[1], 0);     // the trees give no context pitch
        std::free(MCData);
        MCData = nullptr;
        Unload_tts_table();
    }
}

TEST_F(MemberTargets, SpanishPlosivesKeepTheirPartBeforeTheSplit) {
    LoadPlain(TTS_LANG_SPANISH);
    Phones("##tata##");
    Parametric(120);
    Build(Synthesis_SPN);
    EXPECT_EQ(cart_tdur[2 * 2 - 1], 0);   // "t" after the silence: none before its split
    EXPECT_EQ(cart_tdur[2 * 2], 14);
    EXPECT_EQ(cart_tdur[2 * 4 - 1], 14);  // "t" after a vowel keeps it
    EXPECT_EQ(cart_tdur[2 * 4], 14);
    EXPECT_EQ(cart_tpit[4], 0);
    EXPECT_EQ(cart_tpit[3], 82);
}

TEST_F(MemberTargets, KoreanPairsPositionsAndPitch) {
    LoadPlain(TTS_LANG_KOREAN, 0, {Unit('a', 'r'), Unit('g', 'a')});
    KOR_lrDur_Pos_VA1.fill(0);
    // "g" (index 0) has no row: it splits at the middle; the others split at 0 here.
    Phones("##gala#Ll##");
    Parametric(300);
    const std::vector<std::string> pairs = Build(Synthesis_KOR);
    EXPECT_EQ(cart_tdur[2 * 2], 14);   // "g", group 0: only its part after the middle
    EXPECT_EQ(cart_tdur[2 * 2 - 1], 0);
    EXPECT_EQ(cart_tdur[2 * 3], 29);   // "a" split at its start
    EXPECT_EQ(cart_tpit[3], 127);      // period 300 halved, held at the limit
    EXPECT_EQ(min_pitch_d, 20);
    // An "l" after anything but "L" is written "r"; "L" "l" keeps it.
    // The silence before "g" (group 0) makes no target; one before "L" does.
    EXPECT_EQ(pairs, (std::vector<std::string>{"ga", "ar", "ra", "a#", "#L", "Ll", "l#"}));
    KOR_lrDur_Pos_VA1.fill(40);
}

TEST_F(MemberTargets, KoreanEmotionalVoicePrefersGradedUnits) {
    // Voice actor 2, sentence class 1, emotion 0: type-0 units grade 5 and are taken only
    // when no unit grades 4 or less; then they all are, with context class 0.
    auto unit = [](int type) {
        UnitRecord r = Record('h', 'a');
        r.text_type = static_cast<uint8_t>(type);
        return Unit('a', 'n', r);
    };
    g_nTTS_VoiceEmotion = 0;
    g_nTTS_PASentence = 1;
    std::vector<DiphoneTarget> targets(1);
    auto prune = [&](int n) {
        targets[0] = DiphoneTarget{};
        targets[0].left = 'a', targets[0].right = 'n', targets[0].before = 'h', targets[0].after = 'a';
        targets[0].two_before = targets[0].two_after = '#';
        targets[0].count = n;
        MCData = targets.data();
        g_nUnitCount = 1;
        PruningCandidate_TargetCost_KOR(0);
        MCData = nullptr;
    };
    LoadPlain(TTS_LANG_KOREAN, 2, {unit(0), unit(1), unit(0), unit(2)});
    prune(4);
    EXPECT_EQ(targets[0].count, 2);
    EXPECT_EQ(std::set<int>(targets[0].cand, targets[0].cand + 2), (std::set<int>{1, 3}));
    Unload_tts_table();
    LoadPlain(TTS_LANG_KOREAN, 2, {unit(0), unit(0), unit(0)});
    prune(3);
    EXPECT_EQ(targets[0].count, 3);
    for (int j = 0; j < 3; ++j) EXPECT_EQ(class_pnUnit[j], 0);
    Unload_tts_table();
    // The sentence-type term: emotion 3 charges 16 x 8 for a unit of type 1 (the same
    // context class as type 0 there); an emotion outside the tables charges nothing.
    for (int emotion : {3, 6}) {
        SCOPED_TRACE(emotion);
        g_nTTS_VoiceEmotion = emotion;
        g_nTTS_PASentence = 0;
        UnitRecord five = Record('h', 'a'), one = Record('h', 'a');
        one.text_type = 1;
        LoadPlain(TTS_LANG_KOREAN, 2, {Unit('a', 'n', five), Unit('a', 'n', one)});
        prune(2);
        std::map<int, int> cost{{Temp_pnUnit[0], pDistT[0]}, {Temp_pnUnit[1], pDistT[1]}};
        EXPECT_EQ(cost[1] - cost[0], emotion == 3 ? 128 : 0);
        Unload_tts_table();
    }
}

}  // namespace
}  // namespace nven::unitsel

// The US unit-selection step on the unit voice the builder makes, for sentences from our
// own front-end: the diphone targets, pauses, the plosive after silence, substitute and
// missing classes, the parametric durations and pitch at the split positions (rows of 30
// and of 40), short and oversized sentences, and pruning of every target as the search
// will do it. The search is a double that keeps the targets for the test to read.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "diphone_targets.h"
#include "english_host.h"
#include "missing_phone.h"
#include "phone_tables.h"
#include "speech/tts_file.h"
#include "speech/tts_services.h"
#include "speech/tts_state.h"
#include "sstream.h"
#include "target_cost.h"
#include "unit_voice.h"

namespace {

// The search double: the first call leaves the search unfinished (so the targets stay for
// the test), the second prunes each target as the search does and completes.
int g_search_calls = 0;
int g_pruned = 0;

}  // namespace

extern "C" int __wrap_UnitSelection_WeightedViterbi_US(void) {
    if (g_search_calls++ == 0) return 0;
    for (int t = 0; t < g_nUnitCount; ++t) {
        PruningCandidate_TargetCost_US(t);
        const auto& r = MCData[t];
        if (r.count < 1 || r.count > 128) continue;
        bool ascending = true;
        for (int j = 1; j < r.count; ++j) ascending = ascending && pDistT[j - 1] <= pDistT[j];
        if (ascending) ++g_pruned;
    }
    fr_gUnitSelectionStep = 1;
    return 0;
}

namespace nven::unitsel {
namespace {

constexpr int kFrames = 10;   // frames of every parametric phone
constexpr int kPeriod = 120;  // its pitch period in every frame

class UsTargets : public ::testing::Test {
protected:
    void SetUp() override {
        const char* voice = std::getenv("US_UNIT_VOICE");
        const char* lexicon = std::getenv("US_LEXICON");
        ASSERT_TRUE(voice && lexicon);
        ASSERT_EQ(nVen_TTS_fopen(&g_iorec_TagDict, lexicon, "rb"), 1);
        ASSERT_EQ(nVen_TTS_fopen(&g_iorec_IDX, voice, "rb"), 1);
        g_nTTS_Language = TTS_LANG_US_ENGLISH;
        g_nTTS_VoiceActor = 0;
        ASSERT_EQ(Load_tts_table(), 1);
        g_search_calls = g_pruned = 0;
    }
    void TearDown() override {
        if (fr_gSynthesisStep != 0 && fr_gSynthesisStep != 3) Finish();
        Unload_tts_table();
        nVen_TTS_fclose(&g_iorec_IDX);
        nVen_TTS_fclose(&g_iorec_TagDict);
        g_nTTS_SynthesisMode = 0;
        g_nTTS_VoiceActor = 0;
        fr_gSynthesisStep = 0;
    }
    // The per-phone arrays of the first sentence of text, as the pass to synthesis leaves
    // them under unit selection.
    void FrontEnd(const std::string& text) {
        text_ = text;
        nven::eng::host::Start(text_, TTS_LANG_US_ENGLISH);
        g_nTTS_SynthesisMode = 2;
        const nven::eng::host::Sentence s = nven::eng::host::Next(nven::eng::host::Depth::kAnalyse);
        ASSERT_EQ(s.analysed, 1) << text;
        codes_.clear();
        for (int j = 0; j < g_nPhones; ++j) codes_ += static_cast<char>(alphabet_ID[j]);
    }
    // Hand-made phones (strength 0, none spelled).
    void Phones(const std::string& codes) {
        codes_ = codes;
        g_nPhones = static_cast<int32_t>(codes.size());
        for (int j = 0; j < g_nPhones; ++j) {
            alphabet_ID[j] = static_cast<uint8_t>(codes[j]);
            st_Bnd[j] = 0;
            alphabet_flag[j] = 0;
            WordIndex_of_phone[j] = static_cast<int16_t>(j / 3);
        }
    }
    // Parametric targets: one parametric phone per non-silent phone, kFrames each, after a
    // leading silence of kFrames.
    static void Parametric(int phones) {
        HTS_TargetVar& v = g_HTStargetVar;
        v.nPhone = phones;
        for (int i = 0; i < HTS_TARGET_PHONES; ++i) v.duration[i] = kFrames, v.cur[i] = 1;
        for (int f = 0; f < HTS_TARGET_FRAMES; ++f) v.pitch[f] = kPeriod;
    }
    // Step 0 only: the targets stay in MCData.
    void Build() {
        fr_gSynthesisStep = 0;
        g_search_calls = 0;
        Synthesis_US();
        ASSERT_EQ(fr_gSynthesisStep, 1);
        ASSERT_NE(MCData, nullptr);
    }
    void Finish() {
        Synthesis_US();
        EXPECT_EQ(fr_gSynthesisStep, 3);
        EXPECT_EQ(MCData, nullptr);
    }
    std::vector<std::string> Pairs() const {
        std::vector<std::string> out;
        for (int t = 0; t < g_nUnitCount; ++t) out.push_back({char(MCData[t].left), char(MCData[t].right)});
        return out;
    }
    static bool HasClass(char l, char r) {
        const uint8_t a = ptbl_US[static_cast<uint8_t>(l)], b = ptbl_US[static_cast<uint8_t>(r)];
        return a != kUnknownPhone && b != kUnknownPhone && cls_tbl[40 * a + b] != -1;
    }
    std::string text_, codes_;
};

TEST_F(UsTargets, FrontEndSentenceGivesOneTargetPerPhonePair) {
    FrontEnd("Hello world, she said.");
    Parametric(g_nPhones);
    Build();
    // Every pair from phone 1 up to the third from the end, but for the pause's second
    // silence and a silence before a voiceless plosive.
    std::vector<std::string> want;
    for (int d = 1; d < g_nPhones - 2; ++d) {
        const std::string pair = codes_.substr(static_cast<size_t>(d), 2);
        if (pair[0] == '#' && std::strchr("ktp", pair[1])) continue;
        want.push_back(pair);
    }
    ASSERT_NE(codes_.find("##", 3), std::string::npos) << codes_;  // the comma's pause
    EXPECT_EQ(Pairs(), want) << codes_;
    int pauses = 0;
    for (int t = 0; t < g_nUnitCount; ++t) {
        const DiphoneTarget& r = MCData[t];
        if (r.left == '#' && r.right == '#') {
            ++pauses;
            EXPECT_EQ(r.count, 1);
            EXPECT_EQ(r.cand[0], TOT_DIP_NUM + 1);
            continue;
        }
        if (HasClass(r.left, r.right)) {
            EXPECT_EQ(r.count, ch_tbl[40 * ptbl_US[r.left] + ptbl_US[r.right]]) << t;
            EXPECT_EQ(r.cand[0], 0);
        }
    }
    EXPECT_GE(pauses, 1);
    Finish();
    EXPECT_EQ(g_pruned, g_nUnitCount);  // every target pruned to 1..128 in ascending cost
}

TEST_F(UsTargets, SilenceBeforeAVoicelessPlosiveMakesNoTarget) {
    FrontEnd("Take two.");
    Parametric(g_nPhones);
    Build();
    ASSERT_EQ(codes_.substr(0, 3), "##t") << codes_;
    ASSERT_GE(g_nUnitCount, 1);
    EXPECT_EQ(Pairs().front(), "tA");
}

TEST_F(UsTargets, TargetsCarryTheParametricDurationsAndPitch) {
    Phones("##mama##");
    Parametric(4);
    Build();
    ASSERT_EQ(Pairs(), (std::vector<std::string>{"#m", "ma", "am", "ma", "a#"}));
    // 10 frames split at 40 of 80: 10 x 40 x 2,205 / 60,800 steps either side; the pitch
    // period 120 on the target scale is 120 x 11,025 / 16,000.
    const DiphoneTarget& r = MCData[1];  // "m" "a", phones 2 and 3
    EXPECT_EQ(r.dur[0], 14);
    EXPECT_EQ(r.dur[1], 14);
    EXPECT_EQ(r.pit[0], 82);
    EXPECT_EQ(r.pit[1], 82);
    EXPECT_EQ(r.mid_pitch[0], 82);
    EXPECT_EQ(r.voiced[0], 1);
    EXPECT_EQ(r.join_left, 0);
    EXPECT_EQ(MCData[4].bnd_right, MCData[4].bnd_left);  // the boundary before a silence
    // Fewer than 5 phones: records, but no durations or pitch.
    Finish();
    Phones("#ma#");
    Build();
    ASSERT_EQ(g_nUnitCount, 1);
    EXPECT_EQ(MCData[0].dur[0] + MCData[0].dur[1] + MCData[0].pit[0] + MCData[0].pit[1], 0);
    Finish();
    // A sentence whose parametric targets did not fit (-9999): none, not stale ones.
    Phones("##mama##");
    Parametric(4);
    g_HTStargetVar.nPhone = HTS_TARGET_OVERFLOW;
    Build();
    EXPECT_EQ(MCData[1].dur[0] + MCData[1].dur[1] + MCData[1].pit[0], 0);
}

TEST_F(UsTargets, VoiceActorsReadTheirOwnPositionRows) {
    // Phone 3 ("a", index 23, strength 0) after phone 2 ("m", strength 0): its row entry
    // is 30 x 22 + 3 x 0 + 0 for voice actor 0 and 40 x 22 + 4 x 0 + 0 for the others. A
    // split at 0 gives it no part before the split point.
    struct Case {
        int actor;
        std::array<int8_t, 39 * 30>* va1;
        std::array<int8_t, 39 * 40>* va2;
        int entry;
    } cases[] = {{0, &US_lrDur_Pos_VA1, nullptr, 30 * 22}, {1, nullptr, &US_lrDur_Pos_VA2, 40 * 22}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.actor);
        g_nTTS_VoiceActor = c.actor;
        int8_t& pos = c.va1 ? (*c.va1)[c.entry] : (*c.va2)[c.entry];
        pos = 0;
        Phones("##mama##");
        Parametric(4);
        Build();
        EXPECT_EQ(MCData[1].dur[1], 0);   // "m" "a": the part of "a" before its split
        EXPECT_EQ(MCData[2].dur[0], 29);  // "a" "m": all of "a" after it
        EXPECT_EQ(MCData[0].dur[1], 14);  // "m" keeps its middle
        pos = 40;
        Finish();
    }
}

TEST_F(UsTargets, SubstituteAndMissingClasses) {
    // Pairs the built voice lacks: one whose substitute it has, one whose it has not.
    std::string mended, missing;
    const char* sym = qz_sym_US;
    for (int a = 1; a < 40 && (mended.empty() || missing.empty()); ++a)
        for (int b = 1; b < 40; ++b) {
            if (HasClass(sym[a], sym[b])) continue;
            uint8_t l = 0, r = 0;
            ProcessMissingPhone_US(sym[a], sym[b], &l, &r);
            std::string& slot = HasClass(static_cast<char>(l), static_cast<char>(r)) ? mended : missing;
            if (slot.empty()) slot = {sym[a], sym[b]};
        }
    ASSERT_EQ(mended.size(), 2u);
    ASSERT_EQ(missing.size(), 2u);
    Phones("##" + mended + "a" + missing + "a##");
    Parametric(7);
    Build();
    const std::vector<std::string> pairs = Pairs();
    for (int t = 0; t < g_nUnitCount; ++t) {
        const DiphoneTarget& r = MCData[t];
        if (pairs[t] == mended) {
            uint8_t l = 0, rr = 0;
            ProcessMissingPhone_US(r.left, r.right, &l, &rr);
            EXPECT_EQ(r.count, ch_tbl[40 * ptbl_US[l] + ptbl_US[rr]]);
            EXPECT_EQ(r.cand[0], 0);
        } else if (pairs[t] == missing) {
            EXPECT_EQ(r.count, 1);
            EXPECT_EQ(r.cand[0], TOT_DIP_NUM);
        }
    }
    EXPECT_NE(std::find(pairs.begin(), pairs.end(), mended), pairs.end());
    EXPECT_NE(std::find(pairs.begin(), pairs.end(), missing), pairs.end());
    Finish();
    EXPECT_EQ(g_pruned, g_nUnitCount);
}

TEST_F(UsTargets, PhonesPastTheWorkArraysMakeNoTargets) {
    std::string codes = "##";
    while (codes.size() < 998) codes += "ma";
    Phones(codes + "##");
    Parametric(300);
    Build();
    EXPECT_LE(g_nUnitCount, kMaxTargets);
    EXPECT_GT(g_nUnitCount, 250);
    Finish();
}

}  // namespace
}  // namespace nven::unitsel

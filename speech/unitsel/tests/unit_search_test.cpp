// The unit search against an exhaustive search over every unit sequence of random phrases
// (up to 5 targets of up to 4 candidates, random target costs, spectral classes and
// pitches), ties resolved towards the lower candidate index from the last target back;
// and the selected-unit list: pseudo-units, pitch bytes, capped costs, phrases without
// targets and unit offsets that cannot be read. Pruning is a double that hands out the
// phrase's own target costs.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "diphone_targets.h"
#include "phone_tables.h"
#include "speech/tts_services.h"
#include "target_cost.h"
#include "unit_search.h"
#include "unit_voice_fixture.h"

namespace {
std::vector<std::vector<int16_t>> g_costs;  // target costs per target, in candidate order
}

extern "C" void __wrap_PruningCandidate_TargetCost_US(int t) {
    for (size_t j = 0; j < g_costs[static_cast<size_t>(t)].size(); ++j) pDistT[j] = g_costs[static_cast<size_t>(t)][j];
}

namespace nven::unitsel {
namespace {

using testvoice::Record;
using testvoice::Unit;

constexpr int kUnits = 12;

class UnitSearch : public testvoice::VoiceFixture {
protected:
    void TearDown() override {
        MCData = nullptr;
        nVen_TTS_fclose(&g_iorec_SDICT);
        VoiceFixture::TearDown();
    }
    // A voice of random units, every unit at byte 100 x u of the waveform file.
    void RandomVoice(std::mt19937& rng) {
        UnitVoiceSpec v;
        const int periods[] = {0, 19, 20, 60, 90, 127, 128};
        for (int u = 0; u < kUnits; ++u) {
            UnitRecord r = Record();
            r.start_class = static_cast<uint8_t>(rng() % 6), r.end_class = static_cast<uint8_t>(rng() % 6);
            r.start_period = static_cast<uint8_t>(periods[rng() % 7]);
            r.end_period = static_cast<uint8_t>(periods[rng() % 7]);
            v.units.push_back(Unit('a', 'n', r));
        }
        v.cep.resize(8128);
        for (auto& b : v.cep) b = static_cast<uint8_t>(rng() % 40);
        cep_ = v.cep;
        ASSERT_EQ(Load(v), 1);
        OpenOffsets(kUnits + 1);
    }
    void OpenOffsets(int entries) {
        testsupport::Bytes b;
        for (int u = 0; u < entries; ++u)
            for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>((100 * u) >> (8 * k)));
        const std::string path = dir_.Path("units_dic.dat");
        ASSERT_TRUE(testsupport::WriteFile(path, b));
        nVen_TTS_fclose(&g_iorec_SDICT);
        ASSERT_EQ(nVen_TTS_fopen(&g_iorec_SDICT, path.c_str(), "rb"), 1);
    }
    void Run() {
        MCData = targets_.data();
        g_nUnitCount = static_cast<int32_t>(targets_.size());
        g_CurUnitCount = 0;
        fr_gUnitSelectionStep = 0;
        UnitSelection_WeightedViterbi_US();
        EXPECT_EQ(fr_gUnitSelectionStep, 1);
    }

    // The join cost as written, for the exhaustive search.
    int Join(const DiphoneTarget& r, int prev_unit, int unit, int m, int nt) const {
        int j0 = 0;
        if (nt != 1 && m != 1) {
            const UnitRecord& a = pUData[prev_unit];
            const UnitRecord& b = pUData[unit];
            const int ca = a.end_class, cb = b.start_class;
            const int d = ca == cb ? 0 : cep_[static_cast<size_t>(PairIndex(ca, cb))];
            if (r.voiced[0] == 1) {
                const int p1 = a.end_period, p2 = b.start_period;
                const bool in = p1 >= 20 && p1 <= 127 && p2 >= 20 && p2 <= 127;
                j0 = 3 * d / 2 + (in ? 30 * (2205 / std::min(p1, p2) - 2205 / std::max(p1, p2)) : 300);
            } else {
                j0 = d;
            }
        }
        const bool vowel = r.left == 'a';  // join class 3
        return r.right == '#' && vowel && unit == prev_unit + 1 ? j0 : j0 + 3;
    }
    std::vector<int> Exhaustive() const {
        const int n = static_cast<int>(targets_.size());
        std::vector<int> q(static_cast<size_t>(n), 0), best;
        long best_cost = 0;
        for (;;) {
            long cost = 2L * g_costs[0][static_cast<size_t>(q[0])];
            for (int t = 1; t < n; ++t)
                cost += g_costs[static_cast<size_t>(t)][static_cast<size_t>(q[t])] +
                        Join(targets_[t], targets_[t - 1].cand[q[t - 1]], targets_[t].cand[q[t]], targets_[t - 1].count,
                             targets_[t].count);
            auto later_is_lower = [&]() {
                for (int t = n - 1; t >= 0; --t)
                    if (q[t] != best[t]) return q[t] < best[t];
                return false;
            };
            if (best.empty() || cost < best_cost || (cost == best_cost && later_is_lower())) best = q, best_cost = cost;
            int t = 0;
            while (t < n && ++q[t] == targets_[t].count) q[t++] = 0;
            if (t == n) return best;
        }
    }

    std::vector<DiphoneTarget> targets_;
    std::vector<uint8_t> cep_;
    testsupport::ScratchDir dir_;
};

TEST_F(UnitSearch, ChoosesWhatAnExhaustiveSearchChooses) {
    std::mt19937 rng(2024);
    RandomVoice(rng);
    for (int round = 0; round < 400; ++round) {
        const int n = 1 + static_cast<int>(rng() % 5);
        targets_.assign(static_cast<size_t>(n), DiphoneTarget{});
        g_costs.assign(static_cast<size_t>(n), {});
        for (int t = 0; t < n; ++t) {
            DiphoneTarget& r = targets_[static_cast<size_t>(t)];
            r.left = rng() % 2 ? 'a' : 'k';
            r.right = rng() % 3 ? 'n' : '#';
            r.voiced[0] = static_cast<uint8_t>(rng() % 2);
            r.count = 1 + static_cast<int>(rng() % 4);
            // Neighbouring unit numbers are likely, so the continuation rule comes up.
            const int base = static_cast<int>(rng() % (kUnits - 4));
            for (int j = 0; j < r.count; ++j) r.cand[j] = base + static_cast<int>(rng() % 4);
            if (r.count == 1 && rng() % 4 == 0) r.cand[0] = TOT_DIP_NUM + static_cast<int>(rng() % 2);
            for (int j = 0; j < r.count; ++j) g_costs[static_cast<size_t>(t)].push_back(static_cast<int16_t>(rng() % 6));
        }
        Run();
        const std::vector<int> want = Exhaustive();
        for (int t = 0; t < n; ++t) {
            ASSERT_EQ(q_seq[t], want[static_cast<size_t>(t)]) << "round " << round << " target " << t;
            const int u = targets_[static_cast<size_t>(t)].cand[want[static_cast<size_t>(t)]];
            const int offset = u < kUnits ? 100 * u : u == kUnits ? -1 : -2;
            ASSERT_EQ(pSData[t].offset, offset);
            if (u < kUnits) {
                EXPECT_EQ(pSData[t].length, 100);
            }
        }
    }
}

TEST_F(UnitSearch, ListedPitchLengthsAndPseudoUnits) {
    UnitVoiceSpec v;
    UnitRecord short_unit = Record(), long_unit = Record();
    short_unit.left_len = 80, short_unit.right_len = 80;
    long_unit.left_len = 81, long_unit.right_len = 80;
    UnitRecord pitched = Record();
    pitched.start_period = 90, pitched.end_period = 95;
    v.units = {Unit('a', 'n', short_unit), Unit('a', 'n', long_unit), Unit('a', 'n', pitched)};
    v.pause.left_len = 4410;
    ASSERT_EQ(Load(v), 1);
    OpenOffsets(4);
    targets_.assign(4, DiphoneTarget{});
    g_costs.assign(4, {0});
    for (int t = 0; t < 3; ++t) targets_[t].count = 1, targets_[t].cand[0] = t;
    targets_[3].count = 1, targets_[3].cand[0] = TOT_DIP_NUM + 1;
    Run();
    EXPECT_EQ(pSData[0].start_pitch, 36);  // no pitch at the start: 36
    EXPECT_EQ(pSData[0].end_pitch, 0);     // 160 samples or fewer keep 0 at the end
    EXPECT_EQ(pSData[1].end_pitch, 36);
    EXPECT_EQ(pSData[2].start_pitch, 90);
    EXPECT_EQ(pSData[2].end_pitch, 95);
    EXPECT_EQ(pSData[2].offset, 200);
    EXPECT_EQ(pSData[3].offset, -2);
    EXPECT_EQ(pSData[3].left_len, 4410);
    EXPECT_EQ(pSData[3].start_pitch, 0);
    // The offset file ends before the last unit's end: that unit is a missing one.
    OpenOffsets(3);
    Run();
    EXPECT_EQ(pSData[1].offset, 100);
    EXPECT_EQ(pSData[2].offset, -1);
}

TEST_F(UnitSearch, CostsAreCappedAndEmptyPhrasesSelectNothing) {
    UnitVoiceSpec v;
    for (int u = 0; u < 4; ++u) v.units.push_back(Unit('a', 'n'));
    ASSERT_EQ(Load(v), 1);
    OpenOffsets(5);
    targets_.assign(5, DiphoneTarget{});
    g_costs.assign(5, {});
    for (auto& r : targets_) {
        r.count = 2, r.cand[0] = 1, r.cand[1] = 2;
    }
    for (auto& c : g_costs) c = {20000, 20000};
    Run();
    const int16_t* last = pDelta[4 % 2];
    EXPECT_EQ(last[0], kPathCap);  // never wrapped into a negative number
    EXPECT_EQ(last[1], kPathCap);
    for (int t = 0; t < 5; ++t) EXPECT_EQ(q_seq[t], 0);
    // A phrase without targets: nothing is searched or listed, and the step goes on.
    pSData[0].offset = 12345;
    targets_.clear();
    targets_.reserve(1);
    MCData = targets_.data();
    g_nUnitCount = 0;
    g_CurUnitCount = 0;
    fr_gUnitSelectionStep = 0;
    UnitSelection_WeightedViterbi_US();
    EXPECT_EQ(fr_gUnitSelectionStep, 1);
    EXPECT_EQ(pSData[0].offset, 12345);
}

}  // namespace
}  // namespace nven::unitsel

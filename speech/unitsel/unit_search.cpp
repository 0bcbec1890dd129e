// The weighted Viterbi unit search of each language: prunes each target just before it is
// used, joins every candidate to the previous target's candidates in ascending path cost
// with an early skip once none of the rest can win, traces back and lists the selected
// units with their offsets from the unit offset file. Fed by the unit-selection step,
// feeds waveform assembly.
#include "unit_search.h"

#include <algorithm>
#include <cstdint>

#include "cost_sort.h"
#include "phone_tables.h"
#include "speech/nven.h"
#include "speech/tts_file.h"
#include "speech/tts_state.h"
#include "target_cost.h"
#include "unit_voice.h"

extern "C" {

nven::unitsel::SelectedUnit pSData[nven::unitsel::kMaxTargets];
uint8_t q_seq[nven::unitsel::kMaxTargets];
int16_t pDelta[2][nven::unitsel::kMaxCandidates];
int16_t pDist[nven::unitsel::kMaxCandidates];
uint8_t sidxpDelta[nven::unitsel::kMaxCandidates];
int16_t spDelta[nven::unitsel::kMaxCandidates];

}  // extern "C"

namespace nven::unitsel {
namespace {

struct Searcher {
    int language;
    void (*prune)(int);
    bool korean;
};

// The per-voice weights of the join cost.
struct Weights {
    int first_factor;  // the first target's costs are this times its target cost
    int class_factor;  // spectral distances count this many times
    int pitch_weight;
    int pitch_lo, pitch_hi;  // the pitch term needs both periods in this range
    bool scale_pitch;        // listed pitch bytes are 8/11 of the stored ones
};

Weights WeightsOf(const Searcher& s) {
    if (s.korean) {
        const bool narrow = nVen_GetTTS_DBSmplRate() != TTS_RATE_22K;
        return {narrow ? 1 : 3, narrow ? 2 : 1, narrow ? 25 : 20, min_pitch_d, max_pitch_d, narrow};
    }
    const int weight = s.language == TTS_LANG_US_ENGLISH && g_nTTS_VoiceActor != 0 ? 20 : 30;
    return {2, 1, weight, 20, 127, false};
}

int ClassDistance(int a, int b) { return a == b ? 0 : cep_tbl[PairIndex(a, b)]; }

int16_t Capped(int32_t v) { return static_cast<int16_t>(std::min<int32_t>(v, kPathCap)); }

// Join of previous unit p to unit u for target r, without the fixed penalty.
int JoinCost(const Weights& w, const DiphoneTarget& r, int p, int u) {
    const UnitRecord& a = pUData[p];
    const UnitRecord& b = pUData[u];
    const int d = w.class_factor * ClassDistance(a.end_class, b.start_class);
    if (r.voiced[0] != 1) return d;
    const int base = 3 * d / 2;
    const int p1 = a.end_period, p2 = b.start_period;
    if (p1 < w.pitch_lo || p1 > w.pitch_hi || p2 < w.pitch_lo || p2 > w.pitch_hi) return base + 300;
    return base + w.pitch_weight * (2205 / std::min(p1, p2) - 2205 / std::max(p1, p2));
}

// The unit offset file's entry of unit u; false on a short read.
bool OffsetOf(int32_t u, int32_t* offset) {
    return nVen_TTS_fseek_fread(&g_iorec_SDICT, 4L * u, SEEK_SET, offset, 4, 1) == 1;
}

void List(const Weights& w, int n) {
    auto listed = [&](int v) { return w.scale_pitch ? 8 * v / 11 : v; };
    for (int i = 0; i < n; ++i) {
        const int32_t u = MCData[i].cand[q_seq[i]];
        const UnitRecord& rec = pUData[u];
        SelectedUnit& e = pSData[i];
        e = SelectedUnit{};
        e.left_len = rec.left_len, e.right_len = rec.right_len;
        if (u >= TOT_DIP_NUM) {
            e.offset = u == TOT_DIP_NUM ? -1 : -2;
            continue;
        }
        int start = listed(rec.start_period), end = listed(rec.end_period);
        if (start == 0) start = 36;
        if (end == 0 && rec.left_len + rec.right_len > 160) end = 36;
        e.start_pitch = static_cast<uint8_t>(start), e.end_pitch = static_cast<uint8_t>(end);
        int32_t offset = 0, next = 0;
        // A unit whose offsets cannot be read, or whose offsets give no length a unit can
        // have (a damaged offset file), is a missing one, never stale or wrapped offsets.
        const int64_t length = OffsetOf(u, &offset) && OffsetOf(u + 1, &next)
                                   ? static_cast<int64_t>(next) - offset : -1;
        if (offset < 0 || length < 0 || length > INT32_MAX) {
            e = SelectedUnit{-1, 0, rec.left_len, rec.right_len, 0, 0};
            continue;
        }
        e.offset = offset;
        e.length = static_cast<int32_t>(length);
    }
}

// Candidates of a target as the search may use them: pruning leaves 1..128.
int Candidates(const DiphoneTarget& r) { return std::clamp(r.count, 1, kMaxCandidates); }

// Prunes target t; a class without units leaves no candidate, and the target is then a
// missing one rather than unit 0.
void Prune(const Searcher& s, int t) {
    s.prune(t);
    DiphoneTarget& r = MCData[t];
    if (r.count < 1) {
        r.count = 1;
        r.cand[0] = TOT_DIP_NUM;
        pDistT[0] = 0;
    }
}

void Search(const Searcher& s) {
    const int n = std::min<int>(g_nUnitCount, kMaxTargets);
    // A phrase without targets selects nothing: the sentence ends with its closing silence.
    if (!MCData || !pUData || n <= 0 || g_CurUnitCount > n) {
        fr_gUnitSelectionStep = 1;
        return;
    }
    const Weights w = WeightsOf(s);
    const PhoneTables& tab = *TablesOf(s.language);
    if (g_CurUnitCount == 0) {
        Prune(s, 0);
        const int m = Candidates(MCData[0]);
        for (int j = 0; j < m; ++j) {
            pDelta[0][j] = Capped(w.first_factor * pDistT[j]);
            sidxpDelta[j] = static_cast<uint8_t>(j);
            spDelta[j] = pDelta[0][j];
        }
        g_CurUnitCount = 1;
    }
    for (int t = g_CurUnitCount; t < n; ++t) {
        Prune(s, t);
        DiphoneTarget& r = MCData[t];
        const DiphoneTarget& prev = MCData[t - 1];
        const int nt = Candidates(r), m = Candidates(prev);
        const int16_t* a_prev = pDelta[(t - 1) % 2];
        int16_t* a_cur = pDelta[t % 2];
        const bool continues = r.right == '#' && PhoneTables::Digit(tab.join, tab.Index(r.left)) == '3';
        for (int j = 0; j < nt; ++j) {
            int bound = 10000;
            bool skip = false;
            const int best = a_prev[sidxpDelta[0]];
            for (int k = 0; k < m; ++k) {
                const int c = sidxpDelta[k];
                int j0 = 0;
                if (nt != 1 && m != 1 && !skip) j0 = JoinCost(w, r, prev.cand[c], r.cand[j]);
                int join = j0 + 3;
                if (continues && r.cand[j] == prev.cand[c] + 1) join = j0;
                if (!skip) {
                    bound = std::min(bound, a_prev[c] + join - best);
                    if (k + 1 < m) {
                        const int next = a_prev[sidxpDelta[k + 1]];
                        if (bound < next - best) skip = a_prev[c] < next;
                    }
                }
                pDist[c] = Capped(static_cast<int32_t>(pDistT[j]) + join + a_prev[c]);
            }
            const int back = arg_min(0, m, pDist);
            r.back[j] = static_cast<uint8_t>(back);
            a_cur[j] = pDist[back];
        }
        for (int j = 0; j < nt; ++j) spDelta[j] = a_cur[j], sidxpDelta[j] = static_cast<uint8_t>(j);
        quick_sort2(nt);
    }
    g_CurUnitCount = n;
    q_seq[n - 1] = static_cast<uint8_t>(arg_min(0, Candidates(MCData[n - 1]), pDelta[(n - 1) % 2]));
    for (int i = n - 1; i >= 1; --i) q_seq[i - 1] = MCData[i].back[q_seq[i]];
    List(w, n);
    fr_gUnitSelectionStep = 1;
}

const Searcher kUS{TTS_LANG_US_ENGLISH, PruningCandidate_TargetCost_US, false};
const Searcher kUK{TTS_LANG_UK_ENGLISH, PruningCandidate_TargetCost_UK, false};
const Searcher kSPN{TTS_LANG_SPANISH, PruningCandidate_TargetCost_SPN, false};
const Searcher kMEX{TTS_LANG_MEXICAN_SPANISH, PruningCandidate_TargetCost_MEX, false};
const Searcher kFR{TTS_LANG_FRENCH, PruningCandidate_TargetCost_FR, false};
const Searcher kGER{TTS_LANG_GERMAN, PruningCandidate_TargetCost_GER, false};
const Searcher kITA{TTS_LANG_ITALIAN, PruningCandidate_TargetCost_ITA, false};
const Searcher kPOR{TTS_LANG_PORTUGUESE, PruningCandidate_TargetCost_POR, false};
const Searcher kBRA{TTS_LANG_BRAZILIAN_PORTUGUESE, PruningCandidate_TargetCost_BRA, false};
const Searcher kRUS{TTS_LANG_RUSSIAN, PruningCandidate_TargetCost_RUS, false};
const Searcher kKOR{TTS_LANG_KOREAN, PruningCandidate_TargetCost_KOR, true};

}  // namespace
}  // namespace nven::unitsel

extern "C" {

int arg_min(int first, int end, const int16_t* values) {
    int best = first;
    for (int i = first + 1; i < end; ++i)
        if (values[i] < values[best]) best = i;
    return best;
}

int quick_sort2(int n) {
    if (n >= 2) quick2(spDelta, sidxpDelta, 0, std::min(n, nven::unitsel::kMaxCandidates) - 1);
    return 1;
}

void quick2(int16_t* values, uint8_t* indices, int low, int high) { nven::unitsel::CostSort(values, indices, low, high); }

int UnitSelection_WeightedViterbi_US(void) { return nven::unitsel::Search(nven::unitsel::kUS), 0; }
int UnitSelection_WeightedViterbi_UK(void) { return nven::unitsel::Search(nven::unitsel::kUK), 0; }
int UnitSelection_WeightedViterbi_SPN(void) { return nven::unitsel::Search(nven::unitsel::kSPN), 0; }
int UnitSelection_WeightedViterbi_MEX(void) { return nven::unitsel::Search(nven::unitsel::kMEX), 0; }
int UnitSelection_WeightedViterbi_FR(void) { return nven::unitsel::Search(nven::unitsel::kFR), 0; }
int UnitSelection_WeightedViterbi_GER(void) { return nven::unitsel::Search(nven::unitsel::kGER), 0; }
int UnitSelection_WeightedViterbi_ITA(void) { return nven::unitsel::Search(nven::unitsel::kITA), 0; }
int UnitSelection_WeightedViterbi_POR(void) { return nven::unitsel::Search(nven::unitsel::kPOR), 0; }
int UnitSelection_WeightedViterbi_BRA(void) { return nven::unitsel::Search(nven::unitsel::kBRA), 0; }
int UnitSelection_WeightedViterbi_RUS(void) { return nven::unitsel::Search(nven::unitsel::kRUS), 0; }
int UnitSelection_WeightedViterbi_KOR(void) { return nven::unitsel::Search(nven::unitsel::kKOR), 0; }

}  // extern "C"

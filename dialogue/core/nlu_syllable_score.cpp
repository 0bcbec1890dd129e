// Syllable similarity of two short texts by a banded alignment: the classifiers' and
// the language packs' fuzzy match of a word against a stored one. Compiled into every
// build of the core, since the Korean entity search scores with it too.
#include <dialogue/nlu_classify.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kCellMax = SYLLABLE_UNITS_MAX;
constexpr int kBand = 6;            // predecessors a cell looks back at
constexpr int kEarlyStopScore = 10;

// Shared by all calls; an alignment keeps nothing in them between calls.
int32_t g_cost[kCellMax][kCellMax];
// For unit i of the first text aligned with unit j of the second, the column chosen in row i - 1.
// Row 0 has no predecessor and is never filled.
int32_t g_back[kCellMax][kCellMax];

// Packs two bytes into the low half and '_' into the upper two, so 'a' with '_' becomes
// 0x5F5F5F61. No unit can be 0, which leaves 0 free as the terminator.
uint32_t Unit(unsigned char b0, unsigned char b1) {
    return static_cast<uint32_t>(b0) | static_cast<uint32_t>(b1) << 8 | static_cast<uint32_t>('_') << 16 |
           static_cast<uint32_t>('_') << 24;
}

int Mismatch(uint32_t a, uint32_t b) { return a == b ? 0 : 10; }

}  // namespace

// Gives 0, 5, 10 or 15: a differing unit weighs 10, a differing successor 5. The previous units
// are passed but not used.
int TargetDist(uint32_t, uint32_t, uint32_t a, uint32_t b, uint32_t next_a, uint32_t next_b) {
    return (a != b ? 10 : 0) + (next_a != next_b ? 5 : 0);
}

// Each ASCII character is one unit and other bytes are paired without decoding; spaces are
// dropped, so "ab c" gives three units. The closing 0 is required because the alignment reads one
// unit past the last.
int make_nlp_syllable_data(const char* text, SyllableData* units) {
    int n = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    while (*p != '\0' && n < SYLLABLE_UNITS_MAX - 1) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        if (*p < 0x80) {
            units->unit[n++] = Unit(*p, '_');
            ++p;
        } else {
            // A lead byte at the very end pairs with nothing rather than with the NUL.
            const unsigned char second = p[1];
            units->unit[n++] = Unit(p[0], second != '\0' ? second : '_');
            p += second != '\0' ? 2 : 1;
        }
    }
    units->unit[n] = 0;
    units->count = n;
    return n;
}

int Get_Syllbable_Score(const SyllableData* a, const SyllableData* b) {
    const int n = a->count, m = b->count;
    if (n <= 0 || m <= 0 || n >= kCellMax || m >= kCellMax) return 0;
    const uint32_t* A = a->unit;
    const uint32_t* B = b->unit;

    for (int j = 0; j < m; ++j) g_cost[0][j] = TargetDist(0, 0, A[0], B[j], A[1], B[j + 1]);
    for (int i = 1; i < n; ++i) {
        int32_t row_min = INT32_MAX;
        for (int j = 0; j < m; ++j) {
            int32_t best = 100000;
            int chosen = j;
            for (int k = j; k >= 0 && k > j - kBand; --k) {
                // Staying on the same column costs 4, moving to the next one nothing, and each
                // column skipped 4 more: from j - 3 to j is 8.
                const int penalty = k == j ? 4 : 4 * (j - 1 - k);
                const int32_t value = g_cost[i - 1][k] + penalty;
                // The strict comparison lets the nearest column win a tie.
                if (value < best) {
                    best = value;
                    chosen = k;
                }
            }
            g_back[i][j] = chosen;
            g_cost[i][j] = TargetDist(A[i - 1], j > 0 ? B[j - 1] : 0, A[i], B[j], A[i + 1], B[j + 1]) + best;
            if (g_cost[i][j] < row_min) row_min = g_cost[i][j];
        }
        // Gives up halfway on a poor match: with n = 10 this is tested at i = 6 and stops when the
        // best cell exceeds 70. Texts under 8 units never stop early.
        if (i == n / 2 + 1 && i > 4 && row_min > (i + 1) * 10) return kEarlyStopScore;
    }

    int partner[kCellMax + 1];
    int last = 0;
    for (int j = 1; j < m; ++j) {
        if (g_cost[n - 1][j] < g_cost[n - 1][last]) last = j;
    }
    partner[n - 1] = last;
    for (int r = n - 1; r > 0; --r) partner[r - 1] = g_back[r][partner[r]];
    // A virtual partner past the end makes unmatched trailing units count as insertions: a last
    // partner of m - 3 adds 20.
    partner[n] = m;

    int insertions = 10 * partner[0];
    int deletions = 0;
    int substitutions = Mismatch(A[0], B[partner[0]]);
    for (int r = 1; r <= n; ++r) {
        if (partner[r] >= partner[r - 1] + 2) insertions += 10 * (partner[r] - partner[r - 1] - 1);
        if (partner[r] == partner[r - 1]) {
            deletions += 10;
            // While still on column 0, all units so far share one partner, so their smallest
            // mismatch replaces the sum: one match among them makes it 0.
            if (partner[r] == 0) {
                int smallest = 10;
                for (int s = 0; s <= r; ++s) smallest = std::min(smallest, Mismatch(A[s], B[partner[s]]));
                substitutions = smallest;
            }
        } else {
            substitutions += Mismatch(A[r], B[partner[r]]);
        }
    }
    // Ten points per unit of the mean length: two 4-unit texts give 40, so one substitution costs
    // 25 and scores 75.
    const int norm = (n + m) * 10 / 2;
    const int score = 100 - (substitutions + deletions + insertions) * 100 / norm;
    return score < 0 ? 0 : score > 100 ? 100 : score;
}

int NLP_Get_Syllable_Score(const char* a, const char* b) {
    if (!a || !b || a[0] == '\0' || b[0] == '\0') return 0;
    // Measured in bytes; a text never has more units than bytes, so both fit the tables.
    if (strlen(a) >= SYLLABLE_UNITS_MAX || strlen(b) >= SYLLABLE_UNITS_MAX) return 0;
    SyllableData ua, ub;
    make_nlp_syllable_data(a, &ua);
    make_nlp_syllable_data(b, &ub);
    return Get_Syllbable_Score(&ua, &ub);
}

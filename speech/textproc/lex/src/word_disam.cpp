// Word segmentation of the older library version: cuts up to three lexicon words off the
// start of a run of Chinese characters in every possible way and keeps the cut that covers
// most characters with the fewest, most even words. The normaliser joins the run's first
// tokens by the length of the best cut's first word.
#include <mvtp/lexmgr.h>

#if MVTP_OLDER_VERSION

#include <mvtp/strutil.h>

namespace {

constexpr int kDepth = 3;     // word positions in a candidate
constexpr int kLongest = 10;  // characters in a word

struct Score {
    int coverage;
    float mean;
    float spread;
};

Score Scored(const int32_t *lengths, int n) {
    Score s{0, 0.0f, 0.0f};
    if (n <= 0) return s;
    int squares = 0;
    for (int i = 0; i < n; ++i) {
        s.coverage += 100 * lengths[i];
        squares += 100 * lengths[i] * 100 * lengths[i];
    }
    s.mean = static_cast<float>(s.coverage) / static_cast<float>(n);
    if (n > 1)
        s.spread = (static_cast<float>(squares) - static_cast<float>(s.coverage) * static_cast<float>(s.coverage) / n) /
                   static_cast<float>(n - 1);
    return s;
}

bool Wins(const int32_t *cand, int n, const int32_t *best, int m) {
    Score c = Scored(cand, n), b = Scored(best, m);
    if (c.coverage != b.coverage) return c.coverage > b.coverage;
    if (c.mean != b.mean) return c.mean > b.mean;
    if (n > 1 && m > 1 && c.spread != b.spread) return c.spread < b.spread;
    return n > 0 && (m == 0 || cand[0] > best[0]);
}

}  // namespace

void MVTP_word_disam_score(const int32_t *cand, int32_t *best, int count, int *best_count) {
    if (!cand || !best || !best_count || count <= 0 || count > kDepth) return;
    if (!Wins(cand, count, best, *best_count)) return;
    for (int i = 0; i < count; ++i) best[i] = cand[i];
    *best_count = count;
}

void MVTP_word_disam_search(MVTP_lexmgr *m, MVTP_complkp_lkp *state, const char *text, MVTP_array *words,
                            int32_t *cand, int32_t *best, int depth, int *best_count) {
    if (depth >= kDepth) {
        MVTP_word_disam_score(cand, best, kDepth, best_count);
        return;
    }
    bool found = false;
    int bytes = 0;
    for (int k = 1; k <= kLongest && text[bytes] != '\0'; ++k) {
        MVTP_u8_inc(text, &bytes);
        cand[depth] = k;
        MVTP_dystrarray_replace(words, depth, text, bytes);
        int len = 0;
        if (MVTP_lexmgr_lookup(m, MVTP_dystrarray_idx(words, depth), nullptr, nullptr, state, &len)) {
            found = true;
            MVTP_word_disam_search(m, state, text + bytes, words, cand, best, depth + 1, best_count);
        }
    }
    if (!found && depth >= 1) MVTP_word_disam_score(cand, best, depth, best_count);
}

int MVTP_lexmgr_word_disam_n(MVTP_lexmgr *m, MVTP_complkp_lkp *state, const char *text, MVTP_array *words,
                             int32_t *cand, int32_t *best) {
    if (!m || !state || !text || !words || !cand || !best || MVTP_dystrarray_sz(words) < kDepth) return 0;
    int count = 0;
    for (int i = 0; i < kDepth; ++i) best[i] = 0;
    MVTP_word_disam_search(m, state, text, words, cand, best, 0, &count);
    return count > 0 ? best[0] : 0;
}

#endif

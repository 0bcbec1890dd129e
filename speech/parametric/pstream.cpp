// Parameter generation (see pstream.h). Streams 0 and 2 hold one pdf row per state and
// build their equations from the state durations; stream 1 holds one row per voiced
// frame. Streams shorter than two frames are not generated: the band needs two rows.
#include "pstream.h"

#include <algorithm>

#include "fixed_point.h"

extern "C" {
int64_t mean;
}

namespace {

constexpr int kLf0 = 1;
constexpr int kMvf = 2;

int32_t Add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t Sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t Shl(int32_t v, int n) { return static_cast<int32_t>(static_cast<uint32_t>(v) << n); }
int32_t Q24(int32_t a, int32_t b) { return QProduct(a, b, 24); }

// The rows of frames t-1, t and t+1 (-1 where the frame lies outside the stream).
struct Rows {
    int prev, cur, next;
};

// One frame of the equations from the rows of its neighbours.
void Equations(HTS_PStream* pst, int t, const Rows& r, int m) {
    const int s = pst->static_length;
    const int T = pst->length;
    // The delta and delta-delta windows of the first and last frame reach past the
    // sentence. Weighed, they would hold the frame outside at zero and pull the edge
    // frames toward 0, which for the gain coefficient is full scale: a noise burst at the
    // start of every sentence. Those windows carry no weight. (The log F0 rows arrive with
    // them cleared already, with those that reach an unvoiced frame.)
    const bool per_state = pst->stream_index != kLf0;
    const auto outside = [&](int frame) { return per_state && (frame == 0 || frame == T - 1); };
    // Stream 2 keeps its right-hand side 2^8 smaller: its end frames shift each product
    // by 16, its other frames shift the finished sum.
    const bool mvf = pst->stream_index == kMvf;
    const bool edge = t == 0 || t == T - 1;
    const int shift = mvf && edge ? 16 : 8;
    auto P = [&](int32_t a, int32_t b) { return QProduct(a, b, shift); };

    // Column m of each window of a row, read once: u means, l inverse variances (the
    // window weights of a frame outside held at zero).
    const int32_t* uc = pst->mean[r.cur] + m;
    const int32_t* lc = pst->ivar[r.cur] + m;
    const int32_t l0 = lc[0];
    const int32_t l2 = outside(t) ? 0 : lc[2 * s];
    int32_t wum = P(l0, uc[0]);
    int32_t d0 = l0;
    wum = Add(wum, P(-Shl(l2, 1), uc[2 * s]));
    d0 = Add(d0, Shl(l2, 2));
    int32_t d1 = -Shl(l2, 1), d2 = 0;
    if (r.prev >= 0) {
        const int32_t* up = pst->mean[r.prev] + m;
        const int32_t* lp = pst->ivar[r.prev] + m;
        const bool out = outside(t - 1);
        const int32_t p1 = out ? 0 : lp[s], p2 = out ? 0 : lp[2 * s];
        wum = Add(wum, P(p1 >> 1, up[s]));
        wum = Add(wum, P(p2, up[2 * s]));
        d0 = Add(d0, Add(p1 >> 2, p2));
    }
    if (r.next >= 0) {
        const int32_t* un = pst->mean[r.next] + m;
        const int32_t* ln = pst->ivar[r.next] + m;
        const bool out = outside(t + 1);
        const int32_t n1 = out ? 0 : ln[s], n2 = out ? 0 : ln[2 * s];
        wum = Sub(wum, P(n1 >> 1, un[s]));
        wum = Add(wum, P(n2, un[2 * s]));
        d0 = Add(d0, Add(n1 >> 2, n2));
        d1 = Sub(d1, Shl(n2, 1));
        d2 = Sub(n2, n1 >> 2);
    }
    // A frame that no window weighs at all would meet a zero pivot and come out near 0,
    // which for the gain coefficient is full scale: such a frame takes its state's static
    // mean instead, through a unit weight (2^16) that yields the mean at every shift.
    if (d0 == 0) {
        constexpr int32_t kUnit = 1 << 16;
        d0 = kUnit;
        wum = Add(wum, P(kUnit, uc[0]));
    }
    if (mvf && !edge) wum >>= 8;
    if (t == T - 1) d1 = d2 = 0;  // the last row has no off-diagonals
    pst->wum[t] = wum;
    pst->wuw[t][0] = d0;
    pst->wuw[t][1] = d1;
    pst->wuw[t][2] = d2;
}

void Normalise(int32_t* row) {
    const int32_t p = row[0];
    if (p == 0) {
        row[1] = row[2] = 1;
        return;
    }
    row[1] = static_cast<int32_t>((static_cast<int64_t>(row[1]) << 24) / p);
    row[2] = static_cast<int32_t>((static_cast<int64_t>(row[2]) << 24) / p);
}

int32_t Quotient(const HTS_PStream* pst, int t) {
    const int32_t p = pst->wuw[t][0];
    if (p == 0) return 1;
    if (pst->stream_index == kLf0)
        return static_cast<int32_t>((static_cast<int64_t>(pst->g[t]) << 16) / p);
    const int32_t inv = static_cast<int32_t>((int64_t{1} << 24) / p);
    return static_cast<int32_t>((static_cast<int64_t>(inv) * pst->g[t]) >> 8);
}

}  // namespace

extern "C" {

void HTS_PStream_calc_wuw_and_wum(HTS_PStream* pst, int m) {
    const int T = pst->length;
    for (int t = 0; t < T; ++t) Equations(pst, t, Rows{t > 0 ? t - 1 : -1, t, t + 1 < T ? t + 1 : -1}, m);
}

void HTS_PStream_calc_wuw_and_wum_MGC(HTS_PStream* pst, const HTS_SStreamSet* sss, int m) {
    const int T = pst->length;
    int state = 0, start = 0;  // state of frame t and its first frame
    auto end_of = [&](int s, int first) { return first + sss->duration[s]; };
    while (state < sss->total_state && sss->duration[state] <= 0) ++state;
    int prev_state = -1;
    for (int t = 0; t < T && state < sss->total_state; ++t) {
        if (t >= end_of(state, start)) {
            prev_state = state;
            start = end_of(state, start);
            ++state;
            while (state < sss->total_state && sss->duration[state] <= 0) ++state;
            if (state >= sss->total_state) break;
        }
        const int end = end_of(state, start);
        int next_state = state;
        if (t + 1 >= end) {
            next_state = state + 1;
            while (next_state < sss->total_state && sss->duration[next_state] <= 0) ++next_state;
            if (next_state >= sss->total_state) next_state = -1;
        }
        // Inside a state the equations repeat: a frame whose neighbours t-2 .. t+1 share
        // its state copies the frame before it; frame 2 cannot, since frame 1's equations
        // see the first frame's windows, which carry no weight.
        if (t - 2 >= start && t >= 3 && t + 1 < end && t + 1 < T - 1) {
            pst->wum[t] = pst->wum[t - 1];
            for (int k = 0; k < 3; ++k) pst->wuw[t][k] = pst->wuw[t - 1][k];
            continue;
        }
        Rows r{t == 0 ? -1 : (t > start ? state : prev_state), state, t + 1 < T ? next_state : -1};
        Equations(pst, t, r, m);
    }
}

void HTS_PStream_ldl_factorization(HTS_PStream* pst) {
    const int T = pst->length;
    int32_t** w = pst->wuw;
    int32_t* g = pst->g;
    const bool lf = pst->stream_index != kMvf;
    auto W = [&](int t) { return lf ? pst->wum[t] >> 8 : pst->wum[t]; };
    const int32_t p = w[0][0];
    Normalise(w[0]);
    g[0] = W(0);
    w[1][0] = Sub(w[1][0], Q24(Q24(p, w[0][1]), w[0][1]));
    w[1][1] = Sub(w[1][1], Q24(w[0][1], Q24(p, w[0][2])));
    Normalise(w[1]);
    g[1] = Sub(W(1), Q24(w[0][1], g[0]));
    for (int t = 2; t < T; ++t) {
        w[t][0] = Sub(w[t][0], Add(Q24(w[t - 1][1], Q24(w[t - 1][0], w[t - 1][1])),
                                   Q24(w[t - 2][2], Q24(w[t - 2][2], w[t - 2][0]))));
        w[t][1] = Sub(w[t][1], Q24(w[t - 1][1], Q24(w[t - 1][0], w[t - 1][2])));
        Normalise(w[t]);
        g[t] = Sub(Sub(W(t), Q24(w[t - 1][1], g[t - 1])), Q24(w[t - 2][2], g[t - 2]));
    }
}

void HTS_PStream_backward_substitution(HTS_PStream* pst, int m) {
    const int T = pst->length;
    int32_t** w = pst->wuw;
    int32_t** x = pst->par;
    mean = 0;
    x[T - 1][m] = Quotient(pst, T - 1);
    x[T - 2][m] = Sub(Quotient(pst, T - 2), Q24(w[T - 2][1], x[T - 1][m]));
    for (int t = T - 3; t >= 0; --t)
        x[t][m] = Sub(Sub(Quotient(pst, t), Q24(w[t][1], x[t + 1][m])), Q24(w[t][2], x[t + 2][m]));
    for (int t = 0; t < T; ++t) mean += x[t][m];
}

void HTS_PStream_conv_gv(HTS_PStream* pst, int m) {
    const int T = pst->length;
    if (T <= 0 || !pst->gv_buf || !pst->gv_mean) return;
    int32_t** x = pst->par;
    const int32_t a = static_cast<int32_t>(mean / T);
    // The squares are summed in 64 bits. In 32 bits a wide trajectory wraps (the band
    // voicing's does in every sentence, a coefficient swinging by +-7 does in seven
    // seconds), and the wrapped variance scales the trajectory by a meaningless factor.
    // Below 2^31 the sum is the same.
    int64_t sum = 0;
    for (int t = 0; t < T; ++t) {
        pst->gv_buf[t] = Sub(x[t][m], a);
        sum += QProduct(pst->gv_buf[t], pst->gv_buf[t], 16);
    }
    if (sum < 0) sum = -sum;
    const int32_t v = static_cast<int32_t>(std::min<int64_t>(sum / T, INT32_MAX));
    const int32_t r = v == 0 ? 1 : static_cast<int32_t>((static_cast<int64_t>(pst->gv_mean[m]) * 256) / v);
    const int32_t s = TTSMathsqrtFx(r);
    for (int t = 0; t < T; ++t) {
        const int32_t target = Add(QProduct(pst->gv_buf[t], s, 16), a);
        x[t][m] = Add(x[t][m], QProduct(pst->gv_weight, Sub(target, x[t][m]), 16));
    }
}

void HTS_PStream_mlpg(HTS_PStream* pst, const HTS_SStreamSet* sss, int m) {
    if (!pst || m < 0 || m >= pst->static_length) return;
    if (pst->length < 2) {
        // Too short for the band: nothing is generated, and a log F0 stream of fewer than
        // two voiced frames leaves the sentence unvoiced.
        if (pst->stream_index == kLf0 && pst->msd_flag && sss)
            for (int t = 0; t < sss->total_frame; ++t) pst->msd_flag[t] = 0;
        return;
    }
    if (pst->stream_index == kLf0)
        HTS_PStream_calc_wuw_and_wum(pst, m);
    else
        HTS_PStream_calc_wuw_and_wum_MGC(pst, sss, m);
    HTS_PStream_ldl_factorization(pst);
    HTS_PStream_backward_substitution(pst, m);
    if (pst->gv_buf) HTS_PStream_conv_gv(pst, m);
}

int HTS_PStreamSet_get_static_length(const HTS_PStreamSet* pss, int i) { return pss->pstream[i].static_length; }

int HTS_PStreamSet_get_msd_flag(const HTS_PStreamSet* pss, int i, int t) { return pss->pstream[i].msd_flag[t]; }

void HTS_PStreamSet_clear(HTS_PStreamSet* pss) {
    // The blocks belong to the model heap, which the next sentence resets.
    HTS_PStreamSet_initialize(pss);
}

}  // extern "C"

// Exposure programs: an exposure position EV = Av + Tv - Sv is split into aperture,
// time and sensitivity, by the ranges or by the lines of a program table, then clipped
// so that what one quantity cannot take moves to the next.
#include <camera3a/AlAe.h>

#include <algorithm>

namespace {

constexpr int32_t kOne = ALFIX_ONE;
constexpr int32_t kLog2Limit = 15 * kOne;

// lo is tested first, so a reversed range gives one of its ends instead of the undefined result of
// std::clamp.
int32_t Clip(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
int32_t Sat(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN + 1, INT32_MAX)); }

// 2^x in Q16 for exponents AlFixPow2 cannot take whole: the fraction through AlFixPow2,
// the whole steps as a shift, held inside [2^-16, 2^40].
int64_t Pow2W(int64_t x) {
    // The lower limit keeps the result at 1 or more, and the upper one at 2^56, so that a few
    // terms can be summed in 64 bits.
    x = std::clamp<int64_t>(x, -16 * kOne, 40 * kOne);
    // The shift floors, so the fraction is in [0, 1) for negative x too: x = -0.5 gives whole =
    // -1, and half of 2^0.5 is 0.707.
    int64_t whole = x >> 16;
    int64_t frac = AlFixPow2(static_cast<int32_t>(x - (whole << 16)));
    return whole >= 0 ? frac << whole : frac >> -whole;
}

// log2 of a positive Q16 value wider than 32 bits.
int32_t Log2W(int64_t v) {
    // Each halving takes 1 off the logarithm and k gives it back: 2^40, held as 2^56, is halved 27
    // times to 2^29, and 13 + 27 = 40.
    int k = 0;
    while (v >= (int64_t{1} << 30)) {
        v >>= 1;
        ++k;
    }
    return AlFixLog2(static_cast<int32_t>(v)) + k * kOne;
}

// log2 of a difference, at the limits when it is not positive.
int32_t Log2Diff(int64_t v, int32_t ifNotPositive) { return v <= 0 ? ifNotPositive : Log2W(v); }

const int32_t* Line(const int32_t* t, int k) {
    const int32_t* p = t + ALAE_PVP_HEADER;
    if (k >= 1) p += 2 * t[ALAE_PVP_N1];
    if (k >= 2) p += 5 * t[ALAE_PVP_N2];
    return p;
}

void ClipSv(const AlAeEvpc* e, AlAeExpVec* v) { v->lSv = Clip(v->lSv, e->tRng.lSvMin, e->tRng.lSvMax); }

// Must run after Av, Tv and Sv are settled, because AlAeEvpcGvMet reads them from v.
void GvFromState(const AlAeEvpc* e, AlAeExpVec* v, uint32_t set) {
    if (set == 1) {
        v->lGv = AlAeEvpcGvMet(e, v);
    } else {
        v->lGv = Clip(e->tMan.lGv, e->tRng.lGvMin, e->tRng.lGvMax);
    }
}

// Av first, then Tv, the rest as sensitivity above the given base.
void SolveAt(const AlAeEvpc* e, AlAeExpVec* v, int32_t ev, int32_t sv) {
    const AlAeExpRng& r = e->tRng;
    // Av + Tv = EV + Sv. Tv stays at its minimum until Av reaches its maximum: total 15 with Tv
    // from 6 and Av up to 8 gives Av = 8, Tv = 7.
    int32_t total = ev + sv;
    v->lAv = Clip(total - r.lTvMin, r.lAvMin, r.lAvMax);
    v->lTv = Clip(total - v->lAv, r.lTvMin, r.lTvMax);
}

// The three table lines: Av from EV, Tv from what remains, Sv and Gv from the rest.
void RunTable(AlAeEvpc* e, AlAeExpVec* v, int32_t ev) {
    const int32_t* t = e->plPvp;
    uint32_t n1 = static_cast<uint32_t>(t[ALAE_PVP_N1]), n2 = static_cast<uint32_t>(t[ALAE_PVP_N2]),
             n3 = static_cast<uint32_t>(t[ALAE_PVP_N3]);
    // The clipped x serves the Av lookup alone; the remainder is taken from the full ev, so an EV
    // beyond the table's range still reaches Tv and Sv.
    int32_t x = Clip(ev, t[ALAE_PVP_EV_MIN], t[ALAE_PVP_EV_MAX]);
    int32_t av = AlAeEvpcLine(Line(t, 0), n1, 2, 1, &e->aulIdx[0], x);
    v->lAv = Clip(av, t[ALAE_PVP_AV_MIN], t[ALAE_PVP_AV_MAX]);
    int32_t rest = AlAeEvpcQuant(ev - v->lAv);
    int32_t tv = AlAeEvpcLine(Line(t, 1), n2, 5, 2, &e->aulIdx[1], rest);
    v->lTv = Clip(tv, t[ALAE_PVP_TV_MIN], t[ALAE_PVP_TV_MAX]);
    rest = AlAeEvpcQuant(rest - v->lTv);
    // What is left is -Sv: a lower exposure position needs more sensitivity.
    int32_t sv = AlAeEvpcLine(Line(t, 2), n3, 4, 2, &e->aulIdx[2], rest);
    int32_t gv = AlAeEvpcLine(Line(t, 2), n3, 4, 3, &e->aulIdx[2], rest);
    v->lSv = Clip(sv, t[ALAE_PVP_SV_MIN], t[ALAE_PVP_SV_MAX]);
    // Measured from the clipped Sv, so a shortfall of the line itself counts too: rest = -9 with
    // Sv at 7 adds 2 to Gv.
    int32_t spill = -rest - v->lSv;  // sensitivity the Sv clip could not give
    v->lGv = Clip(gv + (spill > 0 ? spill : 0), t[ALAE_PVP_GV_MIN], t[ALAE_PVP_GV_MAX]);
}

bool MetOk(const AlAeEvpc* e) { return e->lMetValid != 0; }

}  // namespace

extern "C" {

int32_t AlAeEvpcQuant(int32_t ev) {
    // With a bit of 0xFF0 set the value is rounded up to even; otherwise the low four bits are
    // dropped: 0x10013 gives 0x10014, 0x10007 gives 0x10000.
    if (ev & 0xFF0) return (ev + 1) & ~1;
    return ev & ~0xF;
}

// Piecewise linear lookup over rising X values, flat beyond both ends. *index keeps the last
// segment, so a slowly moving x costs few steps; an index out of range is brought back.
int32_t AlAeEvpcLine(const int32_t* p, uint32_t n, uint32_t stride, uint32_t col, uint32_t* index, int32_t x) {
    if (n == 0) return 0;
    if (n == 1 || x <= p[0]) {
        *index = 0;
        return p[col];
    }
    // n is at least 2 here. Where two points share an X the walk ends on the later one, which
    // makes a step in the line.
    uint32_t i = *index < n - 1 ? *index : n - 2;
    while (i > 0 && x < p[i * stride]) --i;
    while (i + 1 < n && x >= p[(i + 1) * stride]) ++i;
    *index = i;
    if (i + 1 >= n) return p[(n - 1) * stride + col];
    int64_t x0 = p[i * stride], x1 = p[(i + 1) * stride];
    int64_t y0 = p[i * stride + col], y1 = p[(i + 1) * stride + col];
    if (x1 <= x0) return static_cast<int32_t>(y1);
    // The position is cut to sixteenths of the segment: a third of the way gives f = 5, and a rise
    // of 32 then yields (5 * 32 + 8) >> 4 = 10.
    int64_t f = ((x - x0) << 4) / (x1 - x0);
    return Sat(y0 + ((f * (y1 - y0) + 8) >> 4));
}

void AlAeEvpcAT(AlAeEvpc* e, AlAeExpVec* v, int32_t ev, uint32_t set) {
    if (e->plPvp) {
        RunTable(e, v, ev);
        if (set == 1) v->lGv = AlAeEvpcGvMet(e, v);
        return;
    }
    // Solved at the lowest Sv, which then takes what Av and Tv could not: EV 3 with minima Av 2,
    // Tv 6 and Sv 3 ends at Sv = 2 + 6 - 3 = 5.
    SolveAt(e, v, ev, e->tRng.lSvMin);
    v->lSv = v->lAv + v->lTv - ev;
    ClipSv(e, v);
    GvFromState(e, v, set);
}

// Held Av, Tv and Sv come from tMan without a clip, here and in the programs below.
void AlAeEvpcSP(AlAeEvpc* e, AlAeExpVec* v, int32_t ev, uint32_t set) {
    SolveAt(e, v, ev, e->tMan.lSv);
    v->lSv = e->tMan.lSv;
    GvFromState(e, v, set);
}

void AlAeEvpcAP(AlAeEvpc* e, AlAeExpVec* v, int32_t ev, uint32_t set) {
    const AlAeExpRng& r = e->tRng;
    v->lAv = e->tMan.lAv;
    v->lTv = Clip(ev + r.lSvMin - v->lAv, r.lTvMin, r.lTvMax);
    v->lSv = v->lAv + v->lTv - ev;
    ClipSv(e, v);
    GvFromState(e, v, set);
}

void AlAeEvpcTP(AlAeEvpc* e, AlAeExpVec* v, int32_t ev, uint32_t set) {
    const AlAeExpRng& r = e->tRng;
    v->lTv = e->tMan.lTv;
    v->lAv = Clip(ev + r.lSvMin - v->lTv, r.lAvMin, r.lAvMax);
    v->lSv = v->lAv + v->lTv - ev;
    ClipSv(e, v);
    GvFromState(e, v, set);
}

void AlAeEvpcASP(AlAeEvpc* e, AlAeExpVec* v, int32_t ev, uint32_t set) {
    v->lAv = e->tMan.lAv;
    v->lSv = e->tMan.lSv;
    v->lTv = Clip(ev + v->lSv - v->lAv, e->tRng.lTvMin, e->tRng.lTvMax);
    GvFromState(e, v, set);
}

void AlAeEvpcTSP(AlAeEvpc* e, AlAeExpVec* v, int32_t ev, uint32_t set) {
    v->lTv = e->tMan.lTv;
    v->lSv = e->tMan.lSv;
    v->lAv = Clip(ev + v->lSv - v->lTv, e->tRng.lAvMin, e->tRng.lAvMax);
    GvFromState(e, v, set);
}

void AlAeEvpcATP(AlAeEvpc* e, AlAeExpVec* v, int32_t ev, uint32_t set) {
    v->lAv = e->tMan.lAv;
    v->lTv = e->tMan.lTv;
    v->lSv = v->lAv + v->lTv - ev;
    ClipSv(e, v);
    GvFromState(e, v, set);
}

void AlAeEvpcATSP(AlAeEvpc* e, AlAeExpVec* v, int32_t, uint32_t set) {
    v->lAv = e->tMan.lAv;
    v->lTv = e->tMan.lTv;
    v->lSv = e->tMan.lSv;
    GvFromState(e, v, set);
}

void AlAeEvpcFulMA(AlAeEvpc* e, AlAeExpVec* v, int32_t, uint32_t) { *v = e->tMan; }

void AlAeEvpcATGP(AlAeEvpc* e, AlAeExpVec* v, int32_t ev, uint32_t set) {
    if (!MetOk(e)) {
        AlAeEvpcATP(e, v, ev, set);
        return;
    }
    const int32_t* m = e->alMet;  // A0 T0 S0 G0 m1 m2 m3 m5
    v->lAv = e->tMan.lAv;
    v->lTv = e->tMan.lTv;
    v->lGv = e->tMan.lGv;
    // 2^-Sv is the sum of a part that follows Gv, 2^m[5] - 2^m[4], and one that follows Tv,
    // 2^m[4]. With Av, Tv and Gv as metered, m[4] = m[6] = m[7] = 0 and m[5] = 1, the parts are
    // equal and Sv is 1 below m[2]. The 4 in the exponents keeps fraction bits and is taken off
    // after the logarithm.
    int64_t l = int64_t{m[6]} + m[7] + m[2];
    int64_t d = int64_t{v->lGv} + m[0] - v->lAv - m[3] - l;
    // max keeps the Gv part from going negative when m[5] is below m[4].
    int64_t sum = Pow2W(d + std::max(m[4], m[5]) + 4 * kOne) +
                  Pow2W(int64_t{m[0]} + m[1] + m[4] - v->lAv - v->lTv - l + 4 * kOne) - Pow2W(d + m[4] + 4 * kOne);
    v->lSv = Clip(Sat(4 * kOne - int64_t{Log2Diff(sum, -kLog2Limit)}), e->tRng.lSvMin, e->tRng.lSvMax);
}

void AlAeEvpcTSGP(AlAeEvpc* e, AlAeExpVec* v, int32_t ev, uint32_t set) {
    if (!MetOk(e)) {
        AlAeEvpcTSP(e, v, ev, set);
        return;
    }
    const int32_t* m = e->alMet;
    v->lTv = e->tMan.lTv;
    v->lSv = e->tMan.lSv;
    v->lGv = e->tMan.lGv;
    // The balance of AlAeEvpcATGP solved for Av. Without the max the sum can be 0 or less;
    // Log2Diff then gives its limit and Av is clipped from -19.
    int64_t c = int64_t{v->lSv} - m[2];
    int64_t g = int64_t{m[0]} - m[6] - m[7];
    int64_t d = v->lGv + c + g - m[3];
    int64_t sum = Pow2W(d + m[5] + 4 * kOne) + Pow2W(c + m[1] + g + m[4] - v->lTv + 4 * kOne) -
                  Pow2W(d + m[4] + 4 * kOne);
    v->lAv = Clip(Sat(int64_t{Log2Diff(sum, -kLog2Limit)} - 4 * kOne), e->tRng.lAvMin, e->tRng.lAvMax);
}

int32_t AlAeEvpcGvMet(const AlAeEvpc* e, const AlAeExpVec* v) {
    if (!MetOk(e)) return ALAE_NOVAL;
    const int32_t* m = e->alMet;
    // Target light less the Tv part, divided by the Gv part; the shared 4 cancels. With v as
    // metered but Tv 1 higher, m[3], m[4], m[6] and m[7] at 0 and m[5] = 1, Gv = log2((17.45 - 8)
    // / 16) = -0.76.
    int64_t ee = Pow2W(int64_t{m[6]} + m[7] + m[3] + v->lAv + m[2] - m[0] - v->lSv + 270336);  // + 4.125
    int64_t f = Pow2W(int64_t{m[3]} + m[4] + m[1] - v->lTv + 4 * kOne);
    int64_t g = Pow2W(int64_t{m[5]} + 4 * kOne);
    int64_t h = Pow2W(int64_t{m[4]} + 4 * kOne);
    int64_t gv = int64_t{Log2Diff(ee - f, -kLog2Limit)} - Log2Diff(g - h, -kLog2Limit);
    // Tested first: if the Tv part alone reaches the target, Gv goes low even when the Gv part is
    // empty too.
    if (ee - f <= 0) gv = -kLog2Limit;
    else if (g - h <= 0) gv = kLog2Limit;
    gv = std::clamp<int64_t>(gv, -kLog2Limit, kLog2Limit);
    return Clip(static_cast<int32_t>(gv), e->tRng.lGvMin, e->tRng.lGvMax);
}

void AlAeEvpcAebEv(AlAeEvpc*, AlAeExpVec*, int32_t) {}
// A positive step means more exposure: it lowers Av and Tv but raises Sv and Gv.
void AlAeEvpcAebAv(AlAeEvpc* e, AlAeExpVec* v, int32_t s) { v->lAv = Clip(v->lAv - s, e->tRng.lAvMin, e->tRng.lAvMax); }
void AlAeEvpcAebTv(AlAeEvpc* e, AlAeExpVec* v, int32_t s) { v->lTv = Clip(v->lTv - s, e->tRng.lTvMin, e->tRng.lTvMax); }
void AlAeEvpcAebSv(AlAeEvpc* e, AlAeExpVec* v, int32_t s) { v->lSv = Clip(v->lSv + s, e->tRng.lSvMin, e->tRng.lSvMax); }
void AlAeEvpcFebGv(AlAeEvpc* e, AlAeExpVec* v, int32_t s) {
    if (v->lGv != ALAE_NOVAL) v->lGv = Clip(v->lGv + s, e->tRng.lGvMin, e->tRng.lGvMax);
}

void AlAeEvpcClpEv(AlAeEvpc* e, AlAeExpVec* v, int32_t bias, uint32_t free) {
    AlAeExpRng r = e->tRng;
    // Bits 1, 2 and 4 of free lift the tRng limits of Av, Tv and Sv. A table's own limits stay in
    // force; without a table the lifted range is a quarter of the 32-bit one, which leaves room
    // for the sums below.
    if (const int32_t* t = e->plPvp) {
        r.lAvMin = t[ALAE_PVP_AV_MIN], r.lAvMax = t[ALAE_PVP_AV_MAX];
        r.lTvMin = t[ALAE_PVP_TV_MIN], r.lTvMax = t[ALAE_PVP_TV_MAX];
        r.lSvMin = t[ALAE_PVP_SV_MIN], r.lSvMax = t[ALAE_PVP_SV_MAX];
        const AlAeExpRng& c = e->tRng;
        if (!(free & 1)) r.lAvMin = std::max(r.lAvMin, c.lAvMin), r.lAvMax = std::min(r.lAvMax, c.lAvMax);
        if (!(free & 2)) r.lTvMin = std::max(r.lTvMin, c.lTvMin), r.lTvMax = std::min(r.lTvMax, c.lTvMax);
        if (!(free & 4)) r.lSvMin = std::max(r.lSvMin, c.lSvMin + bias), r.lSvMax = std::min(r.lSvMax, c.lSvMax + bias);
    } else {
        if (free & 1) r.lAvMin = INT32_MIN / 4, r.lAvMax = INT32_MAX / 4;
        if (free & 2) r.lTvMin = INT32_MIN / 4, r.lTvMax = INT32_MAX / 4;
        if (free & 4) r.lSvMin = INT32_MIN / 4, r.lSvMax = INT32_MAX / 4;
        else r.lSvMin += bias, r.lSvMax += bias;
    }
    // The order lets the next quantity absorb each change: with Av from 2 and Tv from 5, Av 1, Tv
    // 5.5, Sv 7 becomes 2, 4.5, 7 and then 2, 5, 7.5, so EV stays -0.5.
    if (v->lAv > r.lAvMax) v->lTv += v->lAv - r.lAvMax, v->lAv = r.lAvMax;
    if (v->lTv > r.lTvMax) v->lTv = r.lTvMax;
    if (v->lAv < r.lAvMin) v->lTv -= r.lAvMin - v->lAv, v->lAv = r.lAvMin;
    if (v->lTv < r.lTvMin) v->lSv += r.lTvMin - v->lTv, v->lTv = r.lTvMin;
    if (v->lSv > r.lSvMax) v->lTv -= v->lSv - r.lSvMax, v->lSv = r.lSvMax;
    if (v->lTv < r.lTvMin) v->lTv = r.lTvMin;
}

void AlAeEvpcPSL(AlAeEvpc* e, AlAeExpVec* v, int32_t bias) {
    if (v->lTv < e->lPreTv) v->lTv = e->lPreTv;
    if (v->lSv > e->tRng.lSvMax) v->lSv = e->tRng.lSvMax;
    int32_t gv = 2 * e->lLowDist + v->lAv - v->lSv + 5 * kOne;
    // The upper limit is raised to lGvMin when lPreGv lies below it, so the range cannot reverse.
    gv = Clip(gv, e->tRng.lGvMin, std::max(e->tRng.lGvMin, e->lPreGv));
    if (gv < 0) gv = 0;
    v->lGv = gv;
    // gv is 0 or more here, so a negative bias lowers Sv and a positive one changes nothing.
    v->lSv += std::min(gv, std::min(bias, 0));
    if (v->lSv > e->lPreSv) v->lSv = e->lPreSv;
}

void AlAeEvpcSetTtlMet(AlAeEvpc* e, const AlAeExpVec* metered, const int32_t* levels4) {
    e->alMet[0] = metered->lAv;
    e->alMet[1] = metered->lTv;
    e->alMet[2] = metered->lSv;
    e->alMet[3] = metered->lGv == ALAE_NOVAL ? 0 : metered->lGv;
    for (int i = 0; i < 4; ++i) e->alMet[4 + i] = levels4[i];
    e->lMetValid = 1;
}

void AlAeEvpcSetTtlExp(AlAeEvpc* e, const AlAeExpVec* total) { e->tTtl = *total; }

int32_t AlAeDevcGetAdjTv(int32_t tv, int32_t delay, int32_t offset) {
    if (delay <= 0) delay = 1;
    int32_t ld = AlFixLog2(delay);
    int64_t d;
    // In milliseconds, with t = 1000 * 2^-tv, the result is t + delay / 2 down to t = delay / 2,
    // and sqrt(2 * t * delay) below. Both give 4 for delay 4 and t = 2, so there is no jump; t = 8
    // gives 10.
    if (int64_t{tv} > int64_t{ALAE_LOG2_2000} - ld) {
        d = Pow2W(int64_t{ld} - (int64_t{tv} + ld - (ALAE_LOG2_2000 + 1)) / 2);
    } else {
        d = Pow2W(int64_t{ALAE_LOG2_1000} - tv) + delay / 2;
    }
    int64_t total = int64_t{offset > 0 ? offset : 0} + d;
    return Sat(int64_t{ALAE_LOG2_1000} - Log2Diff(total, -kLog2Limit));
}

}  // extern "C"

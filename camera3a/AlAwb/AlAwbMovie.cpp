// The AWB movie filter's states and its glide: the output moves from where it was
// toward the target along p, which starts slowly and settles at a tenth of the rest of
// the way per frame, so a white-balance change in a recording neither jumps nor crawls.
#include "AlAwbMovie.h"

#include <string.h>

#include <algorithm>

namespace {

constexpr int32_t kOne = ALFIX_ONE;
constexpr uint32_t kCounterMax = 16382;
constexpr int32_t kWeightMax = 58982;  // 0.9: the new mean always counts

enum {
    kShift, kBase, kSpan, kDvLo, kDvHi, kDvDead, kDvHyst, kLimitRange, kLimitDv, kSettle,
    kDist1, kDist2, kDist3, kArrive, kWindowLo, kWindowHi
};

const int32_t kDefaults[ALAWB_MOVIE_PARAMS] = {
    4, 13107, 32768, -9999 * kOne, 9999 * kOne, 9999 * kOne, 655, 40, 30, 30, 197, 655, 1311, 786, -16384, 1311};

// 2^(-2^-(k+1)), k = 0..7.
const int32_t kHalvings[8] = {46341, 55109, 60097, 62757, 64132, 64830, 65182, 65359};

uint32_t DvClass(const int32_t* p, int64_t dv) {
    if (dv > p[kDvHi]) return 3;
    if (dv < p[kDvLo]) return 4;
    if (dv > p[kDvDead]) return 1;
    if (dv < -int64_t{p[kDvDead]}) return 2;
    return 0;
}

uint32_t Level(const int32_t* p, int32_t d) {
    if (d < p[kDist1]) return 0;
    if (d < p[kDist2]) return 1;
    if (d < p[kDist3]) return 2;
    return 3;
}

uint64_t Isqrt(uint64_t v) {
    uint64_t r = 0, bit = uint64_t{1} << 62;
    while (bit > v) bit >>= 2;
    while (bit != 0) {
        if (v >= r + bit) {
            v -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
        bit >>= 2;
    }
    return r;
}

int32_t Toward(int32_t from, int32_t to, int32_t p) {
    return static_cast<int32_t>(from + ((static_cast<int64_t>(to) - from) * p >> 16));
}

void Glide(AwbMovie* m) {
    const int32_t* p = m->alParam;
    const int32_t b = AwbMovieDecay(++m->ulCounter, static_cast<uint32_t>(p[kShift]));
    const int32_t c = AlFixMul(p[kBase], kOne - AlFixMul(p[kSpan], kOne - b));
    m->lProgress = AlFixMul(kOne - AlFixMul(kOne - m->lProgress, b), c) + AlFixMul(m->lProgress, kOne - c);
    m->lOutX = Toward(m->lStartX, m->lTargetX, m->lProgress);
    m->lOutY = Toward(m->lStartY, m->lTargetY, m->lProgress);
}

void StartMoving(AwbMovie* m) {
    m->ulState = ALAWB_MOVIE_MOVING;
    m->lStartX = m->lOutX, m->lStartY = m->lOutY;
    m->lProgress = 0;
    m->ulCounter = 0;
}

void Enter(AwbMovie* m, uint32_t state, uint32_t limit) {
    m->ulState = state;
    m->ulCounter = 0;
    m->ulLimit = limit;
}

}  // namespace

int32_t AwbMovieDecay(uint32_t n, uint32_t shift) {
    shift = std::min<uint32_t>(shift, 8);
    const uint32_t q = (n << 8) >> shift;  // n / 2^shift with 8 fraction bits
    if ((q >> 8) >= 16) return 0;
    int32_t b = kOne >> (q >> 8);
    for (int k = 0; k < 8; ++k)
        if (q & (0x80u >> k)) b = AlFixMul(b, kHalvings[k]);
    return b;
}

int32_t AwbMovieDistance(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const int64_t dx = int64_t{x1} - x0, dy = int64_t{y1} - y0;
    const uint64_t d = Isqrt(static_cast<uint64_t>(dx * dx) + static_cast<uint64_t>(dy * dy));
    return static_cast<int32_t>(std::min<uint64_t>(d, INT32_MAX));
}

void AwbMovieInit(AwbMovie* m) {
    memset(m, 0, sizeof *m);
    memcpy(m->alParam, kDefaults, sizeof kDefaults);
    m->ulFrames = 1;
    m->lWeight = kOne / 2;
}

void AwbMovieSetParams(AwbMovie* m, const int32_t* params16) {
    int32_t p[ALAWB_MOVIE_PARAMS];
    memcpy(p, params16, sizeof p);
    // Words that would stall the glide or invert the classes are refused whole.
    if (p[kShift] < 0 || p[kShift] > 8 || p[kBase] <= 0 || p[kBase] > kOne || p[kSpan] < 0 || p[kSpan] > kOne ||
        p[kDvLo] > p[kDvHi] || p[kDvDead] < 0 || p[kDvHyst] < 0 || p[kLimitRange] < 0 || p[kLimitDv] < 0 ||
        p[kSettle] < 0 || p[kDist1] > p[kDist2] || p[kDist2] > p[kDist3] || p[kArrive] < 0 ||
        p[kWindowLo] > p[kWindowHi])
        return;
    memcpy(m->alParam, p, sizeof p);
}

void AwbMovieSetSpeed(AwbMovie* m, uint32_t frames, int32_t weight, uint32_t delay) {
    if (frames == 0 || frames > 255 || weight < 0) return;
    m->ulFrames = frames;
    m->lWeight = std::min(weight, kWeightMax);
    m->ulDelay = std::min<uint32_t>(delay, kCounterMax);
}

void AwbMovieRestart(AwbMovie* m) { m->ulPrimed = 0; }

bool AwbMovieStep(AwbMovie* m, int32_t x, int32_t y, uint32_t range) {
    const int32_t* p = m->alParam;
    if (!m->ulPrimed) {
        m->ulPrimed = 1;
        m->lOutX = m->lStartX = m->lTargetX = x;
        m->lOutY = m->lStartY = m->lTargetY = y;
        m->llSumX = m->llSumY = 0;
        m->ulSumN = 0;
        m->ulRange = range;
        m->ulDvClass = DvClass(p, m->lDv);
        m->lLastDistance = 0;
        m->ulFlags = 0;
        Enter(m, ALAWB_MOVIE_IDLE, 0);
        return false;
    }
    // The target: the mean of `frames` inputs blended into the old target.
    m->llSumX += x, m->llSumY += y;
    if (++m->ulSumN >= m->ulFrames) {
        const int32_t mx = static_cast<int32_t>(m->llSumX / m->ulSumN), my = static_cast<int32_t>(m->llSumY / m->ulSumN);
        m->lTargetX = Toward(mx, m->lTargetX, m->lWeight);
        m->lTargetY = Toward(my, m->lTargetY, m->lWeight);
        m->llSumX = m->llSumY = 0;
        m->ulSumN = 0;
    }
    const int32_t d = AwbMovieDistance(m->lOutX, m->lOutY, m->lTargetX, m->lTargetY);
    const uint32_t level = Level(p, d);

    uint32_t flags = 0;
    // A brightness class changes only when Dv is clear of every boundary by the hysteresis.
    const uint32_t dvClass = DvClass(p, m->lDv);
    if (dvClass != m->ulDvClass && DvClass(p, int64_t{m->lDv} - p[kDvHyst]) == dvClass &&
        DvClass(p, int64_t{m->lDv} + p[kDvHyst]) == dvClass) {
        if (dvClass == 3) flags |= 8;
        if (dvClass == 4) flags |= 4;
        m->ulDvClass = dvClass;
    }
    if (range != m->ulRange) flags |= 2;
    m->ulRange = range;
    // A target still on the move near the point restarts the settling; a wait or a glide
    // already under way runs on.
    const bool still = m->ulState == ALAWB_MOVIE_IDLE || m->ulState == ALAWB_MOVIE_SETTLE;
    if (still && level == 2 && m->lLastDistance > 0) {
        const int64_t rel = (int64_t{d} - m->lLastDistance) * kOne / m->lLastDistance;
        if (rel < p[kWindowLo] || rel > p[kWindowHi]) flags |= 1;
    }
    m->lLastDistance = d;
    m->ulFlags = flags;

    if (flags & 12) {
        Enter(m, ALAWB_MOVIE_WAIT, static_cast<uint32_t>(p[kLimitDv]));
        return false;
    }
    if (flags & 2) {
        Enter(m, ALAWB_MOVIE_WAIT, static_cast<uint32_t>(p[kLimitRange]));
        return false;
    }
    if (flags & 1) {
        Enter(m, ALAWB_MOVIE_SETTLE, static_cast<uint32_t>(p[kSettle]));
        return false;
    }
    switch (m->ulState) {
    case ALAWB_MOVIE_IDLE:
        if (level >= 3) Enter(m, ALAWB_MOVIE_TIMED, 0);
        // Within the arrival distance a move would end at once: the point stays.
        else if (level == 2 && d > p[kArrive]) Enter(m, ALAWB_MOVIE_SETTLE, static_cast<uint32_t>(p[kSettle]));
        return false;
    case ALAWB_MOVIE_WAIT:
        if (++m->ulCounter >= m->ulLimit) Enter(m, ALAWB_MOVIE_TIMED, 0);
        return false;
    case ALAWB_MOVIE_SETTLE:
        if (level == 0) {
            Enter(m, ALAWB_MOVIE_IDLE, 0);
            return false;
        }
        if (++m->ulCounter < m->ulLimit) return false;
        StartMoving(m);
        break;
    case ALAWB_MOVIE_TIMED:
        if (m->ulCounter++ < m->ulDelay) return false;
        StartMoving(m);
        break;
    default:
        break;
    }
    Glide(m);
    if (AwbMovieDistance(m->lOutX, m->lOutY, m->lTargetX, m->lTargetY) > p[kArrive] && m->ulCounter <= kCounterMax)
        return false;
    // Arrived: the target is taken afresh from here on.
    Enter(m, ALAWB_MOVIE_IDLE, 0);
    m->lTargetX = m->lOutX, m->lTargetY = m->lOutY;
    m->llSumX = m->llSumY = 0;
    m->ulSumN = 0;
    m->lLastDistance = 0;
    return true;
}

// Convergence: the metered error is smoothed, watched for oscillation, classified into
// events that drive a six-state machine, and fed through a damped second-order loop
// whose speed comes from the parameter set of the state.
#include <camera3a/AlAe.h>

#include <cstdlib>

namespace {

// Turns one metered error per call into one exposure correction. The caller's AlAeSpdc carries
// everything between calls: filter memories, the oscillation flag, state, hold count and loop
// value. AlAeSpdcInit must therefore run first, since its filter coefficients and start state 4
// are what AlAeSpdcExcut works from. Each call picks exactly one event, moves the state through
// kMoves, and only then chooses the loop's parameters from the new state.
constexpr int32_t kOne = ALFIX_ONE;
constexpr int32_t kSampling = 30 * kOne;
constexpr int32_t kBigError = 180224;     // 2.75
constexpr int32_t kEnvFloor = 26214;      // 0.4
constexpr int32_t kOscOn = 26214;         // 0.4
constexpr int32_t kOscKeep = 13107;       // 0.2
constexpr int32_t kDampLog = 17710;       // 0.27
constexpr int32_t kPeriodBase = 15 * kOne;

enum Hold { kKeep, kHold0, kHold1, kClear };
struct Move {
    int8_t state;
    int8_t hold;
};
// Next state and hold action by state (rows) and event (columns).
constexpr Move kMoves[6][6] = {
    {{4, kKeep}, {0, kKeep}, {0, kKeep}, {0, kKeep}, {1, kHold0}, {0, kKeep}},
    {{4, kClear}, {0, kClear}, {2, kKeep}, {0, kClear}, {1, kKeep}, {1, kKeep}},
    {{4, kKeep}, {3, kHold1}, {2, kKeep}, {3, kHold1}, {2, kKeep}, {2, kKeep}},
    {{4, kClear}, {3, kKeep}, {0, kKeep}, {3, kKeep}, {2, kClear}, {3, kKeep}},
    {{4, kKeep}, {4, kKeep}, {4, kKeep}, {5, kHold1}, {4, kKeep}, {4, kKeep}},
    {{5, kKeep}, {5, kKeep}, {0, kKeep}, {5, kKeep}, {5, kKeep}, {5, kKeep}},
};

int32_t Abs(int32_t v) { return v < 0 ? (v == INT32_MIN ? INT32_MAX : -v) : v; }

}  // namespace

extern "C" {

void AlAeSpdcReset(AlAeSpdc* spd) {
    spd->alZv[0] = spd->alZv[1] = spd->alZe[0] = spd->alZe[1] = 0;
    spd->alZh[0] = spd->alZh[1] = spd->alZr[0] = spd->alZr[1] = 0;
    spd->lOsc = 0;
    spd->lU = 0;
    spd->lV = 0;
}

void AlAeSpdcInit(AlAeSpdc* spd) {
    AlFixIirLpfSetCoef(&spd->tLpfV, kSampling, 10 * kOne, kOne);
    AlFixIirLpfSetCoef(&spd->tLpfE, kSampling, kOne / 2, kOne);
    AlFixIirHpfSetCoef(&spd->tHpfH, kSampling, kOne, kOne);
    AlFixIirLpfSetCoef(&spd->tLpfR, kSampling, kOne / 2, kOne);
    AlAeSpdcReset(spd);
    // AlAeSpdcReset leaves state, hold and event alone, so only this start-up path puts the
    // machine back in state 4.
    spd->lState = 4;
    spd->lHold = -1;
    spd->lEvent = 5;
    spd->lOneShot = -1;
    spd->lOneHold = 0;
}

int32_t AlAeSpdcExcut(AlAeSpdc* spd, const AlAeSpdPrm* prm, uint32_t dbl, int32_t e) {
    int32_t v = AlFixIirLpf(&spd->tLpfV, spd->alZv, e);
    int32_t env = AlFixIirLpf(&spd->tLpfE, spd->alZe, Abs(v));
    // The step routine is shared; the coefficients in tHpfH make this pass a high-pass.
    int32_t h = AlFixIirLpf(&spd->tHpfH, spd->alZh, v);
    int32_t r = AlFixIirLpf(&spd->tLpfR, spd->alZr, env > kEnvFloor ? Abs(h) : 0);
    int32_t ratio = AlFixDiv(r, env > kEnvFloor ? env : kEnvFloor);
    spd->lOsc = ratio > (spd->lOsc ? kOscKeep : kOscOn);
    spd->lV = v;

    // A hold of 3 counts 2, 1, 0 and raises event 2 on the third call; the next call takes it to
    // -1, so the event comes once.
    if (spd->lHold >= 0) --spd->lHold;
    int32_t event;
    if (spd->lHold == 0)
        event = 2;
    else if (Abs(v) > kBigError)
        event = 0;
    else if (spd->lOsc)
        event = 1;
    else if (Abs(v) < prm[1].lThreshold)
        event = 3;
    else if (Abs(v) > prm[0].lThreshold)
        event = 4;
    else
        event = 5;
    spd->lEvent = event;
    const Move& mv = kMoves[spd->lState][event];
    spd->lState = mv.state;
    if (mv.hold == kHold0) spd->lHold = prm[0].lFrames;
    if (mv.hold == kHold1) spd->lHold = prm[1].lFrames;
    if (mv.hold == kClear) spd->lHold = -1;

    const AlAeSpdPrm& p = prm[spd->lState <= 1 ? 1 : 0];
    int32_t omega = AlFixDiv(ALFIX_2PI, p.lPeriod + kPeriodBase);
    int32_t damp = kOne - AlFixMul(kDampLog, AlFixLog2(kOne + (p.lDamping > 0 ? p.lDamping : 0)));
    int32_t k = AlFixMul(AlFixMul(omega, omega), damp);
    if (spd->lState <= 1 && dbl == 1) spd->lU = 0;
    // The correction uses lU from before this call's update. With period and damping 0, omega is
    // 0.419 and k 0.175: an error of 1.0 from rest returns 0 now and about -0.147 next time.
    int32_t correction = AlFixMul(2 * omega, spd->lU);
    spd->lU = spd->lU - AlFixMul(k, v) - AlFixMul(2 * omega, spd->lU);
    return correction;
}

}  // extern "C"

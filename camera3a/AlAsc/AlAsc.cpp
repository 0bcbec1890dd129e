// The lens-shading mix over the caller's control block: the state all channels share,
// then n channel records and a dummy one. The records are 76 bytes, so they hold only
// 32-bit words and find the shared state from their own number. Nothing here allocates; the tables stay the caller's.
#include <camera3a/AlAsc.h>
#include <camera3a/AlScn.h>
#include <string.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// Chooses a mix ratio for each frame and blends two of three gain tables into an output table with
// it. AlAscSetup lays out the block, AlAscSetParam then stores the caller's pointers and settings,
// and a main call is accepted once its channel has been given the required ids. The ratio comes
// from the colour point, a fixed value or the last result, passes the limits and possibly the
// stabiliser, and reaches a mixer that may spread one blend over several calls. All of that state
// is common to the block's channels; only the history of ids is kept per channel. The first error
// recorded stays until the block is set up again.
constexpr uint32_t kChannelBytes = 76;
constexpr uint32_t kFixedBytes = 264;  // the dummy channel and the shared state
constexpr uint32_t kHistoryIds[] = {0x1001, 0x1002, 0x1004, 0x1008, 0x1010, 0x1100};

enum : uint8_t { kStabCollect = 0, kStabObserve = 1, kStabStable = 2 };
enum : uint8_t { kFixedNone = 0, kFixedStab = 1, kFixedDirect = 2 };

struct Shared {
    int32_t lError;
    uint32_t ulInit;
    const void* apvTable[3];
    const AlAscSourceRecord* pRec;
    const AlAscColorSource* pSource;
    const AlAscLimitTable* pLimit;
    AlAscMixFn pfnUser;
    int32_t lRatio;            // of the ratio control, after the limits
    int32_t lFixed;
    int32_t lLow, lHigh;       // limits in force
    int32_t lLimitX, lLimitY;  // point at which they were taken
    int8_t cRow;               // limit row in force, -1 none
    uint8_t ucFixedMode;
    uint8_t ucStabOn, ucLock;
    uint8_t ucState, ucOsc, ucFill, ucNext;
    uint32_t ulMode;           // bit 0 on; 24-31 collection, 16-23 observation frames; 8-15 window
    int32_t lStepBase;
    int32_t lCurrent;          // stabilised ratio
    uint16_t usFrames, usLoopLimit;
    int32_t alWindow[ALASC_WINDOW_MAX];
    uint8_t ucMixA, ucMixB, ucMixE, ucMixDone;
    uint16_t usMixRow, usMixPad;
};

// 264 - 76 = 188 bytes of shared state come first, then channel i at 188 + 76 * i. With one
// channel, the dummy is at 264 and the block ends at 340. 188 is not a multiple of 8, so a pointer
// member in a channel would be misaligned on a 64-bit host.
constexpr uint32_t kSharedBytes = kFixedBytes - kChannelBytes;

struct Channel {
    uint32_t ulNumber;
    uint32_t ulHistory;
    uint32_t ulDummy;
    uint32_t ulMagic;  // set by AlAscSetup: a block never laid out has no channels
    // Steps back over the preceding channels and the shared state: channel 1 lies at 264, and 264
    // - 76 - 188 = 0. The magic is tested first because ulNumber means nothing in a block not laid
    // out.
    Shared* Sh() {
        return ulMagic != kMagic ? nullptr
                                 : reinterpret_cast<Shared*>(reinterpret_cast<uint8_t*>(this) -
                                                             kChannelBytes * ulNumber - kSharedBytes);
    }
    static constexpr uint32_t kMagic = 0x41534331;
};
static_assert(sizeof(Channel) <= kChannelBytes && alignof(Channel) <= 4, "a channel record fits its 76 bytes");
static_assert(sizeof(Shared) <= kSharedBytes && kSharedBytes % 4 == 0, "the shared state fits the block");

// Stabiliser on, 4 collection frames, 4 observation frames and a window of 4 ratios.
constexpr uint32_t kDefaultMode = 1u | 4u << 24 | 4u << 16 | 4u << 8;

Channel* Ch(AlAscChannel* c) { return reinterpret_cast<Channel*>(c); }

// The lower bound of 1 keeps the modulo in StabFrame from dividing by zero, the upper one keeps
// its index inside alWindow.
uint32_t WindowLength(const Shared& s) {
    uint32_t w = s.ulMode >> 8 & 0xFF;
    return std::clamp<uint32_t>(w, 1, ALASC_WINDOW_MAX);
}

// Later codes are dropped so that the first cause stays readable. Neither ALASC_PRM_INIT nor
// setting code 0 clears it.
void RecordError(Shared* s, int32_t code) {
    if (s->lError == 0) s->lError = code;
}

// The window's old values may stay: with ucFill at 0, none is read before it is overwritten.
void ResetStab(Shared* s) {
    s->ucState = kStabCollect;
    s->ucOsc = 0;
    s->ucFill = s->ucNext = 0;
    s->usFrames = 0;
    s->lCurrent = 0;
}

// Tables, record, colour source, fixed ratio, lock and mode survive an init. The limits and ratio
// are shared, so an init through one channel resets them for all.
void InitShared(Shared* s) {
    s->cRow = -1;
    s->lLow = 0;
    s->lHigh = ALASC_RATIO_MAX;
    s->lLimitX = s->lLimitY = 0;
    s->lRatio = 0;
    s->ulInit = 1;
    ResetStab(s);
}

// Packed groups hold 3 values of 12 bits in 48, or 5 in 64, which leaves 12 or 4 spare bits at the
// top.
uint32_t ValuesPerGroup(uint32_t format) {
    switch (format) {
        case ALASC_FMT_P12_48: return 3;
        case ALASC_FMT_P12_64: return 5;
        default: return 1;
    }
}

// The format indexes the array unchecked; RecordValid and AlAscMixRow refuse larger formats before
// they get here.
uint32_t GroupBytes(uint32_t format) {
    static const uint32_t bytes[] = {1, 2, 4, 6, 8};
    return bytes[format];
}

// A usable record: a known layout, a whole number of groups per row and an output.
bool RecordValid(const AlAscSourceRecord* r) {
    return r != nullptr && r->ulFormat <= ALASC_FMT_P12_64 && r->usWidth != 0 && r->usHeight != 0 &&
           r->usWidth % ValuesPerGroup(r->ulFormat) == 0 && r->pvOut != nullptr;
}

// Rows follow each other without padding. 15 values in the 64-bit packed layout are 3 groups, so
// 24 bytes.
uint32_t RowBytes(const AlAscSourceRecord* r) {
    return r->usWidth / ValuesPerGroup(r->ulFormat) * GroupBytes(r->ulFormat);
}

// All three tables are required although a blend reads two, since the ratio decides which pair.
// The record is checked again on each use because only the caller's pointer is held.
bool TablesReady(const Shared& s) {
    return s.apvTable[0] != nullptr && s.apvTable[1] != nullptr && s.apvTable[2] != nullptr && RecordValid(s.pRec);
}

// e is the share of b in 256ths: 100 and 200 with e = 128 give 150. Only e = 256 yields b exactly.
// With 16-bit values the sum stays within 32 bits.
uint32_t Blend(uint32_t a, uint32_t b, uint32_t e) { return (e * b + (256 - e) * a) >> 8; }

// Going byte by byte allows 6-byte groups and unaligned tables, and gives the same layout on any
// host.
uint64_t LoadLe(const uint8_t* p, uint32_t n) {
    uint64_t v = 0;
    for (uint32_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

void StoreLe(uint8_t* p, uint32_t n, uint64_t v) {
    for (uint32_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Where value col of row row lies in a table of the record's layout, and its shift
// within the group (packed layouts).
uint8_t* ValueAddress(const AlAscSourceRecord* r, const void* table, uint32_t row, uint32_t col, uint32_t* shift) {
    // Column 7 in the 64-bit packed layout is in group 1, so 8 bytes into the row, at shift 12 * 2
    // = 24.
    const uint32_t per = ValuesPerGroup(r->ulFormat);
    *shift = per == 1 ? 0 : 12 * (col % per);
    return static_cast<uint8_t*>(const_cast<void*>(table)) + static_cast<size_t>(row) * RowBytes(r) +
           col / per * GroupBytes(r->ulFormat);
}

// The value a table holds there (32-bit layout: the blended low half).
uint32_t ValueAt(const AlAscSourceRecord* r, const void* table, uint32_t row, uint32_t col) {
    uint32_t shift;
    const uint8_t* p = ValueAddress(r, table, row, col, &shift);
    const uint32_t gb = GroupBytes(r->ulFormat);
    if (ValuesPerGroup(r->ulFormat) == 1) return static_cast<uint32_t>(LoadLe(p, gb == 4 ? 2 : gb));
    return static_cast<uint32_t>(LoadLe(p, gb) >> shift & 0xFFF);
}

// Ratios up to ALASC_ONE blend table 0 towards 1, those above it table 1 towards 2. One and a half
// times ALASC_ONE thus takes tables 1 and 2 at half weight. The pair and weight are stored so that
// every row of a blend uses the same ones.
void MixerStart(Shared* s, int32_t ratio) {
    const bool upper = ratio > ALASC_ONE;
    s->ucMixA = upper ? 1 : 0;
    s->ucMixB = upper ? 2 : 1;
    s->ucMixE = static_cast<uint8_t>(AlAscMixWeight(upper ? ratio - ALASC_ONE : ratio));
    s->usMixRow = 0;
    s->ucMixDone = 0;
}

// Continues at usMixRow, so one blend can span frames: 10 rows at 4 per call take three calls of
// 4, 4 and 2. A usRowsPerCall of 0 does the whole table at once.
void MixerRun(Shared* s) {
    if (s->ucMixDone || !TablesReady(*s)) return;
    const AlAscSourceRecord* r = s->pRec;
    const uint32_t rowBytes = RowBytes(r);
    const uint32_t rows = r->usRowsPerCall == 0 ? r->usHeight : r->usRowsPerCall;
    const auto* a = static_cast<const uint8_t*>(s->apvTable[s->ucMixA]);
    const auto* b = static_cast<const uint8_t*>(s->apvTable[s->ucMixB]);
    auto* out = static_cast<uint8_t*>(r->pvOut);
    for (uint32_t k = 0; k < rows && s->usMixRow < r->usHeight; ++k, ++s->usMixRow) {
        const size_t at = static_cast<size_t>(s->usMixRow) * rowBytes;
        if (s->pfnUser != nullptr)
            s->pfnUser(a + at, b + at, out + at, r->usWidth, s->ucMixE, r->ulFormat);
        else
            AlAscMixRow(a + at, b + at, out + at, r->usWidth, s->ucMixE, r->ulFormat);
    }
    if (s->usMixRow >= r->usHeight) s->ucMixDone = 1;
}

// A new blend starts only once the previous one is in the output whole.
void MixerFeed(Shared* s, int32_t ratio) {
    // A ratio that arrives in mid-blend is not queued. If a blend takes three frames, frames 2 and
    // 3 only finish what frame 1 began, and frame 4 starts with its own ratio.
    if (s->ucMixDone) MixerStart(s, ratio);
    MixerRun(s);
}

// An integer square root built bit by bit from the top, rounded down: offsets 3 and 4 give 5,
// offsets 1 and 1 give 1.
int32_t Distance(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    const int64_t dx = ax - bx, dy = ay - by;
    int64_t d2 = dx * dx + dy * dy;
    int64_t r = 0;
    for (int64_t bit = int64_t{1} << 31; bit != 0; bit >>= 1)
        if ((r + bit) * (r + bit) <= d2) r += bit;
    return static_cast<int32_t>(std::min<int64_t>(r, INT32_MAX));
}

// Without a usable table the limits in force simply stay, which after an init is the full range.
int32_t Limit(Shared* s, int32_t ratio, int32_t x, int32_t y) {
    const AlAscLimitTable* t = s->pLimit;
    if (t != nullptr && t->ulNum >= 1 && t->ulNum <= ALASC_LIMIT_ROWS) {
        const int32_t qx = AlAscMscQuantise(x), qy = AlAscMscQuantise(y);
        const int32_t ct = AlScnCalcXYtoCTemp(qx, qy);
        // The rows must ascend in lCTemp, and the last takes everything above. With 3000, 5000 and
        // 7000, a temperature of 5000 picks row 1 and 9000 picks row 2.
        uint32_t row = 0;
        while (row + 1 < t->ulNum && ct > t->atRow[row].lCTemp) ++row;
        const AlAscLimitRow& r = t->atRow[row];
        // A colour on the border between rows would otherwise flip the limits each frame. The new
        // row is taken only when the point has moved farther than that row's hysteresis from where
        // the last one was taken; with no row in force it is taken at once.
        if (s->cRow != static_cast<int8_t>(row) &&
            (s->cRow < 0 || Distance(qx, qy, s->lLimitX, s->lLimitY) > r.lHysteresis)) {
            s->cRow = static_cast<int8_t>(row);
            s->lLow = std::clamp(r.lLow, 0, ALASC_RATIO_MAX);
            // The lower bound is lLow, not 0, so the range can never be inverted; std::clamp below
            // is undefined for an inverted one.
            s->lHigh = std::clamp(r.lHigh, s->lLow, ALASC_RATIO_MAX);
            s->lLimitX = qx;
            s->lLimitY = qy;
        }
    }
    return std::clamp(ratio, s->lLow, s->lHigh);
}

// Frames are counted through three phases: with 4 collection and 4 observation frames, frames 1-4
// collect, 5-8 observe and 9 onwards are stable. The first two follow the newest ratio, the last a
// target drawn from the window.
void StabFrame(Shared* s, int32_t ratio) {
    const int32_t step = s->lStepBase;
    const uint32_t collect = s->ulMode >> 24 & 0xFF, observe = s->ulMode >> 16 & 0xFF;
    const uint32_t w = WindowLength(*s);
    if (s->usFrames < 0xFFFF) ++s->usFrames;  // a long steady run stays settled
    s->alWindow[s->ucNext] = ratio;
    s->ucNext = static_cast<uint8_t>((s->ucNext + 1) % w);
    if (s->ucFill < w) ++s->ucFill;
    // Moves lCurrent towards the target by at most limit and never past it.
    auto follow = [&](int32_t target, int32_t limit) {
        const int32_t d = target - s->lCurrent;
        s->lCurrent += std::clamp(d, -limit, limit);
    };
    if (s->usFrames <= collect) {
        s->ucState = kStabCollect;
        follow(ratio, step);
        return;
    }
    // The window in time order: oldest first.
    int32_t mx = INT32_MIN, mn = INT32_MAX, rises = 0, falls = 0;
    int64_t sum = 0;
    // Until the ring is full slot 0 is the oldest; afterwards it is the slot to be overwritten
    // next. With a window of 4 after six frames, ucNext is 2 and that slot holds frame 3.
    const uint32_t first = s->ucFill < w ? 0 : s->ucNext;
    for (uint32_t k = 0; k < s->ucFill; ++k) {
        const int32_t v = s->alWindow[(first + k) % w];
        mx = std::max(mx, v), mn = std::min(mn, v), sum += v;
        if (k > 0) {
            const int64_t d = static_cast<int64_t>(v) - s->alWindow[(first + k - 1) % w];
            if (d > 2 * static_cast<int64_t>(step)) ++rises;
            if (d < -2 * static_cast<int64_t>(step)) ++falls;
        }
    }
    // Oscillation needs two rises and two falls, each over twice the step, so the window must hold
    // at least five values to show it.
    s->ucOsc = rises > 1 && falls > 1;
    if (s->usFrames <= collect + observe) {
        s->ucState = kStabObserve;
        follow(ratio, step);
        return;
    }
    s->ucState = kStabStable;
    const int32_t mean = static_cast<int32_t>(sum / s->ucFill);
    // The midpoint serves a wide spread without oscillation. For 0, 0, 0, 90 and a step of 30 it
    // is 45, while a step of 100 makes the spread small and gives the mean, 22.
    const int32_t target = (s->ucOsc || mx - mn < step) ? mean : mn + (mx - mn) / 2;
    const int32_t d = std::abs(target - s->lCurrent);
    // Halves the distance each frame, capped at the step. The minimum of 1 lets it arrive: a
    // distance of 10 shrinks to 5, 3, 2, 1 and 0, where d / 2 alone would stop at 1.
    follow(target, std::max(1, std::min(d / 2, step)));
    // Starts the phases over but keeps the window and lCurrent, so the output does not jump. With
    // 4 + 4 frames and a loop of 10, this happens at frame 18; a limit of 0 turns it off.
    if (s->usLoopLimit != 0 && s->usFrames >= collect + observe + s->usLoopLimit) s->usFrames = 0;
}

bool Ready(const Channel* c) { return (c->ulHistory & ALASC_HISTORY_READY) == ALASC_HISTORY_READY; }

// The checks every request shares: a laid-out channel that is not the dummy.
Shared* Usable(AlAscChannel* channel) {
    Channel* c = Ch(channel);
    Shared* s = c == nullptr ? nullptr : c->Sh();
    if (s == nullptr) return nullptr;
    // The dummy can still reach the shared state, so its misuse is recorded; a null or unprepared
    // channel has nowhere to record one.
    if (c->ulDummy) {
        RecordError(s, ALASC_ERR_DUMMY_CHANNEL);
        return nullptr;
    }
    return s;
}

// Under lock a blend already begun is completed but none is started, and lCurrent stands still.
// Without the stabiliser lCurrent takes the ratio directly, so stabilising can later resume from
// there.
void Apply(Shared* s, int32_t ratio, bool stabilise) {
    if (s->ucLock) {
        MixerRun(s);
        return;
    }
    if (stabilise && s->ucStabOn) {
        StabFrame(s, ratio);
    } else {
        s->lCurrent = ratio;
    }
    MixerFeed(s, s->lCurrent);
}

// A frame of the normal main, or of the CSD one that keeps the stabilised ratio.
uint32_t MainStep(AlAscChannel* channel, int32_t x, int32_t y, bool csd) {
    // Returns 1 when the frame was accepted, not when the output is complete; ALASC_GET_PROGRESS
    // tells that.
    Shared* s = Usable(channel);
    if (s == nullptr) return 0;
    if (!Ready(Ch(channel))) {
        RecordError(s, ALASC_ERR_MAIN_NOT_READY);
        return 0;
    }
    int32_t ratio = csd ? s->lCurrent
                        : (s->ucFixedMode != kFixedNone ? s->lFixed : AlAscMscUpdateMixRatio(s->pSource, x, y));
    // Fixed and kept ratios are limited too. lRatio is stored before the table check, so it
    // changes even when the frame is then refused.
    s->lRatio = ratio = Limit(s, ratio, x, y);
    if (!TablesReady(*s)) {
        RecordError(s, ALASC_ERR_NO_TABLE);
        return 0;
    }
    Apply(s, ratio, !csd && s->ucFixedMode != kFixedDirect);
    return 1;
}

}  // namespace

extern "C" {

uint32_t AlAscGetBufSize(uint32_t n) { return kChannelBytes * n + kFixedBytes; }

uint32_t AlAscSetup(void* block, uint32_t size, uint32_t n) {
    // The bound on n keeps the size computation from wrapping. The size must match exactly, and
    // the alignment of 8 serves the pointers in Shared.
    if (block == nullptr || n == 0 || n > (UINT32_MAX - kFixedBytes) / kChannelBytes ||
        size != AlAscGetBufSize(n) || reinterpret_cast<uintptr_t>(block) % 8 != 0)
        return 0;
    memset(block, 0, size);
    auto* base = static_cast<uint8_t*>(block);
    auto* shared = static_cast<Shared*>(block);
    // Runs to n inclusive, since record n is the dummy.
    for (uint32_t i = 0; i <= n; ++i) {
        auto* c = reinterpret_cast<Channel*>(base + kSharedBytes + kChannelBytes * i);
        c->ulNumber = i;
        c->ulDummy = i == n;
        c->ulMagic = Channel::kMagic;
    }
    shared->cRow = -1;
    shared->lHigh = ALASC_RATIO_MAX;
    shared->lStepBase = ALASC_ONE;
    shared->ucStabOn = 1;
    shared->ulMode = kDefaultMode;
    // Marked done because MixerFeed starts a blend only when none is pending; with 0 here no first
    // blend would be set up.
    shared->ucMixDone = 1;
    return 1;
}

// An index past the end gives the dummy, not null: with 2 channels, index 5 yields record 2, which
// later requests refuse with an error.
AlAscChannel* AlAscGetChannel(void* block, uint32_t i) {
    auto* base = static_cast<uint8_t*>(block);
    auto at = [&](uint32_t k) { return reinterpret_cast<Channel*>(base + kSharedBytes + kChannelBytes * k); };
    if (block == nullptr || at(0)->ulMagic != Channel::kMagic) return nullptr;
    // The dummy channel, number n, is the one whose flag is set.
    uint32_t n = 0;
    while (n < i && !at(n)->ulDummy) ++n;
    return reinterpret_cast<AlAscChannel*>(at(n));
}

// An id enters the channel's history only if its value was accepted, so a refused call leaves
// readiness as it was. Values passed by pointer to tables and records are kept as pointers and
// must outlive their use.
uint32_t AlAscSetParam(AlAscChannel* channel, uint32_t id, const void* value) {
    Shared* s = Usable(channel);
    if (s == nullptr) return 0;
    Channel* c = Ch(channel);
    if (id == ALASC_PRM_INIT) {
        InitShared(s);
        c->ulHistory = 0;
        return 1;
    }
    // Forgets what this channel was given without touching the shared settings.
    if (id == 0xFFFFFFFFu) {
        c->ulHistory = 0;
        return 1;
    }
    // ulInit is shared, so an init through one channel opens all of them, yet each must still
    // collect its own history.
    if (!s->ulInit) {
        RecordError(s, ALASC_ERR_NOT_INITIALISED);
        return 0;
    }
    switch (id) {
        case ALASC_PRM_TABLE_PAIR: {
            if (value == nullptr) return 0;
            const auto* pair = static_cast<const void* const*>(value);
            s->apvTable[0] = pair[0];
            s->apvTable[1] = pair[1];
            break;
        }
        // Null is accepted and counts as given; the main calls then stop at TablesReady.
        case ALASC_PRM_TABLE_THIRD: s->apvTable[2] = value; break;
        case ALASC_PRM_SOURCE_RECORD: {
            const auto* r = static_cast<const AlAscSourceRecord*>(value);
            if (!RecordValid(r)) {
                RecordError(s, ALASC_ERR_NO_TABLE);
                return 0;
            }
            s->pRec = r;
            // Drops a blend in progress, as its row position belongs to the previous record. The
            // next frame starts again at row 0.
            s->ucMixDone = 1;
            break;
        }
        case ALASC_PRM_COLOR_SOURCE: {
            const auto* src = static_cast<const AlAscColorSource*>(value);
            if (src == nullptr || src->ulNum > ALASC_SOURCE_MAX) return 0;
            s->pSource = src;
            break;
        }
        case ALASC_PRM_STAB_FRAMES: {
            const uint32_t frames = value == nullptr ? 0 : *static_cast<const uint32_t*>(value);
            // The largest change per frame is ALASC_ONE divided by the frames, so 8 frames allow
            // an eighth each. Zero means a full ALASC_ONE, and very large counts end at a step of
            // 1.
            s->lStepBase = frames == 0 ? ALASC_ONE : std::max<int32_t>(1, ALASC_ONE / static_cast<int32_t>(std::min<uint32_t>(frames, ALASC_ONE)));
            break;
        }
        case ALASC_PRM_STAB_LOOP:
            if (value == nullptr) return 0;
            s->usLoopLimit = static_cast<uint16_t>(std::min<uint32_t>(*static_cast<const uint32_t*>(value), 0xFFFF));
            break;
        case ALASC_PRM_FIXED_RATIO:
        case ALASC_PRM_FIXED_RATIO_DIRECT:
            if (value == nullptr) return 0;
            s->lFixed = std::clamp(*static_cast<const int32_t*>(value), 0, ALASC_RATIO_MAX);
            s->ucFixedMode = id == ALASC_PRM_FIXED_RATIO ? kFixedStab : kFixedDirect;
            break;
        case ALASC_PRM_USER_MIX: s->pfnUser = reinterpret_cast<AlAscMixFn>(const_cast<void*>(value)); break;
        case ALASC_PRM_LIMIT_TABLE: {
            const auto* t = static_cast<const AlAscLimitTable*>(value);
            if (t == nullptr || t->ulNum == 0 || t->ulNum > ALASC_LIMIT_ROWS) return 0;
            s->pLimit = t;
            // The next frame takes a row of the new table at once, without hysteresis against a
            // point from the old one.
            s->cRow = -1;
            break;
        }
        case ALASC_PRM_LOCK_ON: s->ucLock = 1; break;
        case ALASC_PRM_LOCK_OFF: s->ucLock = 0; break;
        case ALASC_PRM_STAB_ON: s->ucStabOn = 1; break;
        case ALASC_PRM_STAB_OFF: s->ucStabOn = 0; break;
        case ALASC_PRM_STAB_MODE: {
            if (value == nullptr) return 0;
            s->ulMode = *static_cast<const uint32_t*>(value);
            // Bit 0 overrides an earlier ALASC_PRM_STAB_ON or ALASC_PRM_STAB_OFF.
            s->ucStabOn = s->ulMode & 1;
            // The ring indices belong to the old window length and could lie outside a shorter
            // one.
            ResetStab(s);
            break;
        }
        case ALASC_PRM_DEBUG_MARK: {
            // {row, column} of the output table set to the layout's largest value.
            const auto* at = static_cast<const uint32_t*>(value);
            const AlAscSourceRecord* r = s->pRec;
            if (at == nullptr || !RecordValid(r) || at[0] >= r->usHeight || at[1] >= r->usWidth) return 0;
            const uint32_t gb = GroupBytes(r->ulFormat);
            uint32_t shift;
            uint8_t* p = ValueAddress(r, r->pvOut, at[0], at[1], &shift);
            // A packed value is ORed in at its shift, so the others in its group survive; in the
            // 32-bit layout only the low half is written.
            if (ValuesPerGroup(r->ulFormat) == 1)
                StoreLe(p, gb == 4 ? 2 : gb, 0xFFFF);
            else
                StoreLe(p, gb, LoadLe(p, gb) | uint64_t{0xFFF} << shift);
            break;
        }
        default: return 0;
    }
    // The history is the OR of the ids given: the five needed make 0x110F.
    for (uint32_t h : kHistoryIds)
        if (id == h) c->ulHistory |= id;
    return 1;
}

uint32_t AlAscGetParam(AlAscChannel* channel, uint32_t id, int32_t* out) {
    Shared* s = Usable(channel);
    if (s == nullptr || out == nullptr) return 0;
    const Channel* c = Ch(channel);
    // Answered before the readiness check, so a caller can see which ids are still to be given.
    if (id == ALASC_GET_HISTORY) {
        *out = static_cast<int32_t>(c->ulHistory);
        return 1;
    }
    if (!Ready(c)) {
        RecordError(s, ALASC_ERR_GET_NOT_READY);
        return 0;
    }
    switch (id) {
        case ALASC_GET_PROGRESS: *out = s->ucMixDone; return 1;
        case ALASC_GET_RATIO: *out = s->lRatio; return 1;
        case ALASC_GET_STAB_RATIO: *out = s->lCurrent; return 1;
        // The state is in the low byte and oscillation in bit 8: 0x102 is stable but oscillating.
        case ALASC_GET_STAB_STATUS: *out = s->ucState | s->ucOsc << 8; return 1;
        default: return 0;
    }
}

// Reads the output as it stands, even in mid-blend, and out must hold rows * cols values. Five
// points over 17 rows fall on 0, 4, 8, 12 and 16, a single one on row 8.
uint32_t AlAscWrapShdSampling(AlAscChannel* channel, uint32_t rows, uint32_t cols, uint16_t* out) {
    Shared* s = Usable(channel);
    if (s == nullptr || out == nullptr || !RecordValid(s->pRec)) return 0;
    const AlAscSourceRecord* r = s->pRec;
    if (rows == 0 || cols == 0 || rows > r->usHeight || cols > r->usWidth) return 0;
    // Evenly spread from the first to the last row and column; one point is the middle.
    auto place = [](uint32_t i, uint32_t n, uint32_t size) { return n == 1 ? size / 2 : i * (size - 1) / (n - 1); };
    for (uint32_t i = 0; i < rows; ++i)
        for (uint32_t j = 0; j < cols; ++j)
            out[i * cols + j] = static_cast<uint16_t>(ValueAt(r, r->pvOut, place(i, rows, r->usHeight),
                                                              place(j, cols, r->usWidth)));
    return rows * cols;
}

void AlAscWrapDebugPrint(AlAscChannel* channel, AlPrinter printer) {
    Shared* s = Usable(channel);
    if (s == nullptr || printer == nullptr) return;
    const Channel* c = Ch(channel);
    printer("[asc]ch%d ratio:%d stab:%d", c->ulNumber, static_cast<uint32_t>(s->lRatio),
            static_cast<uint32_t>(s->lCurrent));
    printer("[asc]tables %d,%d e:%d", s->ucMixA, s->ucMixB, s->ucMixE);
    printer("[asc]progress:%d state:%x history:%x", s->ucMixDone, s->ucState | s->ucOsc << 8, c->ulHistory);
    printer("[asc]error:%x", static_cast<uint32_t>(s->lError), 0, 0);
}

// Snaps a coordinate to a grid of 1/400, so small changes within a cell leave the ratio alone.
// With ALASC_ONE as 65536, 16384 falls in cell 0 and gives 16465, while 19661 falls in cell 20 and
// gives 20 * 163 + 16465 = 19725.
int32_t AlAscMscQuantise(int32_t v) {
    const int64_t cell = (static_cast<int64_t>(v) * 400 - 100 * int64_t{ALASC_ONE}) >> 16;
    return static_cast<int32_t>(cell * 163 + 16465);
}

// The strongest point wins; contributions are not added. No source or no point in reach gives 0,
// which is table 0 alone unless the limits raise it.
int32_t AlAscMscUpdateMixRatio(const AlAscColorSource* source, int32_t x, int32_t y) {
    if (source == nullptr) return 0;
    const int64_t qx = AlAscMscQuantise(x), qy = AlAscMscQuantise(y);
    int32_t best = 0;
    const uint32_t n = std::min<uint32_t>(source->ulNum, ALASC_SOURCE_MAX);
    for (uint32_t i = 0; i < n; ++i) {
        const AlAscColorPoint& p = source->atPoint[i];
        if (p.lRadius <= 0) continue;  // no reach
        const int64_t dx = qx - p.lX, dy = qy - p.lY;
        const int64_t r2 = static_cast<int64_t>(p.lRadius) * p.lRadius;
        const int64_t d2 = dx * dx + dy * dy;
        // At or beyond the radius a point adds nothing, not even its offset.
        if (d2 >= r2) continue;
        const int64_t l = (d2 << 16) / r2;  // below 1.0
        // The gain fades with the squared distance: at half the radius l is a quarter, so three
        // quarters of lGain remain before the offset.
        const int64_t m = (((ALASC_ONE - l) * p.lGain) >> 16) + p.lOffset;
        best = std::max(best, static_cast<int32_t>(std::clamp<int64_t>(m, 0, ALASC_RATIO_MAX)));
    }
    return best;
}

// The caller's ratio skips the colour source, the fixed ratio and the limits, and no history is
// required. Lock and stabiliser still apply, and lRatio is left unchanged.
int32_t AlAscDsiMain(AlAscChannel* channel, int32_t ratio) {
    Shared* s = Usable(channel);
    if (s == nullptr) return 0;
    if (!TablesReady(*s)) {
        RecordError(s, ALASC_ERR_NO_TABLE);
        return s->lCurrent;
    }
    Apply(s, ratio, true);
    return s->lCurrent;
}

uint32_t AlAscMain(AlAscChannel* channel, int32_t x, int32_t y) { return MainStep(channel, x, y, false); }

uint32_t AlAscMainCsd(AlAscChannel* channel, int32_t x, int32_t y) { return MainStep(channel, x, y, true); }

// -1 means the block is null or was never laid out. Channel 0 exists in every laid-out block
// because setup refuses n = 0.
int32_t AlAscGetErrorCode(const void* block) {
    AlAscChannel* c = AlAscGetChannel(const_cast<void*>(block), 0);
    return c == nullptr ? -1 : Ch(c)->Sh()->lError;
}

void AlAscSetErrorCode(void* block, int32_t code) {
    AlAscChannel* c = AlAscGetChannel(block, 0);
    if (c != nullptr) RecordError(Ch(c)->Sh(), code);
}

// Ends at 255 so that it fits ucMixE; even a ratio of ALASC_ONE therefore keeps 1/256 of the first
// table.
uint32_t AlAscMixWeight(int32_t ratio) {
    const int64_t r = std::clamp<int64_t>(ratio, 0, ALASC_ONE);
    return static_cast<uint32_t>((r * 255) >> 16);
}

// count is in values, not bytes, and must fill whole groups. Bad arguments return 0 before
// anything is written.
uint32_t AlAscMixRow(const void* a, const void* b, void* out, uint32_t count, uint32_t e, uint32_t format) {
    if (a == nullptr || b == nullptr || out == nullptr || format > ALASC_FMT_P12_64 || e > 256) return 0;
    const uint32_t per = ValuesPerGroup(format), gb = GroupBytes(format);
    if (count % per != 0) return 0;
    const auto* pa = static_cast<const uint8_t*>(a);
    const auto* pb = static_cast<const uint8_t*>(b);
    auto* po = static_cast<uint8_t*>(out);
    for (uint32_t g = 0; g < count / per; ++g, pa += gb, pb += gb, po += gb) {
        const uint64_t va = LoadLe(pa, gb), vb = LoadLe(pb, gb);
        uint64_t vo;
        if (per == 1) {
            // In 4-byte groups only the low 16 bits are blended; the upper half is carried over
            // from a.
            const uint64_t mask = gb == 1 ? 0xFF : 0xFFFF;
            vo = (va & ~mask) | Blend(static_cast<uint32_t>(va & mask), static_cast<uint32_t>(vb & mask), e);
        } else {
            // Starting from a's group keeps its spare top bits, as the loop replaces only the
            // 12-bit fields.
            vo = va;
            for (uint32_t k = 0; k < per; ++k) {
                const uint32_t shift = 12 * k;
                const uint64_t m = uint64_t{0xFFF} << shift;
                const uint32_t v = Blend(static_cast<uint32_t>((va & m) >> shift), static_cast<uint32_t>((vb & m) >> shift), e);
                vo = (vo & ~m) | static_cast<uint64_t>(v) << shift;
            }
        }
        StoreLe(po, gb, vo);
    }
    return 1;
}

}  // extern "C"

// The rate changer: blocks of 16,400 samples (8,200 when slowing down), each analysed into
// pitch periods, marked by the rate's pattern of one to five periods in twelve, and
// rebuilt period by period with cross-fades over the removed or inserted periods.
#include "rate_change.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "speech/nven.h"
#include "speech/tts_state.h"

namespace {

// Speeds speech up or slows it down by removing or repeating whole pitch periods.
// Duration_Control_for_TTS cuts the samples into blocks and gives each to Dur_Ctrl with a fresh
// tracker state. Dur_Ctrl calls V_AMDF period by period, feeding each result back into the state
// that narrows the next search, then turns the marks into signed steps for PSOLA. PSOLA moves the
// input, output and period positions through its pointers, so its calls must run in period order.
// Samples after the last tracked period are copied as they are.
constexpr int kFastBlock = 16400, kSlowBlock = 8200;
// The tracker returns no period under 30 samples, so a full block holds at most 16,400 / 30 = 546
// of them.
constexpr int kMaxPeriods = kFastBlock / 30 + 2;

// Row r marks r + 1 of every 12 periods.
const int8_t mod_table[10][12] = {
    {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1},
    {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, {0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1}, {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1},
    {0, 1, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1}, {0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1}, {0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1},
    {0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}};

// Writes the L-sample cross-fade from a (fading out) to b (fading in).
void CrossFade(const int16_t* a, const int16_t* b, int len, int16_t* out) {
    for (int t = 0; t < len; ++t)
        out[t] = static_cast<int16_t>((static_cast<int32_t>(a[t]) * (len - t) + static_cast<int32_t>(b[t]) * t) / len);
}

// len samples of the period [start, start + length) of x: from its start (zeros after a
// short period) or ending at its end (zeros before).
void Window(const int16_t* x, int start, int length, int len, bool from_start, int16_t* out) {
    for (int t = 0; t < len; ++t) {
        // Counted from the end, k starts at length - len: a period of 80 in a window of 100 starts
        // at -20 and gives 20 zeros first; a window of 60 starts at sample 20.
        const int k = from_start ? t : length - len + t;
        out[t] = k >= 0 && k < length ? x[start + k] : 0;
    }
}

}  // namespace

extern "C" {

// Other sample rates leave the state untouched; from the caller's zeroed state Dur_Ctrl then
// tracks no period and copies the block unchanged.
void Initialization(PitchTrackState* s) {
    const int code = nVen_GetTTS_DBSmplRate();
    if (code == TTS_RATE_16K) *s = PitchTrackState{0, 80, 80, 160, 30};
    if (code == TTS_RATE_22K) *s = PitchTrackState{0, 110, 110, 220, 40};
}

void V_AMDF(PitchTrackState* s, int p, const int16_t* x, int16_t* period, int16_t* voicing) {
    const int nominal = s->nominal;
    int lo = nominal - nominal / 2, hi = nominal + nominal / 2;
    // After a voiced period the search stays within a quarter of it: a last period of 100 tries
    // lags 75 to 124.
    if (s->voicing == 2) {
        lo = std::max(s->last - (s->last >> 2), static_cast<int>(s->shortest));
        hi = std::min(s->last + (s->last >> 2), static_cast<int>(s->longest));
    }
    *period = s->last;
    int best = -1, lag = 0;
    int64_t mean_sum = 0;
    for (int k = lo; k < hi; ++k) {
        int d = 0;
        for (int j = 0; j < nominal; ++j) d += std::abs(x[p + j] - x[p + k + j]);
        // The strict comparison keeps the shortest of equally good lags.
        if (best < 0 || d < best) best = d, lag = k;
        mean_sum += d / 10;
    }
    const int lags = hi - lo;
    if (lags <= 0) {
        *voicing = 0;
        return;
    }
    const int64_t mean = mean_sum / lags;
    // Each sum entered the mean divided by 10, so the best lag must lie below about 80% of the
    // average difference to count as periodic.
    if (best < 8 * mean && lag > 0) {
        int zero = 0;
        int64_t magnitude = 0;
        for (int j = 0; j < lag; ++j) {
            if (j + 1 < lag && static_cast<int32_t>(x[p + j]) * x[p + j + 1] < 0) ++zero;
            magnitude += std::abs(x[p + j]);
        }
        const int64_t avg = magnitude / lag;
        if (zero > lag / 3) {
            *period = static_cast<int16_t>(nominal), *voicing = 1;
        } else if (avg > 299) {
            *period = static_cast<int16_t>(lag), *voicing = 2;
        } else {
            *period = static_cast<int16_t>(nominal), *voicing = 0;
        }
        return;
    }
    *period = static_cast<int16_t>(nominal);
    *voicing = mean > 599 ? 1 : 0;
}

void PSOLA(const int16_t* T, int n, const int16_t* x, int16_t* out, int* q, int* o, int* out_length, int* i) {
    int16_t a[2 * 220 + 2], b[2 * 220 + 2];
    if (n == 0) {
        std::memcpy(out + *o, x + *q, sizeof(int16_t) * static_cast<size_t>(T[*i]));
        *q += T[*i], *o += T[*i], ++*i;
    } else if (n > 0) {
        // The inserted period starts like the current one and ends like the previous one, so both
        // of its edges continue the signal. Needs *i >= 1, and leaves *q and *i alone, so the
        // current period is still to be copied.
        const int len = (T[*i - 1] + T[*i]) / 2;
        Window(x, *q, T[*i], len, true, a);
        Window(x, *q - T[*i - 1], T[*i - 1], len, false, b);
        for (int r = 0; r < n; ++r, *o += len) CrossFade(a, b, len, out + *o);
    } else {
        const int k = -n;
        // Fades from the first removed period into the one after the removed run, so *i + k must
        // be a valid period. With n = -2 and periods 100, 100, 120, 320 samples are read and 110
        // written.
        const int len = (T[*i + k] + T[*i]) / 2;
        int last_start = *q;
        for (int m = 0; m < k; ++m) last_start += T[*i + m];
        Window(x, *q, T[*i], len, true, a);
        Window(x, last_start, T[*i + k], len, false, b);
        CrossFade(a, b, len, out + *o);
        *o += len;
        *q = last_start + T[*i + k];
        *i += k + 1;
    }
    if (out_length) *out_length = *o;
}

void Dur_Ctrl(int faster, int rate, const int16_t* input, int16_t* output, int count, int* out_count,
              PitchTrackState* s) {
    // The block is read from a copy, so the output may overwrite the input as it goes.
    static thread_local int16_t x[kFastBlock];
    const int n = std::clamp(count, 0, kFastBlock);
    std::memcpy(x, input, sizeof(int16_t) * static_cast<size_t>(n));
    int16_t period[kMaxPeriods], voicing[kMaxPeriods];
    int8_t mark[kMaxPeriods] = {};
    int c = 0, e = 0;
    if (s->nominal > 0 && s->longest > 0 && s->shortest > 0) {
        // The margin keeps V_AMDF inside the block: it reads up to one nominal period beyond its
        // largest lag.
        while (e < n - s->nominal - s->longest && c < kMaxPeriods) {
            V_AMDF(s, e, x, &period[c], &voicing[c]);
            if (period[c] <= 0) break;
            s->last = period[c];
            s->voicing = voicing[c];
            e += period[c++];
        }
    }
    const int r = std::min(std::max(rate, 1), 5);
    for (int j = 0; j < c; ++j) {
        if (!mark[j]) mark[j] = mod_table[r - 1][j % 12];
        if (mark[j] && j + 1 < c && voicing[j] != voicing[j + 1]) {
            // A mark on a voicing change moves into the stretch whose voicing it keeps.
            if (j >= 2 && voicing[j - 1] == voicing[j]) mark[j - 1] = 1;
            else if (j < c - 2 && voicing[j + 2] == voicing[j + 1]) mark[j + 1] = 1;
            mark[j] = 0;
        }
    }
    // A removal fades into the period after it, so a mark on the last period moves back by one.
    if (faster && c >= 2 && mark[c - 1]) mark[c - 1] = 0, mark[c - 2] = 1;
    for (int j = 0; j + 1 < c; ++j)
        if (mark[j] && mark[j + 1]) {
            // A run of marks folds into its first entry, so 0 1 1 0 becomes 0 2 0 0 and PSOLA
            // handles it in one call.
            int k = j + 1;
            for (; k < c && mark[k]; ++k) mark[j] = static_cast<int8_t>(mark[j] + mark[k]), mark[k] = 0;
            j = k - 1;
        }
    int q = 0, o = 0, i = 0;
    bool inserted = false;
    while (i < c) {
        int step = 0;
        if (faster) {
            step = -mark[i];
            if (i - step >= c) step = 0;  // a removal never reaches past the last period
        } else {
            // An insertion does not advance i, so the next pass must copy that same period instead
            // of inserting again.
            step = inserted || i == 0 ? 0 : mark[i];
        }
        PSOLA(period, step, x, output, &q, &o, nullptr, &i);
        inserted = !faster && step > 0;
    }
    std::memcpy(output + o, x + e, sizeof(int16_t) * static_cast<size_t>(n - e));
    *out_count = o + n - e;
}

int Duration_Control_for_TTS(int16_t* samples, int bytes, int rate) {
    if (rate == 0 || !samples || bytes <= 0) return bytes;
    const int n = bytes / 2;
    const bool faster = rate < 0;
    int block = kFastBlock, step = -rate;
    int16_t* input = samples;
    if (!faster) {
        // Up to step 2 the 24,600 limit decides; from step 3 on the product does, as step 5 allows
        // 328,000 / 16 = 20,500 samples.
        if (n > 24600 || static_cast<int64_t>(n) * (rate + 11) > 328000) return bytes;
        block = kSlowBlock, step = rate;
        // Moving the input up by one block lets the longer output grow from the front of the
        // buffer behind the input still to be read.
        std::memmove(samples + kSlowBlock, samples, sizeof(int16_t) * static_cast<size_t>(n));
        input = samples + kSlowBlock;
    }
    int total = 0;
    const int blocks = n / block + (n % block ? 1 : 0);
    for (int k = 0; k < blocks; ++k) {
        PitchTrackState s{};
        Initialization(&s);
        const int len = k == blocks - 1 && n % block ? n % block : block;
        int out = 0;
        Dur_Ctrl(faster ? 1 : 0, step, input + static_cast<ptrdiff_t>(k) * block, samples + total, len, &out, &s);
        total += out;
    }
    return 2 * total;
}

}  // extern "C"

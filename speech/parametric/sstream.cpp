// The state-sequence steps (see sstream.h): phase 0 the durations, then for each stream
// 1 set-up, 2 pdf fetch, 3 preparation and 4 generation, and 5 the finish. Every index
// into the label store, the frame flags, the targets and the play-sync table is bounded
// by its array, whatever the labels and the model say.
#include "sstream.h"

#include <cstring>

#include "labels.h"
#include "pstream.h"
#include "smoothing.h"
#include "speech/tts_state.h"

using namespace htsmodel;

extern "C" {
// Runs a sentence through a small state machine, one slice per call, with HTS_SStreamSet_create
// choosing the step from step->phase. Label durations fix the frame and state counts first; every
// later allocation and index depends on them. Each stream then passes through set-up, fetch,
// preparation and generation before the next one starts, because later streams reuse arrays of the
// first. The finish smooths F0 and copies out the targets. Progress lives in the step record and
// in these globals, so a sentence must run to its end before another begins.
HTS_TargetVar g_HTStargetVar;
// Rounding error in Q15 frames, carried from state to state and from slice to slice; it is cleared
// at the first label.
int32_t duration_remain;
// Frame total at the end of the last recorded label; the next label's target duration is the
// difference to it.
int32_t durPre;
int32_t durCnt;
int32_t g_word_pos_hts;
int32_t pst_length;
int32_t length_dur;
// Set while 26 is taken off engine.speed, so that the next duration slice can put it back first.
int32_t g_bHTSShortSentence;
}

namespace {

// How many frames each window reaches to the left and right: window 0 sees only its own frame, the
// other two also see both neighbours.
constexpr int kLeftWidth[3] = {0, -1, -1};   // Win_l_Width
constexpr int kRightWidth[3] = {0, 1, 1};    // Win_r_Width
constexpr int kPhaseFinished = 6;            // phase 5 has run: later calls only answer 1

bool Wide() { return engine.sampling_rate == 22050; }
bool Pause(int phone) { return phone == 0 || phone == 255; }
bool Is(int id, const char* name) { return std::strcmp(HTS_PhonemeString(id), name) == 0; }
bool Triple(const uint8_t* l, const char* p, const char* c, const char* n) {
    return Is(l[1], p) && Is(l[2], c) && Is(l[3], n);
}
// The label count every loop uses, held within 0 and HTS_MAX_LABELS whatever size says.
int Labels(const HTS_Label* label) {
    return label->size < 0 ? 0 : label->size > HTS_MAX_LABELS ? HTS_MAX_LABELS : label->size;
}
// Multiplier for short labels: the fewer frames, the larger. A sum of 5 gives 4, 8 gives 3, 10
// gives 2, and from 11 on the length stays.
int Len(int d) { return d <= 5 ? 4 : d <= 8 ? 3 : d <= 10 ? 2 : 1; }

void MarkSilent(HTS_StepState* step, int32_t from, int32_t n) {
    for (int32_t f = from; f < from + n && f < HTS_MAX_FRAMES; ++f)
        if (f >= 0 && step->frame_flag) step->frame_flag[f] = 1;
}

// The state frames of a label before the pause rule: the voice's own timing rules.
int32_t VoiceRules(const uint8_t* l, int32_t n) {
    // The rules chain, each working on the truncated result of the one before. A single frame
    // times 60 / 100 becomes 0, so the caller lifts a zero back to 1.
    const int lang = g_nTTS_Language, actor = g_nTTS_VoiceActor;
    if (lang == TTS_LANG_US_ENGLISH && actor == 5) n = n * 100 / 84;
    if (lang == TTS_LANG_JAPANESE) n = n * 100 / 83;
    if (lang == TTS_LANG_KOREAN && actor == 2) {
        if (g_nTTS_VoiceEmotion == 3) n = n * 100 / 90;
        if (((Is(l[2], "e") && Is(l[3], "P") && l[4] == 0) || (Is(l[1], "e") && Is(l[2], "P") && l[3] == 0)) &&
            l[47] == 4)
            n *= 2;
        if (Triple(l, "xx", "i", "xx")) n = n * 60 / 100;
        const bool oneSyllable = l[30] == 0 && l[40] == 0 && l[32] == 1;
        if (Wide() && oneSyllable && Triple(l, "xx", "h", "i")) n = n * 80 / 100;
        if (Wide() && oneSyllable && Triple(l, "h", "i", "xx")) n = n / 2;
    }
    return n;
}

int32_t PauseFrames(const uint8_t* l, const HTS_StepState* step) {
    const int lang = g_nTTS_Language, actor = g_nTTS_VoiceActor;
    const bool korean2 = lang == TTS_LANG_KOREAN && actor == 2;
    const int32_t korean = g_nTTS_VoiceEmotion == 3 ? 8 : 6;
    int32_t n = 6;
    if (step->label == 0)
        n = Wide() && lang == TTS_LANG_US_ENGLISH && actor == 0 ? 4 : 6;
    else if (l[2] == 255)
        n = lang == TTS_LANG_US_ENGLISH ? (actor == 1 ? 2 : 6) : korean2 ? korean : lang == TTS_LANG_JAPANESE ? 7 : 6;
    else
        n = korean2 ? korean : Wide() && lang == TTS_LANG_US_ENGLISH && actor == 0 ? 2 : lang == TTS_LANG_JAPANESE ? 9 : 6;
    // Applied to each state of the pause: 6 frames become 4 at speed -1 or -2 and 3 from -3 down.
    const int speed = g_nTTS_SpeechSpeed;
    if (speed == -1 || speed == -2) n = 2 * n / 3;
    if (speed <= -3) n = n / 2;
    return n == 0 ? 1 : n;
}

// The Korean multiplier of a label's frame sum d.
int KoreanFactor(const uint8_t* l, int d) {
    // The tests form a chain in which the first matching branch decides, so reordering them
    // changes results. The factor is worked out from d, the sum over the label's five states, and
    // 1 means no change.
    auto t = [&](const char* p, const char* c, const char* n) { return Triple(l, p, c, n); };
    const bool prevPause = Pause(l[1]), nextPause = Pause(l[3]);
    int h = 1;
    if (l[25] != l[2]) {
        if (l[16] != 0 || g_nTTS_SpeechSpeed >= -1)
            h = 1;
        else if (t("u", "p", "o"))
            h = d > 20 ? 1 : l[47] > 2 ? 4 : 1;
        else if (t("i", "Q", "xx"))
            h = d <= 20 ? 4 : 1;
        else if (t("O", "Q", "xx") || t("u", "N", "xx"))
            h = Len(d);
    } else if (l[32] == 1 && l[12] <= 2) {
        h = (Is(l[2], "i") || Is(l[2], "o")) && prevPause && nextPause ? (d <= 25 ? 4 : 1) : Len(d);
    } else if (l[2] == l[1] && l[2] == l[3]) {
        h = d <= 5 ? 4 : d <= 15 ? 3 : 1;
    } else if (prevPause) {
        h = Len(d);
    } else if (l[16] != 0) {
        h = t("o", "O", "i") || t("r", "O", "i") ? Len(d) : 1;
    } else {
        // h0 is the fallback when no listed triple shortens or stretches the label by its own
        // scale. It exceeds 1 only before a pause: d = 11 gives 3 when l[47] is 4 or 5, 2 when it
        // is 3, and otherwise 1.
        int h0 = 1;
        if (nextPause) h0 = d <= 5 ? 4 : d <= 8 ? 3 : d <= 11 ? (l[47] == 4 || l[47] == 5 ? 3 : l[47] == 3 ? 2 : 1) : 1;
        if (t("t", "o", "K"))
            h = d <= 5 ? 5 : d <= 8 ? 4 : d <= 10 ? 3 : h0;
        else if (t("p", "o", "N") || t("p", "i", "Q") || t("a", "O", "Q") || t("l", "A", "K") || t("J", "u", "N") ||
                 t("h", "V", "Q") || t("b", "u", "K"))
            h = d <= 5 ? 4 : d <= 8 ? 3 : d <= 10 ? 2 : h0;
        else
            h = h0;
    }
    return h;
}

}  // namespace

extern "C" {

// The tree search counts states from 0, so the three wrappers subtract kFirstState.
int tree_mgc(int state, const uint8_t* label) { return HTS_SearchPDFNew(label, kMgc, state - kFirstState); }
int tree_lf0(int state, const uint8_t* label) { return HTS_SearchPDFNew(label, kLf0, state - kFirstState); }
int tree_mvf(int state, const uint8_t* label) { return HTS_SearchPDFNew(label, kMvf, state - kFirstState); }

int HTS_ModelSet_get_duration_New(HTS_ModelSet*, const uint8_t* label, int32_t* mean, int32_t* variance,
                                  int32_t*) {
    return HTS_ModelSet_read_duration(HTS_SearchPDFNew(label, -1, 0), mean, variance);
}

// The five state durations of one label with rate factor r; 0 when its pdf cannot be read.
int HTS_ModelSet_get_duration(HTS_ModelSet* ms, const uint8_t* l, HTS_SStreamSet* sss, int32_t* state_pos,
                              int32_t r, HTS_StepState* step, int32_t* offset) {
    int32_t m[kStates], v[kStates];
    if (!HTS_ModelSet_get_duration_New(ms, l, m, v, offset)) return 0;
    const int first = *state_pos;
    int32_t d = 0;
    for (int s = 0; s < kStates; ++s) {
        // Mean plus r times variance, in Q15 frames. A negative r shortens a state in proportion
        // to its variance, so states that vary more give up more.
        const int32_t x = m[s] + static_cast<int32_t>((static_cast<int64_t>(v[s]) * r) >> 15);
        // Rounds to whole frames and carries the rest. Two states of 2.4 frames give 2 with 0.4
        // left over, then 2.8 rounds to 3 and leaves -0.2, so the total stays close to the exact
        // sum.
        const int32_t q = ((duration_remain + x + 16384) >> 15) * 32768;
        int32_t n;
        if (q < 32768) {
            // A state lasts at least one frame. The excess is charged to duration_remain, and
            // later states pay it back.
            n = 1;
            duration_remain += x - 32768;
        } else {
            n = q / 32768;
            duration_remain += x - q;
        }
        // Runs after the carry is settled, so what these rules add or remove is not evened out by
        // later states.
        n = VoiceRules(l, n);
        if (n == 0) n = 1;
        if (Pause(l[2])) {
            n = PauseFrames(l, step);
            // Must come before total_frame grows, since it still points at this state's first
            // frame. The pause's first state is not marked.
            if (s > 0) MarkSilent(step, sss->total_frame, n);
        }
        sss->duration[(*state_pos)++] = n;
        sss->total_frame += n;
        d += n;
    }
    // Pauses leave here, so their marked frames are not moved by the stretching below.
    if (g_nTTS_Language != TTS_LANG_KOREAN || Pause(l[2])) return 1;
    int h = KoreanFactor(l, d);
    // Here h divides instead of multiplying: with d = 55 it is 3, and a state of 11 frames becomes
    // 3.
    if (g_nTTS_VoiceActor == 2 && l[16] == 0 && Triple(l, "O", "Q", "xx")) {
        h = d > 59 ? 4 : d > 49 ? 3 : h;
        if (h == 1) return 1;
        for (int s = first; s < *state_pos; ++s) {
            const int32_t n = sss->duration[s] / h;
            // A state too short to divide keeps its frames, because zero would remove it.
            if (n == 0) continue;
            sss->total_frame += n - sss->duration[s];
            sss->duration[s] = n;
        }
    } else if (h != 1) {
        // Limits the stretch: d = 12 with h = 3 would give 36 frames, so h drops to 2 and the
        // label gets 24.
        if (d * h > 33) h -= 1;
        for (int s = first; s < *state_pos; ++s) {
            // total_frame is corrected from the old duration, so this line has to precede the
            // multiplication.
            sss->total_frame += (h - 1) * sss->duration[s];
            sss->duration[s] *= h;
        }
    }
    return 1;
}

}  // extern "C"

namespace {

// Ends the sentence without output: the decode step finds no streams.
int Fail(HTS_PStreamSet* pss, HTS_StepState* step) {
    HTS_PStreamSet_initialize(pss);
    step->phase = kPhaseFinished;
    return 1;
}

int32_t RateFactor(HTS_Label* label, int from, int32_t speed) {
    // 256 is normal speed and needs no correction; returning here for 0 also protects the division
    // below.
    if (speed == 0 || speed == 256) return 0;
    int64_t j = 0, v = 0;
    const int n = Labels(label);
    // Looks only at the labels of the coming slice, so each slice of up to 20 labels gets a factor
    // of its own.
    for (int k = from; k < n && k < from + HTS_LABELS_PER_STEP; ++k) {
        int32_t m[kStates], var[kStates];
        if (!HTS_ModelSet_get_duration_New(&engine.ms, label->label[k], m, var, nullptr)) continue;
        for (int s = 0; s < kStates; ++s) j += m[s], v += var[s];
    }
    if (v == 0) return 0;
    // Solves sum(m + rho * v) = sum(m) * 256 / speed for rho in Q15. With a mean sum of 100, a
    // variance sum of 50 and speed 320 the target is 80, so rho is -0.4, stored as -13107.
    int32_t rho = static_cast<int32_t>((((j * 256) / speed - j) * 32768) / v);
    if (g_nTTS_SynthesisMode == 2 || (g_nTTS_SynthesisMode == 1 && g_nTTS_PASentence != 0)) rho = 0;
    return rho;
}

void PlayPositions(int k, int32_t total_frame) {
    int32_t t = WordIndex_of_HTS_phone[k];
    if (t < 0 || t >= TTS_PLAY_SYNC_ENTRIES) t = 0;
    stTTSPcmSpan* span = g_stPlaySyncInfo.astPcmSpan;
    // A new entry opens only when the word index rises; labels with the same or a lower index
    // extend the current one.
    if (k == 0 || t > g_word_pos_hts) {
        g_word_pos_hts = t;
        // Starting at the previous entry's end leaves no gap between neighbouring words.
        span[t].unStart = t == 0 ? 0 : span[t - 1].unEnd;
    }
    // Rewritten after each label, so the end grows with the word. At the lower rate, 25 frames add
    // 4000 to g_unTTSTotalSize.
    span[g_word_pos_hts].unEnd = g_unTTSTotalSize.load() + static_cast<uint32_t>(total_frame) * (Wide() ? 220u : 160u);
}

int Durations(HTS_SStreamSet* sss, HTS_ModelSet* ms, HTS_Label* label, HTS_PStreamSet* pss, HTS_StepState* step,
              int32_t* offset) {
    const int n = Labels(label);
    if (step->label == 0) {
        sss->nstate = kStates;
        sss->nstream = ms->nstream;
        sss->total_frame = 0;
        sss->total_state = n * kStates;
        // The spare entry keeps the size above zero when there are no labels.
        sss->duration = static_cast<int32_t*>(HTS_calloc(n * kStates + 1, sizeof(int32_t)));
        pss->pstream = static_cast<HTS_PStream*>(HTS_calloc(kStreamCount, sizeof(HTS_PStream)));
        pss->nstream = kStreamCount;
        duration_remain = 0;
        if (!sss->duration || !pss->pstream) return Fail(pss, step);
    }
    // A reference, so the clamps and the rule below change the engine's setting for later calls
    // too.
    int32_t& speed = engine.speed;
    if (speed > 2560) speed = 2560;
    if (speed < 0) speed = 256;
    const int app = g_nTTS_Application;
    const bool shortRule = app == 1 || app == 10 || app == 11;
    if (shortRule) {
        // Restoring comes before testing, so repeated slices do not subtract twice: 300 drops to
        // 274, and the next slice goes back to 300 and again to 274.
        if (g_bHTSShortSentence) speed += 26, g_bHTSShortSentence = 0;
        if (speed > 281 && label->size <= 16) speed -= 26, g_bHTSShortSentence = 1;
    }
    const int from = step->label;
    const int32_t rho = RateFactor(label, from, speed);
    int32_t rho2 = rho;
    if (g_nTTS_Language == TTS_LANG_KOREAN && g_nTTS_SpeechSpeed < 0) rho2 = Wide() ? 2 * rho / 5 : 3 * rho / 5;
    // Set once per slice. A value chosen by one of the rules below stays in force for the
    // following labels until another rule changes it.
    int32_t r = rho;
    int32_t state_pos = step->state_pos;
    int k = from;
    for (; k < n && k < from + HTS_LABELS_PER_STEP; ++k) {
        const uint8_t* l = label->label[k];
        const int actor = g_nTTS_VoiceActor;
        if (shortRule && l[47] >= 3 && l[47] <= 5 && l[16] <= 2) {
            r = 0;
        } else if (g_nTTS_Language == TTS_LANG_KOREAN) {
            if (n <= 5 && l[32] == 1)
                r = actor == 2 ? rho2 / 4 : rho2 / 2;
            else if (actor == 1 || actor == 2) {
                if ((n <= 7 && k >= n / 3) || (l[30] == 0 && l[40] == 0 && (l[32] == 2 || l[32] == 3) && k > 2))
                    r = actor == 1 ? rho2 : rho2 / 2;
            }
        }
        if (!HTS_ModelSet_get_duration(ms, l, sss, &state_pos, r, step, offset)) return Fail(pss, step);
        PlayPositions(k, sss->total_frame);
        step->label = k;
        if (g_nTTS_SynthesisMode != 0 && durCnt < HTS_TARGET_PHONES) {
            // Taken after all stretching, so the target equals the frames the label really
            // occupies.
            if (g_HTStargetVar.duration) g_HTStargetVar.duration[durCnt] = sss->total_frame - durPre;
            ++durCnt;
            durPre = sss->total_frame;
        }
    }
    // k is the first label not yet handled, where the next slice resumes.
    step->label = k;
    step->state_pos = state_pos;
    // The counters go back to zero because the fetch phase walks the same labels and states again
    // for each stream.
    if (k >= n) {
        step->phase = 1;
        step->label = 0;
        step->state_pos = 0;
        // From here on the frame count is fixed; the flag arrays and the log F0 rows are sized by
        // it.
        pss->total_frame = sss->total_frame;
        pss->total_state = state_pos;
    }
    return 0;
}

int SetUp(HTS_SStreamSet* sss, HTS_ModelSet* ms, HTS_PStreamSet* pss, HTS_StepState* step) {
    HTS_PStream& p = pss->pstream[step->stream];
    // Counts generated frames and is filled by the fetch: all frames for the mel-cepstrum, only
    // the voiced ones for the other streams.
    p.length = 0;
    pst_length = 0;
    frame_no = 0;  // each stream's voiced flags run from the sentence's first frame
    p.vector_length = ms->stream[step->stream].vector_length;
    p.stream_index = step->stream;
    if (step->stream == kMgc) {
        p.mean = HTS_alloc_matrix_Int(sss->total_state, p.vector_length);
        p.ivar = HTS_alloc_matrix_Int(sss->total_state, p.vector_length);
    } else {
        p.msd_flag = static_cast<int32_t*>(HTS_calloc(sss->total_frame + 1, sizeof(int32_t)));
        if (step->stream == kLf0) {
            // One row per frame rather than per state, since CompactLf0 later spreads each state's
            // row over its voiced frames in the same matrix.
            p.mean = HTS_alloc_matrix_Int(sss->total_frame, p.vector_length);
            p.ivar = HTS_alloc_matrix_Int(sss->total_frame, p.vector_length);
        } else {
            const HTS_PStream& mgc = pss->pstream[kMgc];
            // The mel-cepstrum's rows are free once it is generated and hold a band row.
            p.mean = mgc.vector_length >= p.vector_length ? mgc.mean : HTS_alloc_matrix_Int(sss->total_state, p.vector_length);
            p.ivar = mgc.vector_length >= p.vector_length ? mgc.ivar : HTS_alloc_matrix_Int(sss->total_state, p.vector_length);
        }
        if (!p.msd_flag) return Fail(pss, step);
    }
    if (!p.mean || !p.ivar) return Fail(pss, step);
    step->phase = 2;
    return 0;
}

int Fetch(HTS_SStreamSet* sss, HTS_Label* label, HTS_PStreamSet* pss, HTS_StepState* step) {
    const int n = Labels(label);
    const int stream = step->stream;
    HTS_PStream& p = pss->pstream[stream];
    int k = step->label;
    for (; k < n && k < step->label + HTS_LABELS_PER_STEP; ++k) {
        const uint8_t* l = label->label[k];
        for (int state = kFirstState; state < kFirstState + kStates; ++state) {
            const int32_t frames = sss->duration[step->state_pos];
            int leaf = stream == kMgc ? tree_mgc(state, l) : stream == kLf0 ? tree_lf0(state, l) : tree_mvf(state, l);
            if (stream == kMgc && Wide() && g_nTTS_Language == TTS_LANG_KOREAN) {
                // Fixed leaves, one per state, that replace the tree's choice for particular
                // labels of two voices.
                static constexpr int kM[5] = {84, 147, 667, 645, 416}, kN[5] = {246, 168, 136, 646, 50},
                                     kBi[5] = {72, 37, 392, 496, 15};
                const int i = state - kFirstState;
                if (g_nTTS_VoiceActor == 1) {
                    if (Is(l[2], "M"))
                        leaf = kM[i];
                    else if (Is(l[2], "N"))
                        leaf = kN[i];
                    else if (state == 4 && (leaf == 754 || leaf == 755))
                        leaf = 656;
                } else if (g_nTTS_VoiceActor == 2 && Triple(l, "b", "i", "xx") && l[30] == 0 && l[40] == 0 &&
                           l[32] == 1) {
                    leaf = kBi[i];
                }
            }
            // Log F0 rows are placed at the state's first frame: states of 3, 4 and 2 frames use
            // rows 0, 3 and 7. The other streams use one row per state.
            const int row = stream == kLf0 ? pst_length : step->state_pos;
            int voiced = 1;
            if (stream == kLf0 && row >= sss->total_frame) return Fail(pss, step);
            if (!HTS_ModelSet_read_pdf(stream, state, leaf, p.mean[row], p.ivar[row], &voiced)) return Fail(pss, step);
            if (stream == kMgc) {
                p.length += frames;
            } else {
                if (voiced) p.length += frames;
                // The bound on total_frame keeps the flags inside their array even if the
                // durations add up to more.
                for (int32_t f = frame_no; f < frame_no + frames && f < sss->total_frame; ++f) p.msd_flag[f] = voiced;
                frame_no += frames;
                if (stream == kLf0) pst_length += frames;
            }
            // Steps through the durations in the order they were stored, five per label, across
            // slices.
            ++step->state_pos;
        }
    }
    step->label = k;
    if (k >= n) {
        step->label = 0;
        step->state_pos = 0;
        step->phase = 3;
    }
    return 0;
}

// Log F0 rows, one per frame as fetched, become one per voiced frame; a delta window
// that reaches an unvoiced frame or past the sentence loses its weight.
void CompactLf0(const HTS_SStreamSet* sss, HTS_PStream& p) {
    const int s = p.static_length;
    int32_t vf = 0, frame = 0;
    int32_t mean[3 * kMsdLength], ivar[3 * kMsdLength];
    for (int st = 0; st < sss->total_state; ++st) {
        const int32_t first = frame;
        // Copied out first because the rows are rewritten in place and the first write may land on
        // this very row. vf never passes the current frame, so rows of later states are still
        // intact when their turn comes.
        std::memcpy(mean, p.mean[first < sss->total_frame ? first : 0], sizeof(int32_t) * p.vector_length);
        std::memcpy(ivar, p.ivar[first < sss->total_frame ? first : 0], sizeof(int32_t) * p.vector_length);
        for (int32_t f = first; f < first + sss->duration[st] && f < sss->total_frame; ++f) {
            if (!p.msd_flag[f]) continue;
            for (int w = 0; w < 3; ++w) {
                // With flags 0 1 1 1 0 only the middle frame keeps its delta weights; the outer
                // two have an unvoiced neighbour.
                bool inside = true;
                for (int j = f + kLeftWidth[w]; j <= f + kRightWidth[w]; ++j)
                    if (j < 0 || j >= sss->total_frame || !p.msd_flag[j]) inside = false;
                for (int i = 0; i < s; ++i) {
                    // Means lose 8 fractional bits here while the inverse variances keep their
                    // scale.
                    p.mean[vf][w * s + i] = mean[w * s + i] >> 8;
                    p.ivar[vf][w * s + i] = w == 0 || inside ? ivar[w * s + i] : 0;
                }
            }
            ++vf;
        }
        frame += sss->duration[st];
    }
}

int Prepare(HTS_SStreamSet* sss, HTS_PStreamSet* pss, int32_t* gv_weight, HTS_StepState* step) {
    HTS_PStream& p = pss->pstream[step->stream];
    HTS_PStream& mgc = pss->pstream[kMgc];
    p.win_size = 3;
    p.width = 3;
    p.static_length = p.vector_length / 3;
    if (step->stream == kMgc) {
        // Working arrays sized by the mel-cepstrum's frames. The other streams borrow them, so
        // they must live until the last stream is generated.
        p.g = static_cast<int32_t*>(HTS_calloc(p.length + 1, sizeof(int32_t)));
        p.wum = static_cast<int32_t*>(HTS_calloc(p.length + 1, sizeof(int32_t)));
        p.gv_buf = static_cast<int32_t*>(HTS_calloc(p.length + 1, sizeof(int32_t)));
        p.wuw = HTS_alloc_matrix_Int(p.length, 3);
        p.gv_mean = mgc_gv + 2;
    } else {
        // Without this test a longer stream would write past the borrowed arrays.
        if (p.length > mgc.length) return Fail(pss, step);  // the shared arrays are the mel-cepstrum's
        p.g = mgc.g, p.wum = mgc.wum, p.gv_buf = mgc.gv_buf, p.wuw = mgc.wuw;
        p.gv_mean = (step->stream == kLf0 ? lf0_gv : mvf_gv) + 2;
        if (step->stream == kLf0) {
            // Has to precede CompactLf0, whose local row copies have a fixed size.
            if (p.static_length > kMsdLength / 3 || p.vector_length > kMsdLength) return Fail(pss, step);
            CompactLf0(sss, p);
        }
    }
    // Each stream gets its own output rows; unlike the working arrays they are not shared, since
    // smoothing still reads those of two streams.
    p.par = HTS_alloc_matrix_Int(p.length, p.static_length);
    if (!p.g || !p.wum || !p.gv_buf || !p.wuw || !p.par) return Fail(pss, step);
    p.gv_weight = gv_weight ? gv_weight[step->stream] : 0;
    step->dimension = 0;
    step->phase = 4;
    return 0;
}

int Finish(HTS_SStreamSet* sss, HTS_Label* label, HTS_PStreamSet* pss, HTS_StepState* step) {
    // Must run before the targets are copied, because it turns the voiced flags into the periods
    // read below.
    HTS_smoothing(pss);
    step->phase = kPhaseFinished;
    if (g_nTTS_SynthesisMode == 0) return 1;
    HTS_TargetVar& t = g_HTStargetVar;
    t.nPhone = label->size;
    // Too many labels or frames for the target buffers: only the overflow mark is written and the
    // buffers are left as they are.
    if (label->size > HTS_TARGET_PHONES || durPre > HTS_TARGET_FRAMES) {
        t.nPhone = HTS_TARGET_OVERFLOW;
    } else if (t.duration && t.prev && t.cur && t.next && t.pitch) {
        const int n = Labels(label);
        const int32_t* period = pss->pstream ? pss->pstream[kLf0].msd_flag : nullptr;
        int32_t frame = 0;
        for (int k = 0; k < n && k < durCnt; ++k) {
            t.prev[k] = label->label[k][1];
            t.cur[k] = label->label[k][2];
            t.next[k] = label->label[k][3];
            // frame runs on across labels, so each label's pitch values follow directly on the
            // previous label's. The two frame bounds guard the target buffer and the period array.
            for (int32_t i = 0; i < t.duration[k] && frame < HTS_TARGET_FRAMES && frame < sss->total_frame; ++i, ++frame)
                t.pitch[frame] = period ? period[frame] >> 16 : 0;
        }
        t.nTotalFrame = frame;
    }
    // Ready for the next sentence, whose durations count from zero again.
    durPre = durCnt = 0;
    return 1;
}

}  // namespace

extern "C" {

int HTS_SStreamSet_create(HTS_SStreamSet* sss, HTS_ModelSet* ms, HTS_Label* label, HTS_PStreamSet* pss,
                          int32_t* gv_weight, HTS_StepState* step, int32_t* offset) {
    // Checked on every call, so a missing heap or model ends the sentence in whatever phase it is.
    if (!engine.heap || !ms->stream) return Fail(pss, step);
    switch (step->phase) {
        case 0:
            return Durations(sss, ms, label, pss, step, offset);
        case 1:
            return SetUp(sss, ms, pss, step);
        case 2:
            return Fetch(sss, label, pss, step);
        case 3:
            return Prepare(sss, pss, gv_weight, step);
        case 4: {
            HTS_PStream& p = pss->pstream[step->stream];
            HTS_PStream_mlpg(&p, sss, step->dimension);
            if (++step->dimension >= p.static_length) {
                step->dimension = 0;
                // After a stream's last dimension the next stream begins at set-up; after the last
                // stream comes the finish.
                step->phase = ++step->stream >= kStreamCount ? 5 : 1;
            }
            return 0;
        }
        case 5:
            return Finish(sss, label, pss, step);
        default:
            return 1;
    }
}

int HTS_Engine_create_sstream(HTS_Engine* e) {
    return HTS_SStreamSet_create(&e->sss, &e->ms, &e->label, &e->pss, e->gv_weight, &e->step, e->offset);
}

int param_HTS(void) { return HTS_Engine_create_sstream(&engine); }

}  // extern "C"

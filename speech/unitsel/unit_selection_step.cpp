// The unit-selection step of each language: builds the sentence's diphone targets from the
// per-phone arrays of the pass to synthesis and from either the prosody trees' targets or
// the parametric engine's durations and pitch, finds each target's unit class (or a
// substitute, a missing unit or a pause), runs the search and hands over to waveform
// assembly. The members differ only in the rows of one table.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "decode_state.h"
#include "diphone_targets.h"
#include "missing_phone.h"
#include "phone_tables.h"
#include "speech/tts_services.h"
#include "speech/tts_state.h"
#include "sstream.h"
#include "unit_voice.h"

extern "C" {

nven::unitsel::DiphoneTarget* MCData = nullptr;
uint8_t cart_tpit[nven::unitsel::kWorkPhones];
uint8_t cart_tdur[2 * nven::unitsel::kWorkPhones];
uint8_t cntr_tpit[2 * nven::unitsel::kWorkPhones];
uint8_t text_type_alph[2 * nven::unitsel::kMaxTargets];
int16_t WordIndex_of_diphone[nven::unitsel::kMaxTargets + 1];
int32_t fr_gSynthesisStep = 0;
int32_t fr_gUnitSelectionStep = 0;
int32_t g_CurUnitCount = 0;
int32_t g_nUnitCount = 0;
int32_t min_pitch_d = 20;
int32_t max_pitch_d = 127;

}  // extern "C"

namespace nven::unitsel {
namespace {

using MissingRule = void (*)(int, int, uint8_t*, uint8_t*);

// Where a member's duration and pitch targets come from.
enum class Source { kProsodyTrees, kParametric, kKorean };

struct Member {
    int language;
    Source source;
    MissingRule missing;
    int (*search)();
    const char* skip_after_silence;  // right groups that a silence on the left skips
    // Parametric: the position table of the voice actor and its row width and boundary
    // weight; whether a boundary class of 4 counts as 3.
    const int8_t* (*positions)(int actor, int* size, int* row, int* weight);
    bool four_as_three;
    const char* no_pitch_groups;     // groups that get durations but no pitch target
    bool left_part_for_plosives;     // group 2 also gets its part before the split
    bool french_left_parts;          // (prosody trees) groups 2 and 3 get no part before the split
    bool letters;                    // English: the letter-reading flags of each target
};

const int8_t* UsPositions(int actor, int* size, int* row, int* weight) {
    if (actor == 0) {
        *size = static_cast<int>(US_lrDur_Pos_VA1.size()), *row = 30, *weight = 3;
        return US_lrDur_Pos_VA1.data();
    }
    *size = static_cast<int>(US_lrDur_Pos_VA2.size()), *row = 40, *weight = 4;
    return US_lrDur_Pos_VA2.data();
}
template <const auto& table>
const int8_t* SingleTable(int, int* size, int* row, int* weight) {
    *size = static_cast<int>(table.size()), *row = 30, *weight = 3;
    return table.data();
}

const char kGroup2[] = "2";

const Member kUS = {TTS_LANG_US_ENGLISH, Source::kParametric, ProcessMissingPhone_US, UnitSelection_WeightedViterbi_US,
                    kGroup2, UsPositions, true, "4", false, false, true};
const Member kUK = {TTS_LANG_UK_ENGLISH, Source::kParametric, ProcessMissingPhone_UK, UnitSelection_WeightedViterbi_UK,
                    kGroup2, SingleTable<UK_lrDur_Pos>, false, "4", false, false, true};
const Member kSPN = {TTS_LANG_SPANISH, Source::kParametric, ProcessMissingPhone_SPN, UnitSelection_WeightedViterbi_SPN,
                     kGroup2, SingleTable<SPN_lrDur_Pos>, false, "34", true, false, false};
const Member kMEX = {TTS_LANG_MEXICAN_SPANISH, Source::kParametric, ProcessMissingPhone_MEX,
                     UnitSelection_WeightedViterbi_MEX, kGroup2, SingleTable<MEX_lrDur_Pos>, false, "34", true, false,
                     false};
const Member kBRA = {TTS_LANG_BRAZILIAN_PORTUGUESE, Source::kProsodyTrees, ProcessMissingPhone_BRA,
                     UnitSelection_WeightedViterbi_BRA, kGroup2, nullptr, false, "234", false, false, false};
const Member kPOR = {TTS_LANG_PORTUGUESE, Source::kProsodyTrees, ProcessMissingPhone_POR,
                     UnitSelection_WeightedViterbi_POR, kGroup2, nullptr, false, "234", false, false, false};
const Member kRUS = {TTS_LANG_RUSSIAN, Source::kProsodyTrees, ProcessMissingPhone_RUS,
                     UnitSelection_WeightedViterbi_RUS, kGroup2, nullptr, false, "234", false, false, false};
const Member kGER = {TTS_LANG_GERMAN, Source::kProsodyTrees, ProcessMissingPhone_GER,
                     UnitSelection_WeightedViterbi_GER, kGroup2, nullptr, false, "24", false, false, false};
const Member kITA = {TTS_LANG_ITALIAN, Source::kProsodyTrees, ProcessMissingPhone_ITA,
                     UnitSelection_WeightedViterbi_ITA, kGroup2, nullptr, false, "24", false, false, false};
const Member kKOR = {TTS_LANG_KOREAN, Source::kKorean, ProcessMissingPhone_KOR, UnitSelection_WeightedViterbi_KOR,
                     "", nullptr, true, "02", false, false, false};
const Member kFR = {TTS_LANG_FRENCH, Source::kProsodyTrees, ProcessMissingPhone_FR, UnitSelection_WeightedViterbi_FR,
                    "23", nullptr, false, "234", false, true, false};

// The sentence as the builder reads it: phone arrays bounded by what they hold.
struct Sentence {
    const PhoneTables& tab;
    int n;  // g_nPhones
    bool korean;

    int Raw(int j) const { return j >= 0 && j < n && j < TTS_MAX_PHONES ? alphabet_ID[j] : '#'; }
    // Korean writes an "l" that does not follow an "L" as "r".
    int Code(int j) const { return korean && Raw(j) == 'l' && Raw(j - 1) != 'L' ? 'r' : Raw(j); }
    int Bnd(int j) const { return j >= 0 && j < n && j < TTS_MAX_PHONES ? st_Bnd[j] : 0; }
    uint8_t Index(int j) const { return tab.Index(Code(j)); }
    char Group(int j) const { return PhoneTables::Digit(tab.group, Index(j)); }
    char Join(int j) const { return PhoneTables::Digit(tab.join, Index(j)); }
};

uint8_t Limit127(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 127 ? 127 : v); }
int WithoutStress(int b) { return b > 4 ? b - 5 : b; }
uint8_t Tpit(int j) { return j >= 0 && j < kWorkPhones ? cart_tpit[j] : 0; }
uint8_t Tdur(int k) { return k >= 0 && k < 2 * kWorkPhones ? cart_tdur[k] : 0; }
uint8_t Cpit(int k) { return k >= 0 && k < 2 * kWorkPhones ? cntr_tpit[k] : 0; }

// The parametric engine's arrays, read within what they hold.
int32_t Frames(int i) {
    const HTS_TargetVar& v = g_HTStargetVar;
    return v.duration && i >= 0 && i < HTS_TARGET_PHONES ? v.duration[i] : 0;
}
int Label(int i) {
    const HTS_TargetVar& v = g_HTStargetVar;
    return v.cur && i >= 0 && i < HTS_TARGET_PHONES ? v.cur[i] : 0;
}
int32_t FramePitch(int64_t k) {
    const HTS_TargetVar& v = g_HTStargetVar;
    return v.pitch && k >= 0 && k < HTS_TARGET_FRAMES ? v.pitch[k] : 0;
}
uint8_t Rescaled(int32_t period) { return Limit127(static_cast<int64_t>(period) * 11025 / 16000); }

// The pitch targets of phone j (frames b .. b + d, split at pos of 80): the first voiced
// frame from the split on, and the middles of the parts before and after it.
void SplitPitch(int j, int64_t b, int64_t d, int pos, uint8_t (*scale)(int32_t)) {
    int64_t k = b + (d * pos + 79) / 80;
    int32_t f = FramePitch(k);
    while (f == 0 && k < b + d) f = FramePitch(++k);
    cart_tpit[j] = scale(f);
    cntr_tpit[2 * j] = scale(FramePitch((b + k + 1) / 2));
    cntr_tpit[2 * j + 1] = scale(FramePitch((b + k + d + 1) / 2));
}

// Durations and pitch from the parametric engine, split at each phone's position.
void ParametricTargets(const Member& m, const Sentence& s) {
    int64_t b = Frames(0);
    int i = 1;
    int size = 0, row = 0, weight = 0;
    const int8_t* pos_table = m.positions(g_nTTS_VoiceActor, &size, &row, &weight);
    for (int j = 2; j <= s.n - 3 && j < kWorkPhones; ++j) {
        const int label = Label(i);
        if (label == 0 || label == 255) b += Frames(i++);
        const uint8_t p = s.Index(j);
        if (p == 0) continue;
        const int64_t d = Frames(i);
        const char g = PhoneTables::Digit(s.tab.group, p);
        if (p != kUnknownPhone && g != '0') {
            int c = WithoutStress(s.Bnd(j - 1));
            if (c == 4 && m.four_as_three) c = 3;
            const int64_t index = static_cast<int64_t>(row) * (p - 1) + weight * s.Bnd(j) + c;
            const int pos = index >= 0 && index < size ? pos_table[index] : 40;
            const uint8_t after = Limit127(d * (176400 - 2205 * pos) / 60800);
            const uint8_t before = Limit127(d * pos * 2205 / 60800);
            if (g == '2') {
                cart_tdur[2 * j] = after;
                if (m.left_part_for_plosives && s.Group(j - 1) != '0') cart_tdur[2 * j - 1] = before;
            } else {
                if (!std::strchr(m.no_pitch_groups, g)) SplitPitch(j, b, d, pos, Rescaled);
                cart_tdur[2 * j] = after;
                cart_tdur[2 * j - 1] = before;
            }
        }
        b += d;
        ++i;
    }
}

const std::array<int8_t, 48 * 20>& KoreanPositions(int actor) {
    return actor == 0 ? KOR_lrDur_Pos_VA1 : actor == 1 ? KOR_lrDur_Pos_VA2 : actor == 2 ? KOR_lrDur_Pos_EMO : KOR_lrDur_Pos_Male;
}

// Korean durations and pitch: rows of 20 by voice actor, pitch halved and held at the
// voice's limit, durations in whole bytes.
void KoreanTargets(const Sentence& s) {
    constexpr uint8_t kSilence = 37;
    int64_t b = Frames(0);
    int i = 1;
    const auto& table = KoreanPositions(g_nTTS_VoiceActor);
    auto byte = [](int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    auto pitch = [](int32_t period) { return static_cast<uint8_t>(std::clamp<int32_t>(period / 2, 0, max_pitch_d)); };
    uint8_t (*const halved)(int32_t) = pitch;
    for (int j = 2; j <= s.n - 3 && j < kWorkPhones; ++j) {
        const int label = Label(i);
        if (label == 0 || label == 255) b += Frames(i++);
        const uint8_t p = s.Index(j);
        if (p == kSilence) continue;
        const int64_t d = Frames(i);
        const char g = PhoneTables::Digit(s.tab.group, p);
        if (p != kUnknownPhone && g != '5' && g != '8') {
            const int c = s.Bnd(j - 1) == 4 ? 3 : s.Bnd(j - 1);
            // "g" (index 0) has no row: its split is the middle.
            const int64_t index = 20LL * (p - 1) + 4 * s.Bnd(j) + c;
            const int pos = p == 0 || index < 0 || index >= static_cast<int64_t>(table.size()) ? 40 : table[index];
            if (g != '0' && g != '2') SplitPitch(j, b, d, pos, halved);
            if (g != '6') cart_tdur[2 * j] = byte(d * (176400 - 2205 * pos) / 60800);
            if (g != '0') cart_tdur[2 * j - 1] = byte(d * pos * 2205 / 60800);
        }
        b += d;
        ++i;
    }
}

// Half-phone durations and pitch straight from the prosody trees.
void TreeTargets(const Member& m, const Sentence& s) {
    for (int j = 2; j <= s.n - 3 && j < kWorkPhones; ++j) {
        const char g = s.Group(j);
        if (g == '0') continue;
        cart_tdur[2 * j] = xLdur[j];
        const bool plosive_after_silence = g == '2' && s.Group(j - 1) == '0';
        const bool keeps_left = m.french_left_parts ? g != '2' && g != '3' : !plosive_after_silence;
        if (keeps_left) cart_tdur[2 * j - 1] = xRdur[j];
        if (!std::strchr(m.no_pitch_groups, g)) cart_tpit[j] = xpit[j];
    }
}

bool Voiced(const Sentence& s, int q) {
    const char uv = PhoneTables::Digit(s.tab.voicing, s.Index(q));
    if (uv == '0') return false;
    if (s.korean) return !(uv == '2' && s.Bnd(q - 1) > 1);
    if (uv == '2' && (s.Bnd(q - 1) > 1 || PhoneTables::Digit(s.tab.voicing, s.Index(q - 1)) != '1')) return false;
    return true;
}

uint8_t JoinContext(const Sentence& s, int near, int far, bool far_exists) {
    auto joins = [&](int j) { return s.Join(j) == '2' || s.Join(j) == '3'; };
    return static_cast<uint8_t>((joins(near) ? 2 : 0) + (far_exists && joins(far) ? 1 : 0));
}

// The class of a phone pair, -1 without one.
int32_t ClassOf(const PhoneTables& tab, int left, int right) {
    const uint8_t l = tab.Index(left), r = tab.Index(right);
    if (l == kUnknownPhone || r == kUnknownPhone || !cls_tbl) return -1;
    const int c = tab.count * l + r;
    return cls_tbl[c] == -1 ? -1 : c;
}

int32_t ClassAt(const PhoneTables& tab, uint8_t l, uint8_t r) {
    if (l == kUnknownPhone || r == kUnknownPhone || !cls_tbl) return -1;
    const int c = tab.count * l + r;
    return cls_tbl[c] == -1 ? -1 : c;
}

// Korean phone indices of pair d: voice actor 1 reads two pairs as their plain vowels,
// voice actor 0 looks some pairs up in a neighbouring class.
struct KoreanPair {
    uint8_t l, r;            // indices for the class lookup
    int left_code, right_code;  // codes for the record
};
KoreanPair KoreanIndices(const Sentence& s, int d) {
    KoreanPair k{s.Index(d), s.Index(d + 1), s.Code(d), s.Code(d + 1)};
    if (g_nTTS_VoiceActor == 1) {
        if (k.left_code == 'J' && k.right_code == 'O' && s.Bnd(d + 1) == 3) k.r = 24, k.right_code = 'o';
        if (k.left_code == 'A' && k.right_code == 'P' && d >= 2 && s.Bnd(d + 1) == 3 && s.Code(d - 2) == '#' &&
            s.Code(d - 1) == 's')
            k.l = 20, k.left_code = 'a';
    }
    return k;
}

void BuildRecord(const Member& m, const Sentence& s, int d, int t) {
    DiphoneTarget& r = MCData[t];
    const bool parametric = m.source == Source::kParametric;
    const bool korean = m.source == Source::kKorean;
    const KoreanPair kp = KoreanIndices(s, d);
    r = DiphoneTarget{};
    r.left = static_cast<uint8_t>(korean ? kp.left_code : s.Code(d));
    r.right = static_cast<uint8_t>(korean ? kp.right_code : s.Code(d + 1));
    r.before = static_cast<uint8_t>(s.Code(d - 1));
    r.after = static_cast<uint8_t>(s.Code(d + 2));
    r.bnd_before = static_cast<int8_t>(s.Bnd(d - 1));
    r.bnd_left = static_cast<int8_t>(s.Bnd(d));
    r.bnd_right = static_cast<int8_t>(s.Bnd(d + 1));
    if (r.right == '#') r.bnd_right = static_cast<int8_t>(parametric ? WithoutStress(r.bnd_left) : r.bnd_left);
    for (int k = 0; k < 2; ++k) {
        r.voiced[k] = Voiced(s, d + k) ? 1 : 0;
        r.dur[k] = Tdur(2 * d + k);
        r.pit[k] = Tpit(d + k);
        if (m.letters) text_type_alph[2 * t + k] = d + k < TTS_MAX_PHONES ? alphabet_flag[d + k] : 0;
    }
    r.two_before = static_cast<uint8_t>(d < 2 || r.before == '#' ? '#' : s.Code(d - 2));
    r.two_after = static_cast<uint8_t>(d + 3 >= s.n || r.after == '#' ? '#' : s.Code(d + 3));
    r.bnd_two_before = static_cast<int8_t>(d < 2 ? 3 : r.before == '#' ? r.bnd_before : s.Bnd(d - 2));
    if (r.after == '#')
        r.bnd_two_after = static_cast<int8_t>(parametric ? WithoutStress(r.bnd_right) : r.bnd_right);
    else if (d + 2 >= s.n)
        r.bnd_two_after = static_cast<int8_t>(parametric ? s.Bnd(s.n - 1) : 3);
    else
        r.bnd_two_after = static_cast<int8_t>(s.Bnd(d + 2));
    if (parametric || korean) {
        r.ctx_pitch[0] = d < 4 ? 0 : Tpit(d - 2);
        r.ctx_pitch[1] = d < 3 ? 0 : Tpit(d - 1);
        r.ctx_pitch[2] = d + 4 >= s.n ? 0 : Tpit(d + 2);
        r.ctx_pitch[3] = d + 5 >= s.n ? 0 : Tpit(d + 3);
        for (int k = 0; k < 4; ++k) r.mid_pitch[k] = Cpit(2 * d + k);
        r.join_left = JoinContext(s, d - 1, d - 2, d > 1);
        r.join_right = JoinContext(s, d + 2, d + 3, d + 3 < s.n);
    }
    int32_t c = ClassOf(s.tab, r.left, r.right);
    if (korean) {
        uint8_t l = kp.l, rr = kp.r;
        if (g_nTTS_VoiceActor == 0) KoreanActor0Classes(r.left, r.right, s.Bnd(d), &l, &rr);
        c = ClassAt(s.tab, l, rr);
    }
    if (c < 0) {
        uint8_t l = 0, rr = 0;
        m.missing(r.left, r.right, &l, &rr);
        c = ClassOf(s.tab, l, rr);
    }
    if (c >= 0) {
        r.count = ch_tbl[c];
        r.cand[0] = 0;
    } else {
        r.count = 1;
        r.cand[0] = TOT_DIP_NUM;
    }
}

enum class Kind { kNone, kPause, kNormal };

Kind PlainKind(const Member& m, char gl, char gr) {
    if (gl != '0') return Kind::kNormal;
    if (std::strchr(m.skip_after_silence, gr)) return Kind::kNone;
    return gr == '0' ? Kind::kPause : Kind::kNormal;
}

// Korean pairs by their own groups: 8 is the silence, 5 and 6 the syllable-final consonants.
Kind KoreanKind(char gl, char gr) {
    if ((gl == '1' || gl == '7') && gr == '3') return Kind::kNone;
    if (gl == '8') return gr == '0' ? Kind::kNone : gr == '8' ? Kind::kPause : Kind::kNormal;
    if (gl == '5') return gr == '0' || gr == '8' ? Kind::kNone : Kind::kNormal;
    return Kind::kNormal;
}

void BuildTargets(const Member& m) {
    const PhoneTables& tab = *TablesOf(m.language);
    const Sentence s{tab, g_nPhones < 0 ? 0 : g_nPhones > TTS_MAX_PHONES ? TTS_MAX_PHONES : g_nPhones,
                     m.source == Source::kKorean};
    std::memset(cart_tpit, 0, sizeof cart_tpit);
    std::memset(cart_tdur, 0, sizeof cart_tdur);
    std::memset(cntr_tpit, 0, sizeof cntr_tpit);
    std::memset(text_type_alph, 0, sizeof text_type_alph);
    // The parametric engine marks a sentence whose targets did not fit with -9999: such a
    // sentence gets no duration or pitch targets, never the previous sentence's.
    const bool targets = s.n >= 5 && (m.source == Source::kProsodyTrees || g_HTStargetVar.nPhone != HTS_TARGET_OVERFLOW);
    if (targets) {
        if (m.source == Source::kKorean) KoreanTargets(s);
        else (m.source == Source::kParametric ? ParametricTargets : TreeTargets)(m, s);
    }

    int t = 0, d = 1;
    // Phones past the work arrays make no targets, and the block holds kMaxTargets.
    for (; d < s.n - 2 && d + 1 < kWorkPhones && t < kMaxTargets && MCData; ++d) {
        const bool korean = m.source == Source::kKorean;
        const KoreanPair kp = KoreanIndices(s, d);
        const uint8_t li = korean ? kp.l : s.Index(d), ri = korean ? kp.r : s.Index(d + 1);
        const char gl = PhoneTables::Digit(tab.group, li), gr = PhoneTables::Digit(tab.group, ri);
        const bool unknown = li == kUnknownPhone || ri == kUnknownPhone;
        const Kind kind = unknown ? Kind::kNone : korean ? KoreanKind(gl, gr) : PlainKind(m, gl, gr);
        if (kind == Kind::kNone) continue;
        if (kind == Kind::kPause) {
            MCData[t] = DiphoneTarget{};
            MCData[t].left = MCData[t].right = '#';
            MCData[t].count = 1;
            MCData[t].cand[0] = TOT_DIP_NUM + 1;
        } else {
            BuildRecord(m, s, d, t);
        }
        WordIndex_of_diphone[t++] = d < TTS_MAX_PHONES ? WordIndex_of_phone[d] : 0;
    }
    WordIndex_of_diphone[t] = d < TTS_MAX_PHONES ? WordIndex_of_phone[d] : 0;
    g_nUnitCount = t;
    fr_gUnitSelectionStep = 0;
    g_CurUnitCount = 0;
}

int Step(const Member& m) {
    if (m.source == Source::kKorean) {
        min_pitch_d = g_nTTS_VoiceActor < 5 ? 20 : 55;
        max_pitch_d = g_nTTS_VoiceActor < 5 ? 127 : 185;
    }
    if (fr_gSynthesisStep == 0) {
        if (!MCData) MCData = static_cast<DiphoneTarget*>(std::calloc(kMaxTargets, sizeof(DiphoneTarget)));
        BuildTargets(m);
        fr_gSynthesisStep = 1;
    }
    if (fr_gSynthesisStep == 1) {
        m.search();
        if (fr_gUnitSelectionStep == 1) fr_gSynthesisStep = 2;
    }
    if (fr_gSynthesisStep == 2) {
        DECODEDONE = 0;
        g_ph_cnt = 0;
        std::free(MCData);
        MCData = nullptr;
        SynthesizePhrase_handle(g_nUnitCount);
        fr_gSynthesisStep = 3;
    }
    return fr_gSynthesisStep;
}

}  // namespace
}  // namespace nven::unitsel

extern "C" {

int Synthesis_US(void) { return nven::unitsel::Step(nven::unitsel::kUS); }
int Synthesis_UK(void) { return nven::unitsel::Step(nven::unitsel::kUK); }
int Synthesis_SPN(void) { return nven::unitsel::Step(nven::unitsel::kSPN); }
int Synthesis_MEX(void) { return nven::unitsel::Step(nven::unitsel::kMEX); }
int Synthesis_BRA(void) { return nven::unitsel::Step(nven::unitsel::kBRA); }
int Synthesis_POR(void) { return nven::unitsel::Step(nven::unitsel::kPOR); }
int Synthesis_RUS(void) { return nven::unitsel::Step(nven::unitsel::kRUS); }
int Synthesis_GER(void) { return nven::unitsel::Step(nven::unitsel::kGER); }
int Synthesis_ITA(void) { return nven::unitsel::Step(nven::unitsel::kITA); }
int Synthesis_FR(void) { return nven::unitsel::Step(nven::unitsel::kFR); }
int Synthesis_KOR(void) { return nven::unitsel::Step(nven::unitsel::kKOR); }

}  // extern "C"

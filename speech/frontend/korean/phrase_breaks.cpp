// Korean phrase breaks: lexical corrections of the tagger's output, a break predicted
// after every eojeol by a decision tree over the part-of-speech names around it, fixed
// adjustments, and a bound on the length of intonation phrases.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "korean_internal.h"
#include "speech/frontend_korean.h"

namespace {

// Gives each eojeol of a sentence a break level, with GetIPInfo as the driver. It corrects the
// part-of-speech names, stores their numbers in g_Pos as windows of five eojeols, and has
// PredictBoundary pass each window to Kor_BreakCART and adjust the answer by word rules. A level
// of 30 is a provisional 3, settled as 2 or 3 by a later pass once the levels around it are known,
// so the passes must keep their order. g_Pos and g_feature are shared by the whole file: one
// sentence is handled at a time, and get_pred_Cboundary reads the windows the last GetIPInfo left.
struct PosNumber {
    const char* name;
    int number;
};

// A and ADW share the number 3, so the tree cannot tell them apart, and PredictBoundary compares
// the names where it needs ADW alone. Numbers must stay below 256 to fit PosContext.
const PosNumber kPosTable[] = {
    {"NONE", 0}, {"AUXA", 1}, {"AUXV", 2}, {"A", 3}, {"ADW", 3}, {"ASM", 4}, {"ASC", 5}, {"AWC", 6},
    {"COP", 7}, {"F", 8}, {"I", 9}, {"M", 10}, {"NBU", 11}, {"NB", 12}, {"NCA", 13}, {"NCS", 14},
    {"NC", 15}, {"NC1", 16}, {"NPROPER", 17}, {"NFNAME", 18}, {"NLNAME", 19}, {"NLOC", 20}, {"NORG", 21},
    {"NNN", 22}, {"NNH", 23}, {"NPD", 24}, {"NPP", 25}, {"NQ", 26}, {"PREFIX", 27}, {"PV", 28}, {"PA", 29},
    {"PAD", 30}, {"PE", 31}, {"SUFFIX", 32}, {"XPA", 33}, {"XPV", 34}, {"XPANC", 35}, {"UNITN", 36},
    {"UNITH", 37}, {"DATE", 38}, {"TIME", 39}, {"SYM", 40}, {"TEL", 41}, {"QUOTE", 42}, {"NOUN", 43},
    {"VERB", 44}, {"PREPROC", 45}, {"POL", 46}, {"NN", 47}, {"OI", 48}, {"PVNC", 49}, {"PANC", 50},
    {"JCA", 51}, {"JCJ", 52}, {"JCJP", 53}, {"JCM", 54}, {"JCO", 55}, {"JCQ", 56}, {"JCS", 57}, {"JCV", 58},
    {"JX", 59}, {"ECC", 60}, {"ECS", 61}, {"ECX", 62}, {"EF", 63}, {"EP", 64}, {"ETM", 65}, {"ETN", 66},
    {"SYM_COMMA", 67}, {"SYM_PERIOD", 68}, {"SYM_QUEST", 69}, {"SYM_DASH", 70}, {"SYM_OPEN", 81},
    {"SYM_CLOSE", 82}, {"SYM_EXCL", 83}, {"SYM_PLUS", 84}, {"SYM_SLASH", 85}, {"SYM_TILDE", 86},
    {"SYM_AT", 87}, {"SYM_SHARP", 88}, {"SYM_DOLLAR", 89}, {"SYM_PERCENT", 90}, {"SYM_HAT", 91},
    {"SYM_AND", 92}, {"SYM_AST", 93}, {"SYM_UNDER", 94}, {"SYM_EQUAL", 95}, {"SYM_PIPE", 96},
    {"SYM_SQUOTE", 97}, {"SYM_DQUOTE", 98}, {"SYM_SEMICOL", 99}, {"SYM_COLON", 100}, {"SYM_BSLASH", 101},
    {"SYM_BQUOTE", 102}, {"SYM_OTHER", 103}, {"QP", 104}, {"QPV", 105}, {"QB", 106}, {"QQ", 107},
    {"QX", 108}, {"QN", 109}, {"QE", 110}, {"QJ", 111}, {"UNDEFINED", 112}, {"FIN", 113}, {"FINNOM", 114},
    {"MD", 115}, {"MN", 116}, {"PREF", 117}, {"PARTICLE", 118},
};

// The two party names whose eojeols are nouns wherever they stand inside a sentence.
const char* const kPartyNames[2] = {"민주당", "국민당"};

struct PosContext {
    uint8_t pos[10];   // first and last POS of eojeols i+2, i+1, i, i-1, i-2
    int32_t predicted;
};
PosContext g_Pos[TTS_KOR_MAX_EOJEOLS];
// Pairs of first and last POS: 0 and 1 for eojeol i-2, 2 and 3 for i-1, 4 and 5 for i, 6 and 7 for
// i+1, 8 and 9 for i+2. A 0 stands for no eojeol, an unlisted name, or a neighbour cut off by
// punctuation.
int32_t g_feature[10];

// Covers SYM_COMMA, SYM_PERIOD and SYM_QUEST, which must keep consecutive numbers. SYM_EXCL is 83
// and does not count.
bool IsSentencePunct(int n) { return n >= 67 && n <= 69; }

// A name that is not in kPosTable turns into 0 and would match an absent neighbour, so the names
// must be spelled as in the table.
bool AnyOf(int f, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (f == NUM_POS(n)) return true;
    return false;
}

// The word count is clamped at both ends because it is used to index g_Pos, which has
// TTS_KOR_MAX_EOJEOLS entries.
int Eojeols(const stTTSVar* v) {
    int n = v->nWordCnt;
    if (n > int{TTS_KOR_MAX_EOJEOLS}) n = TTS_KOR_MAX_EOJEOLS;
    return n < 0 ? 0 : n;
}

// An eojeol without morphemes gives an empty string, so callers can compare the name or read its
// first character without a test.
const char* FirstPos(const stKorEojeol& e) { return e.nMorphCnt > 0 ? e.aszPos[0] : ""; }
const char* LastPos(const stKorEojeol& e) {
    int n = e.nMorphCnt > int{TTS_KOR_MORPHS} ? int{TTS_KOR_MORPHS} : int{e.nMorphCnt};
    return n > 0 ? e.aszPos[n - 1] : "";
}
bool Begins(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

// EUC-KR forms of the eojeol's Johab text and pronunciation, for comparison with the
// word lists (the sources' literals are EUC-KR).
std::string Euc(const char* johab, size_t max) {
    char in[64] = {}, out[64] = {};
    size_t n = strnlen(johab, max);
    // Text past 63 bytes is cut, so tests on the end of a longer word see the cut end.
    if (n > sizeof in - 1) n = sizeof in - 1;
    std::memcpy(in, johab, n);
    ks(in, out, 0);
    return out;
}
std::string Text(const stKorEojeol& e) { return Euc(e.szText, sizeof e.szText); }
std::string Pron(const stKorEojeol& e) { return Euc(e.szPron, sizeof e.szPron); }
std::string Johab(const char* euc) {
    char out[64] = {};
    ks(euc, out, 1);
    return out;
}

bool EndsWith(const std::string& s, const char* tail) {
    size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}
bool EndsWithAny(const std::string& s, std::initializer_list<const char*> tails) {
    for (const char* t : tails)
        if (EndsWith(s, t)) return true;
    return false;
}
bool IsAny(const std::string& s, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (s == w) return true;
    return false;
}
// A Hangul syllable is two bytes in EUC-KR, so a text ending in a one-byte mark gives a pair that
// matches no listed syllable.
std::string LastSyllable(const std::string& euc) { return euc.size() >= 2 ? euc.substr(euc.size() - 2) : euc; }

// The literal is converted because morphemes are stored in Johab. nMorphCnt is not touched, so the
// caller sets it.
void SetMorph(stKorEojeol& e, int m, const char* euc_text, const char* pos) {
    std::string j = Johab(euc_text);
    std::snprintf(e.aszMorph[m], sizeof e.aszMorph[m], "%s", j.c_str());
    std::snprintf(e.aszPos[m], sizeof e.aszPos[m], "%s", pos);
}
// szText is Johab already and is copied without conversion. With one morpheme the first and last
// POS are the same, so both of the eojeol's features change together.
void OneMorpheme(stKorEojeol& e, const char* pos) {
    std::memset(e.aszMorph, 0, sizeof e.aszMorph);
    std::memset(e.aszPos, 0, sizeof e.aszPos);
    std::snprintf(e.aszMorph[0], sizeof e.aszMorph[0], "%.*s", static_cast<int>(sizeof e.aszMorph[0] - 1),
                  e.szText);
    std::snprintf(e.aszPos[0], sizeof e.aszPos[0], "%s", pos);
    e.nMorphCnt = 1;
}
void SetLastPos(stKorEojeol& e, const char* pos) {
    if (e.nMorphCnt > 0) std::snprintf(e.aszPos[e.nMorphCnt - 1], TTS_KOR_POS_NAME, "%s", pos);
}

// The break level is set in any case, while the morpheme and the text each take the comma only if
// they have room.
void AddComma(stKorEojeol& e) {
    e.nBreak = 3;
    if (e.nMorphCnt < TTS_KOR_MORPHS) {
        std::snprintf(e.aszMorph[e.nMorphCnt], TTS_KOR_MORPH_TEXT, ",");
        std::snprintf(e.aszPos[e.nMorphCnt], TTS_KOR_POS_NAME, "SYM_COMMA");
        ++e.nMorphCnt;
    }
    size_t n = strnlen(e.szText, sizeof e.szText);
    if (n + 1 < sizeof e.szText) e.szText[n] = ',';
}

void PauseWords(stTTSVar* v, int count) {
    // The first eojeol and the last two are left out, so a sentence of fewer than four gets no
    // comma.
    for (int i = 1; i <= count - 3; ++i) {
        stKorEojeol& e = v->astKorEojeol[i];
        const stKorEojeol& prev = v->astKorEojeol[i - 1];
        const stKorEojeol& next = v->astKorEojeol[i + 1];
        // A break on the word or on either neighbour rules out another. AddComma raises the level
        // at once, so two adjacent words cannot both get one.
        if (e.nBreak > 2 || prev.nBreak > 2 || next.nBreak > 2) continue;
        std::string t = Text(e);
        const char* p = LastPos(prev);
        bool comma = t == "및";
        if (!comma && (Begins(p, "ETM") || Begins(p, "JX")))
            comma = IsAny(t, {"순간", "동안", "다음", "때", "뒤", "경우", "가운데", "뿐", "등", "채", "결과", "이상",
                              "반면", "물론", "중", "후", "시", "이후"});
        // 경우 is also in the list above, but there it needs ETM or JX before it. This line adds
        // JCM.
        if (!comma && Begins(p, "JCM")) comma = t == "경우";
        // The E test leaves out words whose next eojeol ends in one of the endings such as ECS, EF
        // or ETM.
        if (!comma && (Begins(p, "JCJ") || Begins(p, "JCA")) && LastPos(next)[0] != 'E')
            comma = t == "함께" || t == "같이";
        if (!comma && (p[0] == 'N' || p[0] == 'S')) comma = Begins(t.c_str(), "역시") || t == "이후";
        if (comma) AddComma(e);
    }
}

void FixedAnalyses(stTTSVar* v, int count) {
    for (int i = 0; i < count; ++i) {
        stKorEojeol& e = v->astKorEojeol[i];
        std::string t = Text(e);
        // The whole text has to match, so a word with a particle or a comma attached keeps the
        // tagger's analysis.
        if (IsAny(t, {"외고", "중요", "주요", "필요", "수요", "달러", "요가", "주가", "증가", "광고", "윈도", "근로",
                      "종로", "주간", "추가", "첨가", "전환", "귀환", "변환", "나이", "씨디", "참수", "에이", "보안",
                      "해고", "평가", "변신"})) {
            OneMorpheme(e, "NC");
        } else if (IsAny(t, {"잇따라", "이젠", "서둘러"})) {
            OneMorpheme(e, "A");
        } else if (IsAny(t, {"사는", "자는", "가는"})) {
            // 가는 becomes 가 as PV and 는 as ETM; the first two bytes are the first syllable.
            std::memset(e.aszMorph, 0, sizeof e.aszMorph);
            SetMorph(e, 0, t.substr(0, 2).c_str(), "PV");
            SetMorph(e, 1, "는", "ETM");
            e.nMorphCnt = 2;
        } else if (t == "게") {
            SetMorph(e, 0, "게", "NB");
            SetMorph(e, 1, "이", "JCS");
            e.nMorphCnt = 2;
        } else if (Begins(t.c_str(), "건데") && t.size() < 6) {
            std::memset(e.aszMorph, 0, sizeof e.aszMorph);
            SetMorph(e, 0, "건", "NB");
            SetMorph(e, 1, "데", "ECS");
            e.nMorphCnt = 2;
        } else if (t == "이들은") {
            SetMorph(e, 0, "이", "NPP");
            SetMorph(e, 1, "들", "SUFFIX");
            SetMorph(e, 2, "은", "JX");
            e.nMorphCnt = 3;
        }
    }
}

// The rules are tried in order and the first that applies ends the work on the eojeol, so moving
// one changes which words the later ones see. L counts bytes: 6 is three Hangul syllables and 8 is
// four. Texts of up to three bytes reach only the last test.
void LastMorphemes(stTTSVar* v, int count) {
    for (int i = 0; i < count; ++i) {
        stKorEojeol& e = v->astKorEojeol[i];
        std::string t = Text(e);
        size_t L = t.size();
        const char* last = LastPos(e);
        if (L > 3) {
            if (L >= 6 && EndsWithAny(t, {"에는", "에도", "에만", "에선", "에서는", "에서도", "에서만", "에게는",
                                          "로서는", "으로도", "보다는", "보다도"})) {
                SetLastPos(e, "JCA");
                continue;
            }
            if (LastSyllable(t) == "엔") {
                // 유엔 is a noun that merely ends in 엔. It keeps its name, and the continue also
                // keeps the later rules away from it.
                if (!EndsWith(t, "유엔")) SetLastPos(e, "JCA");
                continue;
            }
            if (L >= 6 && EndsWithAny(t, {"고선", "지만", "고서는", "해서는", "해선"})) {
                // 보고서는 ends in 고서는 but is the noun 보고서 with a particle, so it must not become ECS.
                if (!EndsWith(t, "보고서는")) SetLastPos(e, "ECS");
                continue;
            }
            if (LastSyllable(t) == "게" && std::strcmp(last, "NC") == 0) {
                SetLastPos(e, "JCS");
                continue;
            }
            if (IsAny(LastSyllable(t), {"안", "산", "분", "선", "혼", "신"}) && std::strcmp(last, "JX") == 0) {
                SetLastPos(e, "NC");
                continue;
            }
            if (L >= 8 && std::strcmp(last, "ECS") == 0) {
                // An adverb such as one in 하게 is tagged as a connective ending. Making it a single
                // A changes its first POS too, which SetLastPos alone would not do.
                if (EndsWithAny(t, {"치게", "르게", "롭게", "럽게", "하게"})) OneMorpheme(e, "A");
                continue;
            }
            if (L >= 6) {
                if (EndsWithAny(t, {"이나", "나"}) && std::strcmp(last, "JX") == 0) {
                    SetLastPos(e, "JCJ");
                    continue;
                }
                if (EndsWithAny(t, {"들은", "증가는", "부터는", "까지는"}) && std::strcmp(last, "ETM") == 0) {
                    SetLastPos(e, "JX");
                    continue;
                }
                if (L >= 8 && e.nMorphCnt >= 3 && EndsWith(t, "게도") && std::strcmp(last, "JX") == 0 &&
                    std::strcmp(e.aszPos[e.nMorphCnt - 2], "xa") == 0) {
                    OneMorpheme(e, "A");
                    continue;
                }
            }
            if (EndsWithAny(t, {"가지", "등"})) {
                SetLastPos(e, "NC");
                continue;
            }
        }
        // NBU survives only on texts ending in 년. The name is read again here because the earlier
        // copy was taken before the rules ran.
        if (!EndsWith(t, "년") && std::strcmp(LastPos(e), "NBU") == 0) SetLastPos(e, "NC");
    }
}

// Only the beginning is compared, so forms with particles match too. Just the first POS becomes
// NC, and the name of the ending stays unless the eojeol has a single morpheme.
void FirstNouns(stTTSVar* v, int count) {
    for (int i = 1; i < count - 1; ++i) {
        stKorEojeol& e = v->astKorEojeol[i];
        std::string t = Text(e);
        bool noun = false;
        for (const char* w : {"갈등", "진척", "해당", "탈당", kPartyNames[0], kPartyNames[1]})
            noun |= Begins(t.c_str(), w);
        if (noun && e.nMorphCnt > 0) std::snprintf(e.aszPos[0], TTS_KOR_POS_NAME, "NC");
    }
}

// Counts two bytes of Johab as a syllable and drops an odd one, so five bytes count as 2.
int Syllables(const stKorEojeol& e) { return static_cast<int>(strnlen(e.szPron, sizeof e.szPron)) / 2; }

}  // namespace

extern "C" {

// Unknown and empty names give 0, the same as NONE.
int NUM_POS(const char* name) {
    for (const PosNumber& p : kPosTable)
        if (std::strcmp(p.name, name) == 0) return p.number;
    return 0;
}

// The tests run in a fixed order and the first that applies decides, giving 1, 2 or 3 and never
// 30. f[5], the last POS of the eojeol itself, is asked first because ECX and SYM_PERIOD settle
// the level whatever stands around them.
void Kor_BreakCART(const int32_t* f, int32_t* out) {
    auto result = [&]() -> int {
        if (AnyOf(f[5], {"ECX"})) return 1;
        if (AnyOf(f[5], {"SYM_PERIOD"})) return 3;
        // The next eojeol starts with a dependent word. After ETM an NB gives 1, while after JX it
        // gives 1 only if the next eojeol's own last POS is in the second list.
        if (AnyOf(f[6], {"AUXV", "NBU", "NB", "PREF"})) {
            bool joined = AnyOf(f[5], {"M", "NBU", "NPROPER", "NN", "JCO", "JCS", "ETM", "MD", "MN"}) ||
                          AnyOf(f[7], {"NB", "NC", "JCM", "JCO", "JCS", "EF"});
            return joined ? 1 : 2;
        }
        if (AnyOf(f[5], {"NB", "JX", "ECS", "EF"})) {
            if (AnyOf(f[7], {"NB", "ECS", "ECX", "EF", "ETM", "ETN", "SYM_PERIOD"})) return 2;
            // A value other than 0 in f[1] means there is a known eojeol two places back that
            // punctuation has not cut off. Without it, or with one of the three names, the tests
            // below decide.
            if (f[1] != 0 && !AnyOf(f[1], {"NB", "NPP", "ETN"})) {
                if (AnyOf(f[9], {"I", "M", "NB", "NPP", "ETN", "SYM_PERIOD"})) return 2;
                if (AnyOf(f[3], {"A", "NCA", "NPROPER", "NPP", "JCA", "JX", "EF", "MN"}) &&
                    AnyOf(f[9], {"NPROPER", "ECS", "ECX", "ETM"}))
                    return 2;
                return 3;
            }
            if (f[3] == 0 || AnyOf(f[3], {"A", "I", "NBU", "NCA", "NPD", "JCA", "JX"})) return 2;
            if (AnyOf(f[3], {"M", "NC", "ECS"})) return AnyOf(f[9], {"NCS", "NPROPER", "ECS", "ECX", "ETM"}) ? 3 : 2;
            if (AnyOf(f[9], {"M", "NPROPER", "SUFFIX", "NN", "ECS", "ECX", "ETM"}))
                return AnyOf(f[3], {"NPROPER", "NPP"}) ? 2 : 3;
            return AnyOf(f[3], {"JCJ", "JCM", "JCO", "JCS", "ETM", "SYM_COMMA"}) ? 2 : 3;
        }
        // For the remaining endings 3 is the exception: each of these conditions must hold, and a
        // single miss gives 2. The sentence's first two eojeols have f[1] equal to 0 and so get 2
        // here.
        bool all = AnyOf(f[7], {"A", "I", "M", "NBU", "NC", "NPROPER", "NPP", "PV", "SUFFIX", "NN", "JCJ", "JCM",
                                "SYM_COMMA", "MD"}) &&
                   AnyOf(f[3], {"NBU", "NB", "NCA", "NC", "NPROPER", "NPP", "PV", "SUFFIX", "JCJ", "JCM", "ETM",
                                "ETN", "SYM_COMMA"}) &&
                   AnyOf(f[5], {"A", "JCA", "JCO", "JCS", "ETM"}) &&
                   !AnyOf(f[8], {"A", "NBU", "NB", "NCA", "PV", "PA", "JCS", "MN"}) && f[1] != 0 &&
                   !AnyOf(f[1], {"M", "ECS", "ECX"}) && !AnyOf(f[4], {"NCS", "NPP", "PV", "PA", "MD", "MN"});
        return all ? 3 : 2;
    };
    *out = result();
}

}  // extern "C"

namespace {

// Returns 1, 2, 3 or the provisional 30. During GetIPInfo's pass the levels to the left are
// already predicted, while those to the right are still the ones the sentence came with.
int PredictBoundary(const stTTSVar* v, int i) {
    int count = Eojeols(v);
    const PosContext& p = g_Pos[i];
    // The record's order is i+2, i+1, i, i-1, i-2; the features run from i-2 up.
    for (int k = 0; k < 5; ++k) {
        g_feature[2 * k] = p.pos[8 - 2 * k];
        g_feature[2 * k + 1] = p.pos[9 - 2 * k];
    }
    // Context beyond a comma, period or question mark is blanked so that it has no influence. If
    // eojeol i-1 ends in one, both left neighbours go; if only i-2 does, just that pair goes.
    if (IsSentencePunct(g_feature[3])) {
        for (int k = 0; k < 4; ++k) g_feature[k] = 0;
    } else if (IsSentencePunct(g_feature[1])) {
        g_feature[0] = g_feature[1] = 0;
    }
    if (IsSentencePunct(g_feature[5])) {
        for (int k = 6; k < 10; ++k) g_feature[k] = 0;
    } else if (IsSentencePunct(g_feature[7])) {
        g_feature[8] = g_feature[9] = 0;
        // The next eojeol's mark is read as SYM_PERIOD, so a comma or question mark there leads to
        // the same branch as a period.
        g_feature[7] = 68;
    }
    int32_t result = 0;
    Kor_BreakCART(g_feature, &result);

    const stKorEojeol& e = v->astKorEojeol[i];
    auto level = [&](int k) { return v->astKorEojeol[k].nBreak; };
    int n = Syllables(e);
    std::string pron = Pron(e);
    bool first = i == 0, last = i == count - 1;
    if (n == 1 && e.nBreak <= 2) {
        bool a = std::strcmp(FirstPos(e), "A") == 0;
        // For these two pronunciations, 몯 being how 못 sounds, levels 1 and 2 change places. Any
        // other one-syllable A is only raised from 1 to 2.
        if (a && (pron == "안" || pron == "몯")) {
            if (result == 2) result = 1;
            else if (result == 1) result = 2;
        } else if (a && result == 1) {
            result = 2;
        }
        // A full break after a single syllable stays provisional until its neighbours are known.
        if (result == 3) result = 30;
    } else if (n >= 3) {
        // An EF in the middle of a sentence can earn a break, but only if neither neighbour has
        // one. A neighbour already set to 30 counts as having one.
        if (std::strcmp(LastPos(e), "EF") == 0 && (result == 1 || result == 2) && !first && !last &&
            level(i - 1) <= 2 && level(i + 1) <= 2)
            result = 30;
        // The pronunciation's last two syllables (fewer when it holds other bytes).
        std::string tail = pron.size() >= 4 ? pron.substr(pron.size() - 4) : std::string();
        bool connective = IsAny(tail, {"는데", "니까", "다면", "더니", "라도", "라며", "라면", "면서"});
        if (!connective && tail.size() == 4 && tail.substr(2) == "만") {
            char j[4] = {};
            ks(tail.substr(0, 2).c_str(), j, 1);
            // The vowel field straddles the two Johab bytes. 지 is 0xBBA1: the low two bits of 0xBB
            // give 24, the top three of 0xA1 give 5, and 24 + 5 = 29. This accepts 지만 and other
            // syllables with that vowel before 만.
            connective = ((kor::U(j[0]) << 3 & 0x1F) | kor::U(j[1]) >> 5) == 29;  // vowel ㅣ
        }
        if (connective && (result == 1 || result == 2)) {
            if (last) return result;
            if (level(i + 1) <= 2 && !first && level(i - 1) <= 2) result = 30;
        }
    }
    if (!last && (result == 1 || result == 2) && e.nBreak < 3 && i != 0 && i != count - 2) {
        const stKorEojeol& next = v->astKorEojeol[i + 1];
        // Names are compared instead of numbers because ADW and A share one. The break falls
        // before the ADW word unless the eojeol after it already has one.
        if (std::strcmp(FirstPos(next), "ADW") == 0 && (i + 2 >= count || level(i + 2) <= 2)) result = 30;
    }
    if (!last && Syllables(v->astKorEojeol[i + 1]) == 1 && e.nBreak <= 2) {
        const char* next_first = FirstPos(v->astKorEojeol[i + 1]);
        // A one-syllable dependent noun leans on the ETM form before it, so 2 is lowered to 1.
        // Before other single syllables only a 3 is softened, to the provisional 30.
        if (std::strcmp(LastPos(e), "ETM") == 0 && (std::strcmp(next_first, "NB") == 0 || std::strcmp(next_first, "NBU") == 0) &&
            result == 2)
            return 1;
        if (result == 3) return 30;
    }
    return result;
}

// PauseWords goes first because it judges by the tagger's own names. The comma it adds to the text
// then keeps the whole-word and word-end rules from matching, so SYM_COMMA stays the last POS.
void AdjustPos(stTTSVar* v) {
    int count = Eojeols(v);
    PauseWords(v, count);
    FixedAnalyses(v, count);
    LastMorphemes(v, count);
    FirstNouns(v, count);
}

// Thins out breaks on adjacent eojeols. In a run of 3, 3, 3 without special endings, the second
// drops to 2, and the third is then kept because its predecessor is no longer 3. The last eojeol
// is never examined.
void AdjustBreaks(stTTSVar* v) {
    int count = Eojeols(v);
    if (count < 4) return;
    for (int i = 2; i <= count - 2; ++i) {
        stKorEojeol& e = v->astKorEojeol[i];
        stKorEojeol& prev = v->astKorEojeol[i - 1];
        if (e.nBreak <= 2 || Begins(LastPos(e), "SYM") || prev.nBreak < 3) continue;
        const char* last = LastPos(e);
        // After ECS, EF or JCA the later break is worth keeping, so the earlier one is lowered,
        // unless it stands on a punctuation mark.
        bool lower_prev = (std::strcmp(last, "ECS") == 0 || std::strcmp(last, "EF") == 0 || std::strcmp(last, "JCA") == 0) &&
                          !Begins(LastPos(prev), "SYM");
        (lower_prev ? prev : e).nBreak = 2;
    }
}

}  // namespace

extern "C" {

// These three work on gTI_pVariable, whereas GetIPInfo takes its state as an argument. The
// prediction fits only if both refer to the same sentence.
int get_pred_Cboundary(int i) { return PredictBoundary(gTI_pVariable, i); }
void Adjust_POS_Results(void) { AdjustPos(gTI_pVariable); }
void Adjust_BI_Results(void) { AdjustBreaks(gTI_pVariable); }

int GetIPInfo(stTTSVar* state) {
    int count = Eojeols(state);
    // Must come before the names are turned into numbers, as the tree sees only the corrected
    // ones.
    AdjustPos(state);
    for (int i = 0; i < count; ++i) {
        const stKorEojeol& e = state->astKorEojeol[i];
        g_Pos[i] = PosContext{};
        g_Pos[i].pos[4] = static_cast<uint8_t>(NUM_POS(FirstPos(e)));
        g_Pos[i].pos[5] = static_cast<uint8_t>(NUM_POS(LastPos(e)));
    }
    // A second loop is needed because each window looks two eojeols ahead. It copies from slots 4
    // and 5, which it never changes itself.
    for (int i = 0; i < count; ++i) {
        PosContext& p = g_Pos[i];
        const int offsets[4] = {2, 1, -1, -2};
        const int slots[4] = {0, 2, 6, 8};
        for (int k = 0; k < 4; ++k) {
            int j = i + offsets[k];
            bool there = j >= 0 && j < count;
            p.pos[slots[k]] = there ? g_Pos[j].pos[4] : 0;
            p.pos[slots[k] + 1] = there ? g_Pos[j].pos[5] : 0;
        }
        int b = PredictBoundary(state, i);
        p.predicted = b;
        stKorEojeol& e = state->astKorEojeol[i];
        int pron_len = static_cast<int>(strnlen(e.szPron, sizeof e.szPron));
        // The level the eojeol came with is kept for a two-syllable pronunciation with at least
        // four morphemes and no final symbol, for an eojeol whose first name starts with J, and
        // for a level of 3 or more.
        bool keep = (pron_len == 4 || pron_len == 5) && e.nMorphCnt > Syllables(e) + 1 && !Begins(LastPos(e), "SYM_");
        keep = keep || FirstPos(e)[0] == 'J' || e.nBreak >= 3;
        if (!keep) e.nBreak = static_cast<int16_t>(b);
        if (pron_len > 4 && EndsWith(Pron(e), "워야") && e.nBreak == 3) e.nBreak = 2;
    }
    for (int i = 0; i < count; ++i) {
        stKorEojeol& e = state->astKorEojeol[i];
        if (e.nBreak != 30) continue;
        // Unsettled 30s to the right count as breaks, while those to the left are already 2 or 3.
        // Of two adjacent 30s the left one therefore becomes 2, and the right one may still become
        // 3.
        auto at_least3 = [&](int k) { return k >= 0 && k < count && state->astKorEojeol[k].nBreak >= 3; };
        bool plain = i == 0 ? at_least3(1) || at_least3(2)
                            : i >= count - 2 || at_least3(i + 1) || at_least3(i + 2) || at_least3(i - 1);
        if (plain) {
            e.nBreak = 2;
        } else {
            // If the next eojeol ends in ECS the break is given up as well.
            bool ecs = i + 1 < count && std::strcmp(LastPos(state->astKorEojeol[i + 1]), "ECS") == 0;
            e.nBreak = ecs ? 2 : 3;
        }
    }
    if (count >= 2) {
        stKorEojeol& e = state->astKorEojeol[count - 2];
        // A break here would leave the last eojeol as a phrase of its own, so only a punctuation
        // mark keeps it.
        if (e.nBreak == 3 && !Begins(LastPos(e), "SYM_")) e.nBreak = 2;
    }
    if (count >= 1 && state->astKorEojeol[count - 1].nBreak < 3) state->astKorEojeol[count - 1].nBreak = 3;
    // Runs after the 30s are settled and the sentence end is fixed, so it compares final levels
    // only.
    AdjustBreaks(state);

    int c = 0;
    for (int i = 0; i < count; ++i) {
        if (state->astKorEojeol[i].nBreak >= 3) {
            c = 0;
            continue;
        }
        // c counts eojeols since the last break, and reaching 12 forces a new one, so no phrase is
        // longer than 12 eojeols.
        if (++c < 12) continue;
        // Skips the first third of the stretch to avoid a very short phrase. With no break from
        // the start, c is 12 at i = 11, so the search begins at 11 - 12 + 4 = 3.
        int from = i - c + c / 3;
        int found = -1;
        // The first JX wins even if another particle name starting with J comes earlier. With
        // neither, the break falls on eojeol i itself.
        for (int k = from; k <= i && found < 0; ++k)
            if (Begins(LastPos(state->astKorEojeol[k]), "JX")) found = k;
        for (int k = from; k <= i && found < 0; ++k)
            if (LastPos(state->astKorEojeol[k])[0] == 'J') found = k;
        if (found < 0) found = i;
        state->astKorEojeol[found].nBreak = 3;
        // The eojeols after the new break belong to the next phrase: with i = 11 and a break at 5,
        // six are already counted.
        c = i - found;
    }
    return 1;
}

}  // extern "C"

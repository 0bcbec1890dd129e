// Korean pronunciation: each eojeol's syllables as jamo with the morpheme and tag that own
// them, rewritten by the sound-change rules (liaison, nasalisation, lateralisation,
// aspiration, tensification, palatalisation, n-insertion, vowel simplification and
// final neutralisation) into its pronounced Johab form.
#include <cstdio>
#include <cstring>
#include <new>

#include "korean_internal.h"
#include "speech/frontend_korean.h"

namespace {

// Initial consonants.
enum : int8_t { I_G = 2, I_GG, I_N, I_D, I_DD, I_R, I_M, I_B, I_BB, I_S, I_SS, I_O, I_J, I_JJ, I_C, I_K, I_T, I_P, I_H };
// Vowels the rules name.
enum : int8_t { V_A = 3, V_YEO = 11, V_YU = 26, V_UI = 28, V_I = 29 };
// Finals.
enum : int8_t {
    // Value 18 is not used by any final, so F_M is 17 and F_B is 19. The three 30-entry tables
    // below are indexed by these values and keep a filler slot at 18.
    F_NONE = 1, F_G, F_GG, F_GS, F_N, F_NJ, F_NH, F_D, F_L, F_LG, F_LM, F_LB, F_LS, F_LT, F_LP, F_LH, F_M,
    F_B = 19, F_BS, F_S, F_SS, F_NG, F_J, F_C, F_K, F_T, F_P, F_H
};

// Tag codes ('0' + index in the tag set) and the groups the rules use.
constexpr char kNc = ';', kNn = 'D', kNd = '@', kVb = 'E', kVj = 'F', kVx = 'H', kAd = 'M', kIt = 'Q';
constexpr char kPs = 'R', kPd = 'T', kPc = 'Z', kEc = '[', kEd = ']', kEn = '^', kEf = '`', kXa = 'd';

// The group tests are range checks on character codes, so they depend on the order of the tag set.
// Tag 0, which Coda returns when no syllable follows, lies below all the ranges and so belongs to
// no group.
bool IsNoun(char t) { return t >= kNc && t <= kNn; }
bool IsVerbLike(char t) { return t >= kVb && t <= kVx; }
bool IsParticle(char t) { return t >= kPs && t <= kPc; }
bool IsEnding(char t) { return t >= kEc && t <= kEf; }
bool IsLexical(char t) { return t >= kNc && t <= kIt; }
bool IsJamoKind(char k) { return k == 'H' || k == 'U'; }

}  // namespace

extern "C" {
// Final to pronounced final, indexed by final: ㅍ (28) becomes F_B, ㅅ (21) becomes F_D. The seven
// results map to themselves, so a final already rewritten by a coda rule passes through unchanged.
const int8_t codaCodaRepr[30] = {0,    1,    F_G,  F_G, F_G, F_N, F_N, F_N, F_D, F_L,
                                 F_G,  F_M,  F_L,  F_D, F_D, F_B, F_L, F_M, 18,  F_B,
                                 F_B,  F_D,  F_D,  F_NG, F_D, F_D, F_G, F_D, F_B, F_D};
// Final to the initial it leaves behind when PhoneJoint moves it over a boundary between lexical
// morphemes. The final is neutralised first, so ㅅ (21) gives I_D and not I_S.
const int8_t codaOnsetRepr[30] = {0,   0,   I_G, I_G, I_G, I_N, I_N, I_N, I_D, I_R,
                                  I_G, I_M, I_B, I_S, I_D, I_B, I_H, I_M, 0,   I_B,
                                  I_B, I_D, I_SS, I_O, I_D, I_D, I_G, I_D, I_B, I_D};

}  // extern "C"

namespace {

int8_t Tense(int8_t n) {
    switch (n) {
        case I_G: return I_GG;
        case I_D: return I_DD;
        case I_B: return I_BB;
        case I_S: return I_SS;
        case I_J: return I_JJ;
        default: return n;
    }
}
// ㅂ is left out here, unlike in Rule23, so StemTense does not tense an initial ㅂ.
bool IsGDSJ(int8_t n) { return n == I_G || n == I_D || n == I_S || n == I_J; }
bool IsNM(int8_t n) { return n == I_N || n == I_M; }

// What a coda rule sees at the final at position f: the final, the next syllable's initial
// and vowel (0 at the end of the eojeol) and the tags and morphemes that own them.
struct Coda {
    AlphNode* node;
    int f;
    int8_t& F() { return node->jamo[f]; }
    // A syllable follows only if f + 1 is inside the eojeol and holds jamo. A literal byte (kind
    // 'X') or the end of the eojeol therefore blocks every rule that needs a neighbour.
    bool HasNext() const { return f + 2 < KOR_ALPH_POSITIONS && f + 1 < node->count && IsJamoKind(node->kind[f + 1]); }
    int8_t N() const { return HasNext() ? node->jamo[f + 1] : 0; }
    int8_t NV() const { return HasNext() ? node->jamo[f + 2] : 0; }
    // Does nothing at the end of the eojeol, so rules may call Set without checking for a next
    // syllable; the final is still written.
    void SetN(int8_t v) {
        if (HasNext()) node->jamo[f + 1] = v;
    }
    char TagF() const { return node->tag[f]; }
    char TagN() const { return HasNext() ? node->tag[f + 1] : 0; }
    char TagV() const { return HasNext() ? node->tag[f + 2] : 0; }
    // Compares the owner of the final with the owner of the next initial. PutTags gives a silent ㅇ
    // the owner of its vowel so that this comparison is meaningful.
    bool SameMorpheme() const { return HasNext() && node->morph[f] == node->morph[f + 1]; }
    bool InsideNoun() const { return SameMorpheme() && IsNoun(TagF()) && IsNoun(TagN()); }
    bool BeforeI() const { return N() == I_O && NV() == V_I; }
    // Tense, final x: before ㄱ ㄷ ㅂ ㅅ ㅈ the final becomes x and the initial tense.
    bool Rule23(int8_t x) {
        // Returns false with nothing changed when the initial is not one of the five, so callers
        // can go on to their other cases. In 국밥, F_G stays and I_B becomes I_BB.
        int8_t n = N();
        if (n != I_G && n != I_D && n != I_B && n != I_S && n != I_J) return false;
        F() = x;
        SetN(Tense(n));
        return true;
    }
    bool StemTenseHolds() const { return IsVerbLike(TagF()) && IsEnding(TagN()); }
    // Tenses the first consonant of an ending after a verb-like stem: 신 + 고 gives 신꼬. A noun with
    // the same sounds keeps its plain initial, because the tags decide.
    void StemTense() {
        if (StemTenseHolds() && IsGDSJ(N())) SetN(Tense(N()));
    }
    void Set(int8_t final, int8_t next) {
        F() = final;
        SetN(next);
    }
};

using CodaRule = void (*)(Coda&);

// The neighbour picks one outcome: 축하 gives F_NONE and I_K, 국민 gives F_NG, and 독립 changes both
// sides to F_NG and I_N. With no next syllable N() is 0, no case matches and the final stays.
void Tran_G(Coda& c) {
    int8_t n = c.N();
    if (n == I_H) c.Set(F_NONE, I_K);
    else if (n == I_O) c.Set(F_NONE, I_G);
    else if (IsNM(n)) c.F() = F_NG;
    else if (n == I_R) c.Set(F_NG, I_N);
    else c.Rule23(F_G);
}
void Tran_Q(Coda& c) {
    if (c.Rule23(F_G)) return;
    if (IsNM(c.N())) c.F() = F_NG;
    else if (c.N() == I_O) c.Set(F_NONE, I_GG);
    else c.F() = F_G;
}
// Before ㅇ the cluster splits: ㄱ stays as the final and ㅅ moves on as tense ㅆ, so 몫이 becomes 목씨.
void Tran_GS(Coda& c) {
    if (c.Rule23(F_G)) return;
    if (IsNM(c.N())) c.F() = F_NG;
    else if (c.N() == I_O) c.Set(F_G, I_SS);
    else c.F() = F_G;
}
void Tran_N(Coda& c) {
    int8_t n = c.N();
    if (IsGDSJ(n)) c.StemTense();
    else if (n == I_R && c.SameMorpheme()) c.F() = F_L;
    else if (n == I_O) c.Set(F_NONE, I_N);
}
// Tensing needs no tag check here, unlike in Tran_N: any ㄱ ㄷ ㅅ ㅈ after ㄵ becomes tense, as in 앉고,
// 안꼬.
void Tran_NJ(Coda& c) {
    int8_t n = c.N();
    if (n == I_H) c.Set(F_N, I_C);
    else if (IsGDSJ(n)) c.Set(F_N, Tense(n));
    else if (n == I_O) c.Set(F_N, I_J);
    else c.F() = F_N;
}
// The ㅎ in the cluster merges with the next consonant: 많고 gives F_N and I_K. Before ㅇ it vanishes
// and ㄴ moves over, so 많아 becomes 마나. Other cases keep F_NH, which codaCodaRepr later turns into
// F_N.
void Tran_NH(Coda& c) {
    switch (c.N()) {
        case I_G: c.Set(F_N, I_K); break;
        case I_N: c.F() = F_N; break;
        case I_D: c.Set(F_N, I_T); break;
        case I_S: c.Set(F_N, I_SS); break;
        case I_O: c.Set(F_NONE, I_N); break;
        case I_J: c.Set(F_N, I_C); break;
        default: break;
    }
}
void Tran_D(Coda& c) {
    int8_t n = c.N();
    char next = c.TagN();
    // Palatalisation has to be tested before plain liaison, which would otherwise carry ㄷ over
    // unchanged: 굳이 becomes 구지, not 구디. The tag of the next initial limits it to the listed tags
    // and to the inside of a noun.
    if (c.BeforeI() && (next == kAd || IsParticle(next) || IsEnding(next) || next == kXa || c.InsideNoun())) {
        c.Set(F_NONE, I_J);
    } else if (n == I_H) {
        // ㄷ and ㅎ normally merge into ㅌ. They merge into ㅊ only when a kVb morpheme follows with
        // ㅣ, or with ㅕ whose own tag lies above the particles, as in 닫히다, 다치다.
        bool palatal = next == kVb && ((c.NV() == V_I && c.TagV() == kVb) || (c.NV() == V_YEO && c.TagV() > kPc));
        c.Set(F_NONE, palatal ? I_C : I_T);
    } else if (IsNM(n)) {
        c.F() = F_N;
    } else if (!c.Rule23(F_D) && n == I_O) {
        c.Set(F_NONE, I_D);
    }
}
// ㄴ after ㄹ becomes ㄹ whatever the tags are, so 칼날 is read 칼랄. Before ㅇ the final moves over as an
// initial ㄹ.
void Tran_L(Coda& c) {
    if (c.N() == I_N) c.SetN(I_R);
    else if (c.N() == I_O) c.Set(F_NONE, I_R);
}
void Tran_LG(Coda& c) {
    int8_t n = c.N();
    if (n == I_H) c.Set(F_L, I_K);
    else if (IsNM(n)) c.F() = F_NG;
    else if (n == I_G && c.StemTenseHolds()) c.Set(F_L, I_GG);
    else if (c.Rule23(F_G)) return;
    else if (n == I_O) c.Set(F_L, I_G);
    else c.F() = F_G;
}
void Tran_LM(Coda& c) {
    int8_t n = c.N();
    char t = c.TagF(), next = c.TagN();
    if (IsGDSJ(n) && c.StemTenseHolds()) {
        c.Set(F_M, Tense(n));
    } else if (n == I_O) {
        // A kept cluster is not split here and stays F_LM until the last pass of TranEojeol
        // reduces it to F_M. For noun and verb-like owners, kept is false and ㅁ moves over: 젊은
        // becomes 절믄.
        bool kept = (next > kIt || next == kVb) && t != kEn && !IsNoun(t) && !IsVerbLike(t);
        if (!kept) c.Set(F_L, I_M);
    } else {
        c.F() = F_M;
    }
}
void Tran_LB(Coda& c) {
    int8_t n = c.N();
    if (IsGDSJ(n) && c.StemTenseHolds()) {
        const AlphNode* node = c.node;
        // f is the third position of its syllable, so f - 2 and f - 1 are its initial and vowel.
        // The syllable 밟 keeps ㅂ before a tensed ending (밟고, 밥꼬); other ㄼ stems keep ㄹ (넓고, 널꼬).
        bool balb = node->jamo[c.f - 2] == I_B && node->jamo[c.f - 1] == V_A;
        c.Set(balb ? F_B : F_L, Tense(n));
    } else if (n == I_H) {
        c.Set(F_L, I_P);
    } else if (n == I_O) {
        c.Set(F_L, I_B);
    } else {
        c.F() = F_L;
    }
}
void Tran_LS(Coda& c) {
    if (c.N() == I_O) c.Set(F_L, I_SS);
    else c.F() = F_L;
}
void Tran_LT(Coda& c) {
    int8_t n = c.N();
    char next = c.TagN();
    if (IsGDSJ(n)) {
        c.StemTense();
        c.F() = F_L;
    } else if (n == I_N) {
        c.Set(F_L, I_R);
    } else if (c.BeforeI()) {
        // ㅌ becomes ㅊ before 이 under these tags, as in 핥이다, 할치다. The tag test stands inside the
        // branch, so a failed test does not fall through to the ㅇ case below.
        if (next == kXa || IsParticle(next) || c.InsideNoun()) c.Set(F_L, I_C);
    } else if (n == I_O) {
        c.Set(F_L, I_T);
    } else {
        c.F() = F_L;
    }
}
void Tran_LP(Coda& c) {
    if (c.Rule23(F_B)) return;
    if (IsNM(c.N())) c.F() = F_M;
    else if (c.N() == I_O) c.Set(F_L, I_P);
    else c.F() = F_B;
}
// ㅎ merges with the next consonant and ㄹ stays: 앓고 gives F_L and I_K. Before ㅇ the ㅎ drops and ㄹ
// moves over, so 싫어 becomes 시러. A ㄴ becomes ㄹ, as in 뚫네, 뚤레.
void Tran_LH(Coda& c) {
    switch (c.N()) {
        case I_G: c.Set(F_L, I_K); break;
        case I_N: c.Set(F_L, I_R); break;
        case I_D: c.Set(F_L, I_T); break;
        case I_S: c.Set(F_L, I_SS); break;
        case I_J: c.Set(F_L, I_C); break;
        case I_O: c.Set(F_NONE, I_R); break;
        default: break;
    }
}
void Tran_M(Coda& c) {
    int8_t n = c.N();
    // ㄹ becomes ㄴ after ㅁ only inside one noun morpheme: 심리 is read 심니.
    if (n == I_R && c.InsideNoun()) c.SetN(I_N);
    else if (IsGDSJ(n)) c.StemTense();
    else if (n == I_O) c.Set(F_NONE, I_M);
}
void Tran_B(Coda& c) {
    int8_t n = c.N();
    if (n == I_H) c.Set(F_NONE, I_P);
    else if (n == I_R && c.InsideNoun()) c.Set(F_M, I_N);
    else if (IsNM(n)) c.F() = F_M;
    else if (!c.Rule23(F_B) && n == I_O) c.Set(F_NONE, I_B);
}
void Tran_BS(Coda& c) {
    if (c.Rule23(F_B)) return;
    if (IsNM(c.N())) c.F() = F_M;
    else if (c.N() == I_O) c.Set(F_B, I_SS);
    else c.F() = F_B;
}
// The finals ㅅ ㅆ ㅈ ㅊ ㅋ: tense, then nasal before ㄴ ㅁ, carried over before ㅇ.
void TenseNasalCarry(Coda& c, int8_t plain, int8_t nasal, int8_t carried) {
    if (c.Rule23(plain)) return;
    if (IsNM(c.N())) c.F() = nasal;
    else if (c.N() == I_O) c.Set(F_NONE, carried);
    else c.F() = plain;
}
// Written out and not passed to TenseNasalCarry because ㅅ also merges with ㅎ: 못하다 gives F_NONE and
// I_T, read 모타다.
void Tran_S(Coda& c) {
    if (c.Rule23(F_D)) return;
    if (IsNM(c.N())) c.F() = F_N;
    else if (c.N() == I_O) c.Set(F_NONE, I_S);
    else if (c.N() == I_H) c.Set(F_NONE, I_T);
    else c.F() = F_D;
}
void Tran_V(Coda& c) { TenseNasalCarry(c, F_D, F_N, I_SS); }
void Tran_O(Coda& c) {
    if (c.N() == I_R && c.InsideNoun()) c.SetN(I_N);
}
void Tran_J(Coda& c) {
    if (c.N() == I_H) c.Set(F_NONE, I_C);
    else TenseNasalCarry(c, F_D, F_N, I_J);
}
void Tran_C(Coda& c) { TenseNasalCarry(c, F_D, F_N, I_C); }
void Tran_K(Coda& c) { TenseNasalCarry(c, F_G, F_NG, I_K); }
void Tran_T(Coda& c) {
    // Tested first, since the shared helper would carry ㅌ over unchanged: 같이 becomes 가치 and 붙여
    // becomes 부쳐. Unlike in Tran_D, the tags play no part.
    if (c.N() == I_O && (c.NV() == V_I || c.NV() == V_YEO)) c.Set(F_NONE, I_C);
    else TenseNasalCarry(c, F_D, F_N, I_T);
}
void Tran_P(Coda& c) {
    if (c.Rule23(F_B)) return;
    if (IsNM(c.N())) c.F() = F_M;
    else if (c.N() == I_H || c.N() == I_O) c.Set(F_NONE, I_P);
    else c.F() = F_B;
}
// ㅎ merges with ㄱ ㄷ ㅈ (좋다, 조타), tenses ㅅ and vanishes before ㅇ, which stays silent (좋아, 조아). In
// the remaining cases F_H is kept and the last pass turns it into F_D.
void Tran_H(Coda& c) {
    switch (c.N()) {
        case I_G: c.Set(F_NONE, I_K); break;
        case I_D: c.Set(F_NONE, I_T); break;
        case I_J: c.Set(F_NONE, I_C); break;
        case I_S: c.Set(F_NONE, I_SS); break;
        case I_N: case I_M: c.F() = F_N; break;
        case I_O: c.F() = F_NONE; break;
        default: break;
    }
}

// Indexed by the final's value, so the order must match the F_ enum. The null entries at 0, F_NONE
// and 18 mean that no rule runs.
const CodaRule kCodaFunc[30] = {
    nullptr, nullptr, Tran_G,  Tran_Q,  Tran_GS, Tran_N,  Tran_NJ, Tran_NH, Tran_D, Tran_L,
    Tran_LG, Tran_LM, Tran_LB, Tran_LS, Tran_LT, Tran_LP, Tran_LH, Tran_M,  nullptr, Tran_B,
    Tran_BS, Tran_S,  Tran_V,  Tran_O,  Tran_J,  Tran_C,  Tran_K,  Tran_T,  Tran_P, Tran_H,
};

// The first position of the eojeol's first syllable, -1 when it has none.
int FirstSyllable(const AlphNode* node) {
    for (int p = 0; p < node->count && p < KOR_ALPH_POSITIONS; ++p)
        if (IsJamoKind(node->kind[p])) return p;
    return -1;
}

// Calls visit(p) for the first position of every syllable of the given kinds.
template <typename Visit>
void EachSyllable(AlphNode* node, const char* kinds, Visit visit) {
    // The step is 3 over a syllable whether or not it is visited, so p stays on syllable starts.
    // The bound on p + 2 lets a visitor use all three positions.
    for (int p = 0; p < node->count && p + 2 < KOR_ALPH_POSITIONS;) {
        if (IsJamoKind(node->kind[p])) {
            if (std::strchr(kinds, node->kind[p])) visit(p);
            p += 3;
        } else {
            ++p;
        }
    }
}

void RunCodaRule(AlphNode* node, int f) {
    int8_t final = node->jamo[f];
    // The jamo come from signed bytes, so the value is checked before it indexes the table.
    if (final < 0 || final >= 30 || !kCodaFunc[final]) return;
    Coda c{node, f};
    kCodaFunc[final](c);
}

void RunPeakRule(AlphNode* node, int v) {
    int8_t vowel = node->jamo[v];
    // PhoneEU calls PhoneJoint itself at the end, so ㅢ gets both treatments and the other vowels
    // only the joining one.
    if (vowel == V_UI) PhoneEU(node, v);
    else if (vowel >= 3 && vowel <= 29) PhoneJoint(node, v);
}

}  // namespace

extern "C" {

// Links a final to a vowel across two adjacent lexical morphemes, using its neutralised sound. In
// 옷 + 안 the final 21 gives I_D and leaves F_NONE, hence 오단. TranEojeol does this before the coda
// rules for 'H' syllables, because Tran_S would carry over ㅅ instead.
void PhoneJoint(AlphNode* node, int v) {
    int s = v - 1;
    int first = FirstSyllable(node);
    if (s <= first || s < 3 || !IsJamoKind(node->kind[s - 1]) || node->jamo[s] != I_O) return;
    int prev = s - 1;
    // The vowel must belong to the morpheme right after the one that owns the final. Liaison
    // inside a morpheme, or before a particle or ending, is left to the coda rules.
    if (node->morph[v] != node->morph[prev] + 1) return;
    if (!IsLexical(node->tag[v]) || !IsLexical(node->tag[prev])) return;
    int8_t final = node->jamo[prev];
    if (final == F_NONE || final == F_NG || final < 0 || final >= 30) return;
    node->jamo[s] = codaOnsetRepr[final];
    node->jamo[prev] = F_NONE;
}

void PhoneEU(AlphNode* node, int v) {
    int s = v - 1;
    int first = FirstSyllable(node);
    bool last = s + 3 >= node->count || !IsJamoKind(node->kind[s + 3]);
    bool open = v + 1 < KOR_ALPH_POSITIONS && node->jamo[v + 1] == F_NONE;
    // ㅢ becomes ㅣ after a sounded initial (희망, 히망) or in a final syllable that is not also the
    // first (회의, 회이). It stays in 의사, and in an open syllable tagged kPd.
    if (((last && s != first) || node->jamo[s] != I_O) && !(open && node->tag[v] == kPd)) node->jamo[v] = V_I;
    PhoneJoint(node, v);
}

// Inserts ㄴ before 육 when the previous 'H' syllable has a final. It must run before TranEojeol,
// whose coda rules then react to the new ㄴ: 십육 first gets I_N, then ㅂ becomes ㅁ, giving 심뉵.
void PreTranEojeol(AlphNode* node) {
    int first = FirstSyllable(node);
    EachSyllable(node, "H", [&](int s) {
        if (s == first || s < 1) return;
        if (node->jamo[s] == I_O && node->jamo[s + 1] == V_YU && node->jamo[s + 2] == F_G && node->kind[s - 1] == 'H' &&
            node->jamo[s - 1] != F_NONE)
            node->jamo[s] = I_N;
    });
}

// Three passes in a fixed order: vowels and lexical joining, then coda rules from left to right,
// then neutralisation of the finals. Neutralising earlier would merge finals such as ㅅ and ㅌ that
// the coda rules still have to tell apart.
void TranEojeol(AlphNode* node) {
    EachSyllable(node, "H", [&](int s) { RunPeakRule(node, s + 1); });
    int first = FirstSyllable(node);
    for (int p = 0; p < node->count && p + 3 < KOR_ALPH_POSITIONS;) {
        if (!IsJamoKind(node->kind[p])) {
            ++p;
            continue;
        }
        if (node->kind[p] == 'H') {
            if (node->jamo[p + 2] != F_NONE) RunCodaRule(node, p + 2);
        } else {
            // Syllables replaced by a stored reading (kind 'U') were skipped in the first pass.
            // They get their vowel rule here, and only right after an 'H' syllable, whose coda
            // rule has already run.
            if (p > first && p >= 1 && node->kind[p - 1] == 'H') RunPeakRule(node, p + 1);
            // A reading's final is changed only before an 'H' syllable that does not start the
            // last three positions. With count 9, the syllable at 0 qualifies (3 < 6) but the one
            // at 3 does not (6 < 6 fails).
            if (node->kind[p + 3] == 'H' && p + 3 < node->count - 3) RunCodaRule(node, p + 2);
        }
        p += 3;
    }
    EachSyllable(node, "HU", [&](int s) {
        int8_t& final = node->jamo[s + 2];
        if (final >= 0 && final < 30) final = codaCodaRepr[final];
    });
}

// Tenses the first consonant of a kNd word after an eojeol that ends in ㄹ tagged kEd, as in 할 것, 할
// 껏. It works across two eojeols, which the rules inside TranEojeol cannot see.
void TranRule27(AlphNode* node, AlphNode* next) {
    int last = node->count - 1;
    if (last < 2 || last >= KOR_ALPH_POSITIONS || !IsJamoKind(node->kind[last])) return;
    if (node->jamo[last] != F_L || node->tag[last] != kEd) return;
    if (next->count < 3 || next->kind[0] != 'H' || next->tag[0] != kNd) return;
    int8_t n = next->jamo[0];
    if (n == I_G || n == I_D || n == I_B || n == I_S || n == I_J) next->jamo[0] = Tense(n);
}

void TranRule13(AlphNode* node, int position, int final, int onset) {
    if (position < 0 || position + 1 >= KOR_ALPH_POSITIONS) return;
    node->jamo[position] = static_cast<int8_t>(final);
    node->jamo[position + 1] = static_cast<int8_t>(onset);
}

void TranRule9(AlphNode* node, int position, int final) {
    if (position < 0 || position >= KOR_ALPH_POSITIONS) return;
    node->jamo[position] = static_cast<int8_t>(final);
}

// Packs three 5-bit fields under a set top bit. 가 is 2, 3, 1: 0x8000 + 0x800 + 0x60 + 1 = 0x8861.
// Nothing is masked, so each argument must lie in 0 to 31 or it spills into its neighbour.
int syllable2jh(int initial, int vowel, int final) { return 0x8000 | initial << 10 | vowel << 5 | final; }

void jh2bytes(int code, int8_t* out) {
    out[0] = static_cast<int8_t>(code >> 10 & 0x1F);
    out[1] = static_cast<int8_t>(code >> 5 & 0x1F);
    out[2] = static_cast<int8_t>(code & 0x1F);
}

// Counts the jamo positions a text needs: 3 for a two-byte character and 1 for any other byte,
// including a high byte with nothing after it. Unlike GetJohabNCat, it applies no upper limit.
int SizeofStr(const char* text) {
    int n = 0;
    for (int i = 0; text[i];) {
        if (kor::IsHigh(text[i]) && text[i + 1]) {
            n += 3;
            i += 2;
        } else {
            n += 1;
            i += 1;
        }
    }
    return n;
}

int GetJohabNCat(int8_t* jamo, char* kinds, const char* text) {
    char johab[KOR_MA_TEXT];
    const char* src = text;
    if (inputCode == 0) {
        // Longer text is cut to fit the local buffers. The converted text is closed at the same
        // length n, so the conversion has to keep the byte count.
        size_t n = strnlen(text, sizeof johab - 1);
        char euc[KOR_MA_TEXT];
        std::memcpy(euc, text, n);
        euc[n] = '\0';
        ks(euc, johab, 1);
        johab[n] = '\0';
        src = johab;
    }
    int p = 0;
    for (int i = 0; src[i] && p < KOR_ALPH_POSITIONS - 2;) {
        if (kor::IsHigh(src[i]) && src[i + 1]) {
            // Stops before a syllable that would not fit whole. The result is at most
            // KOR_ALPH_POSITIONS - 2, which leaves the two spare positions GetPhonemeString writes
            // after the text.
            if (p + 3 > KOR_ALPH_POSITIONS - 2) break;
            jh2bytes(kor::U(src[i]) << 8 | kor::U(src[i + 1]), jamo + p);
            kinds[p] = kinds[p + 1] = kinds[p + 2] = 'H';
            p += 3;
            i += 2;
        } else {
            jamo[p] = static_cast<int8_t>(src[i]);
            kinds[p++] = 'X';
            ++i;
        }
    }
    return p;
}

// Reverses GetJohabNCat: three jamo become two bytes and a literal position one. The output never
// has more bytes than positions read, plus the terminator.
int encodejohab(const int8_t* jamo, char* out, const char* kinds, int count) {
    int n = 0;
    for (int p = 0; p < count && p < KOR_ALPH_POSITIONS;) {
        if (IsJamoKind(kinds[p]) && p + 2 < KOR_ALPH_POSITIONS) {
            int code = syllable2jh(jamo[p], jamo[p + 1], jamo[p + 2]);
            out[n++] = static_cast<char>(code >> 8);
            out[n++] = static_cast<char>(code);
            p += 3;
        } else {
            out[n++] = static_cast<char>(jamo[p]);
            ++p;
        }
    }
    out[n] = '\0';
    return n;
}

int bestPath[KOR_BEST_PATH];
// Slot 1 + k holds the index in bestPath where eojeol k starts, and slot 150 + k the index where
// it ends. The halves stay apart only while there are at most 149 eojeols, a limit
// GetPhonemeString enforces.
int eojpaths[300];

// Gives each position its start measured in analyser letters, the unit of nMorEnd. PutTags
// compares the two to find where a morpheme ends inside a syllable, so this must run first, while
// the Hangul positions are still marked 'H'.
void PutAlphNode(AlphNode* node) {
    int offset = 0;
    for (int p = 0; p < node->count && p < KOR_ALPH_POSITIONS;) {
        if (node->kind[p] == 'H' && p + 2 < KOR_ALPH_POSITIONS) {
            int8_t initial = node->jamo[p], vowel = node->jamo[p + 1], final = node->jamo[p + 2];
            node->offset[p] = static_cast<int16_t>(offset);
            node->offset[p + 1] = static_cast<int16_t>(offset + lenCho[initial & 31]);
            node->offset[p + 2] = static_cast<int16_t>(offset + lenCho[initial & 31] + lenJung[vowel & 31]);
            offset += lenCho[initial & 31] + lenJung[vowel & 31] + lenJong[final & 31];
            p += 3;
        } else {
            node->offset[p] = static_cast<int16_t>(offset);
            offset += 1;
            p += 1;
        }
    }
}

// The first entry with the same key decides, even if its conversion fails. The result is 255 when
// at least one syllable was written and 0 otherwise. The jamo end with a zero, which PutTags uses
// to measure them.
int FindRead(const char* morpheme, const char* /*tag*/, int8_t* out, stKorMA* work) {
    for (int i = 0; i <= work->nReadingCnt && i < KOR_MA_READINGS; ++i) {
        const stKorReading& r = work->astReading[i];
        if (std::strcmp(r.szKey, morpheme) != 0) continue;
        // The reading is stored in analyser letters: its syllables become jamo triples.
        char johab[2 * sizeof r.szReading + 2];
        if (!kimmo2jh(r.szReading, johab)) return 0;
        int n = 0;
        for (int k = 0; johab[k] && johab[k + 1] && n + 3 < KOR_ALPH_POSITIONS; k += 2, n += 3)
            jh2bytes(kor::U(johab[k]) << 8 | kor::U(johab[k + 1]), out + n);
        out[n] = 0;
        return n > 0 ? 255 : 0;
    }
    return 0;
}

void PutTags(AlphNode* node, int first, int last, stKorMA* work) {
    int pos = 0;
    bool prev_hangul = false;
    // Path nodes and eojeol positions advance side by side. i counts morphemes from 0 within the
    // eojeol, so neighbours differ by exactly 1, which PhoneJoint relies on.
    for (int i = 0, k = first; k <= last && pos < node->count; ++i, ++k) {
        const stKorMANode& m = work->astNode[bestPath[k]];
        char tag = m.cTag;
        auto own = [&](int p) {
            node->morph[p] = static_cast<int8_t>(i);
            node->tag[p] = static_cast<int8_t>(tag);
        };
        // Nodes with a tag below _NC_ own one position for each byte of their text and get neither
        // a reading nor an offset comparison.
        if (kor::U(tag) < kor::U(_NC_)) {
            int len = static_cast<int>(strnlen(m.szText, sizeof m.szText));
            for (int b = 0; b < len && pos < node->count; ++b) own(pos++);
            prev_hangul = false;
            continue;
        }
        int8_t reading[KOR_ALPH_POSITIONS];
        bool may_read = (tag >= kNc && tag <= '>') || tag == kAd || tag == kVb || tag == kVj;
        if (may_read && FindRead(m.szText, nullptr, reading, work) == 255) {
            int len = static_cast<int>(strnlen(reinterpret_cast<const char*>(reading), KOR_ALPH_POSITIONS));
            if (prev_hangul && reading[0] == I_O && pos > 0) --pos;
            static const int8_t kJebeop[6] = {14, 10, 1, 10, 7, 19};
            // The written jamo stay when the reading ends open but the text has a final in that
            // place, so that this final is not lost. The positions are still marked 'U' and given
            // to this morpheme.
            bool keep_written = (len == 6 && tag == kAd && std::memcmp(reading, kJebeop, 6) == 0) ||
                                (pos + len - 1 < node->count && reading[len - 1] == F_NONE &&
                                 node->jamo[pos + len - 1] != F_NONE);
            for (int r = 0; r < len && pos < node->count; ++r, ++pos) {
                if (!keep_written) node->jamo[pos] = reading[r];
                node->kind[pos] = 'U';
                own(pos);
            }
            prev_hangul = true;
            continue;
        }
        int end = m.nMorEnd;  // already in offset units
        while (pos < node->count && node->kind[pos] == 'H' && node->offset[pos] < end) own(pos++);
        prev_hangul = true;
    }
    // A silent initial belongs with its vowel.
    EachSyllable(node, "HU", [&](int s) {
        // TagN and SameMorpheme look at the initial's position, so a ㅇ still owned by the previous
        // morpheme would hide the boundary from the coda rules.
        if (node->jamo[s] == I_O && node->morph[s] != node->morph[s + 1]) {
            node->morph[s] = node->morph[s + 1];
            node->tag[s] = node->tag[s + 1];
        }
    });
    // The two positions after the text are cleared, so a look past the last syllable finds no
    // jamo, no tag and no morpheme number.
    for (int p = node->count; p < node->count + 2 && p < KOR_ALPH_POSITIONS; ++p) {
        node->morph[p] = -1;
        node->tag[p] = 0;
        node->jamo[p] = 0;
    }
}

void ReadTran(AlphNode* nodes, int count, stKorMA* work) {
    for (int k = 0; k < count; ++k) {
        int first = eojpaths[1 + k], last = eojpaths[150 + k];
        PutAlphNode(&nodes[k]);
        PutTags(&nodes[k], first, last, work);
        PreTranEojeol(&nodes[k]);
        TranEojeol(&nodes[k]);
    }
    // A separate loop, because TranRule27 needs the tags of the next eojeol as well, and those
    // exist only once the first loop has handled it.
    for (int k = 0; k + 1 < count; ++k) TranRule27(&nodes[k], &nodes[k + 1]);
}

void GetPhonemeString(stKorTextAnalysis* result, stKorMA* work) {
    int length = 0;
    int* path = GetBestPath(&length, work);
    if (length + 1 > KOR_BEST_PATH) {
        std::printf("ERROR: (pathlen+1) > 500 in bestPath ");
        length = KOR_BEST_PATH - 1;
    }
    // GetBestPath delivers the path from its end to its start, so it is turned round into text
    // order here.
    for (int i = 0; i < length; ++i) bestPath[i] = path[length - 1 - i];

    // The eojeols are the stretches of the path closed by an eojeol end; what passes the
    // work arrays is dropped after the message.
    int words = 0, start = 0;
    for (int i = 0; i < length; ++i) {
        // Nodes after the last 'o' mark belong to no eojeol and are not pronounced.
        if (work->astNode[bestPath[i]].cEojeolEnd != 'o') continue;
        if (words + 1 > 149) {
            std::printf("ERROR: (wordnum+1) > 150  in eojpaths[0] and eojpaths[1] ");
            break;
        }
        eojpaths[1 + words] = start;
        eojpaths[150 + words] = i;
        ++words;
        start = i + 1;
    }
    if (words > result->nEojeolCnt) words = result->nEojeolCnt;
    if (words > KOR_MA_EOJEOLS) {
        std::printf("ERROR: wordnum > 150  in textanalysis->word.phonemeinfo ");
        words = KOR_MA_EOJEOLS;
    }
    // Eojeols the arrays could not hold keep no stale pronunciation.
    for (int k = words < 0 ? 0 : words; k < result->nEojeolCnt && k < KOR_MA_EOJEOLS; ++k)
        std::memset(result->aPhonemeInfo[k], 0, KOR_MA_PHONEME_INFO);
    if (words <= 0) return;

    auto* nodes = new (std::nothrow) AlphNode[words]();
    if (!nodes) return;
    for (int k = 0; k < words; ++k) {
        AlphNode& n = nodes[k];
        const char* text = result->apszEojeol[k] ? result->apszEojeol[k] : "";
        // Filling with -1 marks every position as having no morpheme until PutTags assigns one.
        std::memset(n.morph, -1, sizeof n.morph);
        n.count = GetJohabNCat(n.jamo, n.kind, text);
        if (n.count > KOR_ALPH_POSITIONS - 2) n.count = KOR_ALPH_POSITIONS - 2;
        n.jamo[n.count] = n.jamo[n.count + 1] = 0;
        n.kind[n.count] = n.kind[n.count + 1] = 'X';
    }
    ReadTran(nodes, words, work);

    // Each info block is five rows of equal length: jamo, pronounced Johab string, kinds, tags and
    // morpheme numbers, starting at 0, 1, 2, 3 and 4 times kRow.
    constexpr int kRow = KOR_MA_PHONEME_INFO / 5;
    for (int k = 0; k < words; ++k) {
        const AlphNode& n = nodes[k];
        uint8_t* info = result->aPhonemeInfo[k];
        std::memset(info, 0, KOR_MA_PHONEME_INFO);
        // The extra column is the first spare position, with jamo 0, kind 'X' and tag 0, so it
        // marks the end of the eojeol unless the row is already full.
        int rows = n.count + 1 < kRow ? n.count + 1 : kRow;
        for (int p = 0; p < rows; ++p) {
            info[p] = static_cast<uint8_t>(n.jamo[p]);
            info[2 * kRow + p] = static_cast<uint8_t>(n.kind[p]);
            // Stored as the index in the tag set, so ';' becomes 11. An unowned position gives 0
            // here and 255 in the morpheme row.
            info[3 * kRow + p] = static_cast<uint8_t>(n.tag[p] ? n.tag[p] - '0' : 0);
            info[4 * kRow + p] = static_cast<uint8_t>(n.morph[p]);
        }
        // The pronounced string fits its row: whole syllables only.
        char pron[2 * KOR_ALPH_POSITIONS + 1];
        int len = encodejohab(n.jamo, pron, n.kind, n.count);
        // The limit is rounded down to an even number: a kRow of 40 would give 38. At least one
        // byte of the zeroed row is left to end the string.
        if (len > kRow - 1) len = (kRow - 1) & ~1;
        std::memcpy(info + kRow, pron, static_cast<size_t>(len));
    }
    delete[] nodes;
}

}  // extern "C"

// English phones to Hangul: CMU phone symbols become Phoman codes, and the codes are
// placed into syllables by the rules of Korean loanword spelling (which consonants open
// or close a syllable, where the vowel eu is inserted, how glides merge and diphthongs
// split). The result is EUC-KR. Also opens and closes the English-reading dictionary.
#include <cstdio>
#include <cstring>

#include "korean_internal.h"
#include "speech/frontend_korean.h"
#include "speech/tts_file.h"
#include "speech/tts_state.h"

namespace {

// One table serves both steps: TransCMU2Phoman looks CMU symbols up in kPhones and writes a string
// of codes, and PhomanToWanSung looks those codes up again, with class and index choosing the rule
// and the jamo. The second step walks the codes once from left to right, looking at most two codes
// back and two ahead, while a Builder holds the syllable being filled. A rule may still rewrite
// that syllable or the one before it. Fields left empty get their defaults only when the syllables
// are packed for JohabToWansung. The dictionary pair at the end is independent of all this.
struct PhoneRow {
    char cmu[4];
    char code[4];
    int32_t cls;    // 0 vowel or glide, 1 consonant
    int32_t sub;    // vowels: 0 plain 1 diphthong 2 glide 3 pause; consonants: see below
    int32_t index;  // into kConsonant or kVowel
};

// Consonant subclasses: 0 fricatives and h, 1 voiceless stops, 2 affricates, 3 nasals,
// 4 voiced stops, 5 liquids.
const PhoneRow kPhones[40] = {
    {"AA", "A", 0, 0, 0},   {"AE", "@", 0, 0, 10},  {"AH", "^", 0, 0, 1},   {"AO", "O", 0, 0, 3},
    {"AW", "AU", 0, 1, 11}, {"AY", "A!", 0, 1, 12}, {"B", "B", 1, 4, 8},    {"CH", "T#", 1, 2, 16},
    {"D", "D", 1, 4, 3},    {"DH", "&", 1, 0, 2},   {"EH", "E", 0, 0, 9},   {"ER", "Cr", 0, 0, 2},
    {"EY", "E!", 0, 1, 13}, {"F", "F", 1, 0, 19},   {"G", "G", 1, 4, 0},    {"HH", "H", 1, 0, 21},
    {"IH", "!", 0, 0, 7},   {"IY", "!:", 0, 0, 8},  {"JH", "D3", 1, 2, 15}, {"K", "K", 1, 1, 17},
    {"L", "L", 1, 5, 4},    {"M", "M", 1, 3, 6},    {"N", "N", 1, 3, 1},    {"NG", "Q", 1, 3, 12},
    {"OW", "OU", 0, 0, 4},  {"OY", "O!", 0, 1, 14}, {"P", "P", 1, 1, 20},   {"R", "R", 1, 5, 5},
    {"S", "S", 1, 0, 9},    {"SH", "#", 1, 0, 11},  {"T", "T", 1, 1, 18},   {"TH", "*", 1, 0, 10},
    {"UH", "U", 0, 0, 5},   {"UW", "U:", 0, 0, 6},  {"V", "V", 1, 0, 7},    {"W", "W", 0, 2, 15},
    {"Y", "J", 0, 2, 16},   {"Z", "Z", 1, 0, 13},   {"ZH", "3", 1, 0, 14},  {"-", "", 0, 3, 17},
};

// Johab field values of the jamo used here.
enum Cho { kG = 2, kN = 4, kD = 5, kR = 7, kM = 8, kB = 9, kS = 11, kSilent = 13, kJ = 14, kCh = 16,
           kK = 17, kT = 18, kP = 19, kH = 20 };
enum Jung { kA = 3, kAe = 4, kYa = 5, kYae = 6, kEo = 7, kE = 10, kYeo = 11, kYe = 12, kO = 13, kWa = 14,
            kWae = 15, kYo = 19, kU = 20, kWo = 21, kWe = 22, kWi = 23, kYu = 26, kEu = 27, kI = 29 };
// kNone is a real field value, the one for a syllable without a final, so it differs from the 0
// that Builder uses for a final not yet chosen.
enum Jong { kNone = 1, kFG = 2, kFN = 5, kFD = 8, kFR = 9, kFM = 17, kFB = 19, kFS = 21, kFSS = 22,
            kFNg = 23, kFJ = 24, kFCh = 25, kFP = 28, kFH = 29 };

// Several phones share jamo, and the initial alone does not tell them apart: F and P both open
// with kP, but F has kFP as its final and P has kFB.
struct ConsonantRow { int cho, jong; };
const ConsonantRow kConsonant[22] = {
    {kG, kFG}, {kN, kFN}, {kD, kFD}, {kD, kFD}, {kR, kFR},  {kR, kFR},  {kM, kFM},  {kB, kFB},
    {kB, kFB}, {kS, kFS}, {kS, kFS}, {kS, kFS}, {kSilent, kFNg}, {kJ, kFJ}, {kJ, kFJ}, {kJ, kFJ},
    {kCh, kFCh}, {kK, kFG}, {kT, kFS}, {kP, kFP}, {kP, kFB}, {kH, kFH}};

// second is the vowel of the extra syllable a diphthong needs, or 0. after_y and after_w are the
// merged vowels behind the codes J and W: AY alone gives kA then kI, after W it gives kWa then kI.
// The two glide rows stay zero because a glide followed by a glide is skipped before any lookup.
struct VowelRow { int plain, second, after_y, after_w; };
const VowelRow kVowel[18] = {
    {kA, 0, kYa, kWa},   {kEo, 0, kYeo, kWo}, {kEo, 0, kYeo, kWo}, {kO, 0, kYo, kWo},  {kO, 0, kYo, kWo},
    {kU, 0, kYu, kU},    {kU, 0, kYu, kU},    {kI, 0, kI, kWi},    {kI, 0, kI, kWi},   {kE, 0, kYe, kWe},
    {kAe, 0, kYae, kWae}, {kA, kU, kYa, kWa}, {kA, kI, kYa, kWa},  {kE, kI, kI, kWe},  {kO, kI, kYo, kWo},
    {0, 0, 0, 0},        {0, 0, 0, 0},        {kEu, 0, kEu, kEu}};

// In PhomanToWanSung the text points into kPhones and not into the string being parsed, so a Code
// stays valid after the tokens are gone.
struct Code {
    const char* code;
    int cls, sub, index;
};

bool Is(const Code& c, const char* s) { return std::strcmp(c.code, s) == 0; }
bool IsVowelish(const Code& c) { return c.cls == 0; }          // vowel, glide or pause
bool IsGlide(const Code& c) { return c.cls == 0 && c.sub == 2; }
bool IsPlainVowel(const Code& c) { return c.cls == 0 && c.sub == 0; }
bool IsDiphthong(const Code& c) { return c.cls == 0 && c.sub == 1; }
bool IsConsonant(const Code& c) { return c.cls == 1; }
bool IsNasal(const Code& c) { return c.cls == 1 && c.sub == 3; }
// H is left out because it merges with W directly. F, V and & are left out too, so their position
// in the word decides.
bool IsFricativeForW(const Code& c) {
    return Is(c, "S") || Is(c, "#") || Is(c, "*") || Is(c, "Z") || Is(c, "3");
}

// The final a code gives as a syllable's closing consonant, or 0.
int ClosingFinal(const Code& c) {
    // These are the same seven codes that isJongSungCode accepts. T closes as kFS and P as kFB,
    // while R has no entry and never closes a syllable.
    static const struct { const char* code; int jong; } kFinals[] = {
        {"K", kFG}, {"N", kFN}, {"L", kFR}, {"M", kFM}, {"P", kFB}, {"T", kFS}, {"Q", kFNg}};
    for (const auto& f : kFinals)
        if (Is(c, f.code)) return f.jong;
    return 0;
}

// The top bit marks a Hangul word, followed by three fields of five bits. kG, kA and kNone give
// 0x8000 | 0x0800 | 0x0060 | 1 = 0x8861.
int ToJohab(int cho, int jung, int jong) { return 0x8000 | cho << 10 | jung << 5 | jong; }

// KS X 1001 holds only part of the syllables Johab can express, so a merged syllable has to be
// looked up before it is chosen. A negative search result means it is absent.
bool IsKsSyllable(int cho, int jung, int jong) {
    return binsearch(g_asKsTbl.data(), ToJohab(cho, jung, jong)) >= 0;
}

// What became of an R: the initial of its syllable, dropped as the first code or after a
// consonant, dropped after A or ^, a syllable of its own, or dropped after another vowel.
enum RState { kRNone, kRInitial, kRInitialDropped, kRDroppedAfterA, kRSyllable, kRDropped };

constexpr int kMaxSyllables = 127;  // what the EUC-KR conversion's work string holds
// Both the code array and the R states have this size, and a longer word makes PhomanToWanSung
// return 0.
constexpr int kMaxCodes = 200;

// s[j] is the syllable still being filled, and a field of 0 means not yet chosen. Vowel depends on
// that to tell an initial waiting for its vowel from a finished syllable. used keeps the first
// Open on slot 0, since j is 0 both for an empty builder and for one syllable.
struct Builder {
    struct Syl { int cho = 0, jung = 0, jong = 0; };
    Syl s[kMaxSyllables];
    int j = 0;
    bool used = false;
    bool overflow = false;

    Syl& Cur() { return s[j]; }
    Syl& Open() {
        if (used) {
            // When the array is full the last slot is handed back, so the caller still has
            // somewhere valid to write. The flag then ends the main loop and turns the result into
            // 0.
            if (j + 1 >= kMaxSyllables) {
                overflow = true;
                return s[j];
            }
            ++j;
        }
        s[j] = Syl{};
        used = true;
        return s[j];
    }
    // The vowel fills the open syllable when it has only its initial, else it opens a
    // syllable with the silent initial.
    void Vowel(int jung) {
        if (used && Cur().cho && !Cur().jung && !Cur().jong) {
            Cur().jung = jung;
            return;
        }
        Syl& n = Open();
        n.cho = kSilent;
        n.jung = jung;
    }
    // An existing final is overwritten, which is why the M and N rule tests jong before calling. A
    // word that starts with Q gets a syllable holding only a final, completed later with the
    // silent initial and eu.
    void Final(int jong) {
        if (!used) Open();
        Cur().jong = jong;
    }
    void Syllable(int cho, int jung) {
        Syl& n = Open();
        n.cho = cho;
        n.jung = jung;
    }
    Syl* Before() { return j > 0 ? &s[j - 1] : nullptr; }
};

// The final T of a syllable: after wo in a syllable of the silent initial it is ss, and
// we turns into wae, since neither wos nor wes is a KS X 1001 syllable.
void FinalT(Builder::Syl& syl) {
    if (syl.cho == kSilent && syl.jung == kWo) {
        syl.jong = kFSS;
        return;
    }
    if (syl.cho == kSilent && syl.jung == kWe) syl.jung = kWae;
    syl.jong = kFS;
}

}  // namespace

extern "C" {

int AlphabetPos(int character) {
    if (character >= 'a' && character <= 'z') return character - 'a';
    if (character >= 'A' && character <= 'Z') return character - 'A';
    return -1;
}

// Empty codes count as well: a pause has the code "", so TransCMU2Phoman leaves two spaces in a
// row for it, and "K  K" counts as three.
int cntPhomanCode(const char* text) {
    int spaces = 0;
    for (; *text; ++text) spaces += *text == ' ';
    return spaces + 1;
}

int ExtractOneCode(char* out, const char* token) {
    if (!token || !*token) return 0;
    std::strcpy(out, token);
    return 1;
}

// Returns 0 on a match and 1 for an unknown code, the reverse of ExtractOneCode and
// TransCMU2Phoman. The record is written only on a match.
int savePhomanCodeInfo(const char* code, stPhomanCode* record) {
    for (const PhoneRow& row : kPhones) {
        if (std::strcmp(row.code, code) == 0) {
            std::memcpy(record->szCode, row.code, sizeof record->szCode);
            record->nClass = row.cls;
            record->nSubClass = row.sub;
            record->nIndex = row.index;
            return 0;
        }
    }
    return 1;
}

// The subclass test already admits K, T, P, M, N and Q, so L is the one code the string comparison
// adds.
int isJongSungCode(const stPhomanCode* record) {
    if (record->nClass != 1) return 0;
    if (record->nSubClass == 1 || record->nSubClass == 3) return 1;
    return std::strcmp(record->szCode, "Q") == 0 || std::strcmp(record->szCode, "L") == 0;
}

// Tells whether the initial, W merged with the vowel, and an optional closing consonant form one
// KS X 1001 syllable: 1 for yes, 0 for no. The answer is -1 when the vowel or initial is not
// listed, or when the next consonant cannot close a syllable. A null next, or one that is not a
// consonant, means no final.
int isValidWanSungCode(const char* vowel, const stPhomanCode* next, const stKorSyllable* syllable) {
    static const struct { const char* code; int jung; } kWVowels[] = {
        {"A", kWa}, {"O", kWo}, {"OU", kWo}, {"^", kWo}, {"Cr", kWo}, {"@", kWae}, {"E", kWe}, {"!", kWi}, {"!:", kWi}};
    int jung = 0;
    for (const auto& w : kWVowels)
        if (std::strcmp(w.code, vowel) == 0) jung = w.jung;
    // The mask drops the marker bit: kJ is packed as 0xB800, which shifts down to 46 and masks to
    // 14.
    int cho = syllable->usCho >> 10 & 0x1F;
    static const int kInitials[] = {kG, kN, kD, kR, kM, kB, kS, kSilent, kJ, kCh, kK, kT, kP, kH};
    bool known_initial = false;
    for (int c : kInitials) known_initial = known_initial || c == cho;
    int jong = kNone;
    if (next && next->nClass == 1) {
        Code c{next->szCode, next->nClass, next->nSubClass, next->nIndex};
        jong = ClosingFinal(c);
        if (!jong) return -1;
    }
    if (!jung || !known_initial) return -1;
    return IsKsSyllable(cho, jung, jong) ? 1 : 0;
}

// No code is longer than its symbol and one space separates them, so the output never needs more
// room than the input. An unknown symbol returns 0 and leaves out without a terminator. Empty
// input gives an empty string and 1.
int TransCMU2Phoman(const char* cmu, char* out) {
    char* o = out;
    for (const char* p = cmu; *p;) {
        p += std::strspn(p, " \t");
        size_t len = std::strcspn(p, " \t");
        if (len == 0) break;
        const PhoneRow* hit = nullptr;
        // Both length and text must match, or TH could be taken for T. A symbol with a stress
        // digit, such as AA1, has length 3 and is not found, so stress has to be removed
        // beforehand.
        for (const PhoneRow& row : kPhones)
            if (std::strlen(row.cmu) == len && std::strncmp(row.cmu, p, len) == 0) hit = &row;
        if (!hit) return 0;
        if (o != out) *o++ = ' ';
        size_t n = std::strlen(hit->code);
        std::memcpy(o, hit->code, n);
        o += n;
        p += len;
    }
    *o = '\0';
    return 1;
}

// Cuts phoman up in place, so the caller's string is changed. Returns 0 for no codes, an unknown
// code, too many codes or syllables, or a glide at the end. For star, S T A R, the S before a
// consonant becomes seu, T opens a syllable, A fills it and R is dropped after A, giving seu-ta.
int PhomanToWanSung(char* phoman, char* out) {
    Code r[kMaxCodes];
    int n = 0;
    // strtok_r merges neighbouring spaces, so the empty code of a pause never reaches the array.
    for (char* save = nullptr, *token = strtok_r(phoman, " \t", &save); token; token = strtok_r(nullptr, " \t", &save)) {
        const PhoneRow* hit = nullptr;
        for (const PhoneRow& row : kPhones)
            if (std::strcmp(row.code, token) == 0) hit = &row;
        if (!hit || n == kMaxCodes) return 0;
        r[n++] = Code{hit->code, hit->cls, hit->sub, hit->index};
    }
    if (n == 0) return 0;
    Builder b;
    // Kept by code position because a W one or two codes later must know what happened to the R.
    RState rstate[kMaxCodes] = {};
    // Neighbours outside the word have a class that is neither vowel nor consonant, so IsVowelish
    // and IsConsonant are both false there and rules for the word end must test k themselves.
    const Code kNoCode{"", -1, -1, -1};
    auto at = [&](int k) -> const Code& { return k >= 0 && k < n ? r[k] : kNoCode; };
    // "Cr" before a vowel other than W gives the next syllable the initial r.
    auto cr_rule = [&](int k) {
        // The next vowel completes this r through Builder::Vowel. W is excluded because its rule
        // also goes through Vowel and would put its vowel on the r.
        if (Is(at(k), "Cr") && IsVowelish(at(k + 1)) && !Is(at(k + 1), "W")) b.Open().cho = kR;
    };
    auto vowel_code = [&](int k, int first) {
        b.Vowel(first);
        if (IsDiphthong(at(k))) b.Syllable(kSilent, kVowel[at(k).index].second);
        cr_rule(k);
    };
    for (int k = 0; k < n && !b.overflow; ++k) {
        const Code& c = r[k];
        const Code& prev = at(k - 1);
        const Code& next = at(k + 1);
        if (IsGlide(c)) {
            if (k + 1 >= n) return 0;  // a glide has no vowel to merge with
            // Both codes are dropped and nothing is placed.
            if (IsGlide(next) || next.sub == 3) {
                ++k;
                continue;
            }
            // With no vowel behind it the glide becomes one itself, J as kI and W as kU.
            if (IsConsonant(next)) {
                b.Vowel(Is(c, "J") ? kI : kU);
                continue;
            }
            const VowelRow& v = kVowel[next.index];
            if (Is(c, "J")) {
                // E! keeps its plain kE after J, because the table's kI followed by the
                // diphthong's second kI would give the same vowel twice.
                int first = IsDiphthong(next) && Is(next, "E!") ? v.plain : v.after_y;
                vowel_code(k + 1, first);
                ++k;
                continue;
            }
            int wv = v.after_w;
            // Also used for consonants that are not fricatives. The waiting initial takes eu, and
            // W with its vowel becomes a syllable of its own: sandwich, S @ N D W ! T#, gets
            // deu-wi from D W !. The current syllable must hold just an initial here.
            auto fricative = [&] {
                b.Cur().jung = kEu;
                b.Syllable(kSilent, wv);
            };
            if (k == 0 || IsVowelish(prev) || Is(prev, "Q")) {
                b.Vowel(wv);
            } else if (Is(prev, "R")) {
                // Only an R that opened a syllable leaves an initial to finish. In forward, F O R
                // W Cr D, the R is a syllable of its own, so the result is po-eo-wo-deu.
                if (rstate[k - 1] == kRInitial) fricative();
                else b.Vowel(wv);
            } else if (Is(prev, "H")) {
                b.Cur().jung = wv;
            } else if (Is(prev, "K")) {
                const Code& after = at(k + 2);
                int jong = IsConsonant(after) ? ClosingFinal(after) : 0;
                if (IsPlainVowel(next) && (Is(next, "!") || Is(next, "!:"))) {
                    b.Cur().jung = kWi;
                } else if (IsPlainVowel(next) && jong) {
                    // If the merged syllable is not in KS X 1001, K takes eu and the W vowel moves
                    // to a silent initial. If that syllable cannot hold the final either, the
                    // consonant opens a further one.
                    if (IsKsSyllable(kK, wv, jong)) {
                        b.Cur().jung = wv;
                        b.Cur().jong = jong;
                    } else {
                        b.Cur().jung = kEu;
                        Builder::Syl& o = b.Open();
                        o.cho = kSilent;
                        o.jung = wv;
                        if (IsKsSyllable(kSilent, wv, jong)) o.jong = jong;
                        else b.Open().cho = kConsonant[after.index].cho;
                    }
                    k += 2;  // the vowel and its closing consonant are placed
                    continue;
                } else {
                    b.Cur().jung = wv;
                }
            } else if (IsFricativeForW(prev)) {
                fricative();
            } else if (k - 1 == 0) {
                // For a consonant that starts the word, a closing consonant after the vowel forces
                // the split: twin, T W ! N, gives teu-win.
                if (IsConsonant(at(k + 2)) && ClosingFinal(at(k + 2))) fricative();
                else b.Cur().jung = wv;
            } else if (IsConsonant(at(k - 2))) {
                const Code& other = at(k - 2);
                // An R before the consonant counts by what became of it. Dropped after A or ^ it
                // acts like any other consonant, as an initial it lets W merge, and otherwise the
                // consonant moves back to close the previous syllable.
                if (!Is(other, "R") || rstate[k - 2] == kRDroppedAfterA) {
                    fricative();
                } else if (rstate[k - 2] == kRInitial || rstate[k - 2] == kRInitialDropped) {
                    b.Cur().jung = wv;
                } else if (Builder::Syl* before = b.Before()) {
                    if (Is(prev, "T")) FinalT(*before);
                    else before->jong = Is(prev, "P") ? kFB : kConsonant[prev.index].jong;
                    b.Cur().cho = kSilent;
                    b.Cur().jung = wv;
                } else {
                    fricative();
                }
            } else if (Builder::Syl* before = b.Before(); before && (IsNasal(prev) || Is(prev, "L"))) {
                // The consonant had already opened a syllable, so it is moved back as a final and
                // its place taken by the silent initial. Always, O L W E! Z, gives ol-we-i-jeu.
                before->jong = kConsonant[prev.index].jong;
                b.Cur().cho = kSilent;
                b.Cur().jung = wv;
            } else if (before && (Is(prev, "P") || Is(prev, "T"))) {
                if (Is(prev, "T")) FinalT(*before);
                else before->jong = kFB;
                b.Cur().cho = kSilent;
                b.Cur().jung = wv;
            } else {
                fricative();
            }
            // The K branch that places a closing consonant may skip this step, since its vowel is
            // plain and a consonant follows.
            if (IsDiphthong(next)) b.Syllable(kSilent, kVowel[next.index].second);
            cr_rule(k + 1);
            ++k;
            continue;
        }
        if (IsVowelish(c)) {
            vowel_code(k, kVowel[c.index].plain);
            continue;
        }
        // Consonants.
        const ConsonantRow& cons = kConsonant[c.index];
        bool at_end_or_cons = k + 1 >= n || IsConsonant(next);
        if (Is(c, "Q")) {
            // Q closes the syllable even before a vowel: in singing, S ! Q ! Q, Vowel then finds a
            // finished syllable and opens a new one.
            b.Final(kFNg);
            continue;
        }
        if (Is(c, "R")) {
            if (k == 0 || IsConsonant(prev)) {
                if (IsVowelish(next)) {
                    b.Open().cho = kR;
                    rstate[k] = kRInitial;
                } else {
                    rstate[k] = kRInitialDropped;
                }
            } else if (Is(prev, "A") || Is(prev, "^")) {
                rstate[k] = kRDroppedAfterA;
            } else if (Is(prev, "Cr")) {
                if (k + 1 >= n || IsGlide(next)) {
                    b.Syllable(kR, kEo);
                    rstate[k] = kRSyllable;
                } else if (IsConsonant(next)) {
                    rstate[k] = kRDropped;
                } else {
                    b.Open().cho = kR;
                }
            } else {
                // At the word end R becomes eo, so door, D O R, is do-eo. Before a single last
                // consonant it is dropped, so port, P O R T, is po-teu.
                if (k + 1 >= n || IsGlide(next) || (IsConsonant(next) && k + 2 < n)) {
                    b.Syllable(kSilent, kEo);
                    rstate[k] = kRSyllable;
                } else if (IsConsonant(next)) {
                    rstate[k] = kRDropped;
                } else {
                    b.Open().cho = kR;
                }
            }
            continue;
        }
        if (Is(c, "L")) {
            if (IsVowelish(next)) {
                // An L between vowels is written twice, as a final and as the next initial: H ^ L
                // OU gives heol-lo.
                if (k > 0 && !IsNasal(prev) && b.used && b.Cur().jung && !b.Cur().jong) b.Cur().jong = kFR;
                b.Open().cho = kR;
            } else if (IsNasal(next) && (k + 2 >= n || IsConsonant(at(k + 2)))) {
                // Film, F ! L M, needs this second r: M closes it, and the missing vowel becomes
                // eu at packing, giving pil-reum.
                b.Final(kFR);
                b.Open().cho = kR;
            } else {
                b.Final(kFR);
            }
            continue;
        }
        const Code& after = at(k + 2);
        // Has to come before the stop rule, which would take T as a final and leave S as seu.
        // Cats, K @ T S, gives kae-cheu.
        if (Is(c, "T") && Is(next, "S") && (k + 2 >= n || IsConsonant(after))) {
            b.Syllable(kCh, kEu);
            ++k;
            continue;
        }
        if (Is(c, "D") && Is(next, "Z") && (k + 2 >= n || IsConsonant(after))) {
            b.Syllable(kJ, kEu);
            ++k;
            continue;
        }
        if (Is(c, "#")) {
            if (k + 1 >= n) {
                b.Syllable(kS, kI);
                continue;
            }
            if (IsConsonant(next)) {
                b.Syllable(kS, kYu);
                continue;
            }
            // The y form of the vowel carries the sound of #, except for E, which keeps kE where
            // the table has kYe. The vowel is used up here. Diphthongs and glides go on to the
            // general initial rule.
            if (IsPlainVowel(next)) {
                b.Syllable(kS, Is(next, "E") ? kE : kVowel[next.index].after_y);
                cr_rule(k + 1);
                ++k;
                continue;
            }
        }
        if (IsVowelish(next)) {
            b.Open().cho = cons.cho;
            continue;
        }
        // A stop closes the syllable only after a vowel other than !: and U:, so cat, K @ T, is
        // one syllable while seat, S !: T, is si-teu. Before L, R, M or N it takes eu as well.
        bool after_vowel = k > 0 && IsVowelish(prev) && !Is(prev, "!:") && !Is(prev, "U:");
        bool stop = c.sub == 1;
        bool closing_next = k + 1 >= n || !(Is(next, "L") || Is(next, "R") || Is(next, "M") || Is(next, "N"));
        if (stop && after_vowel && at_end_or_cons && closing_next && b.used && b.Cur().jung && !b.Cur().jong) {
            if (Is(c, "T")) FinalT(b.Cur());
            else b.Cur().jong = Is(c, "P") ? kFB : kFG;
            continue;
        }
        if ((Is(c, "M") || Is(c, "N")) && !(b.used && b.Cur().jong)) {
            b.Final(cons.jong);
            continue;
        }
        // A consonant left over needs a helper vowel, i after the affricates and 3, eu after the
        // rest.
        b.Syllable(cons.cho, c.sub == 2 || Is(c, "3") ? kI : kEu);
    }
    if (b.overflow || !b.used) return 0;
    stKorSyllable syllables[kMaxSyllables];
    for (int i = 0; i <= b.j; ++i) {
        const Builder::Syl& s = b.s[i];
        // Each field is already shifted to its own bits, so the three parts of a syllable can be
        // combined with OR.
        syllables[i].usCho = static_cast<uint16_t>(0x8000 | (s.cho ? s.cho : kSilent) << 10);
        syllables[i].usJung = static_cast<uint16_t>((s.jung ? s.jung : kEu) << 5);
        syllables[i].usJong = static_cast<uint16_t>(s.jong ? s.jong : kNone);
    }
    int position = 0;
    return JohabToWansung(syllables, out, b.j + 1, &position);
}

int CMUDict_OpenDB(void) {
    char path[sizeof g_TTSDB_PATH + 32];
    // No separator is inserted, so g_TTSDB_PATH must end with one.
    std::snprintf(path, sizeof path, "%skr_dic_eng1.dat", g_TTSDB_PATH);
    if (!nVen_TTS_fopen(&g_iorec_CMUDict, path, "rb")) return 0;
    std::snprintf(path, sizeof path, "%skr_dic_eng2.dat", g_TTSDB_PATH);
    if (!nVen_TTS_fopen(&g_iorec_CMUInfo, path, "rb")) {
        nVen_TTS_fclose(&g_iorec_CMUDict);  // never leave one of the pair open
        return 0;
    }
    return 1;
}

// Both files are closed before either result is tested, so a failure on the first does not keep
// the second open.
int CMUDict_CloseDB(void) {
    int a = nVen_TTS_fclose(&g_iorec_CMUDict);
    int b = nVen_TTS_fclose(&g_iorec_CMUInfo);
    return a == 0 && b == 0 ? 1 : 0;
}

}  // extern "C"

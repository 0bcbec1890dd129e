// The French letter rules. Each reads the padded token around its letter (three
// characters back, six ahead, never past the padding) and gives the symbols of its first
// matching row; a final consonant is given in its liaison form and the liaison flag is
// cleared where the consonant always sounds.
#include "lts_rules.h"

#include <cstring>
#include <initializer_list>


#include "english/eng_pron.h"
#include "french_internal.h"
#include "phone_set.h"
#include "pos_codes.h"

extern "C" {

// Turns letters into sound symbols, one rule function per letter and two for e. A rule returns the
// index of its last symbol, appends any earlier ones to symbols, and leaves the cursor on the last
// character it used. Rows are tried from top to bottom and the first match returns, so special
// cases must stand above general ones. The rules depend on the spaces that
// nVen_getNextToken_French puts around the token, and a space in a pattern stands for the word's
// end. The second e rule also reads g_pos to tell endings apart.
int g_pos = 0;
int nvfr_symbols_cut = 0;

// Vowel letters: a e i o u y, the accented vowels and the capital Y.
const char UNICODE_VSET[128] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0,
    0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0,
};
// Front vowels: e i y and the accented e and i.
const char vowel_eiy[128] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0,
};
// The e-like vowels of the i rule.
const char vowel_e[128] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
// The vowels after i of the i rule.
const char vowel_aeio[128] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

const char* const cluster_oeu_fr[] = {"br", "dr", "fr", "tr", "vr", "cr", "bl", "dl",
                                      "fl", "tl", "pr", "gr", "gn", "ch", ""};
const char* const ti_endings_fr[] = {"ial", "iel", "ieu", "ion", ""};

// Indexed by letter from a to z: the number of phone codes, then the codes. The longest row, for
// w, has seven, which sets the least size of the codes array.
const stAlphabetFr Alphabet_fr[26] = {
    {1, {1}},          {2, {6, 9}},       {2, {27, 9}},      {2, {7, 9}},
    {1, {8}},          {2, {3, 11}},      {2, {38, 9}},      {2, {1, 28}},
    {1, {15}},         {2, {38, 15}},     {2, {16, 1}},      {2, {3, 17}},
    {2, {3, 18}},      {2, {3, 19}},      {1, {21}},         {2, {25, 9}},
    {2, {16, 32}},     {2, {3, 26}},      {2, {3, 27}},      {2, {29, 9}},
    {1, {32}},         {2, {33, 9}},      {7, {7, 30, 6, 17, 8, 33, 9}},
    {3, {15, 16, 27}}, {5, {15, 12, 26, 3, 16}}, {3, {37, 3, 7}},
};

}  // extern "C"

namespace fr {

bool IsVowel(unsigned char c) { return c < 128 && UNICODE_VSET[c]; }
bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// A space or apostrophe is neither vowel nor consonant. Rules that write !V therefore also accept
// the end of the word, while those that write C do not; exchanging the two changes how endings are
// read.
bool IsConsonant(unsigned char c) { return IsLetter(c) && !IsVowel(c); }
bool IsCluster(unsigned char a, unsigned char b) {
    char pair[3] = {static_cast<char>(a), static_cast<char>(b), '\0'};
    return nVen_IsInTable(pair, cluster_oeu_fr) == 1;
}

void PutSymbol(char* symbols, int index) {
    // Index 0 and values outside the symbol table add nothing; Give relies on this for its first
    // step.
    if (index <= 0 || index >= FR_RULE_SYMBOLS) return;
    if (!Append(symbols, FR_SYMBOL_BUF, const_sout_fr[index])) nvfr_symbols_cut = 1;
}

}  // namespace fr

namespace {

using fr::IsCluster;

// The context of one letter: the characters around the cursor.
struct Ctx {
    const unsigned char* p;
    unsigned char operator[](int k) const { return p[k]; }
};

bool V(unsigned char c) { return fr::IsVowel(c); }
bool C(unsigned char c) { return fr::IsConsonant(c); }
bool L(unsigned char c) { return fr::IsLetter(c); }
bool FV(unsigned char c) { return c < 128 && vowel_eiy[c]; }
// strchr would find the closing NUL for c equal to 0, hence the first test.
bool In(unsigned char c, const char* set) { return c != 0 && std::strchr(set, c) != nullptr; }
bool U3(unsigned char c) { return c == 'u' || c == 'U' || c == 'V'; }    // u, ù, û
bool I2(unsigned char c) { return c == 'i' || c == 'H'; }                // i, î
// The characters from +1 on spell text.
bool Next(Ctx x, const char* text) {
    // Begins at +1, as the rule was chosen by the letter at 0, and stops at the first difference,
    // so it does not run past the token's NUL.
    for (int k = 0; text[k]; ++k)
        if (x[k + 1] != static_cast<unsigned char>(text[k])) return false;
    return true;
}

// Applies a row: the cursor moves onto the last of the characters taken, all symbols but
// the last are appended, the last one's index is the result.
int Give(char* symbols, const char** cursor, int takes, std::initializer_list<int> gives) {
    *cursor += takes - 1;
    // One symbol is held back at each step. For {FRS_AN, FRS_T} the first pass adds nothing, the
    // second appends FRS_AN, and FRS_T is the result.
    int last = 0;
    for (int s : gives) {
        fr::PutSymbol(symbols, last);
        last = s;
    }
    return last;
}

Ctx At(const char** cursor) { return {reinterpret_cast<const unsigned char*>(*cursor)}; }

}  // namespace

#define ROW(cond, takes, ...) \
    if (cond) return Give(symbols, cursor, takes, {__VA_ARGS__})
// As ROW, but for a final consonant that sounds in any case: the flag goes to 0, as there is
// nothing for the liaison to decide.
#define CLEAR(cond, takes, ...)                                  \
    if (cond) {                                                  \
        *flag = 0;                                               \
        return Give(symbols, cursor, takes, {__VA_ARGS__});      \
    }

extern "C" {

// Takes the nasal forms first, then "ai", "ay" and finally "au", which is all that is left after
// the row for a letter other than u.
int g2pRule_a(char* symbols, const char** cursor, int, char* flag) {
    *flag = 1;
    Ctx x = At(cursor);
    // Before a vowel the m belongs to the next syllable, so "ami" keeps a plain a, while the next
    // row makes "ample" nasal.
    ROW(x[1] == 'm' && V(x[2]), 1, FRS_A);
    ROW(x[1] == 'm' && x[2] != 'm', 2, FRS_AN);
    // The silent final t is still given, as the result, so that it can be sounded in a liaison:
    // "avant" gives FRS_AN and then FRS_T.
    ROW(Next(x, "nt "), 3, FRS_AN, FRS_T);
    ROW(Next(x, "n "), 2, FRS_AN, FRS_N);
    ROW(x[1] == 'n' && C(x[2]) && x[2] != 'n', 2, FRS_AN);
    if (I2(x[1])) {
        ROW(x[2] == 'm' && C(x[3]) && x[3] != 'm', 3, FRS_EN);
        ROW(x[2] == 'm' && x[3] == ' ', 3, FRS_EN, FRS_M);
        ROW(x[2] == 'n' && x[3] == 's' && x[4] == ' ', 4, FRS_EN, FRS_Z);
        ROW(x[2] == 'n' && x[3] == ' ', 3, FRS_EN, FRS_N);
        ROW(x[2] == 'n' && C(x[3]) && x[3] != 'n', 3, FRS_EN);
        ROW(x[2] == 'l' && x[3] == 'l' && V(x[4]), 4, FRS_A, FRS_Y);
        // "ail" at the end is a y (travail); before a vowel the l opens the next syllable
        // and ai is the vowel of "aile", "ailé".
        ROW(x[2] == 'l' && x[3] == ' ', 3, FRS_A, FRS_Y);
        ROW(x[2] == 'l' && V(x[3]), 2, FRS_AE);
        ROW(x[2] == 'l' && x[3] == 's', 4, FRS_A, FRS_Y, FRS_Z);
        ROW(x[2] == 'l', 1, FRS_AO);
        ROW(x[2] == 'e' && x[3] != ' ', 3, FRS_AE);
        return Give(symbols, cursor, 2, {FRS_AE});
    }
    // The y serves both syllables in "payer"; without a vowel after it, as in "pays", it becomes
    // FRS_I.
    ROW(x[1] == 'y' && V(x[2]), 2, FRS_AE, FRS_Y);
    ROW(x[1] == 'y', 2, FRS_EH, FRS_I);
    ROW(!U3(x[1]), 1, FRS_A);
    ROW((In(x[2], "lrfq") && (x[3] == ' ' || (In(x[3], "dstcp") && x[4] == ' '))) ||
            (!V(x[2]) && x[3] == 'e' && x[4] == ' '),
        2, FRS_AO);
    // An open syllable gives FRS_O, as in "autant"; the row above keeps FRS_AO for endings such as
    // "cause".
    ROW(x[2] != 'r' && !V(x[2]) && V(x[3]), 2, FRS_O);
    ROW(IsCluster(x[2], x[3]) && V(x[4]), 2, FRS_O);
    ROW(V(x[2]), 2, FRS_AO);
    // In "haut" the t is followed by a space. A bare final "au" also matches, because both
    // characters after it are padding.
    ROW(!In(x[2], "cflrq") && (x[3] == 's' || x[3] == ' '), 2, FRS_O);
    ROW(x[3] == x[2] && V(x[4]), 2, FRS_O);
    return Give(symbols, cursor, 2, {FRS_AO});
}

int g2pRule_b(char* symbols, const char** cursor, int, char* flag) {
    *flag = 1;
    Ctx x = At(cursor);
    ROW(In(x[1], "sct") && L(x[2]), 1, FRS_P);
    ROW(x[1] == 'b', 2, FRS_B);
    // The consonant before a final plural s is silent, so only the s is given, as FRS_Z for a
    // liaison. Several other rules have the same row.
    ROW(Next(x, "s "), 2, FRS_Z);
    return Give(symbols, cursor, 1, {FRS_B});
}

int g2pRule_c(char* symbols, const char** cursor, int, char* flag) {
    *flag = 1;
    Ctx x = At(cursor);
    ROW(Next(x, "hr"), 2, FRS_K);
    ROW(x[1] == 'h', 2, FRS_SH);
    ROW(FV(x[1]) || x[1] == '\'', 1, FRS_S);
    // The c of "second" is sounded as g. This must precede the next row, which covers other words
    // in "seco".
    ROW(x[-2] == 's' && x[-1] == 'e' && Next(x, "ond"), 1, FRS_G);
    ROW(x[-2] == 's' && x[-1] == 'e' && x[1] == 'o', 1, FRS_K);
    CLEAR(x[-1] == 'i' && x[1] == ' ', 2, FRS_K);
    ROW(x[1] == ' ', 1, FRS_K);
    ROW(x[-2] == 'i' && x[-1] == 'n' && Next(x, "t "), 3, FRS_NONE);
    CLEAR(x[1] == 'k', 2, FRS_K);
    // In "accent" each c has its own sound; before other letters, as in "accord", the pair is one
    // k.
    ROW(x[1] == 'c' && FV(x[2]) && x[2] != 'y', 2, FRS_K, FRS_S);
    ROW(x[1] == 'c', 2, FRS_K);
    ROW(Next(x, "s "), 2, FRS_Z);
    return Give(symbols, cursor, 1, {FRS_K});
}

int g2pRule_d(char* symbols, const char** cursor, int, char* flag) {
    *flag = 1;
    Ctx x = At(cursor);
    // A final d is linked as t, as in "grand ami".
    ROW(x[1] == ' ', 1, FRS_T);
    ROW(x[1] == 'd' || x[1] == '\'', 2, FRS_D);
    ROW(Next(x, "s "), 2, FRS_Z);
    return Give(symbols, cursor, 1, {FRS_D});
}

// Tries only forms in "ex", "eim" and "ein". A result of 0 from the last line means that no row
// matched: the cursor has not moved and nothing was appended, so the letter is still to be read.
int g2pRule_e1(char* symbols, const char** cursor, int, char* flag) {
    *flag = 1;
    Ctx x = At(cursor);
    ROW(x[1] == 'x', 1, FRS_AE);
    ROW(Next(x, "im") && C(x[3]) && x[3] != 'm', 3, FRS_EN);
    ROW(Next(x, "im "), 3, FRS_EN, FRS_M);
    ROW(Next(x, "in "), 3, FRS_EN, FRS_N);
    ROW(Next(x, "in") && C(x[3]) && x[3] != 'n', 3, FRS_EN);
    return 0;
}

int g2pRule_e2(char* symbols, const char** cursor, int, char* flag) {
    *flag = 1;
    Ctx x = At(cursor);
    const int pos = g_pos;
    auto posIn = [pos](std::initializer_list<int> codes) {
        for (int c : codes)
            if (pos == c) return true;
        return false;
    };
    // The space before the e marks the start of the word: "emmener" is nasal, while the next row
    // gives "femme" an a and leaves one m unread.
    ROW(Next(x, "mm") && V(x[3]) && x[-1] == ' ', 3, FRS_AN, FRS_M);
    ROW(Next(x, "mm") && V(x[3]) && L(x[-1]), 2, FRS_A);
    ROW(x[1] == 'm' && x[2] != 'm' && !V(x[2]), 2, FRS_AN);
    ROW(Next(x, "nt "), 3, FRS_AN, FRS_T);
    ROW(Next(x, "nd "), 3, FRS_AN, FRS_T);
    ROW(Next(x, "nds "), 4, FRS_AN, FRS_Z);
    // With x[-2] a space the e is the first or second letter of the word: "en" gives FRS_AN, while
    // a longer word such as "moyen" takes the row below.
    ROW(Next(x, "n ") && (x[-2] == ' ' || x[-1] == '\''), 2, FRS_AN, FRS_N);
    ROW(Next(x, "n "), 2, FRS_EN, FRS_N);
    ROW(Next(x, "ns ") && x[-2] == ' ', 3, FRS_AN, FRS_Z);
    ROW(Next(x, "ns "), 3, FRS_EN, FRS_Z);
    ROW(Next(x, "nne") && x[-1] == 'y', 4, FRS_AE, FRS_N, FRS_E);
    ROW(Next(x, "nn") && V(x[3]) && (x[3] == 'e' || x[-1] != 'y'), 3, FRS_AN, FRS_N);
    ROW(Next(x, "nn") && V(x[3]), 3, FRS_EH, FRS_N);
    ROW(x[1] == 'n' && x[2] != 'n' && !V(x[2]) && x[-1] == 'y', 2, FRS_EN);
    ROW(Next(x, "np "), 3, FRS_AN, FRS_P);
    ROW(x[1] == 'n' && x[2] != 'n' && !V(x[2]) && (L(x[2]) || V(x[3])), 2, FRS_AN);
    ROW(Next(x, "ne"), 1, FRS_E);
    ROW(x[1] == 'n' && !V(x[2]), 1, FRS_E);
    ROW(x[1] == 'n' && x[-1] != 'y', 1, FRS_E);
    ROW(x[1] == 'n', 2, FRS_Y, FRS_EH, FRS_N);
    ROW(Next(x, "il "), 3, FRS_AE, FRS_Y);
    ROW(Next(x, "ill") && V(x[4]), 4, FRS_AE, FRS_Y);
    ROW(I2(x[1]), 2, FRS_AE);
    // "peur" and the first "eu" of "heureux" give FRS_OA. "deux" and "peu" go on to FRS_OE in the
    // next row, and so does "europe", where the r is followed by a vowel other than e.
    ROW(x[1] == 'u' && !V(x[2]) && (In(x[2], "flr") || x[3] != ' ') &&
            !(In(x[2], "lr") && V(x[3]) && x[3] != 'e'),
        2, FRS_OA);
    ROW(x[1] == 'u' || x[1] == 'V', 2, FRS_OE);
    ROW(Next(x, "au"), 3, FRS_O);
    // Spelling does not show whether a final "er" keeps its r, so the word's code decides. Both
    // letters are taken, with the r given as the liaison consonant: "parler" as FR_VB gives FRS_EH
    // and FRS_R.
    ROW(Next(x, "r ") && posIn({FR_AQS, FR_AQP, FR_PPS, FR_PPR, FR_NNS, FR_NNP, FR_VB, FR_VFP, FR_VFS}), 2,
        FRS_EH, FRS_R);
    ROW(Next(x, "rs ") && posIn({FR_AQS, FR_AQP, FR_NNS, FR_NNP}), 3, FRS_EH, FRS_Z);
    ROW(Next(x, "rs ") && posIn({FR_PPS, FR_PPR, FR_VB, FR_VFP, FR_VFS}), 1, FRS_AE);
    ROW(Next(x, "rt ") || Next(x, "ck ") || Next(x, "ct ") || Next(x, "rts "), 1, FRS_AE);
    ROW(Next(x, "z "), 2, FRS_EH, FRS_Z);
    // e before a final f, l or c is open: chef, bel, avec.
    ROW((x[1] == 'f' || x[1] == 'l' || x[1] == 'c') && x[2] == ' ', 1, FRS_AE);
    // A final e after a vowel is silent, as in "rue".
    ROW(x[1] == ' ' && V(x[-1]), 1, FRS_NONE);
    ROW(Next(x, "st "), 3, FRS_EH, FRS_T);
    // Short words such as "les" and "des": one letter before the e, one consonant after it. Only
    // the e is taken, and the s gives its own liaison form.
    ROW(C(x[1]) && !In(x[1], "flr") && x[2] == ' ' && x[-2] == ' ', 1, FRS_EH);
    ROW(Next(x, "t "), 2, FRS_EH, FRS_T);
    const bool notMV1 = x[1] != 'm' && !V(x[1]);
    ROW(notMV1 && x[2] == x[1] && x[3] == 'r' && V(x[4]), 1, FRS_AE);
    // The letter after a doubled consonant decides: "essai" gives FRS_EH here, and "cette" gives
    // FRS_AE in the next row.
    ROW(notMV1 && x[2] == x[1] && L(x[3]) && x[3] != 'e', 1, FRS_EH);
    ROW(notMV1 && x[2] == x[1] && x[3] == 'e', 1, FRS_AE);
    // Two consonants that form no cluster are split between syllables, as in "merci", so the e
    // stands in a closed syllable.
    ROW(!V(x[1]) && !V(x[2]) && !IsCluster(x[1], x[2]) && x[2] != x[1] && V(x[3]), 1, FRS_AE);
    ROW(!V(x[1]) && !V(x[2]) && !V(x[3]) && x[3] != x[2] && V(x[4]), 1, FRS_AE);
    ROW(!In(x[-1], "dr") && !V(x[1]) && !V(x[2]) && x[2] != x[1] && V(x[3]), 1, FRS_AE);
    ROW(!In(x[-1], "dr") && !V(x[1]) && x[2] == 'e' && x[3] == ' ', 1, FRS_AE);
    // After d or r, a single consonant and a vowel leave a weak e, as in "repas" and "demain".
    ROW(In(x[-1], "dr") && !V(x[1]) && V(x[2]), 1, FRS_E);
    ROW(In(x[-1], "dr") && !V(x[1]) && V(x[3]) && (x[2] != x[1] || x[3] != 'e'), 1, FRS_E);
    ROW(x[-1] == 'i' && !In(x[1], "lrq") && !V(x[1]), 1, FRS_EH);
    ROW(x[1] == 'l' && (x[2] == ' ' || x[2] == 's'), 2, FRS_AE, FRS_L);
    ROW(x[1] == 'e', 2, FRS_I);
    ROW(x[-1] == ' ' && !V(x[1]) && V(x[2]), 1, FRS_AE);
    ROW(x[-1] == ' ' && !V(x[1]), 1, FRS_EH);
    ROW(Next(x, "ts "), 3, FRS_AE, FRS_Z);
    ROW(Next(x, "rd"), 1, FRS_AE);
    return Give(symbols, cursor, 1, {FRS_E});
}

int g2pRule_f(char* symbols, const char** cursor, int, char* flag) {
    *flag = 1;
    Ctx x = At(cursor);
    ROW(x[1] == 'f', 2, FRS_F);
    ROW(Next(x, "s "), 2, FRS_F, FRS_Z);
    return Give(symbols, cursor, 1, {FRS_F});
}

int g2pRule_g(char* symbols, const char** cursor, int, char* flag) {
    *flag = 1;
    Ctx x = At(cursor);
    ROW(FV(x[1]), 1, FRS_ZH);
    ROW(x[1] == 'n', 2, FRS_GN);
    ROW(x[1] == ' ', 1, FRS_K);
    ROW(x[1] == 'g', 2, FRS_G);
    ROW(Next(x, "s "), 2, FRS_Z);
    ROW(x[1] == 't', 1, FRS_NONE);
    ROW(Next(x, "u'"), 3, FRS_G);
    ROW(x[1] == 'u' && (x[2] == 'G' || x[2] == ' '), 3, FRS_G, FRS_UY);
    // In "figure" the u is a vowel of its own, as a consonant and then a vowel follow it. In
    // "guerre" it only keeps the g hard and falls to the last u row.
    ROW(x[1] == 'u' && !V(x[2]) && (V(x[3]) || (x[3] == x[2] && V(x[4]))), 2, FRS_G, FRS_UY);
    ROW(Next(x, "ue "), 3, FRS_G, FRS_E);
    ROW(Next(x, "ua"), 3, FRS_G, FRS_W, FRS_A);
    ROW(x[1] == 'u', 2, FRS_G);
    return Give(symbols, cursor, 1, {FRS_G});
}

int g2pRule_i(char* symbols, const char** cursor, int, char* flag) {
    *flag = 1;
    Ctx x = At(cursor);
    // After a cluster the i keeps its own syllable: "ouvrier" gives FRS_I, FRS_Y and FRS_EH, with
    // no symbol for the r.
    const bool clusterBefore = IsCluster(x[-2], x[-1]);
    ROW(Next(x, "er ") && clusterBefore, 3, FRS_I, FRS_Y, FRS_EH);
    ROW(Next(x, "ers ") && clusterBefore, 3, FRS_I, FRS_Y, FRS_EH);
    ROW(Next(x, "en "), 3, FRS_Y, FRS_EN, FRS_N);
    ROW(Next(x, "ent "), 4, FRS_Y, FRS_EN, FRS_T);
    ROW(Next(x, "ens "), 4, FRS_Y, FRS_EN, FRS_Z);
    // Separates "patience", with FRS_AN, from "bien" and "client", whose endings matched above
    // with FRS_EN.
    ROW(Next(x, "en") && (x[3] == 'c' || x[3] == 't') && V(x[4]), 3, FRS_Y, FRS_AN);
    ROW(Next(x, "e ") && !V(x[-1]), 2, FRS_I);
    ROW(Next(x, "es ") && !V(x[-1]), 3, FRS_I);
    ROW(x[1] == 'e' && !V(x[2]) && x[3] == x[2] && V(x[4]), 3, FRS_Y, FRS_AE);
    ROW(Next(x, "en") && !V(x[3]) && (V(x[4]) || V(x[5])), 3, FRS_Y, FRS_EN);
    ROW(x[1] < 128 && vowel_e[x[1]] &&
            ((!V(x[2]) && x[3] == 'e' && x[4] == ' ') || ((x[2] == 'f' || x[2] == 'l') && x[3] == ' ')),
        2, FRS_Y, FRS_AE);
    // Before any other listed vowel the i becomes FRS_Y, and the vowel itself is left unread.
    ROW(x[1] < 128 && vowel_aeio[x[1]], 1, FRS_Y);
    ROW(x[1] == 'm' && (x[2] == 'm' || V(x[2])), 1, FRS_I);
    ROW(x[1] == 'm', 2, FRS_EN);
    ROW(Next(x, "n "), 2, FRS_EN, FRS_N);
    ROW(x[1] == 'n' && C(x[2]) && x[2] != 'n', 2, FRS_EN);
    // Every row below may count on an l at x[1].
    ROW(x[1] != 'l', 1, FRS_I);
    ROW(Next(x, "lle") && x[-1] == 'e', 3, FRS_Y);
    ROW(Next(x, "l ") && V(x[-1]), 2, FRS_Y);
    ROW(x[1] == 'l' && x[2] != 'l', 1, FRS_I);
    // In "villes" the double l is sounded as l. The x[-2] test limits this to an i that is the
    // word's second letter, and the s stays for its own rule.
    CLEAR(Next(x, "lles") && In(x[-1], "gmv") && x[-2] == ' ', 4, FRS_I, FRS_L);
    ROW(Next(x, "ller "), 3, FRS_I, FRS_Y);
    // For "famille" both characters after the e are spaces, for "filles" an s and a space; the s
    // is not taken.
    CLEAR(Next(x, "lle") && (x[4] == 's' || x[4] == ' ') && x[5] == ' ', 4, FRS_I, FRS_Y);
    ROW(Next(x, "lle") && !V(x[4]), 4, FRS_I, FRS_Y, FRS_AE);
    ROW(Next(x, "lli"), 4, FRS_I, FRS_L, FRS_Y);
    ROW(Next(x, "ll") && !V(x[3]), 1, FRS_I);
    ROW(Next(x, "ll") && V(x[-1]), 3, FRS_Y);
    return Give(symbols, cursor, 3, {FRS_I, FRS_Y});
}

int g2pRule_j(char* symbols, const char** cursor, int, char* flag) {
    *flag = 1;
    Ctx x = At(cursor);
    ROW(x[1] == ' ', 1, FRS_NONE);
    ROW(x[1] == 'j', 2, FRS_ZH);
    ROW(Next(x, "s "), 2, FRS_Z);
    return Give(symbols, cursor, 1, {FRS_ZH});
}

int g2pRule_k(char* symbols, const char** cursor, int, char* flag) {
    *flag = 1;
    Ctx x = At(cursor);
    ROW(x[1] == ' ', 1, FRS_NONE);
    ROW(x[1] == 'h' || x[1] == 'k', 2, FRS_K);
    ROW(Next(x, "s "), 2, FRS_Z);
    return Give(symbols, cursor, 1, {FRS_K});
}

int g2pRule_l(char* symbols, const char** cursor, int, char* flag) {
    *flag = 1;
    Ctx x = At(cursor);
    // A final l is sounded whether or not a vowel follows, so the flag is cleared.
    CLEAR(x[1] == ' ', 1, FRS_L);
    ROW(x[1] == 'l' || x[1] == '\'', 2, FRS_L);
    ROW(V(x[-1]) && x[1] == 't' && (x[2] == 's' || x[2] == ' '), 3, FRS_NONE);
    return Give(symbols, cursor, 1, {FRS_L});
}

int g2pRule_m(char* symbols, const char** cursor, int, char* flag) {
    *flag = 1;
    Ctx x = At(cursor);
    ROW(x[1] == 'm' || x[1] == '\'', 2, FRS_M);
    ROW(x[1] == 'c', 2, FRS_M, FRS_A, FRS_K);
    ROW(Next(x, "s "), 2, FRS_Z);
    return Give(symbols, cursor, 1, {FRS_M});
}

int g2pRule_n(char* symbols, const char** cursor, int, char* flag) {
    *flag = 1;
    Ctx x = At(cursor);
    ROW(x[1] == 'n' || x[1] == '\'', 2, FRS_N);
    ROW(Next(x, "s "), 2, FRS_Z);
    return Give(symbols, cursor, 1, {FRS_N});
}

// The one rule whose result can depend on previous, and only where a vowel follows "oeu".
int g2pRule_o(char* symbols, const char** cursor, int previous, char* flag) {
    *flag = 1;
    Ctx x = At(cursor);
    ROW(x[1] == 'm' && C(x[2]) && x[2] != 'm', 2, FRS_ON);
    ROW(Next(x, "m "), 2, FRS_ON, FRS_M);
    ROW(Next(x, "n "), 2, FRS_ON, FRS_N);
    ROW(x[1] == 'n' && C(x[2]) && x[2] != 'n', 2, FRS_ON);
    ROW(x[1] == 'y' && V(x[2]), 2, FRS_W, FRS_A, FRS_Y);
    ROW(x[1] == 'E' && x[-1] == 'c', 1, FRS_OA);
    ROW(Next(x, "uan") && V(x[4]), 4, FRS_W, FRS_A, FRS_N);
    ROW(Next(x, "uann") && V(x[5]), 5, FRS_W, FRS_A, FRS_N);
    if (Next(x, "eu")) {
        // "oeuf" and "soeur" end in one consonant of this set and "oeuvre" has a cluster, giving
        // FRS_OA; "boeufs", with an s after the f, falls to FRS_OE.
        ROW((In(x[3], "lrfq") && x[4] == ' ') || IsCluster(x[3], x[4]), 3, FRS_OA);
        ROW(!V(x[3]) && !V(x[4]), 3, FRS_OE);
        // A vowel after "oeu": no symbol of its own; the previous one is given again.
        return Give(symbols, cursor, 3, {previous});
    }
    ROW(Next(x, "eil"), 2, FRS_OA);
    ROW(x[1] == 'e' && x[-1] == 'c', 1, FRS_OA);
    ROW(x[1] == 'y' || x[1] == 'H', 2, FRS_W, FRS_A);
    ROW(Next(x, "uilli"), 6, FRS_U, FRS_Y, FRS_I);
    ROW(Next(x, "ua") && (x[3] == 'm' || x[3] == 'n'), 4, FRS_W, FRS_AN);
    ROW(Next(x, "ua"), 3, FRS_W, FRS_A);
    ROW(U3(x[1]), 2, FRS_U);
    if (x[1] == 'i') {
        const bool mn = x[2] == 'm' || x[2] == 'n';
        ROW(mn && x[3] == x[2], 2, FRS_W, FRS_A);
        ROW(mn && C(x[3]), 3, FRS_W, FRS_EN);
        ROW(mn && x[3] == ' ', 3, FRS_W, FRS_EN, FRS_N);
        ROW(Next(x, "ie "), 3, FRS_W, FRS_A);
        ROW(Next(x, "ies "), 4, FRS_W, FRS_A, FRS_Z);
        return Give(symbols, cursor, 2, {FRS_W, FRS_A});
    }
    ROW(In(x[1], "lrfq") && (x[2] == ' ' || In(x[2], "dstcp")), 1, FRS_AO);
    ROW(In(x[1], "lmnbgjrt") && (V(x[2]) || (x[2] == x[1] && V(x[3]))), 1, FRS_AO);
    ROW(!V(x[1]) && !V(x[2]) && x[2] != x[1] && (V(x[3]) || (!V(x[3]) && V(x[4]) && x[3] != x[2])), 1,
        FRS_AO);
    ROW(!V(x[1]) && x[2] == 'e' && x[3] == ' ', 1, FRS_AO);
    ROW(!V(x[1]) && x[2] == x[1] && x[3] == 'e' && x[4] == ' ', 1, FRS_AO);
    // "mot" gets FRS_O before its silent consonant; a final l, r, f or q was taken by an earlier
    // row.
    ROW(!V(x[1]) && !In(x[1], "lrfq") && x[2] == ' ', 1, FRS_O);
    ROW(x[1] != ' ' && !V(x[1]) && x[2] == x[1] && x[3] != x[1] && !V(x[3]), 1, FRS_AO);
    return Give(symbols, cursor, 1, {FRS_O});
}

int g2pRule_p(char* symbols, const char** cursor, int, char* flag) {
    *flag = 1;
    Ctx x = At(cursor);
    ROW(x[1] == ' ', 1, FRS_P);
    ROW(x[1] == 'h', 2, FRS_F);
    ROW(x[1] == 'p', 2, FRS_P);
    ROW(Next(x, "s "), 2, FRS_Z);
    CLEAR(Next(x, "t "), 2, FRS_P, FRS_T);
    ROW(Next(x, "ts"), 3, FRS_P, FRS_T, FRS_Z);
    // In "compter" the p is silent; the look back still sees the letters that the o rule has
    // already read.
    ROW(x[-3] == 'c' && x[-2] == 'o' && x[-1] == 'm' && x[1] == 't', 2, FRS_T);
    return Give(symbols, cursor, 1, {FRS_P});
}

int g2pRule_q(char* symbols, const char** cursor, int, char* flag) {
    *flag = 1;
    Ctx x = At(cursor);
    ROW(x[1] == 'q', 2, FRS_K);
    ROW(x[1] != 'u', 1, FRS_K);
    // Takes all six characters of "qu'ils" at once, so the s gets no symbol.
    CLEAR(Next(x, "u'ils "), 6, FRS_K, FRS_I, FRS_L);
    CLEAR(x[2] == '\'' || x[2] == ' ', 3, FRS_K);
    ROW(Next(x, "ue "), 3, FRS_K, FRS_E);
    return Give(symbols, cursor, 2, {FRS_K});
}

int g2pRule_r(char* symbols, const char** cursor, int, char* flag) {
    *flag = 1;
    Ctx x = At(cursor);
    ROW(x[1] == 'h' || x[1] == 'r', 2, FRS_R);
    // A final r is sounded. The silent one of a verb in "er" does not come here, because the e
    // rule has taken both letters.
    CLEAR(x[1] == ' ', 1, FRS_R);
    return Give(symbols, cursor, 1, {FRS_R});
}

int g2pRule_s(char* symbols, const char** cursor, int, char* flag) {
    *flag = 1;
    Ctx x = At(cursor);
    ROW(x[1] == 'c' && FV(x[2]), 2, FRS_S);
    ROW(x[1] == ' ', 1, FRS_Z);
    ROW(V(x[-1]) && x[1] == 'C', 2, FRS_S);
    // Between vowels the s is voiced, as in "rose"; a double s does not match, because its
    // neighbour is a consonant.
    ROW(V(x[-1]) && V(x[1]), 1, FRS_Z);
    ROW(x[1] == 's' || x[1] == '\'', 2, FRS_S);
    ROW(Next(x, "ch"), 3, FRS_SH);
    ROW(x[-2] == 'a' && (x[-1] == 'm' || x[-1] == 'n') && V(x[1]), 1, FRS_Z);
    return Give(symbols, cursor, 1, {FRS_S});
}

int g2pRule_t(char* symbols, const char** cursor, int, char* flag) {
    *flag = 1;
    Ctx x = At(cursor);
    ROW(x[1] == 'h', 2, FRS_T);
    CLEAR(x[1] == ' ' && x[-1] == 'c' && !In(x[-2], "aei"), 1, FRS_T);
    ROW(x[1] == ' ', 1, FRS_T);
    ROW(x[1] == 't', 2, FRS_T);
    ROW(Next(x, "s "), 2, FRS_Z);
    const char ending[4] = {static_cast<char>(x[1]), static_cast<char>(x[2]), static_cast<char>(x[3]), '\0'};
    // The letter before the t is tested too: "nation" has an a and gives FRS_S, while "question"
    // has an s, which is not listed, and keeps its t.
    ROW(In(x[-1], "abcfikmnopqruvwz") && nVen_IsInTable(ending, ti_endings_fr) == 1, 1, FRS_S);
    ROW(x[1] == '\'', 2, FRS_T);
    return Give(symbols, cursor, 1, {FRS_T});
}

int g2pRule_u(char* symbols, const char** cursor, int, char* flag) {
    *flag = 1;
    Ctx x = At(cursor);
    ROW(x[1] == 'm' && C(x[2]) && x[2] != 'm', 2, FRS_UN);
    ROW(Next(x, "m "), 2, FRS_UN, FRS_M);
    ROW(Next(x, "n "), 2, FRS_UN, FRS_N);
    ROW(x[1] == 'n' && C(x[2]) && x[2] != 'n', 2, FRS_UN);
    ROW(x[1] == 'y' && V(x[2]), 2, FRS_YI, FRS_I, FRS_Y);
    // Before m or n the i is left for its own nasal rule, as in "juin"; otherwise "ui" is taken
    // together, as in "nuit".
    ROW((x[1] == 'i' || x[1] == 'y') && x[2] != 'm' && x[2] != 'n', 2, FRS_YI, FRS_I);
    ROW(Next(x, "ei") && C(x[3]), 2, FRS_OA);
    const bool nasalBefore = x[-1] == 'm' || x[-1] == 'n';
    CLEAR(nasalBefore && Next(x, "el "), 3, FRS_YI, FRS_AE, FRS_L);
    CLEAR(nasalBefore && Next(x, "els "), 3, FRS_YI, FRS_AE, FRS_L);
    // Reads as far as x[6] to see the space after a plural s; the padding behind the token covers
    // it.
    CLEAR(nasalBefore && Next(x, "elle") && (x[5] == ' ' || (x[5] == 's' && x[6] == ' ')), 5, FRS_YI, FRS_AE,
          FRS_L);
    return Give(symbols, cursor, 1, {FRS_UY});
}

int g2pRule_v(char* symbols, const char** cursor, int, char* flag) {
    *flag = 1;
    Ctx x = At(cursor);
    ROW(x[1] == ' ', 1, FRS_NONE);
    // Compares with the letter itself and not with v, because the w rule runs the same code and
    // must reduce "ww" too.
    ROW(x[1] == x[0], 2, FRS_V);
    ROW(Next(x, "s "), 2, FRS_Z);
    return Give(symbols, cursor, 1, {FRS_V});
}

int g2pRule_w(char* symbols, const char** cursor, int previous, char* flag) {
    return g2pRule_v(symbols, cursor, previous, flag);
}

int g2pRule_x(char* symbols, const char** cursor, int, char* flag) {
    *flag = 1;
    Ctx x = At(cursor);
    ROW(x[1] == ' ', 1, FRS_Z);
    ROW(Next(x, "s "), 2, FRS_Z);
    // Catches "fixer" and "taxes", which the next two rows would otherwise give a voiced sound.
    ROW(x[1] == 'e' && x[3] == ' ', 1, FRS_K, FRS_S);
    // "examen" has a front vowel before the x and gives FRS_G and FRS_Z; "deuxième" has a u there
    // and gives FRS_Z in the next row.
    ROW(V(x[1]) && FV(x[-1]), 1, FRS_G, FRS_Z);
    ROW(V(x[1]), 1, FRS_Z);
    ROW(x[1] == 'h' && x[-1] == 'e', 1, FRS_G, FRS_Z);
    ROW(x[1] == 'c', 2, FRS_K, FRS_S);
    return Give(symbols, cursor, 1, {FRS_K, FRS_S});
}

int g2pRule_y(char* symbols, const char** cursor, int, char* flag) {
    *flag = 1;
    Ctx x = At(cursor);
    ROW(Next(x, "m "), 2, FRS_EN, FRS_M);
    ROW(Next(x, "n "), 2, FRS_EN, FRS_N);
    ROW((x[1] == 'm' || x[1] == 'n') && C(x[2]) && x[2] != x[1], 2, FRS_EN);
    ROW(V(x[1]), 1, FRS_Y);
    return Give(symbols, cursor, 1, {FRS_I});
}

int g2pRule_z(char* symbols, const char** cursor, int, char* flag) {
    *flag = 1;
    Ctx x = At(cursor);
    ROW(x[1] == 'h' || x[1] == ' ' || Next(x, "s "), 2, FRS_Z);
    return Give(symbols, cursor, 1, {FRS_Z});
}

// Copies the next token into a frame of eight spaces on each side, which lets the rules look
// around without bounds tests. The buffer needs 100 bytes: 8 + 83 + 8 and the NUL. With no text
// left, or a null cursor, it returns 0 and sixteen spaces.
int nVen_getNextToken_French(char* token, const char** cursor) {
    std::memset(token, ' ', 8);
    token[8] = '\0';
    int n = 0;
    if (cursor != nullptr && *cursor != nullptr && **cursor != '\0') {
        // The signed comparison makes bytes from 0x80 up count as separators, like spaces and
        // control codes.
        const char* p = *cursor;
        while (*p != '\0' && static_cast<signed char>(*p) <= 0x20) ++p;
        // A token holds at most 83 characters, so that the padding and the NUL fit.
        while (static_cast<signed char>(*p) > 0x20 && n < 83) token[8 + n++] = *p++;
        *cursor = p;
    }
    std::memset(token + 8 + n, ' ', 8);
    token[16 + n] = '\0';
    return n;
}

// Spells the letters of text by name, ignoring case and other characters. "ab" gives 1, 6, 9 and a
// closing 0, with result 3. The array must hold 116 bytes, 115 codes and the 0; the last parameter
// is not used.
int nVfr_alphabet_read(const char* text, uint8_t* codes, int) {
    int count = 0;
    for (const char* p = text; *p != '\0' && count < 115; ++p) {
        int row = -1;
        if (*p >= 'a' && *p <= 'z') row = *p - 'a';
        else if (*p >= 'A' && *p <= 'Z') row = *p - 'A';
        if (row < 0) continue;
        for (int k = 0; k < Alphabet_fr[row].count && count < 115; ++k) codes[count++] = Alphabet_fr[row].codes[k];
    }
    codes[count] = 0;
    return count;
}

}  // extern "C"

// Irregular stems: letter windows of the word mark where one of twenty rules may apply;
// during the search each marked rule writes the letters the conjugation dropped or
// changed after the word's own letters and looks the restored stems (and, for the
// contractions, the endings behind them) up in a search restricted to its classes.
#include <cstring>

#include "korean_morph.h"

namespace {

// One window of letters and up to three rules it may trigger. A negative number ends the list
// early; the numbers index irr_func.
struct IrrPattern {
    char pattern[8];
    int32_t rules[3];
};
static_assert(sizeof(IrrPattern) == 20, "a window record is a pattern and three rule numbers");

#include "irregular_tables.inc"

struct IrrTable {
    const IrrPattern* records;
    int count;
};
// Entry n holds the windows of n + 1 letters. Each table must be sorted in strcmp order, since
// BinSearch depends on it.
const IrrTable kIrrTables[5] = {
    {kIrrTable1, sizeof kIrrTable1 / sizeof *kIrrTable1}, {kIrrTable2, sizeof kIrrTable2 / sizeof *kIrrTable2},
    {kIrrTable3, sizeof kIrrTable3 / sizeof *kIrrTable3}, {kIrrTable4, sizeof kIrrTable4 / sizeof *kIrrTable4},
    {kIrrTable5, sizeof kIrrTable5 / sizeof *kIrrTable5}};

// strchr also finds the terminator, so '\0' is excluded first; this lets LetterAt's result outside
// the word count as no match.
bool IsIn(const char* set, char c) { return c && std::strchr(set, c); }

char LetterAt(const stKorMA* ma, int i) { return i >= 0 && i < ma->kimmolen ? ma->astLetter[i].cLetter : '\0'; }

// The restored letter k, written after the word's letters.
void Restore(stKorMA* ma, int k, char letter, int start, int end, char mayStart, char mayEnd) {
    // The slots after the word are scratch space: kimmolen does not change, so nothing has to be
    // undone and the next rule simply overwrites them. The letter array must have room for two
    // letters past the word.
    stKorLetter& l = ma->astLetter[ma->kimmolen + k];
    l.nStart = static_cast<int16_t>(start);
    l.nEnd = static_cast<int16_t>(end);
    l.cMayStart = mayStart;
    l.cMayEnd = mayEnd;
    l.cLetter = letter;
    // Slots are reused, so old rule marks are cleared and a restored letter carries none.
    std::memset(l.acIrr, ' ', sizeof l.acIrr);
}

// Leftward search of spans ending at 'to' whose begin starts at 'from'.
void SearchL(stKorMA* ma, char cls, char subclass, int from, int to, int restored) {
    // The third value is the index of the last restored letter, so restored must equal the number
    // of slots just filled.
    stKorWSM w{static_cast<int16_t>(from), static_cast<int16_t>(to), static_cast<int16_t>(ma->kimmolen + restored - 1),
               0, 0, static_cast<int16_t>(to), 'L'};
    SubMorA(cls, subclass, 'L', &w, ma);
}

// Rightward search of spans beginning at 'from'.
void SearchR(stKorMA* ma, char cls, char subclass, int from, int restored) {
    // Begin and end start out equal; SubMorA takes that as the sign to step to the first end
    // before looking anything up.
    stKorWSM w{static_cast<int16_t>(from), static_cast<int16_t>(from), static_cast<int16_t>(ma->kimmolen + restored - 1),
               0, static_cast<int16_t>(from), static_cast<int16_t>(ma->usPosLen), 'R'};
    SubMorA(cls, subclass, 'R', &w, ma);
}

// Start, end and middle of a letter in position units: a letter over 12 to 18 has m = 15.
struct Span {
    int s, t, m;
};
Span Of(const stKorMA* ma, int a) {
    const stKorLetter& l = ma->astLetter[a];
    return {l.nStart, l.nEnd, (l.nStart + l.nEnd) / 2};
}
// Neighbours must be checked before Of reads them, because slots past kimmolen hold restored
// letters and not letters of the word.
bool Has(const stKorMA* ma, int i) { return i >= 0 && i < ma->kimmolen; }

// A's letter split in two, the second half a restored letter; then a stem search.
void SplitAndStem(int a, stKorMA* ma, char restored, char subclass) {
    Span p = Of(ma, a);
    // For a letter over 12 to 18 the halves are 12 to 15 and 15 to 18. Only the first is marked as
    // a possible start and only the second as a possible end, so the two stay together in one
    // stem.
    Restore(ma, 0, ma->astLetter[a].cLetter, p.s, p.m, 'o', 'x');
    Restore(ma, 1, restored, p.m, p.t, 'x', 'o');
    SearchL(ma, 'p', subclass, p.s, p.t, 2);
}

void irr_eu(int a, stKorMA* ma) { SplitAndStem(a, ma, '_', '0'); }
void irr_l(int a, stKorMA* ma) { SplitAndStem(a, ma, 'L', '0'); }
// Subclass 's' limits the 'T' entries that Restricted admits to those carrying it; the other three
// rules here use '0'.
void irr_s(int a, stKorMA* ma) { SplitAndStem(a, ma, 'S', 's'); }
void irr_u(int a, stKorMA* ma) { SplitAndStem(a, ma, 'u', '0'); }

// The restored letter takes over a's whole span and may end a stem but not start one, so the stem
// needs letters in front of it.
void Replace(int a, stKorMA* ma, char restored, char subclass) {
    Span p = Of(ma, a);
    Restore(ma, 0, restored, p.s, p.t, 'x', 'o');
    SearchL(ma, 'p', subclass, p.s, p.t, 1);
}
void irr_d(int a, stKorMA* ma) { Replace(a, ma, 'D', 'd'); }
void irr_b(int a, stKorMA* ma) { Replace(a, ma, 'B', 'b'); }

// Puts 'l' and '_' over a and the letter after it, and searches stems that end with the second
// one.
void irr_leu(int a, stKorMA* ma) {
    if (!Has(ma, a + 1)) return;
    Span p = Of(ma, a), q = Of(ma, a + 1);
    Restore(ma, 0, 'l', p.s, p.t, 'x', 'x');
    Restore(ma, 1, '_', q.s, q.t, 'x', 'o');
    SearchL(ma, 'p', 'l', p.s, q.t, 2);
}

// One restored letter over a and the next letter.
void OverNext(int a, stKorMA* ma, char restored, char mayStart, char subclass) {
    if (!Has(ma, a + 1)) return;
    Span p = Of(ma, a), q = Of(ma, a + 1);
    Restore(ma, 0, restored, p.s, q.t, mayStart, 'o');
    SearchL(ma, 'p', subclass, p.s, q.t, 1);
}
void irr_leo(int a, stKorMA* ma) { OverNext(a, ma, '_', 'x', 'L'); }
void irr_yeo(int a, stKorMA* ma) { OverNext(a, ma, 'a', 'x', '0'); }
// Unlike the two rules above, the restored vowel may also start a stem.
void irr_neola(int a, stKorMA* ma) { OverNext(a, ma, 'o', 'o', '0'); }

void irr_geola(int a, stKorMA* ma) {
    // a is inside the word, so if a - 2 exists then a - 1 does too, and one test covers both
    // neighbours.
    if (!Has(ma, a - 2)) return;
    Span p = Of(ma, a), prev = Of(ma, a - 1);
    // The letter before a is stretched over a as well, which removes a's own letter from the stem.
    Restore(ma, 0, ma->astLetter[a - 1].cLetter, prev.s, p.t, 'x', 'o');
    SearchL(ma, 'p', '0', Of(ma, a - 2).s, p.t, 1);
}

// Keeps a's letter on the first half of its span and puts a final 'H' on the second; the stem
// search begins at the letter before a.
void irr_h1(int a, stKorMA* ma) {
    if (!Has(ma, a - 1)) return;
    Span p = Of(ma, a);
    Restore(ma, 0, ma->astLetter[a].cLetter, p.s, p.m, 'x', 'x');
    Restore(ma, 1, 'H', p.m, p.t, 'x', 'o');
    SearchL(ma, 'p', 'h', Of(ma, a - 1).s, p.t, 2);
}

void irr_h2(int a, stKorMA* ma) {
    if (!Has(ma, a - 1)) return;
    Span p = Of(ma, a);
    // The stem's vowel follows the harmony of the vowel before it.
    char v = 'e';
    // The nearest vowel left of a - 1 decides: 'a' or 'o' gives 'a', another vowel gives 'e'.
    // Consonants, 'w' and 'y' are passed over, and 'e' stays if no vowel is found.
    for (int i = a - 2; i >= 0; --i) {
        char c = ma->astLetter[i].cLetter;
        if (IsIn("ao", c)) {
            v = 'a';
            break;
        }
        if (IsIn("eu89_i", c)) break;
    }
    // The six units of a are shared by three letters: over 12 to 18, the stem vowel gets 12 to 14,
    // 'H' 14 to 16 and the ending's vowel 16 to 18.
    Restore(ma, 0, v, p.s + 4, p.t, 'o', 'o');
    SearchR(ma, 'e', '0', p.s + 4, 1);
    // Slot 0 is used again for the stem, so the search for the ending has to be finished before
    // this point.
    Restore(ma, 0, v, p.s, p.s + 2, 'x', 'x');
    Restore(ma, 1, 'H', p.s + 2, p.s + 4, 'x', 'o');
    SearchL(ma, 'p', 'h', Of(ma, a - 1).s, p.s + 4, 2);
}

// The ending's vowel read out of a's second half, then the stem up to it.
void Contracted(int a, stKorMA* ma, char stemVowel) {
    if (!Has(ma, a - 1)) return;
    Span p = Of(ma, a);
    Restore(ma, 0, 'e', p.m, p.t, 'o', 'o');
    // The ending is searched while slot 0 holds its 'e'; the next step overwrites that slot with
    // the stem's vowel.
    SearchR(ma, 'e', '0', p.m, 1);
    // A stemVowel of 0 keeps a's own letter; irr_hae and irr_w8 pass the vowel to put in its
    // place.
    Restore(ma, 0, stemVowel ? stemVowel : ma->astLetter[a].cLetter, p.s, p.m, 'x', 'o');
    SearchL(ma, 'p', '0', Of(ma, a - 1).s, p.m, 1);
}
void irr_ae(int a, stKorMA* ma) { Contracted(a, ma, 0); }
void irr_hae(int a, stKorMA* ma) { Contracted(a, ma, 'a'); }
void irr_w8(int a, stKorMA* ma) { Contracted(a, ma, 'i'); }

// The only rule here that searches class 'd' and not 'p'. It reads no neighbour, so it needs no
// bounds test.
void irr_ieo(int a, stKorMA* ma) {
    Span p = Of(ma, a);
    Restore(ma, 0, 'i', p.s, p.t, 'o', 'o');
    SearchL(ma, 'd', '0', p.s, p.t, 1);
}

void irr_wa_we(int a, stKorMA* ma) {
    Span p = Of(ma, a);
    // LetterAt gives '\0' past the end of the word, so 'u' is chosen there.
    Restore(ma, 0, LetterAt(ma, a + 1) == 'a' ? 'o' : 'u', p.s, p.t, 'o', 'o');
    SearchL(ma, 'p', '0', p.s, p.t, 1);
}

void irr_a_e(int a, stKorMA* ma) {
    if (!Has(ma, a + 1)) return;
    Span p = Of(ma, a);
    // Both letters are squeezed into a's span, so the stem ends where a ends and the span of a + 1
    // stays outside it.
    Restore(ma, 0, ma->astLetter[a].cLetter, p.s, p.m, 'o', 'x');
    Restore(ma, 1, ma->astLetter[a + 1].cLetter, p.m, p.t, 'x', 'o');
    SearchL(ma, 'p', '0', p.s, p.t, 2);
}

// The copula's score: its entry is made here, not read from the dictionary.
int32_t jcpProb = 0;

// Filter for LookupSpan that admits endings by their tag alone; the class and subclass arguments
// are ignored.
bool CopulaEnding(const char* entry, char, char) {
    char t = entry[1];
    return entry[0] == 'T' && (t == _EC_ || t == _EX_ || t == _EF_ || t == _EP_);
}

// The copula left out after a vowel: the endings from the letter's second position on,
// then the copula "i" over [s, s + 1) in front of them.
void irr_i(int a, stKorMA* ma) {
    Span p = Of(ma, a);
    // The first position unit of a is left to the copula: for 12 to 18 the ending starts at 13 and
    // the copula covers 12 to 13.
    Restore(ma, 0, ma->astLetter[a].cLetter, p.s + 1, p.t, 'o', 'x');
    stKorWSM w{static_cast<int16_t>(p.s + 1), static_cast<int16_t>(p.s + 1), static_cast<int16_t>(ma->kimmolen),
               0, static_cast<int16_t>(p.s + 1), static_cast<int16_t>(ma->usPosLen), 'R'};
    if (WSMPush(&w, ma)) {
        // The marker begins as an empty span, so it is moved to its first end before the first
        // lookup.
        if (GetNextWordPos('R', ma)) do
                kor::LookupSpan(ma, CopulaEnding, 0, 0);
            while (GetNextWordPos('R', ma));
        // The ending's marker must come off before the copula's own marker is pushed.
        WSMPop(ma);
    }
    stKorWSM copula{static_cast<int16_t>(p.s), static_cast<int16_t>(p.s + 1), static_cast<int16_t>(ma->kimmolen),
                    0, 0, static_cast<int16_t>(p.s + 1), 'L'};
    if (!WSMPush(&copula, ma)) return;
    char entry[1][KOR_ENTRY_SIZE] = {};
    // jcpInfo must fit in one entry; the rest of the entry stays zero.
    std::memcpy(entry[0], jcpInfo, sizeof jcpInfo);
    PutEntry(jcp, entry, &jcpProb, 1, jcphash, ma);
    WSMPop(ma);
}

// 'P' entries pass whatever the class; 'T' entries must match both class and subclass.
bool Restricted(const char* entry, char cls, char subclass) {
    return entry[0] == 'P' || (entry[0] == 'T' && CatCheck(entry[1], cls) && entry[2] == subclass);
}

// Returns the record's index or -1. The key must match the whole pattern, which is why there is
// one table per window length.
int BinSearch(const char* key, const IrrTable& table) {
    int low = 0, high = table.count - 1;
    while (low <= high) {
        int mid = (low + high) / 2;
        int c = std::strcmp(key, table.records[mid].pattern);
        if (c == 0) return mid;
        if (c < 0) high = mid - 1;
        else low = mid + 1;
    }
    return -1;
}

bool IsCho(const stKorMA* ma, int i) { return IsIn(Is_cho, LetterAt(ma, i)); }

// The letter after the window may follow the ending's vowel.
bool irrCheck_E(const stKorMA* ma, int k) { return k >= ma->kimmolen || IsIn("wioghqndlmbrsvfjzcktpVy", LetterAt(ma, k)); }
// True at the start of the word or when the letter before the window is not an initial consonant.
bool LeftCheck(const stKorMA* ma, int j) { return j < 0 || !IsCho(ma, j); }
// Accepts the start of the word or a letter from Is_jung; 'w' and 'y' are not in that set.
bool LeftPeak(const stKorMA* ma, int j) { return j < 0 || IsIn(Is_jung, LetterAt(ma, j)); }
// Needs a letter after the window, whereas irrCheck_E also accepts the end of the word. An 's'
// counts only before '9', 'i' or 'y'.
bool IrrCheck_L(const stKorMA* ma, int j, int k) {
    if (k >= ma->kimmolen) return false;
    char c = LetterAt(ma, k);
    bool follows = IsIn("NnBoL", c) || (c == 's' && IsIn("9iy", LetterAt(ma, k + 1)));
    return follows && LeftCheck(ma, j);
}

// The extra conditions some rules put on the letters around a matched window; j is the letter
// before it and k the one after. The case numbers are positions in irr_func, so 1 is irr_l and 19
// is irr_i.
bool Context(int rule, const char* window, int j, int k, const stKorMA* ma) {
    switch (rule) {
    case 1:
        return IrrCheck_L(ma, j, k);
    case 15:
        if ((window[0] == 'y' || window[0] == 'w') && !LeftCheck(ma, j)) return false;
        return irrCheck_E(ma, k);
    case 0:
    case 17:
        return irrCheck_E(ma, k);
    case 16:
        return (window[0] != 'w' || LeftCheck(ma, j)) && irrCheck_E(ma, k);
    case 19:
        return LeftPeak(ma, j);
    default:
        return true;
    }
}

}  // namespace

extern "C" {

// The order is fixed: the rule numbers in the window tables, the marks in acIrr, irrShift and the
// cases in Context all use these positions.
const KorIrrRule irr_func[KOR_IRR_RULES] = {irr_eu,   irr_l,    irr_s,   irr_d,  irr_b,     irr_leu, irr_leo,
                                            irr_u,    irr_yeo,  irr_geola, irr_neola, irr_h1, irr_h2,  irr_ae,
                                            irr_hae,  irr_ieo,  irr_wa_we, irr_a_e, irr_w8, irr_i};
// Offset from the window's last letter to the letter the rule works on. A five-letter window at 3
// ends at 7, and with shift -4 rule 10 marks letter 3.
const int32_t irrShift[KOR_IRR_RULES] = {-1, 0, -1, -1, 0, -2, -2, -1, -2, -2, -4, -1, 0, 0, 0, -1, -1, -1, 0, -1};

// Marks each letter with the rules that may apply there; no rule runs here. Old marks are cleared
// first, so a second call on the same word starts afresh.
void GetIrr(stKorMA* ma) {
    for (int i = 0; i < ma->kimmolen; ++i) std::memset(ma->astLetter[i].acIrr, ' ', KOR_IRR_RULES);
    char window[6];
    for (int length = 1; length <= 5; ++length) {
        for (int w = 0; w + length <= ma->kimmolen; ++w) {
            for (int i = 0; i < length; ++i) window[i] = ma->astLetter[w + i].cLetter;
            window[length] = '\0';
            int found = BinSearch(window, kIrrTables[length - 1]);
            if (found < 0) continue;
            for (int32_t rule : kIrrTables[length - 1].records[found].rules) {
                if (rule < 0) break;
                if (!Context(rule, window, w - 1, w + length, ma)) continue;
                int at = w + length - 1 + irrShift[rule];
                // The shift can point in front of the word, and such a match is dropped. Two
                // windows that reach the same letter and rule just set the mark twice.
                if (at >= 0 && at < ma->kimmolen) ma->astLetter[at].acIrr[rule] = 'o';
            }
        }
    }
}

// Runs one restricted search on its own marker and removes the marker again, so the search that
// called the rule finds its state on top of the stack. If the push fails, nothing is looked up and
// the current top is returned.
int SubMorA(char cls, char subclass, char direction, const stKorWSM* marker, stKorMA* ma) {
    if (!WSMPush(marker, ma)) return ma->nWSMTop;
    // A reference to the stacked marker and not the caller's copy, so the test below reads the
    // state the search works on.
    const stKorWSM& w = ma->astWSM[ma->nWSMTop];
    // A rightward search starts from its first admissible end.
    bool any = !(direction == 'R' && w.nBegin == w.nEnd) || GetNextWordPos('R', ma);
    // The span in the marker is looked up before the first advance; a leftward search starts from
    // a usable span, and moving first would skip it.
    if (any) do
            kor::LookupSpan(ma, Restricted, cls, subclass);
        while (GetNextWordPos(direction, ma));
    return WSMPop(ma);
}

}  // extern "C"

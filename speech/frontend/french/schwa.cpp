// French mute-e deletion: every schwa of a sentence is kept or dropped by its place in
// its span (words joined by plain boundaries), the vowel that follows, the phones around
// it and short word lists. The liaison runs it after its word pass; syllabification then
// sees only the phones that remain.
#include <cstring>
#include <string_view>

#include "phone_set.h"
#include "phrasing.h"
#include "pos_codes.h"

namespace {

// Loads the phones of consecutive words into a flat table, one entry per phone, so that the rules
// can look across word boundaries. Remove_PhonemeE fills it, and a word whose mark is not
// TTS_BND_WORD closes the span. Remove_PhonemeE_AP then walks the vowels and hands a schwa, alone
// or with the one that follows, to a rule sequence; it stays unless a rule calls Delete. WriteBack
// copies the surviving phones to the word records. Table, span_count and pSentence are shared
// state, so one sentence must finish before another starts.
constexpr char kV = 'V', kC = 'C';

// The span table: four columns, the end entry after the span's last phone.
uint8_t span_word[FR_SPAN_ENTRIES];
// Delete clears the entry here only; its class and vowel count stay as loaded, so later class
// tests still see a vowel at that position.
uint8_t span_phone[FR_SPAN_ENTRIES];
char span_class[FR_SPAN_ENTRIES];
uint8_t span_vowels[FR_SPAN_ENTRIES];
int32_t span_count;
stTTSVar* pSentence;

// Positions outside the span and its end entry read as nothing.
int Phone(int p) { return p >= 0 && p <= span_count ? span_phone[p] : 0; }
// The end entry has class 0, neither kV nor kC, so a test for two consonants fails when it would
// run past the span.
char Class(int p) { return p >= 0 && p <= span_count ? span_class[p] : 0; }
int Word(int p) { return p >= 0 && p <= span_count ? span_word[p] : -1; }
int Vowels(int p) { return span_vowels[p]; }

// Bounded by the field size, since a text that fills szWord has no terminator; p must be a
// position inside the span.
std::string_view Text(int p) {
    const stTTSWord& w = pSentence->astWord[Word(p)];
    return std::string_view(w.szWord, strnlen(w.szWord, sizeof w.szWord));
}
bool Begins(int p, std::string_view head) { return Text(p).substr(0, head.size()) == head; }
bool OneOf(int phone, std::initializer_list<int> set) {
    for (int c : set)
        if (phone == c) return true;
    return false;
}
bool TextOneOf(int p, std::initializer_list<std::string_view> set) {
    for (std::string_view t : set)
        if (Text(p) == t) return true;
    return false;
}

void Delete(int s) { span_phone[s] = 0; }
bool ConsonantsBefore(int s) { return Class(s - 2) == kC && Class(s - 1) == kC; }
bool ConsonantsAfter(int s) { return Class(s + 1) == kC && Class(s + 2) == kC; }

bool Similar(int a, int b) {
    static const int kPairs[][2] = {{FRP_SH, FRP_ZH}, {FRP_S, FRP_Z},  {FRP_Z, FRP_ZH}, {FRP_T, FRP_D},
                                    {FRP_K, FRP_G},   {FRP_M, FRP_N},  {FRP_M, FRP_GN}, {FRP_N, FRP_GN},
                                    {FRP_S, FRP_SH},  {FRP_L, FRP_R},  {FRP_P, FRP_B}};
    for (const auto& pair : kPairs)
        if ((a == pair[0] && b == pair[1]) || (a == pair[1] && b == pair[0])) return true;
    return false;
}
bool SameOrSimilarAround(int s) { return Phone(s - 1) == Phone(s + 1) || Similar(Phone(s - 1), Phone(s + 1)); }

// ---- Tests ---------------------------------------------------------------------------

bool DeNeSeLe(int s) { return TextOneOf(s, {"de", "ne", "se", "le", "me", "te", "je", "ce", "que", "ques"}); }
// The schwa must be the first or second phone of its word: s - 2 lies in another word, or s is 1.
// The heads are matched against the spelling, not the phones.
bool ReDeSe(int s) {
    const bool opening = s == 1 || (s >= 2 && Word(s - 2) != Word(s));
    if (!opening) return false;
    for (std::string_view head : {"re", "de", "se", "ve", "ce", "le", "me", "che"})
        if (Begins(s, head)) return true;
    return false;
}
bool Etre(int s) { return Begins(s, "ser"); }
bool Exception1(int s) {
    return TextOneOf(s, {"vedette", "dehor", "dehors", "pelage", "monsieur"}) || Begins(s, "besa");
}
bool Exception2(int s) { return TextOneOf(s, {"menace", "recherche"}); }
bool Plosive(int s) {
    return OneOf(Phone(s - 1), {FRP_P, FRP_T, FRP_K, FRP_B, FRP_D, FRP_G}) && Class(s + 1) == kC &&
           Class(s + 2) == kV;
}
bool RLConsonant(int s) {
    return s >= 2 && OneOf(Phone(s - 2), {FRP_R, FRP_L}) && OneOf(Phone(s - 1), {FRP_M, FRP_N});
}
bool NER(int s) { return Phone(s - 1) == FRP_N && Phone(s + 1) == FRP_R; }

// ---- Single rules: 0 when they deleted s -------------------------------------------------

int VowelRule(int s) {
    const int next = Phone(s + 1);
    // Only a following full vowel elides the schwa; before a consonant, another schwa or the
    // span's end the other rules decide.
    if (Class(s + 1) != kV || next == FRP_E || next == 0) return 1;
    if (Word(s + 1) == Word(s)) {
        Delete(s);
        return 0;
    }
    const stTTSWord& w = pSentence->astWord[Word(s + 1)];
    const std::string_view t = Text(s + 1);
    // Across a word boundary the schwa survives before a word tagged FR_NP or one matched by
    // aspire_h, although a vowel phone follows.
    if (TTS_WordPosCode(&w) == FR_NP) return 1;
    if (!t.empty() && t[0] == 'h') {
        char text[TTS_WORD_TEXT + 1];
        std::memcpy(text, t.data(), t.size());
        text[t.size()] = '\0';
        if (aspire_h(text)) return 1;
    }
    Delete(s);
    return 0;
}

int Elle(int s) {
    if (!TextOneOf(s, {"elle", "elles", "quelle", "quelles", "laquelle", "lesquelles", "qu'elle", "qu'elles"}))
        return 1;
    Delete(s);
    return 0;
}

// Returns -1 when the word is not "une", 0 when the schwa was deleted and 1 when it must stay: it
// goes before FRP_P, stays before FRP_B, and goes before a vowel or the span's end.
int Une(int s) {
    if (Text(s) != "une") return -1;
    if (OneOf(Phone(s + 1), {FRP_P, FRP_M, FRP_N, FRP_T, FRP_K})) {
        Delete(s);
        return 0;
    }
    if (Class(s + 1) == kC) return 1;
    Delete(s);
    return 0;
}

// ---- Sequences -------------------------------------------------------------------------

bool IsLast(int s) { return s == span_count - 1; }

void P1E1(int s) { VowelRule(s); }

// For a schwa that closes the span: phones R, M, schwa keep it through RLConsonant, while T, schwa
// lose it unless the word is on one of the two lists.
void P4(int s) {
    if (RLConsonant(s) || DeNeSeLe(s) || Exception2(s)) return;
    Delete(s);
}

// The span's first two vowels are both schwas. Unless b closes the span, a is kept and only b can
// go, and the early returns keep b except where VowelRule has just deleted it.
void P1E2(int a, int b) {
    if (IsLast(b)) {
        P1E1(a);
        P4(b);
        return;
    }
    if (DeNeSeLe(b) || Etre(b)) return;
    if (VowelRule(b) == 0) return;
    if (Exception1(b) || Plosive(b)) return;
    if (Vowels(b) == 1) return;
    if (ReDeSe(b)) return;
    if (Word(a) == Word(b)) return;
    if (ConsonantsAfter(a)) return;
    if (OneOf(Phone(a - 1), {FRP_L, FRP_R, FRP_M, FRP_N, FRP_SH, FRP_ZH}) &&
        OneOf(Phone(b - 1), {FRP_P, FRP_T, FRP_K, FRP_B, FRP_D, FRP_G}))
        return;
    Delete(b);
}

void P2E1(int s) {
    if (DeNeSeLe(s) || Etre(s)) return;
    if (VowelRule(s) == 0) return;
    if (ReDeSe(s) || Exception1(s) || Plosive(s) || NER(s)) return;
    if (ConsonantsBefore(s) || ConsonantsAfter(s)) return;
    if (SameOrSimilarAround(s)) return;
    Delete(s);
}

void P2E2(int a, int b) {
    if (IsLast(b)) {
        P2E1(a);
        P4(b);
        return;
    }
    // A deletion here does not end the sequence: a is still undecided, and a second Delete(b)
    // further down changes nothing.
    VowelRule(b);
    if (Word(a) == Word(b)) return;
    if (Vowels(a) == 1) {
        if (Vowels(b) == 1 || ReDeSe(b) || ConsonantsBefore(b)) return;
    } else if (ConsonantsBefore(a) && ReDeSe(b)) {
        return;
    }
    if (SameOrSimilarAround(a)) return;
    if (ConsonantsBefore(a) && Phone(b - 1) == Phone(b + 1)) return;
    if (ConsonantsAfter(b)) return;
    if (Class(a - 2) == kC) {
        // After a cluster ending in FRP_L or FRP_R neither schwa is touched further; after another
        // cluster a is kept but b is still tested.
        if (OneOf(Phone(a - 1), {FRP_L, FRP_R})) return;
    } else if (Class(a - 2) == kV) {
        if (!(DeNeSeLe(a) || ReDeSe(a) || Plosive(a) || NER(a))) Delete(a);
    }
    if (Class(b - 2) == kV && !(DeNeSeLe(b) || Etre(b) || ReDeSe(b) || Exception1(b) || Plosive(b))) Delete(b);
}

void P3E1(int s) {
    if (VowelRule(s) == 0) return;
    if (Elle(s) == 0) return;
    if (Une(s) >= 0) return;
    if (NER(s) || Exception2(s) || Phone(s - 1) == FRP_K) return;
    const int before = Phone(s - 1), after = Phone(s + 1), after2 = Phone(s + 2);
    // Must come before ConsonantsAfter, which would keep the schwa: the phones L, schwa, P, R lose
    // it here.
    if (OneOf(before, {FRP_L, FRP_R})) {
        if ((OneOf(after, {FRP_B, FRP_K, FRP_D, FRP_F, FRP_G, FRP_P, FRP_T, FRP_V}) &&
             OneOf(after2, {FRP_R, FRP_L})) ||
            (after == FRP_S && after2 == FRP_T)) {
            Delete(s);
            return;
        }
    }
    if (ConsonantsBefore(s) || ConsonantsAfter(s)) return;
    if (before == after) {
        if (OneOf(before, {FRP_P, FRP_T, FRP_B, FRP_D, FRP_G, FRP_N, FRP_M})) Delete(s);
        return;
    }
    // Both pairs are also in Similar's table, so they must be caught before it. Direction matters:
    // M then N drops the schwa, N then M keeps it.
    if ((before == FRP_M && after == FRP_N) || (before == FRP_S && after == FRP_SH)) {
        Delete(s);
        return;
    }
    if (Similar(before, after)) return;
    Delete(s);
}

void P3E2(int a, int b) {
    if (IsLast(b)) {
        P3E1(a);
        P4(b);
        return;
    }
    Elle(a);
    VowelRule(b);
    if (Phone(a - 1) == FRP_K) return;
    if (Class(a - 2) == kC && OneOf(Phone(a - 1), {FRP_L, FRP_R})) {
        if (Vowels(b) == 1 || ReDeSe(b)) return;
        if (!Etre(b)) Delete(b);
        return;
    }
    if (Class(a - 2) == kV && !Exception2(a) && Une(a) != 1 && !NER(a)) Delete(a);
    if (Class(b - 2) == kV && !(DeNeSeLe(b) || Etre(b) || ReDeSe(b) || Exception1(b) || Plosive(b))) Delete(b);
}

void Remove_PhonemeE_AP() {
    int k = find_next_vowel_position(0);
    if (k < 0) return;
    int at = 1;
    if (k > 0 && Phone(k) == FRP_E) {
        const int v = find_next_vowel_position(k + 1);
        if (v < 0) {
            P1E1(k);
            return;
        }
        if (Phone(v) == FRP_E) P1E2(k, v);
        else P1E1(k);
        at = v + 1;
    }
    for (;;) {
        const int s = find_next_vowel_position(at);
        if (s < 0) return;
        if (Phone(s) != FRP_E) {
            at = s + 2;   // the phone right after a full vowel is never a candidate
            continue;
        }
        // False for a schwa that is its word's only vowel, so "le" goes to the P2 rules although
        // its schwa ends the word.
        const bool ends_word = Vowels(s) >= 2 && Word(s + 1) != Word(s);
        const int v = find_next_vowel_position(s + 1);
        if (v < 0) {
            if (IsLast(s)) P4(s);
            else if (ends_word) P3E1(s);
            else P2E1(s);
            return;
        }
        if (Phone(v) == FRP_E) {
            if (ends_word) P3E2(s, v);
            else P2E2(s, v);
        } else if (ends_word) {
            P3E1(s);
        } else {
            P2E1(s);
        }
        at = v + 1;
    }
}

void WriteBack() {
    int written = 0;
    for (int p = 0; p < span_count; ++p) {
        stTTSWord& w = pSentence->astWord[span_word[p]];
        if (span_phone[p] != 0) w.acPhone[written++] = span_phone[p];
        if (span_word[p + 1] != span_word[p]) {
            // A word that has lost all its phones gets one schwa back, so no word of the span is
            // left with a count of zero.
            if (written == 0) w.acPhone[written++] = FRP_E;
            if (written < TTS_WORD_PHONES) w.acPhone[written] = 0;
            w.nPhoneCount = static_cast<int16_t>(written);
            written = 0;
        }
    }
}

// Adds the end entry that the lookups read one past the last phone. Its word number, last_word +
// 1, differs from the last phone's, which marks the final word's end for the rules and makes
// WriteBack flush that word.
void CloseSpan(int last_word) {
    span_word[span_count] = static_cast<uint8_t>(last_word + 1);
    span_phone[span_count] = 0;
    span_class[span_count] = 0;
    span_vowels[span_count] = 0;
    Remove_PhonemeE_AP();
    WriteBack();
    span_count = 0;
}

}  // namespace

extern "C" {

// Searches by class, so a deleted schwa is still found; returns -1 when no vowel is left in the
// span.
int find_next_vowel_position(int from) {
    if (from < 0) from = 0;
    for (int p = from; p < span_count; ++p)
        if (span_class[p] == kV) return p;
    return -1;
}

int Remove_PhonemeE(void) {
    pSentence = gTI_pVariable;
    std::memset(span_word, 0, sizeof span_word);
    std::memset(span_phone, 0, sizeof span_phone);
    std::memset(span_class, 0, sizeof span_class);
    std::memset(span_vowels, 0, sizeof span_vowels);
    span_count = 0;
    const int n = fr::WordCount(pSentence);
    // A span longer than the table is cut before the word that would not fit; the words
    // from there to the span's end keep their phones as they stand.
    bool cut = false;
    for (int i = 0; i < n; ++i) {
        const stTTSWord& w = pSentence->astWord[i];
        const int count = fr::PhoneCount(w);
        // The extra 1 is room for the end entry: at 2390 entries a word of 9 phones still fits,
        // one of 10 sets cut.
        if (!cut && span_count + count + 1 > FR_SPAN_ENTRIES) cut = true;
        if (!cut && count > 0) {
            int vowels = 0;
            for (int k = 0; k < count; ++k)
                if (w.acPhone[k] < FR_PHONE_COUNT && pcPhoneVowelFre[w.acPhone[k]] != 0) ++vowels;
            for (int k = 0; k < count; ++k) {
                const uint8_t c = w.acPhone[k];
                span_word[span_count] = static_cast<uint8_t>(i);
                span_phone[span_count] = c;
                span_class[span_count] = c < FR_PHONE_COUNT && pcPhoneVowelFre[c] != 0 ? kV : kC;
                span_vowels[span_count] = static_cast<uint8_t>(vowels);
                ++span_count;
            }
        }
        if (w.cBreak == TTS_BND_WORD) continue;
        // After a cut the end entry must follow the last word stored, not word i, whose phones did
        // not enter the table.
        if (span_count > 0) CloseSpan(cut ? span_word[span_count - 1] : i);
        cut = false;
    }
    return 1;
}

}  // extern "C"

// The English break prediction: after tagging and pronunciation, every boundary of the
// sentence gets its break mark from the idiom retagging, the rules and three small trees
// over a boundary's features, under a phone limit per phrase; then apostrophe parts join
// their words and the syllable and phrase records are built for the second pass, the
// label builder and the pass to synthesis.
#include "english/break_words.h"
#include "english/eng_phrase.h"
#include "english/eng_pron.h"

extern "C" {
// One record, refilled for each boundary by all three tree passes. The sentence's letter total
// stays in it: FirstTreePass counts the letters, and the second and third passes read nSentLetters
// back instead of counting again, so the first pass has to run before them.
stBreakFeature BreakFeature;
}

using namespace nven::eng::brk;
using nven::eng::brk::Text;

namespace {

// Half-phones a phrase may hold before the prediction forces a break.
constexpr int kPhraseHalfPhones = 1200;

char& Mark(stTTSVar* v, int k) { return v->astWord[k].cBreak; }
int Punct(const stTTSVar* v, int k) { return Inside(v, k) ? v->astWord[k].cPunct : 0; }
bool Spelled(const stTTSVar* v, int k) { return Inside(v, k) && v->astWord[k].cPronSource == 1; }
bool SpelledLetter(const stTTSVar* v, int k) { return Spelled(v, k) && v->astWord[k].cWordKind == 2; }
bool ApostrophePart(const char* text) { return text[0] == '\'' || std::strcmp(text, "n't") == 0; }
// A conjunction read out of a number or a clock time ("and", "oh") binds to the word before.
bool BoundConjunction(const stTTSVar* v, int k) {
    const stTTSWord& w = v->astWord[k];
    return Pos(v, k) == CC && (w.cClass == 1 || (w.cClass == 4 && w.cSubClass == 3));
}
bool UsesUnits() { return g_nTTS_SynthesisMode == 2 || (g_nTTS_SynthesisMode == 1 && g_nTTS_PASentence != 0); }

// Letters and words since the last reset, kept per pass. GetBIFeature_Eng adds the current word
// before it copies them, so a pass resets after that call to start the next phrase from zero.
struct Counters {
    int16_t letters = 0, words = 0;
    void Reset() { letters = words = 0; }
};

void FirstTreePass(stTTSVar* v) {
    const int n = Count(v);
    int letters = 0;
    for (int k = 0; k < n; ++k) letters += static_cast<int>(std::strlen(Text(v, k).s));
    Counters c;
    int last = 0;
    for (int i = 0; i < n; ++i) {
        if (MarkOf(v, i) == kIP) {
            // Full breaks at most four words apart are thinned out: with last 6 and i 9 the break
            // on 6 turns weak, unless clause punctuation put it there. A last of 0 stands for no
            // break yet.
            if (i - last <= 4 && last != 0 && Punct(v, last) != 1 && MarkOf(v, last) == kIP) {
                Mark(v, last) = kWeakIP;
                IP2_Order_Num[last] = 5;
            }
            last = i;
        }
        GetBIFeature_Eng(v, letters, &c.letters, &c.words, i, &BreakFeature);
        const int r = IP_LONG_CART(&BreakFeature);
        const char mark = MarkOf(v, i);
        if (IsAny(Text(v, i).s, {"the", "a"}) || mark == kJoined || r != 1 || mark == kIP) {
            if (mark == kIP) c.Reset();
            continue;
        }
        // A yes from the tree restarts the counters even when the noun and verb test below then
        // drops the break.
        c.Reset();
        // No break between a subject noun and most finite verbs.
        if (IsNoun(Pos(v, i)) && i + 1 < n && IsVerb_Limit_Cart(Pos(v, i + 1)) && !Sverb_For_PRPS(Text(v, i + 1).s))
            continue;
        // The full flag needs more than four words since last and at least five still to come:
        // with last 0 and n 11, i of 5 gets it; with n 10 it does not.
        PlaceIntonationBreak(v, i, last + 4 < i && i + 5 < n, 5, &last);
    }
}

// False when a phrase's first word alone passes the limit.
bool PhoneLimit(stTTSVar* v) {
    const int n = Count(v);
    int total = 0, first = 0;
    for (int i = 0; i < n;) {
        const int half = 2 * v->astWord[i].nPhoneCount;
        if (total + half > kPhraseHalfPhones) {
            // Without this exit a word that is too long by itself would be tried again forever,
            // since the branch does not advance i.
            if (i == first) return false;
            // The phrase is closed before the word that overflows, and that word is then counted
            // again from zero. At 1190 halves a word of 8 phones gives 1206, so the break lands on
            // the word before and the new phrase starts with 16.
            Mark(v, i - 1) = kIP;
            total = 0;
            first = i;
            continue;
        }
        total += half;
        if (MarkOf(v, i) == kIP) {
            total = 0;
            first = i + 1;
        }
        ++i;
    }
    return true;
}

void SecondTreePass(stTTSVar* v) {
    const int n = Count(v), letters = BreakFeature.nSentLetters;
    Counters c;
    for (int i = 0; i < n; ++i) {
        GetBIFeature_Eng(v, letters, &c.letters, &c.words, i, &BreakFeature);
        // Plain boundaries alone can change, so joined words and earlier breaks stay as they are.
        // Code 7 outlives the weak break: if the spacing pass takes it back, the boundary may
        // still return as a minor break.
        if (MarkOf(v, i) == kPlain && IP_SHORT_CART(&BreakFeature) == 1) {
            Mark(v, i) = kWeakIP;
            IP2_Order_Num[i] = 7;
        }
        if (MarkOf(v, i) == kIP) c.Reset();
    }
}

void ThirdTreePass(stTTSVar* v) {
    const int n = Count(v), letters = BreakFeature.nSentLetters;
    if (n <= 2) return;
    Counters c;
    // Both ends are left out so that i - 1 and i + 1 are words of the sentence. The counters
    // therefore start at word 1, not at word 0.
    for (int i = 1; i <= n - 2; ++i) {
        GetBIFeature_Eng(v, letters, &c.letters, &c.words, i, &BreakFeature);
        // Marks set earlier in this loop count too, so this pass puts no two minor breaks side by
        // side.
        if (MarkOf(v, i) == kPlain && nVen_AP_flag_output(&BreakFeature) == 1 && PlainOrJoined(MarkOf(v, i - 1)) &&
            PlainOrJoined(MarkOf(v, i + 1)))
            Mark(v, i) = kMinor;
        if (MarkOf(v, i) == kIP) c.Reset();
    }
}

// Appends count bytes to a per-phone array already holding have, ending it with 0.
template <class T>
void Append(T* to, int have, const T* from, int count) {
    std::memcpy(to + have, from, static_cast<size_t>(count) * sizeof(T));
    to[have + count] = 0;
}

}  // namespace

extern "C" {

void GetBIFeature_Eng(const stTTSVar* v, int letters, int16_t* letterCounter, int16_t* wordCounter, int i,
                      stBreakFeature* f) {
    const int n = Count(v);
    auto two = [&](int k) { return Inside(v, k) && v->astWord[k].nPosCount == 2; };
    // A word with two tags is read as two tokens in a row. Take A tagged DT, B tagged PRP and VBZ,
    // and C tagged NN: at A next is PRP and next2 VBZ, at B prev is PRP and cur VBZ, at C prev is
    // VBZ.
    if (two(i)) {
        f->nPrevPOS = static_cast<int16_t>(Pos(v, i));
        f->nCurPOS = static_cast<int16_t>(SecondPos(v, i));
    } else {
        f->nPrevPOS = static_cast<int16_t>(i == 0 ? SBEGIN : two(i - 1) ? SecondPos(v, i - 1) : Pos(v, i - 1));
        f->nCurPOS = static_cast<int16_t>(Pos(v, i));
    }
    if (i >= n - 1) {
        f->nNextPOS = f->nNext2POS = SEND;
    } else {
        f->nNextPOS = static_cast<int16_t>(Pos(v, i + 1));
        f->nNext2POS = static_cast<int16_t>(two(i + 1) ? SecondPos(v, i + 1) : i + 2 < n ? Pos(v, i + 2) : SEND);
    }
    const Text t(v, i);
    // A boundary between two spelled letters counts like clause punctuation, which makes the first
    // two trees refuse a break there.
    f->nPunctFlag = Punct(v, i) == 1 || (SpelledLetter(v, i) && SpelledLetter(v, i + 1) && !ApostrophePart(t.s));
    f->nPosEighth = static_cast<int16_t>(n > 0 ? 8 * i / n : 0);
    f->nIndex = static_cast<int16_t>(i);
    // Starts as the distance to the last word and shrinks to the next clause punctuation after i;
    // punctuation on i itself is not counted. With n 12 and i 5 it is 6, or 3 if word 8 carries
    // punctuation.
    f->nToPunct = static_cast<int16_t>(n - 1 - i);
    for (int j = i + 1; j < n; ++j)
        if (Punct(v, j) == 1) {
            f->nToPunct = static_cast<int16_t>(j - i);
            break;
        }
    f->nSentLetters = static_cast<int16_t>(letters);
    f->nSentWords = static_cast<int16_t>(n);
    *letterCounter = static_cast<int16_t>(*letterCounter + std::strlen(t.s));
    *wordCounter = static_cast<int16_t>(*wordCounter + 1);
    f->nLettersSince = *letterCounter;
    f->nWordsSince = *wordCounter;
}

// Returns 1 for a break after the current word. The next tag picks the branch, and a next tag in
// neither list gives 0. The PRPS entries rely on the retagging in nVen_IPLong_PRE_Process.
int IP_LONG_CART(const stBreakFeature* f) {
    const int prev = f->nPrevPOS, cur = f->nCurPOS, next = f->nNextPOS, next2 = f->nNext2POS;
    if (In(next, {CC, PDT, WDT, WP, WP_S, WRB, PRPS, CS})) {
        if (f->nWordsSince <= 2 || f->nPunctFlag != 0 || f->nToPunct <= 3) return 0;
        if (In(cur, {CC, DT, IN, WDT, WP, WRB, CS})) return 0;
        // Three words since the last reset are enough only at the start of the sentence: index 2
        // gives 1, index 9 gives 0.
        if (f->nWordsSince == 3) return f->nIndex <= 2 ? 1 : 0;
        if (In(next2, {CD, DT, EX, IN, MD, NNPS, PRP, VBD, VBP, VBZ, PRPS}) || In(next, {WDT, WP_S, WRB, CS})) return 1;
        if (In(cur, {JJ, NN, NNP, NNS, RBR, VBN, VBZ})) {
            if (In(next2, {CC, JJ, RB, RBR, TO, VB, VBG, VBN, CS})) return 1;
            return In(prev, {CD, DT, IN, NN, VB, VBD, VBG, VBN, VBZ}) && f->nToPunct <= 10 ? 1 : 0;
        }
        return In(prev, {NNP, RBR, TO, VBG, VBZ}) ? 1 : 0;
    }
    if (In(next, {MD, RBR, RBS, VBD, VBP, VBZ}))
        return f->nWordsSince >= 4 && f->nWordsSince <= 10 && f->nPunctFlag == 0 && f->nToPunct >= 5 &&
                       !In(prev, {CD, DT, JJR, JJS, MD, NN, NNPS, NNS, PRP, RB, RBS, TO, VB, VBD, VBN, VBP, VBZ, WDT,
                                  WP, WRB, PRPS, CS}) &&
                       !In(next2, {EX, JJ, NN, NNP, NNPS, NNS, PRP, PRP_S, SEND, TO, VBD, WRB, PRPS, CS}) &&
                       (f->nSentWords <= 18 || In(next2, {CC, RP, VB, VBG, VBN}))
                   ? 1
                   : 0;
    return 0;
}

// A single failed test gives 0. A current NN before IN and then DT, with 4 words since the last
// full break and 4 to the punctuation, gives 1. OF is in both veto lists, so "of" has to be
// retagged before this runs.
int IP_SHORT_CART(const stBreakFeature* f) {
    return !In(f->nNextPOS, {CC, CD, DT, EX, FW, JJ, JJR, JJS, MD, NN, NNP, NNPS, NNS, PDT, PRP, PRP_S, RB, RBR,
                             RP, SEND, VB, VBD, VBG, VBN, VBP, VBZ, WDT, WP_S, WRB, PRPS, CS, OF}) &&
                   !In(f->nCurPOS, {CC, CD, DT, EX, IN, NNPS, RB, RBR, RP, TO, VB, VBD, VBG, VBN, VBP, VBZ, WDT,
                                    WP, WRB, PRPS, CS, OF}) &&
                   f->nWordsSince >= 4 &&
                   In(f->nNext2POS, {DT, IN, JJ, JJR, PRP_S, VB, VBG, WDT, WP, WRB, OF}) && f->nToPunct >= 4 &&
                   f->nPunctFlag == 0
               ? 1
               : 0;
}

// Decides on a minor break by the next tag first, then by the kind of the current word, then by
// the outer neighbours.
int nVen_AP_flag_output(const stBreakFeature* f) {
    const int prev = f->nPrevPOS, cur = f->nCurPOS, next = f->nNextPOS, next2 = f->nNext2POS;
    if (In(next, {HASH, CD, DT, PRP, PRP_S, RB, RBS, VBG})) {
        if (In(cur, {CC, CD, DT, IN, MD, PDT, PRP, RB, RBR, RBS, TO, VBD, VBG, VBP, VBZ, WDT, WP, WRB, CS})) {
            if (In(prev, {CD, DT, EX, IN, JJ, NN, NNP, NNPS, NNS, PRP_S, RBS, RP, SBEGIN, CS})) return 0;
            if (!In(cur, {PRP, RB, VBD, VBG, VBP, VBZ, CS})) return 0;
            if (next == RB || next == VBG) return 0;
            if (!In(next2, {DT, IN, JJ, JJS, MD, NN, NNPS, RB, RBS, TO, VBP, CS})) return 1;
            if (f->nIndex <= 2) return 1;
            if (In(cur, {RB, VBD, VBZ})) return 0;
            return cur != CS ? 1 : 0;
        }
        if (In(next2, {CC, IN, NNPS, RB, RBS, RP, SEND, TO, VB, VBP, CS})) {
            if (!In(prev, {CC, DT, IN, JJ, JJS, NNP, PRP_S, VB, VBZ})) return 0;
            return In(next2, {IN, NNPS, RB, RP, TO, VB, VBP}) ? 1 : 0;
        }
        return f->nIndex > 0 ? 1 : 0;
    }
    if (In(next, {JJ, JJR, JJS, NN, NNP, NNPS, NNS, RBR, RP, SEND, VB, VBN})) return 0;
    if (In(cur, {JJ, NN, NNP, NNPS, NNS, RP, VBN})) {
        if (In(prev, {CD, DT, IN, JJ, JJR, JJS, NN, NNP, PRP, PRP_S, RBR, RBS, TO, VB, VBG, VBN, WDT, WRB, CS}))
            return f->nToPunct > 1 ? 1 : 0;
        if (!In(prev, {CC, NNPS, RB, RP, VBD, VBP, VBZ})) return 0;
        if (!In(next, {IN, MD, TO, VBD, VBP})) return 1;
        if (In(next2, {DT, IN, JJ, PRP_S, TO, VBD, VBG, VBN})) return 1;
        return f->nLettersSince > 111 ? 1 : 0;
    }
    if (!In(prev, {EX, IN, JJ, MD, PRP, RBS, TO, VB, VBD, VBG, VBN, VBP, WP})) return 0;
    if (!In(next, {CC, EX, IN, WP, WRB, CS})) return 0;
    if (In(cur, {CC, DT, IN, JJR, RBR, RBS, VBP, VBZ})) return 0;
    return cur != CS ? 1 : 0;
}

int Check_Question_End(void) {
    const stTTSVar* v = gTI_pVariable;
    const int n = Count(v);
    if (n == 0 || Punct(v, n - 1) != 4) return 0;
    // Without units every such question returns 1. With them, a wh-word at the head of any clause
    // gives 0, and the sentence gets the ordinary final mark.
    if (!UsesUnits()) return 1;
    for (int k = 0; k < n;) {
        // The clause's first word past its leading conjunctions and adverbs.
        int j = k;
        while (j < n && (Pos(v, j) == CC || Pos(v, j) == RB) && Punct(v, j) != 1) ++j;
        if (j < n && Pos(v, j) != CC && Pos(v, j) != RB && IsWh(Pos(v, j))) return 0;
        while (j < n && Punct(v, j) != 1) ++j;
        k = j + 1;
    }
    return 1;
}

// Closes the gaps in place: s reads, and d is the last word kept, never ahead of s. The word count
// and indexes may change, so a caller must not go on with its old count.
int Merge_ApostropheWord(stTTSVar* v) {
    const int n = Count(v);
    int d = -1;
    // Lets a word take one part only: after a join the next record is kept as a word of its own,
    // even if it is an apostrophe part too.
    bool justJoined = false;
    for (int s = 0; s < n; ++s) {
        stTTSWord& src = v->astWord[s];
        if (d >= 0) {
            stTTSWord& dst = v->astWord[d];
            const int phones = dst.nPhoneCount, more = src.nPhoneCount;
            const size_t text = strnlen(dst.szWord, sizeof dst.szWord), add = strnlen(src.szWord, sizeof src.szWord);
            // The joined word must still fit its record: its text, and its phones with the
            // terminating 0 of each per-phone array.
            if (dst.cBreak == kApostrophe && dst.cClass == 7 && !justJoined && phones >= 0 && more >= 0 &&
                phones + more <= TTS_WORD_PHONES - 1 && text + add <= TTS_WORD_TEXT - 1) {
                std::memcpy(dst.szWord + text, src.szWord, add);
                dst.szWord[text + add] = '\0';
                Append(dst.acPhone, phones, src.acPhone, more);
                Append(dst.acStressMark, phones, src.acStressMark, more);
                Append(dst.acPhoneType, phones, src.acPhoneType, more);
                dst.nPhoneCount = static_cast<int16_t>(phones + more);
                dst.nSylCount = static_cast<int16_t>(dst.nSylCount + src.nSylCount);
                // The pair takes the part's own mark, so the apostrophe mark goes and the break
                // after the pair is kept.
                dst.cBreak = src.cBreak;
                dst.nTextEnd = src.nTextEnd;
                justJoined = true;
                continue;
            }
        }
        if (++d != s) v->astWord[d] = src;
        justJoined = false;
    }
    v->nWordCnt = static_cast<int16_t>(d + 1);
    return 1;
}

int nVen_Predict_BreakIndex(void) {
    stTTSVar* v = gTI_pVariable;
    const int n = Count(v);
    Parsing_ChinkChunk(v);
    for (int k = 0; k < n; ++k) {
        // The array outlives the sentence, so old requests have to be cleared before any rule
        // runs.
        IP2_Order_Num[k] = 0;
        const stTTSWord& w = v->astWord[k];
        // Pieces of a hyphenated word stay together until the end of the prediction.
        if (w.cClass == 2 && w.cSubClass == 1) {
            Mark(v, k) = kJoined;
            continue;
        }
        Mark(v, k) = kPlain;
        if (k > 0 && ((WordIs(v, k, "'s") && Pos(v, k) == POS) || BoundConjunction(v, k))) Mark(v, k - 1) = kJoined;
    }
    nVen_IPLong_PRE_Process(v);
    FirstTreePass(v);
    if (!PhoneLimit(v)) return 0;
    if (n > 0) Mark(v, n - 1) = Check_Question_End() ? kQuestion : kFinal;
    nVen_IPLong_PostProcess(v);
    // From here on "of" no longer counts as IN, so the short rules do not break before it as they
    // do before other prepositions.
    for (int k = 0; k < n; ++k)
        if (WordIs(v, k, "of")) TTS_SetWordPosCode(&v->astWord[k], OF);
    // The order matters: the spacing pass removes crowded weak breaks but leaves their codes, the
    // short rules add breaks and codes in what is still unbroken, and the pass after them turns
    // surviving codes into minor breaks.
    SecondTreePass(v);
    nVen_Limit_WordNumLength_IPS_Process(v);
    nVen_IPshort_PostProcess(v);
    nVen_Limit_WordNumLength_AP_Process(v);
    ThirdTreePass(v);
    PostEstiMate_AP_Word_Short(v);
    for (int k = 1; k < n; ++k)
        if (v->astWord[k].cClass == 20) Mark(v, k - 1) = kMinor;
    Processing_Expansion_NUM_URL_EMAIL(v);
    // The joined mark has held breaks off long enough and becomes plain. Word k - 1 was converted
    // a turn earlier, so a minor break set on it here stays.
    for (int k = 0; k < n; ++k) {
        if (MarkOf(v, k) == kJoined) Mark(v, k) = kPlain;
        if (k > 0 && BoundConjunction(v, k)) Mark(v, k - 1) = kMinor;
    }
    // Comes after the other marks because it overwrites the break before the part, and the merge
    // looks for this mark.
    for (int k = 1; k < n; ++k)
        if (!Spelled(v, k - 1) && ApostrophePart(Text(v, k).s)) Mark(v, k - 1) = kApostrophe;
    Merge_ApostropheWord(v);
    SentenceSyllableAnalysis(v);
    Build_PhraseStructure(v);
    return 1;
}

}  // extern "C"

// The hand-written rules of the English break prediction: intonation breaks at clause
// punctuation and before wh-words, conjunctions and leading prepositions, splits of long
// unbroken stretches, the spacing that takes back crowded breaks, the pending requests
// that come back as minor breaks, minor breaks in long segments and around spoken
// numbers, addresses and spelled words. The prediction calls them between its trees.
#include "english/break_words.h"
#include "english/eng_phrase.h"

extern "C" {
// Pending request for each boundary: nonzero means that a rule or tree wanted a break there.
// nVen_Predict_BreakIndex clears it for each sentence, and nVen_Limit_WordNumLength_AP_Process
// turns what is left into minor breaks. The codes tell the sources apart, but the tests in these
// rules ask only for zero or nonzero.
int16_t IP2_Order_Num[TTS_MAX_WORDS];
}

using namespace nven::eng::brk;
using nven::eng::brk::Text;

namespace {

char& Mark(stTTSVar* v, int k) { return v->astWord[k].cBreak; }
bool Joined(const stTTSVar* v, int k) { return MarkOf(v, k) == kJoined; }
int Punct(const stTTSVar* v, int k) { return Inside(v, k) ? v->astWord[k].cPunct : 0; }
void SetPos(stTTSVar* v, int k, int code) { TTS_SetWordPosCode(&v->astWord[k], static_cast<int16_t>(code)); }

// Calls f(start, i) for every run of words whose inner boundaries are all plain or joined,
// found from the marks as they are when the pass starts.
template <class F>
void ForEachSegment(const stTTSVar* v, F f) {
    const int n = Count(v);
    // The runs are collected before f is called, so f may change marks without moving the limits
    // of later runs. The last word closes a run whatever its mark: nine words with a break on word
    // 3 give (0, 3) and (4, 8).
    int bounds[TTS_MAX_WORDS + 1][2];
    int segments = 0;
    for (int start = 0, i = 0; i < n; ++i) {
        if (i < n - 1 && PlainOrJoined(MarkOf(v, i))) continue;
        bounds[segments][0] = start;
        bounds[segments][1] = i;
        ++segments;
        start = i + 1;
    }
    for (int s = 0; s < segments; ++s) f(bounds[s][0], bounds[s][1]);
}

// The first q from k + 1 with pred(q), giving up past k + reach, at the last word or at
// clause punctuation; -1 when given up.
template <class P>
int Scan(const stTTSVar* v, int k, int reach, P pred) {
    const int n = Count(v);
    for (int q = k + 1;; ++q) {
        // The limits are tested before pred, so q + 1 is still a word of the sentence when pred
        // looks at it.
        if (q > k + reach || q >= n - 1 || Punct(v, q) == 1) return -1;
        if (pred(q)) return q;
    }
}

// One rule pass of the long-phrase pre-processing with its own last placed break.
struct PrePass {
    stTTSVar* v;
    int code;
    int last = 0;
    void Place(int t) {
        const int n = Count(v);
        // Full needs more than four words since last and at least five after t. With last 0 and n
        // 12, t of 5 gives 9 < 11 and passes; t of 7 gives 11 < 11 and does not.
        const bool full = last + 4 < t && t + 4 < n - 1;
        // When full is refused, a word with clause punctuation is skipped, so the break it already
        // has stays untouched.
        if (full || Punct(v, t) != 1) PlaceIntonationBreak(v, t, full, code, &last);
    }
    // A full break too close to the one before weakens that one.
    void Crowding(int k) {
        // A break at clause punctuation is not weakened here, however close the next one is. A
        // weakened one keeps this rule's code and so can come back later as a minor break.
        if (k - last <= 4 && Punct(v, last) != 1 && MarkOf(v, last) == kIP) {
            Mark(v, last) = kWeakIP;
            IP2_Order_Num[last] = static_cast<int16_t>(code);
        }
        last = k;
    }
};

void PreRule1(stTTSVar* v) {
    PrePass p{v, 1};
    for (int k = 3; k <= Count(v) - 4; ++k) {
        if (Punct(v, k) == 1) {
            Mark(v, k) = kIP;
            p.Crowding(k);
        }
        // Catches a new subject right after a noun, as in "the book he read", and depends on the
        // PRPS tags set before the rules run.
        if (IsNoun(Pos(v, k)) && !Joined(v, k) && Pos(v, k + 1) == PRPS && Punct(v, k) != 1) p.Place(k);
    }
}

void PreRule2(stTTSVar* v) {
    PrePass p{v, 2};
    for (int k = 3; k <= Count(v) - 4; ++k) {
        if (MarkOf(v, k) == kIP) p.Crowding(k);
        if (!IsWh(Pos(v, k + 1))) continue;
        const int cur = Pos(v, k), prev = Pos(v, k - 1), after = Pos(v, k + 2);
        // The first match wins. The break normally falls before the wh-word, but a preposition,
        // adverb or conjunction between a noun and the wh-word goes with the latter: "the house in
        // which" breaks after "house".
        if (IsNoun(cur) && !Joined(v, k)) p.Place(k);
        else if (IsNoun(prev) && cur == IN && !Joined(v, k - 1)) p.Place(k - 1);
        else if ((after == PRPS || after == DT) && cur != CC && !Joined(v, k)) p.Place(k);
        else if ((cur == RB || cur == CC) && IsNoun(prev) && !Joined(v, k - 1)) p.Place(k - 1);
    }
}

void PreRule3(stTTSVar* v) {
    PrePass p{v, 3};
    for (int k = 3; k <= Count(v) - 4;) {
        if (MarkOf(v, k) == kIP) p.Crowding(k);
        const int cur = Pos(v, k), next = Pos(v, k + 1), prev = Pos(v, k - 1);
        if (Cond_CC_CS(cur) && MarkOf(v, k - 1) != kIP) {
            if (Cond_CC_CS(next) && !Joined(v, k - 1)) {
                // A run of conjunctions: the break goes before it, the pass resumes after it.
                int q = Scan(v, k, 5, [&](int j) { return !Cond_CC_CS(Pos(v, j)); });
                // If the run does not end within five words, nothing is placed. Otherwise the pass
                // jumps to q, so that the second conjunction of a pair such as "and if" gets no
                // break of its own.
                if (q >= 0) {
                    p.Place(k - 1);
                    k = q;
                    continue;
                }
            } else if (WordIs(v, k - 1, "so") && WordIs(v, k, "that") && !Joined(v, k - 2)) {
                p.Place(k - 2);
            } else if ((next == PRPS || (IsVerb_CONJ_RULE(next) && !IsVerb_CONJ_RULE(prev))) && !Joined(v, k - 1)) {
                p.Place(k - 1);
            } else if (IsVerb(prev) && WordIs(v, k, "that") && IsNounStyle(next) && !Joined(v, k)) {
                p.Place(k);
            } else if (Scan(v, k, 4, [&](int q) { return IsNoun(Pos(v, q)) && IsVerb_CONJ_RULE(Pos(v, q + 1)); }) >= 0 &&
                       !Joined(v, k - 1)) {
                // A noun followed by a verb, found within the next four words, is taken as a sign
                // that the conjunction opens a clause.
                p.Place(k - 1);
            }
        }
        ++k;
    }
}

void PreRule4(stTTSVar* v) {
    PrePass p{v, 4};
    for (int k = 3; k <= Count(v) - 4; ++k) {
        if (MarkOf(v, k) == kIP) p.Crowding(k);
        if (!Prepostion_Lead_Paragraph(Text(v, k).s) || MarkOf(v, k - 1) == kIP || Joined(v, k - 1)) continue;
        const int next = Pos(v, k + 1);
        if (next == DT || next == PRPS || IsVerb(next) ||
            Scan(v, k, 4, [&](int q) { return IsNoun(Pos(v, q)) && IsVerb(Pos(v, q + 1)); }) >= 0)
            p.Place(k - 1);
    }
}

}  // namespace

extern "C" {

void nVen_IPLong_PRE_Process(stTTSVar* v) {
    const int n = Count(v);
    for (int k = 0; k < n; ++k) {
        // "it" and "you" look the same as subject and object, so they are retagged only before a
        // verb. The rules below need PRPS to find where a clause starts.
        const Text t(v, k);
        if (Modify_Prp_Pos_inform(t.s) || (IsAny(t.s, {"it", "you"}) && IsVerb_ITCART_MD(Pos(v, k + 1))))
            SetPos(v, k, PRPS);
    }
    for (int k = 0; k < n; ++k)
        if (Punct(v, k) == 1) Mark(v, k) = kIP;
    // The rules run k from 3 to n - 4, which is empty below seven words; the retagging and the
    // punctuation breaks above still apply to short sentences.
    if (n < 7) return;
    PreRule1(v);
    PreRule2(v);
    PreRule3(v);
    PreRule4(v);
}

void nVen_IPLong_PostProcess(stTTSVar* v) {
    const int n = Count(v);
    ForEachSegment(v, [&](int start, int i) {
        // Runs of eleven words or fewer are left alone: start 0 with i 10 is skipped, with i 11 it
        // is worked on.
        if (i - start <= 10) return;
        int last = start;
        bool verbSeen = false;
        for (int x = start; x < i; ++x) {
            const int pos = Pos(v, x), next = Pos(v, x + 1);
            if (IsVerb_ITCART_MD(pos)) verbSeen = true;
            if (pos == IN || pos == OF) {
                // After a preposition a noun and verb pair may be split again, even though a verb
                // came earlier in the run.
                verbSeen = false;
                continue;
            }
            if (verbSeen || !IsNoun(pos) || !(IsVerb_ITCART_MD(next) || next == VBG)) continue;
            // "... the man is ...": a noun tagged as a verb before "is" belongs to the subject.
            const int t = x + 2 < n && ChechErr_NN_ToVerb(Text(v, x + 2).s) ? x + 1 : x;
            PlaceIntonationBreak(v, t, last + 4 < t && t + 5 < i && !Joined(v, t), 6, &last);
        }
    });
}

void nVen_Limit_WordNumLength_IPS_Process(stTTSVar* v) {
    const int n = Count(v);
    int last = 0;
    for (int x = 0; x <= n - 2; ++x) {
        const char mark = MarkOf(v, x);
        if (mark == kIP) {
            // A weak break one or two words before a full one is dropped. Its pending code
            // remains, so it can still return as a minor break.
            if (MarkOf(v, last) == kWeakIP && x - last <= 2) Mark(v, last) = kPlain;
            last = x;
        } else if (mark == kWeakIP) {
            const char before = MarkOf(v, last);
            const bool nearEnd = (n - 1) - x <= 3;
            if (before == kIP || before == kWeakIP) {
                // A weak break too close to the one before, or with three words or fewer after it,
                // is taken back. Weak marks on 5, 7 and 9 of a long sentence leave 5 and 9.
                if (x - last <= 3 || nearEnd) Mark(v, x) = kPlain;
            } else if (last == 0) {
                if (x <= 2 || nearEnd) Mark(v, x) = kPlain;
            }
            last = x;
        }
    }
}

void nVen_IPshort_PostProcess(stTTSVar* v) {
    // The runs are found anew for each pass, so a break placed by one pass shortens the runs that
    // the next one sees.
    for (int pass = 1; pass <= 4; ++pass) {
        ForEachSegment(v, [&](int start, int i) {
            if (i - start <= 6) return;
            int last = start;
            auto place = [&](int x) {
                // With start 0 and i 10, x of 3 is marked, as 6 < 10; x of 7 is too near the end,
                // as 10 < 10 fails, and only leaves request 8.
                if (last + 2 < x && x + 3 < i) {
                    Mark(v, x) = kWeakIP;
                    last = x;
                } else {
                    IP2_Order_Num[x] = 8;
                }
            };
            for (int x = start; x < i; ++x) {
                const int pos = Pos(v, x), next = Pos(v, x + 1);
                // Pass 2 looks for the end of the subject, so it gives up the run at the first
                // verb.
                if (pass == 2 && IsVerb_ITCART_MD(pos)) break;
                bool wanted = false;
                switch (pass) {
                case 1: wanted = x <= i - 2 && Cond_CC_CS(next) && !Cond_CC_CS(pos); break;
                case 2: wanted = IsNoun(pos) && (IsVerb_ITCART_MD(next) || next == VBG); break;
                case 3: wanted = IsNoun(pos) && next == IN; break;
                default: wanted = (IsNoun(pos) || WordIs(v, x, "than")) && next == PRPS; break;
                }
                if (wanted && !Joined(v, x)) place(x);
            }
        });
    }
}

void nVen_Limit_WordNumLength_AP_Process(stTTSVar* v) {
    const int n = Count(v);
    if (n <= 0) return;
    IP2_Order_Num[0] = 0;
    IP2_Order_Num[n - 1] = 0;
    if (n <= 2) return;
    for (int x = 1; x <= n - 2; ++x)
        if (IP2_Order_Num[x] && (MarkOf(v, x) == kWeakIP || MarkOf(v, x) == kIP)) IP2_Order_Num[x] = 0;
    // Of neighbouring requests the last one is kept: codes on 4, 5 and 6 leave 6, because x + 1 is
    // still untouched when x is tested.
    for (int x = 1; x <= n - 2; ++x)
        if (IP2_Order_Num[x] && IP2_Order_Num[x + 1]) IP2_Order_Num[x] = 0;
    for (int x = 1; x <= n - 2; ++x)
        if (IP2_Order_Num[x] && PlainOrJoined(MarkOf(v, x - 1)) && PlainOrJoined(MarkOf(v, x + 1)))
            Mark(v, x) = kMinor;
}

void PostEstiMate_AP_Word_Short(stTTSVar* v) {
    for (int pass = 1; pass <= 3; ++pass) {
        ForEachSegment(v, [&](int start, int i) {
            if (i - start <= 4) return;
            auto insert = [&](int x) {
                if (Limited_Position(start, i, v, x) && YES_BOUNDARY_CHECK(v, x)) Mark(v, x) = kMinor;
            };
            if (pass == 1) {
                for (int x = start; x < i; ++x) {
                    const int next = Pos(v, x + 1);
                    if (IsNoun(Pos(v, x)) && !IsNoun(next) && next != CD) insert(x);
                }
            } else if (pass == 2) {
                for (int k = start + 1; k <= i; ++k) {
                    if (!IsVerb_ITCART_MD(Pos(v, k - 1)) && Pos(v, k) == IN && !WordIs(v, k, "than") && !Joined(v, k - 1))
                        insert(k - 1);
                    if (Compare_THAN_Cond(v, k)) insert(k);
                }
            } else {
                for (int k = start; k < i;) {
                    const int pos = Pos(v, k), prev = Pos(v, k - 1), next = Pos(v, k + 1);
                    if (Cond_CC_CS(pos) && !WordIs(v, k, "that") && !Cond_CC_CS(prev) && !Joined(v, k - 1)) {
                        insert(k - 1);
                    } else if (WordIs(v, k, "that") && k > 1 && pos == CS && IsVerb(prev) && !Joined(v, k)) {
                        insert(k);
                    } else if (pos == PRP_S) {
                        insert(k - 1);
                        // The phrase of a possessive is taken to end at its first noun: "lost his
                        // old coat" asks for a break before "his" and one after "coat".
                        for (int m = k + 1; m < i; ++m)
                            if (IsNoun(Pos(v, m))) {
                                insert(m);
                                break;
                            }
                    } else if (Check_negative_Codition(v, k) && !Joined(v, k - 1)) {
                        insert(k - 1);
                    } else if (Objective_Pronoun_Form(v, k) && !Joined(v, k)) {
                        insert(k);
                    } else if (pos == DT || pos == IN || pos == JJ) {
                        if (IsNoun(next) && k + 1 < i) {
                            int e = k + 1;
                            while (e + 1 < i && IsNoun(Pos(v, e + 1))) ++e;
                            insert(e);
                        }
                    } else if (pos == TO && next == VB) {
                        insert(k + 1);
                    } else if (IsNoun(pos)) {
                        // A long compound of nouns is cut every second word.
                        int e = k;
                        while (e + 1 <= i && IsNoun(Pos(v, e + 1))) ++e;
                        const int length = e - k + 1;
                        // With k 2, five nouns ask for breaks after words 6, 3 and 5, and four
                        // nouns after 3 and 5; both cases resume at word 6. Shorter compounds are
                        // not cut here.
                        if (length >= 4) {
                            if (length % 2) insert(e);
                            for (int j = 0; j < length / 2; ++j) insert(k + 1 + 2 * j);
                            k += 2 * (length / 2);
                            continue;
                        }
                    } else if (pos == VBG) {
                        insert(k);
                    }
                    ++k;
                }
            }
        });
    }
}

void Processing_Expansion_NUM_URL_EMAIL(stTTSVar* v) {
    const int n = Count(v);
    auto number = [&](int k) { return Inside(v, k) && (v->astWord[k].cClass == 1 || v->astWord[k].cClass == 3); };
    for (int i = 0; i < n;) {
        if (i + 1 < n && !number(i + 1) && Punct(v, i) == 5) {
            Mark(v, i) = WordIs(v, i + 1, "at") ? kMinor : kWeakIP;
            ++i;
            continue;
        }
        if (!number(i) || i + 1 >= n) {
            ++i;
            continue;
        }
        int end = i;
        while (end + 1 < n && number(end + 1)) ++end;
        // If the run reaches the last word, e steps back to the last inner boundary. With n 10 and
        // a run from 6 to 9, e is 8 and the loop goes on at 9, where it ends.
        const int e = end == n - 1 ? end - 1 : end;
        if (end - i + 1 > 2) {
            for (int x = i; x <= end; ++x)
                if (Punct(v, x) == 5 && MarkOf(v, e - 1) == kPlain && MarkOf(v, x) == kPlain) Mark(v, x) = kMinor;
            if (i >= 3 && MarkOf(v, e - 1) == kPlain) {
                bool strong = false;
                // Looks back three words at most and not at word 0: a run starting at 6 checks 3,
                // 4 and 5. A full or final break there keeps the minor one away.
                for (int x = i - 3 < 1 ? 1 : i - 3; x <= i - 1; ++x)
                    strong |= MarkOf(v, x) == kFinal || MarkOf(v, x) == kIP;
                if (!strong) Mark(v, i - 1) = kMinor;
            }
        }
        i = e + 1;
    }
    for (int k = 1; k < n; ++k) {
        const stTTSWord& w = v->astWord[k];
        const Text t(v, k);
        // A spelled word of three or more characters is set off by a minor break, "U.S." excepted.
        // The prediction calls this before joined marks turn plain, so a joined boundary is not
        // cut.
        if (w.cPronSource == 1 && std::strcmp(t.s, "U.S.") != 0 && std::strlen(t.s) >= 3 && MarkOf(v, k - 1) == kPlain)
            Mark(v, k - 1) = kMinor;
    }
}

}  // extern "C"

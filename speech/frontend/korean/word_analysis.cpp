// Word analysis: every dictionary morpheme of every admissible letter span of one word,
// found from the word's end towards its start, and kept in the morpheme pool with the
// morphemes that may follow it. A morpheme is usable only when a chain of successors
// reaches the word's end; the irregular rules add restored stems on the way, and
// unknown-word prediction adds guesses when no chain covers the word.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "korean_morph.h"

namespace {

constexpr int kPoolStep = 50;
constexpr int kSegmentText = 62;

bool IsIn(const char* set, char c) { return c && std::strchr(set, c); }

stKorWSM* Top(stKorMA* ma) { return ma->nWSMTop >= 0 ? &ma->astWSM[ma->nWSMTop] : nullptr; }

// Letter record whose start (or end) is the position, searched downwards from the
// marker's highest record so that restored letters win over the real ones they cover.
int LetterStarting(int position, const stKorWSM* w, const stKorMA* ma) {
    for (int i = w->nHigh; i >= 0; --i)
        if (ma->astLetter[i].nStart == position) return i;
    return -1;
}
int LetterEnding(int position, const stKorWSM* w, const stKorMA* ma) {
    for (int i = w->nHigh; i >= 0; --i)
        if (ma->astLetter[i].nEnd == position) return i;
    return -1;
}

bool PoolStartsReachingEnd(int position, const stKorMA* ma) {
    for (int i = ma->morPtr; i >= 0; --i)
        if (ma->astMorph[i].nStart == position && ma->astMorph[i].nReach == ma->usPosLen) return true;
    return false;
}

bool ValidTag(char tag) { return static_cast<unsigned char>(tag) >= '0' && static_cast<unsigned char>(tag) < '0' + KOR_TAGS; }

// One piece of a pre-analysis: letters, tag code and separator.
struct Segment {
    char tag;
    char separator;
    char letters[kSegmentText];
};

// The pieces after the two marks; false when a piece is malformed.
int DecodePreMor(const char* entry, Segment* out, int capacity) {
    int count = 0;
    const char* piece = entry + 3;
    for (const char* p = piece; *p; ++p) {
        if (*p != '+' && *p != '$' && *p != '*') continue;
        int len = static_cast<int>(p - piece);
        if (len < 2 || len - 1 >= kSegmentText || count == capacity) return -1;
        Segment& s = out[count++];
        s.tag = piece[len - 1];
        s.separator = *p;
        std::memcpy(s.letters, piece, len - 1);
        s.letters[len - 1] = '\0';
        if (!ValidTag(s.tag)) return -1;
        piece = p + 1;
    }
    return count;
}

// Emission score of a segment: its letters' first 'T' entry of the segment's tag.
int GetPreProbs(const Segment& s) {
    char entries[KOR_MAX_ENTRIES][KOR_ENTRY_SIZE];
    int scores[KOR_MAX_ENTRIES], count = 0;
    RealLookupDict(s.letters, entries, scores, &count);
    for (int i = 0; i < count; ++i)
        if (entries[i][0] == 'T' && entries[i][1] == s.tag) return scores[i];
    return 0;
}

int SlotOf(const char* letters) {
    int slot = getphash(letters);
    return slot >= 0 && slot < KOR_DICT_SLOTS ? slot : KOR_DICT_SLOTS;
}

void PushPreAnalysis(const char* entry, stKorMA* ma) {
    const stKorWSM* w = Top(ma);
    Segment segments[KOR_ENTRY_SIZE / 2];
    int n = DecodePreMor(entry, segments, KOR_ENTRY_SIZE / 2);
    if (n <= 0) return;
    bool atStart = w->nBegin == 0, atEnd = w->nEnd == ma->usPosLen;
    if (entry[1] != (atStart ? '$' : '+') || entry[2] != (atEnd ? '$' : '+')) return;
    int16_t successors[KOR_MA_LINKS];
    int reach = -1;
    ConTest(ma->morPtr, &reach, successors, w->nEnd, segments[n - 1].tag, ma);
    for (int i = n - 1; i >= 0; --i) {
        stKorMorph m = kor::MakeMor(static_cast<int16_t>(i), segments[i].separator == '*' ? 'o' : 'x',
                                    i == 0 ? w->nBegin : -1, i == n - 1 ? w->nEnd : -1, reach, successors,
                                    segments[i].letters, GetPreProbs(segments[i]), segments[i].tag, '0',
                                    SlotOf(segments[i].letters));
        int index = MorPush(&m, ma);
        if (index < 0) return;
        successors[0] = static_cast<int16_t>(index);
        successors[1] = -1;
    }
}

}  // namespace

namespace kor {

stKorMorph MakeMor(int16_t search, char kind, int start, int end, int reach, const int16_t* successors,
                   const char* text, int32_t score, char tag, char subclass, int32_t slot) {
    stKorMorph m{};
    m.nSearch = search;
    m.cKind = kind;
    m.nStart = static_cast<int16_t>(start);
    m.nEnd = static_cast<int16_t>(end);
    m.nReach = static_cast<int16_t>(reach);
    int n = 0;
    for (; successors && successors[n] >= 0 && n < KOR_MA_LINKS - 1; ++n) m.anSucc[n] = successors[n];
    m.anSucc[n] = -1;
    std::snprintf(m.szText, sizeof m.szText, "%s", text);
    m.nScore = score;
    m.cTag = tag;
    m.cSub = subclass;
    m.nSlot = slot;
    return m;
}

stKorMorph MakeEndMor(int position, const int16_t* successors, int reach, char tag) {
    return MakeMor(-1, 'x', position, position, reach, successors, "", 32768, tag, '0', KOR_DICT_SLOTS);
}

void LookupSpan(stKorMA* ma, bool (*accept)(const char* entry, char cls, char subclass), char cls,
                char subclass) {
    char key[KOR_MA_MORPH_TEXT];
    MakeWord(key, ma);
    if (!key[0]) return;
    char entries[KOR_MAX_ENTRIES][KOR_ENTRY_SIZE];
    int scores[KOR_MAX_ENTRIES], count = 0;
    int slot = RealLookupDict(key, entries, scores, &count);
    if (!accept) {
        PutEntry(key, entries, scores, count, slot, ma);
        return;
    }
    for (int i = 0; i < count; ++i)
        if (accept(entries[i], cls, subclass)) PutEntry(key, entries + i, scores + i, 1, slot, ma);
}

int NextEnd(int position, const stKorMA* ma) {
    const stKorWSM* w = &ma->astWSM[ma->nWSMTop];
    for (int p = position;;) {
        int i = LetterStarting(p, w, ma);
        if (i < 0 || ma->astLetter[i].nEnd <= p) return -1;
        p = ma->astLetter[i].nEnd;
        if (p > w->nRightLimit) return -1;
        if (ma->astLetter[i].cMayEnd == 'o' && (p == ma->usPosLen || PoolStartsReachingEnd(p, ma))) return p;
    }
}

int PreviousBegin(int position, const stKorMA* ma) {
    const stKorWSM* w = &ma->astWSM[ma->nWSMTop];
    for (int p = position;;) {
        int i = LetterEnding(p, w, ma);
        if (i < 0 || ma->astLetter[i].nStart >= p) return -1;
        p = ma->astLetter[i].nStart;
        if (p < w->nLeftLimit) return -1;
        if (ma->astLetter[i].cMayStart == 'o') return p;
    }
}

}  // namespace kor

extern "C" {

void GetSE(char letter, char* mayStart, char* mayEnd) {
    if (IsIn(Is_cho, letter) || IsIn(Is_half, letter)) {
        *mayStart = 'o';
        *mayEnd = 'x';
    } else if (IsIn(Is_head, letter)) {
        *mayStart = *mayEnd = 'o';
    } else if (IsIn(Is_jong, letter)) {
        *mayStart = 'x';
        *mayEnd = 'o';
    } else {
        *mayStart = *mayEnd = 'o';
    }
}

int MakeWP(const char* letters, int count, const char* mayStart, const char* mayEnd, stKorMA* ma) {
    if (count < 0 || count > KOR_MA_LETTERS) return 0;
    for (int i = 0; i < count; ++i) {
        stKorLetter& l = ma->astLetter[i];
        l.nStart = static_cast<int16_t>(6 * i);
        l.nEnd = static_cast<int16_t>(6 * i + 6);
        l.cMayStart = mayStart[i];
        l.cMayEnd = mayEnd[i];
        l.cLetter = letters[i];
    }
    return 1;
}

int WSMPush(const stKorWSM* marker, stKorMA* ma) {
    if (ma->nWSMTop >= KOR_MA_WSM - 1) return 0;
    ma->astWSM[++ma->nWSMTop] = *marker;
    return 1;
}

int WSMPop(stKorMA* ma) {
    if (ma->nWSMTop >= 0) --ma->nWSMTop;
    return ma->nWSMTop;
}

int MorPush(const stKorMorph* morph, stKorMA* ma) {
    return kor::PushMorph(morph, ma, false);
}

void MakeWord(char* out, stKorMA* ma) {
    out[0] = '\0';
    const stKorWSM* w = Top(ma);
    if (!w) return;
    int n = 0;
    for (int p = w->nBegin; p < w->nEnd && n < KOR_MA_SPAN_LETTERS;) {
        int i = LetterStarting(p, w, ma);
        if (i < 0 || ma->astLetter[i].nEnd <= p) break;
        out[n++] = ma->astLetter[i].cLetter;
        p = ma->astLetter[i].nEnd;
    }
    out[n] = '\0';
}

int GetNextWordPos(char direction, stKorMA* ma) {
    stKorWSM* w = Top(ma);
    if (!w || (w->nBegin == w->nLeftLimit && w->nEnd == w->nRightLimit)) return 0;
    if (direction == 'L') {
        int b = kor::PreviousBegin(w->nBegin, ma);
        w->nBegin = static_cast<int16_t>(b < 0 ? w->nLeftLimit : b);
        return 1;
    }
    int e = kor::NextEnd(w->nEnd, ma);
    if (e >= 0) {
        w->nEnd = static_cast<int16_t>(e);
        return 1;
    }
    if (direction == 'R') return 0;
    // The end is done: the begin moves to the previous admissible start that has an end.
    for (int b = w->nBegin; (b = kor::PreviousBegin(b, ma)) >= 0;) {
        e = kor::NextEnd(b, ma);
        if (e < 0) continue;
        w->nBegin = static_cast<int16_t>(b);
        w->nEnd = static_cast<int16_t>(e);
        return 1;
    }
    return 0;
}

int ConTest(int top, int* reach, int16_t* successors, int position, char tag, stKorMA* ma) {
    int n = 0;
    *reach = -1;
    successors[0] = -1;
    if (!ValidTag(tag)) return 0;
    const char* row = tranTable[tag - '0'];
    // An "int" morpheme only joins after a final consonant: the span's last letter.
    bool afterFinal = false;
    if (const stKorWSM* w = Top(ma)) {
        int last = LetterEnding(position, w, ma);
        afterFinal = last >= 0 && IsIn(Is_jong, ma->astLetter[last].cLetter);
    }
    auto take = [&](int index) {
        if (n >= KOR_MA_LINKS - 1) return;
        successors[n++] = static_cast<int16_t>(index);
        successors[n] = -1;
        if (ma->astMorph[index].nReach > *reach) *reach = ma->astMorph[index].nReach;
    };
    for (int i = top < ma->morPtr ? top : ma->morPtr; i >= 0; --i) {
        const stKorMorph& m = ma->astMorph[i];
        if (m.nStart != position || m.nReach == -1 || row[m.cTag - '0'] != '1') continue;
        if (m.cTag != _INT_) {
            take(i);
            continue;
        }
        if (!afterFinal) continue;
        for (int k = 0; k < KOR_MA_LINKS && m.anSucc[k] >= 0; ++k) take(m.anSucc[k]);
    }
    return n;
}

void PutEntry(const char* key, char (*entries)[KOR_ENTRY_SIZE], const int* scores, int count, int slot,
              stKorMA* ma) {
    const stKorWSM* w = Top(ma);
    if (!w) return;
    for (int i = 0; i < count; ++i) {
        const char* e = entries[i];
        switch (e[0]) {
        case 'T': {
            // A tag code outside the tag set would index past the tables: not a morpheme.
            if (!ValidTag(e[1]) || !e[2]) break;
            int16_t successors[KOR_MA_LINKS];
            int reach = -1;
            ConTest(ma->morPtr, &reach, successors, w->nEnd, e[1], ma);
            stKorMorph m = kor::MakeMor(static_cast<int16_t>(ma->nWSMTop), 'x', w->nBegin, w->nEnd, reach,
                                        successors, key, scores[i], e[1], e[2], slot);
            MorPush(&m, ma);
            break;
        }
        case 'R': {
            int len = static_cast<int>(std::strlen(e));
            if (ma->nReadingCnt >= KOR_MA_READINGS - 1 || len < 3) break;
            stKorReading& r = ma->astReading[++ma->nReadingCnt];
            std::snprintf(r.szKey, sizeof r.szKey, "%s", key);
            // 'R', the reading, the final: everything between the first and last character.
            int kept = len - 2 < static_cast<int>(sizeof r.szReading) - 1 ? len - 2 : sizeof r.szReading - 1;
            std::memcpy(r.szReading, e + 1, kept);
            r.szReading[kept] = '\0';
            r.cFinal = e[len - 1];
            break;
        }
        case 'P':
            PushPreAnalysis(e, ma);
            break;
        case 'F':
            // Replaces what was found for the spans after this one's begin.
            while (ma->morPtr > 0 && !(ma->astMorph[ma->morPtr].nStart == w->nEnd &&
                                       ma->astMorph[ma->morPtr].nReach != -1))
                --ma->morPtr;
            PushPreAnalysis(e, ma);
            return;
        default:
            break;
        }
    }
}

int MorphAn(stKorMA* ma) {
    int end = ma->usPosLen;
    int begin = 0;
    for (int i = ma->kimmolen - 1; i >= 0; --i)
        if (ma->astLetter[i].cMayStart == 'o') {
            begin = ma->astLetter[i].nStart;
            break;
        }
    stKorWSM marker{static_cast<int16_t>(begin), static_cast<int16_t>(end),
                    static_cast<int16_t>(ma->kimmolen - 1), 0, 0, static_cast<int16_t>(end), 'R'};
    WSMPush(&marker, ma);
    stKorMorph fin = kor::MakeEndMor(end, nullptr, end, _FINAL_);
    MorPush(&fin, ma);
    do {
        kor::LookupSpan(ma, nullptr, 0, 0);
        const stKorWSM* w = Top(ma);
        if (w->nEnd != end) continue;
        int a = LetterStarting(w->nBegin, w, ma);
        if (a < 0) continue;
        for (int j = 0; j < KOR_IRR_RULES; ++j)
            if (ma->astLetter[a].acIrr[j] == 'o') irr_func[j](a, ma);
    } while (GetNextWordPos('G', ma));

    int16_t successors[KOR_MA_LINKS];
    int reach = -1;
    ConTest(ma->morPtr, &reach, successors, 0, _INITI_, ma);
    stKorMorph start = kor::MakeEndMor(0, successors, reach, _INITI_);
    kor::PushMorph(&start, ma, true);
    if (reach == end) return 1;
    PredictUnknown(ma);
    return 0;
}

int PreMorphAn(const char* letters, stKorMA* ma) {
    ma->morPtr = -1;
    ma->nWSMTop = -1;
    ma->sizeOfMorphPool = kPoolStep;
    int length = static_cast<int>(std::strlen(letters));
    ma->kimmolen = length;
    if (length > 200) std::printf("ERROR: (macptr->kimmolen + __WSPARE__) > 300 ");
    // The letter records and the span text bound the word: a longer one is not analysed,
    // so nothing is written past them and no span is looked up cut short.
    if (length > KOR_MA_SPAN_LETTERS) {
        ma->kimmolen = 0;
        ma->usPosLen = 0;
        return 0;
    }
    ma->usPosLen = static_cast<uint16_t>(6 * length);
    char mayStart[KOR_MA_SPAN_LETTERS], mayEnd[KOR_MA_SPAN_LETTERS];
    for (int i = 0; i < length; ++i) GetSE(letters[i], &mayStart[i], &mayEnd[i]);
    MakeWP(letters, length, mayStart, mayEnd, ma);
    GetIrr(ma);
    return MorphAn(ma);
}

int CatCheck(char tag, char cls) {
    unsigned char t = static_cast<unsigned char>(tag);
    bool predicate = (t >= static_cast<unsigned char>(_VB_) && t <= static_cast<unsigned char>(_VX_)) ||
                     tag == _XV_ || tag == _XJ_;
    switch (cls) {
    case 'e':
        return t >= static_cast<unsigned char>(_EC_) && t <= static_cast<unsigned char>(_EF_);
    case 'p':
        return predicate;
    case 'd':
        return predicate || tag == _PP_ || tag == _EP_;
    default:
        return 0;
    }
}

}  // extern "C"

namespace kor {

int PushMorph(const stKorMorph* morph, stKorMA* ma, bool wordStart) {
    if (ma->morPtr >= ma->sizeOfMorphPool - 1) ma->sizeOfMorphPool += kPoolStep;
    // The last record stays free for the word-start morpheme, which the lattice needs.
    int records = wordStart ? KOR_MA_POOL : KOR_MA_POOL - 1;
    if (ma->morPtr + 1 >= records) {
        std::printf("ERROR: macptr->sizeOfMorphPool > 500  ");
        return -1;
    }
    ma->astMorph[++ma->morPtr] = *morph;
    return ma->morPtr;
}

}  // namespace kor

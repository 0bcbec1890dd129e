// Unknown words: when no chain of dictionary morphemes covers a word, the letters in
// front of each known morpheme that reaches the word's end are guessed as a stem of an
// open class, filtered by the stem's last syllable; failing that the whole word is one
// open-class stem, and failing that one common noun.
#include <cstring>

#include "korean_morph.h"

namespace {

#include "unknown_syllables.inc"

constexpr int kStemLetters = 58;
constexpr int kClassSuccessors = 39;
constexpr int kAllSuccessors = 119;

bool IsIn(const char* set, char c) { return c && std::strchr(set, c); }

// Each syllable of the list is two bytes and a space.
int IsInTbl(const char* syllable, const char* list) {
    for (const char* p = list; p[0] && p[1]; p += 3)
        if (p[0] == syllable[0] && p[1] == syllable[1]) return 1;
    return 0;
}

const char* const kYongeonParts[3] = {kYongeon1, kYongeon2, kYongeon3};
const char* const kBusaParts[5] = {kBusa1, kBusa2, kBusa3, kBusa4, kBusa5};

bool AtLeast(char tag, char from) { return static_cast<unsigned char>(tag) >= static_cast<unsigned char>(from); }

struct Guess {
    char letters[kStemLetters + 1];
    char last[2];
    int syllables;
};

bool Stem(int length, stKorMA* ma, Guess* g) {
    g->syllables = GetUnknownWord(g->last, g->letters, length, ma);
    return g->syllables > 0;
}

}  // namespace

extern "C" {

int LingFltr(int syllables, const char* last, int cls) {
    if (IsInTbl(last, kNotMorph)) return 0;
    if (syllables < 1) return 0;
    switch (cls) {
    case 4:
    case 5:
        return IsInTbl(last, kYongeonParts[(syllables < 3 ? syllables : 3) - 1]);
    case 6:
    case 7:
    case 8:
        return IsInTbl(last, kBusaParts[(syllables < 5 ? syllables : 5) - 1]);
    case 9:
        return IsInTbl(last, kExcl);
    default:
        return cls >= 0 && cls <= 3;
    }
}

int CheckEndings(const char* tags, int count) {
    for (int i = 0; i < count; ++i)
        if (tags[i] == _EP_ || tags[i] == _PD_ || tags[i] == _PA_ || tags[i] == _PZ_ || AtLeast(tags[i], _XN_))
            return 1;
    return 0;
}

int CheckSuffix(const char* tags, int count) {
    for (int i = 0; i < count; ++i)
        if (AtLeast(tags[i], _XN_)) return 1;
    return 0;
}

int GetUnknownWord(char* lastSyllable, char* letters, int length, stKorMA* ma) {
    int n = length / 6;
    if (n > kStemLetters) n = kStemLetters;
    if (n > ma->kimmolen) n = ma->kimmolen;
    if (n <= 0) return 0;
    for (int i = 0; i < n; ++i) letters[i] = ma->astLetter[i].cLetter;
    letters[n] = '\0';
    char& last = letters[n - 1];
    char next = n < ma->kimmolen ? ma->astLetter[n].cLetter : '\0';
    if (IsIn(Is_cho, last)) return 0;
    // A glide cut off from its vowel reads as the vowel the contraction swallowed.
    if (last == 'w') {
        if (next == 'a') last = 'o';
        else if (next == 'e') last = 'u';
        else return 0;
    } else if (last == 'y') {
        if (next == 'e') last = 'i';
        else return 0;
    }
    char text[2 * kStemLetters + 1];
    if (!kimmo2ks(letters, text)) return 0;
    int bytes = static_cast<int>(std::strlen(text));
    if (bytes < 2 || bytes % 2) return 0;
    lastSyllable[0] = text[bytes - 2];
    lastSyllable[1] = text[bytes - 1];
    return bytes / 2;
}

void PredictUnknown(stKorMA* ma) {
    const int end = ma->usPosLen;
    auto usable = [&](int i) {
        const stKorMorph& m = ma->astMorph[i];
        return m.nReach == end && m.nStart > 0 && m.nStart < end;
    };
    while (ma->morPtr > 0 && !usable(ma->morPtr)) --ma->morPtr;

    char recorded[kAllSuccessors];
    int recordedCount = 0;
    bool pushed = false;
    for (int i = ma->morPtr; i > 0;) {
        if (!usable(i)) {
            --i;
            continue;
        }
        const stKorMorph& m = ma->astMorph[i];
        int groupEnd = i;  // lowest index of the group
        while (groupEnd - 1 > 0) {
            const stKorMorph& g = ma->astMorph[groupEnd - 1];
            if (g.nSearch != m.nSearch || g.cKind != m.cKind || g.nStart != m.nStart || g.nEnd != m.nEnd) break;
            --groupEnd;
        }
        Guess stem;
        int16_t start = m.nStart, reach = m.nReach;
        if (Stem(start, ma, &stem)) {
            bool finalLetter = IsIn(Is_jong, stem.letters[std::strlen(stem.letters) - 1]);
            for (int c = 0; c < KOR_OPEN_CLASSES; ++c) {
                int16_t successors[KOR_MA_LINKS];
                int n = 0;
                if (!LingFltr(stem.syllables, stem.last, c)) continue;
                const char* row = tranTable[openClass[c] - '0'];
                auto take = [&](int index) {
                    if (n >= kClassSuccessors || recordedCount >= kAllSuccessors) return;
                    successors[n++] = static_cast<int16_t>(index);
                    recorded[recordedCount++] = ma->astMorph[index].cTag;
                };
                for (int g = i; g >= groupEnd; --g) {
                    const stKorMorph& gm = ma->astMorph[g];
                    if (row[gm.cTag - '0'] != '1') continue;
                    if (gm.cTag != _INT_) take(g);
                    else if (finalLetter)
                        for (int k = 0; k < KOR_MA_LINKS && gm.anSucc[k] >= 0; ++k) take(gm.anSucc[k]);
                }
                if (n == 0) continue;
                successors[n] = -1;
                stKorMorph guess = kor::MakeMor(static_cast<int16_t>(ma->nWSMTop), 'x', 0, start, reach, successors,
                                                stem.letters, 0, openClass[c], '0', KOR_DICT_SLOTS);
                if (kor::PushMorph(&guess, ma, false) >= 0) pushed = true;
            }
            if (recordedCount > 0 && CheckSuffix(recorded, recordedCount)) break;
        }
        i = groupEnd - 1;
    }

    int16_t toEnd[2] = {0, -1};
    Guess whole;
    if (!CheckEndings(recorded, recordedCount) && Stem(end, ma, &whole)) {
        for (int c = 0; c < KOR_OPEN_CLASSES; ++c) {
            if (tranTable[openClass[c] - '0'][_FINAL_ - '0'] != '1' || !LingFltr(whole.syllables, whole.last, c))
                continue;
            stKorMorph guess = kor::MakeMor(static_cast<int16_t>(ma->nWSMTop), 'x', 0, end, end, toEnd, whole.letters,
                                            0, openClass[c], '0', KOR_DICT_SLOTS);
            if (kor::PushMorph(&guess, ma, false) >= 0) pushed = true;
        }
    }
    if (!pushed) {
        char letters[kStemLetters + 1];
        int n = ma->kimmolen < kStemLetters ? ma->kimmolen : kStemLetters;
        for (int i = 0; i < n; ++i) letters[i] = ma->astLetter[i].cLetter;
        letters[n] = '\0';
        stKorMorph noun = kor::MakeMor(static_cast<int16_t>(ma->nWSMTop), 'x', 0, end, end, toEnd, letters, 0, _NC_,
                                       '0', KOR_DICT_SLOTS);
        kor::PushMorph(&noun, ma, false);
    }
    int16_t successors[KOR_MA_LINKS];
    int reach = -1;
    ConTest(ma->morPtr, &reach, successors, 0, _INITI_, ma);
    stKorMorph start = kor::MakeEndMor(0, successors, reach, _INITI_);
    kor::PushMorph(&start, ma, true);
}

}  // extern "C"

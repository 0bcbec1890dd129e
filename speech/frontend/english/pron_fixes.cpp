// Pronunciations that depend on the neighbouring words, fixed while the best path writes
// the word list: foreign phrases said as a unit, "used to", the present-tense "read" and
// "minute" after a number. Sees the current word and the two before it.
#include <cstring>

#include "english/eng_tagger.h"
#include "english/phone_inventory.h"

namespace nven::eng {

// Turns a space-separated list of phone names into one-byte codes ended by a zero byte. It gives
// false for a name of more than seven characters, a name without a positive code, or a list that
// doesn't fit. In that case out may hold some codes with no terminator, so the caller must reset
// it.
bool PhoneCodes(const char* names, char* out, int cap) {
    int n = 0;
    const char* p = names;
    while (*p != '\0') {
        while (*p == ' ') ++p;
        if (*p == '\0') break;
        char name[8];
        int k = 0;
        while (*p != '\0' && *p != ' ') {
            if (k + 1 >= static_cast<int>(sizeof name)) return false;
            name[k++] = *p++;
        }
        name[k] = '\0';
        int code = PhoneCodeOfName(name);
        // Code 0 is refused because it would read as the terminator, and n + 1 keeps one byte free
        // for the real one.
        if (code <= 0 || n + 1 >= cap) return false;
        out[n++] = static_cast<char>(code);
    }
    out[n] = '\0';
    return true;
}

}  // namespace nven::eng

namespace {

stEngTaggedWord& Entry(int i) { return tSentence->ptWordList->ptWord[i]; }
bool Is(int i, const char* text) { return nven_strcasecmp(Entry(i).szWord, text) == 0; }
void SetPron(int i, const char* names) {
    // A list that can't be converted leaves the entry with an empty pronunciation rather than a
    // partial one.
    if (!nven::eng::PhoneCodes(names, Entry(i).szPron, ENG_PRON_TEXT)) Entry(i).szPron[0] = '\0';
}

// One row matches up to three consecutive words, w0 being the current one. A null pronunciation
// keeps what the word already has. A row may give pron2 only together with w2, since only the w2
// test makes sure that entry i - 2 exists.
struct PhraseFix {
    const char* w2;  // null: any
    const char* w1;
    const char* w0[2];
    const char* pron2;
    const char* pron1;
    const char* pron0;
};

const PhraseFix kPhrases[] = {
    {nullptr, "bon", {"voyage"}, nullptr, nullptr, "V OY0 AA1 ZH"},
    {nullptr, "de", {"grace"}, nullptr, nullptr, "G R AA1 S"},
    {nullptr, "de", {"facto"}, nullptr, "D IY0", nullptr},
    {nullptr, "de", {"jure"}, nullptr, "D IY0", "JH UH1 R IY0"},
    {nullptr, "eminence", {"grise"}, nullptr, "EY2 M IH0 N AA1 N S", "G R IY1 Z"},
    {nullptr, "enfant", {"terrible"}, nullptr, "AA2 NG F AA1 G", "T EH0 R IY1 B AH0 L"},
    {nullptr, "en", {"masse", "route"}, nullptr, "AA1 NG", nullptr},
    {nullptr, "cum", {"laude"}, nullptr, "K UH1 M", nullptr},
    {"que", "sera", {"sera"}, "K EY1", "S ER0 AA1", "S ER0 AA1"},
    {"tete", "a", {"tete"}, "T EY1 T", nullptr, "T EY1 T"},
    {"vis", "a", {"vis"}, "V IY2 Z", "AH0", "V IY1"},
};

}  // namespace

// Runs when word i is written and may also rewrite the one or two entries before it, because
// "used" or "vis" can only be settled once the following words are known.
extern "C" int nVen_PronPostprocess(int i, int count) {
    if (i < 0 || i > count || i >= ENG_MAX_WORD_ENTRIES) return 0;
    if (Entry(i).nSpellOut == 1 && Entry(i).szPron[0] == '\0') return 0;
    if (i >= 1) {
        if (Is(i, "to")) {
            if (Is(i - 1, "used")) SetPron(i - 1, "Y UW1 S T");
            else if (Is(i - 1, "unused")) SetPron(i - 1, "AH2 N Y UW1 S T");
        }
        for (const PhraseFix& f : kPhrases) {
            if (f.w2 != nullptr && (i < 2 || !Is(i - 2, f.w2))) continue;
            if (!Is(i - 1, f.w1)) continue;
            if (!Is(i, f.w0[0]) && (f.w0[1] == nullptr || !Is(i, f.w0[1]))) continue;
            if (f.pron2) SetPron(i - 2, f.pron2);
            if (f.pron1) SetPron(i - 1, f.pron1);
            if (f.pron0) SetPron(i, f.pron0);
            // The first matching row wins, so the order of the table matters if rows ever overlap.
            break;
        }
    }
    if (Is(i, "read")) {
        static const char* const kKeep[] = {"be", "am", "are", "is", "was", "were", "have", "has", "had"};
        bool keep = false;
        // After a form of "be" or "have" the word keeps the pronunciation it came with; elsewhere,
        // also at the start of the list, it gets the present-tense vowel.
        for (const char* k : kKeep) keep |= i > 0 && Is(i - 1, k);
        if (!keep) SetPron(i, "R IY1 D");
    }
    if (i >= 1 && Is(i, "minute") && Entry(i - 1).cTag == TAG_CD) SetPron(i, "M IH1 N IH0 T");
    return 1;
}

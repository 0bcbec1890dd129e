// Slots of words the lexicon knows only through a base form: each of the base's tags maps
// to the tag the derived word takes, and each base pronunciation gets the phones of the
// suffix or prefix. Fed by the word analysis (base entry in szTagSets, base text in
// szBaseWord); feeds the lattice like the plain slot filling.
#include <cstring>
#include <initializer_list>

#include "english/eng_tagger.h"
#include "english/phone_inventory.h"

namespace nven::eng {
namespace {

enum Type { kPlural = 1, kAdverb = 2, kContraction = 3, kRepeat = 5, kPast = 6, kGerund = 7, kAgent = 8, kMent = 9 };

// The class of a base tag, or -1 for a tag that derives nothing.
int ClassOf(int tag) {
    switch (tag) {
    case TAG_JJ:
    case TAG_JJS: return TAG_RB;
    case TAG_NN: return TAG_NNS;
    case TAG_NNP: return TAG_NNPS;
    case TAG_VB: return TAG_VB;
    case TAG_VBP: return TAG_VBZ;
    default: return -1;
    }
}

bool PreviousIsDeterminer() {
    return nTagProcIdx > 0 && tSentence->ptToken[nTagProcIdx - 1].pcTag[0] == TAG_DT;
}

int DerivedTag(int type, int cls) {
    switch (type) {
    case kPlural:
        if (cls == TAG_VB || cls == TAG_VBZ) return PreviousIsDeterminer() ? TAG_NNS : TAG_VBZ;
        return cls == TAG_RB ? TAG_NNS : cls;
    case kAdverb: return cls == TAG_RB || cls == TAG_VB ? TAG_RB : cls;
    case kPast: return TAG_VBN;
    case kGerund: return TAG_VBG;
    case kAgent:
    case kMent: return TAG_NN;
    default: return cls;  // contractions and re-
    }
}

int Code(const char* name) { return PhoneCodeOfName(name); }
bool Is(int code, const char* name) { return code > 0 && code == Code(name); }
bool IsAny(int code, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (Is(code, n)) return true;
    return false;
}
bool Voiced(int code) { return pcPhoneVoicedEng != nullptr && code > 0 && code < 100 && pcPhoneVoicedEng[code] == 1; }

struct DerivedRules : SlotRules {
    int type;
    bool uk;
    DerivedRules(int t, bool u) : type(t), uk(u) { usePronunciations = t != kContraction; }

    int CandidateTag(int b) const override {
        int cls = ClassOf((b & 0x3F) - 1);
        return cls < 0 ? -1 : DerivedTag(type, cls);
    }
    bool ServesFirst(int u, int tag, bool) const override {
        int base = u - 1;
        switch (tag) {
        case TAG_RB: return base == TAG_JJ;
        case TAG_NNPS: return base == TAG_NNP;
        case TAG_NNS: return base == TAG_NN;
        case TAG_VBZ: return base == TAG_VB;
        case TAG_VBN:
        case TAG_VBG: return uk && base == TAG_VB;
        case TAG_NN: return uk && (base == TAG_VB || base == TAG_NN);
        default: return false;
        }
    }

    // The ending's phone names for a base ending in x; dropR when a final R goes first.
    const char* Ending(int x, bool* dropR) const {
        *dropR = false;
        size_t baseLen = strnlen(szBaseWord, sizeof szBaseWord);
        bool baseEndsInE = baseLen > 0 && szBaseWord[baseLen - 1] == 'e';
        bool r = Is(x, "R");
        switch (type) {
        case kPlural:
            if (!uk) {
                if (IsAny(x, {"JH", "S", "Z"}) && baseEndsInE) return "IH0 Z";
                return IsAny(x, {"F", "K", "P", "T", "S"}) ? "S" : "Z";
            }
            if (IsAny(x, {"CH", "JH", "S", "SH", "Z", "ZH"})) return "IH0 Z";
            if (IsAny(x, {"F", "K", "P", "T"})) return "S";
            *dropR = r;
            return "Z";
        case kAdverb:
            if (Is(x, "L")) return "IY0";
            *dropR = uk && r;
            return "L IY0";
        case kPast:
            if (IsAny(x, {"D", "T"})) return "IH0 D";
            if (uk && r) {
                *dropR = true;
                return "D";
            }
            if (Voiced(x) || (uk && IsAny(x, {"JH", "Z"}))) return "D";
            return "T";
        case kGerund: return "IH0 NG";
        case kAgent: return "AH0 R";
        case kMent: return "M AH0 N T";
        default: return "";
        }
    }

    // A result longer than a candidate holds is left empty: letter-to-sound reads the word.
    bool Pronounce(const char* pron, int n, char* out) const override {
        if (n <= 0) return false;  // nothing to derive from
        char front[4] = "", back[8] = "";
        bool dropR = false;
        if (type == kRepeat ? !PhoneCodes("R IH0", front, sizeof front)
                            : !PhoneCodes(Ending(static_cast<unsigned char>(pron[n - 1]), &dropR), back, sizeof back))
            return false;
        int keep = dropR ? n - 1 : n;
        int f = static_cast<int>(std::strlen(front)), e = static_cast<int>(std::strlen(back));
        if (f + keep + e > ENG_PRON_CODES) return false;
        std::memcpy(out, front, static_cast<size_t>(f));
        std::memcpy(out + f, pron, static_cast<size_t>(keep));
        std::memcpy(out + f + keep, back, static_cast<size_t>(e));
        out[f + keep + e] = '\0';
        return true;
    }
};

}  // namespace
}  // namespace nven::eng

extern "C" {

void nVen_InsertBaseWordNode(int slot, int unknown, int type) {
    nven::eng::FillSlot(slot, unknown, nven::eng::DerivedRules(type, false));
}

void nVen_InsertBaseWordNode_UK(int slot, int unknown, int type) {
    nven::eng::FillSlot(slot, unknown, nven::eng::DerivedRules(type, true));
}

}  // extern "C"

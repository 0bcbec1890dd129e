// Unknown-word rules: five judgements of one morpheme of the last analysis by its tag,
// its text and its neighbours. The analyser keeps morphemes in Johab, so the Hangul
// literals (written here in CP949) are compared in their Johab form; a neighbour past
// either end of the word is absent: no tag and no text.
#include <dialogue/ko_pos.h>

#include <speech/frontend_korean.h>

#include <cstring>
#include <initializer_list>
#include <map>
#include <string>

namespace {

// The Johab form of a CP949 literal; single jamo and bytes that are no KS syllable
// stay as they are.
const char* J(const char* ks_text) {
    static std::map<const char*, std::string> cache;
    auto it = cache.find(ks_text);
    if (it != cache.end()) return it->second.c_str();
    std::string out;
    for (size_t i = 0; ks_text[i];) {
        const unsigned char lead = static_cast<unsigned char>(ks_text[i]);
        if (lead >= 0xB0 && lead <= 0xC8 && ks_text[i + 1]) {
            const int code = Ksc2Combi_tts(lead << 8 | static_cast<unsigned char>(ks_text[i + 1]));
            if (code) {
                out += static_cast<char>(code >> 8);
                out += static_cast<char>(code & 0xFF);
                i += 2;
                continue;
            }
        }
        out += ks_text[i++];
    }
    return cache.emplace(ks_text, out).first->second.c_str();
}

const char kNieun[] = "\xA4\xA4", kRieul[] = "\xA4\xA9", kMieum[] = "\xA4\xB1", kBieup[] = "\xA4\xB2";
const char kNoSyllable[] = "\xC7\xCF";  // compared as the bytes themselves

// The morphemes of word w around m.
struct Word {
    const KoWordResult* word = nullptr;
    int m = 0;

    const char* T(int k) const {
        if (!word || k < 0 || k >= word->morph_count || k >= KO_MORPHS_MAX) return "";
        return word->tags[k];
    }
    const char* X(int k) const {
        if (!word || k < 0 || k >= word->morph_count || k >= KO_MORPHS_MAX) return "";
        return word->texts[k];
    }
    bool TagIs(int k, const char* tag) const { return strcmp(T(k), tag) == 0; }
    bool TagBegins(int k, char c) const { return T(k)[0] == c; }
    bool JE(int k) const { return TagBegins(k, 'J') || TagBegins(k, 'E'); }
    template <typename Test>
    static bool Any(std::initializer_list<const char*> list, Test test) {
        for (const char* l : list)
            if (test(l)) return true;
        return false;
    }
    bool TagIn(int k, std::initializer_list<const char*> tags) const {
        return Any(tags, [&](const char* t) { return TagIs(k, t); });
    }
    static const char* Lit(const char* ks) {
        return ks == kNieun || ks == kRieul || ks == kMieum || ks == kBieup || ks == kNoSyllable ? ks : J(ks);
    }
    bool Is(int k, const char* ks) const { return strcmp(X(k), Lit(ks)) == 0; }
    bool IsAny(int k, std::initializer_list<const char*> list) const {
        return Any(list, [&](const char* l) { return Is(k, l); });
    }
    bool Begins(int k, const char* ks) const {
        const char* x = X(k);
        return strlen(x) >= 2 && strncmp(x, Lit(ks), 2) == 0;
    }
    bool BeginsAny(int k, std::initializer_list<const char*> list) const {
        return Any(list, [&](const char* l) { return Begins(k, l); });
    }
    bool Ends(int k, const char* ks) const {
        const char* x = X(k);
        const size_t n = strlen(x);
        return n >= 2 && strncmp(x + n - 2, Lit(ks), 2) == 0;
    }
    bool EndsAny(int k, std::initializer_list<const char*> list) const {
        return Any(list, [&](const char* l) { return Ends(k, l); });
    }
    bool TwoBytes(int k) const { return strlen(X(k)) == 2; }
};

Word At(int w, int m) {
    Word word;
    word.m = m;
    if (newtib && newtib->result && w >= 0 && w < newtib->result->word_count && w < KO_WORDS_MAX)
        word.word = &newtib->result->words[w];
    return word;
}

}  // namespace

int IsUnknownParticle(int w, int m, int, int n) {
    const Word x = At(w, m);
    if (n < 3) return 0;
    if (x.TagBegins(m, 'J')) {
        if (x.JE(m + 1)) {
            if (x.Is(m, "도") && !x.IsAny(m + 1, {"로", "가", "의", "를"})) return 1;
            if (x.Is(m, "이"))
                return x.TagBegins(m + 1, 'E') || x.BeginsAny(m + 1, {kNieun, kMieum, kBieup, "었", "는"}) ? 0 : 1;
            return 0;
        }
        return x.Is(m + 1, "도") || x.Begins(m + 1, "인") ? 0 : 1;
    }
    if (x.TagIs(m, "XPANC")) {
        if (x.IsAny(m, {"경", "적", "국"})) return 0;
        if (x.TagIs(m - 1, "NONE") || !x.TagBegins(m - 1, 'N')) {
            if (x.TagIs(m - 1, "XPANC")) return x.JE(m + 1) || n < 6 ? 0 : 1;
            return 0;
        }
        if (x.TagIs(m + 1, "XPANC"))
            return (x.Is(m, "이") && !x.IsAny(m + 1, {"로", "들"})) || (x.Is(m, "가") && !x.Is(m + 1, "로")) ? 1 : 0;
        if (x.TagBegins(m + 1, 'J')) return 0;
        if (x.Ends(m + 1, "도") || x.Begins(m + 1, "도") || x.Begins(m + 1, "고")) return 0;
        if (x.TagIs(m + 1, "NPROPER") && x.Is(m + 1, "라")) return 0;
        if (x.TagIs(m + 1, "NBU")) return x.IsAny(m + 1, {"이", "만"}) ? 0 : 1;
        if (x.TagIs(m + 1, "XPV") && x.Is(m + 1, kNoSyllable)) return 0;
        if (x.TagIs(m + 1, "NC"))
            return x.Begins(m + 1, "의") || x.EndsAny(m + 1, {"의", "인", "로", "야", "가"}) ||
                           x.BeginsAny(m + 1, {"만", "켜"})
                       ? 0
                       : 1;
        if (x.TagIs(m + 1, "NCA")) return x.IsAny(m, {"어", "자"}) || n >= 6 ? 1 : 0;
        return n >= 6 ? 1 : 0;
    }
    return 0;
}

int IsUnknownAdv(int w, int m, int, int n) {
    const Word x = At(w, m);
    if (x.TagBegins(m + 1, 'S')) return 0;
    if (!(x.TagIs(m, "A") || x.TagIs(m, "ADW") || x.TagIs(m + 1, "A"))) return 0;
    if (n == 2) return 0;
    if (x.TagIs(m, "NN")) return 1;
    return x.IsAny(m + 1, {"히", "다", "이", "고", "도", "적"}) ? 0 : 1;
}

int IsUnknownEnding(int w, int m, int, int n) {
    const Word x = At(w, m);
    if (n < 3) {
        if (x.Is(m, "게")) return 1;
        if (x.Is(m, kNieun) || x.Is(m, kRieul)) return x.TagIs(m + 1, "NPP") ? 1 : 0;
        return 0;
    }
    if (x.TagBegins(m, 'E') || x.TagBegins(m, 'C')) {
        if (x.TagBegins(m + 1, 'S')) return 0;
        if (x.TagBegins(m + 1, 'J')) return !x.TagIs(m, "EP") && x.Is(m + 1, "의") ? 1 : 0;
        if (x.TagIs(m + 1, "NB")) return x.IsAny(m + 1, {"것", "수"}) ? 1 : 0;
        if (x.TagIs(m + 1, "NPROPER")) return x.Is(m + 1, "어") ? 0 : 1;
        if (x.TagIn(m + 1, {"NCA", "NCS"})) return x.TagIs(m, "ETM") ? 1 : 0;
        if (x.TagIs(m + 1, "NC")) {
            if (!x.TagIn(m, {"EP", "ETM", "ETN"})) return 1;
            return x.Is(m - 1, "누") || x.IsAny(m + 1, {"도", "을", "과"}) || n < 5 ? 0 : 1;
        }
        if (!(x.TagBegins(m - 1, 'J') || x.TagIn(m - 1, {"PV", "XPA", "XPV"}))) return 0;
        if (x.TagIs(m, "ETM") && x.TagIs(m + 1, "NC")) return x.TwoBytes(m - 1) ? (x.Is(m - 1, "오") ? 1 : 0) : 1;
        if (x.Is(m, "어") && x.TagIs(m + 1, "PV"))
            return x.IsAny(m - 1, {"어렵", "고맙", "싸우"}) || x.Begins(m + 1, "지") || n < 5 ? 0 : 1;
        const bool verb_follows = x.TagIn(m + 1, {"PV", "PA", "AUXV"});
        if (verb_follows && x.EndsAny(m, {"고", "가"})) return 1;
        if (verb_follows && x.IsAny(m, {"어야", "아서"}))
            return static_cast<unsigned char>(x.X(m + 1)[0]) == 0xA0 ? 0 : 1;
        if (x.IsAny(m + 1, {"이", "끄", "말"})) return 0;
        if (x.Is(m, "게")) return x.Is(m + 1, "나") ? 0 : 1;
        if (x.Is(m, "나") && x.Is(m + 1, "서")) return 0;
        if (x.Is(m + 1, "어")) return 0;
        return n >= 8 ? 1 : 0;
    }
    if (x.TagIs(m + 1, "NPROPER") && !x.Is(m + 1, "이")) return 1;
    if (x.TagIn(m + 1, {"PV", "PA", "AUXV"})) {
        if (x.BeginsAny(m + 1, {"가", "늘", "는", "만"})) return 0;
        if (x.TwoBytes(m) && n > 2) return x.IsAny(m, {"만", "이", "뿐"}) ? 1 : 0;
        return 1;
    }
    return 0;
}

int IsUnknownNoun(int w, int m, int, int n) {
    const Word x = At(w, m);
    if (x.TagIn(m, {"NC", "NCS"})) {
        if (x.TagIn(m + 1, {"NC", "XPANC"})) {
            if (x.Ends(m, "도") && !x.BeginsAny(m + 1, {"가", "의", "는", "에", "들", "를"})) return 1;
            if (m >= 1 && x.Is(m, "의") && x.TagIs(m - 1, "NPP")) return 1;
            if (x.Ends(m, "인") && !x.BeginsAny(m + 1, {"도", "의", "과", "은", "들", "을"})) return 1;
            if (x.Ends(m, "로") && !x.BeginsAny(m + 1, {"도", "의", "가", "를"})) return 1;
            if (x.Ends(m, "가") && !x.BeginsAny(m + 1, {"가", "를"})) return 1;
            if (x.Ends(m, "은")) return 1;
            if (x.BeginsAny(m + 1, {"의", "이", "가", "인", "도", "법", "과"})) return 0;
            return n >= 12 ? 1 : 0;
        }
        if (x.TagIs(m - 1, "NC")) {
            if (n >= 6 && x.Is(m, "인")) return 1;
            if (n >= 9 && !x.IsAny(m + 1, {"의", "도"}) && !x.JE(m + 1)) return 1;
            if (x.Ends(m, "가")) return x.JE(m + 1) ? 0 : 1;
            return 0;
        }
        if (x.EndsAny(m, {"도", "로"})) return x.JE(m + 1) ? 0 : 1;
        if (x.Ends(m, "때")) return x.TagIn(m + 1, {"PV", "PA", "AUXA", "AUXV"}) ? 1 : 0;
        return 0;
    }
    if (x.TagIs(m, "NCA")) {
        if (x.Is(m + 1, "안")) return x.Ends(m, "사") ? 0 : 1;
        if (x.Is(m + 1, "자")) return x.Ends(m, "않") || n < 11 ? 0 : 1;
        if (x.TagIn(m + 1, {"XPA", "XPV"})) return x.Is(m + 1, "되") || n < 7 ? 0 : 1;
        if (x.TagIs(m + 1, "NPROPER") && !x.Is(m + 1, "이")) return 1;
        if (x.JE(m + 1) || x.BeginsAny(m + 1, {"이", "가", "도", "로"})) return 0;
        return n >= 11 ? 1 : 0;
    }
    if (x.TagIs(m, "NPROPER")) {
        if (n >= 8 && x.TagIs(m + 1, "NC")) return x.EndsAny(m + 1, {"도", "로"}) ? 0 : 1;
        if (x.EndsAny(m, {"이", "가"})) return x.JE(m + 1) ? 0 : 1;
        return 0;
    }
    if (x.TagIs(m, "NB")) {
        if (m >= 1 && x.TagIs(m - 1, "NB") && x.Is(m, "만")) return 1;
        if (x.Is(m, "데") && !x.Is(m + 1, "다")) return 1;
        if (x.IsAny(m, {"데", "채"})) return x.JE(m + 1) ? 0 : 1;
        return 0;
    }
    if (x.TagIs(m, "MN")) return x.JE(m + 1) ? 0 : 1;
    if (x.TagIs(m, "NN")) return x.Is(m, "이") && !x.TagIn(m + 1, {"MN", "NN"}) && !x.JE(m + 1) ? 1 : 0;
    return 0;
}

int IsUnknownDet(int w, int m, int, int n) {
    const Word x = At(w, m);
    if (n >= 3 && x.TagIs(m + 1, "M")) {
        if (x.Is(m, "이")) return x.Is(m + 1, "고") ? 0 : 1;
        return x.TagBegins(m, 'N') ? 0 : 1;
    }
    if (x.TagIs(m, "MD")) return !x.IsAny(m + 1, {"의", "데"}) && !x.TagIs(m + 1, "NBU") && n >= 3 ? 1 : 0;
    if (x.TagIs(m, "M")) return !x.Is(m + 1, "다") && x.TagIs(m - 1, "NC") ? 1 : 0;
    return 0;
}

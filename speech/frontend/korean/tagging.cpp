// Korean tagging driver: the sentence prepared for the analyser, then analysed, pronounced
// and copied into the engine state as eojeol records and word records.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

#include "korean_internal.h"
#include "speech/frontend_korean.h"
#include "speech/mvtp_bridge.h"

namespace {

constexpr int kPrepareCut = 190;     // output past this is cut back to an eojeol boundary
constexpr int kEojeolsMax = 48;      // preparation stops once more were written
const char kSentenceMarks[] = ";!?.";

bool IsBoundaryByte(char c) { return kor::IsDigit(c) || kor::IsLatin(c) || c == ' ' || c == '\n'; }

// The largest i from the length down to 1 where out[i] starts a character and passes the
// boundary test; the length itself when none does. Johab trail bytes may look like ASCII
// letters, so only character starts are tested.
int CutBack(const char* out, int length) {
    int best = -1;
    for (int i = 0; i <= length;) {
        if (i >= 1 && IsBoundaryByte(out[i])) best = i;
        if (i == length) break;
        i += kor::IsHigh(out[i]) && i + 1 < length ? 2 : 1;
    }
    return best > 0 ? best : length;
}

void CopyCut(char* dst, size_t size, const char* src, size_t max_src) {
    size_t n = strnlen(src, max_src);
    if (n > size - 1) n = size - 1;
    std::memcpy(dst, src, n);
    std::memset(dst + n, 0, size - n);
}

// Collapses the eojeol to its text as one adverb.
void AsOneAdverb(stKorEojeol& e) {
    std::memset(e.aszMorph, 0, sizeof e.aszMorph);
    std::memset(e.aszPos, 0, sizeof e.aszPos);
    CopyCut(e.aszMorph[0], sizeof e.aszMorph[0], e.szText, sizeof e.szText);
    copyPosMap(e.aszPos[0], "ad");
    e.nMorphCnt = 1;
}

struct Freed {
    void operator()(void* p) const { std::free(p); }
};

// A zeroed record, as value-initialisation gives it. The analysis records are large
// (about 450 KB together) and a sentence writes a small part of them: calloc takes them
// from pages the kernel zeroes only where the analysis writes, where a clear would touch
// (and fault in) every page of them on every sentence.
template <typename T>
std::unique_ptr<T, Freed> Zeroed() {
    static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>);
    return std::unique_ptr<T, Freed>(static_cast<T*>(std::calloc(1, sizeof(T))));
}

}  // namespace

extern "C" {

const KorPosMap POS_MapTable[KOR_POS_MAP_ROWS] = {
    {"sc", "SYM_COMMA"}, {"se", "SYM_PERIOD"}, {"sl", "SYM_OPEN"}, {"sr", "SYM_CLOSE"},
    {"sd", "SYM_DASH"},  {"su", "SYM_OTHER"},  {"sy", "SYM_OTHER"}, {"so", "SYM_OTHER"},
    {"fw", "F"},         {"nb", "NNN"},        {"nc", "NC"},        {"na", "NCA"},
    {"ns", "NCS"},       {"nr", "NPROPER"},    {"nu", "NBU"},       {"nd", "NB"},
    {"np", "NPP"},       {"nm", "NPD"},        {"ni", "NC"},        {"nn", "NN"},
    {"vb", "PV"},        {"vj", "PA"},         {"vi", "PAD"},       {"vx", "AUXV"},
    {"dn", "M"},         {"dm", "MD"},         {"di", "M"},         {"du", "MN"},
    {"ad", "A"},         {"am", "A"},          {"ai", "A"},         {"ac", "ADW"},
    {"ps", "JCS"},       {"po", "JCO"},        {"pd", "JCM"},       {"pv", "JCV"},
    {"pa", "JCA"},       {"pp", "COP"},        {"pt", "JX"},        {"px", "JX"},
    {"pc", "JCJ"},       {"ec", "ECS"},        {"ex", "ECX"},       {"ed", "ETM"},
    {"en", "ETN"},       {"ep", "PREF"},       {"ef", "EF"},        {"xn", "SUFFIX"},
    {"xv", "XPV"},       {"xj", "XPA"},        {"xa", "xa"},        {"it", "I"},
};

int copyPosMap(char* out, const char* tag) {
    for (const KorPosMap& m : POS_MapTable) {
        if (std::strcmp(m.tag, tag) == 0) {
            std::strcpy(out, m.name);
            return 1;
        }
    }
    out[0] = '\0';
    return 0;
}

int PreprocessText(const char* text, char* out, stTTSVar* state) {
    static const KorCharHandler kOneByte[] = {IsEnglish, IsNumeric, IsSentEndChar, IsSpecial1ByteCode, IsBlank,
                                              IsException};
    state->nKorEojeolCnt = 0;
    state->nKorEojeolLen = 0;
    int in = 0, pos = 0;
    out[0] = '\0';
    while (text[in] && state->nKorEojeolCnt <= kEojeolsMax && pos <= kPrepareCut) {
        if (kor::IsHigh(text[in])) {
            if (!text[in + 1]) break;  // a lead byte without its trail ends the text
            IsHangul(text, &in, out, &pos, state);
            continue;
        }
        bool handled = false;
        for (KorCharHandler h : kOneByte)
            if ((handled = h(text, &in, out, &pos, state) == 1)) break;
        if (!handled) ++in;
    }
    if (pos > kPrepareCut) pos = CutBack(out, pos);
    while (pos > 0 && out[pos - 1] == ' ') --pos;
    if (pos == 0) {
        out[0] = '\0';
        return 0;
    }
    if (out[pos - 1] == ',') out[pos - 1] = '.';
    else if (!std::strchr(kSentenceMarks, out[pos - 1])) out[pos++] = '.';
    out[pos] = '\0';
    return in;
}

int SentenceToKorean_New(stTTSVar* state) {
    std::memset(state->acKorText, 0, sizeof state->acKorText);
    return PreprocessText(g_szSentence, state->acKorText, state);
}

int AnalSyl(const char* johab, int length, uint8_t* out) {
    int n = 0;
    for (int i = 0; i + 1 < length; i += 2) {
        unsigned b0 = kor::U(johab[i]), b1 = kor::U(johab[i + 1]);
        out[n++] = static_cast<uint8_t>(b0 >> 2 & 0x1F);
        out[n++] = static_cast<uint8_t>(((b0 << 3) & 0x1F) | b1 >> 5);
        out[n++] = static_cast<uint8_t>(b1 & 0x1F);
    }
    return n;
}

void GetTagsFromTA(stTTSVar* state, const stKorTextAnalysis* result) {
    constexpr int kRow = KOR_MA_PHONEME_INFO / 5;
    int words = result->nEojeolCnt;
    if (words > TTS_MAX_WORDS) words = TTS_MAX_WORDS;
    if (words > TTS_KOR_MAX_EOJEOLS) words = TTS_KOR_MAX_EOJEOLS;
    if (words < 0) words = 0;
    state->nWordCnt = static_cast<int16_t>(words);
    for (int k = 0; k < words; ++k) {
        stKorEojeol& e = state->astKorEojeol[k];
        const stKorEojeolMorphs& m = result->astEojeol[k];
        CopyCut(e.szText, sizeof e.szText, result->apszEojeol[k] ? result->apszEojeol[k] : "", KOR_MA_TEXT);
        CopyCut(e.szPron, sizeof e.szPron, reinterpret_cast<const char*>(result->aPhonemeInfo[k] + kRow), kRow);
        int count = m.nMorphCnt < TTS_KOR_MORPHS + 1 ? m.nMorphCnt : TTS_KOR_MORPHS;
        if (count < 0 || !m.pszMorph || !m.pszTag) count = 0;
        std::memset(e.aszMorph, 0, sizeof e.aszMorph);
        std::memset(e.aszPos, 0, sizeof e.aszPos);
        if (count > 0 && std::strcmp(m.pszTag[count - 1], "xa") == 0) {
            AsOneAdverb(e);
            continue;
        }
        for (int j = 0; j < count; ++j) {
            CopyCut(e.aszMorph[j], sizeof e.aszMorph[j], m.pszMorph[j], KOR_MA_MORPH_TEXT);
            const char* tag = m.pszTag[j];
            // A tag written after a digit (as in "1nc") is mapped without the digit.
            if (kor::IsDigit(tag[0]) && tag[1] > '9') ++tag;
            copyPosMap(e.aszPos[j], tag);
        }
        e.nMorphCnt = static_cast<int16_t>(count);
    }
    for (int k = 0; k < words; ++k) {
        stKorEojeol& e = state->astKorEojeol[k];
        if (e.nMorphCnt > 0 && std::strcmp(e.aszPos[e.nMorphCnt - 1], "xa") == 0) AsOneAdverb(e);
    }
    int syllables = 0;
    for (int k = 0; k < words; ++k) {
        stKorEojeol& e = state->astKorEojeol[k];
        stTTSWord& w = state->astWord[k];
        int len = static_cast<int>(strnlen(e.szPron, sizeof e.szPron)) & ~1;
        std::memset(e.szPron + len, 0, sizeof e.szPron - static_cast<size_t>(len));
        std::memcpy(w.szKorPron, e.szPron, sizeof w.szKorPron);
        w.nKorPronLen = static_cast<int16_t>(len);
        std::memset(w.acKorJamo, 0, sizeof w.acKorJamo);
        AnalSyl(e.szPron, len, w.acKorJamo);
        syllables += len / 2;
    }
    state->nSylTotal = static_cast<int16_t>(syllables);
}

int GetPosTagging(char* text, stTTSVar* state) {
    auto ma = Zeroed<stKorMA>();
    auto ta = Zeroed<stKorTextAnalysis>();
    if (!ma || !ta) {
        state->nWordCnt = 0;
        return 0;
    }
    MAT(text, ma.get());
    GetTextAnalysis(ma.get(), ta.get());
    GetPhonemeString(ta.get(), ma.get());
    int words = ta->nEojeolCnt < TTS_KOR_MAX_EOJEOLS ? ta->nEojeolCnt : TTS_KOR_MAX_EOJEOLS;
    for (int k = 0; k < words; ++k) {
        const uint8_t* info = ta->aPhonemeInfo[k];
        constexpr int kRow = KOR_MA_PHONEME_INFO / 5;
        int last = kRow - 1;
        while (last > 0 && info[last] == 0) --last;
        int16_t& level = state->astKorEojeol[k].nBreak;
        level = 2;
        if (info[2 * kRow + last] == 'X') {
            char c = static_cast<char>(info[last]);
            if (c == ' ') level = 2;
            else if (c == ',' || c == '.' || c == '!') level = 3;
            else if (c == '?') level = 4;
        }
    }
    GetTagsFromTA(state, ta.get());
    return 1;
}

}  // extern "C"

// French liaison: every word's latent final consonant is sounded before the next word or
// dropped, by the break marks, the tags, the word lists and the readings of the number
// words, "tous" and "plus"; then the sentence is finished for synthesis: mute e's,
// unreleased plosives, syllables and phrase records, in that order.
#include <cstring>
#include <string_view>

#include "phone_set.h"
#include "phrasing.h"
#include "pos_codes.h"

extern "C" {

// Decides word by word whether the final consonant survives, editing the phones of the word
// records in place. nVfr_Liaison refills g_ctx for each word through Fill, and the deciding
// functions work mainly from that context. Numbers are settled first, then "tous" and "plus", and
// what remains goes to Decide with its rule chain. The closing passes look across word ends, so
// they wait until every word is decided. LIAISON_POSSIBLE is indexed by phone code and is asked
// about both sides of a word boundary.
const char LIAISON_POSSIBLE[42] = {
    0, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0,   // silence .. NG
    1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0,   // O .. PC
};

}  // extern "C"

namespace {

// The word being decided and its neighbours, refilled for every word.
struct LiaisonContext {
    char cBoundary;
    char currText[TTS_WORD_TEXT + 1];
    uint8_t currPhone;
    // Points into the word record, so writing through it changes the engine's phones; it belongs
    // to the current word only.
    uint8_t* pcurrPhone;
    int currNumPh;
    uint8_t currPos;
    char prevText[TTS_WORD_TEXT + 1];
    uint8_t prevPos;
    char nextText[TTS_WORD_TEXT + 1];
    uint8_t nextPos;
    uint8_t nextPhone;
    uint8_t nextnextPos;
    // Set to 1 before each word; Liaison_Tous clears it as a veto that Decide applies.
    int isLiaison;
} g_ctx;

bool Strong(char mark) { return mark == TTS_BND_QUESTION || mark == TTS_BND_PHRASE || mark == TTS_BND_IP; }
bool Possible(int phone) { return phone >= 0 && phone < 42 && LIAISON_POSSIBLE[phone] == 1; }
uint8_t Pos(const stTTSWord& w) { return static_cast<uint8_t>(TTS_WordPosCode(&w)); }

bool Is(const char* text, std::initializer_list<std::string_view> set) {
    for (std::string_view t : set)
        if (t == text) return true;
    return false;
}
bool PosIn(int code, std::initializer_list<int> set) {
    for (int c : set)
        if (code == c) return true;
    return false;
}

void CopyText(char (&to)[TTS_WORD_TEXT + 1], const stTTSWord* w) {
    if (w == nullptr) {
        to[0] = '\0';
        return;
    }
    std::memcpy(to, fr::WordText(*w).text, sizeof to);
}

void Fill(stTTSVar* v, int i) {
    const int n = fr::WordCount(v);
    stTTSWord& w = v->astWord[i];
    const int count = fr::PhoneCount(w);
    g_ctx.cBoundary = w.cBreak;
    CopyText(g_ctx.currText, &w);
    g_ctx.pcurrPhone = count > 0 ? &w.acPhone[count - 1] : &w.acPhone[0];
    g_ctx.currPhone = *g_ctx.pcurrPhone;
    g_ctx.currNumPh = count;
    g_ctx.currPos = Pos(w);
    // A strong break hides the neighbour: its text becomes empty and its code 0, so rules naming a
    // neighbouring word do not reach across it.
    const stTTSWord* prev = i > 0 && !Strong(v->astWord[i - 1].cBreak) ? &v->astWord[i - 1] : nullptr;
    CopyText(g_ctx.prevText, prev);
    g_ctx.prevPos = prev ? Pos(*prev) : 0;
    const stTTSWord* next = i + 1 < n && !Strong(w.cBreak) ? &v->astWord[i + 1] : nullptr;
    CopyText(g_ctx.nextText, next);
    g_ctx.nextPos = next ? Pos(*next) : 0;
    g_ctx.nextPhone = next && fr::PhoneCount(*next) > 0 ? next->acPhone[0] : 0;
    g_ctx.nextnextPos = next && i + 2 < n && !Strong(next->cBreak) ? Pos(v->astWord[i + 2]) : 0;
}

void RemoveLast(stTTSWord& w) {
    const int count = fr::PhoneCount(w);
    if (count == 0) return;
    w.acPhone[count - 1] = 0;
    w.nPhoneCount = static_cast<int16_t>(count - 1);
}

void SetLast(uint8_t phone) {
    if (g_ctx.currNumPh > 0) *g_ctx.pcurrPhone = phone;
}

// The liaison rules in order; true when they allow the liaison.
bool RulesAllow() {
    // The first matching rule decides, so the order matters: the number words are settled before
    // the general lists are asked.
    const char* curr = g_ctx.currText;
    const char* next = g_ctx.nextText;
    const int cp = g_ctx.currPos, np = g_ctx.nextPos, nnp = g_ctx.nextnextPos;
    const bool verb = PosIn(cp, {FR_VB, FR_VFS});
    if (Is(next, {"oui", "whisky"})) return false;
    if (Is(next, {"un", "huit", "huitiDme", "onze", "onziDme"}) && np == FR_AN) return false;
    // Decided here both ways: "deux amis" is allowed and "deux et" refused, without reaching the
    // later rules.
    if (Is(curr, {"un", "deux", "trois", "vingt", "cent"}))
        return !(Is(next, {"en", "y", "et", "ou"}) || PosIn(np, {FR_VB, FR_VFS, FR_PRE, FR_ATC, FR_AV}));
    if (fw_y(next)) return false;
    if (Is(next, {"huit", "onze"})) return false;
    const size_t len = std::strlen(curr);
    // A verb form in "es", such as "parles", is not linked.
    if (verb && len >= 2 && std::strcmp(curr + len - 2, "es") == 0) return false;
    if (liaisonImp(curr)) return false;
    if (Is(g_ctx.prevText, {"les"}) && Is(curr, {"uns", "unes"})) return false;
    if (Is(curr, {"plutOt", "tantOt"})) return false;
    if (verb && np == FR_AT && PosIn(nnp, {FR_NNS, FR_NNP})) return false;
    if (Is(curr, {"avant", "devant", "depuis", "pendant", "aprDs"}) && np == FR_NP) return false;
    if (np == FR_IT) return false;
    if (aspire_h(next)) return false;
    if (cp == FR_NNS && (PosIn(np, {FR_AQS, FR_PPS, FR_VFS, FR_PRE}) || Is(next, {"et", "ou"}))) return false;
    if (verb && np == FR_PRE && PosIn(nnp, {FR_VB, FR_VFS})) return false;
    if (PosIn(cp, {FR_AQS, FR_AQP}) && PosIn(np, {FR_PRE, FR_ATC, FR_AQS, FR_AQP, FR_PPR, FR_PPS})) return false;
    if (cp == FR_CJC && Is(curr, {"mais"}) && PosIn(np, {FR_RPS, FR_NP, FR_ATD, FR_ATI})) return false;
    if (Is(curr, {"comment"}) && cp == FR_CJS && np == FR_RPS) return false;
    if (Is(curr, {"et"})) return false;
    return true;
}

void MakeLiaison(stTTSWord& w) {
    // Index count - 2 is the vowel before the final consonant. In "bon ami" it becomes FRP_O while
    // the consonant is kept; "rien" and "bien" keep their nasal vowel.
    const int count = g_ctx.currNumPh;
    const bool before_vowel = Possible(g_ctx.nextPhone);
    const char* text = g_ctx.currText;
    if (g_ctx.currPhone == FRP_F) {
        SetLast(FRP_V);
    } else if (Is(text, {"bon", "mon", "ton", "son"}) && before_vowel && count >= 2) {
        w.acPhone[count - 2] = FRP_O;
    } else if (count > 2 && w.acPhone[count - 2] == FRP_EN && g_ctx.currPhone == FRP_N && before_vowel) {
        if (!Is(text, {"rien", "bien"})) w.acPhone[count - 2] = FRP_AE;
    } else if (g_ctx.currPhone == FRP_I && std::strlen(text) > 0 && text[std::strlen(text) - 1] == 'y' &&
               before_vowel) {
        SetLast(FRP_Y);
    }
}

void Decide(stTTSVar* v, int i) {
    stTTSWord& w = v->astWord[i];
    bool liaison;
    // A liaison needs an unbroken boundary and at least one marked phone beside it; the rules are
    // asked only after that.
    if (Strong(g_ctx.cBoundary) || g_ctx.cBoundary == TTS_BND_MINOR || w.cPunct != 0) liaison = false;
    else if (!Possible(g_ctx.currPhone) && !Possible(g_ctx.nextPhone)) liaison = false;
    else liaison = RulesAllow() && g_ctx.isLiaison;
    // Without a liaison the final consonant is dropped, except FRP_F, while a final phone marked
    // in LIAISON_POSSIBLE stays.
    if (liaison) MakeLiaison(w);
    else if (!Possible(g_ctx.currPhone) && g_ctx.currPhone != FRP_F) RemoveLast(w);
}

}  // namespace

extern "C" {

// Returns -1 when the word is settled and 1 when it is not one of these numbers. "six" ends in
// FRP_Z in "six amis", loses its last phone in "six livres", and keeps it when neither a vowel nor
// one of the listed codes follows.
int Liaison_Numbers(stTTSVar* v, int i) {
    const char* t = g_ctx.currText;
    if (!Is(t, {"six", "dix", "neuf", "huit", "cinq"})) return 1;
    if (g_ctx.cBoundary != TTS_BND_WORD) return -1;
    const bool before_vowel = Possible(g_ctx.nextPhone);
    const bool before_noun = PosIn(g_ctx.nextPos, {FR_NP, FR_NNS, FR_NNP, FR_AN});
    if (Is(t, {"six", "dix"})) {
        if (before_vowel) SetLast(FRP_Z);
        else if (before_noun) RemoveLast(v->astWord[i]);
    } else if (Is(t, {"neuf"})) {
        if (before_vowel) SetLast(FRP_V);
    } else if (!before_vowel && before_noun) {
        RemoveLast(v->astWord[i]);
    }
    return -1;
}

// The caller stops only on -1. The 0 returned for "tous les" lets Decide run with the veto set,
// which removes the final consonant.
int Liaison_Tous(stTTSVar*, int) {
    if (!Is(g_ctx.currText, {"tous"})) return 1;
    if (g_ctx.cBoundary == TTS_BND_WORD && g_ctx.currPos == FR_AI && IsDT_fr(g_ctx.nextPos)) {
        g_ctx.isLiaison = 0;
        return 0;
    }
    // FR_RI comes from the tagger's context rule for "tous" before a verb; the consonant is then
    // sounded as FRP_S.
    if (g_ctx.currPos == FR_RI || Strong(g_ctx.cBoundary) || PosIn(g_ctx.prevPos, {FR_RPC, FR_PRE}) ||
        PosIn(g_ctx.nextPos, {FR_VB, FR_VFS, FR_AV})) {
        SetLast(FRP_S);
        g_ctx.isLiaison = 1;
        return -1;
    }
    return 1;
}

// The s is sounded before "que", before a strong break and between two numbers, as in "deux plus
// deux"; otherwise the general rules decide.
int Liaison_Plus(stTTSVar*, int) {
    if (!Is(g_ctx.currText, {"plus"})) return 1;
    if (Is(g_ctx.nextText, {"que"}) || Strong(g_ctx.cBoundary) ||
        (g_ctx.prevPos == FR_AN && g_ctx.nextPos == FR_AN)) {
        SetLast(FRP_S);
        g_ctx.isLiaison = 1;
        return -1;
    }
    return 1;
}

// Gives t, p and k their TC, PC and KC codes when neither a vowel nor L, R, W, Y or YI follows. A
// word's last phone looks at the next word's first unless a break lies between, so the liaison and
// mute-e changes must be finished.
void ConvertPhoneme_TcPcKc(stTTSVar* v) {
    const int n = fr::WordCount(v);
    for (int i = 0; i < n; ++i) {
        stTTSWord& w = v->astWord[i];
        const int count = fr::PhoneCount(w);
        for (int k = 0; k < count; ++k) {
            const uint8_t c = w.acPhone[k];
            if (c != FRP_T && c != FRP_P && c != FRP_K) continue;
            int follower = 0;
            if (k + 1 < count) follower = w.acPhone[k + 1];
            else if (!Strong(w.cBreak) && w.cBreak != TTS_BND_MINOR && i + 1 < n)
                follower = v->astWord[i + 1].acPhone[0];
            const bool vowel = follower < FR_PHONE_COUNT && pcPhoneVowelFre[follower] != 0;
            if (vowel || PosIn(follower, {FRP_L, FRP_R, FRP_W, FRP_Y, FRP_YI})) continue;
            w.acPhone[k] = c == FRP_T ? FRP_TC : c == FRP_P ? FRP_PC : FRP_KC;
        }
    }
}

int nVfr_Liaison(void) {
    stTTSVar* v = gTI_pVariable;
    const int n = fr::WordCount(v);
    for (int i = 0; i < n; ++i) {
        stTTSWord& w = v->astWord[i];
        g_ctx.isLiaison = 1;
        Fill(v, i);
        // A word of one phone is left alone, since dropping it would leave nothing to say.
        if (g_ctx.currNumPh == 1) continue;
        // Comes before the cLiaison test, so the numbers are handled even when that flag is 0.
        if (Liaison_Numbers(v, i) == -1) continue;
        if (w.cLiaison == 0) continue;
        if (w.cNumClass == 1 && w.cSymbolFlag == 1 && i + 1 < n && v->astWord[i + 1].cNumClass == 1) continue;
        if (Liaison_Tous(v, i) == -1 || Liaison_Plus(v, i) == -1) continue;
        Decide(v, i);
    }
    Remove_PhonemeE();
    ConvertPhoneme_TcPcKc(v);
    SentenceSyllableAnalysis_French(v);
    Build_PhraseStructure(v);
    return 1;
}

}  // extern "C"

// The French word pronunciation over the sentence's word records. A word's rule symbols
// are held for its longest text (59 letters of up to three symbols each); a reading that
// still does not fit is refused and the word spelled instead.
#include "word_pron.h"

#include <cstring>

#include "english/eng_pron.h"
#include "exception_pron.h"
#include "french_internal.h"
#include "lts_rules.h"
#include "phone_set.h"
#include "pos_codes.h"
#include "speech/tts_state.h"

namespace {

// The English front-end's work buffers of the same names are sized for English words;
// the French ones are its own.
uint8_t frPhonemeBuff[FR_CODE_BUF];
// Collects the symbols of the whole text, while frLexicalBuf below holds those of one token until
// they are appended here. They must stay separate, because nVen_getLexWord_French empties its
// target at the start of each token.
char frLexicalString[FR_SYMBOL_BUF];
char frLexicalBuf[FR_SYMBOL_BUF];

char g_szWordText[61];

bool EndsWith(const char* text, const char* end) {
    size_t n = std::strlen(text), m = std::strlen(end);
    return n >= m && std::strcmp(text + n - m, end) == 0;
}

// The ô rule: u after it, a nasal, "oeu", "oi" with or without a nasal, else o.
int CircumflexO(char* symbols, const char** cursor, int previous) {
    // x stays on the ô while the cursor moves. A rule advances the cursor only over the extra
    // letters it uses up, because the caller's loop steps past the last one itself. Symbols before
    // the last are put here, and the last is returned for the caller to put.
    const unsigned char* x = reinterpret_cast<const unsigned char*>(*cursor);
    auto V = [](unsigned char c) { return fr::IsVowel(c); };
    if (x[1] == 'u' || x[1] == 'U' || x[1] == 'V') {
        *cursor += 1;
        return FRS_U;
    }
    if (x[1] == 'm' || x[1] == 'n') {
        if (x[2] == x[1]) return FRS_O;
        // A single m or n with no vowel after it is used up by the nasal vowel. Before a vowel, or
        // when doubled, it stays in the text and is read by its own rule on the next round.
        if (!V(x[2])) {
            *cursor += 1;
            return FRS_ON;
        }
        return FRS_O;
    }
    if (x[1] == 'e') {
        if (x[2] != 'u') return FRS_O;
        unsigned char a = x[3], b = x[4];
        *cursor += 2;
        if (((a == 'l' || a == 'r' || a == 'f' || a == 'q') && b == ' ') || fr::IsCluster(a, b)) return FRS_OA;
        if (!V(a) && !V(b)) return FRS_OE;
        return previous;  // as for the o rule: no symbol of its own
    }
    if (x[1] == 'i') {
        if ((x[2] == 'm' || x[2] == 'n') && x[3] != x[2]) {
            if (fr::IsConsonant(x[3])) {
                fr::PutSymbol(symbols, FRS_W);
                *cursor += 2;
                return FRS_EN;
            }
            // At the end of the word the nasal consonant is sounded as well, so three symbols
            // result: W and EN are put here and N is returned.
            if (x[3] == ' ') {
                fr::PutSymbol(symbols, FRS_W);
                fr::PutSymbol(symbols, FRS_EN);
                *cursor += 2;
                return FRS_N;
            }
        }
        // Also reached when a doubled nasal or a vowel follows "oi" plus nasal. Only the i is
        // skipped then, so the nasal is still read in its turn.
        fr::PutSymbol(symbols, FRS_W);
        *cursor += 1;
        return FRS_A;
    }
    return FRS_O;
}

// The ù and û rule.
int GraveU(char* symbols, const char** cursor) {
    const unsigned char* x = reinterpret_cast<const unsigned char*>(*cursor);
    if ((x[1] == 'i' || x[1] == 'y') && x[2] != 'm' && x[2] != 'n') {
        fr::PutSymbol(symbols, FRS_YI);
        *cursor += 1;
        return FRS_I;
    }
    // Only the e is skipped. The i stays in the text and is read as a letter of its own on the
    // next round.
    if (x[1] == 'e' && x[2] == 'i' && fr::IsConsonant(x[3])) {
        *cursor += 1;
        return FRS_OA;
    }
    if (!fr::IsVowel(x[1])) return FRS_UY;
    fr::PutSymbol(symbols, FRS_UY);
    return FRS_Y;
}

// Null means the character has no rule in this table. The letters a, e, h, i and y are missing
// because ReadCharacter handles them before it gets here.
FrLetterRule PlainRule(char c) {
    switch (c) {
    case 'b': return g2pRule_b;
    case 'c': return g2pRule_c;
    case 'd': return g2pRule_d;
    case 'f': return g2pRule_f;
    case 'g': return g2pRule_g;
    case 'j': return g2pRule_j;
    case 'k': return g2pRule_k;
    case 'l': return g2pRule_l;
    case 'm': return g2pRule_m;
    case 'n': return g2pRule_n;
    case 'o': return g2pRule_o;
    case 'p': return g2pRule_p;
    case 'q': return g2pRule_q;
    case 'r': return g2pRule_r;
    case 's': return g2pRule_s;
    case 't': return g2pRule_t;
    case 'u': return g2pRule_u;
    case 'v': return g2pRule_v;
    case 'w': return g2pRule_w;
    case 'x': return g2pRule_x;
    case 'z': return g2pRule_z;
    default: return nullptr;
    }
}

// The index one character of a token yields, by the reading table.
int ReadCharacter(char* symbols, const char** cursor, int previous, char* flag) {
    const unsigned char* x = reinterpret_cast<const unsigned char*>(*cursor);
    switch (x[0]) {
    case 'a': case 'A': return g2pRule_a(symbols, cursor, previous, flag);
    case 'B': return FRS_A;
    case 'C': return FRS_S;
    case 'D': case 'F': {
        // A nonzero index from the first e rule is final. Zero means it made no choice, and the
        // tests on the following letters decide.
        int r = g2pRule_e1(symbols, cursor, previous, flag);
        if (r) return r;
        if (x[1] == 'i' || x[1] == 'H') *cursor += 1;
        return FRS_AE;
    }
    case 'E': {
        int r = g2pRule_e1(symbols, cursor, previous, flag);
        if (r) return r;
        if (x[1] == 'i' || x[1] == 'H') {
            *cursor += 1;
            return FRS_AE;
        }
        if (x[1] == 'e' && x[2] == ' ') {
            *cursor += 1;
            return FRS_EH;
        }
        // Both the e and the s are used up and two symbols result, EH put here and Z returned.
        // With a blank instead of the s, the branch above gives EH alone.
        if (x[1] == 'e' && x[2] == 's') {
            fr::PutSymbol(symbols, FRS_EH);
            *cursor += 2;
            return FRS_Z;
        }
        return FRS_EH;
    }
    case 'e': {
        int r = g2pRule_e1(symbols, cursor, previous, flag);
        return r ? r : g2pRule_e2(symbols, cursor, 0, flag);
    }
    case 'G': return FRS_EH;
    case 'H': case 'i': return g2pRule_i(symbols, cursor, previous, flag);
    case 'h':
        if (x[1] == 's' && x[2] == ' ') *cursor += 1;
        return FRS_NONE;
    case 'I': return x[1] == 'e' || (fr::IsVowel(x[1]) && fr::IsLetter(x[2])) ? FRS_Y : FRS_I;
    case 'O': return CircumflexO(symbols, cursor, previous);
    case 'U': case 'V': return GraveU(symbols, cursor);
    case 'W':
        if (!fr::IsVowel(x[1]) || x[1] == 'i' || x[1] == 'e') return FRS_UY;
        fr::PutSymbol(symbols, FRS_UY);
        return FRS_Y;
    case 'Y': case 'y': return g2pRule_y(symbols, cursor, previous, flag);
    default: {
        FrLetterRule rule = PlainRule(static_cast<char>(x[0]));
        return rule ? rule(symbols, cursor, previous, flag) : FRS_NONE;
    }
    }
}

}  // namespace

extern "C" {

char* nVen_getLexWord_French(char* symbols, const char* token, char* flag) {
    symbols[0] = '\0';
    *flag = 1;
    int previous = 0;
    // Stops at the first byte below 32, so a blank still goes through the rules, several of which
    // test for it as the end of the word. A rule may have moved p over extra letters, and the step
    // at the bottom then passes the last one used.
    for (const char* p = token; static_cast<unsigned char>(*p) > 31;) {
        int index = ReadCharacter(symbols, &p, previous, flag);
        fr::PutSymbol(symbols, index);
        previous = index;
        ++p;
    }
    return symbols;
}

char* nVen_getLexStr_French(char* symbols, const char* text, char* flag) {
    symbols[0] = '\0';
    const char* cursor = text;
    while (cursor != nullptr && *cursor != '\0') {
        if (nVen_getNextToken_French(szTokenData, &cursor) == 0) break;
        nVen_getLexWord_French(frLexicalBuf, szTokenData + 7, flag);
        // A token that does not fit only raises nvfr_symbols_cut, and the loop goes on with the
        // next one. The result is then incomplete, so a caller must clear the mark before the call
        // and test it afterwards, as nVfr_get_phs_with_stress does. The flag is set anew for each
        // token, so the last token decides it.
        if (!fr::Append(symbols, FR_SYMBOL_BUF, frLexicalBuf)) nvfr_symbols_cut = 1;
    }
    return symbols;
}

int nVen_IsVowelInText_French(const char* text) {
    for (const char* p = text; *p; ++p)
        if (fr::IsVowel(static_cast<unsigned char>(*p))) return 1;
    return 0;
}

int nVen_IsVowelInString_French(const char* symbols) {
    char symbol[FR_SYMBOL_BUF];
    for (const char* p = symbols; *p;) {
        while (*p == ' ') ++p;
        int n = nVen_string_read(p, symbol);
        if (n == 0) break;
        if (nVen_IsInTable(symbol, vowel_phs_fr)) return 1;
        p += n;
    }
    return 0;
}

int nVen_convert_string2phone_French(const char* symbols, uint8_t* codes) {
    int count = 0;
    char symbol[FR_SYMBOL_BUF];
    const char* p = symbols;
    while (*p == ' ') ++p;
    // Stops at 399 codes so that the closing zero still fits. A symbol that matches no row of the
    // phone table is dropped without notice, so the count can be lower than the number of symbols.
    while (*p != '\0' && *p != '\r' && *p != '\n' && count < FR_CODE_BUF - 1) {
        int n = nVen_string_read(p, symbol);
        for (int row = 0; row < FR_PHONE_COUNT; ++row)
            if (std::strcmp(symbol, PhoneTableFre[row].symbol) == 0) {
                codes[count++] = static_cast<uint8_t>(PhoneTableFre[row].code);
                break;
            }
        p += n;
        while (*p == ' ') ++p;
    }
    codes[count] = 0;
    return count;
}

int nVfr_get_phs_with_stress(uint8_t* codes, const char* text, char* flag) {
    // Each refusal below returns 0, and those before the conversion leave this empty code string
    // behind, so the caller can go on to spelling with a clean buffer.
    codes[0] = 0;
    if (!nVen_IsVowelInText_French(text)) return 0;
    nvfr_symbols_cut = 0;
    nVen_getLexStr_French(frLexicalString, text, flag);
    if (nvfr_symbols_cut) return 0;
    // The vowel test runs before the symbols are put in upper case, and the conversion after it,
    // because the conversion compares them exactly with the phone table.
    if (!nVen_IsVowelInString_French(frLexicalString)) return 0;
    nVen_make_uppercase(frLexicalString);
    return nVen_convert_string2phone_French(frLexicalString, codes);
}

int nVen_convert_letter2sound_French(uint8_t* codes, int index) {
    stTTSWord& w = gTI_pVariable->astWord[index];
    size_t len = strnlen(w.szWord, sizeof w.szWord);
    std::memcpy(g_szWordText, w.szWord, len);
    g_szWordText[len] = '\0';
    codes[0] = 0;
    // Number class 2 skips both the exceptions and the rules and is spelled at once. Other words
    // are spelled only when both of those give no codes.
    if (w.cNumClass != 2) {
        int n = nVFr_ExceptionPron(g_szWordText, codes, index);
        if (n > 0) return n;
        n = nVfr_get_phs_with_stress(codes, g_szWordText, &w.cLiaison);
        if (n > 0) {
            // The value 2 marks a letter-rule result, and nVen_GetPhoneInfo_French rewrites verb
            // endings only under that mark. Spelling sets 1 instead and clears the liaison flag,
            // which the refused rules may already have written.
            w.cPronSource = 2;
            return n;
        }
    }
    int n = nVfr_alphabet_read(g_szWordText, codes, 0);
    if (n > 0) {
        w.cPronSource = 1;
        w.cLiaison = 0;
    }
    return n;
}

int nVen_GetWordPhoneInfo_French(uint8_t* codes, int index) {
    stTTSWord& w = gTI_pVariable->astWord[index];
    if (codes[0] == 0) {
        codes[0] = FRP_K;
        codes[1] = 0;
    }
    int n = 0;
    while (codes[n] != 0 && n < FR_CODE_BUF) ++n;
    // A result that is too long is refused whole. This check and the range check below come before
    // the copy, so a refused word leaves its record as it was.
    if (n > TTS_WORD_PHONES) return 0;
    for (int i = 0; i < n; ++i)
        if (codes[i] >= FR_PHONE_COUNT) return 0;
    std::memcpy(w.acPhone, codes, static_cast<size_t>(n));
    if (n < TTS_WORD_PHONES) w.acPhone[n] = 0;  // a full record holds its 120 codes alone
    w.nPhoneCount = static_cast<int16_t>(n);
    w.cStressCount = 0;
    return 1;
}

int nVen_GetPhoneInfo_French(void) {
    stTTSVar* v = gTI_pVariable;
    const int count = v->nWordCnt;
    if (count < 0 || count > TTS_MAX_WORDS) return 0;
    for (int i = 0; i < count; ++i) {
        stTTSWord& w = v->astWord[i];
        frPhonemeBuff[0] = 0;
        // Set before the word is pronounced, since g_pos is shared state, and used again below to
        // recognise the verb tags.
        g_pos = TTS_WordPosCode(&w);
        int n;
        // Source 0 means the record already carries its codes. They are copied by measured length
        // because the field may be full, with no zero at its end.
        if (w.cPronSource == 0) {
            n = static_cast<int>(strnlen(w.szStoredPron, sizeof w.szStoredPron));
            std::memcpy(frPhonemeBuff, w.szStoredPron, static_cast<size_t>(n));
            frPhonemeBuff[n] = 0;
        } else {
            n = nVen_convert_letter2sound_French(frPhonemeBuff, i);
        }
        if (n > TTS_WORD_PHONES) return 0;
        if (w.cPronSource == 2 && (g_pos == FR_AX || g_pos == FR_VFP)) {
            char text[61];
            size_t len = strnlen(w.szWord, sizeof w.szWord);
            std::memcpy(text, w.szWord, len);
            text[len] = '\0';
            // Tested before "ent", which such a word also ends in. The last three codes become AE
            // and T: with n = 7, places 4 and 5 are written, place 6 gets the zero and n drops to
            // 6. With fewer than three codes nothing changes, and the "ent" branch is not tried
            // either.
            if (EndsWith(text, "aient")) {
                if (n >= 3) {
                    frPhonemeBuff[n - 3] = FRP_AE;
                    frPhonemeBuff[n - 2] = FRP_T;
                    frPhonemeBuff[--n] = 0;
                }
            } else if (EndsWith(text, "ent") && n >= 2) {
                // Only the code before the last is replaced. The last code and the count stay as
                // they are.
                frPhonemeBuff[n - 2] = FRP_E;
            }
        }
        if (!nVen_GetWordPhoneInfo_French(frPhonemeBuff, i)) return 0;
    }
    return 1;
}

}  // extern "C"

// French text normalisation: one chunk of the request text becomes the words of one
// sentence (at most 50), each with its place in the input, through the token rules and
// the cutting of tokens into word pieces. The sentence extraction feeds it chunks; the
// tagger sentence and the engine's word records receive the words.
#include <cctype>
#include <cstring>

#include "french_internal.h"
#include "numbers.h"
#include "speech/frontend_french.h"
#include "speech/tts_state.h"

namespace {

constexpr int kCommaSkipRows = 25;
constexpr int kCommaSkipSize = 20;
constexpr int kPieceMax = 59;          // a longer piece is cut after 58 bytes with "-"

// Parts never cut at their periods.
const char CommaSkipWord[kCommaSkipRows][kCommaSkipSize] = {
    "a.m", "a.m.", "b.p", "b.p.", "e.g", "e.g.", "n.b", "n.b.", "p.m", "p.m.", "p.s", "p.s.",
    "r.n.a", "r.n.a.", "u.e", "u.e.", "v.o", "v.o.", "w.c", "w.c.", "z.a.c.", "z.a.d.", "z.i.",
    "z.i.f.", "z.u.p.",
};

// Unlike the marks below, a hyphen and an apostrophe join two pieces of a word, so they end a
// piece but never count as punctuation.
bool IsPieceEnd(char c) { return c == '-' || c == '\'' || c == ',' || c == '.' || c == '!' || c == '?'; }
bool IsMark(char c) { return c == ',' || c == '.' || c == '!' || c == '?'; }

bool HasLetterOrDigit(const char* s) {
    for (; *s; ++s)
        if (static_cast<unsigned char>(*s) < 128 && std::isalnum(static_cast<unsigned char>(*s))) return true;
    return false;
}

// The words of the sentence being built, before they go to the records.
struct Words {
    // Parallel arrays: slot[k] and text[k] describe the same word. The words stay here because a
    // full sentence is cut back to a token boundary before anything is written to the records.
    stTaggerSlot slot[FR_SENTENCE_MAX_WORDS];
    char text[FR_SENTENCE_MAX_WORDS][TAGGER_SLOT_TEXT];
    int count = 0;
};

// A mark that comes before the first word has nothing to hang on and is dropped.
void AppendToLast(Words& w, const char* mark) {
    if (w.count > 0) fr::Append(w.text[w.count - 1], TAGGER_SLOT_TEXT, mark);
}

// Cuts one rewritten token into words. Returns false once the sentence is full.
bool CutToken(Words& w, char* token, int code, uint16_t start, uint16_t end) {
    char* save = nullptr;
    for (char* part = strtok_r(token, " ", &save); part; part = strtok_r(nullptr, " ", &save)) {
        // Tested on the whole part before it is cut, so a hyphenated number gives all its pieces
        // the same class.
        bool number_word = Check_NumberString_French(part, 0, 99) >= 0;
        const char* rest = part;
        char piece[fr::kTokenSize];
        while (int used = split_hypen_word(piece, rest)) {
            rest += used;
            if (piece[0] != '\0' && HasLetterOrDigit(piece)) {
                int k = w.count;
                std::memset(&w.slot[k], 0, sizeof w.slot[k]);
                // Has to run before the copy: it strips the trailing hyphens from piece, and the
                // stored text must not have them.
                w.slot[k].cSymbolFlag = static_cast<uint8_t>(get_flag_symbol(piece));
                size_t n = strnlen(piece, TAGGER_SLOT_TEXT - 1);
                std::memcpy(w.text[k], piece, n);
                w.text[k][n] = '\0';
                w.slot[k].cFlag = 1;
                w.slot[k].usStart = start;
                w.slot[k].usEnd = end;
                size_t len = std::strlen(piece);
                // The piece may still carry its comma, so both "b" and "b," count as a single
                // character.
                bool single = len == 1 || (len == 2 && piece[1] == ',');
                w.slot[k].cNumClass = number_word ? 1 : (code == 5 && single) ? 2 : 0;
                // The word that fills the sentence is already stored when this returns false, even
                // if the token had nothing more to give.
                if (++w.count == FR_SENTENCE_MAX_WORDS) return false;
            } else if (std::strcmp(piece, ",") == 0 || std::strcmp(piece, ".") == 0) {
                // A period becomes a comma here. A lone "!" or "?" is ignored, since the main loop
                // has already added it to the word before when it was the lookahead.
                AppendToLast(w, ",");
            }
        }
    }
    return true;
}

void CopyText(char* dst, size_t cap, const char* src) {
    size_t n = strnlen(src, cap - 1);
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

}  // namespace

// Copies the next piece of part and returns how many bytes of it were used, 0 at the end. The
// ending character stays with its piece: "l'homme" gives "l'" and then "homme". An exception such
// as "a.m." is taken whole.
int split_hypen_word(char* piece, const char* part) {
    if (fr::SearchRows(&CommaSkipWord[0][0], kCommaSkipSize, kCommaSkipSize, part, 0, kCommaSkipRows - 1) >= 0) {
        CopyText(piece, fr::kTokenSize, part);
        return static_cast<int>(std::strlen(piece));
    }
    if (part[0] == '\0') {
        piece[0] = '\0';
        return 0;
    }
    // A leading mark is a piece of its own, so the caller moves on by at least one byte.
    if (IsPieceEnd(part[0])) {
        piece[0] = part[0];
        piece[1] = '\0';
        return 1;
    }
    int n = 0;
    while (part[n] != '\0') {
        piece[n] = part[n];
        ++n;
        if (IsPieceEnd(part[n - 1])) break;
        // Checked after the piece-end test, so 59 bytes that end in a mark stay whole. Otherwise
        // the 59th byte gives way to "-" and is read again: 70 letters give 58 and a hyphen, then
        // 12.
        if (n == kPieceMax) {
            piece[kPieceMax - 1] = '-';
            piece[kPieceMax] = '\0';
            return kPieceMax - 1;
        }
    }
    piece[n] = '\0';
    return n;
}

// Trailing hyphens are removed from piece and reported as 1, while an apostrophe stays in the text
// and gives 10. The apostrophe wins if both are there.
int get_flag_symbol(char* piece) {
    size_t n = std::strlen(piece);
    bool hyphen = false;
    while (n > 0 && piece[n - 1] == '-') {
        piece[--n] = '\0';
        hyphen = true;
    }
    if (n > 0 && piece[n - 1] == '\'') return 10;
    return hyphen ? 1 : 0;
}

// Cuts the whole run of trailing marks off text, and the first of the run decides the code:
// "oui?!" becomes "oui" and 4. Inner periods stay, so "a.m." becomes "a.m" and 2.
int get_punc_mark(char* text) {
    size_t n = std::strlen(text);
    size_t first = n;
    while (first > 0 && IsMark(text[first - 1])) --first;
    if (first == n) return 0;
    char mark = text[first];
    text[first] = '\0';
    return mark == ',' ? 1 : mark == '.' ? 2 : mark == '!' ? 3 : 4;
}

// Blanks out digits as well, so numbers must be turned into words first. The length is unchanged,
// and each new blank is a place where CutToken splits.
int Remove_Gabage_Symbol(char* token) {
    int n = 0;
    for (; token[n]; ++n) {
        auto c = static_cast<unsigned char>(token[n]);
        if (!(c < 128 && std::isalpha(c)) && !IsPieceEnd(static_cast<char>(c)) && c != ' ') token[n] = ' ';
    }
    return n;
}

// Returns the text position reached: end, or just past the last kept word if the sentence filled
// up. It returns 0, with nothing written, when there is no text or the range is empty or too long.
int nVen_TextNormalization_French(stTaggerSentence* sentence, int end) {
    stTTSVar* v = gTI_pVariable;
    int base = v->nSentEnd;
    if (v->pcText == nullptr || end - base < 1 || end - base > FR_CHUNK_MAX) return 0;

    char chunk[fr::kChunkSize];
    uint16_t map[fr::kChunkSize];
    int len = static_cast<int>(fr::ConvertToFrench(v->pcText + base, static_cast<size_t>(end - base),
                                                   chunk, map, sizeof chunk));
    // Turns a position in the converted chunk into one in the request text. Conversion can change
    // lengths, so adding base alone would not do.
    auto input = [&](int conv) {
        return static_cast<uint16_t>(base + map[conv > len ? len : conv]);
    };

    static Words w;  // per call; kept off the stack of the timer thread
    w.count = 0;
    int result = end;
    bool dollar = false;
    char token[fr::kTokenSize], lookahead[fr::kTokenSize];
    int p = 0;
    while (p < len) {
        int c = Get_One_Word(token, chunk, p);
        if (token[0] == '\0' || c > len + 1) break;
        uint16_t start = input(p);
        int token_end = c - 1;
        int q = c;
        int d = c <= len ? Get_One_Word(lookahead, chunk, c) : len + 1;
        // Without this the previous round's lookahead would be tested as if it followed the last
        // token.
        if (c > len) lookahead[0] = '\0';

        // The order is a priority: the first recogniser to return a code wins and the rest are
        // skipped.
        int code = fr::ReadEmoticon(token);
        if (!code) code = fr::ReadAcronym(token);
        if (!code) code = fr::ReadAccentSkip(token);
        if (!code) code = Process_URL(token);
        if (!code) code = Process_Email(token);
        if (!code) code = Process_YearMonthDay(token);
        if (!code) code = Process_Date(token);
        if (!code) code = Process_Time(token, lookahead);
        if (!code) code = Process_PhoneNumber(token);
        if (!code) code = Process_Percent(token, lookahead);
        if (code) {
            // Code 100 means the lookahead was used up too, so reading resumes after it.
            if (code == 100) {
                token_end = d - 1;
                q = d;
            }
            Process_Numbers(token, 0, 0);
            Remove_Gabage_Symbol(token);
            // This comma goes in before the token's own words, so it lands on the word ahead of
            // them.
            if (code == 1) AppendToLast(w, ",");
        } else if (std::strcmp(token, "$") == 0) {
            // A lone "$" yields no word; it is remembered for the next token only.
            dollar = true;
            p = q;
            continue;
        } else {
            bHaveDecimalPoint = 0;
            // Digit groups written with a blank as the thousands separator form one token.
            int after = d;  // position after the current lookahead
            auto join = [&]() {
                fr::Append(token, sizeof token, " ");
                fr::Append(token, sizeof token, lookahead);
                token_end = after - 1;
                q = after;
                after = after <= len ? Get_One_Word(lookahead, chunk, after) : len + 1;
                if (q > len) lookahead[0] = '\0';
            };
            // Measured before joining, because token grows. With "12 345 678" the first group has
            // 2 characters, so "345" and then "678" are joined. A leading "$" allows one character
            // more.
            size_t first_group = std::strlen(token);
            bool dollar_group = token[0] == '$';
            if (Is_DigitWord(token) && token_end < len && chunk[token_end] == ' ' &&
                std::isdigit(static_cast<unsigned char>(chunk[token_end + 1])) && std::strlen(lookahead) == 3 &&
                Is_NextDigitWord(lookahead)) {
                join();
                if (first_group <= (dollar_group ? 3u : 2u) && !bHaveDecimalPoint && q - 1 < len &&
                    chunk[q - 1] == ' ' && std::isdigit(static_cast<unsigned char>(chunk[q])) &&
                    lookahead[0] != '\0' && Is_NextDigitWord(lookahead))
                    join();
            }
            // A lone "?" or "!" must stay intact for the comparison after CutToken.
            if (std::strcmp(lookahead, "?") != 0 && std::strcmp(lookahead, "!") != 0) Remove_LastSymbol(lookahead);
            bool million = std::strcmp(lookahead, "millions") == 0 || std::strcmp(lookahead, "million") == 0;
            // Here 100 means the million word was taken into the number: for "3 millions de", q
            // moves to "de".
            if (Process_Numbers(token, dollar, million) == 100) {
                token_end = after - 1;
                q = after;
                Add_LastSymbol(token);
            }
            Remove_Gabage_Symbol(token);
        }
        if (!CutToken(w, token, code, start, input(token_end))) {
            // Full: cut back to the last whole token before the one that made word 50.
            int k = FR_SENTENCE_MAX_WORDS - 2;
            while (k >= 0 && w.slot[k].usStart >= w.slot[FR_SENTENCE_MAX_WORDS - 1].usStart) --k;
            if (k >= 0) {
                // If words 48 and 49 (from 0) share a token, k stops at 47, 48 words remain, and
                // the next call reads that token again from its start.
                w.count = k + 1;
                result = w.slot[k].usEnd + 1;
            }
            break;
        }
        // A following "?" or "!" takes the place of the comma these codes would otherwise add.
        if (std::strcmp(lookahead, "?") == 0 || std::strcmp(lookahead, "!") == 0) AppendToLast(w, lookahead);
        else if (code == 4 || code == 5 || code == 6 || code == 9) AppendToLast(w, ",");
        dollar = false;
        p = q;
    }

    if (sentence) sentence->nWordCnt = static_cast<int16_t>(w.count);
    for (int j = 0; j < w.count; ++j) {
        stTTSWord& rec = v->astWord[j];
        char text[TAGGER_SLOT_TEXT];
        // Works on a copy because get_punc_mark cuts the marks off, while the tagger slot below
        // receives the text with them.
        CopyText(text, sizeof text, w.text[j]);
        int punct = get_punc_mark(text);
        // The record holds 60 bytes: a long piece with its marks is cut to fit.
        std::memset(rec.szWord, 0, sizeof rec.szWord);
        std::memcpy(rec.szWord, text, strnlen(text, sizeof rec.szWord - 1));
        rec.nTextStart = static_cast<int16_t>(w.slot[j].usStart);
        rec.nTextEnd = static_cast<int16_t>(w.slot[j].usEnd);
        rec.cBreak = '\\';
        rec.cPronSource = 1;
        rec.cSymbolFlag = static_cast<char>(w.slot[j].cSymbolFlag);
        rec.cPunct = static_cast<char>(punct);
        rec.cNumClass = static_cast<char>(w.slot[j].cNumClass);
        if (sentence && sentence->ptSlots) {
            stTaggerSlot& slot = sentence->ptSlots[j];
            if (slot.pcText) CopyText(slot.pcText, TAGGER_SLOT_TEXT, w.text[j]);
            slot.cFlag = w.slot[j].cFlag;
            slot.usStart = w.slot[j].usStart;
            slot.usEnd = w.slot[j].usEnd;
            slot.cNumClass = w.slot[j].cNumClass;
            slot.cSymbolFlag = w.slot[j].cSymbolFlag;
        }
        if (sentence && sentence->ptResult && sentence->ptResult->ptWords && sentence->ptResult->ptWords[j].pcText)
            CopyText(sentence->ptResult->ptWords[j].pcText, TAGGER_WORD_TEXT, rec.szWord);
    }
    v->nWordCnt = static_cast<int16_t>(w.count);
    v->nSentTextStart = w.count ? w.slot[0].usStart : 0;
    v->nSentTextEnd = w.count ? w.slot[w.count - 1].usEnd : 0;
    return result;
}

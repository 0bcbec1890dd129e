// Korean sentence extraction: the next piece of the request text, at most 140 bytes
// (what the analyser can take), cut at a sentence mark, a comma, a written-out ending, a
// connective ending, a blank or a fixed step; then normalised and prepared.
#include <cstring>
#include <initializer_list>

#include "korean_internal.h"
#include "speech/frontend_korean.h"
#include "speech/mvtp_bridge.h"
#include "speech/tts_state.h"

using kor::IsDigit;
using kor::IsLatin;

namespace {

// Kor_ExtractOneSentence moves a cursor, nSentEnd, through the request text and leaves the next
// readable piece in g_szSentence and the engine state. Kor_Process_text_sep chooses each cut by
// trying its rules from the strongest to the weakest. The rule functions see only a window that
// starts at the cursor and return the length of the piece, or 0 for no cut; Kor_Process_text_sep
// turns that into a position in the whole text. Pieces with nothing to read are passed over within
// the same call.
constexpr int kFirstPos = 5;
constexpr int kWindow = 140;

// The window functions see the text up to its end only: a cut never lies past it.
int Limit(const char* window) { return static_cast<int>(strnlen(window, kWindow + 8)); }

using kor::In;

// The test receives the two bytes before the ending, the text after it and the ending itself. A
// backward row is searched from the end of the window, so it gives the longest piece, a forward
// row the shortest.
struct Ending {
    const char* text;
    bool backward;
    bool (*rejected)(const char* before, const char* after, const char* at);
};

// The fifteen connective endings in search order, with when an occurrence is refused.
const Ending kEndings[15] = {
    {"지만 ", false, [](const char*, const char* a, const char*) { return In(a, {"말", "마", "않"}); }},
    {"다 ", false, [](const char* b, const char* a, const char* at) {
         // A blank just before means the syllable is a word by itself and not the ending of one.
         return In(b, {"보", "마"}) || at[-1] == ' ' || In(a, {"말", "못"});
     }},
    {"면 ", false, [](const char* b, const char* a, const char*) {
         return In(b, {"전", "수", "정", "장", "사"}) || In(a, {"안"});
     }},
    {"데 ", false, [](const char*, const char* a, const char*) { return In(a, {"대", "있", "따", "이"}); }},
    {"으나 ", false, [](const char*, const char*, const char*) { return false; }},
    {"고 ", false, [](const char* b, const char* a, const char* at) {
         return In(b, {"라", "다"}) || In(a, {"있", "싶"}) || at[-1] == ' ';
     }},
    {"며 ", false, [](const char*, const char*, const char*) { return false; }},
    {"자 ", false, [](const char* b, const char*, const char*) { return !In(b, {"오", "되", "하", "않", "지"}); }},
    {"다가 ", false, [](const char* b, const char*, const char*) { return In(b, {"바"}); }},
    {"서 ", false, [](const char*, const char*, const char*) { return false; }},
    {"는 ", true, [](const char* b, const char* a, const char*) {
         return In(b, {"라", "려", "하"}) || In(a, {"있", "것"});
     }},
    {"해 ", true, [](const char* b, const char* a, const char*) {
         return In(a, {"주", "보"}) || In(b, {"이", "올", "난", "오"});
     }},
    {"가 ", true, [](const char* b, const char*, const char*) { return In(b, {"주", "증", "추", "유"}); }},
    {"로 ", true, [](const char*, const char*, const char*) { return false; }},
    {"에 ", true, [](const char*, const char* a, const char*) {
         return In(a, {"따", "대", "의", "관", "있"});
     }},
};

// The position must be at least 2, as the test looks back two bytes; the callers start at
// kFirstPos. A match must lie wholly before the limit.
bool MatchAt(const char* window, int p, const Ending& e, int limit) {
    int len = static_cast<int>(std::strlen(e.text));
    if (p + len > limit || std::strncmp(window + p, e.text, len) != 0) return false;
    const char* after = window + p + len;
    return !e.rejected(window + p - 2, after, window + p);
}

}  // namespace

extern "C" {

// Marks in the first five bytes are passed over, which avoids tiny pieces. A text of 5 to 138
// bytes without a mark is returned whole; a shorter one gives 0 and is left to the caller.
int Kor_Process_text_sep_1(const char* window) {
    int limit = Limit(window);
    for (int p = kFirstPos; p <= 138; ++p) {
        if (p >= limit) return limit == p ? p : 0;
        char c = window[p];
        if (c == '!' || c == '?') return p + 1;
        // A full stop after a digit or Latin letter does not cut, which keeps "3.5" together.
        if (c == '.' && !IsDigit(window[p - 1]) && !IsLatin(window[p - 1])) return p + 1;
        // Two line-end bytes in a row end a sentence even without a mark, and both go with this
        // piece.
        if (c == '\n' && (window[p + 1] == '\r' || window[p + 1] == '\n')) return p + 2;
    }
    return 0;
}

// A comma after a digit is passed over, so "1,000" is not split.
int Kor_Process_text_sep_1_1(const char* window) {
    int limit = Limit(window);
    for (int p = kFirstPos; p <= 138 && p < limit; ++p)
        if (window[p] == ',' && !IsDigit(window[p - 1])) return p + 1;
    return 0;
}

// Catches a sentence that ends its line without a mark. The line-end byte is taken along, so the
// next piece does not start with it.
int Kor_Process_text_sep_2(const char* window) {
    int limit = Limit(window);
    for (int p = kFirstPos; p <= 136 && p + 2 < limit; ++p)
        if (kor::Is2(window + p, "다") && (window[p + 2] == '\n' || window[p + 2] == '\r')) return p + 3;
    return 0;
}

int Kor_Process_text_sep_3(const char* window) {
    int limit = Limit(window);
    // The order of the rows outranks the position: an ending from an early row wins even when one
    // from a later row would cut sooner.
    for (const Ending& e : kEndings) {
        int len = static_cast<int>(std::strlen(e.text));
        // The last start depends on the length so that the cut stays within 139 bytes: 136 + 3 or
        // 134 + 5.
        int last = len == 3 ? 136 : 134;
        if (e.backward) {
            for (int p = last; p >= kFirstPos; --p)
                if (MatchAt(window, p, e, limit)) return p + len;
        } else {
            for (int p = kFirstPos; p <= last; ++p)
                if (MatchAt(window, p, e, limit)) return p + len;
        }
    }
    return 0;
}

int Kor_Process_text_sep_4(const char* window) {
    int limit = Limit(window);
    auto blank = [&](int p) { return p < limit && (window[p] == ' ' || window[p] == '\t'); };
    // The first blank from byte 60 on is preferred, and an earlier one serves only when there is
    // none. Blanks at 40 and 75 cut at 76, not 41.
    for (int p = 60; p <= 139; ++p)
        if (blank(p)) return p + 1;
    for (int p = kFirstPos; p <= 59; ++p)
        if (blank(p)) return p + 1;
    return 0;
}

int Kor_Process_text_sep_5(const char* window) {
    int limit = Limit(window), p = 0;
    // Walks by whole characters, so that the cut falls between them: a two-byte character that
    // starts at 60 gives 62, one that starts at 59 gives 61.
    while (p < 61) {
        if (p >= limit) return limit;
        bool two = kor::IsHigh(window[p]) || window[p] == '\0';
        if (p == 60) return two ? 62 : 61;
        p += two ? 2 : 1;
    }
    return 61;
}

// Returns a position in the whole text, or -1 when nothing is left from the start on.
int Kor_Process_text_sep(const char* text, int length, int start) {
    if (start >= length) return -1;
    const char* window = text + start;
    int rest = static_cast<int>(strnlen(window, static_cast<size_t>(length - start)));
    if (rest < 1) return -1;
    if (int r = Kor_Process_text_sep_1(window)) return start + r;
    // Fewer than 140 bytes fit as they are, so commas, endings and blanks are tried only on longer
    // text.
    if (rest < kWindow) return start + rest;
    for (int (*rule)(const char*) : {Kor_Process_text_sep_1_1, Kor_Process_text_sep_2, Kor_Process_text_sep_3,
                                     Kor_Process_text_sep_4, Kor_Process_text_sep_5})
        if (int r = rule(window)) return start + r;
    return start + rest;
}

// Takes start before length, the reverse of the function it calls.
int Kor_GetOneSentence(const char* text, int start, int length) { return Kor_Process_text_sep(text, length, start); }

int Kor_isOnlySymbol(const char* text) { return do_Read(text) == 0 ? 1 : 0; }

int Kor_ExtractOneSentence(void) {
    stTTSVar* v = gTI_pVariable;
    if (!v->pcText || !v->pcText[0] || v->nTextLen <= 0) {
        v->nTextEnded = 1;
        return 0;
    }
    for (;;) {
        // A negative end means that no piece has been taken yet.
        int position = v->nSentEnd < 0 ? 0 : v->nSentEnd;
        int end = Kor_Process_text_sep(v->pcText, v->nTextLen, position);
        if (end > position) {
            // Each digit or Latin letter counts as three bytes. A piece of 100 bytes with 41
            // digits weighs 182 and is cut near its middle, although it fits the window.
            int weighted = end - position;
            for (int i = position; i < end; ++i)
                if (IsDigit(v->pcText[i]) || IsLatin(v->pcText[i])) weighted += 2;
            if (weighted > 180) {
                // A weight above 180 needs at least 61 bytes, so the middle lies at least 30 bytes
                // in and the shortened piece is never empty.
                int mid = position + (end - position) / 2;
                int cut = 0;
                for (int i = mid + 1; i >= position + 1 && !cut; --i)
                    if (v->pcText[i] == ' ' || v->pcText[i] == '\n') cut = i;
                if (!cut) {
                    // The middle itself, but never inside a two-byte character: a split
                    // syllable would be lost to both sentences.
                    cut = position;
                    while (cut < mid) {
                        int step = kor::IsHigh(v->pcText[cut]) && v->pcText[cut + 1] ? 2 : 1;
                        if (cut + step > mid) break;
                        cut += step;
                    }
                }
                // A blank found as the cut is left out of this piece and becomes the first byte of
                // the next.
                end = cut;
            }
        }
        if (end <= position) {
            // Also an end that does not move forward: the text cannot go on from here.
            v->nTextEnded = 1;
            return 0;
        }
        // The zero fill also ends the string, as the copy below adds no terminator.
        std::memset(g_szSentence, 0, sizeof g_szSentence);
        std::memcpy(g_szSentence, v->pcText + position, end - position);
        Kor_TextNormalization(g_szSentence);
        // The order matters: normalisation changes g_szSentence in place, the symbol test looks at
        // the result, and SentenceToKorean_New reads the same buffer to fill acKorText.
        if (Kor_isOnlySymbol(g_szSentence) == 1 || SentenceToKorean_New(v) <= 0) {
            // Moves the cursor past the skipped piece; without this the loop would find the same
            // piece again forever.
            v->nSentEnd = end;
            continue;
        }
        v->unSentStart = static_cast<uint32_t>(position);
        v->nSentLastByte = end - 1;
        v->nSentEnd = end;
        // The piece is stored in either case, but 0 is returned if nTextEnded was already 1.
        return v->nTextEnded == 1 ? 0 : end;
    }
}

}  // extern "C"

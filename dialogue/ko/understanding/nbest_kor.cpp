// The Korean score of one recogniser hypothesis for the core's N-best choice: a
// hypothesis that is a store word wins outright, otherwise the syllables that store
// words cover count, keywords less. Works on the store in place, without allocation.
#include <dialogue/ko_understanding.h>

#include <dialogue/ko_ne.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_core.h>

#include <cstring>

// Turns a hypothesis into a score of points per syllable. The text is normalised and stripped of
// spaces, then compared as a whole with the yes/no words (in that mode), the store entries and
// plain digits. If none fits, it is split into these two arrays, and store words mark the
// syllables they explain on a byte mask, cover words first and keywords second. Word i starts at
// byte nbest_token_position[i] of the spaceless text, which ties the arrays to the mask. Arrays
// and store are shared state, so two scorings must not overlap.
char nbest_token[NBEST_TOKENS][NBEST_TOKEN_SIZE];
int32_t nbest_token_position[NBEST_TOKENS];

namespace {

constexpr int kYesNoMode = 3;
// Points per syllable or digit. Three syllables give 27 as a whole store word, 21 when covered by
// parts and 6 through keywords alone; three digits give 12.
constexpr int kWholeWeight = 9, kCoverWeight = 7, kKeywordWeight = 2, kDigitWeight = 4;
constexpr size_t kShortWord = 4;  // shorter store words cover whole hypothesis words only
constexpr size_t kContactPiece = 2;
// Neither value may be zero, because the mask is read up to its first zero byte.
constexpr unsigned char kUncovered = 0xFF, kCovered = 1;

const char* const Keyword_CallSMS[] = {"전화", "통화", "문자", "메시지", "연락처", ""};
const char* const Keyword_Schedule[] = {"일정", "스케줄", ""};
const char* const kYesNoWords[] = {"예", "네", "해", "그래", "어", "예스", "yes", "ok", "응", "아니오",
                                   "아니요", "아니", "취소", "no", "안해", "안되", "중지", "싫어", "싫다", "노", nullptr};

bool StartsWith(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

// The loop ends at an entry whose first byte is zero, so a list passed here must not end in
// nullptr as kYesNoWords does.
bool ContainsAny(const char* text, const char* const* words) {
    for (; words[0][0]; ++words) {
        if (strstr(text, *words)) return true;
    }
    return false;
}

struct Hypothesis {
    char normal[NE_TEXT_MAX];
    char bare[NE_TEXT_MAX];                    // without spaces
    unsigned char mask[NE_TEXT_MAX];           // per byte of bare; NUL after it
    int words;
    bool yes_no;
    int application;
};

// Marks each syllable of `length` bytes of bare text from `at`.
void Mark(Hypothesis& h, size_t at, size_t length) {
    const size_t size = strlen(h.bare);
    for (size_t p = at; p < at + length && p < size;) {
        // Only the first byte of a two-byte syllable is marked, so counting marked bytes counts
        // syllables: a six-byte word of three syllables sets bytes 0, 2 and 4.
        h.mask[p] = kCovered;
        p += static_cast<unsigned char>(h.bare[p]) > 0x80 ? 2 : 1;
    }
}

void MarkEqualWords(Hypothesis& h, const char* word, size_t length) {
    for (int w = 0; w < h.words; ++w) {
        // The word may be a piece inside a longer text, hence the length. The comparison comes
        // first: once it holds, the token has at least that many bytes and reading index length
        // stays inside it.
        if (strncmp(nbest_token[w], word, length) == 0 && nbest_token[w][length] == '\0') {
            Mark(h, nbest_token_position[w], length);
        }
    }
}

// Searches the spaceless text, so a store word is found even where the recogniser put its spaces
// elsewhere. Later repeats stay unmarked. The copy supplies the terminator that strstr needs and a
// piece lacks.
void MarkFirst(Hypothesis& h, const char* word, size_t length) {
    char what[NE_TEXT_MAX];
    if (length == 0 || length >= sizeof(what)) return;
    memcpy(what, word, length);
    what[length] = '\0';
    if (const char* at = strstr(h.bare, what)) Mark(h, at - h.bare, length);
}

// Calls fn(piece, length) for each space-separated piece of text.
template <typename Fn>
void ForPieces(const char* text, Fn fn) {
    for (const char* p = text; *p;) {
        while (*p == ' ') ++p;
        const char* end = p;
        while (*end && *end != ' ') ++end;
        if (end > p) fn(p, static_cast<size_t>(end - p));
        p = end;
    }
}

bool Counted(const Hypothesis& h, const DictEntry& e) {
    if (h.yes_no) return strcmp(e.cls, "etc") == 0;
    return true;
}

// Limits the cover pass only. The keyword pass asks Counted alone, so outside yes/no mode a dt_
// entry with value 1 still earns keyword points in a call or message hypothesis.
bool CoverClass(const Hypothesis& h, const DictEntry& e) {
    if (!Counted(h, e) || StartsWith(e.cls, "regex")) return false;
    if (h.application == 1 &&
        (StartsWith(e.cls, "dt_") || StartsWith(e.cls, "wt_") || StartsWith(e.cls, "lc_") || StartsWith(e.cls, "tm_"))) {
        return false;
    }
    return !(h.application == 2 && StartsWith(e.cls, "lc_"));
}

void SplitWords(Hypothesis& h) {
    h.words = 0;
    int position = 0;
    ForPieces(h.normal, [&](const char* p, size_t n) {
        if (h.words >= NBEST_TOKENS) return;
        const size_t kept = n < NBEST_TOKEN_SIZE ? n : NBEST_TOKEN_SIZE - 1;
        memcpy(nbest_token[h.words], p, kept);
        nbest_token[h.words][kept] = '\0';
        nbest_token_position[h.words++] = position;
        // Advances by the full length even when the token was cut, so the words after it keep
        // their right offset.
        position += static_cast<int>(n);
    });
}

}  // namespace

int eumjeol_len(const char* text) {
    if (!text) return 0;
    int n = 0;
    // The test of p[1] keeps a lone lead byte at the end from stepping over the terminator.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++n) p += (*p > 0x80 && p[1]) ? 2 : 1;
    return n;
}

int get_match_length(const unsigned char* mask) {
    int n = 0;
    for (; mask && *mask; ++mask) n += *mask == kCovered;
    return n;
}

int Decide_Application(const char* text) {
    if (!text) return 0;
    // Call and message words are tested first, so a text with both "전화" and "일정" gives 1.
    if (ContainsAny(text, Keyword_CallSMS)) return 1;
    return ContainsAny(text, Keyword_Schedule) ? 2 : 0;
}

int Is_Correct_YesNo_Word(const char* text) {
    if (!text) return 0;
    for (const char* const* w = kYesNoWords; *w; ++w) {
        if (strcmp(text, *w) == 0) return 1;
    }
    return 0;
}

int NBest_Calcurate_Score_KOR(const char* hypothesis) {
    if (!hypothesis) return 0;
    static Hypothesis h;  // one engine per process; kept off the stack of every call
    h = {};
    xstrncpy(h.normal, hypothesis, sizeof(h.normal));
    Normalize_Text_KOR(h.normal);
    xstrncpy(h.bare, h.normal, sizeof(h.bare));
    Remove_Space(h.bare);
    if (h.bare[0] == '\0') return 0;
    h.yes_no = new_nlu_info && new_nlu_info->mode == kYesNoMode;
    if (h.yes_no && Is_Correct_YesNo_Word(h.bare)) return kWholeWeight * eumjeol_len(h.bare);

    // User data stored during the turn counts at once.
    DictList.visible = DictList.stored;
    const int visible = DM_Bounded_Count(DictList.visible, DICT_ENTRY_MAX);
    for (int i = 0; i < visible; ++i) {
        const DictEntry& e = DictList.entries[i];
        if (!Counted(h, e)) continue;
        // A norm_full entry is compared with its spaces; the other classes compare their key with
        // the spaceless text.
        if (strcmp(e.cls, "norm_full") == 0 && strcmp(e.text, h.normal) == 0) return kWholeWeight * eumjeol_len(e.text);
        if (!StartsWith(e.cls, "norm") && !StartsWith(e.cls, "regex") && strcmp(e.key, h.bare) == 0) {
            return kWholeWeight * eumjeol_len(e.key);
        }
    }
    // Comes after the store loop, so a number that is itself a store entry gets 9 points a digit
    // instead of 4.
    if (strspn(h.bare, "0123456789") == strlen(h.bare)) return kDigitWeight * static_cast<int>(strlen(h.bare));

    h.application = Decide_Application(h.normal);
    SplitWords(h);
    const size_t size = strlen(h.bare);
    memset(h.mask, kUncovered, size);
    h.mask[size] = '\0';

    for (int i = 0; i < visible; ++i) {
        const DictEntry& e = DictList.entries[i];
        if (!CoverClass(h, e)) continue;
        const char* word = StartsWith(e.cls, "norm") ? e.text : e.key;
        const size_t length = strnlen(word, DICT_FIELD_SIZE);
        // A single two-byte syllable would turn up inside many unrelated words, so it must equal a
        // whole word. Two such syllables make four bytes and are searched for anywhere.
        if (length < kShortWord) {
            if (length > 0) MarkEqualWords(h, word, length);
        } else {
            MarkFirst(h, word, length);
        }
        if (h.application == 1 && strcmp(e.cls, "vc_contact") == 0) {
            ForPieces(e.text, [&](const char* p, size_t n) {
                if (n > kContactPiece) MarkFirst(h, p, n);
            });
        }
    }
    // Counted before the keywords are marked on the same mask, so that a syllable already covered
    // earns nothing more. With 3 covered and 1 added by a keyword, the score is 7*3 + 2*1 = 23.
    const int covered = get_match_length(h.mask);

    for (int i = 0; i < visible; ++i) {
        const DictEntry& e = DictList.entries[i];
        if (e.value != 1 || StartsWith(e.cls, "norm") || StartsWith(e.cls, "regex") || !Counted(h, e)) continue;
        ForPieces(e.key, [&](const char* p, size_t n) { MarkEqualWords(h, p, n); });
    }
    const int with_keywords = get_match_length(h.mask);
    return kCoverWeight * covered + kKeywordWeight * (with_keywords - covered);
}

// Entity filters, the phone-number finder and the contact comparison. Rule patterns
// come from resource files; every search runs under the entity code's PCRE limits so a
// pathological pattern costs a bounded time and counts as no match.
#include <dialogue/ne_filter.h>

#include <dialogue/dialog_build.h>
#include <dialogue/ne_cand.h>
#include <dialogue/ne_dict.h>
#include <dialogue/ne_strings.h>

#include <pcre.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace {

// Rejects entity candidates by rule patterns, finds a phone number in a sentence, and scores how
// alike two contact names are. The filters share one loop over the rule store, in which a pattern
// hit means rejection, and their searches go through NE_Exec_Limited. For numbers, the sentence is
// first rewritten with a tag in place of the digits, so patterns can judge the words around them.
// GetPhoneNumber depends on the global new_nlu_info both for the words it checks and for the list
// it fills.
struct Priority {
    const char* name;
    int priority;
};
// Names absent from this table get kDefaultPriority, as does a null name.
const Priority kNePriorities[] = {{"dt_week_day", 1}};
constexpr int kDefaultPriority = 10;

const char* const kOrdinalSyll[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
// Each title ends in a space, so the offset just past a hit is where the following name begins.
const char* const kJobPositionsEng[] = {"Mr ", "Dr ", "Mr. ", "Dr. "};

constexpr int kMaxPhoneDigits = 15;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

const char* FindCaseless(const char* text, const char* word) {
    const size_t n = strlen(word);
    for (const char* p = text; *p; ++p) {
        if (strncasecmp(p, word, n) == 0) return p;
    }
    return nullptr;
}

// Returns 1 on the first hit in any group with this key, and 0 otherwise, so a missing store, key
// or text rejects nothing. The message is used as a format and needs exactly one %s, for the
// pattern.
int FilterBy(const NeRuleArray* store, const char* key, const char* text, const char* message) {
    if (!store || !key || !text) return 0;
    for (int g = 0; g < store->count; ++g) {
        const NeRuleGroup& group = store->groups[g];
        if (strcmp(group.key, key) != 0) continue;
        for (const NeRule* rule = group.first; rule; rule = rule->next) {
            int ovector[30];
            // Zero counts as a hit too: PCRE returns it for a match with more groups than the
            // vector holds. Every error, a reached limit included, is negative and lets the text
            // pass.
            if (NeRule_Exec(rule, text, ovector, 30) >= 0) {
                DIALOG_LOG_PERSONAL(message, rule->pattern);
                return 1;
            }
        }
    }
    return 0;
}

}  // namespace

int NE_Exec_Limited(const void* compiled, const char* text, int length, int* ovector, int ovector_size) {
    if (!compiled || !text) return PCRE_ERROR_NOMATCH;
    pcre_extra extra = {};
    // PCRE ignores the two limits unless these flags say that the fields are set. When a limit is
    // reached, pcre_exec returns a negative error instead of searching on.
    extra.flags = PCRE_EXTRA_MATCH_LIMIT | PCRE_EXTRA_MATCH_LIMIT_RECURSION;
    extra.match_limit = NE_CONSTRAINT_MATCH_LIMIT;
    extra.match_limit_recursion = NE_CONSTRAINT_RECURSION_LIMIT;
    return pcre_exec(static_cast<const pcre*>(compiled), &extra, text, length, 0, 0, ovector, ovector_size);
}

int NeRule_Exec(const NeRule* rule, const char* text, int* ovector, int ovector_size) {
    if (!rule || !rule->compiled || !text) return PCRE_ERROR_NOMATCH;
    return NE_Exec_Limited(rule->compiled, text, static_cast<int>(strlen(text)), ovector, ovector_size);
}

int Get_NE_Priority(const char* ne_name) {
    for (const Priority& p : kNePriorities) {
        if (ne_name && strcmp(ne_name, p.name) == 0) return p.priority;
    }
    return kDefaultPriority;
}

int Filter_NE_By_Rule(const NeRuleArray* store, const char* key, const char* text) {
    return FilterBy(store, key, text, "[FILTER NE by RULES] Reject Rule Hit - pattern:%s\n");
}

int Filter_NE_By_Pos(const NeRuleArray* store, const char* key, const char* text) {
    return FilterBy(store, key, text, "[FILTER NE by POS] Reject POS Pattern Hit - pattern:%s\n");
}

// Builds the sentence with the inclusive span replaced by its tag and tests that. In "call 5551234
// now", the span 5..11 gives "call NE_vc_number now". A start outside the text inserts no tag, and
// the text is then tested as it stands.
int Filter_NE_VcNumber(const char* text, const NeRuleArray* store, int start, int end) {
    if (!text) return 0;
    std::string copy;
    const int len = static_cast<int>(strnlen(text, NE_TEXT_MAX - 1));
    for (int i = 0; i < len; ++i) {
        if (i == start) {
            copy += "NE_vc_number";
            i = end > start ? end : start;
            continue;
        }
        copy += text[i];
    }
    // The tag can be longer than the number it replaces, so the rebuilt text may outgrow the limit
    // and is cut.
    if (copy.size() >= NE_TEXT_MAX) copy.resize(NE_TEXT_MAX - 1);
    return Filter_NE_By_Rule(store, "vc_number", copy.c_str());
}

// Does the same by words, taking them from the global sentence. For "call" 0..3, "555" 5..7,
// "1234" 9..12 and "now" 14..16, the span 5..12 gives "call NE_vc_number now": the first word
// lying inside the span writes the tag, and following words that begin within it are swallowed.
int Filter_NE_VcNumber2(const NeRuleArray* store, int start, int end) {
    if (!new_nlu_info) return 0;
    const NluSentence& s = new_nlu_info->sentence;
    const int words = std::clamp(s.pos_word_count, 0, static_cast<int>(NLU_WORDS_MAX));
    std::string rebuilt;
    for (int i = 0; i < words; ++i) {
        const PosWord& w = s.pos_words[i];
        if (!rebuilt.empty()) rebuilt += ' ';
        if (w.start >= start && w.end <= end) {
            rebuilt += "NE_vc_number";
            while (i + 1 < words && s.pos_words[i + 1].start <= end) ++i;
        } else {
            rebuilt += w.text;
        }
    }
    if (rebuilt.size() >= NE_TEXT_MAX) rebuilt.resize(NE_TEXT_MAX - 1);
    return Filter_NE_By_Rule(store, "vc_number", rebuilt.c_str());
}

// Adds at most one number to pre_cand and returns 1, or returns 0 if none is accepted. Since only
// one slot is taken, checking the list's room once at the top is enough.
int GetPhoneNumber(NluSentence* sentence, const NeRuleArray* store) {
    if (!sentence || !new_nlu_info) return 0;
    ENTITY_CAND_LIST& list = new_nlu_info->pre_cand;
    if (list.count < 0 || list.count >= ENTITY_CAND_MAX) return 0;
    char text[NE_TEXT_MAX];
    xstrncpy(text, sentence->norm_text, sizeof(text));
    const int len = static_cast<int>(strlen(text));
    for (int i = 0; i < len; ++i) {
        if (!IsDigit(text[i])) continue;
        const int s = i;
        std::string digits;
        int e = i;
        // A number runs on through spaces and punctuation until an ASCII letter, and ends at its
        // last digit. "call 555-1234 now" gives the digits 5551234 with the span 5..12.
        for (int k = i; k < len && !IsAsciiLetter(text[k]); ++k) {
            if (IsDigit(text[k])) {
                digits += text[k];
                e = k;
            }
        }
        i = e;
        // An overlong run is passed over as a whole, not shortened, because i already stands on
        // its last digit.
        if (static_cast<int>(digits.size()) > kMaxPhoneDigits) continue;
        DIALOG_LOG_PERSONAL(" >> vc_number = %s\n", digits.c_str());
        if (Filter_NE_VcNumber2(store, s, e)) continue;
        ENTITY_CAND& c = list.cand[list.count];
        Set_ENTITY_CAND(&c, digits.c_str(), digits.c_str(), digits.c_str(), "vc_number", s, e, c.kind, c.iserror, 0,
                        c.attr);
        ++list.count;
        return 1;
    }
    return 0;
}

#if !defined(DIALOG_BUILD_KO)
// The Korean build reads its own number syllables and scores names by sound.
int ISDIGIT_SYLL_GET_LEN(const char* text, int* length) {
    if (length) *length = 0;
    if (!text) return -1;
    for (int d = 0; d < 10; ++d) {
        const size_t n = strlen(kOrdinalSyll[d]);
        // Only the beginning of the text is compared, with no check for a word end: "seventy"
        // yields 7 with length 5.
        if (strncmp(text, kOrdinalSyll[d], n) == 0) {
            if (length) *length = static_cast<int>(n);
            return d;
        }
    }
    return -1;
}
#endif

// Returns the offset just past the title, or 0 for none. Titles are tried in table order, wherever
// they stand in the name; "Dr. Smith" gives 4.
int Find_Job_Position_Eng(const char* name) {
    if (!name) return 0;
    for (const char* title : kJobPositionsEng) {
        if (const char* hit = FindCaseless(name, title)) return static_cast<int>(hit - name + strlen(title));
    }
    return 0;
}

#if !defined(DIALOG_BUILD_KO)
// The Spanish and English builds compare contacts by their letters; the Korean build's
// transcription, phoneme score and contact comparison are its language pack's.
int Transcription2PA(const char* src, char* dst) {
    // dst must have room for all of src and its terminator; the caller below uses NE_TEXT_MAX
    // buffers on both sides.
    if (src && dst) strcpy(dst, src);
    return 0;
}

int Get_PhonemeScore(const char* a, const char* b) {
    if (!a || !b || !a[0] || !b[0]) return 0;
    const size_t la = strlen(a), lb = strlen(b);
    const size_t shorter = std::min(la, lb), longer = std::max(la, lb);
    size_t same = 0;
    for (size_t k = 0; k < shorter; ++k) same += a[k] == b[k];
    // Equal bytes at equal positions, as a percentage of the longer length, rounded down. "jon"
    // and "john" share two of four places and score 50; one inserted letter shifts everything
    // after it.
    return static_cast<int>(100 * same / longer);
}

int NLU_Compare_Contact_ENG(const char* a, const char* b) {
    if (!a || !b || !a[0] || !b[0]) return 0;
    char ca[NE_TEXT_MAX], cb[NE_TEXT_MAX];
    xstrncpy(ca, a, sizeof(ca));
    xstrncpy(cb, b, sizeof(cb));
    upper2lower_1byte(ca);
    upper2lower_1byte(cb);
    const int la = static_cast<int>(strlen(ca)), lb = static_cast<int>(strlen(cb));
    const char* left = ca;
    const char* right = cb;
    // Names whose lengths differ by at most one, both under 50 bytes, are compared directly.
    // Otherwise the longer one must contain a title, which is cut off with all that precedes it:
    // "Dr. Smith" against "smith" is 9 to 5, the offset is 4, and the score is 100.
    if (la < lb + 2 && la < 50) {
        if (!(lb < la + 2 && lb < 50)) {
            const int p = Find_Job_Position_Eng(cb);
            // No title gives 0 and the shortest title gives 3, so below 3 means none was found. A
            // title ending 30 or more bytes in is refused as well.
            if (p < 3 || p >= 30) return 0;
            right = cb + p;
        }
    } else {
        const int p = Find_Job_Position_Eng(ca);
        if (p < 3 || p >= 30) return 0;
        left = ca + p;
    }
    char ta[NE_TEXT_MAX], tb[NE_TEXT_MAX];
    Transcription2PA(left, ta);
    Transcription2PA(right, tb);
    return Get_PhonemeScore(ta, tb);
}
#endif

// The Korean action patterns of the domain experts: the pattern input built from the
// entity-tagged tokens, one pattern with its "LIKE" slots matched against it, and the
// matching rows of the pattern search turned into action candidates.
#include <dialogue/ko_understanding.h>

#include <dialogue/dialog_build.h>
#include <dialogue/name_tables.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_classify.h>

#include <android/log.h>
#include <pcre.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kWebSearch = 12001;
constexpr int kLikeScore = 65;
constexpr size_t kExpressionMax = 1023;  // bytes of a compiled pattern
constexpr int kOffsets = 3 * (KO_LIKE_SLOTS_MAX + 20);

const char* const lsp_pos_tag_list[] = {"MD", "A",  "NBU", "NB", "NCA", "NCS", "NC",  "NC1",    "NPROPER", "NN",
                                        "NPD", "NPP", "NQ", "PV", "PA", "PAD", "XPA", "XPV", "SUFFIX", "ENG", nullptr};
const char* const lsp_use_word_list[] = {"강하게", "캘린더", "이리로", "세게", "내리", "어디", "어딨는지", "눌러",
                                         "얼마나", "요리", "도로", "써머타임", "안", "않", "지마", "말", nullptr};
const char* const lsp_no_use_word_list[] = {"좀", nullptr};
const char* const eomi_pos_tag_list[] = {"ECC", "ECS", "ECX", "EF", "EP", "ETM", "ETN", "AUXA", "AUXV", "COP",
                                         "PREF", nullptr};

bool InList(const char* text, const char* const* list) {
    for (; *list; ++list) {
        if (strcmp(text, *list) == 0) return true;
    }
    return false;
}

// Appends one word or item of the pattern input, keeping it within its field.
void AddInputWord(std::string& input, const char* word, const char* tag) {
    if (!word[0] || !tag[0]) return;
    const bool spaced = !input.empty() && input.back() != ' ';
    if (spaced) input += ' ';
    if (strstr(word, "dt_")) {
        input += "dt_";
    } else if (strstr(word, "tm_")) {
        input += "tm_";
    } else if (tag[0] == 'J') {
        input += "@j";
    } else if (Use_EOMI_POStag_KOR(tag) && !Use_LSP_POStag_KOR(word, tag)) {
        input += "@e";
    } else if (No_Use_LSP_POStag_KOR(word, tag)) {
        input += word;
    } else if (spaced) {
        input.pop_back();
    }
}

bool IsContentsEntity(const PosWord& token) {
    return strcmp(token.text, "vc_contact") == 0 || strcmp(token.text, "vc_contents") == 0;
}

// The tagger's tokens standing for one entity: from the one starting where it starts
// until the next starts at or after its end (the list's last token ends it too).
void AddEntityWords(const NluSentence* s, const PosWord& ne, std::string& input) {
    const int n = DM_Bounded_Count(s->pos_word_count, NLU_WORDS_MAX);
    int k = 0;
    while (k < n && s->pos_words[k].start != ne.start) ++k;
    for (; k < n; ++k) {
        AddInputWord(input, s->pos_words[k].text, s->pos_words[k].tag);
        if (k + 1 >= n || s->pos_words[k + 1].start >= ne.end || k + 1 == n - 1) break;
    }
}

// The pattern with its "LIKE_S_<class>_E" markers made lazy groups; false when it
// grows past its limit.
bool LikeExpression(const char* pattern, NluSentence* s, std::string& out) {
    static const char kMarker[] = "LIKE_S_";
    int groups = 0;
    for (const char* p = pattern; *p;) {
        if (strncmp(p, kMarker, sizeof(kMarker) - 1) == 0) {
            const char* name = p + sizeof(kMarker) - 1;
            const char* end = strstr(name, "_E");
            if (end) {
                ++groups;
                if (s->like_slot_count < KO_LIKE_SLOTS_MAX) {
                    LikeSlot& slot = s->like_slots[s->like_slot_count++];
                    slot = {};
                    xstrncpy(slot.cls, std::string(name, end - name).c_str(), sizeof(slot.cls));
                    slot.group = groups;
                }
                out += "(.*?)";
                p = end + 2;
                continue;
            }
        }
        // Only capturing groups count towards the slots' group numbers.
        if (*p == '(' && (p == pattern || p[-1] != '\\') && p[1] != '?') ++groups;
        out += *p++;
    }
    return out.size() <= kExpressionMax;
}

// The entity-tagged tokens the pattern input's words stand for (words left out of it
// are not counted).
std::vector<int> CountedTokens(const NluSentence* s) {
    std::vector<int> tokens;
    for (int i = 0; i < DM_Bounded_Count(s->ne_pos_word_count, NLU_WORDS_MAX); ++i) {
        if (!InList(s->ne_pos_words[i].text, lsp_no_use_word_list)) tokens.push_back(i);
    }
    return tokens;
}

int Spaces(const std::string& text, size_t from, size_t to) {
    int n = 0;
    for (size_t i = from; i < to && i < text.size(); ++i) n += text[i] == ' ';
    return n;
}

// The slot's value as it stands in the normalised text, kept only when the store has a
// similar entry of the slot's class.
void CheckSlot(NluSentence* s, LikeSlot& slot, const std::string& captured) {
    xstrncpy(slot.value, captured.c_str(), sizeof(slot.value));
    const std::string input = s->pattern_text;
    const size_t at = input.find(captured);
    const std::vector<int> tokens = CountedTokens(s);
    if (captured.empty() || at == std::string::npos) return;
    const size_t first = Spaces(input, 0, at);
    const size_t last = first + Spaces(captured, 0, captured.size());
    if (first >= tokens.size() || last >= tokens.size()) return;
    const PosWord& a = s->ne_pos_words[tokens[first]];
    const PosWord& b = s->ne_pos_words[tokens[last]];
    const int length = static_cast<int>(strnlen(s->norm_text, DM_TEXT_SIZE));
    if (a.start < 0 || b.end > length || b.end <= a.start) return;
    xstrncpy(slot.value, std::string(s->norm_text + a.start, b.end - a.start).c_str(), sizeof(slot.value));
    if (Search_Like_NE_KOR(slot.value, slot.cls, kLikeScore) != 1) slot.value[0] = '\0';
}


}  // namespace

const int remove_action_candidate_pair_kor[][3] = {
    {1501, 12001, 0},  {1024, 12001, 0},  {1074, 12001, 0},  {6001, 12001, 0},  {14002, 12001, 0},
    {6001, 4001, 0},   {1071, 1001, 0},   {1071, 1041, 0},   {1074, 1031, 6},   {1074, 1031, 7},
    {1501, 1044, 0},   {1501, 1041, 0},   {1501, 1012, 0},   {1501, 1013, 0},   {1501, 1701, 0},
    {1012, 1501, 0},   {1013, 1501, 0},   {21001, 2010, 0},  {21001, 2006, 0},  {21001, 2008, 0},
    {21001, 2009, 0},  {1301, 24003, 0},  {1302, 24004, 0},  {13001, 24007, 0}, {13001, 24001, 0},
    {13001, 25001, 0}, {13001, 25005, 0}, {13001, 25006, 0}, {13001, 1501, 0},  {2012, 25006, 0},
    {2012, 25005, 0},  {22001, 26003, 0}, {1044, 1502, 0},   {1501, 1502, 0},   {0, 0, 0},
};

int No_Use_LSP_POStag_KOR(const char* word, const char*) { return word && InList(word, lsp_no_use_word_list) ? 0 : 1; }

int Use_LSP_POStag_KOR(const char* word, const char* tag) {
    if (!word || !tag) return 0;
    return strcmp(tag, "NE") == 0 || InList(word, lsp_use_word_list) || InList(tag, lsp_pos_tag_list) ? 1 : 0;
}

int Use_EOMI_POStag_KOR(const char* tag) { return tag && InList(tag, eomi_pos_tag_list) ? 1 : 0; }

int Get_Tagged_Input_KOR(NluSentence* s, const char*, int keep_ne) {
    if (!s) return 1;
    std::string input;
    for (int i = 0; i < DM_Bounded_Count(s->ne_pos_word_count, NLU_WORDS_MAX); ++i) {
        const PosWord& token = s->ne_pos_words[i];
        if (keep_ne == 0 && IsContentsEntity(token)) {
            AddEntityWords(s, token, input);
        } else {
            AddInputWord(input, token.text, token.tag);
        }
    }
    // A pattern input cut inside a word would match other patterns: it ends at a word.
    if (input.size() >= DM_TEXT_SIZE) {
        input.resize(DM_TEXT_SIZE - 1);
        const size_t space = input.rfind(' ');
        input.resize(space == std::string::npos ? 0 : space);
    }
    xstrncpy(s->pattern_text, input.c_str(), sizeof(s->pattern_text));
    return 1;
}

int LSP_Matching_KOR(NluSentence* s, int index) {
    if (!s || index < 0 || index >= DM_Bounded_Count(s->pattern_count, NLU_PATTERNS_MAX)) return 0;
    s->like_slot_count = 0;
    std::string expression;
    if (!LikeExpression(s->patterns[index].pattern, s, expression)) return 0;
    const char* error = nullptr;
    int offset = 0;
    pcre* re = pcre_compile(expression.c_str(), PCRE_CASELESS, &error, &offset, nullptr);
    if (!re) {
        __android_log_print(ANDROID_LOG_DEBUG, DIALOG_LOG_TAG, "%s at %d\n", error, offset);
        return 0;
    }
    int ovector[kOffsets];
    const std::string input = s->pattern_text;
    const int rc = pcre_exec(re, nullptr, input.c_str(), static_cast<int>(input.size()), 0, 0, ovector, kOffsets);
    pcre_free(re);
    for (int i = 0; i < s->like_slot_count; ++i) {
        LikeSlot& slot = s->like_slots[i];
        slot.value[0] = '\0';
        if (rc <= slot.group || ovector[2 * slot.group] < 0) continue;
        const int from = ovector[2 * slot.group], to = ovector[2 * slot.group + 1];
        CheckSlot(s, slot, input.substr(from, to - from));
    }
    for (int i = 0; i < s->like_slot_count; ++i) {
        if (s->like_slots[i].value[0] == '\0') return 0;
    }
    return rc >= 0 ? 1 : 0;
}

int Is_Remove_Action_Candidate_Pair_KOR(const NluSentence* s, const char* action, const char* dialog_act) {
    const int main_action = DM_Get_MainAction_Type(action);
    const int act = DM_Get_DialogAct_Type(dialog_act);
    if (main_action == 0 || act == 0) return 1;
    for (const int* row = remove_action_candidate_pair_kor[0]; row[0] != 0; row += 3) {
        if (row[0] != main_action || (row[2] != 0 && row[2] != act)) continue;
        for (int i = 0; i < DM_Bounded_Count(s->action_candidate_count, NLU_ACTION_CANDIDATES_MAX); ++i) {
            if (s->action_candidates[i].main_action == row[1]) return 1;
        }
    }
    return 0;
}

int LSP_Extract_Action_Candidate_KOR(NluSentence* s, double score, int multi) {
    if (!s || (multi == 1 && s->action_candidate_count > 0)) return 1;
    const int only_entity = s->ne_pos_word_count == 1 && strcmp(s->ne_pos_words[0].tag, "NE") == 0 ? 1 : 0;
    for (int r = 0; r < DM_Bounded_Count(s->pattern_count, NLU_PATTERNS_MAX); ++r) {
        if (s->action_candidate_count == 1 && s->action_candidates[0].main_action == kWebSearch) break;
        const PatternRow& row = s->patterns[r];
        const int c = Get_Action_Candidate_Index(s, row.domain, row.action, multi == 1 ? 1 : 0);
        if (c < 0 || c >= NLU_ACTION_CANDIDATES_MAX || c < s->action_candidate_count) continue;
        if (LSP_Matching_KOR(s, r) != 1) continue;
        if (Include_Clue_Word("clue_capture") == 1 &&
            (strcmp(row.domain, "browser") == 0 || strcmp(row.domain, "gallery") == 0)) {
            continue;
        }
        if (multi != 1 && !only_entity && Is_Remove_Action_Candidate_Pair_KOR(s, row.action, row.dialog_act) == 1) {
            continue;
        }
        Fill_Action_Candidate(s->action_candidates[c], row, score, only_entity);
        ++s->action_candidate_count;
    }
    return 1;
}

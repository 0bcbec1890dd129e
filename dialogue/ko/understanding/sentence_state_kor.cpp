// The sentence-state filter after classification: tense and modal rules over the feature
// items tell a statement (past, denied, in progress) from a request, and a classified
// statement is discarded unless an exception lists its stem and main action. The rules
// and exceptions come from two lists of the classifier database.
#include <dialogue/ko_understanding.h>

#include <dialogue/DB_manager.h>
#include <dialogue/dialog_build.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_classify.h>

#include <android/log.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Decides from tense and modality whether a classified sentence keeps its action. The loaders fill
// these four tables, rules and exceptions apart. Domain_Filtering_KOR then runs both analyses,
// which store a value and a stem on the sentence, and Filtering_State looks these up together with
// the main action, so classification must have run before. The training side goes the other way:
// get_except_state_stem adds exceptions from analysed sentences, and save_except_state_stem writes
// them in the format the loader reads.
StateRuleTable tense, modal;
StateExceptionTable except_tense, except_modal;

namespace {

// Past and denial share the value -1; only the table and the sentence field tell them apart.
constexpr int kPast = -1, kDenial = -1, kProgressive = 1;
constexpr int kDomainHelp = 18, kAppsRun = 1501, kMemoSearch = 1044;
constexpr int kDiscardedByState = 4;

const char kRuleList[] = "sentence_state_rule.list";
const char kExceptList[] = "sentence_state_except.list";

struct Section {
    const char* name;
    int value;
};
// The value 0 of #present and #request is also the result when no rule fits. Such a rule still
// ends the walk when it matches, so it shields a sentence from the rules listed after it.
const Section kSections[] = {{"#past", -1}, {"#present", 0}, {"#future", 1},
                             {"#deny", -1}, {"#ing", 1},     {"#request", 0}};

// A leading '*' means "contains the rest"; without it the whole item must be equal.
bool Matches(const char* pattern, const char* item) {
    if (pattern[0] == '*') return strstr(item, pattern + 1) != nullptr;
    return strcmp(pattern, item) == 0;
}

bool IsPredicate(const char* item) { return strstr(item, "/PV") || strstr(item, "/PA") || strstr(item, "/XPV"); }

const char* Item(const NluSentence* s, int k) { return s->features[k].text; }

int Features(const NluSentence* s) { return DM_Bounded_Count(s->feature_count, NLU_WORDS_MAX); }

// The rule walk shared by tense and modal; the tense walk stops at a sentence ending in
// a noun.
int Analyze(NluSentence* s, const StateRuleTable& table, bool noun_stop, int32_t* value, char* stem) {
    *value = 0;
    stem[0] = '\0';
    const int items = Features(s);
    // Table order decides: the first rule that fits anywhere in its walk wins, even if a later
    // rule would fit nearer the end of the sentence.
    for (int r = 0; r < DM_Bounded_Count(table.count, STATE_RULES_MAX); ++r) {
        const StateRule& rule = table.rule[r];
        // Finds the last used pattern, which is the one tried against item k. Unused slots are
        // empty.
        int j = STATE_PATTERNS - 1;
        while (j >= 0 && rule.pattern[j][0] == '\0') --j;
        if (j < 0) continue;
        for (int k = items - 1; k >= 0; --k) {
            const char* item = Item(s, k);
            // A joined item cannot be the anchor of a rule.
            if (strchr(item, '+')) continue;
            // An item counts as final when nothing follows it or when the next one is a joined
            // item. A noun there ends the whole analysis, not just this rule, with value 0 and an
            // empty stem.
            if (noun_stop && (k == items - 1 || strchr(Item(s, k + 1), '+')) && strstr(item, "/NC")) return 0;
            if (Matches(rule.pattern[j], item)) {
                bool all = true;
                for (int n = 0; n < j && all; ++n) {
                    const int at = k - (j - n);
                    // The earlier patterns must match the items directly in front. With j = 2 and
                    // k = 5, patterns 0 and 1 are tried on items 3 and 4; a position before the
                    // sentence start fails.
                    all = at >= 0 && Matches(rule.pattern[n], Item(s, at));
                }
                if (all) {
                    *value = rule.value;
                    extract_stem(s, k, j, stem);
                    return *value;
                }
            }
            // The predicate itself has been tried by now. Going further back would let an earlier
            // clause decide the state.
            if (IsPredicate(item)) break;
        }
    }
    return 0;
}

bool Excepted(const StateExceptionTable& table, int value, const char* stem, const char* action) {
    for (int i = 0; i < DM_Bounded_Count(table.count, STATE_EXCEPTIONS_MAX); ++i) {
        const StateException& e = table.entry[i];
        if (e.value == value && strcmp(e.stem, stem) == 0 && strcmp(e.main_action, action) == 0) return true;
    }
    return false;
}

// The buffer has room for STATE_LINE_MAX characters, a newline and the terminator, so a line that
// fills it without a newline is too long.
bool ReadLine(FILE* file, char (&line)[STATE_LINE_MAX + 2], bool* too_long) {
    if (!fgets(line, sizeof(line), file)) return false;
    size_t n = strlen(line);
    *too_long = n > STATE_LINE_MAX && line[n - 1] != '\n';
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
    return true;
}

void Drop(NluSentence* s) {
    s->action_candidate_count = 0;
    Copy_Domain_Action_Dialact(s);
}

bool HasFeature(const NluSentence* s, const char* item) {
    for (int k = 0; k < Features(s); ++k) {
        if (strcmp(Item(s, k), item) == 0) return true;
    }
    return false;
}

// Returns 1 when the exception is present afterwards, whether new or already listed, and 0 when
// the table is full.
int AddException(StateExceptionTable& table, int value, const char* stem, const NluSentence* s) {
    if (Excepted(table, value, stem, s->main_action_name)) return 1;
    if (table.count < 0 || table.count >= STATE_EXCEPTIONS_MAX) return 0;
    StateException& e = table.entry[table.count++];
    e = {};
    e.value = value;
    xstrncpy(e.stem, stem, sizeof(e.stem));
    xstrncpy(e.main_action, s->main_action_name, sizeof(e.main_action));
    xstrncpy(e.example, s->norm_text, sizeof(e.example));
    return 1;
}

void WriteExceptions(FILE* out, const StateExceptionTable& table, int value) {
    for (int i = 0; i < DM_Bounded_Count(table.count, STATE_EXCEPTIONS_MAX); ++i) {
        const StateException& e = table.entry[i];
        if (e.value == value && e.stem[0]) fprintf(out, "%s\t%s\t%s\n", e.main_action, e.stem, e.example);
    }
}

}  // namespace

// Needs new_nlu_info to be allocated; NLU_Create calls this after Alloc_Memory and before the
// resources load.
void Set_State_Info_Configuration() {
    xstrncpy(new_nlu_info->resource_names[NLU_STATE_RULE_LIST], kRuleList, NLU_PATH_FIELD_SIZE);
    xstrncpy(new_nlu_info->resource_names[NLU_STATE_EXCEPT_LIST], kExceptList, NLU_PATH_FIELD_SIZE);
}

// Splits "a+b+c" into three patterns and returns 3. Empty pieces are skipped, and a line with
// nothing else returns 0 and adds no rule. The rule is built locally and stored last, so a return
// of -1 leaves the table as it was.
int parse_state_feature(int value, const char* line, StateRuleTable* table) {
    if (!line || !table) return -1;
    StateRule rule = {};
    rule.value = value;
    int pieces = 0;
    for (const char* p = line;;) {
        const char* plus = strchr(p, '+');
        const size_t n = plus ? static_cast<size_t>(plus - p) : strlen(p);
        if (n > 0) {
            // A cut pattern or a dropped fourth one would be another rule.
            if (pieces >= STATE_PATTERNS || n >= STATE_PATTERN_SIZE) return -1;
            memcpy(rule.pattern[pieces++], p, n);
        }
        if (!plus) break;
        p = plus + 1;
    }
    if (pieces == 0) return 0;
    if (table->count < 0 || table->count >= STATE_RULES_MAX) return -1;
    table->rule[table->count++] = rule;
    return pieces;
}

// Reads "action, tab, stem", optionally followed by a tab and an example, which is not kept. A
// line without a tab or with an empty stem is skipped and returns the unchanged count; only -1 is
// an error.
int parse_state_except_feature(int value, const char* line, StateExceptionTable* table) {
    if (!line || !table) return -1;
    const char* tab = strchr(line, '\t');
    if (!tab) return table->count;
    const char* stem = tab + 1;
    const char* end = strchr(stem, '\t');
    const size_t action_n = static_cast<size_t>(tab - line);
    const size_t stem_n = end ? static_cast<size_t>(end - stem) : strlen(stem);
    if (stem_n == 0) return table->count;
    // A cut action or stem would be compared as a different one, so a field that does not fit is
    // an error.
    if (action_n >= STATE_ACTION_SIZE || stem_n >= KO_STATE_STEM_SIZE) return -1;
    if (table->count < 0 || table->count >= STATE_EXCEPTIONS_MAX) return -1;
    StateException& e = table->entry[table->count++];
    // Clearing the entry also terminates both strings, since memcpy copies no terminator.
    e = {};
    e.value = value;
    memcpy(e.main_action, line, action_n);
    memcpy(e.stem, stem, stem_n);
    return table->count;
}

// Kind 0 reads rules, kind 1 exceptions. Both tables of that kind are emptied first, so a load
// replaces and never appends. After a failure they hold the lines read up to that point.
int load_state_feature(FILE* file, int kind) {
    if (!file || (kind != 0 && kind != 1)) return 0;
    if (kind == 0) {
        tense = {};
        modal = {};
    } else {
        except_tense = {};
        except_modal = {};
    }
    int section = -1;  // 0 tense, 1 modal
    // Stays in force until the next '#' line; a change between @tense and @modal does not reset
    // it.
    int value = 0;
    char line[STATE_LINE_MAX + 2];
    bool too_long = false;
    while (ReadLine(file, line, &too_long)) {
        if (too_long) return 0;
        if (line[0] == '\0') continue;
        if (strcmp(line, "@tense") == 0 || strcmp(line, "@modal") == 0) {
            section = line[1] == 't' ? 0 : 1;
            continue;
        }
        // Lines ahead of the first @tense or @modal belong to no table and are ignored.
        if (section < 0) continue;
        bool header = false;
        for (const Section& h : kSections) {
            if (strcmp(line, h.name) == 0) {
                value = h.value;
                header = true;
            }
        }
        if (header) continue;
        const int read = kind == 0 ? parse_state_feature(value, line, section == 0 ? &tense : &modal)
                                   : parse_state_except_feature(value, line, section == 0 ? &except_tense : &except_modal);
        if (read < 0) return 0;
    }
    return 1;
}

int State_Resourse_Load_KOR(const NluInfo* config) {
    if (!config) return 0;
    const char* names[2] = {config->resource_names[NLU_STATE_RULE_LIST], config->resource_names[NLU_STATE_EXCEPT_LIST]};
    for (int kind = 0; kind < 2; ++kind) {
        FILE* file = DB_GetDataByFile(names[kind], DB_KIND_LIST);
        // A file that could not be opened is passed on as null, for which load_state_feature
        // returns 0, so both failures share the path below.
        const int loaded = load_state_feature(file, kind);
        if (file) fclose(file);
        if (!loaded) {
            __android_log_print(ANDROID_LOG_DEBUG, DIALOG_LOG_TAG, "ERROR: Cannot read input file, %s", names[kind]);
            return 0;
        }
    }
    return 1;
}

int Load_State_Resourse_Training(const char* rule_path, const char* except_path) {
    const char* paths[2] = {rule_path, except_path};
    for (int kind = 0; kind < 2; ++kind) {
        FILE* file = paths[kind] ? fopen(paths[kind], "r") : nullptr;
        if (!file) return 0;
        const int loaded = load_state_feature(file, kind);
        fclose(file);
        if (!loaded) return 0;
    }
    return 1;
}

int extract_stem(const NluSentence* s, int k, int j, char* out) {
    std::string stem;
    // Walks the matched items from k back to k - j. Each predicate replaces the one found before,
    // so the earliest in the span remains; without one the stem is empty.
    for (int n = j; n >= 0; --n) {
        const int at = k - j + n;
        if (at < 0) break;
        const char* item = Item(s, at);
        if (!IsPredicate(item)) continue;
        const char* before = at > 0 ? Item(s, at - 1) : "";
        // "하/" after a noun says little alone, so the noun is joined on, as in "전화/NC+하/XPV". A
        // preceding "안/" is joined in the same way to keep the negation. The item in front may lie
        // outside the matched span.
        if ((strncmp(item, "하/", strlen("하/")) == 0 && strstr(before, "/NC")) || strncmp(before, "안/", strlen("안/")) == 0) {
            stem = std::string(before) + "+" + item;
        } else {
            stem = item;
        }
    }
    xstrncpy(out, stem.c_str(), KO_STATE_STEM_SIZE);
    return static_cast<int>(strlen(out));
}

int analyze_tense(NluSentence* s) { return Analyze(s, tense, true, &s->tense, s->tense_stem); }

int analyze_modal(NluSentence* s) { return Analyze(s, modal, false, &s->modal, s->modal_stem); }

// An exception clears only its own flag. A past sentence with an excepted stem is still discarded
// if its modal value is denial or progressive and not excepted.
int Filtering_State(const NluSentence* s) {
    bool past = s->tense == kPast;
    bool modal_flag = s->modal == kDenial || s->modal == kProgressive;
    if (past && Excepted(except_tense, s->tense, s->tense_stem, s->main_action_name)) past = false;
    if (modal_flag && Excepted(except_modal, s->modal, s->modal_stem, s->main_action_name)) modal_flag = false;
    return past || modal_flag ? 1 : 0;
}

int Domain_Filtering_KOR(NluSentence* s) {
    if (!s) return 0;
    analyze_tense(s);
    analyze_modal(s);
    if (Filtering_State(s) == 1) {
        Drop(s);
        // Set after Drop, so this value stands whatever the copy in there writes.
        s->classify_type = kDiscardedByState;
        // The utterance is personal: the debug log only, never standard output.
        DIALOG_LOG_PERSONAL("  >> STATE_FILTERING : %s\n", s->norm_text);
        return 1;
    }
    // These word rules run only when the state filter kept the sentence. The first two need an
    // exact feature item; the last two search the spaceless text, so spacing does not matter.
    const bool drop = (HasFeature(s, "너/NPP") && s->domain != kDomainHelp) ||
                      (HasFeature(s, "종료/NC") && s->main_action == kAppsRun) ||
                      (strstr(s->nospace_text, "로또") && strstr(s->nospace_text, "추천")) ||
                      (strstr(s->nospace_text, "노트북") && s->main_action == kMemoSearch);
    if (!drop) return 0;
    Drop(s);
    return 1;
}

// Needs the results of both analyses on the sentence. A later Filtering_State with the same value,
// stem and main action then finds the exception. Returns 1 even if a table had no room.
int get_except_state_stem(const NluSentence* s) {
    if (!s) return 1;
    if (s->tense == kPast && s->tense_stem[0]) AddException(except_tense, s->tense, s->tense_stem, s);
    if ((s->modal == kDenial || s->modal == kProgressive) && s->modal_stem[0]) {
        AddException(except_modal, s->modal, s->modal_stem, s);
    }
    return 1;
}

int save_except_state_stem(const char* path) {
    // The temporary file lies beside the target, so rename can replace the old list in one step
    // and a failed write leaves it untouched. mkstemp puts the real name in place of the X
    // letters.
    const std::string temporary = std::string(path ? path : "") + ".XXXXXX";
    std::string name = temporary;
    const int fd = path ? mkstemp(name.data()) : -1;
    FILE* out = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (!out) {
        // fdopen takes over the descriptor only when it succeeds.
        if (fd >= 0) close(fd);
        printf("can't open <%s>\n", path ? path : "");
        return 0;
    }
    fprintf(out, "@tense\n#past\n");
    // The main action goes first, then the stem, as parse_state_except_feature expects. Entries
    // are written for the three values that Filtering_State looks up; the other headings stay
    // empty.
    WriteExceptions(out, except_tense, kPast);
    fprintf(out, "\n#present\n\n#future\n\n@modal\n\n#deny\n");
    WriteExceptions(out, except_modal, kDenial);
    fprintf(out, "\n#ing\n");
    WriteExceptions(out, except_modal, kProgressive);
    fprintf(out, "\n#request\n");
    const bool written = !ferror(out);
    // ferror had to be read while the stream was open. fclose flushes the last data and can fail
    // too, so rename runs only after both checks pass.
    if (fclose(out) != 0 || !written || rename(name.c_str(), path) != 0) {
        unlink(name.c_str());
        return 0;
    }
    return 1;
}

// Action candidates of one domain expert from the full-text pattern table: the pattern
// text of the sentence, the expert's pattern query, the regular pattern of each row
// against the normalised sentence, the language's row filters, and at the end the
// ranking of all experts' candidates by main-action priority.
#include <dialogue/DB_manager.h>
#include <dialogue/codepage.h>
#include <dialogue/dialog_build.h>
#include <dialogue/dialog_manager.h>
#include <dialogue/name_tables.h>
#include <dialogue/ne_filter.h>
#include <dialogue/ne_dict.h>
#include <dialogue/ne_select.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_classify.h>
#include <dialogue/nlu_process.h>
#include <dialogue/normalize_eng.h>
#if defined(DIALOG_BUILD_KO)
#include <dialogue/ko_understanding.h>
#endif

#include <android/log.h>
#include <pcre.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace {

// The first three are main-action ids and the last two are domain ids (21 and 22 in domain_table),
// so they are compared with different fields of a candidate.
constexpr int kWebSearch = 12001;
constexpr int kAppsRun = 1501;
constexpr int kGuide = 1502;
constexpr int kGallery = 21;
constexpr int kBrowser = 22;
constexpr int kMeasureCopy = 499;  // bytes of a pattern that are measured or filtered

// Clamps a stored count to the array it describes, so loops neither start from a negative count
// nor run past the end.
int Bounded(int count, int max) { return count < 0 ? 0 : count > max ? max : count; }

bool HasEntity(const char* name) { return Get_Matched_NE_List(name) != nullptr; }

void NormalizedSentence(const NluSentence* s, char* out) {
#if defined(DIALOG_BUILD_ES)
    getNormalizedSentence_ES(out, s);
#else
    getNormalizedSentence_ENG(out, s);
#endif
}

// Id 0 has no reachable row, so this is DM_NO_PRIORITY. Smaller numbers rank higher, and a
// candidate whose priority is not below this value is dropped at the end of
// Rerank_Action_Candidate.
int BasePriority() { return DM_Get_MainAction_Priority(0); }


// The lookups answer 0 for an unknown name, so a row with a misspelt action or dialogue act is
// refused here.
bool RowHasIds(const PatternRow& row) {
    return DM_Get_MainAction_Type(row.action) != 0 && DM_Get_DialogAct_Type(row.dialog_act) != 0;
}

// The literal length of a pattern: wildcards, word classes and entity names removed.
int Measure(const char* pattern) {
    char copy[kMeasureCopy + 1];
    xstrncpy(copy, pattern, sizeof(copy));
    Remove_Word(copy, ".*?");
    // This is a literal text search, not a regular expression. It must run before the NE step: the
    // class contains a blank and an underscore, so that step would split it and count a piece of
    // it as an entity.
    Remove_Word(copy, "[a-zA-ZáéíóúñÁÉÍÓÚÑ_ ]+");
    // Each entity name shrinks to the two letters NE, so long names earn no extra length. "call
    // .*? vc_contact$" becomes "call vc_contact$", then "call NE$", and measures 8.
    Remove_Word(copy, "NE");
    return static_cast<int>(strlen(copy));
}

// Copies a result column; false when it does not fit its field, where a cut value would
// be another expression or another name.
bool CopyField(char* out, const char* value, size_t size) {
    const char* v = value ? value : "";
    if (strlen(v) >= size) return false;
    strcpy(out, v);
    return true;
}

// Runs one of the search's fixed statements, kept prepared on the connection.
int RunStatement(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = DB_Lease_Statement(db, sql);
    // A missing statement is reported as an error even when the connection holds no error code;
    // otherwise the caller would take it for success.
    if (!statement) return sqlite3_errcode(db) == SQLITE_OK ? SQLITE_ERROR : sqlite3_errcode(db);
    int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) rc = SQLITE_OK;
    DB_Return_Statement(statement);
    return rc;
}

// One search: the pattern query for the expert over `sentence` (already in the table's
// encoding), its rows into the sentence's pattern rows. convert_out turns a KEYWORD or
// PATTERN value into the build's encoding (null: as it is).
int SearchTable(sqlite3* db, const char* table, const char* expert, const char* sentence, NluSentence* s,
                void (*convert_out)(const char*, std::string&)) {
    PatternQuery query;
    if (!db || !DB_Is_Known_Table(db, table) || !generate_query(table, expert, sentence, &query)) return 0;
    // The pattern count is reset here, so rows of an earlier search are not matched again.
    if (query.match.empty()) {  // no word to look for: no row can match
        s->pattern_count = 0;
        return 1;
    }
    // The matches are gathered in RESULT.Results inside a transaction that ends in a rollback on
    // success as well, so each search leaves no rows behind for the next one.
    bool ok = RunStatement(db, "BEGIN TRANSACTION;") == SQLITE_OK;
    sqlite3_stmt* insert = ok ? DB_Lease_Statement(db, query.sql.c_str()) : nullptr;
    ok = insert != nullptr;
    if (ok) {
        // SQLITE_TRANSIENT makes SQLite copy the text. The statement stays prepared after this
        // function returns, and by then the strings of query are gone.
        sqlite3_bind_text(insert, 1, query.match.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, query.sentence.c_str(), -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(insert) == SQLITE_DONE;
    }
    DB_Return_Statement(insert);
    if (ok) ok = RunStatement(db, "CREATE INDEX IF NOT EXISTS RESULT.Idx_Results ON Results(nMatchedKeywords);") ==
                 SQLITE_OK;
    if (!ok) {
        RunStatement(db, "ROLLBACK TRANSACTION;");
        return 0;
    }
    // The order matters because reading stops at NLU_PATTERNS_MAX rows: those with the most
    // matched keywords come first and are the ones kept. It is also the order in which ExtractRows
    // tries them.
    sqlite3_stmt* select = DB_Lease_Statement(
        db, "SELECT docid, DOMAIN, ACTION, DAILACT, KEYWORD, PATTERN FROM RESULT.Results ORDER BY nMatchedKeywords DESC;");
    if (!select) printf("%s\n", sqlite3_errmsg(db));
    int count = 0;
    while (select && count < NLU_PATTERNS_MAX) {
        const int rc = sqlite3_step(select);
        if (rc != SQLITE_ROW) {
            if (rc != SQLITE_DONE) printf("%s\n", sqlite3_errmsg(db));
            break;
        }
        // The text pointers belong to the statement and expire at the next step, so everything
        // needed is copied before the loop goes round.
        const auto column = [select](int i) { return reinterpret_cast<const char*>(sqlite3_column_text(select, i)); };
        const char* domain = column(1);
        const char* action = column(2);
        const char* act = column(3);
        const char* keyword_value = column(4);
        const char* pattern_value = column(5);
        PatternRow& row = s->patterns[count];
        std::string keyword = keyword_value ? keyword_value : "", pattern = pattern_value ? pattern_value : "";
        if (convert_out) {
            convert_out(keyword_value ? keyword_value : "", keyword);
            convert_out(pattern_value ? pattern_value : "", pattern);
        }
        // One field that does not fit discards the whole row. As count has not moved, the next row
        // overwrites the partly filled slot.
        if (!CopyField(row.domain, domain, sizeof(row.domain)) || !CopyField(row.action, action, sizeof(row.action)) ||
            !CopyField(row.dialog_act, act, sizeof(row.dialog_act)) ||
            !CopyField(row.pattern, pattern.c_str(), sizeof(row.pattern))) {
            continue;
        }
        xstrncpy(row.keyword, keyword.c_str(), sizeof(row.keyword));  // kept only for the record
        ++count;
    }
    DB_Return_Statement(select);
    s->pattern_count = count;
    return RunStatement(db, "ROLLBACK TRANSACTION;") == SQLITE_OK ? 1 : 0;
}

void Utf8ToCp949(const char* in, std::string& out) {
    // A CP949 character takes at most two bytes and a non-ASCII one takes at least two in UTF-8,
    // so the input's length is enough. Assigning through c_str() then drops the unused tail.
    std::string buffer(strlen(in) + 1, '\0');
    utf8_to_cp949(in, buffer.data());
    out = buffer.c_str();
}

int Search(NluSentence* s, const char* expert) {
    const char* table = new_nlu_info->resource_names[NLU_PATTERN_TABLE];
#if defined(DIALOG_BUILD_KO)
    return LSP_Table_Search_CP949(new_nlu_info->classifier_db, table, expert, s);
#else
    return LSP_Table_Search_UTF8(new_nlu_info->classifier_db, table, expert, s);
#endif
}

int Extract(NluSentence* s, double score, int mode) {
#if defined(DIALOG_BUILD_ES)
    return LSP_Extract_Action_Candidate_ES(s, score, mode);
#elif defined(DIALOG_BUILD_KO)
    return LSP_Extract_Action_Candidate_KOR(s, score, mode);
#else
    return LSP_Extract_Action_Candidate_ENG(s, score, mode);
#endif
}

int TaggedInput(NluSentence* s, const char* expert, int keep) {
#if defined(DIALOG_BUILD_KO)
    return Get_Tagged_Input_KOR(s, expert, keep);
#else
    return Get_Tagged_Input_ENG(s, expert, keep);
#endif
}

bool HasCandidateAction(const NluSentence* s, int main_action) {
    for (int i = 0; i < Bounded(s->action_candidate_count, NLU_ACTION_CANDIDATES_MAX); ++i) {
        if (s->action_candidates[i].main_action == main_action) return true;
    }
    return false;
}

// The candidate stays in the list with its other fields intact. Rerank_Action_Candidate can still
// give it its table priority back, and otherwise cuts it off after sorting.
void Demote(ActionCandidate& c) { c.priority = BasePriority(); }

}  // namespace

// Each row is {new action, action already present, dialogue act}; act 0 stands for any act. {1074,
// 1031, 6} refuses a 1074 row with act 6 (ask_dday) once 1031 is a candidate. The rule works in
// one direction: 1031 arriving after 1074 is not affected by it. The row of zeros ends the scan.
const int remove_action_candidate_pair[][3] = {
    {1024, 12001, 0}, {1074, 12001, 0}, {1004, 1001, 0}, {1071, 1001, 0},  {1071, 1074, 0},  {1074, 1031, 6},
    {1074, 1031, 7},  {1012, 1501, 0},  {1016, 1501, 0}, {1015, 1501, 0},  {1013, 1501, 0},  {1018, 1501, 0},
    {1017, 1501, 0},  {1011, 1501, 0},  {1083, 1011, 0}, {1024, 1004, 0},  {1024, 1083, 0},  {1024, 1001, 0},
    {1041, 1001, 0},  {1071, 1001, 0},  {1071, 1031, 0}, {1022, 1002, 0},  {1022, 1006, 0},  {1011, 1006, 0},
    {1011, 1004, 0},  {1071, 1004, 0},  {1083, 1702, 0}, {22001, 26003, 0}, {1083, 26002, 0}, {1041, 1083, 0},
    {1021, 1083, 0},  {1044, 1089, 0},  {1044, 1088, 0}, {1083, 22001, 0}, {1011, 1017, 0},  {1011, 1018, 0},
    {1011, 1016, 0},  {1011, 1015, 0},  {0, 0, 0},
};
const int nonPastAction[] = {0};

// The search includes *position itself, and a negative value means the beginning. A hit stores its
// index in *position; a miss leaves it alone and returns -1.
int getContentsIdx(const NluSentence* s, int* position) {
    const int n = Bounded(s->ne_count, DM_NE_MAX);
    for (int i = *position < 0 ? 0 : *position; i < n; ++i) {
        if (strcmp(s->ne[i].name, "vc_contents") == 0) {
            *position = i;
            return i;
        }
    }
    return -1;
}

// Builds pattern_text from the entity-tagged words. With the words "remind me dt_date vc_contents"
// and the contents "buy milk", keep_contents 1 gives "remind me dt_ vc_contents" and 0 gives
// "remind me dt_ buy milk".
int Get_Tagged_Input_ENG(NluSentence* s, const char* expert, int keep_contents) {
    std::string text;
    int position = -1;
    const bool worldclock = expert && strstr(expert, "worldclock");
    for (int i = 0; i < Bounded(s->ne_pos_word_count, NLU_WORDS_MAX); ++i) {
        const char* word = s->ne_pos_words[i].text;
        // The check on the last character avoids a double blank when the previous word added
        // nothing or ended in a blank.
        if (!text.empty() && text.back() != ' ') text += ' ';
        // Date and time entities shrink to their bare prefix, so one pattern covers every kind of
        // them. Places are shortened for the worldclock expert alone; other experts see the full
        // lc_ name.
        if (strstr(word, "dt_")) text += "dt_";
        else if (strstr(word, "tm_")) text += "tm_";
        else if (worldclock && strstr(word, "lc_")) text += "lc_";
        else if (strcmp(word, "vc_contents") != 0 || keep_contents == 1) text += word;
        else {
            const int found = getContentsIdx(s, &position);
            if (found >= 0) text += s->ne[found].text;
        }
    }
    xstrncpy(s->pattern_text, text.c_str(), sizeof(s->pattern_text));
    return 1;
}

// Searches with the normalised sentence, whereas the CP949 variant uses pattern_text. The table is
// already in this build's encoding, so no converter is passed.
int LSP_Table_Search_UTF8(sqlite3* db, const char* table, const char* expert, NluSentence* s) {
    char sentence[NE_TEXT_MAX];
    NormalizedSentence(s, sentence);
    return SearchTable(db, table, expert, sentence, s, nullptr);
}

int LSP_Table_Search_CP949(sqlite3* db, const char* table, const char* expert, NluSentence* s) {
    // CP949 grows by half in UTF-8.
    std::string expert_utf8(strlen(expert ? expert : "") * 3 / 2 + 1, '\0');
    // A two-byte Korean character becomes three bytes in UTF-8: 4 bytes of input need 6 plus the
    // NUL, which is what the buffer size works out to.
    cp949_to_utf8(expert ? expert : "", expert_utf8.data());
    std::string sentence(strlen(s->pattern_text) * 3 / 2 + 1, '\0');
    cp949_to_utf8(s->pattern_text, sentence.data());
    return SearchTable(db, table, expert_utf8.c_str(), sentence.c_str(), s, Utf8ToCp949);
}

int LSP_Matching_ENG(const NluSentence* s, const PatternRow* row) {
    const char* error = nullptr;
    int offset = 0;
    // Compiled anew on each call and freed below. A pattern that does not compile is logged and
    // counts as no match, so one bad row does not stop the others.
    pcre* re = pcre_compile(row->pattern, PCRE_CASELESS, &error, &offset, nullptr);
    if (!re) {
        __android_log_print(ANDROID_LOG_ERROR, DIALOG_LOG_TAG, "%s at %d\n", error, offset);
        return 0;
    }
    char sentence[NE_TEXT_MAX];
    NormalizedSentence(s, sentence);
    // Patterns come from the database: a pattern that needs more work than the limits
    // allow counts as not matching.
    int ovector[30];
    const int rc = NE_Exec_Limited(re, sentence, static_cast<int>(strlen(sentence)), ovector, 30);
    pcre_free(re);
    // By pcre_exec's convention 0 is a match too, one with more groups than ovector can hold;
    // negative codes are misses or errors.
    return rc >= 0 ? 1 : 0;
}

int Fill_Action_Candidate(ActionCandidate& c, const PatternRow& row, double score, int only_entity) {
    c.main_action = DM_Get_MainAction_Type(row.action);
    // The domain comes from the main-action table, not from the row. The row's own domain text is
    // kept as pattern_domain, which is what Get_Action_Candidate_Index compares in mode 0, so the
    // two may differ.
    c.domain = Mapping_MainAction_and_Domain(c.main_action);
    c.dialog_act = DM_Get_DialogAct_Type(row.dialog_act);
    xstrncpy(c.domain_name, DM_Get_Domain_Name(c.domain), sizeof(c.domain_name));
    xstrncpy(c.main_action_name, row.action, sizeof(c.main_action_name));
    xstrncpy(c.dialog_act_name, row.dialog_act, sizeof(c.dialog_act_name));
    xstrncpy(c.pattern_domain, row.domain, sizeof(c.pattern_domain));
    xstrncpy(c.pattern, row.pattern, sizeof(c.pattern));
    c.score = score;
    c.priority = DM_Get_MainAction_Priority(c.main_action);
    c.only_entity = only_entity;
    return 1;
}

// Finds the slot for a row: the candidate that already has its pattern domain (mode 0) or its
// action (mode 1), else the first free index. It gives -1 once count + 1 reaches
// NLU_ACTION_CANDIDATES_MAX, so the last slot stays unused.
int Get_Action_Candidate_Index(const NluSentence* s, const char* row_domain, const char* action, int mode) {
    const int n = Bounded(s->action_candidate_count, NLU_ACTION_CANDIDATES_MAX);
    for (int i = 0; i < n; ++i) {
        const ActionCandidate& c = s->action_candidates[i];
        if (mode == 0 && strcmp(c.pattern_domain, row_domain) == 0) return i;
        if (mode == 1 && strcmp(c.main_action_name, action) == 0) return i;
    }
    return n + 1 >= NLU_ACTION_CANDIDATES_MAX ? -1 : n;
}

// Edits text in place in one of two ways. An ordinary word is removed wherever it occurs, together
// with the blanks after it; the word "NE" instead replaces each token containing an underscore by
// NE.
char* Remove_Word(char* text, const char* word) {
    std::string t = text;
    if (strcmp(word, "NE") != 0) {
        const size_t w = strlen(word);
        // The search restarts from the beginning, so an occurrence formed by joining the two sides
        // of a removal goes as well. The w > 0 test keeps an empty word from looping forever.
        for (size_t at; w > 0 && (at = t.find(word)) != std::string::npos;) {
            size_t end = at + w;
            while (end < t.size() && t[end] == ' ') ++end;
            t.erase(at, end - at);
        }
    } else {
        std::string out;
        size_t i = 0;
        while (i < t.size()) {
            if (t[i] == ' ' || t[i] == '$') {
                out += t[i++];
                continue;
            }
            size_t j = i;
            while (j < t.size() && t[j] != ' ' && t[j] != '$') ++j;
            const std::string token = t.substr(i, j - i);
            out += token.find('_') != std::string::npos ? std::string("NE") : token;
            i = j;
        }
        t = out;
    }
    // Removing a word may leave a blank before the end anchor: "weather in .*? $" turns into
    // "weather in $" and is closed up to "weather in$". Whatever follows the first such anchor is
    // dropped.
    const size_t end = t.find(" $");
    if (end != std::string::npos) t = t.substr(0, end) + "$";
    strcpy(text, t.c_str());  // never longer than the text it came from
    return text;
}

// Keeps the candidates with the longest literal pattern. Against a current length of 8, a row
// measuring 5 is refused with -1, one measuring 8 gets the next index, and one measuring 12 clears
// the list and takes index 0. Comparing with the first candidate suffices because those admitted
// here share one length.
int LSP_MaximumLength_Match(NluSentence* s, const PatternRow* row) {
    if (!RowHasIds(*row)) return -1;
    const int count = Bounded(s->action_candidate_count, NLU_ACTION_CANDIDATES_MAX);
    const int current = Measure(count > 0 ? s->action_candidates[0].pattern : "");
    const int measured = Measure(row->pattern);
    if (measured < current) return -1;
    if (measured == current) return count;
    for (int i = 0; i < NLU_ACTION_CANDIDATES_MAX; ++i) {
        ActionCandidate& c = s->action_candidates[i];
        // Blanking every slot, not just the count, is necessary: ExtractRows skips a slot whose
        // main_action_name is still set.
        c = {};
        c.priority = BasePriority();
    }
    s->action_candidate_count = 0;
    return 0;
}

// Refuses a row with -1 when recognised entities or clue words contradict its domain; otherwise it
// returns the current count, which the caller uses as a plain yes.
int LSP_Filtering(NluSentence* s, const PatternRow* row) {
    const char* domain = row->domain;
    const int count = s->action_candidate_count;
    if (!RowHasIds(*row)) return -1;
    // A web search is accepted only as the first candidate; the contact domain is treated the same
    // way at the end.
    if (count > 0 && strcmp(row->action, "web_search") == 0) return -1;
    if ((strcmp(domain, "call") == 0 || strcmp(domain, "schedule") == 0) && HasEntity("clue_local")) return -1;
    if (strcmp(domain, "contact") == 0 && HasEntity("clue_weather")) return -1;
    if (strcmp(domain, "schedule") == 0) {
        char copy[kMeasureCopy + 1];
        xstrncpy(copy, row->pattern, sizeof(copy));
        Remove_Word(copy, ".*?");
        Remove_Word(copy, "dt_");
        Remove_Word(copy, "tm_");
        int blanks = 0;
        for (const char* p = copy; *p; ++p) blanks += *p == ' ';
        // Up to two blanks means a pattern of about three words, too general for a schedule
        // without contents or a schedule clue. "dt_ .*? tengo cita" is reduced to "tengo cita",
        // has one blank, and needs one of the two.
        if (blanks <= 2 && !HasEntity("vc_contents") && !HasEntity("clue_schedule")) return -1;
    }
    if (HasEntity("qr_device") && strcmp(domain, "music") == 0) return -1;
    if (strcmp(domain, "contact") == 0 && (HasEntity("lc_wcity") || HasEntity("lc_country"))) return -1;
    if (HasEntity("sns_engine") && (strcmp(domain, "contact") == 0 || strcmp(domain, "sms") == 0 ||
                                    strcmp(domain, "email") == 0 || strcmp(domain, "call") == 0)) {
        return -1;
    }
    if (count > 0 && strcmp(domain, "contact") == 0) return -1;
    return count;
}

// Returns 1 when the row must be dropped, which includes unknown names. It looks at the candidates
// accepted so far, so the result depends on the order in which rows arrive.
int Is_Remove_Action_Candidate_Pair_ENG(const NluSentence* s, const char* action, const char* dialog_act) {
    const int id = DM_Get_MainAction_Type(action);
    const int act = DM_Get_DialogAct_Type(dialog_act);
    if (id == 0 || act == 0) return 1;
    // Running an app and searching the web are fallbacks, taken only while the list is empty.
    if (s->action_candidate_count > 0 && (strcmp(action, "vc_apps_run") == 0 || strcmp(action, "web_search") == 0)) {
        return 1;
    }
    for (const auto& t : remove_action_candidate_pair) {
        if (t[0] == 0) break;
        if (t[0] == id && HasCandidateAction(s, t[1]) && (t[2] == 0 || t[2] == act)) return 1;
    }
    return 0;
}

namespace {

// The shared body of both extractions; mode-0 rows pass the build's filter.
template <typename ModeZeroFilter>
int ExtractRows(NluSentence* s, double score, int mode, ModeZeroFilter filter) {
    // Mode 1 is a fallback pass: it adds nothing once there is a candidate from any earlier expert
    // or search.
    if (mode == 1 && s->action_candidate_count > 0) return 1;
    int only_entity = s->ne_pos_word_count == 1 && strcmp(s->ne_pos_words[0].tag, "NE") == 0 ? 1 : 0;
    for (int r = 0; r < Bounded(s->pattern_count, NLU_PATTERNS_MAX); ++r) {
        const PatternRow& row = s->patterns[r];
        int c = Get_Action_Candidate_Index(s, row.domain, row.action, mode);
        // An index of an existing candidate has its name set, so a second row for the same domain
        // or action is skipped before the costlier pattern match. A free slot must have an empty
        // name; code that lowers the count before another extraction has to blank the slots too.
        if (c < 0 || s->action_candidates[c].main_action_name[0] != '\0') continue;
        if (LSP_Matching_ENG(s, &row) != 1) continue;
        if (Include_Clue_Word("clue_capture") == 1 &&
            (strcmp(row.domain, "browser") == 0 || strcmp(row.domain, "gallery") == 0 ||
             strcmp(row.domain, "sms") == 0)) {
            __android_log_print(ANDROID_LOG_INFO, DIALOG_LOG_TAG, "Rejected by capture clue\n");
            continue;
        }
        // This flag stays off once cleared: after a matching web_search row, the later rows of
        // this call carry 0 as well.
        only_entity = only_entity && strcmp(row.action, "web_search") != 0;
        if (mode == 0 && !filter(row, c)) continue;
        // Checked again because the filter receives c by reference and may have replaced it with
        // another index.
        if (c < 0 || c >= NLU_ACTION_CANDIDATES_MAX - 1) continue;
        Fill_Action_Candidate(s->action_candidates[c], row, score, only_entity);
        ++s->action_candidate_count;
    }
    return 1;
}

}  // namespace

int LSP_Extract_Action_Candidate_ES(NluSentence* s, double score, int mode) {
    // The length test runs first and may empty the list, so the count tests in LSP_Filtering
    // concern only candidates of equal length. It also chooses the slot, by writing to c.
    return ExtractRows(s, score, mode, [s](const PatternRow& row, int& c) {
        c = LSP_MaximumLength_Match(s, &row);
        return c != -1 && LSP_Filtering(s, &row) != -1;
    });
}

int LSP_Extract_Action_Candidate_ENG(NluSentence* s, double score, int mode) {
    return ExtractRows(s, score, mode, [s](const PatternRow& row, int&) {
        return Is_Remove_Action_Candidate_Pair_ENG(s, row.action, row.dialog_act) != 1;
    });
}

// Runs one expert over the sentence and adds to the candidates gathered so far; the return value
// is the running total, not this expert's share. A sentence with contents or a contact is searched
// twice, first with the spoken contents in the text and then with the placeholder. Hits of the
// first pass take precedence, since the second skips domains already present in mode 0 and does
// nothing in mode 1 if the list is not empty.
int Get_Main_Action_Candidate(NluSentence* s, const char*, int expert_type, const char* expert_name, float score,
                              int mode) {
    if (!new_nlu_info || !s) return 0;
    const char* expert = expert_name ? expert_name : "";
    NE_for_DomainExpert(s, expert_type);
    bool has_contents = false;
    for (int i = 0; i < Bounded(s->ne_count, DM_NE_MAX); ++i) {
        has_contents = has_contents || strcmp(s->ne[i].name, "vc_contents") == 0 ||
                       strcmp(s->ne[i].name, "vc_contact") == 0;
    }
    if (has_contents) {
        TaggedInput(s, expert, 0);
        Search(s, expert);
        Extract(s, score, mode);
    }
    TaggedInput(s, expert, 1);
    Search(s, expert);
    Extract(s, score, mode);
    return s->action_candidate_count;
}

// Without dialogue information or an aal_code there is no restriction and every action counts as
// active. Otherwise the action must be in the list, which ends at a 0 or at its maximum size.
int isActiveAction(const DialogInfo* info, int main_action) {
    if (!info || info->aal_code[0] == '\0') return 1;
    if (main_action == 0) return 0;
    for (int i = 0; i < DM_AAL_ACTIONS_MAX && info->aal_actions[i] != 0; ++i) {
        if (info->aal_actions[i] == main_action) return 1;
    }
    return 0;
}

// Settles conflicts by demoting candidates to the base priority, then sorts and cuts the demoted
// ones off. Demoting first and cutting last allows the steps between to undo a decision that would
// leave nothing.
int Rerank_Action_Candidate(NluSentence* s) {
    const int base = BasePriority();
    const int count = Bounded(s->action_candidate_count, NLU_ACTION_CANDIDATES_MAX);
    ActionCandidate* c = s->action_candidates;
    if (count == 2 && (c[0].main_action == kWebSearch || c[1].main_action == kWebSearch) && !c[0].only_entity &&
        !c[1].only_entity) {
        // Without a web clue the web search gives way: in the pair 12001 and 1501, 12001 is
        // demoted, and with clue_web it is 1501.
        const int loser = Include_Clue_Word("clue_web") == 1 ? kAppsRun : kWebSearch;
        Demote(c[0].main_action == loser ? c[0] : c[1]);
    }
    // The flags are collected over the whole list before they are applied in the next loop, so the
    // outcome does not depend on where the deciding candidate stands.
    bool gallery_browser = false, email_search = false, email_write = false, guide = false;
    for (int i = 0; i < count; ++i) {
        if (c[i].domain == kGallery) {
            if (Include_Clue_Word("clue_gallery") == 1) gallery_browser = true;
            else Demote(c[i]);
        } else if (c[i].domain == kBrowser) {
            if (Include_Clue_Word("clue_browser") == 1) gallery_browser = true;
            else Demote(c[i]);
        } else if (c[i].main_action == 1701) {
            email_search = true;
        } else if (c[i].main_action == 1702 && Include_Clue_Word("clue_email") == 1) {
            email_write = true;
        } else if (c[i].main_action == kGuide) {
            guide = true;
        }
    }
    bool any_good = false;
    for (int i = 0; i < count; ++i) {
        const bool outside = c[i].domain != kGallery && c[i].domain != kBrowser;
        if (gallery_browser && outside && c[i].main_action != kGuide) Demote(c[i]);
        if (email_search && c[i].main_action == kAppsRun) Demote(c[i]);
        if (email_write && c[i].main_action == 1083) Demote(c[i]);
        // A guide candidate outranks the rest: everything else is demoted, while the guide itself
        // is exempt from the gallery and browser rule above.
        if (guide && c[i].main_action != kGuide) Demote(c[i]);
        any_good = any_good || c[i].priority < base;
    }
    // If every candidate was demoted, the table priorities are restored so that the sentence still
    // gets an answer. Gallery and browser stay out, as they were demoted for lack of their clue
    // word.
    if (!any_good) {
        for (int i = 0; i < count; ++i) {
            if (c[i].domain != kGallery && c[i].domain != kBrowser) {
                c[i].priority = DM_Get_MainAction_Priority(c[i].main_action);
            }
        }
    }
    if (count > 1) {
        int demoted = 0;
        // At most count - 1 candidates are demoted here. With three inactive ones, the first two
        // are demoted and the third keeps its priority.
        for (int i = 0; i < count && demoted < count - 1; ++i) {
            if (!isActiveAction(new_dialog_info, c[i].main_action)) {
                Demote(c[i]);
                ++demoted;
            }
        }
    }
    // Sorts ascending, so the best candidate comes first and the demoted ones gather at the end,
    // which the cut below relies on.
    for (int j = 0; j + 1 < count; ++j) {
        for (int k = j + 1; k < count; ++k) {
            if (c[k].priority < c[j].priority) std::swap(c[j], c[k]);
        }
    }
    int kept = 0;
    while (kept < count && kept < 8 && c[kept].priority < base) ++kept;
    // At most eight remain, counted up to the first one at base: priorities 3, 5 and base leave 2.
    // Entries beyond the count are not cleared.
    s->action_candidate_count = kept;
    return 1;
}

int isNonPastAction(int main_action) {
    for (const int* p = nonPastAction; *p != 0; ++p) {
        if (*p == main_action) return 1;
    }
    return 0;
}

// Looks in the sentence's own entity list, unlike HasEntity, which asks Get_Matched_NE_List.
int hasNe(const NluSentence* s, const char* name) {
    for (int i = 0; i < Bounded(s->ne_count, DM_NE_MAX); ++i) {
        if (strcmp(s->ne[i].name, name) == 0) return 1;
    }
    return 0;
}

int Domain_Filtering_ES(NluSentence*) { return 0; }

// Returns 1 when the chosen action contradicts the wording and has been dropped, 0 when it stands.
// For example, action 1074 with act 6 (ask_dday) is dropped unless the sentence has a vc_contents
// entity.
int Domain_Filtering_ENG(NluSentence* s) {
    const char* text = s->norm_text;
    const int a = s->main_action, act = s->dialog_act;
    const char* first = s->feature_count > 0 ? s->features[0].text : "";
    bool past = false;
    for (int i = 0; i < Bounded(s->pos_word_count, NLU_WORDS_MAX); ++i) {
        past = past || strcmp(s->pos_words[i].tag, "VBN") == 0 || strcmp(s->pos_words[i].tag, "VBD") == 0;
    }
    const bool drop = (isNonPastAction(a) && past) || (a == 1011 && strstr(text, "call me ")) ||
                      (a == 1024 && strstr(text, "your number")) ||
                      (a == 1071 && (strstr(text, "nothing") || strstr(text, "route"))) ||
                      (a == 1074 && strstr(text, "your birthday")) ||
                      (a == 1074 && act == 6 && !hasNe(s, "vc_contents")) ||
                      (a == 1031 && act == 6 && s->ne_count == 0) ||
                      (a == 1021 && (strstr(text, "can it be") || strstr(text, "could it be"))) ||
                      (a == 22001 && strcmp(first, "wall/NN") == 0) ||
                      (a == 13001 && s->classify_type == 2 && strcmp(first, "play/NN") != 0 &&
                       strcmp(first, "play/VB") != 0) ||
                      (a == 13006 && s->classify_type == 2);
    if (!drop) return 0;
    // The count is zeroed before the copy, so Copy_Domain_Action_Dialact works on an empty
    // candidate list.
    s->action_candidate_count = 0;
    Copy_Domain_Action_Dialact(s);
    return 1;
}

int Include_Websearch_Keyword_ENG() { return 0; }

int Check_NE_Acceptance(NluSentence* s) {
    for (int i = 0; i < Bounded(s->ne_count, DM_NE_MAX); ++i) {
        if (strcmp(s->ne[i].name, "vc_contact") != 0) continue;
        // A contact name of five or more counted words is taken as a misrecognition: the sentence
        // goes to domain 1 ("unknown") and the result is 0. Four words still pass, and 1 means
        // that no contact was too long.
        if (countWordNum_ENG(s->ne[i].text) >= 5) {
            s->domain = 1;
            xstrncpy(s->domain_name, DM_Get_Domain_Name(1), sizeof(s->domain_name));
            return 0;
        }
    }
    return 1;
}

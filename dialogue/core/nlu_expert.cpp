// The domain expert, the first classifier of a normal utterance: follow-ups of the
// previous turn, the ranking of the domain experts by keyword weights, and the experts'
// pattern searches in rank order. Also the classifier database's opening and closing and
// the pattern query with its two SQL functions.
#include <dialogue/DB_manager.h>
#include <dialogue/dialog_build.h>
#include <dialogue/name_tables.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_classify.h>
#if defined(DIALOG_BUILD_KO)
#include <dialogue/ko_understanding.h>
#endif
#include <dialogue/nlu_create.h>
#include <dialogue/nlu_process.h>
#include <dialogue/nlu_sentence.h>

#include <android/log.h>
#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "expert_sql_functions.inc"

namespace {

// Experts are scored by the keyword weights of the sentence's features and entities, then search
// their patterns from the highest score down and propose candidates.
// NLU_Classification_By_Domain_Expert clears the last turn's scores and candidates, lets
// Check_Discourse answer from the previous sentence, and ranks and searches only if that finds
// nothing. Copy_Domain_Action_Dialact then turns none, one or several candidates into the
// sentence's domain, action and dialog act. Names, weights and the database handle sit in
// new_nlu_info, so Classifier_Resource_Load must have succeeded before a sentence is classified.
constexpr int kDomainUnknown = 1;
constexpr int kDomainMulti = 20;
constexpr int kMainActionMulti = 18001;
constexpr int kExpertWeb = 1, kExpertLocal = 4, kExpertDirection = 5, kExpertApps = 13, kExpertSns = 27;

int Bounded(int count, int max) { return count < 0 ? 0 : count > max ? max : count; }

// A table name cannot be bound as an SQL parameter and is pasted into the statement, so only
// letters, digits and underscores pass. An empty name fails on its first character. The casts
// matter because the character tests are undefined for negative values.
bool PlainIdentifier(const char* name) {
    if (!name || !(isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
    for (const char* p = name; *p; ++p) {
        if (!(isalnum(static_cast<unsigned char>(*p)) || *p == '_')) return false;
    }
    return true;
}

// A word of the sentence as a full-text phrase: a quote would end the phrase early and
// make the expression malformed, a column filter inside it would look for other words.
std::string PhraseWord(std::string word) {
    for (size_t at; (at = word.find('"')) != std::string::npos;) word.erase(at, 1);
    // Repeats because a removal can join its two sides into a new match: "dodomain:main:" becomes
    // "domain:" after one pass and empty after the second.
    for (;;) {
        // The lowered copy has the same length, so a position found in it is valid in the word,
        // whose own case is kept.
        std::string lower = word;
        for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        const size_t at = lower.find("domain:");
        if (at == std::string::npos) break;
        word.erase(at, 7);
    }
    return word;
}

void AddWeights(NluSentence* s, int keyword) {
    const KeywordEntry& entry = new_nlu_info->keyword_pool.entry[keyword];
    // Weight column e belongs to expert e in list order. This holds only until
    // Reranking_Expert_Candidate sorts the experts, so weights must be added before that.
    for (int e = 0; e < Bounded(new_nlu_info->expert_count, NLU_EXPERTS_MAX); ++e) s->experts[e].score += entry.weight[e];
}

void SetNames(NluSentence* s) {
    xstrncpy(s->domain_name, DM_Get_Domain_Name(s->domain), sizeof(s->domain_name));
    xstrncpy(s->main_action_name, DM_Get_MainAction_Name(s->main_action), sizeof(s->main_action_name));
    xstrncpy(s->dialog_act_name, DM_Get_DialogAct_Name(s->dialog_act), sizeof(s->dialog_act_name));
}

const char* ExpertSlots(const char* slots) {
    return slots ? slots : new_nlu_info->resource_names[NLU_EXPERT_LIST];
}

}  // namespace

int domain_expert_db_init(sqlite3* db) {
    // The pattern query calls COUNT_TERMS and IS_ORDEREDSUBSET, which SQLite knows only on a
    // connection where they were registered.
    if (!expert_sql::Register(db)) return 0;
    // The results live in an attached in-memory database, so searches write nothing to the
    // classifier's file. The attachment lasts as long as the connection, and attaching the same
    // name again on it fails.
    if (sqlite3_exec(db,
                     "ATTACH DATABASE ':memory:' AS RESULT;                                      CREATE TABLE IF "
                     "NOT EXISTS RESULT.Results(docid INTEGER, DOMAIN TEXT, ACTION TEXT, DAILACT TEXT, KEYWORD "
                     "TEXT, PATTERN TEXT, nMatchedKeywords INTEGER);",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        return 0;
    }
    // Each pattern search creates this index inside the transaction it rolls back, and a
    // rolled-back schema change makes the connection re-read every attached schema (the
    // pattern table's full-text module included) before its next statement: that was
    // most of a turn. Made here once, the search's own statement finds it and changes
    // nothing, and the search reads its rows through the same index as before.
    sqlite3_exec(db, "CREATE INDEX IF NOT EXISTS RESULT.Idx_Results ON Results(nMatchedKeywords);", nullptr, nullptr,
                 nullptr);
    return 1;
}

int Load_Expert_List(const char* name) {
    // Zero first and the real count last: a load that fails halfway leaves no experts, whatever
    // names were already written.
    new_nlu_info->expert_count = 0;
    FILE* stream = DB_GetDataByFile(name, DB_KIND_LIST);
    if (!stream) {
        Log_Missing_Resource(name);
        return 0;
    }
    int count = 0;
    char word[NLU_LABEL_SIZE];
    while (Next_Resource_Word(stream, word, sizeof(word))) {
        // The keyword pool has one weight column per expert: more experts have no column.
        if (count >= NLU_EXPERTS_MAX) {
            __android_log_print(ANDROID_LOG_ERROR, DIALOG_LOG_TAG, "ERROR: more than %d experts in %s",
                                NLU_EXPERTS_MAX, name);
            fclose(stream);
            return 0;
        }
        xstrncpy(new_nlu_info->expert_names[count++], word, NLU_LABEL_SIZE);
    }
    new_nlu_info->expert_count = count;
    fclose(stream);
    return count;
}

int Load_Domain_Expert() {
    sqlite3* db = new_nlu_info->classifier_db;
    if (!db) return 0;
    domain_expert_db_init(db);
    // Sets the names that the two loads below read.
    Set_Domain_Expert_Configuration();
    return Load_Expert_List(new_nlu_info->resource_names[NLU_EXPERT_LIST]) != 0 &&
           Load_KeywordPool(new_nlu_info->resource_names[NLU_EXPERT_WEIGHT]) != 0;
}

int Classifier_Resource_Load() {
    Set_Common_Classifier_Configuration();
    // Directory and file name are joined without a separator, so the directory has to end with
    // one.
    const std::string path =
        std::string(new_nlu_info->resource_names[NLU_CLASSIFIER_DIR]) + new_nlu_info->resource_names[NLU_CLASSIFIER_DB];
    if (open_db(&new_nlu_info->classifier_db, path.c_str()) != DB_OK) return 0;
    if (!Load_Domain_Expert()) {
        // A failed creation is not terminated: keep no connection behind.
        Classifier_Resource_UnLoad();
        return 0;
    }
#if defined(DIALOG_BUILD_KO)
    if (!State_Resourse_Load_KOR(new_nlu_info)) {
        Classifier_Resource_UnLoad();
        return 0;
    }
    return 1;
#else
    return Empty_True_Function();  // the language's state resources: none here
#endif
}

int Classifier_Resource_UnLoad() {
    if (!new_nlu_info || !new_nlu_info->classifier_db) return 0;
    unload_db(new_nlu_info->classifier_db);
    // Cleared so that a second call answers 0 and does not close the handle again.
    new_nlu_info->classifier_db = nullptr;
    return 1;
}

// For expert "phone" and the sentence "call mom", match becomes DOMAIN:phone ("call" OR "mom") and
// sentence becomes "call mom". The statement holds only the table name; the two texts are left to
// be bound as ?1 and ?2.
int generate_query(const char* table, const char* expert, const char* sentence, PatternQuery* query) {
    if (!PlainIdentifier(table) || !query) return 0;
#if defined(DIALOG_BUILD_KO)
    std::string text = Remove_Pattern_Items_KOR(sentence);
#else
    std::string text = sentence ? sentence : "";
#endif
    if (text.size() > expert_sql::kTextMax) text.resize(expert_sql::kTextMax);
    std::string words, kept;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        size_t j = text.find(' ', i);
        if (j == std::string::npos) j = text.size();
        const std::string word = PhraseWord(text.substr(i, j - i));
        i = j;
        // A word made only of quotes is empty by now and would give an empty phrase.
        if (word.empty()) continue;
        const std::string piece = (words.empty() ? "\"" : " OR \"") + word + "\"";
        // Stops before the first word that would pass the limit, so the expression ends on a
        // complete phrase.
        if (words.size() + piece.size() > expert_sql::kTextMax) break;
        words += piece;
        kept += (kept.empty() ? "" : " ") + word;
    }
    const std::string quoted = std::string("\"") + table + "\"";
    // MATCH accepts a row that shares a single word with the sentence; the ordered-subset test
    // then narrows the rows by their KEYWORD. The table name on the left of MATCH searches the
    // whole full-text row.
    query->sql = "INSERT INTO RESULT.Results (docid, DOMAIN, ACTION, DAILACT, KEYWORD, PATTERN, nMatchedKeywords) "
                 "SELECT docid, DOMAIN, ACTION, DAILACT, KEYWORD, PATTERN, COUNT_TERMS(KEYWORD) FROM " +
                 quoted + " WHERE " + quoted + " MATCH ?1 AND IS_ORDEREDSUBSET(KEYWORD, ?2) = 1;";
    // Without a usable word the expression stays empty, since empty parentheses would be a syntax
    // error.
    query->match = words.empty() ? std::string() : "DOMAIN:" + std::string(expert ? expert : "") + " (" + words + ")";
    // The keyword test sees the words the expression was made of.
    query->sentence = kept;
    return 1;
}

// A clue counts only where it stands on its own. If its text is "web" and another dictionary match
// is "website", that clue is passed over; one clue not contained in a longer match is enough for
// 1.
int Include_Clue_Word(const char* ne_name) {
    ENTITY_CAND_PTR_LIST* matched = Get_Matched_NE_List(ne_name);
    if (!matched) return 0;
    const ENTITY_CAND_PTR_LIST found = *matched;  // the next lookup reuses that list
    const ENTITY_CAND_LIST& pre = new_nlu_info->pre_cand;
    for (int i = 0; i < Bounded(found.count, ENTITY_CAND_MAX); ++i) {
        const char* text = found.cand[i]->txt;
        bool inside = false;
        for (int k = 0; k < Bounded(pre.count, ENTITY_CAND_MAX) && !inside; ++k) {
            inside = strcmp(pre.cand[k].txt, text) != 0 && strstr(pre.cand[k].txt, text) != nullptr;
        }
        if (!inside) return 1;
    }
    return 0;
}

int Init_Domain_Expert(NluSentence* s) {
    // The whole array is cleared, not just the loaded experts, because AddWeights adds to the
    // scores and an old score would carry into this turn.
    for (int e = 0; e < NLU_EXPERTS_MAX; ++e) s->experts[e] = {};
    for (int e = 0; e < Bounded(new_nlu_info->expert_count, NLU_EXPERTS_MAX); ++e) {
        xstrncpy(s->experts[e].name, new_nlu_info->expert_names[e], sizeof(s->experts[e].name));
        s->experts[e].type = DM_Get_Expert_Type(s->experts[e].name);
    }
    for (PatternRow& row : s->patterns) row = {};
    s->pattern_count = 0;
    for (ActionCandidate& c : s->action_candidates) c = {};
    s->action_candidate_count = 0;
    return 1;
}

int Copy_Domain_Action_Dialact(NluSentence* s) {
    const int count = s->action_candidate_count;
    // Unknown is the result that makes NLU_Classification go on to the support-vector classifiers.
    if (count <= 0) {
        s->domain = kDomainUnknown;
        s->main_action = 0;
        s->dialog_act = 0;
        SetNames(s);
        return 0;
    }
    if (count == 1) {
        s->domain = s->action_candidates[0].domain;
        s->main_action = s->action_candidates[0].main_action;
        s->dialog_act = s->action_candidates[0].dialog_act;
    } else {
        // With several candidates none is chosen: the sentence gets the multi domain and action,
        // and the ambiguity flag tells later stages.
        s->ambiguity = 1;
        s->multi_action = 1;
        s->domain = kDomainMulti;
        s->main_action = kMainActionMulti;
        s->dialog_act = 0;
    }
    SetNames(s);
    s->classify_type = 1;
    return 1;
}

int Check_Discourse(NluSentence* s, const char* slots) {
    const SentenceInfo* previous = NLU_Previous_Sentence();
    int type;
    const char* word;
    // The order decides overlaps: action 1101 in domain 5 is treated as worldclock, not weather.
    if (previous->main_action == 1101 || previous->main_action == 1102) {
        type = 25;
        word = "worldclock";
    } else if (previous->domain == 5) {
        type = 2;
        word = "weather";
    } else if (previous->main_action == 1074) {
        type = 19;
        word = "schedule";
    } else {
        return 0;
    }
    const std::string name = std::string("discourse") + word;
    if (Get_Main_Action_Candidate(s, ExpertSlots(slots), type, name.c_str(), 0.0f, 1) <= 0) return 0;
    // The search only shows that the sentence is a follow-up. What it means comes from the
    // previous turn, so the found candidate's values are overwritten.
    ActionCandidate& c = s->action_candidates[0];
    c.domain = previous->domain;
    // Action 1102 is continued as 1101; other actions carry over unchanged.
    c.main_action = previous->main_action == 1102 ? 1101 : previous->main_action;
    c.dialog_act = previous->dialog_act;
    Copy_Domain_Action_Dialact(s);
    return 1;
}

int Reranking_Expert_Candidate(NluSentence* s, int count) {
    ExpertCandidate* e = s->experts;
    const int n = Bounded(count, NLU_EXPERTS_MAX);
    int top = 0, low = 0;
    int web = -1, local = -1, direction = -1, apps = -1, sns = -1, fixed = -1;
    for (int i = 0; i < n; ++i) {
        // Finds the highest score and the lowest positive one, leaving out the web expert: scores
        // 3, 5, 2 give top 1 and low 2. Both start at the first expert, so if its score is 0, low
        // stays there.
        if (e[i].type != kExpertWeb && e[i].score > e[top].score) top = i;
        else if (e[i].type != kExpertWeb && e[i].score > 0 && e[i].score < e[low].score) low = i;
        if (e[i].type == kExpertWeb) web = i;
        if (e[i].type == kExpertLocal) local = i;
        if (e[i].type == kExpertDirection) direction = i;
        if (e[i].type == kExpertApps) apps = i;
        if (e[i].type == kExpertSns) sns = i;
        if ((e[i].type == 28 || e[i].type == 29) && s->domain_fixed &&
            s->domain == Mapping_Expert_and_Domain(e[i].type)) {
            fixed = i;
        }
        // Type 0 makes Domain_Expert skip the entry, though it still takes part in the sorting.
        if (e[i].type == 30 || e[i].type == 31) e[i].type = 0;
    }
    if (n == 0) return 1;
    if (web >= 0) {
        // With a top of 5 and a low of 2, the web expert gets 105 when a clue was found and goes
        // ahead of the ordinary scores; without one it gets 1.9, just below the lowest.
        e[web].score = Include_Clue_Word("clue_web") == 1 ? static_cast<float>(e[top].score + 100.0)
                                                          : static_cast<float>(e[low].score - 0.1);
    }
    // Placed just under the lowest score, so 2 gives 1.9. A low of 0 gives 0.1 and not a negative
    // score, which keeps the expert ahead of the zero where Domain_Expert stops.
    if (apps >= 0) {
#if !defined(DIALOG_BUILD_KO)
        // The Korean build leaves expert 13 its own score.
        e[apps].score = e[low].score == 0 ? 0.1f : static_cast<float>(e[low].score - 0.1);
#endif
        // Keeps expert 27 ahead of expert 13: scores of 0 and 1.9 become 2.9 and 1.9.
        if (sns >= 0 && e[apps].score >= e[sns].score) e[sns].score = e[apps].score + 1;
    }
    // The same rule for expert 5 over expert 4: a tie at 4 becomes 5 against 4.
    if (local >= 0 && direction >= 0 && e[local].score >= e[direction].score) e[direction].score = e[local].score + 1;
    // The margin of 1000 outweighs the 100 of a web clue, so the expert of the fixed domain is
    // searched first.
    if (fixed >= 0) e[fixed].score = e[top].score + 1000;
    // Sorts from high to low by swapping whole entries, so name and type travel with the score.
    for (int j = 0; j + 1 < n; ++j) {
        for (int k = j; k < n; ++k) {
            if (e[j].score < e[k].score) std::swap(e[j], e[k]);
        }
    }
    return 1;
}

int Get_Ranked_Domain_Expert_List(NluSentence* s, const char*) {
    // An empty or missing pool gives 0, which the caller turns into -1 and the dispatcher into a
    // resource failure.
    if (Load_WordPool(new_nlu_info->resource_names[NLU_EXPERT_POOL]) == 0) return 0;
    const int features = Bounded(s->feature_count, NLU_WORDS_MAX);
    for (int i = 0; i < features; ++i) s->features[i].pool_index = Search_WordPool(s->features[i].text);
    // A keyword with weights 2, 0, 1 adds 2 to the first expert and 1 to the third. A word that
    // occurs twice adds its weights twice, unlike the entity types below.
    for (int i = 0; i < features; ++i) {
        const int k = Search_KeywordPool(s->features[i].text);
        if (k >= 0) AddWeights(s, k);
    }
    // Each entity type of the dictionary matches counts once.
    std::string seen[ENTITY_CAND_MAX];
    int seen_count = 0;
    const ENTITY_CAND_LIST& pre = new_nlu_info->pre_cand;
    for (int i = 0; i < Bounded(pre.count, ENTITY_CAND_MAX); ++i) {
        const std::string text = std::string(pre.cand[i].ne_name) + "/NE";
        bool repeated = false;
        for (int k = 0; k < seen_count && !repeated; ++k) repeated = seen[k] == text;
        if (repeated) continue;
        if (seen_count < ENTITY_CAND_MAX) seen[seen_count++] = text;
        const int k = Search_KeywordPool(text.c_str());
        if (k >= 0) AddWeights(s, k);
    }
    // Comes last, because sorting breaks the match between experts and weight columns.
    Reranking_Expert_Candidate(s, new_nlu_info->expert_count);
    return 1;
}

int Domain_Expert(NluSentence* s, const char* slots) {
    const char* list = ExpertSlots(slots);
    for (int i = 0; i < Bounded(new_nlu_info->expert_count, NLU_EXPERTS_MAX); ++i) {
        const ExpertCandidate& e = s->experts[i];
        if (e.type == 0) continue;
        // The list is sorted, so nothing after a zero score can be positive and the search ends
        // here.
        if (e.score == 0) break;
        Get_Main_Action_Candidate(s, list, e.type, e.name, e.score, 0);
        // With a fixed domain, its own expert leads the list. Once candidates exist, the remaining
        // experts are left out so that they cannot make the result ambiguous.
        if (s->domain_fixed && s->action_candidate_count > 0 &&
            s->domain == Mapping_Expert_and_Domain(s->experts[0].type)) {
            break;
        }
    }
    // The "multi" patterns are searched after the loop however it ended, including when no expert
    // scored.
    Get_Main_Action_Candidate(s, list, 0, "multi", 0.0f, 1);
    Rerank_Action_Candidate(s);
    return Copy_Domain_Action_Dialact(s);
}

// The result tells only whether classification could run: -1 for a null argument or an unloadable
// word pool, otherwise 1. A sentence without candidates also returns 1, with its domain set to
// unknown.
int NLU_Classification_By_Domain_Expert(NluSentence* s, NluInfo* info) {
    if (!s || !info) return -1;
    const char* slots = info->resource_names[NLU_EXPERT_LIST];
    Init_Domain_Expert(s);
    if (Check_Discourse(s, slots) == 1) return 1;
    if (Get_Ranked_Domain_Expert_List(s, slots) == 0) return -1;
    Domain_Expert(s, slots);
    return 1;
}

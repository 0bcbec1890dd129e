// The sentence cache: a normalised utterance looked up in QZD.db's table CACHING gives
// the turn's analysis, system action and utterance as the resources deliver them.
#include <dialogue/sentence_cache.h>

#include <dialogue/DB_manager.h>
#include <dialogue/core_hooks.h>
#include <dialogue/dialog_build.h>
#include <dialogue/dialog_manager.h>
#include <dialogue/name_tables.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_create.h>
#include <dialogue/normalize_eng.h>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "text_fields.h"

namespace {

const char kCacheFile[] = "QZD.db";
const char kCacheTable[] = "CACHING";

// A null handle counts as failure, which is how a cache that did not open is turned away.
bool Exec(sqlite3* db, const char* sql) { return db != nullptr && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// The lookup key: symbols removed, abbreviations expanded, letters lower-cased.
void MakeKey(const char* utterance, char (&key)[NE_TEXT_MAX]) {
    CopyText(key, utterance);
#if defined(DIALOG_BUILD_KO)
    // The Korean cache holds utterances exactly as they are received.
#else
    removeSymbol(key);
    // The key is compared for equality with USER_UTTER, so these steps and their order must match
    // how the stored utterances were prepared; a change here turns hits into misses.
    Normalize_Abb_ENG(key);
#if defined(DIALOG_BUILD_EN)
    upper2lower_1byte(key);
#else
    upper2lower_utf8(key);
#endif
#endif
}

// Looks the key up and copies the first row; false on an SQL error.
bool Lookup(DialogInfo* info, SentenceInfo* sentence, const char* key) {
    // The table name goes into the SQL text, so only a table the database has may.
    if (DB_Is_Known_Table(info->cache_db, info->cache_table) != 1) {
        std::printf("Cache_Sentence_Check : no table %s\n", info->cache_table);
        return false;
    }
    // SQL cannot bind a table name, hence the check above; the utterance itself is bound, so
    // quotes in it cannot alter the statement.
    const std::string sql = std::string("SELECT * FROM ") + info->cache_table + " WHERE USER_UTTER = ?1;";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(info->cache_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        std::printf("Cache_Sentence_Check : %s\n", sqlite3_errmsg(info->cache_db));
        return false;
    }
    sqlite3_bind_text(statement, 1, key, -1, SQLITE_TRANSIENT);
    // One step only: if several rows share the utterance, the first one delivered is used and the
    // others are never read.
    const int step = sqlite3_step(statement);
    // SELECT * delivers whatever columns the table has, so a table with too few is treated like a
    // miss instead of being read past its end.
    if (step == SQLITE_ROW && sqlite3_column_count(statement) >= CACHE_COLUMNS) {
        std::string columns[CACHE_COLUMNS];
        const char* row[CACHE_COLUMNS];
        for (int i = 0; i < CACHE_COLUMNS; ++i) {
            const unsigned char* text = sqlite3_column_text(statement, i);
            // SQLite gives a null pointer for an SQL NULL and owns the text it returns; the copies
            // turn NULL into "" and keep the `row` pointers valid during the whole copy.
            columns[i] = text != nullptr ? reinterpret_cast<const char*>(text) : "";
            row[i] = columns[i].c_str();
        }
        Cache_Copy_Result(sentence, row);
    } else if (step != SQLITE_ROW && step != SQLITE_DONE) {
        std::printf("Cache_Sentence_Check : %s\n", sqlite3_errmsg(info->cache_db));
    }
    sqlite3_finalize(statement);
    return true;
}

}  // namespace

// The directory parts are joined without separators, so each must bring its own slashes.
void Set_Caching_Configuaration() {
    DialogInfo* info = new_dialog_info;
    if (info == nullptr) return;
    CopyText(info->cache_db_dir, std::string(info->resource_root) + DIALOG_DB_DIR + DIALOG_LOCALE_DIR);
    CopyText(info->cache_db_file, kCacheFile);
    CopyText(info->cache_table, kCacheTable);
}

// Returns 1 with the database open, otherwise 0. A handle already open is overwritten, not closed,
// so Cache_Resource_UnLoad has to come before a second load.
int Cache_Resource_Load() {
    DialogInfo* info = new_dialog_info;
    if (info == nullptr) return 0;
    Set_Caching_Configuaration();
    info->cache_db = nullptr;
    const std::string path = std::string(info->cache_db_dir) + info->cache_db_file;
    if (open_db(&info->cache_db, path.c_str()) != DB_OK) {
        // A failed open leaves the handle null, so later checks fail at their first statement.
        info->cache_db = nullptr;
        return 0;
    }
    return 1;
}

// May be called with nothing open or twice in a row, because the handle is reset after closing.
int Cache_Resource_UnLoad() {
    DialogInfo* info = new_dialog_info;
    if (info == nullptr) return 0;
    if (info->cache_db != nullptr) unload_db(info->cache_db);
    info->cache_db = nullptr;
    return 1;
}

// Each flag says that the cache supplied that stage's result. They are cleared before each lookup,
// or a hit of the previous turn would still count in this one.
int Init_Cache_Flag(DialogInfo* info) {
    info->cache_nlu_done = 0;
    info->cache_dm_done = 0;
    info->cache_nlg_done = 0;
    return 1;
}

// Returns 1 when the check ran, whether or not a row was found; a hit shows only in the
// cache_*_done flags. Any mode other than 0 skips the lookup with all flags cleared.
int Cache_Sentence_Check(SentenceInfo* sentence) {
    DialogInfo* info = new_dialog_info;
    if (info == nullptr || sentence == nullptr) return 0;
    Init_Cache_Flag(info);
    if (info->mode != 0) return 1;
    if (!Exec(info->cache_db, "BEGIN TRANSACTION;")) return 0;
    char key[NE_TEXT_MAX];
    MakeKey(sentence->user_utterence, key);
    Lookup(info, sentence, key);
    // The lookup only reads, so the transaction is rolled back rather than committed.
    return Exec(info->cache_db, "ROLLBACK TRANSACTION;") ? 1 : 0;
}

// Columns are taken by position, so their order in the table is part of the contract. The sentence
// fields are overwritten even when a flag below stays 0.
int Cache_Copy_Result(SentenceInfo* s, const char* const* row) {
    DialogInfo* info = new_dialog_info;
    s->domain = DM_Get_Domain_Type(row[2]);
    s->main_action = DM_Get_MainAction_Type(row[3]);
    s->dialog_act = DM_Get_DialogAct_Type(row[4]);
    s->system_action = DM_Get_SystemAction_Type(row[6]);
    Cache_Copy_NE(s, row[5]);
    const bool has_utterance = std::strcmp(row[7], "none") != 0;
    CopyText(s->system_utterance, has_utterance ? row[7] : "");
    const char* parts = row[0];
    // A stage counts as done only if column 0 names it and its result is usable. A row with "NLU
    // DM" and non-zero types sets the first two flags and leaves the third 0. Domain 3 is accepted
    // without a main action.
    info->cache_nlu_done =
        std::strstr(parts, "NLU") != nullptr && s->domain != 0 && (s->domain == 3 || s->main_action != 0) ? 1 : 0;
    info->cache_dm_done = std::strstr(parts, "DM") != nullptr && s->system_action != 0 ? 1 : 0;
    info->cache_nlg_done = std::strstr(parts, "NLG") != nullptr && has_utterance ? 1 : 0;
    return 1;
}

// Parses "count$name:text:annotation:attr|...", as in "1$city:Madrid:x:y". Returns 0 at the first
// malformed entity, and those before it stay stored.
int Cache_Copy_NE(SentenceInfo* s, const char* text) {
    const char* dollar = std::strchr(text, '$');
    if (dollar == nullptr) return 0;
    const int count = DM_Bounded_Count(std::atoi(std::string(text, dollar).c_str()), DM_NE_MAX);
    if (count > 0) s->ne_count = count;
    const char* piece = dollar + 1;
    for (int i = 0; i < count; ++i) {
        if (*piece == '\0') return 0;
        const char* bar = std::strchr(piece, '|');
        const std::string entity = bar != nullptr ? std::string(piece, bar) : std::string(piece);
        // The last entity has no bar; moving to the end of the text lets the next round stop at
        // the NUL if the count promised more.
        piece = bar != nullptr ? bar + 1 : piece + entity.size();
        std::string fields[4];
        size_t start = 0;
        for (int f = 0; f < 4; ++f) {
            const size_t colon = entity.find(':', start);
            // Only the first three fields end at a colon and the fourth takes the rest:
            // "city:Madrid:a:b:c" leaves "b:c" as the attribute name.
            if (f < 3 && colon == std::string::npos) return 0;
            fields[f] = entity.substr(start, f < 3 ? colon - start : std::string::npos);
            if (fields[f].empty()) return 0;
            start = colon + 1;
        }
        NeItem& item = s->ne[i];
        // Clears whatever an earlier turn left in the members not set below.
        item = {};
        CopyText(item.name, fields[0]);
        CopyText(item.text, fields[1]);
        CopyText(item.annotation, fields[2]);
        item.attr = DM_Get_Attr_Type(fields[3].c_str());
    }
    return 1;
}

// The English chat entry points do nothing here and report 0, ignoring their arguments.
int load_chat_resource_ENG(const char*, const char*) { return 0; }
int unload_chat_resource_ENG() { return 0; }
int do_chat_ENG() { return 0; }
int gen_rand_fail_msg_ENG() { return 0; }
int replUserName_ENG() { return 0; }
int recommendLOTTO_ENG() { return 0; }

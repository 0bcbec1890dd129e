// The offline builders of QZC.db: replies and user keys of a corpus and its dialogue
// file into the FTS tables, the replies allowed per key (decision) and after a previous
// reply (dialchat), the normalised corpus, the morpheme pair index chatindex that
// retrieval chat reads, and the console and file chats a build host runs.
#include <dialogue/chat_engine.h>

#include <dialogue/chat_db.h>
#include <dialogue/dialog_build.h>
#include <dialogue/ko_pos.h>
#include <dialogue/ne_strings.h>

#include <android/log.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Turns tab-separated exchanges of user text and reply into database rows, a normalised text or a
// morpheme index, and runs chats over the result. chat_txt2db drives the main build: it inserts
// texts first and moves the temporary tables before it looks up ids, since the linking steps work
// only with ids. indexing_pairUtt is a separate pass that needs the replies to be in the database
// already. The inserting steps each run in their own transaction and stop at the first error,
// while rows already present and texts without an id are passed over.
#define LOGD(...) __android_log_print(ANDROID_LOG_DEBUG, DIALOG_LOG_TAG, __VA_ARGS__)

// The line limits include the newline, which ReadLine keeps. A longer line makes the whole step
// fail.
constexpr size_t kCorpusLineMax = 4093;
constexpr size_t kDialogueLineMax = 40958;
// Tested before a pair is appended, so a finished list can run past this by one entry.
constexpr size_t kPairListMax = 3996;
constexpr int kProgressEvery = 10000;
constexpr size_t kChatLineMax = 255;

// A line of the file with its end; false at the end of the file. A line longer than max
// is reported (too_long) instead of being read in pieces that would pass for lines.
bool ReadLine(FILE* f, std::string* line, size_t max, bool* too_long) {
    line->clear();
    *too_long = false;
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        line->push_back(char(c));
        if (c == '\n') break;
    }
    // Only the end of the file leaves this empty; a blank line still holds its newline.
    if (line->empty()) return false;
    *too_long = line->size() > max;
    return true;
}

// User text and reply of a corpus line: the first run without a tab (leading tabs
// skipped), and what follows its tab up to the first line end.
bool SplitExchange(const std::string& line, std::string* user, std::string* reply) {
    // "\thi\thello\r\n" gives user "hi" and reply "hello". Later tabs stay in the reply, because
    // only a line end cuts it.
    const size_t start = line.find_first_not_of('\t');
    if (line.find('\t') == std::string::npos || start == std::string::npos) return false;
    const size_t tab = line.find('\t', start);
    if (tab == std::string::npos) return false;
    *user = line.substr(start, tab - start);
    // The last line of a file may have no line end; the reply then runs to the end of the string.
    const size_t end = line.find_first_of("\r\n", tab + 1);
    *reply = line.substr(tab + 1, end == std::string::npos ? std::string::npos : end - tab - 1);
    return true;
}

// 0 counts, -7 is a row already there, anything else fails the step.
enum class Insert { Counted, Present, Failed };
Insert Inserted(int rc) { return rc == 0 ? Insert::Counted : rc == CHAT_DB_CONSTRAINT ? Insert::Present : Insert::Failed; }

// A handle over the analysed user text; null (logged) when either step fails.
ChatHandle* Analysed(const std::string& user, ChatEnv* env) {
    // On success the caller owns the handle and must pass it to freeChatHandle on every way out.
    ChatHandle* h = nullptr;
    if (initChatHandle(&h) != 0) {
        LOGD("chat handle initialize error\n");
        return nullptr;
    }
    if (anal_user_utter(user.c_str(), h, env) != 0) {
        freeChatHandle(h);
        return nullptr;
    }
    return h;
}

// The cleaned user keys of an analysed handle (empty keys left out).
std::vector<std::string> CleanKeys(ChatHandle* h, ChatEnv* env) {
    char keys[CHAT_ANALYSERS][CHAT_TEXT_SIZE];
    std::vector<std::string> out;
    // A failure here gives an empty list, so the callers carry on with a line that has no keys
    // instead of stopping the build.
    if (utter2norm(keys, h, env) != 0) return out;
    for (char* k : keys)
        if (k[0] != '\0') out.emplace_back(cleanDBentity(k));
    return out;
}

// Works on its own copy, so the caller's text stays as it was. The string's size is not adjusted
// if cleaning shortens the text; read the result as a C string.
std::string Cleaned(std::string text) {
    cleanDBentity(text.data());
    return text;
}

// Opens a source file, logging the builders' message.
FILE* OpenSource(const char* path) {
    FILE* f = path != nullptr ? std::fopen(path, "rb") : nullptr;
    if (f == nullptr) LOGD("Failed to open DB source %s\n", path != nullptr ? path : "");
    return f;
}

// Ends a step that failed: the file closed, -1. The transaction stays open; the caller
// closes the database, which drops it.
int Fail(FILE* f) {
    if (f != nullptr) std::fclose(f);
    return -1;
}

}  // namespace

// "corpus.txt" becomes "corpus_dial.txt"; whatever follows the first ".txt" is dropped. The buffer
// must hold CHAT_PATH_SIZE bytes, and a name that would be cut short returns false.
bool chat_dialogue_path(const char* corpus, char* out) {
    const char* txt = corpus != nullptr ? std::strstr(corpus, ".txt") : nullptr;
    if (txt == nullptr) return false;
    const int n = std::snprintf(out, CHAT_PATH_SIZE, "%.*s_dial.txt", int(txt - corpus), corpus);
    return n > 0 && n < CHAT_PATH_SIZE;
}

int insert_chat_utterances(sqlite3* db, const char* path, ChatEnv* env, int create) {
    if (db == nullptr || env == nullptr) return -1;
    FILE* f = OpenSource(path);
    if (f == nullptr) return -1;
    if (begin_transaction(db) != 0) return Fail(f);
    // Only the first file of a build passes 1; the dialogue file that follows adds to the same
    // tables. Creation is inside the transaction, so a failure here leaves none of these tables
    // behind once the database is closed.
    if (create == 1 && (create_table(db, QZC_CREATE_CHATTING_KEY, "chatting_key") != 0 ||
                        create_table(db, QZC_CREATE_DECISION, "decision") != 0 ||
                        create_table(db, QZC_CREATE_CHATTING_RES, "chatting_res") != 0))
        return Fail(f);
    std::string line, user, reply;
    bool too_long = false;
    int lines = 0, keys = 0, replies = 0;
    while (ReadLine(f, &line, kCorpusLineMax, &too_long)) {
        if (too_long) return Fail(f);
        if (!SplitExchange(line, &user, &reply)) continue;
        if (++lines % kProgressEvery == 0) LOGD("\nUtterance INSERTION # record: %d (%d,%d)", lines, keys, replies);
        if (user.empty() || reply.empty()) continue;
        ChatHandle* h = Analysed(user, env);
        if (h == nullptr) return Fail(f);
        bool ok = true;
        // The reply goes in cleaned. insert_chat_decisions cleans the same way before its lookup,
        // and the two must stay alike or the ids will not be found.
        Insert r = Inserted(table_insert_str(db, QZC_INSERT_RES_TEMP, Cleaned(reply).c_str()));
        ok = r != Insert::Failed;
        replies += r == Insert::Counted;
        for (const std::string& key : CleanKeys(h, env)) {
            // Also catches a failed reply insert from above, so no key of that line is written.
            if (!ok) break;
            r = Inserted(table_insert_str(db, QZC_INSERT_KEY_TEMP, key.c_str()));
            ok = r != Insert::Failed;
            keys += r == Insert::Counted;
        }
        // Released before the failure check, so both outcomes free it.
        freeChatHandle(h);
        if (!ok) return Fail(f);
    }
    std::fclose(f);
    LOGD("\nUtterance INSERTION # record: %d (%d,%d)", lines, keys, replies);
    return end_transaction(db) == 0 ? 0 : -1;
}

// chat_txt2db calls this after both files are inserted and before any id is looked up.
int move_chat_temp_tables(sqlite3* db) {
    if (execute_sql(db, QZC_MOVE_KEY_TEMP) != 0 || execute_sql(db, QZC_MOVE_RES_TEMP) != 0) return -1;
    return 0;
}

// Reads the corpus a second time and links every key of a line to its reply. Analysis and cleaning
// must give the same strings as in insert_chat_utterances, because rows are found by their text.
int insert_chat_decisions(sqlite3* db, const char* corpus, ChatEnv* env) {
    if (db == nullptr || env == nullptr) return -1;
    FILE* f = OpenSource(corpus);
    if (f == nullptr) return -1;
    if (begin_transaction(db) != 0) return Fail(f);
    std::string line, user, reply;
    bool too_long = false;
    int lines = 0, decisions = 0;
    while (ReadLine(f, &line, kCorpusLineMax, &too_long)) {
        if (too_long) return Fail(f);
        if (!SplitExchange(line, &user, &reply)) continue;
        if (++lines % kProgressEvery == 0) LOGD("\nMappingInfo INSERTION # record: %d (%d)", lines, decisions);
        if (user.empty() || reply.empty()) continue;
        ChatHandle* h = Analysed(user, env);
        if (h == nullptr) return Fail(f);
        const int reply_id = getID_byStr2(db, QZC_SELECT_RES_ID, Cleaned(reply).c_str());
        bool ok = true;
        for (const std::string& key : CleanKeys(h, env)) {
            const int key_id = getID_byStr(db, QZC_SELECT_KEY_ID, key.c_str());
            // A text without an id is passed over, not treated as an error; only a failed insert
            // stops the step.
            if (key_id <= 0 || reply_id <= 0) continue;
            const Insert r = Inserted(table_insert_int2int(db, QZC_INSERT_DECISION, key_id, reply_id));
            decisions += r == Insert::Counted;
            // Leaves the loop without returning, so that the handle is freed first.
            if ((ok = r != Insert::Failed) == false) break;
        }
        freeChatHandle(h);
        if (!ok) return Fail(f);
    }
    std::fclose(f);
    LOGD("\nMappingInfo INSERTION # record: %d (%d)", lines, decisions);
    return end_transaction(db) == 0 ? 0 : -1;
}

namespace {

// The id of a stored text, trimmed in place first; -1 when it is not stored.
int TrimmedId(sqlite3* db, char* text, const char* query) {
    if (db == nullptr || text == nullptr) {
        LOGD("get_systUttid: wrong input parameter(%s)\n", text != nullptr ? text : "");
        return -1;
    }
    // Writes into the caller's buffer, which is why the public lookups take a plain char pointer.
    cleanWhite(text);
    const int id = getID_byStr(db, query, text);
    return id > 0 ? id : -1;
}

}  // namespace

int get_systUttid(sqlite3* db, char* reply) { return TrimmedId(db, reply, QZC_SELECT_RES_ID); }

int get_userUttid(sqlite3* db, char* key) { return TrimmedId(db, key, QZC_SELECT_KEY_ID); }

// Blank lines separate the conversations. The first turn of each goes into decision, later ones
// into dialchat together with the reply before them. For A/R1 then B/R2 that stores (A, R1) and
// (R1, B, R2). Since dialchat is dropped and created again, a rerun replaces its rows.
int insert_dialogue_flows(sqlite3* db, const char* path, ChatEnv* env) {
    if (db == nullptr || env == nullptr) return -1;
    FILE* f = path != nullptr ? std::fopen(path, "rb") : nullptr;
    if (f == nullptr) {
        LOGD("file open error\n");
        return -1;
    }
    if (begin_transaction(db) != 0 || execute_sql(db, QZC_DROP_DIALCHAT) != 0 ||
        execute_sql(db, QZC_CREATE_DIALCHAT) != 0)
        return Fail(f);
    bool first = true;
    int previous = -1, lines = 0;
    std::string line, user, reply;
    bool too_long = false;
    while (ReadLine(f, &line, kDialogueLineMax, &too_long)) {
        if (too_long) return Fail(f);
        if (++lines % kProgressEvery == 0) LOGD("==> %d\n", lines);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\t')) line.pop_back();
        // The loop above strips newlines and tabs but not the carriage return, so a blank line of
        // a CRLF file arrives here as "\r".
        if (line.empty() || line == "\r") {
            first = true;
            previous = -1;
            continue;
        }
        if (!SplitExchange(line, &user, &reply)) continue;
        ChatHandle* h = Analysed(user, env);
        if (h == nullptr) return Fail(f);
        std::string cleaned = Cleaned(reply);
        const int reply_id = get_systUttid(db, cleaned.data());
        // An unknown reply leaves first and previous alone, so the next turn links to the last
        // reply that had an id.
        if (reply_id <= 0) {
            DIALOG_LOG_PERSONAL("not defined sys: %s\n", reply.c_str());
            freeChatHandle(h);
            continue;
        }
        bool ok = true;
        for (const std::string& key : CleanKeys(h, env)) {
            const int key_id = getID_byStr(db, QZC_SELECT_KEY_ID, key.c_str());
            if (key_id <= 0) continue;
            const int rc = first ? table_insert_int2int(db, QZC_INSERT_DECISION, key_id, reply_id)
                                 : table_insert_int3(db, QZC_INSERT_DIALCHAT, previous, key_id, reply_id);
            if ((ok = Inserted(rc) != Insert::Failed) == false) break;
        }
        freeChatHandle(h);
        if (!ok) return Fail(f);
        // Set even when none of the keys had an id: the reply was still said, and the next turn
        // follows it.
        first = false;
        previous = reply_id;
    }
    std::fclose(f);
    return end_transaction(db) == 0 ? 0 : -1;
}

int chat_txt2db(const char* corpus, const char* db_path, int, ChatEnv* env) {
    if (corpus == nullptr || db_path == nullptr || env == nullptr) return -1;
    sqlite3* db = nullptr;
    if (create_chat_db(&db, db_path) != 0) return -1;
    char dialogue[CHAT_PATH_SIZE];
    const bool has_dialogue = chat_dialogue_path(corpus, dialogue);
    // Not fatal: the build goes on with the corpus alone. But once a dialogue name can be formed,
    // that file has to exist, or the insert step fails.
    if (!has_dialogue) LOGD("Wrong dialogue corpus name %s\n", corpus);
    // The && chain stops at the first failing step. Steps before it have committed their own
    // transactions, so a failed build can leave a partly filled database.
    const bool ok = insert_chat_utterances(db, corpus, env, 1) == 0 &&
                    (!has_dialogue || insert_chat_utterances(db, dialogue, env, 0) == 0) &&
                    move_chat_temp_tables(db) == 0 && insert_chat_decisions(db, corpus, env) == 0 &&
                    (!has_dialogue || insert_dialogue_flows(db, dialogue, env) == 0);
    close_db(db);
    return ok ? 0 : -1;
}

int chat_txt2norm(const char* corpus, const char* out_path, ChatEnv* env) {
    if (env == nullptr) return -1;
    FILE* in = OpenSource(corpus);
    if (in == nullptr) return -1;
    FILE* out = out_path != nullptr ? std::fopen(out_path, "wb") : nullptr;
    if (out == nullptr) {
        LOGD("Failed to open output text %s\n", out_path != nullptr ? out_path : "");
        return Fail(in);
    }
    std::string line, user, reply;
    bool too_long = false, ok = true;
    int lines = 0;
    while (ok && ReadLine(in, &line, kCorpusLineMax, &too_long)) {
        // The continue below leads back to the loop condition, which ends the loop because ok is
        // now false.
        if (too_long) ok = false;
        if (!ok || !SplitExchange(line, &user, &reply) || user.empty()) continue;
        if (++lines % kProgressEvery == 0) LOGD("\nUtterance Converting ... : %d", lines);
        ChatHandle* h = Analysed(user, env);
        if (h == nullptr) {
            ok = false;
            break;
        }
        char keys[CHAT_ANALYSERS][CHAT_TEXT_SIZE];
        // Writes the user text, the keys joined by spaces, then the reply: "hi\thello" with keys
        // k1 and k2 becomes "hi\tk1 k2\thello". Without keys the middle column is left out.
        std::string written = user + "\t";
        if (utter2norm(keys, h, env) == 0) {
            std::string joined;
            for (const char* k : keys)
                if (k[0] != '\0') joined += std::string(k) + " ";
            // The space after the last key becomes the tab before the reply.
            if (!joined.empty()) joined.back() = '\t';
            written += joined;
        }
        written += line.substr(line.find('\t') + 1);
        ok = std::fwrite(written.data(), 1, written.size(), out) == written.size();
        freeChatHandle(h);
    }
    std::fclose(in);
    // fclose stands first so that the output is closed even after an error, and a failed flush
    // also makes the result -1.
    ok = std::fclose(out) == 0 && ok;
    LOGD("\nUtterance Converting ... : %d", lines);
    return ok ? 0 : -1;
}

// Starts with an empty chatindex on every call. The caller owns the returned connection and closes
// it.
sqlite3* make_chat_dbtables(const char* db_path) {
    sqlite3* db = nullptr;
    if (create_chat_db(&db, db_path) != 0) return nullptr;
    if (execute_sql(db, QZC_DROP_CHATINDEX) != 0 || execute_sql(db, QZC_CREATE_CHATINDEX) != 0) {
        close_db(db);
        return nullptr;
    }
    return db;
}

// Tags the text and splits the result at white space. The caller releases the array with
// clear_SPLIT_STRARR; null means empty text or a tagger result below 1.
SPLIT_STRARR* get_mor_a(const char* text) {
    if (text == nullptr || text[0] == '\0') {
        std::fputs("null utterances\n", stderr);
        return nullptr;
    }
    std::string tagged(KO_POS_TAGGED_SIZE, '\0');
    if (qz_pos_tag(text, tagged.data()) < 1) return nullptr;
    cleanWhite(tagged.data());
    return split_whitespace(tagged.c_str());
}

int skipPOS(const char* item) {
    if (item == nullptr || item[0] == '\0') {
        std::fputs("Null MOR\n", stderr);
        return 1;
    }
    // Searched as a substring, so a longer tag that begins the same way is skipped too: ":ET" also
    // matches ":ETM".
    for (const char* tag : {":EF", ":JC", ":JX", ":EC", ":COP", ":NB", ":ET", ":XP", ":AUX", ":PREF"})
        if (std::strstr(item, tag) != nullptr) return 1;
    // Compared as the first five bytes of the item: the morpheme and its tag together.
    for (const char* word : {"있:PA", "하:PV"})
        if (std::strncmp(item, word, 5) == 0) return 1;
    return 0;
}

// Writes one row per outer key, with the keys of its inner table joined by commas, such as
// "3:17,5:20". The caller opens the transaction; -2 reports a failed insert, -1 a null argument.
int store_strstr(sqlite3* db, const char* format, const char*, CN_HH* index) {
    if (db == nullptr || index == nullptr) {
        LOGD("sutt_hash store (parameter error)\n");
        return -1;
    }
    LOGD("INPUT strstr function\n");
    int32_t outer_cursor = 0;
    for (CN_HHnode* m = CN_HH_foreach(&outer_cursor, nullptr, index); m != nullptr;
         m = CN_HH_foreach(&outer_cursor, m, index)) {
        std::string pairs;
        int32_t cursor = 0;
        for (CN_HTnode* p = CN_HT_foreach(&cursor, nullptr, m->inner); p != nullptr;
             p = CN_HT_foreach(&cursor, p, m->inner)) {
            // Pairs beyond the limit are left out of the row, and which ones those are depends on
            // the order of the table walk.
            if (pairs.size() >= kPairListMax) break;
            if (!pairs.empty()) pairs += ',';
            pairs += p->key;
        }
        if (table_insert_str2(db, format, Cleaned(m->key).c_str(), pairs.c_str()) != 0) return -2;
    }
    return 0;
}

// Like store_strstr, but for a flat table whose values are numbers kept as text; atoi turns text
// that does not start with a number into 0.
int store_strint(sqlite3* db, const char* format, const char*, CN_HT* values) {
    if (db == nullptr || values == nullptr) {
        LOGD("sutt_hash store (parameter error)\n");
        return -1;
    }
    int32_t cursor = 0;
    for (CN_HTnode* n = CN_HT_foreach(&cursor, nullptr, values); n != nullptr; n = CN_HT_foreach(&cursor, n, values)) {
        if (table_insert_str_int(db, format, Cleaned(n->key).c_str(), std::atoi(n->value)) != 0) return -2;
    }
    return 0;
}

// Lists, for each morpheme that a user text shares with its reply, the exchanges in which that
// happens. The index is collected in memory and written in one go at the end, so a bad line fails
// before any index row is stored.
int indexing_pairUtt(const char* pairs_path, const char* db_path) {
    FILE* f = pairs_path != nullptr ? std::fopen(pairs_path, "rb") : nullptr;
    if (f == nullptr) {
        LOGD("file open error\n");
        return -1;
    }
    CN_HT* users = CN_HT_init();
    CN_HH* index = CN_HH_init();
    sqlite3* db = users != nullptr && index != nullptr ? make_chat_dbtables(db_path) : nullptr;
    // Captures by reference, so it sees the current handles. It closes f, so it may be used only
    // while the input is still open.
    auto fail = [&](int rc) {
        std::fclose(f);
        CN_HT_cleanup(users);
        CN_HH_cleanup(index);
        if (db != nullptr) close_db(db);
        return rc;
    };
    if (db == nullptr) {
        std::fprintf(stderr, "DB creation error( %s )\n", db_path != nullptr ? db_path : "");
        return fail(-1);
    }
    std::string line, user, reply;
    bool too_long = false;
    int lines = 0, counter = 0;
    while (ReadLine(f, &line, kDialogueLineMax, &too_long)) {
        if (too_long) return fail(-1);
        if (++lines % kProgressEvery == 0) LOGD("==> %d\n", lines);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        if (line.empty() || !SplitExchange(line, &user, &reply)) continue;
        const int number = push_newUtt_HT(users, user.data(), &counter);
        // The call above gets a writable buffer; this brings the string's size back in line if the
        // text has become shorter.
        user.resize(std::strlen(user.c_str()));
        std::string cleaned = Cleaned(reply);
        const int reply_id = get_systUttid(db, cleaned.data());
        // A reply that is not stored yet cannot be indexed, so the line is skipped.
        if (number <= 0 || reply_id <= 0) {
            DIALOG_LOG_PERSONAL("txt: %s\n", user.c_str());
            continue;
        }
        // User text number 3 with reply id 17 gives "3:17", the form in which it ends up in the
        // list.
        const std::string pair = std::to_string(number) + ":" + std::to_string(reply_id);
        SPLIT_STRARR* a = get_mor_a(user.c_str());
        SPLIT_STRARR* b = get_mor_a(reply.c_str());
        bool ok = true;
        for (int i = 0; ok && a != nullptr && b != nullptr && i < a->count; ++i) {
            const char* ma = clear_eojInfo(a->items[i]);
            // The items of b pass through clear_eojInfo again for every morpheme of a, so that
            // function must leave an item it has already cleared unchanged.
            for (int k = 0; ok && k < b->count; ++k)
                if (std::strcmp(ma, clear_eojInfo(b->items[k])) == 0 && !skipPOS(ma))
                    ok = CN_HH_put_valuep(ma, pair.c_str(), 1, index) == 0;
        }
        clear_SPLIT_STRARR(a);
        clear_SPLIT_STRARR(b);
        if (!ok) return fail(-1);
    }
    std::fclose(f);
    f = nullptr;
    // Stored and committed before the optimising below, which runs in a transaction of its own and
    // is skipped if this one fails.
    const bool stored = begin_transaction(db) == 0 && store_strstr(db, QZC_INSERT_CHATINDEX, "chatindex", index) == 0 &&
                        end_transaction(db) == 0;
    CN_HT_cleanup(users);
    CN_HH_cleanup(index);
    const bool optimised = stored && begin_transaction(db) == 0 && optimize(db, "chatindex") == 0 &&
                           end_transaction(db) == 0;
    // Closed whatever happened before; its result is returned only when everything else worked.
    const int closed = close_db(db);
    return optimised ? closed : -1;
}

int command_dbma_norm_text(const char* a, const char* b, int) { return a != nullptr && b != nullptr ? 0 : -1; }

int manage_norm_db(const char* option, const char* a, const char* b) {
    if (option == nullptr || a == nullptr || b == nullptr) return -1;
    // The position in this array is the mode passed on, so "-idb" means 1 and the order matters.
    const char* const options[] = {"-mdb", "-idb", "-rdb"};
    for (int mode = 0; mode < 3; ++mode)
        if (std::strcmp(option, options[mode]) == 0) return command_dbma_norm_text(a, b, mode);
    return -1;
}

int manage_db(const char* option, const char* a, const char* b, ChatEnv* env) {
    if (option == nullptr || a == nullptr || b == nullptr) return -1;
    // A null env is not checked here because both builders refuse it themselves.
    if (std::strcmp(option, "-mdb") == 0) return chat_txt2db(a, b, 0, env);
    if (std::strcmp(option, "-norm") == 0) return chat_txt2norm(a, b, env);
    return -1;
}

namespace {

// One turn of the console and file chats: the reply (freed by the caller) or null.
char* Turn(const char* text, int* previous, ChatEnv* env) {
    // *previous carries the conversation from turn to turn: an answered turn stores its reply id
    // there, and a failed one keeps the last id.
    char* reply = nullptr;
    int id = 0;
    if (qz_DoChat(text, *previous, &reply, &id, env) == 1) {
        *previous = id;
        return reply;
    }
    // A reply may have been set even though the turn did not succeed; freeing null does nothing.
    std::free(reply);
    // The starting value -1 lasts only for the first turn; if that one fails, later turns go in
    // with 0.
    if (*previous < 0) *previous = 0;
    return nullptr;
}

// A blank line ends a chat just as the end of input does, so a file chat stops at its first empty
// line.
bool EndOfChat(const char* line) { return line[0] == '\0' || line[0] == '\r' || line[0] == '\n'; }

}  // namespace

int interactive_chat(ChatEnv* env) {
    if (env == nullptr) {
        LOGD("Null pointer error\n");
        return -1;
    }
    char line[kChatLineMax + 1];
    int previous = -1;
    std::fputs("사용자: ", stdout);
    // The prompt has no newline, so without the flush it could stay in the buffer while fgets
    // waits.
    std::fflush(stdout);
    while (std::fgets(line, sizeof line, stdin) != nullptr && !EndOfChat(line)) {
        if (char* reply = Turn(line, &previous, env)) {
            std::printf("시스템: %s\n\n", reply);
            std::free(reply);
        } else {
            std::printf("시스템: 죄송합니다. 제가 잘 못알아들어요 ㅠㅠ\n\n");
        }
        std::fputs("사용자: ", stdout);
        std::fflush(stdout);
    }
    return 0;
}

// Writes one "text, tab, reply" line per turn, with FAIL where no reply came. The turns form one
// conversation, so the order of the input lines can change the answers.
int file_based_chat(const char* in_path, const char* out_path, ChatEnv* env) {
    if (in_path == nullptr || out_path == nullptr || env == nullptr) {
        LOGD("Null pointer error\n");
        return -1;
    }
    FILE* in = std::fopen(in_path, "rb");
    if (in == nullptr) return -1;
    FILE* out = std::fopen(out_path, "wb");
    if (out == nullptr) return Fail(in);
    char line[kChatLineMax + 1];
    int previous = -1;
    bool ok = true;
    while (ok && std::fgets(line, sizeof line, in) != nullptr && !EndOfChat(line)) {
        // Without this the newline would split the output record before its tab.
        if (char* lf = std::strchr(line, '\n')) *lf = '\0';
        char* reply = Turn(line, &previous, env);
        ok = std::fprintf(out, "%s\t%s\n", line, reply != nullptr ? reply : "FAIL") >= 0;
        std::free(reply);
    }
    std::fclose(in);
    // The output is closed before ok is looked at, so it is closed in either case and a failed
    // flush also gives -1.
    return std::fclose(out) == 0 && ok ? 0 : -1;
}

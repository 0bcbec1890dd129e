// The chat environment and one chat turn. The dialogue manager's create and terminate
// steps make and release the process's environment (three analysers and QZC.db); a turn
// keys the user's text, finds its user key (again without spaces when nothing matched),
// draws a reply for it and returns that reply's text.
#include <dialogue/chat_engine.h>

#include <dialogue/DB_manager.h>
#include <dialogue/chat_db.h>
#include <dialogue/codepage.h>
#include <dialogue/dialog_build.h>
#include <dialogue/ko_pos.h>
#include <dialogue/ne_strings.h>

#include <android/log.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

// Shared by the *_KOR entry points. It is null until load_chat_resource_KOR succeeds and again
// after unload_chat_resource_KOR, and do_chat_KOR and do_chat_NLU_KOR return -1 in that state.
ChatEnv* c_env = nullptr;

namespace {

#define LOGD(...) __android_log_print(ANDROID_LOG_DEBUG, DIALOG_LOG_TAG, __VA_ARGS__)

// root + "db/ko_KR/QZC.db" in a CHAT_PATH_SIZE buffer; false when it does not fit.
bool DefaultDbPath(const char* root, char* out) {
    // snprintf returns the length the whole path needs, so a result of CHAT_PATH_SIZE or more
    // means the path was cut and must not be opened.
    const int n = std::snprintf(out, CHAT_PATH_SIZE, "%s" DIALOG_DB_DIR DIALOG_LOCALE_DIR "QZC.db", root);
    return n > 0 && n < CHAT_PATH_SIZE;
}

bool CheckTurn(const char* text, ChatHandle* handle, ChatEnv* env) {
    if (handle == nullptr || env == nullptr) {
        LOGD("NULL chat handle or env\n");
        return false;
    }
    if (text == nullptr || text[0] == '\0') {
        LOGD("Wrong User utterance\n");
        return false;
    }
    return true;
}

// The first cell of row r (1-based; row 0 is the header) as an integer.
int Cell(char** table, int columns, int r) {
    const char* cell = get_entity(table, columns - 1, 0, r);
    // A missing cell gives -1, which chat_NLG and qz_DoChat treat as no reply.
    return cell != nullptr ? std::atoi(cell) : -1;
}

}  // namespace

// Returns 0 with the new environment in *out, -1 for an unusable path and -2 when memory or an
// analyser cannot be had. The caller owns the result and releases it with freeChatEnv.
int loadChatEnv(const char* root, const char* db_path, ChatEnv** out, int debug) {
    // Cleared before the checks, so a failed load leaves null and not a stale pointer.
    if (out != nullptr) *out = nullptr;
    if (root == nullptr || root[0] == '\0' || out == nullptr) {
        LOGD("Wrong directory name!! \n");
        return -1;
    }
    char path[CHAT_PATH_SIZE];
    // A given db_path replaces the default one, but root must still be non-empty.
    if (db_path != nullptr) {
        if (std::strlen(db_path) >= sizeof path) return -1;
        std::snprintf(path, sizeof path, "%s", db_path);
    } else if (!DefaultDbPath(root, path)) {
        LOGD("Wrong directory name!! \n");
        return -1;
    }
    // Zeroed memory lets freeChatEnv take a half-built environment from the loop below. The two
    // weight tables are not filled here; while they are null, get_DIDs_byStr gives each morpheme
    // weight 1 and counts no content hits.
    auto* env = static_cast<ChatEnv*>(std::calloc(1, sizeof(ChatEnv)));
    if (env == nullptr) {
        LOGD("Memory allocation error\n");
        return -2;
    }
    env->debug = debug;
    for (int n = 0; n < CHAT_ANALYSERS; ++n) {
        // The index n that configures an analyser is also the digit utter2norm writes in front of
        // its keys, so the order of the analysers is part of the key format.
        if (SSA_set_Conf_norm(&env->analysers[n], n) != 0) {
            freeChatEnv(env);
            LOGD("Memory allocation error\n");
            return -2;
        }
        SSA_open_dicts(env->analysers[n], nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    // A database that does not open is not a load failure. With db null, search_user_key finds no
    // id, chat_Manager returns -5 and chat_NLG writes nothing.
    if (open_db(&env->db, path) != 0) {
        LOGD("chat LV1 DB open error\n");
        env->db = nullptr;
    }
    *out = env;
    return 0;
}

int freeChatEnv(ChatEnv* env) {
    if (env == nullptr) {
        LOGD("Chat environment is NULL\n");
        return -1;
    }
    // The loop variable is a reference so that SSA_reset_Conf gets the address of the array slot
    // itself, after the dictionaries of that analyser are closed.
    for (SSA_Conf*& a : env->analysers) {
        SSA_close_dicts(a);
        SSA_reset_Conf(&a);
    }
    if (env->db != nullptr) close_db(env->db);
    CN_HT_cleanup(env->tag_weights);
    CN_HT_cleanup(env->term_weights);
    std::free(env);
    return 0;
}

int initChatHandle(ChatHandle** out) {
    if (out == nullptr) return -2;
    auto* h = static_cast<ChatHandle*>(std::calloc(1, sizeof(ChatHandle)));
    *out = h;
    if (h == nullptr) {
        LOGD("Memory allocation error\n");
        return -2;
    }
    // An id below 1 means none: chat_Manager tests previous_id and user_id that way, and qz_DoChat
    // tests reply_id.
    h->previous_id = h->user_id = h->reply_id = -1;
    return 0;
}

int freeChatHandle(ChatHandle* h) {
    if (h == nullptr) {
        LOGD("Chat Handle is NULL\n");
        return -1;
    }
    if (knu_freeKnuMor(&h->morphemes) != 0) LOGD("POS structure free error\n");
    std::free(h);
    return 0;
}

// Fills h->user, h->tagged and h->morphemes from one text. utter2norm depends on the morphemes, so
// this runs before search_user_key.
int anal_user_utter(const char* text, ChatHandle* h, ChatEnv* env) {
    if (!CheckTurn(text, h, env)) return -1;
    // Drops the result of an earlier analysis, since chat_NLU can run this twice on one handle.
    knu_freeKnuMor(&h->morphemes);
    if (std::strlen(text) >= sizeof h->user) {
        LOGD("Wrong User utterance\n");
        return -1;
    }
    std::snprintf(h->user, sizeof h->user, "%s", text);
    // The tagger writes up to its own buffer size; output that does not fit the handle's
    // tagged text is refused rather than cut inside an item.
    std::string tagged(KO_POS_TAGGED_SIZE, '\0');
    const int n = qz_pos_tag(h->user, tagged.data());
    // The string's own size is the full KO_POS_TAGGED_SIZE, so the real length is measured up to
    // the first null byte.
    const size_t length = std::strlen(tagged.c_str());
    if (n < 1 || length >= sizeof h->tagged) {
        h->tagged[0] = '\0';
        LOGD("Morphological analyzer error (%d,%s)!\n", n, length >= sizeof h->tagged ? "too long" : "");
        return -1;
    }
    std::memcpy(h->tagged, tagged.c_str(), length + 1);
    h->morphemes = knu_convKnuMor(h->tagged);
    if (h->morphemes == nullptr) {
        LOGD("Morph parsing error!\n");
        return -1;
    }
    return 0;
}

// The caller supplies CHAT_ANALYSERS rows. A row stays empty when its analyser yields no string;
// otherwise analyser 1 yielding "abc" gives the key "1abc".
int utter2norm(char (*keys)[CHAT_TEXT_SIZE], ChatHandle* h, ChatEnv* env) {
    if (keys == nullptr || h == nullptr || env == nullptr || h->morphemes == nullptr) return -1;
    if (env->debug == 2) DIALOG_LOG_PERSONAL("MOR: %s\n", h->tagged);
    for (int n = 0; n < CHAT_ANALYSERS; ++n) {
        keys[n][0] = '\0';
        char* s = SSA_create_string_with_mor(env->analysers[n], h->morphemes);
        if (s != nullptr) {
            // A key is its analyser's digit and the string, cut at a whole character.
            keys[n][0] = char('0' + n);
            // The limit is one less than the row because the digit already takes the first byte.
            xstrncpy_whole(keys[n] + 1, s, CHAT_TEXT_SIZE - 1);
            SSA_destroy_string(&s);
            if (env->debug == 2) DIALOG_LOG_PERSONAL("NORM(%d): %s\n", n, keys[n]);
        }
    }
    return 0;
}

// Tries the keys in analyser order and stops at the first with a positive id. It returns 0 even
// when no key matches, so callers must look at h->user_id.
int search_user_key(const char* text, ChatHandle* h, ChatEnv* env) {
    if (!CheckTurn(text, h, env)) return -1;
    char keys[CHAT_ANALYSERS][CHAT_TEXT_SIZE];
    if (utter2norm(keys, h, env) != 0) return -1;
    for (char* key : keys) {
        if (key[0] == '\0') continue;
        cleanDBentity(key);
        if (env->debug >= 1) DIALOG_LOG_PERSONAL("NormKey (%s)\n", key);
        h->user_id = env->db != nullptr ? getID_byStr(env->db, QZC_SELECT_KEY_ID, key) : -1;
        if (h->user_id > 0) break;
    }
    return 0;
}

// Compacts the text in place and returns its new length: "a b c" becomes "abc" and 3. Writing
// never overtakes reading, and no CP949 trail byte equals a space, so two-byte characters stay
// whole.
int remove_spaces(char* text) {
    if (text == nullptr) return 0;
    char* w = text;
    for (const char* r = text; *r != '\0'; ++r)
        if (*r != ' ') *w++ = *r;
    *w = '\0';
    return int(w - text);
}

// A return of 0 means the analysis ran, not that a key was found. After a second attempt h->user
// holds the text without spaces.
int chat_NLU(const char* text, ChatHandle* h, ChatEnv* env) {
    if (!CheckTurn(text, h, env)) return -1;
    if (anal_user_utter(text, h, env) != 0 || search_user_key(text, h, env) != 0) return -1;
    if (h->user_id > 0) return 0;
    knu_freeKnuMor(&h->morphemes);
    char copy[CHAT_TEXT_SIZE];
    xstrncpy_whole(copy, text, sizeof copy);
    remove_spaces(copy);
    // Text that had no spaces would only repeat the failed lookup, and text made only of spaces
    // leaves nothing to analyse.
    if (std::strcmp(copy, text) != 0 && copy[0] != '\0') {
        if (anal_user_utter(copy, h, env) != 0 || search_user_key(copy, h, env) != 0) return -1;
    }
    return 0;
}

// Prefers replies stored for the pair of previous and current ids, then falls back to those for
// the current id alone. With no key, database or decision row it returns -5 and leaves reply_id as
// it was.
int chat_Manager(ChatHandle* h, ChatEnv* env) {
    if (h == nullptr || env == nullptr) return -1;
    if (h->user_id < 1 || env->db == nullptr) return -5;
    int rows = 0, columns = 0;
    char** table = nullptr;
    if (h->previous_id >= 1 &&
        searchDB_byInt2(env->db, QZC_SELECT_DIALCHAT, h->previous_id, h->user_id, &rows, &columns, &table) == 0 &&
        rows == 0) {
        // An empty context result is released and nulled, because a null table is what triggers
        // the fallback below.
        free_db_table(table);
        table = nullptr;
    }
    if (table == nullptr) {
        rows = 0;
        if (searchDB_byInt(env->db, QZC_SELECT_DECISION, h->user_id, &rows, &columns, &table) != 0 || rows == 0) {
            LOGD("Missing Decision Table (user_id:%d)\n", h->user_id);
            free_db_table(table);
            return -5;
        }
    }
    srand48(long(std::time(nullptr)));
    // lrand48 is never negative, so with 3 rows the remainder is 0 to 2 and the row drawn is 1 to
    // 3, past the header.
    h->reply_id = Cell(table, columns, 1 + int(lrand48() % rows));
    free_db_table(table);
    return 0;
}

// Returns 0 even when there is no text to give. *reply is written only when a row is found, so the
// caller must set it to null beforehand; the copy stored there is the caller's to free.
int chat_NLG(char** reply, ChatHandle* h, ChatEnv* env) {
    if (h == nullptr || env == nullptr) {
        LOGD("Null parameter\n");
        return -1;
    }
    if (h->reply_id <= 0 || env->db == nullptr) return 0;
    int rows = 0, columns = 0;
    char** table = nullptr;
    if (searchDB_byInt(env->db, QZC_SELECT_RES_TEXT, h->reply_id, &rows, &columns, &table) == 0 && rows > 0) {
        const char* utf8 = get_entity(table, columns - 1, 0, 1);
        // A Hangul syllable takes three bytes in UTF-8 and two in CP949, so the UTF-8 length plus
        // a terminator leaves room enough.
        std::string cp949(std::strlen(utf8) + 1, '\0');
        utf8_to_cp949(utf8, cp949.data());
        // The handle keeps what fits; the caller gets the whole reply.
        xstrncpy_whole(h->reply, cp949.c_str(), sizeof h->reply);
        if (reply != nullptr) *reply = StrDup(cp949.c_str());
    }
    free_db_table(table);
    return 0;
}

// Returns 1 when a reply id was drawn, 0 when none was and -1 on error. The handle lives for this
// turn only, so the caller has to carry previous_id from turn to turn.
int qz_DoChat(const char* text, int previous_id, char** reply, int* reply_id, ChatEnv* env) {
    if (env == nullptr) {
        LOGD("Wrong chat LV1 collection\n");
        return -1;
    }
    ChatHandle* h = nullptr;
    if (initChatHandle(&h) != 0) {
        LOGD("chat handle initialize error\n");
        return -1;
    }
    h->previous_id = previous_id;
    if (chat_NLU(text, h, env) != 0) {
        freeChatHandle(h);
        return -1;
    }
    // The result can be ignored because a failed selection leaves reply_id at -1, which the next
    // test catches.
    chat_Manager(h, env);
    if (h->reply_id <= 0) {
        freeChatHandle(h);
        return 0;
    }
    if (chat_NLG(reply, h, env) != 0) {
        freeChatHandle(h);
        return -1;
    }
    if (reply != nullptr && *reply != nullptr) recoverDBentity(*reply);
    if (reply_id != nullptr) *reply_id = h->reply_id;
    freeChatHandle(h);
    return 1;
}

int load_chat_resource_KOR(const char* root, const char* chat_root) {
    if (root == nullptr || chat_root == nullptr) return -1;
    // The old environment goes first, so a failed reload leaves c_env null.
    if (c_env != nullptr) {
        freeChatEnv(c_env);
        c_env = nullptr;
    }
    return loadChatEnv(root, nullptr, &c_env, 0);
}

// With nothing loaded, freeChatEnv reports -1 and c_env stays null.
int unload_chat_resource_KOR() {
    const int rc = freeChatEnv(c_env);
    c_env = nullptr;
    return rc;
}

int do_chat_KOR(const char* text, int previous_id, char** reply, int* reply_id) {
    // Only the first byte is tested for a line break, so "\nabc" is refused as well as a bare
    // newline.
    if (text == nullptr || text[0] == '\0' || text[0] == '\r' || text[0] == '\n' || c_env == nullptr) return -1;
    return qz_DoChat(text, previous_id, reply, reply_id, c_env);
}

int do_chat_NLU_KOR(const char* text, ChatHandle* h) {
    if (text == nullptr || h == nullptr || c_env == nullptr) return -1;
    return chat_NLU(text, h, c_env);
}

int do_chat_Manager_KOR(ChatHandle* h, ChatEnv* env) {
    if (h == nullptr || env == nullptr) return -1;
    return chat_Manager(h, env);
}

// Here reply is required, while chat_NLG itself accepts null and then fills only the handle.
int do_chat_NLG_KOR(char** reply, ChatHandle* h, ChatEnv* env) {
    if (reply == nullptr || h == nullptr || env == nullptr) return -1;
    return chat_NLG(reply, h, env);
}

/* The Korean chat engine: a turn tags the user's text, keys it with three
 * sentence-structure analysers, finds the first key QZC.db knows and draws one of the
 * replies stored for it (those stored after the previous reply first). Also the offline
 * builders of QZC.db and its pair index, the console and file chats, retrieval chat over
 * the pair index, and the reply text hooks. Texts are CP949; the engine is one per
 * process (c_env) and single-threaded. */
#ifndef DIALOGUE_CHAT_ENGINE_H
#define DIALOGUE_CHAT_ENGINE_H

#include <dialogue/chat_containers.h>
#include <dialogue/knu_mor.h>
#include <dialogue/nlu_records.h>
#include <dialogue/ssa.h>

#include <cstdint>

struct sqlite3;

enum {
    CHAT_TEXT_SIZE = 1024,     /* user and reply texts and each normalised key */
    CHAT_TAGGED_SIZE = 4096,   /* the tagger's output for the user text */
    CHAT_PATH_SIZE = 256,
    CHAT_ANALYSERS = 3,
};

struct ChatEnv {
    int32_t debug;                        /* 0; 1 logs keys looked up; 2 also tags, keys, retrieval ids */
    SSA_Conf* analysers[CHAT_ANALYSERS];  /* built-in settings 0, 1, 2, no dictionaries */
    sqlite3* db;                          /* QZC.db, null when it could not be opened */
    CN_HT* tag_weights;                   /* retrieval chat; null until set by the host */
    CN_HT* term_weights;
};

struct ChatHandle {
    char user[CHAT_TEXT_SIZE];            /* CP949 */
    char reply[CHAT_TEXT_SIZE];           /* CP949 */
    char tagged[CHAT_TAGGED_SIZE];        /* qz_pos_tag of user */
    KnuMor* morphemes;                    /* owned; null until analysed */
    int32_t previous_id;                  /* reply id of the previous turn, -1 none */
    int32_t user_id;                      /* chatting_key rowid, -1 until found */
    int32_t reply_id;                     /* chatting_res rowid, -1 until chosen */
};

/* The process's chat environment, made by load_chat_resource_KOR. */
extern ChatEnv* c_env;

/* ---- Environment and turn ---- */
/* db_path null: root + "db/ko_KR/QZC.db". 0; -1 no root or a path that does not fit;
 * -2 no memory. A database that cannot be opened leaves env->db null. */
DIALOG_EXPORT int loadChatEnv(const char* root, const char* db_path, ChatEnv** env, int debug);
DIALOG_EXPORT int freeChatEnv(ChatEnv* env);
DIALOG_EXPORT int initChatHandle(ChatHandle** handle);
DIALOG_EXPORT int freeChatHandle(ChatHandle* handle);
/* 0 when the handle holds the text, its tagged text and its morpheme list; -1 otherwise
 * (also for a text over 1,023 bytes or tagger output that does not fit 4,096 bytes). */
int anal_user_utter(const char* text, ChatHandle* handle, ChatEnv* env);
/* keys: three slots of CHAT_TEXT_SIZE bytes; an analyser that makes nothing leaves "". */
int utter2norm(char (*keys)[CHAT_TEXT_SIZE], ChatHandle* handle, ChatEnv* env);
int search_user_key(const char* text, ChatHandle* handle, ChatEnv* env);
int remove_spaces(char* text);
int chat_NLU(const char* text, ChatHandle* handle, ChatEnv* env);
/* 0 with handle->reply_id; -5 no key or no reply; -1 missing arguments. */
int chat_Manager(ChatHandle* handle, ChatEnv* env);
/* *reply is set (StrDup, the caller frees) only when a reply text was found. */
int chat_NLG(char** reply, ChatHandle* handle, ChatEnv* env);
/* 1 a reply (*reply new, *reply_id); 0 understood without a reply; -1 failure. */
int qz_DoChat(const char* text, int previous_id, char** reply, int* reply_id, ChatEnv* env);

/* ---- Hooks and entries over c_env ---- */
int load_chat_resource_KOR(const char* root, const char* chat_root);
int unload_chat_resource_KOR();
DIALOG_EXPORT int do_chat_KOR(const char* text, int previous_id, char** reply, int* reply_id);
DIALOG_EXPORT int do_chat_NLU_KOR(const char* text, ChatHandle* handle);
DIALOG_EXPORT int do_chat_Manager_KOR(ChatHandle* handle, ChatEnv* env);
DIALOG_EXPORT int do_chat_NLG_KOR(char** reply, ChatHandle* handle, ChatEnv* env);

/* ---- Builders and tools ---- */
DIALOG_EXPORT int manage_db(const char* option, const char* a, const char* b, ChatEnv* env);
int manage_norm_db(const char* option, const char* a, const char* b);
int command_dbma_norm_text(const char* a, const char* b, int mode);
/* Builds QZC.db (created when missing) from the corpus and its "_dial.txt" file. */
DIALOG_EXPORT int chat_txt2db(const char* corpus, const char* db_path, int unused, ChatEnv* env);
DIALOG_EXPORT int insert_chat_utterances(sqlite3* db, const char* path, ChatEnv* env, int create);
int move_chat_temp_tables(sqlite3* db);
DIALOG_EXPORT int insert_chat_decisions(sqlite3* db, const char* corpus, ChatEnv* env);
DIALOG_EXPORT int insert_dialogue_flows(sqlite3* db, const char* path, ChatEnv* env);
DIALOG_EXPORT int chat_txt2norm(const char* corpus, const char* out_path, ChatEnv* env);
int get_systUttid(sqlite3* db, char* reply);
int get_userUttid(sqlite3* db, char* key);
/* The pair index chatindex of QZC.db: 0 (or -3 from closing) when built, -1 failure. */
DIALOG_EXPORT int indexing_pairUtt(const char* pairs, const char* db_path);
sqlite3* make_chat_dbtables(const char* db_path);
/* The items "index:morpheme:TAG" of the text (clear_SPLIT_STRARR), or null. */
struct SPLIT_STRARR* get_mor_a(const char* text);
int skipPOS(const char* item);
int store_strstr(sqlite3* db, const char* format, const char* table, CN_HH* index);
int store_strint(sqlite3* db, const char* format, const char* table, CN_HT* values);
DIALOG_EXPORT int interactive_chat(ChatEnv* env);
DIALOG_EXPORT int file_based_chat(const char* in_path, const char* out_path, ChatEnv* env);
/* The dialogue file of a corpus: its first ".txt" becomes "_dial.txt", the rest is
 * dropped; false without ".txt" or when it does not fit out (CHAT_PATH_SIZE). */
bool chat_dialogue_path(const char* corpus, char* out);

/* ---- Retrieval chat ---- */
/* The reply id (> 0, text in handle->reply); 0 no candidate; -1 missing argument; -4
 * empty text; -2 retrieval failure; -3 no reply text. */
DIALOG_EXPORT int do_IRchat(ChatHandle* handle, ChatEnv* env);
int retri_utt(const char* text, CN_HT* candidates, ChatEnv* env);
int get_DIDs_byStr(sqlite3* db, const char* query, const char* item, CN_HT* scores, CN_HT* hits, CN_HT* bytes,
                   ChatEnv* env);
/* tag gets ":" + tag; both hold CHAT_TEXT_SIZE bytes. */
int mortag2tag(const char* item, char* tag, char* morpheme);
char* get_system_utt(sqlite3* db, const char* query, int reply_id);
/* Draws with lrand48; -1 without candidates or weight. */
int weighted_rand(CN_HT* candidates);
DIALOG_EXPORT CN_HT* setTagWeight4IRchat();
DIALOG_EXPORT CN_HT* setStopList4IRchat();

/* ---- Reply text hooks ---- */
/* out holds 300 bytes (a name of up to 251 bytes, its address and the longest
 * message); a longer name is never put in front. */
DIALOG_EXPORT int gen_rand_fail_msg_KOR(char* out, const char* name);
/* In place; the caller's buffer holds the longer result. -1 (text unchanged) when the
 * new text cannot be made or the name is over 253 bytes. */
DIALOG_EXPORT int replUserName_KOR(char* text, const char* name);
DIALOG_EXPORT int recommendLOTTO_KOR(char* text);

#endif

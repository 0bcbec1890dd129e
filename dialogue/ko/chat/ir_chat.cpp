// Retrieval chat: every morpheme of the user's text is looked up in the pair index, the
// example exchanges that share morphemes with it are scored by tag and term weights, and
// a reply is drawn among the best of them, weighted by score. It answers where the exact
// normalised keys of the chat turn find nothing.
#include <dialogue/chat_engine.h>

#include <dialogue/chat_db.h>
#include <dialogue/codepage.h>
#include <dialogue/ko_pos.h>
#include <dialogue/ne_strings.h>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Sizes the top array in retri_utt, so at most this many pairs reach the draw.
constexpr int kTopPairs = 10;
constexpr int kMinContentBytes = 4;  // two Hangul syllables

// Weights are kept as text because they go into the hash table as strings; get_DIDs_byStr turns
// them into numbers with atoi.
struct Weight {
    const char* key;
    const char* value;
};

// Keys carry the leading colon that mortag2tag puts on a tag. Being listed here also makes a
// morpheme count as content, so adding a tag changes the hit and byte filters in retri_utt as well
// as the score.
const Weight kTagWeights[] = {{":NCA", "100"}, {":NPROPER", "200"}, {":NCS", "100"}, {":NC", "100"},
                              {":PV", "50"},   {":PA", "50"},        {":I", "10"}};

// Keyed by the whole item, these replace the tag weight: "있:PV" scores 5 instead of the 50 of
// ":PV". "나:NPP" scores 30 but is no content hit, because ":NPP" has no tag weight.
const Weight kTermWeights[] = {
    {"무엇:NC", "1"},  {"어:NC", "1"},   {"네:NC", "1"},   {"누구:NC", "1"},     {"대하:PV", "1"},
    {"알려주:PV", "1"}, {"이야기:NCA", "5"}, {"설명:NCA", "5"}, {"그렇:PA", "5"},  {"알:PV", "5"},
    {"있:PV", "5"},    {"있:PA", "5"},   {"음:PROPER", "1"}, {"나:NPP", "30"},   {"너:NPP", "30"},
};

// Returns a table the caller owns, or null if any entry could not be stored. Once t is null the
// remaining entries are skipped.
template <size_t N>
CN_HT* Table(const Weight (&weights)[N]) {
    CN_HT* t = CN_HT_init();
    for (const Weight& w : weights) {
        if (t != nullptr && CN_HT_put(w.key, w.value, t) != 0) {
            CN_HT_cleanup(t);
            t = nullptr;
        }
    }
    return t;
}

// Tallies for one retrieval, all keyed by the ids from the index: summed weight, number of content
// matches and bytes of matched content. The destructor frees them on each way out of retri_utt.
struct Scores {
    CN_HT* scores = CN_HT_init();
    CN_HT* hits = CN_HT_init();
    CN_HT* bytes = CN_HT_init();
    ~Scores() {
        CN_HT_cleanup(scores);
        CN_HT_cleanup(hits);
        CN_HT_cleanup(bytes);
    }
    bool ok() const { return scores != nullptr && hits != nullptr && bytes != nullptr; }
};

}  // namespace

CN_HT* setTagWeight4IRchat() { return Table(kTagWeights); }
CN_HT* setStopList4IRchat() { return Table(kTermWeights); }

// Splits "있:PV" into the morpheme "있" and the tag ":PV". Both outputs must hold CHAT_TEXT_SIZE
// bytes, and they are left unwritten unless the item has exactly two non-empty parts that fit.
int mortag2tag(const char* item, char* tag, char* morpheme) {
    if (item == nullptr || tag == nullptr || morpheme == nullptr) {
        std::fputs("mortag2tag: null input parameter\n", stderr);
        return -1;
    }
    SPLIT_STRARR* parts = split_seperator(item, ":");
    int rc = -2;
    // The tag needs one byte more than its text because its colon is put back.
    if (parts != nullptr && parts->count == 2 && parts->items[0][0] != '\0' && parts->items[1][0] != '\0' &&
        std::strlen(parts->items[0]) < CHAT_TEXT_SIZE && std::strlen(parts->items[1]) + 1 < CHAT_TEXT_SIZE) {
        std::snprintf(morpheme, CHAT_TEXT_SIZE, "%s", parts->items[0]);
        std::snprintf(tag, CHAT_TEXT_SIZE, ":%s", parts->items[1]);
        rc = 0;
    }
    clear_SPLIT_STRARR(parts);
    return rc;
}

// Credits each id listed for one morpheme. An item that cannot be split returns -4 before any
// query is made.
int get_DIDs_byStr(sqlite3* db, const char* query, const char* item, CN_HT* scores, CN_HT* hits, CN_HT* bytes,
                   ChatEnv* env) {
    if (db == nullptr || query == nullptr || item == nullptr || scores == nullptr || hits == nullptr ||
        bytes == nullptr || env == nullptr) {
        std::fputs("Null pointer of inputs\n", stderr);
        return -1;
    }
    char tag[CHAT_TEXT_SIZE], morpheme[CHAT_TEXT_SIZE];
    if (mortag2tag(item, tag, morpheme) != 0) return -4;
    const char* tag_weight = env->tag_weights != nullptr ? CN_HT_get(tag, env->tag_weights) : nullptr;
    const bool content = tag_weight != nullptr;
    int weight = content ? std::atoi(tag_weight) : 1;
    // A term weight wins over the tag weight but leaves content unchanged, so a common verb still
    // counts as a hit while adding little score.
    if (const char* term = env->term_weights != nullptr ? CN_HT_get(item, env->term_weights) : nullptr)
        weight = std::atoi(term);
    int rows = 0, columns = 0;
    char** table = nullptr;
    if (searchDB_byStr(db, query, item, &rows, &columns, &table) != 0) {
        std::fprintf(stderr, "SQL error : %s\n", sqlite3_errmsg(db));
        return -2;
    }
    const int length = int(std::strlen(morpheme));
    for (int r = 1; r <= rows; ++r) {
        SPLIT_STRARR* ids = split_seperator(get_entity(table, columns - 1, 0, r), ",");
        for (int i = 0; ids != nullptr && i < ids->count; ++i) {
            // Stray commas in the list produce empty pieces, which must not become ids.
            if (ids->items[i][0] == '\0') continue;
            CN_HT_put_valuep(ids->items[i], weight, scores);
            if (content) {
                CN_HT_put_valuep(ids->items[i], 1, hits);
                CN_HT_put_valuep(ids->items[i], length, bytes);
            }
        }
        clear_SPLIT_STRARR(ids);
    }
    free_db_table(table);
    return 0;
}

// Puts the best pairs and their scores into candidates. Finding nothing is a 0 with candidates
// left empty; negative values are errors.
int retri_utt(const char* text, CN_HT* candidates, ChatEnv* env) {
    if (text == nullptr || candidates == nullptr || env == nullptr) {
        std::fputs("Input parameter error\n", stderr);
        return -1;
    }
    Scores s;
    if (!s.ok()) return -2;
    std::string tagged(KO_POS_TAGGED_SIZE, '\0');
    if (qz_pos_tag(text, tagged.data()) < 1) return 0;
    cleanWhite(tagged.data());
    SPLIT_STRARR* items = split_whitespace(tagged.c_str());
    if (items == nullptr) return -3;
    // clear_eojInfo drops everything through the first colon, so "1:있:PV" is looked up as "있:PV".
    // Results are ignored, so one malformed item does not stop the others from scoring.
    for (int i = 0; i < items->count; ++i)
        get_DIDs_byStr(env->db, QZC_SELECT_CHATINDEX, clear_eojInfo(items->items[i]), s.scores, s.hits, s.bytes, env);
    clear_SPLIT_STRARR(items);
    // Without a single content match there are no candidates, however much the other morphemes
    // scored.
    const int max = CN_HT_maxValue(s.hits);
    if (max <= 0) return 0;
    const CN_HTnode* top[kTopPairs] = {};
    if (CN_HT_topnValue(s.scores, top, kTopPairs) != 0) return -5;
    int32_t cursor = 0;
    for (CN_HTnode* n = CN_HT_foreach(&cursor, nullptr, s.scores); n != nullptr;
         n = CN_HT_foreach(&cursor, n, s.scores)) {
        bool best = false;
        // The top list points at nodes of s.scores, so comparing addresses identifies a pair as
        // long as that table is not changed during the walk.
        for (const CN_HTnode* t : top) best = best || t == n;
        // A high score is not enough: the pair must also match as many content morphemes as the
        // best one. If that is 2, a pair with 200 from one match is dropped while one with 150
        // from two stays, provided its matches total four bytes.
        if (best && CN_HT_get_int(n->key, s.hits) >= max && CN_HT_get_int(n->key, s.bytes) >= kMinContentBytes &&
            CN_HT_put(n->key, n->value, candidates) != 0)
            return -2;
    }
    return 0;
}

// Draws by running totals. Scores 100 and 300 give totals 100 and 400; r is 0 to 399, and 250
// picks the second because 400 is the first total to reach it. Returns -1 when nothing can be
// drawn.
int weighted_rand(CN_HT* candidates) {
    CN_VLA* ids = CN_VLA_init();
    CN_VLA* totals = CN_VLA_init();
    int result = -1;
    int64_t total = 0;
    int32_t cursor = 0;
    bool ok = ids != nullptr && totals != nullptr && candidates != nullptr;
    for (CN_HTnode* n = ok ? CN_HT_foreach(&cursor, nullptr, candidates) : nullptr; ok && n != nullptr;
         n = CN_HT_foreach(&cursor, n, candidates)) {
        // The reply id is the number after the colon, so "12:345" stands for reply 345; keys
        // without a colon are passed over.
        const char* colon = std::strchr(n->key, ':');
        const int score = std::atoi(n->value);
        if (colon == nullptr) continue;
        total += score;
        // The sum is kept in 64 bits so that passing INT32_MAX is seen before it is narrowed for
        // the array; the draw is then abandoned.
        ok = total <= INT32_MAX && CN_VLA_push(std::atoi(colon + 1), ids) == 0 && CN_VLA_push(int32_t(total), totals) == 0;
    }
    if (ok && total > 0) {
        const int64_t r = lrand48() % total;
        for (int i = 0; i < totals->nodesize; ++i) {
            int32_t running = 0;
            CN_VLA_get(i, &running, totals);
            if (running >= r) {
                CN_VLA_get(i, &result, ids);
                break;
            }
        }
    }
    CN_VLA_cleanup(ids);
    CN_VLA_cleanup(totals);
    return result;
}

// Returns a CP949 copy that the caller frees, or null when the id is negative, the query fails or
// no row exists.
char* get_system_utt(sqlite3* db, const char* query, int reply_id) {
    if (reply_id < 0) return nullptr;
    if (db == nullptr || query == nullptr) {
        std::fputs("Null pointer of inputs\n", stderr);
        return nullptr;
    }
    int rows = 0, columns = 0;
    char** table = nullptr;
    if (searchDB_byInt(db, query, reply_id, &rows, &columns, &table) != 0) {
        std::fprintf(stderr, "SQL error : %s\n", sqlite3_errmsg(db));
        return nullptr;
    }
    char* text = nullptr;
    if (rows > 0) {
        const char* utf8 = get_entity(table, columns - 1, 0, 1);
        std::string cp949(std::strlen(utf8) + 1, '\0');
        utf8_to_cp949(utf8, cp949.data());
        text = QZCN_strdup(cp949.c_str());
    }
    free_db_table(table);
    return text;
}

// Expects h->user to be filled already. Returns the id of the reply used, 0 when no candidate was
// drawn and a negative value on error.
int do_IRchat(ChatHandle* h, ChatEnv* env) {
    if (h == nullptr || env == nullptr) return -1;
    CHOMP(h->user);
    if (h->user[0] == '\0') return -4;
    CN_HT* candidates = CN_HT_init();
    if (candidates == nullptr || retri_utt(h->user, candidates, env) < 0) {
        CN_HT_cleanup(candidates);
        return -2;
    }
    const int id = weighted_rand(candidates);
    CN_HT_cleanup(candidates);
    if (id <= 0) return 0;
    char* text = get_system_utt(env->db, QZC_SELECT_RES_TEXT, id);
    if (text == nullptr) return -3;
    xstrncpy_whole(h->reply, text, sizeof h->reply);
    // The id travels only in the return value. With reply_id at 0, chat_NLG does no lookup and
    // leaves h->reply as set here.
    h->reply_id = 0;
    if (env->debug == 2) std::fprintf(stderr, "IRchat: %d\n", id);
    std::free(text);
    return id;
}

// The vocabularies the classifiers read from the classifier database: the word pool
// (feature word to feature number) and the keyword pool (keyword to one weight per
// domain expert).
#include <dialogue/DB_manager.h>
#include <dialogue/dialog_build.h>
#include <dialogue/nlu_classify.h>
#include <dialogue/ne_strings.h>

#include <android/log.h>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr int kKeywordLine = 499;   // bytes of one keyword-pool line

// A resource stream is the caller's alone, and a classification reads a pool of thousands
// of words a character at a time: the stream's lock per character was a tenth of a turn.
int NextChar(FILE* stream) { return getc_unlocked(stream); }

// One line of at most kKeywordLine bytes; the rest of a longer line is dropped so that it
// can never start an entry of its own.
bool NextLine(FILE* stream, std::string& line) {
    line.clear();
    int c = NextChar(stream);
    if (c == EOF) return false;
    for (; c != EOF && c != '\n'; c = NextChar(stream)) {
        if (line.size() < static_cast<size_t>(kKeywordLine)) line.push_back(static_cast<char>(c));
    }
    return true;
}

}  // namespace

// Reads the next whitespace-separated token of the stream into out (cut to size - 1
// bytes, the rest of the token skipped); false at the end of the data.
bool Next_Resource_Word(FILE* stream, char* out, size_t size) {
    int c;
    do c = NextChar(stream);
    while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f');
    if (c == EOF) return false;
    size_t n = 0;
    for (; c != EOF && !(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f');
         c = NextChar(stream)) {
        if (n + 1 < size) out[n++] = static_cast<char>(c);
    }
    out[n] = '\0';
    return true;
}

void Log_Missing_Resource(const char* name) {
    __android_log_print(ANDROID_LOG_ERROR, DIALOG_LOG_TAG, "ERROR: Cannot read input file, %s", name);
}

int Load_WordPool(const char* name) {
    WordPool& pool = new_nlu_info->word_pool;
    pool.count = 0;
    FILE* stream = DB_GetDataByFile(name, DB_KIND_POOL);
    if (!stream) {
        Log_Missing_Resource(name);
        return 0;
    }
    int count = 0;
    char word[NLU_POOL_WORD_SIZE];
    while (Next_Resource_Word(stream, word, sizeof(word))) {
        if (count >= NLU_WORD_POOL_MAX) {
            __android_log_print(ANDROID_LOG_ERROR, DIALOG_LOG_TAG, "ERROR: WP->num_wpool(%d) > MAX_WORD_POOL(%d)",
                                count, NLU_WORD_POOL_MAX);
            fclose(stream);
            return 0;
        }
        memcpy(pool.word[count++], word, sizeof(word));
    }
    fclose(stream);
    pool.count = count;
    return count;
}

int Search_WordPool(const char* word) {
    const WordPool& pool = new_nlu_info->word_pool;
    for (int i = 0; i < pool.count; ++i) {
        if (strcmp(pool.word[i], word) == 0) return i;
    }
    return -1;
}

double Parse_Weight(const char* text) { return strtod(text, nullptr); }

int Load_KeywordPool(const char* name) {
    KeywordPool& pool = new_nlu_info->keyword_pool;
    pool.count = 0;
    FILE* stream = DB_GetDataByFile(name, DB_KIND_WEIGHT);
    if (!stream) {
        Log_Missing_Resource(name);
        return 0;
    }
    int count = 0;
    std::string line;
    while (NextLine(stream, line)) {
        char* save = nullptr;
        char* token = strtok_r(line.data(), "\t\n ", &save);
        if (!token) continue;  // a line without a token adds nothing
        if (count >= NLU_KEYWORD_POOL_MAX) {
            __android_log_print(ANDROID_LOG_ERROR, DIALOG_LOG_TAG, "ERROR: WP->num_wpool(%d) > MAX_KWORD_POOL(%d)",
                                count, NLU_KEYWORD_POOL_MAX);
            fclose(stream);
            return 0;
        }
        KeywordEntry& entry = pool.entry[count++];
        entry = {};
        xstrncpy(entry.keyword, token, sizeof(entry.keyword));
        while ((token = strtok_r(nullptr, "\t\n ", &save)) != nullptr) {
            const char* colon = strchr(token, ':');
            char* end = nullptr;
            errno = 0;
            const long index = colon ? strtol(token, &end, 10) : -1;
            // The index must be a whole decimal number naming one of the expert columns.
            if (!colon || end != colon || end == token || errno != 0 || index < 0 || index >= NLU_EXPERTS_MAX) {
                __android_log_print(ANDROID_LOG_ERROR, DIALOG_LOG_TAG, "ERROR: KWORD_POOL PARSING ERROR");
                continue;
            }
            entry.weight[index] = static_cast<float>(Parse_Weight(colon + 1));
        }
    }
    pool.count = count;
    fclose(stream);
    return count;
}

int Search_KeywordPool(const char* keyword) {
    const KeywordPool& pool = new_nlu_info->keyword_pool;
    for (int i = 0; i < pool.count; ++i) {
        if (strcmp(pool.entry[i].keyword, keyword) == 0) return i;
    }
    return -1;
}

// Syllable similarity of two short texts by a banded alignment, and the vocabularies the
// classifiers read from the classifier database: the word pool (feature word to feature
// number) and the keyword pool (keyword to one weight per domain expert).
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

constexpr int kCellMax = SYLLABLE_UNITS_MAX;
constexpr int kBand = 6;            // predecessors a cell looks back at
constexpr int kEarlyStopScore = 10;
constexpr int kKeywordLine = 499;   // bytes of one keyword-pool line

// Shared by all calls; an alignment keeps nothing in them between calls.
int32_t g_cost[kCellMax][kCellMax];
int32_t g_back[kCellMax][kCellMax];

uint32_t Unit(unsigned char b0, unsigned char b1) {
    return static_cast<uint32_t>(b0) | static_cast<uint32_t>(b1) << 8 | static_cast<uint32_t>('_') << 16 |
           static_cast<uint32_t>('_') << 24;
}

int Mismatch(uint32_t a, uint32_t b) { return a == b ? 0 : 10; }

// One line of at most kKeywordLine bytes; the rest of a longer line is dropped so that it
// can never start an entry of its own.
bool NextLine(FILE* stream, std::string& line) {
    line.clear();
    int c = fgetc(stream);
    if (c == EOF) return false;
    for (; c != EOF && c != '\n'; c = fgetc(stream)) {
        if (line.size() < static_cast<size_t>(kKeywordLine)) line.push_back(static_cast<char>(c));
    }
    return true;
}

}  // namespace

// Reads the next whitespace-separated token of the stream into out (cut to size - 1
// bytes, the rest of the token skipped); false at the end of the data.
bool Next_Resource_Word(FILE* stream, char* out, size_t size) {
    int c;
    do c = fgetc(stream);
    while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f');
    if (c == EOF) return false;
    size_t n = 0;
    for (; c != EOF && !(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f');
         c = fgetc(stream)) {
        if (n + 1 < size) out[n++] = static_cast<char>(c);
    }
    out[n] = '\0';
    return true;
}

void Log_Missing_Resource(const char* name) {
    __android_log_print(ANDROID_LOG_ERROR, DIALOG_LOG_TAG, "ERROR: Cannot read input file, %s", name);
}

int TargetDist(uint32_t, uint32_t, uint32_t a, uint32_t b, uint32_t next_a, uint32_t next_b) {
    return (a != b ? 10 : 0) + (next_a != next_b ? 5 : 0);
}

int make_nlp_syllable_data(const char* text, SyllableData* units) {
    int n = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    while (*p != '\0' && n < SYLLABLE_UNITS_MAX - 1) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        if (*p < 0x80) {
            units->unit[n++] = Unit(*p, '_');
            ++p;
        } else {
            // A lead byte at the very end pairs with nothing rather than with the NUL.
            const unsigned char second = p[1];
            units->unit[n++] = Unit(p[0], second != '\0' ? second : '_');
            p += second != '\0' ? 2 : 1;
        }
    }
    units->unit[n] = 0;
    units->count = n;
    return n;
}

int Get_Syllbable_Score(const SyllableData* a, const SyllableData* b) {
    const int n = a->count, m = b->count;
    if (n <= 0 || m <= 0 || n >= kCellMax || m >= kCellMax) return 0;
    const uint32_t* A = a->unit;
    const uint32_t* B = b->unit;

    for (int j = 0; j < m; ++j) g_cost[0][j] = TargetDist(0, 0, A[0], B[j], A[1], B[j + 1]);
    for (int i = 1; i < n; ++i) {
        int32_t row_min = INT32_MAX;
        for (int j = 0; j < m; ++j) {
            int32_t best = 100000;
            int chosen = j;
            for (int k = j; k >= 0 && k > j - kBand; --k) {
                const int penalty = k == j ? 4 : 4 * (j - 1 - k);
                const int32_t value = g_cost[i - 1][k] + penalty;
                if (value < best) {
                    best = value;
                    chosen = k;
                }
            }
            g_back[i][j] = chosen;
            g_cost[i][j] = TargetDist(A[i - 1], j > 0 ? B[j - 1] : 0, A[i], B[j], A[i + 1], B[j + 1]) + best;
            if (g_cost[i][j] < row_min) row_min = g_cost[i][j];
        }
        if (i == n / 2 + 1 && i > 4 && row_min > (i + 1) * 10) return kEarlyStopScore;
    }

    int partner[kCellMax + 1];
    int last = 0;
    for (int j = 1; j < m; ++j) {
        if (g_cost[n - 1][j] < g_cost[n - 1][last]) last = j;
    }
    partner[n - 1] = last;
    for (int r = n - 1; r > 0; --r) partner[r - 1] = g_back[r][partner[r]];
    partner[n] = m;

    int insertions = 10 * partner[0];
    int deletions = 0;
    int substitutions = Mismatch(A[0], B[partner[0]]);
    for (int r = 1; r <= n; ++r) {
        if (partner[r] >= partner[r - 1] + 2) insertions += 10 * (partner[r] - partner[r - 1] - 1);
        if (partner[r] == partner[r - 1]) {
            deletions += 10;
            if (partner[r] == 0) {
                int smallest = 10;
                for (int s = 0; s <= r; ++s) smallest = std::min(smallest, Mismatch(A[s], B[partner[s]]));
                substitutions = smallest;
            }
        } else {
            substitutions += Mismatch(A[r], B[partner[r]]);
        }
    }
    const int norm = (n + m) * 10 / 2;
    const int score = 100 - (substitutions + deletions + insertions) * 100 / norm;
    return score < 0 ? 0 : score > 100 ? 100 : score;
}

int NLP_Get_Syllable_Score(const char* a, const char* b) {
    if (!a || !b || a[0] == '\0' || b[0] == '\0') return 0;
    if (strlen(a) >= SYLLABLE_UNITS_MAX || strlen(b) >= SYLLABLE_UNITS_MAX) return 0;
    SyllableData ua, ub;
    make_nlp_syllable_data(a, &ua);
    make_nlp_syllable_data(b, &ub);
    return Get_Syllbable_Score(&ua, &ub);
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

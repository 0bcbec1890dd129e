// Spanish tagging: the text processor's sentence pipeline over QZP.db tags an utterance,
// its phrase callback collects the words with their codes, breaks and positions, and the
// words are aligned with the utterance's blank-separated tokens before they become the
// sentence's POS word list, which the feature extraction reads.
#include <dialogue/tagging_es.h>

#include <dialogue/dialog_build.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_create.h>
#include <dialogue/nlu_process.h>

#include <mvtp/array.h>
#include <mvtp/cbout.h>
#include <mvtp/strutil.h>
#include <mvtp/tox.h>
#include <mvtp/tpc.h>
#include <mvtp/tpdb.h>

#include <android/log.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "../ne/resource_file.h"

// The names are the database's: its POS map gives each tag the code of its name here.
const char* const SpanishPosNames[TAGGING_ES_POS_NAMES] = {
    "",        "ACRNM",   "ADJ",     "ADV",     "ALFS",    "ART",     "CARD",    "CC",      "CCAD",
    "CCNEG",   "CM",      "CODE",    "CQUE",    "CSUBF",   "CSUBI",   "CSUBX",   "DM",      "FS",
    "INT",     "NC",      "NEG",     "NMEA",    "NMON",    "NP",      "ORD",     "PAL",     "PDEL",
    "PE",      "PPC",     "PPO",     "PPX",     "PREP",    "QU",      "REL",     "SE",      "SLASH",
    "UMMX",    "VCLIfin", "VCLIger", "VCLIinf", "VEadj",   "VEfin",   "VEger",   "VEinf",   "VHadj",
    "VHfin",   "VHger",   "VHinf",   "VLadj",   "VLfin",   "VLger",   "VLinf",   "VMadj",   "VMfin",
    "VMger",   "VMinf",   "VSadj",   "VSfin",   "VSger",   "VSinf",   "CD",
};

namespace {

constexpr char kDatabaseName[] = "QZP.db";
constexpr char kJobName[] = "LOGNAME_QZ";
constexpr int kInputMax = DM_TEXT_SIZE - 1;  // bytes of an utterance the tagger reads

MVTP_tpdb* tpdb = nullptr;  // the loaded database, from Load_MVTP to Unload_MVTP
MVTP_tpc* tpc = nullptr;    // the sentence pipeline over it

// The library's position of the last word stored; the callback writes it, nothing reads it.
int32_t g_position = 0;
uint32_t g_overflow = 0;

MVTP_toxtoken* TokenAt(MVTP_array* tokens, int i) { return static_cast<MVTP_toxtoken*>(MVTP_voidparray_idx(tokens, i)); }

// A break the library gave to the silence after a word belongs to the word.
void MoveBreaksToSpokenTokens(MVTP_array* tokens) {
    const int n = MVTP_voidparray_sz(tokens);
    for (int i = 1; i < n; ++i) {
        MVTP_toxtoken* silent = TokenAt(tokens, i);
        if (!silent || !MVTP_cbout_isempty(silent) || MVTP_cbout_bidx(silent) <= 1) continue;
        for (int j = i - 1; j >= 0; --j) {
            MVTP_toxtoken* spoken = TokenAt(tokens, j);
            if (!spoken || MVTP_cbout_isempty(spoken)) continue;
            MVTP_toxtoken_addtag(spoken, MVTP_toxtoken_gettag(silent, "break"));
            break;
        }
    }
}

}  // namespace

int Load_MVTP() {
    if (tpdb || tpc) return 0;
    // A root too long for the path, or one the builder refuses, loads nothing.
    const std::string path = resfile::Path(DIALOG_DB_DIR, kDatabaseName);
    if (path.empty()) return 0;
    tpdb = MVTP_tpdb_new(nullptr);
    // Tagging over an empty database would tag every word with nothing: creation fails.
    const int loaded = tpdb ? MVTP_tpdb_load(tpdb, path.c_str()) : 0;
    if (loaded) tpc = MVTP_tpc_newtype(tpdb, nullptr, 1, kJobName, MVTP_TPC_SENTENCE);
    if (loaded && tpc) return 1;
    __android_log_print(ANDROID_LOG_ERROR, DIALOG_LOG_TAG, "text processor: %s did not load\n", kDatabaseName);
    MVTP_tpc_delete(tpc);
    MVTP_tpdb_delete(tpdb);
    tpc = nullptr;
    tpdb = nullptr;
    return 0;
}

int Unload_MVTP() {
    MVTP_tpc_delete(tpc);
    MVTP_tpdb_delete(tpdb);
    tpc = nullptr;
    tpdb = nullptr;
    return 1;
}

int is_number(const char* text) {
    if (!text) return 1;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return 0;
    }
    return 1;
}

int phrase_callback(MVTP_cbout* cbout, void* user, MVTP_toxspurt* spurt, int32_t* position, uint32_t* overflow) {
    auto* result = static_cast<TaggingResultES*>(user);
    if (!result || !spurt) return 0;
    if (result->phrase_count >= TAGGING_ES_MAX) {
        if (overflow) *overflow = 1;
        return 0;
    }
    ++result->phrase_count;
    MVTP_array* tokens = MVTP_cbout_tokens(spurt);
    MoveBreaksToSpokenTokens(tokens);
    const int n = MVTP_voidparray_sz(tokens);
    for (int i = 0; i < n; ++i) {
        MVTP_toxtoken* t = TokenAt(tokens, i);
        if (!t || MVTP_cbout_isempty(t)) continue;
        if (result->word_count >= TAGGING_ES_MAX) {
            if (overflow) *overflow = 1;
            break;
        }
        TaggedWordES& w = result->words[result->word_count++];
        const char* norm = MVTP_toxtoken_getnorm(t);
        xstrncpy(w.text, norm ? norm : "", sizeof(w.text));
        w.pos_count = static_cast<int16_t>(MVTP_cbout_pos(cbout, t, w.pos, TAGGING_ES_POS_MAX));
        w.break_index = static_cast<unsigned char>(MVTP_cbout_bidx(t));
        MVTP_cbout_wordpos(t, &w.start, &w.end);
        if (w.end < 0) {
            const int16_t here = static_cast<int16_t>(position ? *position : result->last_end);
            w.start = w.end = here;
        }
        result->last_end = w.end;
        if (position) *position = w.end;
    }
    return 0;
}

void post_processing(TaggingResultES* result, const char* text) {
    // The tokens overwrite the records the library's words came in: align against a copy.
    TaggedWordES library[TAGGING_ES_MAX];
    const int library_words = result->word_count < 0 ? 0 : result->word_count > TAGGING_ES_MAX ? TAGGING_ES_MAX
                                                                                                : result->word_count;
    std::memcpy(library, result->words, sizeof(library));
    const int length = static_cast<int>(strnlen(text, kInputMax));
    int state = 0, k = 0, i = 0;
    for (int at = 0; at < length && i < TAGGING_ES_MAX;) {
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        int stop = at;
        while (stop < length && text[stop] != ' ') ++stop;
        const std::string token(text + at, static_cast<size_t>(stop - at));
        const bool digits = is_number(token.c_str()) != 0;
        // The library may read a number as several words: the first token after it is
        // looked for among them, and the words after it follow from there.
        if (state == 1 && !digits) {
            while (k < library_words && token != library[k].text) ++k;
            state = 2;
        }
        TaggedWordES& w = result->words[i];
        w = {};
        xstrncpy(w.text, token.c_str(), sizeof(w.text));
        w.start = static_cast<int16_t>(at);
        w.end = static_cast<int16_t>(stop);
        w.pos_count = 1;
        w.pos[0] = digits ? TAGGING_ES_CD : k < library_words ? library[k].pos[0] : 0;
        w.break_index = k < library_words ? library[k].break_index : 1;
        if (k < library_words) ++k;
        if (state == 0 && digits) state = 1;
        else if (state == 2) state = 0;
        ++i;
        at = stop;
    }
    result->word_count = i;
}

void printTaggingResultES(const TaggingResultES* result, NluSentence* sentence) {
    const int n = result->word_count < 0 ? 0 : result->word_count > NLU_WORDS_MAX ? NLU_WORDS_MAX : result->word_count;
    for (int i = 0; i < n; ++i) {
        const TaggedWordES& w = result->words[i];
        PosWord& out = sentence->pos_words[i];
        xstrncpy(out.text, w.text, sizeof(out.text));
        const unsigned code = w.pos[0] < TAGGING_ES_POS_NAMES ? w.pos[0] : 0;
        xstrncpy(out.tag, SpanishPosNames[code], sizeof(out.tag));
        out.word_number = i;
        out.start = w.start;
        out.end = w.end;
    }
    sentence->pos_word_count = n;
    // The standard output belongs to the host application: the result line goes to the log.
    __android_log_print(ANDROID_LOG_DEBUG, DIALOG_LOG_TAG, "POS tagging: %d words\n", n);
}

int LanguageProcessingES(const char* text, NluSentence* sentence) {
    if (!tpdb || !tpc || !text || !sentence) return 0;
    xstrncpy(sentence->tagger_input, text, sizeof(sentence->tagger_input));
    const char* input = sentence->tagger_input;
    TaggingResultES result = {};
    g_position = 0;
    g_overflow = 0;
    MVTP_tpc_set_phrase_callback(tpc, phrase_callback, &result, &g_position, &g_overflow);
    const char* out = MVTP_tpc_process(tpc, input, static_cast<int>(strlen(input)), 1);
    // The callback's record lives only for this call.
    MVTP_tpc_set_phrase_callback(tpc, nullptr, nullptr, nullptr, nullptr);
    if (out == MVTP_EMPTY_STRING) return 0;
    post_processing(&result, input);
    printTaggingResultES(&result, sentence);
    return 1;
}

int POS_Tagging_ES(const char* text, NluSentence* sentence) { return LanguageProcessingES(text, sentence) ? 1 : 0; }

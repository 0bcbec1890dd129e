// Dictionary search over word runs. Runs are built in fixed buffers; one longer than
// the lookup's probe simply matches nothing.
#include <dialogue/ne_search.h>

#include <dialogue/dialog_build.h>
#include <dialogue/ne_cand.h>
#include <dialogue/ne_filter.h>
#include <dialogue/ne_select.h>
#include <dialogue/ne_strings.h>
#include <dialogue/normalize_eng.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Appends "sep piece" to a run of NE_RUN_BUFFER bytes; a run that would overflow is
// marked too long (it can no longer be a key).
void Extend(std::string* run, const char* piece, bool* too_long) {
    if (!run->empty()) *run += ' ';
    *run += piece;
    // The flag is only ever set here, never cleared. Reaching the limit already counts as too
    // long, because the terminator needs a byte as well.
    if (run->size() >= NE_RUN_BUFFER) *too_long = true;
}

bool HasContact(const ENTITY_CAND_LIST* list) {
    for (int i = 0; i < list->count && i < ENTITY_CAND_MAX; ++i) {
        if (strcmp(list->cand[i].ne_name, "vc_contact") == 0) return true;
    }
    return false;
}

}  // namespace

// Looks up every run of neighbouring words: for "a b c" these are "a", "a b", "a b c", "b", "b c"
// and "c". It returns 1 even when nothing matched, and -1 for a missing argument, a sentence
// without words or a candidate that could not be added; candidates added before that stay in the
// list.
int Search_Dict_Suffix_Array(const NluSentence* sentence, ENTITY_CAND_LIST* list, neHT* table,
                             const NeRuleArray* rules, neNormHT* stop_table) {
    if (!sentence || !list || !table) return -1;
    // Keeps the loops inside the word array whatever count the sentence carries.
    const int words = std::clamp(sentence->pos_word_count, 0, static_cast<int>(NLU_WORDS_MAX));
    if (words == 0) return -1;
    for (int i = 0; i < words; ++i) {
        std::string run, tags;
        bool too_long = false;
        for (int j = i; j < words; ++j) {
            char word[NE_TEXT_MAX];
            // Works on a copy because the normalising step changes the word in place, and the
            // sentence must keep its own text.
            xstrncpy(word, sentence->pos_words[j].text, sizeof(word));
            normalizeSentenceForNETable(word);
            Extend(&run, word, &too_long);
            // The tags grow in step with the words and share the flag, so the run also ends when
            // only the tags become too long.
            Extend(&tags, sentence->pos_words[j].tag, &too_long);
            // Adding words can only lengthen the run, so the search moves on to the next starting
            // word.
            if (too_long) break;
            neHTnode* node = neHT_lookup(run.c_str(), table);
            // A miss does not end the run: "new york" can be a key although "new" is not.
            if (!node) continue;
            for (int v = 0; v < node->count; ++v) {
                const NeSpan& value = node->values[v];
                const char* constraint = node->constraints[v];
                const int length = static_cast<int>(strlen(value.text));
                if (strcmp(value.name, "vc_contact") == 0) {
                    // The length counts bytes, so contacts of one or two bytes are dropped. This
                    // limit and the tag filter below apply to contacts only.
                    if (length <= 2) {
                        DIALOG_LOG_PERSONAL("[NE by DICT] <%s:%s:%s> NOT_OK by [length = %d]\n", value.text,
                                            value.annotation, value.name, length);
                        continue;
                    }
                    if (Filter_NE_By_Pos(rules, "FIELD_NE_POS_USER_NE_FILTER", tags.c_str())) {
                        DIALOG_LOG_PERSONAL("[NE by DICT] <%s:%s:%s> NOT_OK by [%s]\n", value.text, value.annotation,
                                            value.name, tags.c_str());
                        continue;
                    }
                }
                if (ne_norm_stop_word_by_dict(stop_table, value.text, value.name) == 1) {
                    DIALOG_LOG_PERSONAL("[NE by DICT] <%s:%s:%s:%d> NOT_OK by [length = %d || STOP_WORD]\n",
                                        value.text, value.annotation, value.name, value.kind, length);
                    continue;
                }
                // Only the answer 2 rejects the value; any other result lets it through.
                if (checkConstraint(sentence->norm_text, constraint) == 2) {
                    DIALOG_LOG_PERSONAL("[NE by DICT] <%s:%s:%s> NOT_OK by [%s]\n", value.text, value.annotation,
                                        value.name, constraint);
                    continue;
                }
                DIALOG_LOG_PERSONAL("[NE by DICT] <%s:%s:%s> OK\n", run.c_str(), value.annotation, value.name);
                // Stores the words as looked up, not the dictionary's own text, with a span from
                // the start of word i to the end of word j.
                if (Add_Entity_Cand_By_Value(list, run.c_str(), value.name, value.annotation, value.kind, value.attr,
                                             sentence->pos_words[i].start, sentence->pos_words[j].end, 0) != 0)
                    return -1;
            }
        }
    }
    return 1;
}

// The same run search on plain text, with stricter rules for short values and for contacts. It
// returns 1 when the search finishes, with or without a match, and -1 for missing input, a failed
// split or a candidate that could not be added.
int searchWithSuffixArray(const char* text, ENTITY_CAND_LIST* list, neHT* table, neNormHT* stop_table) {
    if (!text || !text[0] || !list || !table) return -1;
    SPLIT_STRARR* words = ner_split_whitespace(text);
    if (!words) return -1;
    const int len = static_cast<int>(strlen(text));
    int result = 1;
    for (int i = 0; i < words->count && result == 1; ++i) {
        std::string run;
        bool too_long = false;
        for (int j = i; j < words->count; ++j) {
            if (j == i) run = words->items[i];
            else Extend(&run, words->items[j], &too_long);
            if (too_long) break;
            neHTnode* node = neHT_lookup(run.c_str(), table);
            if (!node) continue;
            // The items point into the split buffer, so the distance from its start is the word's
            // offset.
            const int start = static_cast<int>(words->items[i] - words->buffer);
            // The end is inclusive. In "call bob", "call" spans 0 to 3 and "bob" 5 to 7. A run
            // that reaches the last word ends with the text itself, so spaces behind it belong to
            // the span.
            const int end = j + 1 == words->count
                                ? len - 1
                                : static_cast<int>(words->items[j] - words->buffer + strlen(words->items[j])) - 1;
            for (int v = 0; v < node->count; ++v) {
                const NeSpan& value = node->values[v];
                const char* constraint = node->constraints[v];
                const int length = static_cast<int>(strlen(value.text));
                // Once the list holds a contact, further ones are skipped, including when that
                // contact was there before the call. Runs from earlier words come first, and
                // shorter runs before longer ones.
                if (strcmp(value.name, "vc_contact") == 0 && HasContact(list)) {
                    DIALOG_LOG_PERSONAL("[NE by DICT] <%s:%s:%s:%d> NOT_OK by [NE already exists]\n", value.text,
                                        value.annotation, value.name, value.kind);
                    continue;
                }
                // norm_number values are exempt from both tests, so a number of one or two bytes
                // can still be found.
                if (strcmp(value.name, "norm_number") != 0 &&
                    (ne_norm_stop_word_by_dict(stop_table, value.text, value.name) == 1 || length <= 2)) {
                    DIALOG_LOG_PERSONAL("[NE by DICT] <%s:%s:%s:%d> NOT_OK by [length = %d || STOP_WORD]\n",
                                        value.text, value.annotation, value.name, value.kind, length);
                    continue;
                }
                if (checkConstraint(text, constraint) == 2) {
                    DIALOG_LOG_PERSONAL("[NE by DICT] <%s:%s:%s:%d> NOT_OK by [%s]\n", value.text, value.annotation,
                                        value.name, value.kind, constraint);
                    continue;
                }
                DIALOG_LOG_PERSONAL("[NE by DICT] <%s:%s:%s:%d> OK\n", value.text, value.annotation, value.name,
                                    value.kind);
                if (Add_Entity_Cand_By_Value(list, value.text, value.name, value.annotation, value.kind, value.attr,
                                             start, end, 0) != 0) {
                    // Leaves by a flag instead of returning, so the split words are released
                    // below. The two breaks and the outer loop's condition then end all three
                    // loops.
                    result = -1;
                    break;
                }
            }
            if (result != 1) break;
        }
    }
    clear_SPLIT_STRARR(words);
    return result;
}

// Prints the runs the table knows with their inclusive offsets and changes no candidate list.
void displayWithSuffixArray(const char* text, neHT* table) {
    if (!text || !table) return;
    SPLIT_STRARR* words = ner_split_whitespace(text);
    if (!words) return;
    const int len = static_cast<int>(strlen(text));
    for (int i = 0; i < words->count; ++i) {
        std::string run;
        bool too_long = false;
        for (int j = i; j < words->count && !too_long; ++j) {
            if (j == i) run = words->items[i];
            else Extend(&run, words->items[j], &too_long);
            // A run that is too long is not looked up; the null leads to the continue, and the
            // loop condition then ends this start.
            char* names = too_long ? nullptr : neHT_get(run.c_str(), table);
            if (!names) continue;
            const int start = static_cast<int>(words->items[i] - words->buffer);
            const int end = j + 1 == words->count
                                ? len - 1
                                : static_cast<int>(words->items[j] - words->buffer + strlen(words->items[j])) - 1;
            printf("\t%s => FOUND: %s(%d,%d)\n", run.c_str(), names, start, end);
            // The string from neHT_get belongs to this loop and has to be freed on each hit.
            free(names);
        }
    }
    clear_SPLIT_STRARR(words);
}

// Searches the shared dictionary and returns the number of candidates left after selection, or -1
// when the search fails. Matches are added to what the list already holds, so
// NormaliseDialledContact passes an empty one.
int Search_Entity_By_Dict_Eng(const char* text, ENTITY_CAND_LIST* list) {
    if (!text || !list) return -1;
    char copy[NE_TEXT_MAX];
    // Text longer than NE_TEXT_MAX is cut here, so words beyond that are not searched.
    xstrncpy(copy, text, sizeof(copy));
    if (searchWithSuffixArray(copy, list, DictHash, neNormHash) < 0) return -1;
    Sort_Entity_Cand_List(list);
    Select_Entity_Cand_List(list);
    return list->count;
}

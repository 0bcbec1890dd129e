// The Korean classifier inputs: the entity-tagged words taken from the Korean tagger's
// tokens, the features (word "/" tag, plus the verb and unit compounds the Korean
// classifiers were trained with) and the pattern-flag test with its table. Compiled
// into every build; the Korean understanding core binds them as its hooks, and the
// table matcher also serves the English pattern-flag test.
#include <dialogue/dialog_build.h>
#include <dialogue/nlu_classify.h>

#include <android/log.h>
#include <pcre.h>

#include <cstdio>
#include <cstring>

namespace {

// A field copy that never parts a two-byte character: a cut feature never matches a
// pool word anyway, but half a character would make the next byte its trail.
void CopyWhole(char* out, size_t size, const char* text) {
    size_t n = 0;
    while (text[n] != '\0') {
        const size_t step = (static_cast<unsigned char>(text[n]) >= 0x80 && text[n + 1] != '\0') ? 2 : 1;
        if (n + step >= size) break;
        n += step;
    }
    memcpy(out, text, n);
    out[n] = '\0';
}

int Words(int count) { return count < 0 ? 0 : count > NLU_WORDS_MAX ? NLU_WORDS_MAX : count; }

bool AddFeature(NluSentence* s, const char* first, const char* first_tag, const char* second,
                const char* second_tag) {
    if (s->feature_count >= NLU_WORDS_MAX) return false;
    char joined[2 * DM_NAME_SIZE + 2 * NLU_TAG_SIZE + 4];
    if (second) snprintf(joined, sizeof(joined), "%s/%s+%s/%s", first, first_tag, second, second_tag);
    else snprintf(joined, sizeof(joined), "%s/%s", first, first_tag);
    NluFeature& f = s->features[s->feature_count++];
    f = {};
    CopyWhole(f.text, sizeof(f.text), joined);
    f.pool_index = -1;
    return true;
}

bool TagIs(const PosWord& w, const char* tag) { return strcmp(w.tag, tag) == 0; }

// The first six bytes of the space-free text that forbid a Korean pattern flag; the
// words are not known, so no text is blocked until they are filled in.
const char kVopalBlockedStarts[2][7] = {"", ""};

}  // namespace

// Both pattern-flag tables, English and Korean, written from the corpora at build time
// (rule_lists.py flags).
#include "pattern_flags.inc"

int Match_Vopal_Table(NluSentence* s, const VopalPattern* table) {
    s->pattern_flag = 0;
    for (const VopalPattern* row = table; row->flag != 0; ++row) {
        if (row->main_action != s->main_action || row->expression[0] == '\0') continue;
        const char* error = nullptr;
        int offset = 0;
        pcre* re = pcre_compile(row->expression, PCRE_CASELESS, &error, &offset, nullptr);
        if (!re) {
            __android_log_print(ANDROID_LOG_ERROR, DIALOG_LOG_TAG, "%s at %d\n", error, offset);
            break;
        }
        int ovector[30];
        const int rc = pcre_exec(re, nullptr, s->pattern_text, static_cast<int>(strlen(s->pattern_text)), 0, 0,
                                 ovector, 30);
        pcre_free(re);
        if (rc >= 0) {
            s->pattern_flag = row->flag;
            break;
        }
    }
    return s->pattern_flag;
}

int Copy_PosTag_KOR(NluSentence* s, int from, int to) {
    if (to <= from) return 0;
    const int n = Words(s->pos_word_count);
    for (int i = 0; i < n; ++i) {
        const PosWord& w = s->pos_words[i];
        if (w.start >= from && w.end <= to && w.end > w.start && s->ne_pos_word_count < NLU_WORDS_MAX)
            s->ne_pos_words[s->ne_pos_word_count++] = w;
    }
    return 1;
}

int Is_Feature_POS_KOR(const char* tag) {
    if (!tag) return 0;
    if (strchr("JXxSC", tag[0]) && tag[0] != '\0') return 0;
    if (tag[0] == 'E') return strcmp(tag, "ENG") == 0 ? 1 : 0;
    if (strcmp(tag, "AUXV") == 0 || strcmp(tag, "NB") == 0 || strcmp(tag, "PREF") == 0) return 0;
    return 1;
}

int Extract_Feature_KOR(NluSentence* s) {
    const int n = Words(s->ne_pos_word_count);
    const PosWord* w = s->ne_pos_words;
    s->feature_count = 0;
    for (int i = 0; i < n; ++i) {
        if (Is_Feature_POS_KOR(w[i].tag)) AddFeature(s, w[i].text, w[i].tag, nullptr, nullptr);
    }

    // A noun before the leftmost predicate of the sentence's end, as one feature.
    int kept = -1;
    for (int i = n - 1; i >= 0; --i) {
        if (TagIs(w[i], "PA") || TagIs(w[i], "PV") || TagIs(w[i], "NCA")) {
            kept = i;
        } else if (kept >= 0 && TagIs(w[i], "NC")) {
            if (s->feature_count + 1 >= NLU_WORDS_MAX) return 0;
            AddFeature(s, w[i].text, "NC", w[kept].text, w[kept].tag);
            break;
        }
    }

    for (int i = 0; i + 1 < n; ++i) {
        if (!TagIs(w[i], "NN") || !TagIs(w[i + 1], "NBU")) continue;
        if (s->feature_count + 1 >= NLU_WORDS_MAX) return 0;
        AddFeature(s, w[i].text, "NN", w[i + 1].text, "NBU");
    }
    return 1;
}

int Check_Vopal_Flag_KOR(NluSentence* s) {
    s->pattern_flag = 0;
    size_t used = 0;
    s->pattern_text[0] = '\0';
    for (int i = 0; i < Words(s->pos_word_count); ++i) {
        const size_t len = strlen(s->pos_words[i].text);
        if (used + len >= sizeof(s->pattern_text)) break;
        memcpy(s->pattern_text + used, s->pos_words[i].text, len + 1);
        used += len;
    }
    for (const char* blocked : kVopalBlockedStarts) {
        if (blocked[0] != '\0' && strncmp(s->nospace_text, blocked, strlen(blocked)) == 0) return 0;
    }
    return Match_Vopal_Table(s, vopal_pattern_table);
}

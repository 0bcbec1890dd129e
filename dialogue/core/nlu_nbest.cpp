// Choice of one hypothesis among the recogniser's N-best list: rank bonus plus the
// build's score of how much of it the entity dictionaries recognise.
#include <dialogue/core_hooks.h>
#include <dialogue/dialog_build.h>
#include <dialogue/ne_pass.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_core.h>
#include <dialogue/nlu_sentence.h>
#include <dialogue/normalize_eng.h>
#if defined(DIALOG_BUILD_KO)
#include <dialogue/ko_understanding.h>
#endif

#include <cstring>

namespace {

constexpr int kDuplicateCheckFrom = 20;  // shorter lists keep their duplicates

int HypothesisScore(const char* text) {
#if defined(DIALOG_BUILD_EN)
    return NBest_Calcurate_Score_ENG(text);
#elif defined(DIALOG_BUILD_KO)
    return NBest_Calcurate_Score_KOR(text);
#else
    return NBest_Calcurate_Score_ES(text);
#endif
}

bool StartsWith(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

}  // namespace

#if !defined(DIALOG_BUILD_KO)  // the Korean words come with the Korean score
int Is_Correct_YesNo_Word(const char* word) {
    static const char* const kWords[] = {"yes",   "yeah",     "yea",      "sure", "ok",   "okay",  "allright",
                                         "ofcourse", "no", "nope", "nay", "cancel", "never"};
    for (const char* w : kWords) {
        if (word && strcmp(word, w) == 0) return 1;
    }
    return 0;
}
#endif

int Remove_Duplicate_NBest(int count, char (*texts)[DM_TEXT_SIZE]) {
    if (!texts || count < kDuplicateCheckFrom) return count;
    if (count > DM_NBEST_MAX) count = DM_NBEST_MAX;
    char bare[DM_NBEST_MAX][DM_TEXT_SIZE];
    bool duplicate[DM_NBEST_MAX] = {};
    for (int i = 0; i < count; ++i) {
        xstrncpy(bare[i], texts[i], DM_TEXT_SIZE);
        Remove_Space(bare[i]);
        for (int j = 0; j < i && !duplicate[i]; ++j) duplicate[i] = xstrcasecmp(bare[i], bare[j]) == 0;
    }
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (duplicate[i]) continue;
        if (kept != i) memcpy(texts[kept], texts[i], DM_TEXT_SIZE);
        ++kept;
    }
    return kept;
}

int NBest_Select(int count, char (*texts)[DM_TEXT_SIZE]) {
    if (!texts) return 0;
    if (count > DM_NBEST_MAX) count = DM_NBEST_MAX;
    int best = 0, best_score = 0;
    for (int i = 0; i < count; ++i) {
        int score = 4 * (count - i) + HypothesisScore(texts[i]);
        if (i > 6) score -= 4 * (i - 6);
        DIALOG_LOG_PERSONAL("nbest: %s (score = %d)\n", texts[i], score);
        if (score > best_score) {
            best_score = score;
            best = i;
        }
    }
    return best;
}

int NBest_Calcurate_SpaceScore_ES(const char*) { return 0; }

int NBest_Calcurate_Score_ES(const char* text) {
    if (!text) return 0;
    char t[NE_TEXT_MAX], s[NE_TEXT_MAX];
    xstrncpy(t, text, sizeof(t));
    Normalize_Text_ENG(t);
    xstrncpy(s, t, sizeof(s));
    Remove_Space(s);
    if (!s[0]) return 0;
    const int mode = NLU_Get_Mode();
    if (mode == 3 && Is_Correct_YesNo_Word(s)) return 18;
    ENTITY_CAND_LIST list = {};
    if (Search_Entity_Eng(t, &list) < 0) return 0;
    float matched = 0;
    for (int i = 0; i < list.count && i < ENTITY_CAND_MAX; ++i) {
        const ENTITY_CAND& c = list.cand[i];
        if (StartsWith(c.ne_name, "dt_") || StartsWith(c.ne_name, "tm_") || StartsWith(c.ne_name, "qt_") ||
            StartsWith(c.ne_name, "norm_") || strcmp(c.ne_name, "partial_contact") == 0)
            continue;
        const bool contact = strcmp(c.ne_name, "vc_contact") == 0;
        if ((contact && c.kind == 0) || mode == 3 || (mode == 0 && strcmp(c.ne_name, "ordinal_keyword") == 0)) continue;
        const bool number = strcmp(c.ne_name, "vc_number") == 0;
        if (c.start == 0 && strcmp(c.txt, t) == 0) return static_cast<int>(strlen(c.txt_ns)) * (number ? 4 : 9);
        if (number) continue;
        if (contact && c.kind == 3) matched += 3;
        else if (i == 0 && strcmp(c.ne_name, "vc_apps") == 0) matched += 0.5f;
        else matched += 2;
    }
    const int score = static_cast<int>(matched * 7);
    DIALOG_LOG_PERSONAL("#score=%d, len_match=%f\n", score, matched);
    return score;
}

void arrange_number(char* text, const ENTITY_CAND_LIST* candidates) {
    if (!text || !candidates) return;
    for (int i = 0; i < candidates->count && i < ENTITY_CAND_MAX; ++i) {
        const ENTITY_CAND& c = candidates->cand[i];
        if (strcmp(c.ne_name, "norm_number") != 0 || c.start < 0 || !c.txt[0]) continue;
        const int len = static_cast<int>(strlen(text));
        const size_t word = strlen(c.txt);
        for (int d = 0; d <= 3 && c.start + d < len; ++d) {
            if (strncasecmp(text + c.start + d, c.txt, word) != 0) continue;
            replace_word_with_position(text, c.txt_out, c.txt, c.start + d, c.end + d);
            break;
        }
    }
}

int NLU_NBest_Select(SpeechInput* input, char* out) {
    if (!input || !out) return DM_ERR_EMPTY_INPUT;
    int count = input->nbest_count < 0 ? 0 : input->nbest_count > DM_NBEST_MAX ? DM_NBEST_MAX : input->nbest_count;
    input->nbest_count = count;
    for (int i = 0; i < count; ++i) {
        input->nbest_text[i][DM_TEXT_SIZE - 1] = '\0';
        Normalize_OnlyText_ENG(input->nbest_text[i]);
    }
    count = Remove_Duplicate_NBest(count, input->nbest_text);
    input->nbest_count = count;
    if (count == 0) return DM_ERR_EMPTY_INPUT;
    const int chosen = count < 2 ? 0 : NBest_Select(count, input->nbest_text);
    const char* text = input->nbest_text[chosen];
    if (!text[0]) return DM_ERR_EMPTY_INPUT;
    if (strnlen(text, DM_TEXT_SIZE) >= DM_TEXT_SIZE) return DM_ERR_TOO_LONG;
    xstrncpy(out, text, DM_TEXT_SIZE);
    return DM_OK;
}

// The CRF entity step: the sentence's tokens become one feature line each (the word and
// its two neighbours on either side), the tagger labels them, and the labels go back
// into the tokens for the span extraction of the alignment.
#include <dialogue/crf_entity.h>

#include <dialogue/crf_tagger.h>
#include <dialogue/dialog_build.h>
#include <dialogue/ne_strings.h>

#include <android/log.h>

#include <cstdio>
#include <cstring>

namespace {

// Longer than the 50 bytes at which Get_CRF_Result gives a label up, so an overlong line can be
// told from a short one.
constexpr int kLabelLine = 500;

// Appends to a CRF_TEXT_BUFFER buffer, never past it.
void Append(char* buffer, size_t* used, const char* a, const char* b = "", const char* c = "") {
    const int n = snprintf(buffer + *used, CRF_TEXT_BUFFER - *used, "%s%s%s", a, b, c);
    // snprintf returns the length it wanted, not what it wrote. When the text was cut, used stops
    // at CRF_TEXT_BUFFER - 1, which leaves one byte for the NUL and turns later calls into no-ops.
    if (n > 0) *used += static_cast<size_t>(n) < CRF_TEXT_BUFFER - *used ? static_cast<size_t>(n) : CRF_TEXT_BUFFER - 1 - *used;
}

}  // namespace

// Appends behind the text already in buffer, so the caller must hand it over terminated. Of the
// words a, b, c, the line for b reads "NONE word=b word-2=<s> word-1=a word+1=c word+2=</s> ".
int Print_CRF_Data(char* buffer, const NluSentence* sentence) {
    size_t used = strnlen(buffer, CRF_TEXT_BUFFER - 1);
    const int n = sentence->pos_word_count < NLU_WORDS_MAX ? sentence->pos_word_count : NLU_WORDS_MAX;
    auto w = [&](int k) { return sentence->pos_words[k].text; };
    for (int i = 0; i < n; ++i) {
        Append(buffer, &used, "NONE word=", w(i), " ");
        if (i == 0) {
            Append(buffer, &used, "word-1=<s> ");
        } else if (i == 1) {
            Append(buffer, &used, "word-2=<s> word-1=", w(0), " ");
        } else {
            Append(buffer, &used, "word-2=", w(i - 2), " word-1=");
            Append(buffer, &used, w(i - 1), " ");
        }
        // The last word ends its own line here, so the newline after the branches leaves a blank
        // line. TagLines decodes at that blank line; without it the sentence would get no labels.
        if (i == n - 1) {
            Append(buffer, &used, "word+1=</s> \n");
        } else if (i == n - 2) {
            Append(buffer, &used, "word+1=", w(i + 1), " word+2=</s> ");
        } else {
            Append(buffer, &used, "word+1=", w(i + 1), " word+2=");
            Append(buffer, &used, w(i + 2), " ");
        }
        Append(buffer, &used, "\n");
        if (used > CRF_TEXT_LIMIT) return 0;
    }
    return 1;
}

// Eats output line by line. A token without a line of its own repeats what was read last.
int Get_CRF_Result(char* output, NluSentence* sentence) {
    char line[kLabelLine];
    char last[NLU_LONG_NAME_SIZE] = "";
    const int n = sentence->pos_word_count < NLU_WORDS_MAX ? sentence->pos_word_count : NLU_WORDS_MAX;
    for (int i = 0; i < n; ++i) {
        if (getstr_line(output, line, sizeof line)) xstrncpy(last, strlen(line) >= 50 ? "NONE" : line, sizeof last);
        xstrncpy(sentence->pos_words[i].tagger_data, last, sizeof sentence->pos_words[i].tagger_data);
    }
    return 1;
}

int NLU_NER(NluSentence* sentence, const NluInfo* model_config) {
    char path[2 * NLU_PATH_FIELD_SIZE];
    snprintf(path, sizeof path, "%.*s%.*s", NLU_PATH_FIELD_SIZE - 1, model_config->model_dir,
             NLU_PATH_FIELD_SIZE - 1, model_config->model_file);
    // Static, so calls share both buffers and must not overlap. They are cleared because
    // Print_CRF_Data appends.
    static char features[CRF_TEXT_BUFFER];
    static char labels[CRF_TEXT_BUFFER];
    memset(features, 0, sizeof features);
    memset(labels, 0, sizeof labels);
    if (!Print_CRF_Data(features, sentence)) {
        __android_log_print(ANDROID_LOG_DEBUG, DIALOG_LOG_TAG, "ERROR : crf_indata buffer full");
        return 0;
    }
    if (!crf_main_on_memory(path, features, labels)) {
        __android_log_print(ANDROID_LOG_DEBUG, DIALOG_LOG_TAG, "ERROR : Cannot find model_file %s \n", path);
        return 0;
    }
    // The labels must be in tagger_data before the alignment steps run.
    Get_CRF_Result(labels, sentence);
    Align_Word_POS(sentence);
    Adjust_Position_CRF(sentence);
    return 1;
}

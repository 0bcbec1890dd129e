// The support-vector classifiers of domain, dialog act and main action: each loads its
// class list, its word pool and its model from the classifier database, turns the
// sentence's feature words into a binary vector and lets libsvm predict with
// probabilities. Each classification reads its model anew; only the parse of unchanged
// model bytes is shared (svm_model_cache.cpp).
#include <dialogue/DB_manager.h>
#include <dialogue/dialog_build.h>
#include <dialogue/name_tables.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_classify.h>

#include <android/log.h>
#include <libsvm/svm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The prediction state, one per process as in svm-predict; `model` is held only during
// svm_main_nofile.
const svm_model* model = nullptr;
// The feature vector of one prediction: svm_main_nofile allocates it, predict_nofile fills it, and
// it is freed and null again before the call returns.
svm_node* x = nullptr;
// Capacity of `x` in nodes, including the closing one. It never grows on this path, so
// predict_nofile has to refuse longer inputs.
int max_nr_attr = 64;
int predict_probability = 0;
double prob_estimates_max = 0;
int prob_max_idx = 0;

// Reads whitespace-separated names into rows of `size` bytes (each cut to fit); the count,
// or 0 when the resource is missing or holds more names than rows.
int LoadNames(const char* name, char* rows, int capacity, size_t size, size_t stride) {
    FILE* stream = DB_GetDataByFile(name, DB_KIND_LIST);
    if (!stream) {
        Log_Missing_Resource(name);
        return 0;
    }
    int count = 0;
    char word[NLU_LONG_NAME_SIZE];
    // `size` bounds the word as well as the row, so it must not exceed NLU_LONG_NAME_SIZE, the
    // size of `word`.
    while (Next_Resource_Word(stream, word, size)) {
        // Tested only after another word was read, so a list that exactly fills the rows passes:
        // with capacity 3, three names return 3 and a fourth returns 0.
        if (count >= capacity) {
            __android_log_print(ANDROID_LOG_ERROR, DIALOG_LOG_TAG, "ERROR: too many names in %s (%d)", name, capacity);
            fclose(stream);
            return 0;
        }
        // `stride` is the distance between rows and `size` the room in one; they differ when the
        // name is a member of a larger struct, as in LoadActionList.
        xstrncpy(rows + stride * static_cast<size_t>(count++), word, static_cast<int>(size));
    }
    fclose(stream);
    return count;
}

// The list and pool names are the two resource-name slots after the model's.
int ModelSlot(const char* model_name) {
    // Works on the address, not the text: `model_name` must point into resource_names itself, and
    // a copy of the same name gives -1. A pointer 2 * NLU_PATH_FIELD_SIZE bytes in is slot 2, with
    // its list in slot 3 and its pool in slot 4.
    const char* first = new_nlu_info->resource_names[0];
    const char* last = new_nlu_info->resource_names[NLU_RESOURCE_NAMES - 1];
    if (model_name < first || model_name > last) return -1;
    const long offset = model_name - first;
    // A pointer into the middle of a field names no slot.
    if (offset % NLU_PATH_FIELD_SIZE != 0) return -1;
    const int slot = static_cast<int>(offset / NLU_PATH_FIELD_SIZE);
    return slot + 2 < NLU_RESOURCE_NAMES ? slot : -1;
}

}  // namespace

namespace qze {

// Parses afresh and hands ownership to the caller, who frees the model with
// svm_free_and_destroy_model. A model from svm_acquire_model is shared instead and goes back
// through svm_release_model.
svm_model* svm_load_model(const char* name) {
    FILE* stream = DB_GetDataByFile(name, DB_KIND_SVM);
    if (!stream) return nullptr;
    svm_model* model = svm_read_model(stream);
    // The error flag has to be read before fclose ends the stream's life. A model parsed from a
    // stream that failed is discarded, since its numbers may be cut short.
    const bool failed = ferror(stream) != 0;
    if (fclose(stream) != 0 || failed) {
        if (model) svm_free_and_destroy_model(&model);
        return nullptr;
    }
    return model;
}

}  // namespace qze

// A name's position in the list is the label number the model predicts, so the order of the list
// must match the labels the model was trained with. The same holds for the two lists below.
int LoadDomainList(const char* name) {
    LabelLists& l = new_nlu_info->labels;
    l.domain_count = LoadNames(name, &l.domain[0][0], NLU_DOMAIN_LIST_MAX, NLU_LABEL_SIZE, NLU_LABEL_SIZE);
    return l.domain_count;
}

int LoadDialActList(const char* name) {
    LabelLists& l = new_nlu_info->labels;
    l.dialog_act_count = LoadNames(name, &l.dialog_act[0][0], NLU_LABEL_LIST_MAX, NLU_LABEL_SIZE, NLU_LABEL_SIZE);
    return l.dialog_act_count;
}

int LoadActionList(const char* name) {
    LabelLists& l = new_nlu_info->labels;
    // The names sit inside ActionLabel records, so the stride is the whole record and its other
    // members stay untouched.
    l.action_count = LoadNames(name, l.action[0].name, NLU_LABEL_LIST_MAX, NLU_LONG_NAME_SIZE, sizeof(ActionLabel));
    return l.action_count;
}

// Selection sort, ascending and in place; the returned pointer is the argument. libsvm walks
// sparse vectors in step and relies on ascending indices. {7, -1, 3} becomes {-1, 7, 3} and then
// {-1, 3, 7}.
int* SortIndex(int* values, int count) {
    for (int i = 0; i < count; ++i) {
        int smallest = i;
        for (int j = i + 1; j < count; ++j) {
            if (values[j] < values[smallest]) smallest = j;
        }
        const int t = values[i];
        values[i] = values[smallest];
        values[smallest] = t;
    }
    return values;
}

// Expects `model` and `x` set by svm_main_nofile and `features` in ascending order. `probability`
// is written only when class probabilities were computed, so the caller must give it a starting
// value.
void predict_nofile(const int* features, int count, int* label, double* probability) {
    const int svm_type = svm_get_svm_type(model);
    const int nr_class = svm_get_nr_class(model);
    double* prob_estimates = nullptr;
    if (predict_probability) {
        if (svm_type == NU_SVR || svm_type == EPSILON_SVR) {
            printf("Prob. model for test data: target value = predicted value + z,\n"
                   "z: Laplace distribution e^(-|z|/sigma)/(2sigma),sigma=%g\n",
                   svm_get_svr_probability(model));
        } else {
            prob_estimates = static_cast<double*>(malloc(static_cast<size_t>(nr_class) * sizeof(double)));
        }
    }
    // The test counts negative entries too, although they take no node: 62 features pass, 63 give
    // label -1.
    if (count + 1 >= max_nr_attr) {
        *label = -1;
        free(prob_estimates);
        return;
    }
    int n = 0;
    for (int i = 0; i < count; ++i) {
        // Negative entries must not reach the vector, because libsvm takes index -1 as its end and
        // would ignore everything after it.
        if (features[i] < 0) continue;
        x[n].index = features[i];
        x[n].value = 1.0;
        ++n;
    }
    // Closes the vector: features {-1, 3, 7} end up as the nodes 3:1, 7:1 and -1.
    x[n].index = -1;
    // If the estimate buffer could not be allocated, this falls through to the plain prediction:
    // the label is still valid and the probability keeps the caller's value.
    if (predict_probability && prob_estimates && (svm_type == C_SVC || svm_type == NU_SVC)) {
        *label = static_cast<int>(svm_predict_probability(model, x, prob_estimates));
        prob_estimates_max = prob_estimates[0];
        prob_max_idx = 0;
        // libsvm orders the estimates by the model's own class order, so `k` is a position in that
        // order and not a label number.
        for (int k = 1; k < nr_class; ++k) {
            if (prob_estimates[k] > prob_estimates_max) {
                prob_estimates_max = prob_estimates[k];
                prob_max_idx = k;
            }
        }
        *probability = prob_estimates_max;
    } else {
        *label = static_cast<int>(svm_predict(model, x));
    }
    free(prob_estimates);
}

// A result of 1 means that the prediction ran, not that the label is usable: too many features
// also return 1, with label -1, so the caller has to check the label's range.
int svm_main_nofile(const char* model_name, const int* features, int count, int* label, double* probability) {
    predict_probability = 1;
    // Acquiring marks the parsed model as in use, so the cache cannot free it during the
    // prediction; every path after this check must reach the release below.
    model = qze::svm_acquire_model(model_name);
    if (!model) {
        __android_log_print(ANDROID_LOG_ERROR, DIALOG_LOG_TAG, "ERROR: can't open model file %s\n", model_name);
        return 0;
    }
    x = static_cast<svm_node*>(malloc(static_cast<size_t>(max_nr_attr) * sizeof(svm_node)));
    // Without stored probability parameters a model is refused outright, even though a plain
    // prediction would be possible.
    const bool usable = x && svm_check_probability_model(model) != 0;
    if (x && !usable) __android_log_print(ANDROID_LOG_ERROR, DIALOG_LOG_TAG, "ERROR: Model does not support probabiliy estimates\n");
    if (usable) predict_nofile(features, count, label, probability);
    qze::svm_release_model(model);
    model = nullptr;
    free(x);
    x = nullptr;
    return usable ? 1 : 0;
}

// Returns the label, which is also the row in the class list, or -1 with the sentence's result
// fields unchanged. Mode 0 sets the domain, 1 the main action and 2 the dialog act.
int NLU_Classification_By_SVM(NluSentence* s, const char* model_name, int mode) {
    if (!new_nlu_info || !s || !model_name) return -1;
    const int slot = ModelSlot(model_name);
    if (slot < 0) return -1;
    const char* list_name = new_nlu_info->resource_names[slot + 1];
    const char* pool_name = new_nlu_info->resource_names[slot + 2];

    int names = 0;
    if (mode == 1) names = LoadActionList(list_name);
    else if (mode == 2) names = LoadDialActList(list_name);
    else if (mode == 0) names = LoadDomainList(list_name);
    // Catches an unknown mode as well, since no list was loaded for it and the count is still 0.
    if (names == 0) return -1;
    if (Load_WordPool(pool_name) == 0) return -1;

    const int count = s->feature_count < 0 ? 0 : s->feature_count > NLU_WORDS_MAX ? NLU_WORDS_MAX : s->feature_count;
    int features[NLU_WORDS_MAX] = {};
    for (int i = 0; i < count; ++i) {
        // Each feature keeps its own pool index, while the copy in `features` is what gets sorted;
        // the sentence's features therefore stay in their order.
        s->features[i].pool_index = Search_WordPool(s->features[i].text);
        features[i] = s->features[i].pool_index;
    }
    SortIndex(features, count);

    int label = -1;
    double probability = 0;
    if (!svm_main_nofile(model_name, features, count, &label, &probability)) return -1;
    // A model may know more classes than its list names; such a label has no result.
    if (label < 0 || label >= names) {
        __android_log_print(ANDROID_LOG_ERROR, DIALOG_LOG_TAG, "ERROR: label %d outside the list %s (%d)", label,
                            list_name, names);
        return -1;
    }
    const LabelLists& l = new_nlu_info->labels;
    if (mode == 0) {
        xstrncpy(s->domain_name, l.domain[label], sizeof(s->domain_name));
        s->domain = DM_Get_Domain_Type(s->domain_name);
        s->domain_score = static_cast<float>(probability);
    } else if (mode == 2) {
        xstrncpy(s->dialog_act_name, l.dialog_act[label], sizeof(s->dialog_act_name));
        s->dialog_act = DM_Get_DialogAct_Type(s->dialog_act_name);
        s->dialog_act_score = static_cast<float>(probability);
    } else {
        xstrncpy(s->main_action_name, l.action[label].name, sizeof(s->main_action_name));
        s->main_action = DM_Get_MainAction_Type(s->main_action_name);
        s->main_action_score = static_cast<float>(probability);
        char domain[NLU_LONG_NAME_SIZE];
        // An action also settles the final domain, starting from the name already in the sentence,
        // so the domain must be classified before the action. The local copy keeps source and
        // destination apart in case the returned pointer refers to domain_name itself.
        xstrncpy(domain, getDomainMobile(s->domain_name), sizeof(domain));
        xstrncpy(s->domain_name, domain, sizeof(s->domain_name));
        // The numeric domain is derived again so that it agrees with the replaced name;
        // domain_score keeps its value.
        s->domain = DM_Get_Domain_Type(s->domain_name);
    }
    return label;
}

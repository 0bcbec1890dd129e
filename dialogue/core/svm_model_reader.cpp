// The classifiers' support-vector models are libsvm text models stored in the classifier
// database; this reads one from a stream into libsvm's own model record, so that libsvm
// predicts with it and frees it. A model it accepts cannot make prediction index past
// its tables.
#include <dialogue/nlu_classify.h>

#include <libsvm/svm.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* const kSvmTypes[] = {"c_svc", "nu_svc", "one_class", "epsilon_svr", "nu_svr"};
const char* const kKernelTypes[] = {"linear", "polynomial", "rbf", "sigmoid", "precomputed"};
constexpr int kClassMax = 1024;  // keeps the pairwise tables of a damaged header small

int Lookup(const char* word, const char* const* names, int count) {
    for (int i = 0; i < count; ++i) {
        if (strcmp(word, names[i]) == 0) return i;
    }
    return -1;
}

// One line of any length without its line end; false at the end of the data.
bool ReadLine(FILE* stream, std::string& line) {
    line.clear();
    char chunk[1024];
    while (fgets(chunk, sizeof(chunk), stream)) {
        line += chunk;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            return true;
        }
    }
    return !line.empty();
}

template <typename T>
T* Allocate(size_t count) {
    return static_cast<T*>(calloc(count > 0 ? count : 1, sizeof(T)));
}

// A table of `count` values after a header word, replacing one read before.
template <typename T>
bool ReadValues(FILE* stream, T*& out, int count, const char* format) {
    free(out);
    out = Allocate<T>(static_cast<size_t>(count));
    if (!out) return false;
    for (int i = 0; i < count; ++i) {
        if (fscanf(stream, format, &out[i]) != 1) return false;
    }
    return true;
}

// Frees whatever a partly read model holds; libsvm's own free expects the finished layout.
void Discard(svm_model* model) {
    if (!model) return;
    if (model->SV) free(model->SV[0]);
    free(model->SV);
    if (model->sv_coef) {
        for (int k = 0; k < model->nr_class - 1; ++k) free(model->sv_coef[k]);
    }
    free(model->sv_coef);
    free(model->rho);
    free(model->probA);
    free(model->probB);
    free(model->label);
    free(model->nSV);
    free(model);
}

bool ReadHeader(FILE* stream, svm_model* model) {
    svm_parameter& param = model->param;
    bool have_classes = false;
    char word[81];
    for (;;) {
        if (fscanf(stream, "%80s", word) != 1) return false;
        const int pairs = model->nr_class * (model->nr_class - 1) / 2;
        if (strcmp(word, "svm_type") == 0) {
            if (fscanf(stream, "%80s", word) != 1) return false;
            param.svm_type = Lookup(word, kSvmTypes, 5);
            if (param.svm_type < 0) {
                fputs("unknown svm type.\n", stderr);
                return false;
            }
        } else if (strcmp(word, "kernel_type") == 0) {
            if (fscanf(stream, "%80s", word) != 1) return false;
            param.kernel_type = Lookup(word, kKernelTypes, 5);
            if (param.kernel_type < 0) {
                fputs("unknown kernel function.\n", stderr);
                return false;
            }
        } else if (strcmp(word, "degree") == 0) {
            if (fscanf(stream, "%d", &param.degree) != 1) return false;
        } else if (strcmp(word, "gamma") == 0) {
            if (fscanf(stream, "%lf", &param.gamma) != 1) return false;
        } else if (strcmp(word, "coef0") == 0) {
            if (fscanf(stream, "%lf", &param.coef0) != 1) return false;
        } else if (strcmp(word, "nr_class") == 0) {
            // The class count sizes every table after it, so it comes once and first.
            if (have_classes || fscanf(stream, "%d", &model->nr_class) != 1) return false;
            if (model->nr_class < 2 || model->nr_class > kClassMax) return false;
            have_classes = true;
        } else if (strcmp(word, "total_sv") == 0) {
            if (fscanf(stream, "%d", &model->l) != 1 || model->l < 0) return false;
        } else if (strcmp(word, "rho") == 0) {
            if (!have_classes || !ReadValues(stream, model->rho, pairs, "%lf")) return false;
        } else if (strcmp(word, "label") == 0) {
            if (!have_classes || !ReadValues(stream, model->label, model->nr_class, "%d")) return false;
        } else if (strcmp(word, "probA") == 0) {
            if (!have_classes || !ReadValues(stream, model->probA, pairs, "%lf")) return false;
        } else if (strcmp(word, "probB") == 0) {
            if (!have_classes || !ReadValues(stream, model->probB, pairs, "%lf")) return false;
        } else if (strcmp(word, "nr_sv") == 0) {
            if (!have_classes || !ReadValues(stream, model->nSV, model->nr_class, "%d")) return false;
        } else if (strcmp(word, "SV") == 0) {
            int c;
            while ((c = getc(stream)) != EOF && c != '\n') {
            }
            return have_classes && model->rho != nullptr;
        } else {
            fprintf(stderr, "unknown text in model file: [%s]\n", word);
            return false;
        }
    }
}

// What prediction indexes by must agree with the vectors there are: the per-class counts
// sum to the vectors of a classification model.
bool Consistent(const svm_model* model) {
    if (model->param.kernel_type == PRECOMPUTED) return false;  // its values index the input vector
    const int type = model->param.svm_type;
    if (type != C_SVC && type != NU_SVC) return true;
    if (!model->label || !model->nSV) return false;
    long sum = 0;
    for (int k = 0; k < model->nr_class; ++k) {
        if (model->nSV[k] < 0) return false;
        sum += model->nSV[k];
    }
    return sum == model->l;
}

bool ReadVectors(FILE* stream, svm_model* model) {
    const long start = ftell(stream);
    if (start < 0) return false;
    std::string line;
    size_t elements = 0;
    int lines = 0;
    for (; lines < model->l && ReadLine(stream, line); ++lines) {
        for (char c : line) elements += c == ':';
        elements += 1;  // the closing node
    }
    if (lines < model->l || ferror(stream) || fseek(stream, start, SEEK_SET) != 0) return false;

    const int l = model->l;
    const int coefficients = model->nr_class - 1;
    model->sv_coef = Allocate<double*>(static_cast<size_t>(coefficients));
    model->SV = Allocate<svm_node*>(static_cast<size_t>(l));
    svm_node* space = Allocate<svm_node>(elements);
    if (!model->sv_coef || !model->SV || !space) {
        free(space);
        return false;
    }
    if (l > 0) model->SV[0] = space;
    else free(space);  // libsvm frees the vectors' block only when there are vectors
    for (int k = 0; k < coefficients; ++k) {
        model->sv_coef[k] = Allocate<double>(static_cast<size_t>(l));
        if (!model->sv_coef[k]) return false;
    }
    size_t j = 0;
    for (int i = 0; i < l; ++i) {
        if (!ReadLine(stream, line)) return false;
        model->SV[i] = &space[j];
        char* save = nullptr;
        char* p = strtok_r(line.data(), " \t", &save);
        for (int k = 0; k < coefficients; ++k) {
            if (k > 0) p = strtok_r(nullptr, " \t", &save);
            if (!p) return false;  // a vector without all its coefficients
            model->sv_coef[k][i] = strtod(p, nullptr);
        }
        for (;;) {
            char* index = strtok_r(nullptr, ":", &save);
            char* value = strtok_r(nullptr, " \t", &save);
            if (!value) break;
            if (j + 1 >= elements) return false;
            space[j].index = static_cast<int>(strtol(index, nullptr, 10));
            space[j].value = strtod(value, nullptr);
            ++j;
        }
        if (j >= elements) return false;
        space[j++].index = -1;
    }
    return !ferror(stream);
}

}  // namespace

namespace qze {

svm_model* svm_read_model(FILE* stream) {
    if (!stream) return nullptr;
    auto* model = static_cast<svm_model*>(calloc(1, sizeof(svm_model)));
    if (!model) return nullptr;
    if (!ReadHeader(stream, model) || !Consistent(model) || !ReadVectors(stream, model)) {
        Discard(model);
        return nullptr;
    }
    model->free_sv = 1;
    return model;
}

}  // namespace qze

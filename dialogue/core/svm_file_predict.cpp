// The file-based prediction path kept beside the in-memory one: vectors in libsvm's data
// format from a text file, one prediction written per line, and the readers of such a
// result file. A malformed file fails the call instead of ending the process.
#include <dialogue/dialog_build.h>
#include <dialogue/nlu_classify.h>

#include <android/log.h>
#include <libsvm/svm.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

svm_model* file_model = nullptr;
svm_node* file_x = nullptr;
// Capacity of file_x in nodes. predict doubles it for long vectors and it stays enlarged, so the
// next svm_main call allocates the larger size at once.
int file_max_nr_attr = 64;
int file_predict_probability = 0;

// Returns one line of any length, including its newline; a last line without one still counts.
// False means that nothing was left or the read failed, which predict tells apart at its end.
bool ReadLine(FILE* stream, std::string& line) {
    line.clear();
    char chunk[1024];
    while (fgets(chunk, sizeof(chunk), stream)) {
        line += chunk;
        // A chunk without a newline is only part of a longer line, so reading goes on.
        if (line.back() == '\n') return true;
    }
    return !line.empty();
}

// Returns 0 so that predict can pass it straight on as its own failure.
int WrongInput(int line) {
    fprintf(stderr, "Wrong input format at line %d\n", line);
    return 0;
}

void LogCannotRead(const char* path) {
    __android_log_print(ANDROID_LOG_ERROR, DIALOG_LOG_TAG, "ERROR: Cannot read input file, %s", path);
}

}  // namespace

// Needs file_model and file_x set up by svm_main. Returns 0 on the first malformed line, with the
// predictions of earlier lines already written to the output.
int predict(FILE* input, FILE* output) {
    const int svm_type = svm_get_svm_type(file_model);
    const int nr_class = svm_get_nr_class(file_model);
    const bool regression = svm_type == NU_SVR || svm_type == EPSILON_SVR;
    const bool with_probability =
        file_predict_probability && (svm_type == C_SVC || svm_type == NU_SVC) && svm_check_probability_model(file_model);
    if (file_predict_probability && regression) {
        printf("Prob. model for test data: target value = predicted value + z,\n"
               "z: Laplace distribution e^(-|z|/sigma)/(2sigma),sigma=%g\n",
               svm_get_svr_probability(file_model));
    }
    // A string owns the memory for the estimates, so every early return below frees it.
    std::string probabilities_buffer(sizeof(double) * static_cast<size_t>(nr_class), '\0');
    auto* probabilities = reinterpret_cast<double*>(probabilities_buffer.data());
    double error = 0, sump = 0, sumt = 0, sumpp = 0, sumtt = 0, sumpt = 0;
    int total = 0;
    std::string line;
    while (ReadLine(input, line)) {
        const int number = total + 1;
        char* save = nullptr;
        char* label = strtok_r(line.data(), " \t\n", &save);
        if (!label) return WrongInput(number);  // an empty line
        char* end = nullptr;
        const double target = strtod(label, &end);
        if (end == label || *end != '\0') return WrongInput(number);
        int i = 0;
        int max_index = -1;
        for (;;) {
            // With 64 nodes the buffer grows to 128 when i reaches 63, so both the next feature
            // and the closing node fit. Growth is refused once the capacity has passed 2^24.
            if (i >= file_max_nr_attr - 1) {  // room for the closing node
                if (file_max_nr_attr > (1 << 24)) return WrongInput(number);
                file_max_nr_attr *= 2;
                // The result goes into its own variable first: when realloc fails, file_x still
                // points to the old block, which svm_main frees.
                void* grown = realloc(file_x, static_cast<size_t>(file_max_nr_attr) * sizeof(svm_node));
                if (!grown) return 0;
                file_x = static_cast<svm_node*>(grown);
            }
            char* index = strtok_r(nullptr, ":", &save);
            // Splits "3:1 7:0.5" into index and value pairs. At the end of the line only the
            // newline remains, which yields an index token but no value, and that ends the loop.
            char* value = strtok_r(nullptr, " \t", &save);
            if (!value) break;
            errno = 0;
            const long parsed = strtol(index, &end, 10);
            // libsvm needs ascending indices, so each must exceed the one before; starting from -1
            // this also rejects negative ones. errno is cleared beforehand because strtol reports
            // an overflow through it.
            if (end == index || errno != 0 || *end != '\0' || parsed <= max_index || parsed > INT32_MAX) {
                return WrongInput(number);
            }
            max_index = static_cast<int>(parsed);
            file_x[i].index = max_index;
            errno = 0;
            file_x[i].value = strtod(value, &end);
            // The last value of a line still carries its newline, so white space after the number
            // is accepted.
            if (end == value || errno != 0 || (*end != '\0' && !isspace(static_cast<unsigned char>(*end)))) {
                return WrongInput(number);
            }
            ++i;
        }
        file_x[i].index = -1;
        double predicted;
        if (with_probability) {
            predicted = svm_predict_probability(file_model, file_x, probabilities);
            double best = probabilities[0];
            for (int k = 1; k < nr_class; ++k) best = probabilities[k] > best ? probabilities[k] : best;
            // Get_SVM_Prob_Result reads the label and then the probability from the start of the
            // file, so this order must stay.
            fprintf(output, "%g\n", predicted);
            fprintf(output, "%.06f", best);
        } else {
            predicted = svm_predict(file_model, file_x);
            fprintf(output, "%g\n", predicted);
        }
        // Running sums for the error figures; they are gathered for every model type but printed
        // only for regression.
        error += (predicted - target) * (predicted - target);
        sump += predicted;
        sumt += target;
        sumpp += predicted * predicted;
        sumtt += target * target;
        sumpt += predicted * target;
        ++total;
    }
    // The count is tested because an empty input would make both figures divide by zero.
    if (regression && total > 0) {
        const double n = total;
        printf("Mean squared error = %g (regression)\n", error / n);
        printf("Squared correlation coefficient = %g (regression)\n",
               ((n * sumpt - sump * sumt) * (n * sumpt - sump * sumt)) /
                   ((n * sumpp - sump * sump) * (n * sumtt - sumt * sumt)));
    }
    // ReadLine ends the loop on a read error just as at the end of the file, so only the stream
    // flags show that the input was cut short.
    return ferror(input) || ferror(output) ? 0 : 1;
}

// Returns 1 only if model, input and output all succeeded. The output file is emptied as soon as
// it is opened, so a model that fails to load still wipes an earlier result.
int svm_main(const char* model_name, const char* input_path, const char* output_path) {
    file_predict_probability = 1;
    FILE* input = fopen(input_path, "rt");
    if (!input) {
        __android_log_print(ANDROID_LOG_ERROR, DIALOG_LOG_TAG, "ERROR: can't open input file %s\n", input_path);
        return 0;
    }
    FILE* output = fopen(output_path, "wt");
    if (!output) {
        __android_log_print(ANDROID_LOG_ERROR, DIALOG_LOG_TAG, "ERROR: can't open output file %s\n", output_path);
        fclose(input);
        return 0;
    }
    // This model bypasses the cache and belongs to this call, so it is destroyed below rather than
    // released.
    file_model = qze::svm_load_model(model_name);
    int result = 0;
    if (!file_model) {
        __android_log_print(ANDROID_LOG_ERROR, DIALOG_LOG_TAG, "ERROR: can't open model file %s\n", model_name);
    } else if (svm_check_probability_model(file_model) == 0) {
        __android_log_print(ANDROID_LOG_ERROR, DIALOG_LOG_TAG, "ERROR: Model does not support probabiliy estimates\n");
    } else {
        file_x = static_cast<svm_node*>(malloc(static_cast<size_t>(file_max_nr_attr) * sizeof(svm_node)));
        result = file_x ? predict(input, output) : 0;
    }
    // Every outcome after both files are open passes through here; libsvm sets the pointer back to
    // null when it destroys the model.
    if (file_model) svm_free_and_destroy_model(&file_model);
    free(file_x);
    file_x = nullptr;
    fclose(input);
    // What was written counts only once it is on the disk.
    if (fclose(output) != 0) result = 0;
    return result;
}

// Returns the integer at the start of the file, or -1 if the file cannot be opened or does not
// begin with a number. A stored label of -1 looks the same as a failure.
int Get_SVM_Result(const char* path) {
    FILE* file = fopen(path, "r");
    int value = 0;
    const bool read = file && fscanf(file, "%d", &value) == 1;
    if (file) fclose(file);
    if (!read) {
        LogCannotRead(path);
        return -1;
    }
    return value;
}

double Get_SVM_Prob_Result(const char* path) {
    FILE* file = fopen(path, "r");
    int label = 0;
    float value = 0;
    // The label is read only to step over it. The failure value -1 cannot be mistaken for a
    // probability.
    const bool read = file && fscanf(file, "%d", &label) == 1 && fscanf(file, "%f", &value) == 1;
    if (file) fclose(file);
    if (!read) {
        LogCannotRead(path);
        return -1;
    }
    return value;
}

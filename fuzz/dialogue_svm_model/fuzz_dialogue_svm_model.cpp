// Support-vector models come from the classifier database as text: whatever the bytes,
// the reader gives no model or one that libsvm can predict with and free.
#include <dialogue/nlu_classify.h>
#include <libsvm/svm.h>

#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::vector<uint8_t> copy(data, data + size);
    FILE* stream = fmemopen(copy.data(), copy.size(), "r");
    if (!stream) return 0;
    svm_model* model = qze::svm_read_model(stream);
    fclose(stream);
    if (!model) return 0;
    const svm_node x[] = {{1, 1.0}, {3, 1.0}, {-1, 0.0}};
    std::vector<double> probabilities(static_cast<size_t>(svm_get_nr_class(model)));
    if (svm_check_probability_model(model)) svm_predict_probability(model, x, probabilities.data());
    else svm_predict(model, x);
    svm_free_and_destroy_model(&model);
    return 0;
}

// The entity tagger's model is read from a file on every tagging call: whatever the
// bytes, the binary reader refuses them or labels every token with one of its states,
// and the text reader refuses them or builds tables the decoder can use.
#include <dialogue/crf_tagger.h>

#include "../quiet_log.h"
#include "../scratch_file.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Two sentences that name features of the seed models and some that no model has.
const char kInput[] =
    "NONE word=\xC8\xAB word-1=<s> word+1=\xB1\xE6\xB5\xBF word+2=</s> \n"
    "NONE word=\xB1\xE6\xB5\xBF word-2=<s> word-1=\xC8\xAB word+1=</s> \n\n"
    "NONE word=w0 word=w1 @L0 unknown\nNONE\nNONE word=x\n\n";

void CheckOutput(const char* output) {
    // Every line is empty (a sentence end) or a label shorter than its slot.
    for (const char* p = output; *p;) {
        const char* end = strchr(p, '\n');
        if (!end || end - p >= 50) abort();
        p = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    const std::string& path = WriteFuzzScratch("fuzz_dialogue_crf_model", data, size);
    static char input[sizeof kInput];
    static char output[CRF_OUTPUT_SIZE];
    memcpy(input, kInput, sizeof kInput);
    if (crf_main_on_memory(path.c_str(), input, output)) CheckOutput(output);
    if (loadModel(path.c_str())) {
        memcpy(input, kInput, sizeof kInput);
        test_on_memory(input, output, 1);
        CheckOutput(output);
    }
    freeCFRMomory();
    return 0;
}

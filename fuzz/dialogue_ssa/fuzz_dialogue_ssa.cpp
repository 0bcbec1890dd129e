// The sentence-structure analyser reads a configuration file and a morpheme list parsed
// from tagged text: whatever the bytes, the configuration is refused or analyses every
// list the bytes make into a string, none, or a clean refusal, like the built-in ones.
#include <dialogue/knu_mor.h>
#include <dialogue/ssa.h>

#include "../scratch_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Analyse(const SSA_Conf* conf, const KnuMor* list) {
    SSA_Struct* r = SSA_create_with_mor(conf, list);
    if (r == nullptr) abort();
    if (r->count >= r->capacity) abort();
    char* s = SSA_Struct2String(r);
    SSA_destroy_string(&s);
    if (SSA_destroy_struct(&r) != 0) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    KnuMor* list = knu_convKnuMor(text.c_str());
    if (list == nullptr) list = knu_initKnuMor();
    for (int setting = 0; setting < 3; ++setting) {
        SSA_Conf* conf = nullptr;
        if (SSA_set_Conf_norm(&conf, setting) != 0) abort();
        Analyse(conf, list);
        SSA_reset_Conf(&conf);
    }
    const std::string& path = WriteFuzzScratch("fuzz_dialogue_ssa", data, size);
    SSA_Conf* conf = nullptr;
    if (SSA_set_Conf(&conf, path.c_str()) == 0) {
        SSA_open_dicts(conf, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        Analyse(conf, list);
        SSA_close_dicts(conf);
        SSA_reset_Conf(&conf);
    }
    knu_freeKnuMor(&list);
    return 0;
}

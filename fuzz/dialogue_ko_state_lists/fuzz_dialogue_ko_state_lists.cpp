// The sentence-state lists come from the classifier database: whatever the bytes, the
// loader fills the rule and exception tables within their bounds or refuses them, and
// the analysis over what it kept stays inside the sentence.
#include <dialogue/ko_understanding.h>

#include <dialogue/ne_strings.h>

#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::vector<uint8_t> copy(data, data + size);
    for (int kind = 0; kind < 2; ++kind) {
        FILE* stream = fmemopen(copy.data(), copy.size(), "r");
        if (!stream) return 0;
        load_state_feature(stream, kind);
        fclose(stream);
    }
    static NluSentence s;
    s = {};
    const char* items[] = {"x/NC", "y/PV", "z/EP", "w/EF"};
    for (const char* item : items) xstrncpy(s.features[s.feature_count++].text, item, sizeof(s.features[0].text));
    xstrncpy(s.main_action_name, "vc_call_dial", sizeof(s.main_action_name));
    analyze_tense(&s);
    analyze_modal(&s);
    Filtering_State(&s);
    return 0;
}

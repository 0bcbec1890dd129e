// Rule sets for the tests: built from XML text, with the words a component or routine
// produced as a vector.
#pragma once

#include <mvtp/nrules.h>

#include <platform/test_support.h>

#include <memory>
#include <string>
#include <vector>

namespace nrules_test {

struct SetDeleter {
    void operator()(MVTP_nrules *s) const { MVTP_nrules_delete(s); }
};
using Set = std::unique_ptr<MVTP_nrules, SetDeleter>;

struct ArrayDeleter {
    void operator()(MVTP_array *a) const { MVTP_strarray_delete(a); }
};
using Strings = std::unique_ptr<MVTP_array, ArrayDeleter>;

// The set's reading reports on standard output; the tests keep it quiet.
inline Set FromXml(const std::string &xml, MVTP_logger *logger = nullptr) {
    MVTP_nrules *s = nullptr;
    testsupport::CapturedStdout([&] { s = MVTP_deserialise_nrules(logger, xml.c_str()); });
    return Set(s);
}

inline std::string DataFile(const std::string &name) {
    return std::string(SOURCE_DIR) + "/data/" + name;
}

inline Set FromFile(const std::string &name) {
    MVTP_nrules *s = nullptr;
    std::string path = DataFile(name);
    testsupport::CapturedStdout([&] { s = MVTP_nrules_readxml(path.c_str()); });
    return Set(s);
}

// Name/value pairs as a string array.
inline Strings Pairs(const std::vector<std::pair<std::string, std::string>> &pairs) {
    MVTP_array *a = MVTP_strarray_new();
    for (const auto &p : pairs) MVTP_str2str_add(a, p.first.c_str(), -1, p.second.c_str(), -1);
    return Strings(a);
}

inline std::vector<std::string> Words(const MVTP_array *a, bool keep_empty = true) {
    std::vector<std::string> v;
    for (int i = 0; i < MVTP_strarray_sz(a); ++i) {
        std::string w = MVTP_strarray_idx(a, i);
        if (keep_empty || !w.empty()) v.push_back(w);
    }
    return v;
}

// Runs one component ("R:x", "L:x", "H:x") on text: its result and its words.
inline int Apply(MVTP_nrules *s, const std::string &name, const std::string &text, std::vector<std::string> *words,
               const std::vector<std::pair<std::string, std::string>> &attrs = {}, MVTP_hrule_ctx *ctx = nullptr) {
    Strings out(MVTP_strarray_new());
    Strings a = Pairs(attrs);
    int rc = MVTP_nrules_apply_component(s, ctx, name.c_str(), nullptr, out.get(), a.get(), text.c_str());
    if (words) *words = Words(out.get());
    return rc;
}

// The non-empty words of a routine's reading joined by single spaces.
inline std::string Reading(MVTP_nrules *s, const std::string &name, const std::string &text,
                           const std::vector<std::pair<std::string, std::string>> &attrs = {},
                           MVTP_hrule_ctx *ctx = nullptr) {
    std::vector<std::string> words;
    Apply(s, name, text, &words, attrs, ctx);
    std::string r;
    for (const auto &w : words) {
        if (w.empty()) continue;
        if (!r.empty()) r += ' ';
        r += w;
    }
    return r;
}

}  // namespace nrules_test

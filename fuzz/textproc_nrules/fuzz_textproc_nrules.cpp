// Rule sets from outside: a serialised rule set as a database holds it (or, for input that
// begins with "<", rule text, which is serialised and read back first) is read and every
// component of every rule is applied to the words of a sentence.
//
// A serialised set stores its patterns as the matcher's compiled program, loaded as it is;
// the reader can check only a program's header (size, groups), not its body, so a damaged
// body is trusted as the database is. Sets read from outside bytes are therefore read and
// printed but not matched; matching runs on sets compiled here from rule text, both as
// compiled and after a round trip through the binary form.
#include <mvtp/nrules.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char *const kWords[] = {"The", "2", "dogs'", "MCMXC", "1,234", "$12", "perche'", "\xC3\xA9t\xC3\xA9", ""};

void Print(const MVTP_nrules *s) {
    MVTP_dystr *printed = MVTP_dystr_new("", 0);
    MVTP_nrules_print(s, printed);
    MVTP_dystr_delete(printed);
}

void Apply(MVTP_nrules *s) {
    MVTP_hrule_ctx ctx{s, nullptr, -1};
    MVTP_array *out = MVTP_strarray_new();
    MVTP_array *attrs = MVTP_strarray_new();
    MVTP_str2str_add(attrs, "case", -1, "digitlkp", -1);
    for (int g = 0; g < MVTP_voidparray_sz(s->groups); ++g) {
        auto *rules = static_cast<MVTP_array *>(MVTP_voidparray_idx(s->groups, g));
        for (int i = 0; i < MVTP_voidparray_sz(rules); ++i) {
            auto *r = static_cast<MVTP_nrule *>(MVTP_voidparray_idx(rules, i));
            for (int half = 0; half < 2; ++half) {
                const char *d = half ? r->replace : r->match;
                int len = half ? r->replace_len : r->match_len;
                // Every value of a "name" key is a component target.
                for (int p = 0; d && p < len;) {
                    const char *key = d + p;
                    size_t k = strnlen(key, static_cast<size_t>(len - p));
                    p += static_cast<int>(k) + 1;
                    if (k == 0 || p >= len) continue;
                    const char *val = d + p;
                    size_t v = strnlen(val, static_cast<size_t>(len - p));
                    p += static_cast<int>(v) + 1;
                    if (std::strcmp(key, "name") != 0) continue;
                    for (const char *w : kWords) {
                        MVTP_strarray_clear(out);
                        MVTP_nrules_apply_component(s, &ctx, val, nullptr, out, attrs, w);
                    }
                }
            }
        }
    }
    Print(s);
    MVTP_strarray_delete(attrs);
    MVTP_strarray_delete(out);
}

MVTP_nrules *Read(const void *data, size_t size) {
    FILE *f = fmemopen(const_cast<void *>(data), size, "rb");
    if (!f) return nullptr;
    MVTP_nrules *s = MVTP_nrules_read(f, 0);
    std::fclose(f);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    // The readers report on standard output; a fuzzing run keeps it quiet.
    FILE *quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    MVTP_nrules *s = nullptr;
    if (data[0] == '<') {
        std::string xml(reinterpret_cast<const char *>(data), size);
        MVTP_nrules *built = MVTP_deserialise_nrules(nullptr, xml.c_str());
        int n = built ? MVTP_tpobj_nrules_write(built, nullptr, nullptr) : 0;
        std::string bytes(static_cast<size_t>(n > 0 ? n : 0), '\0');
        if (n > 0 && MVTP_tpobj_nrules_write(built, bytes.data(), nullptr)) s = Read(bytes.data(), bytes.size());
        if (built) Apply(built);
        MVTP_nrules_delete(built);
        if (s) Apply(s);
    } else {
        s = Read(data, size);
        if (s) Print(s);
    }
    MVTP_nrules_delete(s);
    return 0;
}

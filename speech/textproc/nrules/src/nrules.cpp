// Rule sets: the XML rule language, the serialised form with its compiled patterns, and
// the pattern, lookup and expansion components that rules are made of.
#include <mvtp/nrules.h>
#include <mvtp/nrule_components.h>

#include <mvtp/io.h>
#include <mvtp/strutil.h>

#include "../../base/src/reader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kInfo = 18;
constexpr int kError = 14;
constexpr int kMissingFile = 11;
constexpr int kGrowth = 64;
// Value stored under a table's bare name in the store that also holds the table's entries.
// MVTP_nrules_has_lkp compares against it to tell a table from an entry, so a change here must
// reach both uses.
constexpr char kLkpMarker[] = "LKPTABLE";

// Adds UTF-8 mode to the given options, so offsets are in bytes while characters are matched
// whole. The caller owns the result and must release it with pcre_free. A pattern that does not
// compile gives null, and PCRE's own message is dropped.
pcre *Compile(const char *pattern, int options) {
    const char *err = nullptr;
    int at = 0;
    return pcre_compile(pattern, options | PCRE_UTF8, &err, &at, nullptr);
}

// Does nothing when the set is null or has no logger, which is the normal state after
// MVTP_nrules_readxml, so callers need not test first.
void Log(const MVTP_nrules *s, int code, const char *msg, const char *detail) {
    if (s && s->logger) MVTP_logger_set_error(s->logger, code, msg, detail);
}

// Walks the parser's list, where names and values alternate and a null name ends it. The returned
// text still belongs to the parser, so the handlers copy what they keep. An absent attribute gives
// null, which differs from an empty value.
const char *Attr(const char **attrs, const char *name) {
    for (int i = 0; attrs && attrs[i]; i += 2)
        if (std::strcmp(attrs[i], name) == 0) return attrs[i + 1];
    return nullptr;
}

// ---- Component data: "key\0value\0"... "\0" per component, "\0" after the last ----------

// Data ends in its list terminator with every string closed.
bool SoundComponents(const char *data, int len) {
    // A rule half without components has length 0 and no terminator at all.
    if (len == 0) return true;
    if (!data || len < 2 || data[len - 1] != 0) return false;
    int pos = 0;
    while (pos < len && data[pos] != 0) {
        for (;;) {
            const void *z = std::memchr(data + pos, 0, static_cast<size_t>(len - pos));
            if (!z) return false;
            // Taken before pos moves on: an empty key is the component's end mark and has no value
            // after it.
            bool empty = data[pos] == 0;
            pos = static_cast<int>(static_cast<const char *>(z) - data) + 1;
            if (empty) break;
            z = pos < len ? std::memchr(data + pos, 0, static_cast<size_t>(len - pos)) : nullptr;
            if (!z) return false;
            pos = static_cast<int>(static_cast<const char *>(z) - data) + 1;
        }
    }
    // The walk must stop exactly on the last byte; anything after the list terminator makes the
    // block unsound.
    return pos == len - 1;
}

// Appends one component's pairs to the block, starting on its list terminator.
void AppendComponent(char **data, int32_t *len, const char **attrs) {
    int need = 0;
    for (int i = 0; attrs && attrs[i]; i += 2) {
        // An empty value is stored as one space, so a zero byte straight after a value's
        // terminator still means the end of the component. The copying loop below must make the
        // same substitution or the measured size is wrong.
        const char *v = *attrs[i + 1] ? attrs[i + 1] : " ";
        need += static_cast<int>(std::strlen(attrs[i]) + std::strlen(v)) + 2;
    }
    // The new component overwrites the old list terminator; an empty block has none to overwrite.
    int start = *len > 0 ? *len - 1 : 0;
    int extra = start + need + 2 - *len;
    *data = _extend_dat(*data, *len, extra);
    *len += extra;
    char *p = *data + start;
    for (int i = 0; attrs && attrs[i]; i += 2) {
        const char *v = *attrs[i + 1] ? attrs[i + 1] : " ";
        size_t k = std::strlen(attrs[i]), n = std::strlen(v);
        std::memcpy(p, attrs[i], k + 1);
        p += k + 1;
        std::memcpy(p, v, n + 1);
        p += n + 1;
    }
    // The first zero ends this component and the second ends the list, which the next append will
    // write over.
    p[0] = p[1] = 0;
}

// Takes the three characters after the first one, so "t-02" hands over "-02". The caller must make
// sure that the value has at least four characters.
int SignedOffset(const char *v) { return MVTP_atoi(v + 1, 3); }

// A set built from XML starts with both bounds at 0, so the range always includes 0.
// MVTP_nrules_read_limit demands the same of a stored set: a minimum of at most 0 and a maximum of
// at least 0.
void Widen(MVTP_nrules *s, int off) {
    s->min_offset = std::min(s->min_offset, off);
    s->max_offset = std::max(s->max_offset, off);
}

// ---- XML handlers ----------------------------------------------------------------------

void ReadLookup(MVTP_nrules *s, const char *table, const char *text, int len) {
    int tlen = static_cast<int>(std::strlen(table));
    // The marker goes in before the entries, so a table whose body holds no usable entry still
    // counts as existing.
    MVTP_hashstrarray_add(s->lookups, table, tlen, kLkpMarker, -1);
    int pos = 0, ov[30];
    while (pos < len && pcre_exec(s->lkp_rgx, nullptr, text, len, pos, PCRE_NO_UTF8_CHECK, ov, 30) > 0) {
        // Group 2 of lkp_rgx is the key and group 3 the value, hence slots 4 and 5 here and 6 and
        // 7 further down. Group 1 is the optional u prefix.
        const char *key = text + ov[4];
        int klen = ov[5] - ov[4];
        std::string full = std::string(table) + "[" + std::string(key, static_cast<size_t>(klen)) + "]";
        // The stored key is table, colon and key. The limit leaves at most 254 characters for
        // table and key together, the same bound that MVTP_nrules_lkp applies, so whatever is
        // stored can also be looked up.
        if (klen <= 0 || tlen + klen + 2 > 256) {
            Log(s, kError, "LOOKUP: too long/empty key in lookup", full.c_str());
        } else {
            char buf[256];
            std::memcpy(buf, table, static_cast<size_t>(tlen));
            buf[tlen] = ':';
            std::memcpy(buf + tlen + 1, key, static_cast<size_t>(klen));
            // The first value of a repeated key stays; later ones are logged and dropped.
            if (MVTP_hashstrarray_lookup(s->lookups, buf, tlen + 1 + klen)) {
                Log(s, kError, "LOOKUP: Repeated key in lookup", full.c_str());
            } else {
                MVTP_hashstrarray_add(s->lookups, buf, tlen + 1 + klen, text + ov[6], ov[7] - ov[6]);
                // Counts entries across the tables. The markers are not counted.
                ++s->nlkp;
            }
        }
        // Stops if a match does not move forward, which would otherwise repeat the same search for
        // ever.
        if (ov[1] <= pos) break;
        pos = ov[1];
    }
}

// Compiles one named pattern and adds it under the next index. The ending "dotall" is an option
// and not part of the name: "nldotall" registers "nl" with PCRE_DOTALL, so it collides with a
// plain "nl". A name that is just "dotall" stays as it is.
void ReadPattern(MVTP_nrules *s, const char *name, const char *pattern) {
    int options = 0;
    std::string reg = name;
    size_t n = reg.size();
    if (n > 6 && reg.compare(n - 6, 6, "dotall") == 0) {
        reg.resize(n - 6);
        options = PCRE_DOTALL;
    }
    // Compiled before the name is registered, so a bad pattern leaves no name without a pattern
    // behind.
    pcre *re = Compile(pattern, options);
    if (!re) {
        std::printf("ERROR RGX(%s)\n", pattern);
        Log(s, kError, "REGEX: pattern does not compile", name);
        return;
    }
    // The dictionary counts from 1 and the pattern list from 0, and MVTP_nrules_getrgx relies on
    // entry k matching slot k - 1. Both must therefore grow together, and a duplicate must touch
    // neither; the first pattern of a name wins.
    if (MVTP_dict_lookup_word(s->rgx_names, reg.c_str(), static_cast<int>(reg.size())) > 0 ||
        !MVTP_dict_add_entry(s->rgx_names, reg.c_str(), static_cast<int>(reg.size()))) {
        std::printf("ERROR DUPLICATE RGX NAME(%s)\n", reg.c_str());
        pcre_free(re);
        return;
    }
    MVTP_voidparray_add(s->rgx, re);
    ++s->nrgx;
}

// Handles opening tags. The parser passes no context with later events, so what they need is
// parked in the set: the open rule, which half of it is being filled, and the name of the open
// regex or lookup element.
void OnStart(void *data, const char *name, const char **attrs) {
    auto *s = static_cast<MVTP_nrules *>(data);
    if (std::strcmp(name, "rule") == 0) {
        // A rule that was still open is dropped when the next one starts.
        MVTP_nrule_delete(s->current);
        s->current = MVTP_nrule_new();
        const char *n = Attr(attrs, "name"), *t = Attr(attrs, "type");
        s->current->name = MVTP_strndup(n ? n : "", n ? static_cast<int>(std::strlen(n)) : 0);
        s->current->type = MVTP_strndup(t ? t : "", t ? static_cast<int>(std::strlen(t)) : 0);
        // Counts the components of both halves together; OnEnd turns the largest count into
        // max_components.
        s->components = 0;
    } else if (std::strcmp(name, "match") == 0) {
        s->in_match = 1;
    } else if (std::strcmp(name, "replace") == 0) {
        s->in_match = 0;
    } else if (std::strcmp(name, "com") == 0) {
        ++s->components;
        for (int i = 0; attrs && attrs[i]; i += 2) {
            const char *v = attrs[i + 1];
            size_t vl = std::strlen(v);
            // Widens the set's token range for output offsets and for inputs such as "t-01" or
            // "T+02". An input that starts with another letter or has another length leaves the
            // range alone.
            if ((std::strcmp(attrs[i], "out") == 0 && vl > 3) ||
                (std::strcmp(attrs[i], "in") == 0 && vl == 4 && (v[0] == 't' || v[0] == 'T')))
                Widen(s, SignedOffset(v));
        }
        if (s->current) {
            if (s->in_match)
                AppendComponent(&s->current->match, &s->current->match_len, attrs);
            else
                AppendComponent(&s->current->replace, &s->current->replace_len, attrs);
        }
    } else if (std::strcmp(name, "ordering") == 0) {
        const char *n = Attr(attrs, "name"), *seq = Attr(attrs, "sequence");
        if (!n || !*n) return;
        // The sequence is split at white space, and a missing or empty one still yields a list, so
        // the name is defined with nothing in it.
        MVTP_array *groups = MVTP_strarray_split_ws(seq ? seq : "", seq ? static_cast<int>(std::strlen(seq)) : 0);
        if (!groups) groups = MVTP_strarray_new();
        int k = MVTP_dict_lookup_word(s->ordering_names, n, static_cast<int>(std::strlen(n)));
        // A later ordering of the same name replaces the earlier one in its slot, so the index
        // stays valid. Patterns and lookup tables do the opposite and keep the first.
        if (k > 0) {
            MVTP_strarray_delete(static_cast<MVTP_array *>(MVTP_voidparray_idx(s->orderings, k - 1)));
            MVTP_voidparray_replace(s->orderings, groups, k - 1);
        } else if (MVTP_dict_add_entry(s->ordering_names, n, static_cast<int>(std::strlen(n)))) {
            MVTP_voidparray_add(s->orderings, groups);
        } else {
            MVTP_strarray_delete(groups);
        }
    } else if (std::strcmp(name, "hrule") == 0) {
        const char *n = Attr(attrs, "name");
        if (!n || !*n) return;
        MVTP_array *params = MVTP_strarray_new();
        // The attributes other than the name become key and value pairs, which
        // MVTP_nrules_apply_component passes to the hrule function whose target has this name.
        for (int i = 0; attrs && attrs[i]; i += 2)
            if (std::strcmp(attrs[i], "name") != 0) MVTP_str2str_add(params, attrs[i], -1, attrs[i + 1], -1);
        int k = MVTP_dict_lookup_word(s->hrule_names, n, static_cast<int>(std::strlen(n)));
        if (k > 0) {
            MVTP_strarray_delete(static_cast<MVTP_array *>(MVTP_voidparray_idx(s->hrule_params, k - 1)));
            MVTP_voidparray_replace(s->hrule_params, params, k - 1);
        } else if (MVTP_dict_add_entry(s->hrule_names, n, static_cast<int>(std::strlen(n)))) {
            MVTP_voidparray_add(s->hrule_params, params);
        } else {
            MVTP_strarray_delete(params);
        }
    } else if (std::strcmp(name, "regex") == 0 || std::strcmp(name, "lookup") == 0) {
        const char *n = Attr(attrs, "name");
        // Cleared even without a name attribute, so that a nameless element cannot take over the
        // previous element's name. OnCdataEnd stores nothing under an empty name.
        MVTP_dystr_clear(s->element_name);
        if (n) MVTP_dystr_append(s->element_name, n, -1);
        s->in_lookup = name[0] == 'l';
    }
}

// Files the finished rule under the group named by its type, creating the group on first use.
// Groups thus stand in the order in which their types first appear, and rules within a group in
// document order.
void OnEnd(void *data, const char *name) {
    auto *s = static_cast<MVTP_nrules *>(data);
    if (std::strcmp(name, "rule") != 0 || !s->current) return;
    MVTP_nrule *r = s->current;
    // Ownership leaves current before anything else happens; from here the rule ends up either in
    // a group or deleted.
    s->current = nullptr;
    int len = static_cast<int>(std::strlen(r->type));
    int k = MVTP_dict_lookup_word(s->group_names, r->type, len);
    if (k <= 0 && len > 0 && MVTP_dict_add_entry(s->group_names, r->type, len)) {
        MVTP_voidparray_add(s->groups, MVTP_voidparray_new());
        // The new entry is the last one, so the dictionary's size is its index counted from 1.
        k = MVTP_dict_size(s->group_names);
    }
    // A rule with an empty type has no group to go to and is dropped, without counting towards
    // nrules or max_components.
    if (k <= 0) {
        MVTP_nrule_delete(r);
        return;
    }
    MVTP_voidparray_add(static_cast<MVTP_array *>(MVTP_voidparray_idx(s->groups, k - 1)), r);
    s->max_components = std::max(s->max_components, s->components);
    ++s->nrules;
    MVTP_dystr_clear(s->scratch);
    MVTP_nrule_print(r, s->scratch);
    Log(s, kInfo, "RULES", MVTP_dystr_cstr(s->scratch));
}

void OnChars(void *data, const char *text, int len) {
    auto *s = static_cast<MVTP_nrules *>(data);
    // Text outside CDATA sections is ignored. Inside one it is appended, as the parser may deliver
    // a section in several pieces.
    if (s->collecting) MVTP_dystr_append(s->cdata, text, len);
}

void OnCdataStart(void *data) {
    auto *s = static_cast<MVTP_nrules *>(data);
    MVTP_dystr_clear(s->cdata);
    s->collecting = 1;
}

// The section is complete here, so this is where tables and patterns are read. Their text
// therefore has to stand in a CDATA section.
void OnCdataEnd(void *data) {
    auto *s = static_cast<MVTP_nrules *>(data);
    const char *name = MVTP_dystr_cstr(s->element_name);
    const char *text = MVTP_dystr_cstr(s->cdata);
    if (s->in_lookup) {
        Log(s, kInfo, "LOOKUP", name);
        // Tested before ReadLookup, which would add to the existing table; the second table of a
        // name is reported and skipped whole.
        if (MVTP_nrules_has_lkp(s, name, -1))
            std::printf("ERROR DUPLICATE LKP NAME(%s)\n", name);
        else if (*name)
            ReadLookup(s, name, text, MVTP_dystr_sz(s->cdata));
    } else {
        Log(s, kInfo, "REGEX", name);
        if (*name) ReadPattern(s, name, text);
    }
    std::printf("%s\n", text);
    s->collecting = 0;
}

// Runs after the whole text is parsed, because a rule may name a pattern or table that is defined
// further down. A failure is logged and the rule stays in its group.
void CheckComponents(MVTP_nrules *s) {
    for (int g = 0; g < MVTP_voidparray_sz(s->groups); ++g) {
        auto *rules = static_cast<MVTP_array *>(MVTP_voidparray_idx(s->groups, g));
        for (int i = 0; i < MVTP_voidparray_sz(rules); ++i) {
            auto *r = static_cast<MVTP_nrule *>(MVTP_voidparray_idx(rules, i));
            for (int half = 0; half < 2; ++half) {
                const char *msg = half ? "Invalid normalisation replace component" : "Invalid normalisation match component";
                mvtp::WalkNruleComponents(half ? r->replace : r->match, half ? r->replace_len : r->match_len,
                               [&](int, const char *key, const char *val) {
                                   // Without an output list, MVTP_nrules_apply_component tests
                                   // that the target exists and runs nothing, so the missing
                                   // context and text do no harm.
                                   if (std::strcmp(key, "name") == 0 &&
                                       !MVTP_nrules_apply_component(s, nullptr, val, nullptr, nullptr, nullptr, nullptr))
                                       Log(s, kError, msg, val);
                               });
            }
        }
    }
}

// ---- Serialised form -------------------------------------------------------------------

int PatternSize(const pcre *re) {
    size_t n = 0;
    // PCRE_INFO_SIZE writes a size_t, so the variable must have that type.
    return re && pcre_fullinfo(re, nullptr, PCRE_INFO_SIZE, &n) == 0 ? static_cast<int>(n) : 0;
}

// A compiled pattern straight from a data file goes to the matcher as it is: its stored
// size must be the one PCRE finds in its own header, or it is refused.
pcre *LoadPattern(mvtp::Reader &in, FILE *file, int size, const char *name) {
    // Size 0 stands for a name without a pattern and is not a reading error, so the caller carries
    // on.
    if (size == 0) return nullptr;
    if (size < 0 || !in.Fits(size)) return nullptr;
    // Comes from PCRE's allocator because the set later releases its patterns with pcre_free.
    auto *re = static_cast<pcre *>(pcre_malloc(static_cast<size_t>(size)));
    if (!re) {
        in.Fail();
        return nullptr;
    }
    if (!in.Bytes(re, size)) {
        pcre_free(re);
        return nullptr;
    }
    size_t have = 0;
    int rc = pcre_fullinfo(re, nullptr, PCRE_INFO_SIZE, &have);
    // PCRE reports this code for a pattern compiled on a machine of the other byte order. It is
    // turned round in place and its size is then asked for again.
    if (rc == PCRE_ERROR_BADENDIANNESS && size >= 16 && pcre_pattern_to_host_byte_order(re, nullptr, nullptr) == 0)
        rc = pcre_fullinfo(re, nullptr, PCRE_INFO_SIZE, &have);
    int groups = -1;
    // A refused pattern gives null without marking the reader as failed. The load continues, the
    // slot stays empty, and MVTP_nrules_getrgx treats the name as unknown.
    if (rc != 0 || have != static_cast<size_t>(size) || pcre_fullinfo(re, nullptr, PCRE_INFO_CAPTURECOUNT, &groups) != 0 ||
        groups < 0) {
        std::printf("ERROR RGX(%s)\n", name);
        pcre_free(re);
        return nullptr;
    }
    (void)file;
    return re;
}

bool ReadStrarrays(mvtp::Reader &in, FILE *file, int swap, int n, MVTP_array *out) {
    for (int i = 0; i < n; ++i) {
        MVTP_array *a = nullptr;
        // This call reads from the file directly, so the number of bytes it took has to be
        // reported to the reader, which otherwise would misjudge what is left. ReadDict and the
        // string reads in ReadRule do the same.
        int got = MVTP_strarray_read(file, &a, swap);
        if (!a) return in.Fail();
        in.Consumed(got);
        // Added before the check, so that the list owns the array and a failed load frees it with
        // the rest.
        MVTP_voidparray_add(out, a);
        if (!in.ok()) return false;
    }
    return true;
}

// Fills a field of the set itself, so a dictionary read before a later failure is freed by
// MVTP_nrules_delete.
bool ReadDict(mvtp::Reader &in, FILE *file, int swap, MVTP_dict **out) {
    int got = MVTP_dict_read(file, out, swap, nullptr);
    if (!*out) return in.Fail();
    in.Consumed(got);
    return in.ok();
}

// Reads the fields in the order MVTP_nrule_write puts them: name, type, match, replace. A failure
// at any of them frees the partly filled rule and marks the reader as failed.
MVTP_nrule *ReadRule(mvtp::Reader &in, FILE *file) {
    char buf[256];
    int len = 0;
    MVTP_nrule *r = MVTP_nrule_new();
    auto str = [&](char **dst) {
        if (!in.Fits(1) || MVTP_char255_read(file, buf, &len) < 1) return in.Fail();
        // A stored string is one length byte and its text, hence one more than the length.
        in.Consumed(1 + len);
        *dst = MVTP_strndup(buf, len);
        return in.ok();
    };
    auto data = [&](char **dst, int32_t *n) {
        *n = in.Int();
        // The length is checked against what remains before memory is asked for, so a false length
        // cannot cause a large allocation.
        if (!in.ok() || *n < 0 || !in.Fits(*n)) return in.Fail();
        *dst = static_cast<char *>(MVTP_malloc(static_cast<size_t>(*n) + 1));
        // A half is accepted only if its terminators are sound, since the component walks depend
        // on them.
        return *dst && in.Bytes(*dst, *n) && SoundComponents(*dst, *n);
    };
    if (!str(&r->name) || !str(&r->type) || !data(&r->match, &r->match_len) || !data(&r->replace, &r->replace_len)) {
        MVTP_nrule_delete(r);
        in.Fail();
        return nullptr;
    }
    return r;
}

// Must add up exactly what WriteStrarrays writes, because the caller allocates by this sum.
int StrarraysSize(const MVTP_array *list) {
    int n = 0;
    for (int i = 0; i < MVTP_voidparray_sz(list); ++i)
        n += MVTP_strarray_write_sz(static_cast<const MVTP_array *>(MVTP_voidparray_idx(list, i)));
    return n;
}

char *WriteStrarrays(const MVTP_array *list, char *p, const void *swap) {
    // A null position, meaning that an earlier step failed, passes straight through, so the writer
    // can chain its calls and test once at the end.
    for (int i = 0; p && i < MVTP_voidparray_sz(list); ++i)
        p = MVTP_strarray_write(static_cast<const MVTP_array *>(MVTP_voidparray_idx(list, i)), p, swap);
    return p;
}

// Frees a list together with what it holds; del decides how an element goes. A null list is
// allowed, since a set that failed halfway through construction may lack some.
void DeleteList(MVTP_array *list, void (*del)(MVTP_array *)) {
    if (!list) return;
    for (int i = 0; i < MVTP_voidparray_sz(list); ++i) del(static_cast<MVTP_array *>(MVTP_voidparray_idx(list, i)));
    MVTP_voidparray_delete(list);
}

void DeleteStrarray(MVTP_array *a) { MVTP_strarray_delete(a); }
void DeleteRules(MVTP_array *a) {
    for (int i = 0; a && i < MVTP_voidparray_sz(a); ++i) MVTP_nrule_delete(static_cast<MVTP_nrule *>(MVTP_voidparray_idx(a, i)));
    MVTP_voidparray_delete(a);
}

// Returns the index counted from 1, or 0 without a dictionary or name. Callers test for a result
// above 0 and subtract 1 for the list slot. A negative length means that the name ends in a zero
// byte.
int Lookup(const MVTP_dict *d, const char *name, int len) {
    if (!d || !name) return 0;
    if (len < 0) len = static_cast<int>(std::strlen(name));
    return MVTP_dict_lookup_word(d, name, len);
}

// Adds text split at spaces (an empty text adds one empty word).
void AddWords(MVTP_array *out, const char *text, int len) {
    int start = 0;
    // Runs one step past the text, so that its end closes the last word like a space does. Two
    // spaces in a row give an empty word between them: "a  b" adds "a", "" and "b".
    for (int i = 0; i <= len; ++i) {
        if (i == len || text[i] == ' ') {
            MVTP_strarray_add(out, text + start, i - start);
            start = i + 1;
        }
    }
}

// Groups as read, each with the first tests of its rules.
struct FirstsOfGroup {
    const MVTP_array *group;
    int rules;
    int keys;
    std::vector<MVTP_nrule_first> firsts;
};

}  // namespace

struct MVTP_nrule_firsts {
    std::vector<FirstsOfGroup> groups;
};

namespace {

// Extracts the first match component as a test that can be shared between rules. The key becomes 0
// only if the component is a pattern or table test; MakeFirsts then replaces that 0 with a number.
// Other rules keep the starting value and have to be tried on their own.
MVTP_nrule_first FirstTest(const MVTP_nrule *r) {
    MVTP_nrule_first f{-1, 0, 0, 0, 0, nullptr, 0};
    const char *name = nullptr, *in = nullptr;
    int whole = mvtp::WalkNruleComponents(
        r->match, r->match_len,
        [&](int, const char *key, const char *val) {
            if (std::strcmp(key, "name") == 0) name = val;
            if (std::strcmp(key, "in") == 0) in = val;
        },
        1);
    // The interpreter reads a shorter name as no component at all.
    if (whole < 1 || !name || std::strlen(name) < 3 || name[1] != ':' || (name[0] != 'R' && name[0] != 'L')) return f;
    f.kind = name[0];
    // Points into the rule's own match block, so the result is valid as long as the rule is and
    // its block is not extended.
    f.target = name + 2;
    f.target_len = static_cast<int>(std::strlen(f.target));
    if (in) {
        size_t n = std::strlen(in);
        f.has_in = 1;
        // Same reading as in SignedOffset: "t-01" gives the offset from "-01". Shorter values mean
        // offset 0.
        f.offset = n >= 4 ? MVTP_atoi(in + 1, 3) : 0;
        f.raw = n > 0 && (in[0] == 'T' || in[0] == 't');
    }
    f.key = 0;
    return f;
}

// Two first tests are one when they test the same token's same text with the same pattern
// or table; the name is viewed where the rule holds it.
struct FirstKey {
    char kind;
    int has_in, offset, raw;
    std::string_view target;
    bool operator==(const FirstKey &o) const {
        return kind == o.kind && has_in == o.has_in && offset == o.offset && raw == o.raw && target == o.target;
    }
};

// Hashes the same five fields that equality compares, as the map requires. Adding 128 keeps the
// offset positive before the shift: -2 becomes 126. Two different keys with one hash cost time but
// are still told apart by the comparison.
struct FirstKeyHash {
    size_t operator()(const FirstKey &k) const {
        return std::hash<std::string_view>()(k.target) ^
               (static_cast<size_t>(k.kind) << 1 ^ static_cast<size_t>(k.has_in) << 9 ^
                static_cast<size_t>(k.offset + 128) << 10 ^ static_cast<size_t>(k.raw) << 20);
    }
};

// Made once the set is whole and never changed after, so readers on several threads
// share it.
void MakeFirsts(MVTP_nrules *s) {
    auto *all = new (std::nothrow) MVTP_nrule_firsts;
    // Without memory the set simply has no table, and MVTP_nrules_firsts answers null.
    if (!all) return;
    for (int g = 0; g < MVTP_voidparray_sz(s->groups); ++g) {
        auto *rules = static_cast<const MVTP_array *>(MVTP_voidparray_idx(s->groups, g));
        FirstsOfGroup one{rules, MVTP_voidparray_sz(rules), 0, {}};
        std::unordered_map<FirstKey, int, FirstKeyHash> keys;
        one.firsts.reserve(static_cast<size_t>(one.rules));
        for (int i = 0; i < one.rules; ++i) {
            MVTP_nrule_first f = FirstTest(static_cast<const MVTP_nrule *>(MVTP_voidparray_idx(rules, i)));
            if (f.key == 0) {
                FirstKey k{f.kind, f.has_in, f.offset, f.raw, std::string_view(f.target, static_cast<size_t>(f.target_len))};
                // The map's size is taken before the insertion, so new tests are numbered 0, 1, 2
                // and known ones return their old number. First tests R:num, L:abbr, R:num get the
                // keys 0, 1, 0, and the group has 2 keys. Numbering starts afresh in the next
                // group.
                f.key = keys.try_emplace(k, static_cast<int>(keys.size())).first->second;
            }
            // Added for unsuitable rules as well, or the entries would no longer line up with the
            // rules.
            one.firsts.push_back(f);
        }
        one.keys = static_cast<int>(keys.size());
        all->groups.push_back(std::move(one));
    }
    s->firsts = all;
}

}  // namespace

// Returns one entry per rule of the group and, if asked, the number of different keys. Null means
// that no table fits: none was made, the group belongs to another set, it is empty, or its size
// has changed. The entries belong to the set and go with it.
const MVTP_nrule_first *MVTP_nrules_firsts(const MVTP_nrules *s, const MVTP_array *group, int *keys) {
    if (!s || !s->firsts || !group) return nullptr;
    for (const FirstsOfGroup &g : s->firsts->groups)
        if (g.group == group && g.rules == MVTP_voidparray_sz(group) && g.rules > 0) {
            if (keys) *keys = g.keys;
            return g.firsts.data();
        }
    return nullptr;
}

// Moves the data to a new block with room for extra more bytes and one spare. The old block is
// always freed, so the caller must replace its pointer with the result and not use the old one
// again.
char *_extend_dat(char *data, int len, int extra) {
    auto *n = static_cast<char *>(MVTP_malloc(static_cast<size_t>(len + extra) + 1));
    if (n && data && len > 0) std::memcpy(n, data, static_cast<size_t>(len));
    MVTP_free(data);
    return n;
}

// Shared by both ways of making a set. With build set, the dictionaries and the lookup store are
// created empty for the XML handlers to fill; without it they stay unset, because the reader
// creates them from the file. The counts serve as first capacities and as starting values of nrgx
// and nlkp.
MVTP_nrules *MVTP_nrules_newcustom(int nrgx, int nlkp, int norderings, int ngroups, int nhrules, int max_components,
                                   int min_offset, int max_offset, int build) {
    // Fields that are not assigned below, such as nrules, current and firsts, are later read as
    // zero, so this depends on the allocation arriving zeroed. MVTP_nrule_new depends on it in the
    // same way.
    auto *s = static_cast<MVTP_nrules *>(MVTP_malloc(sizeof(MVTP_nrules)));
    if (!s) return nullptr;
    s->rule_rgx = Compile("(<rule\\b[^>]*?type\\s*=\\s*['\"]([^'\"]*)['\"][^>]*>.*?</rule>)", PCRE_DOTALL);
    // Matches one entry of a lookup body, with single or double quotes and an optional u prefix.
    // The value must be followed by a comma or a closing brace, so the last entry needs the brace.
    s->lkp_rgx = Compile("\\s*(u?)['\"](.*?)['\"]\\s*:\\s*u?['\"](.*?)['\"]\\s*[,}]\\s*", PCRE_DOTALL);
    s->comma_rgx = Compile("\\s*,\\s*", 0);
    // Raises a count of 0 to a capacity of 1; the lists grow from there as items are added.
    auto mk = [](int n) { return MVTP_voidparray_newcustom(std::max(n, 1), kGrowth, 1 << 30); };
    s->rgx = mk(nrgx);
    s->orderings = mk(norderings);
    s->groups = mk(ngroups);
    s->hrule_params = mk(nhrules);
    s->xml = MVTP_tpxml_new();
    s->cdata = MVTP_dystr_new("", 0);
    s->scratch = MVTP_dystr_new("", 0);
    s->element_name = MVTP_dystr_new("", 0);
    s->nrgx = nrgx;
    s->nlkp = nlkp;
    s->max_components = max_components;
    s->min_offset = min_offset;
    s->max_offset = max_offset;
    if (build) {
        s->rgx_names = MVTP_dict_new_empty(std::max(nrgx, 8));
        s->ordering_names = MVTP_dict_new_empty(std::max(norderings, 8));
        s->group_names = MVTP_dict_new_empty(std::max(ngroups, 8));
        s->hrule_names = MVTP_dict_new_empty(std::max(nhrules, 8));
        s->lookups = MVTP_hashstrarray_new(std::max(nlkp, 64));
    }
    // One test for all parts: MVTP_nrules_delete copes with a partly built set, so nothing has to
    // be unwound step by step.
    if (!s->rule_rgx || !s->lkp_rgx || !s->comma_rgx || !s->rgx || !s->orderings || !s->groups || !s->hrule_params ||
        !s->xml || !s->cdata || !s->scratch || !s->element_name ||
        (build && (!s->rgx_names || !s->ordering_names || !s->group_names || !s->hrule_names || !s->lookups))) {
        MVTP_nrules_delete(s);
        return nullptr;
    }
    // The handlers cast this pointer back to the set, so the parser must not outlive it; the set
    // owns and deletes it.
    MVTP_tpxml_set_userdata(s->xml, s);
    MVTP_tpxml_set_element_handler(s->xml, OnStart, OnEnd);
    MVTP_tpxml_set_character_data_handler(s->xml, OnChars);
    MVTP_tpxml_set_cdata_section_handler(s->xml, OnCdataStart, OnCdataEnd);
    return s;
}

MVTP_nrules *MVTP_nrules_new(void) { return MVTP_nrules_newcustom(0, 0, 0, 0, 0, 0, 0, 0, 1); }

void MVTP_nrules_delete(MVTP_nrules *s) {
    if (!s) return;
    if (s->rule_rgx) pcre_free(s->rule_rgx);
    if (s->lkp_rgx) pcre_free(s->lkp_rgx);
    if (s->comma_rgx) pcre_free(s->comma_rgx);
    for (int i = 0; s->rgx && i < MVTP_voidparray_sz(s->rgx); ++i)
        if (void *re = MVTP_voidparray_idx(s->rgx, i)) pcre_free(re);
    if (s->rgx) MVTP_voidparray_delete(s->rgx);
    MVTP_dict_delete(s->rgx_names);
    MVTP_hashstrarray_delete(s->lookups);
    MVTP_tpxml_delete(s->xml);
    MVTP_dystr_delete(s->cdata);
    MVTP_dystr_delete(s->scratch);
    MVTP_dystr_delete(s->element_name);
    MVTP_nrule_delete(s->current);
    DeleteList(s->orderings, DeleteStrarray);
    MVTP_dict_delete(s->ordering_names);
    DeleteList(s->groups, DeleteRules);
    MVTP_dict_delete(s->group_names);
    DeleteList(s->hrule_params, DeleteStrarray);
    MVTP_dict_delete(s->hrule_names);
    // Allocated with new in MakeFirsts, so it needs delete and not MVTP_free. Its pointers into
    // the rules already freed above are not followed here. The logger is not freed, as the set
    // only borrows it.
    delete s->firsts;
    MVTP_free(s);
}

MVTP_nrule *MVTP_nrule_new(void) { return static_cast<MVTP_nrule *>(MVTP_malloc(sizeof(MVTP_nrule))); }

void MVTP_nrule_delete(MVTP_nrule *r) {
    if (!r) return;
    MVTP_free(r->name);
    MVTP_free(r->type);
    MVTP_free(r->match);
    MVTP_free(r->replace);
    MVTP_free(r);
}

// Builds a set from XML text in a fixed order: parse, drop an unfinished rule, check the
// components, then index the first tests. Null text gives an empty set. The caller keeps ownership
// of the logger and must keep it alive, or clear the field, while the set uses it.
MVTP_nrules *MVTP_deserialise_nrules(MVTP_logger *logger, const char *xml) {
    MVTP_nrules *s = MVTP_nrules_new();
    if (!s) return nullptr;
    s->logger = logger;
    if (xml) MVTP_tpxml_parse(s->xml, xml, static_cast<int>(std::strlen(xml)), 1);
    MVTP_nrule_delete(s->current);  // a rule left open at the end of the text
    s->current = nullptr;
    std::printf("no rgx %d\n", s->nrgx);
    std::printf("no lkp %d\n", s->nlkp);
    std::printf("no rules %d\n", s->nrules);
    CheckComponents(s);
    // Comes last because the table records group sizes and points into the rules; adding a rule
    // afterwards would make MVTP_nrules_firsts answer null for its group.
    MakeFirsts(s);
    return s;
}

MVTP_nrules *MVTP_nrules_readxml(const char *path) {
    MVTP_logger *l = MVTP_logger_new("NRULES", 6, nullptr);
    FILE *f = path ? std::fopen(path, "r") : nullptr;
    if (!f) {
        MVTP_logger_set_error(l, kMissingFile, "xml input does not exist", path ? path : "");
        MVTP_logger_delete(l);
        return nullptr;
    }
    long size = MVTP_filesize(f);
    std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    size_t got = size > 0 ? std::fread(text.data(), 1, text.size(), f) : 0;
    std::fclose(f);
    // Cut to what was really read, so no padding zeros remain. An empty or unreadable file is
    // handed on as empty text.
    text.resize(got);
    MVTP_nrules *s = MVTP_deserialise_nrules(l, text.c_str());
    // The logger served the reading only; the set outlives it.
    if (s) s->logger = nullptr;
    MVTP_logger_delete(l);
    return s;
}

// Reads what MVTP_tpobj_nrules_write produces, in the same order: header, patterns, lookups,
// orderings, groups, hrule parameters. What has been read so far hangs on the set, so a failure at
// any stage is handled by deleting the set once at the end. A negative limit means the rest of the
// file.
MVTP_nrules *MVTP_nrules_read_limit(FILE *file, int swap, long limit) {
    mvtp::Reader in(file, swap);
    // Counting the surplus as already used lowers what is left to the limit: with 1000 bytes left
    // and a limit of 300, 700 are written off.
    if (limit >= 0 && limit < in.left()) in.Consumed(in.left() - limit);  // cap what may be read
    int64_t cap_base = in.left();
    (void)cap_base;
    // Number of patterns, lookup entries, orderings, groups and hrules, then the largest component
    // count and the lowest and highest offset.
    int32_t h[8];
    for (int32_t &v : h) v = in.Int();
    if (!in.ok()) return nullptr;
    for (int i = 0; i < 5; ++i)
        if (h[i] < 0 || h[i] > (1 << 24)) return nullptr;
    // The counts come from the file, so the first capacities are cut to 4096 and the lists grow
    // with what is really there. The full pattern and lookup counts are put back just below.
    MVTP_nrules *s = MVTP_nrules_newcustom(std::min(h[0], 4096), std::min(h[1], 4096), std::min(h[2], 4096),
                                           std::min(h[3], 4096), std::min(h[4], 4096), h[5], h[6], h[7], 0);
    if (!s) return nullptr;
    s->nrgx = h[0];
    s->nlkp = h[1];
    // Callers size their buffers by these three values, so they are held to 0 to 4096, -99 to 0
    // and 0 to 99 before anything else is read.
    bool ok = h[5] >= 0 && h[5] <= 4096 && h[6] <= 0 && h[6] >= -99 && h[7] >= 0 && h[7] <= 99 &&
              ReadDict(in, file, swap, &s->rgx_names);
    for (int i = 0; ok && i < MVTP_dict_size(s->rgx_names); ++i) {
        int32_t size = in.Int();
        ok = in.ok();
        pcre *re = ok ? LoadPattern(in, file, size, MVTP_dict_lookup_index(s->rgx_names, i + 1)) : nullptr;
        ok = ok && in.ok();
        // Added even when null: slot i must stay the pattern of name i + 1.
        MVTP_voidparray_add(s->rgx, re);
    }
    if (ok) {
        int got = MVTP_hashstrarray_read(file, &s->lookups, swap);
        ok = s->lookups != nullptr;
        if (ok) in.Consumed(got);
        ok = ok && in.ok();
    }
    // The header count must agree with the dictionary, since an index found in the dictionary is
    // used on the list.
    ok = ok && ReadDict(in, file, swap, &s->ordering_names) && MVTP_dict_size(s->ordering_names) == h[2] &&
         ReadStrarrays(in, file, swap, h[2], s->orderings);
    ok = ok && ReadDict(in, file, swap, &s->group_names) && MVTP_dict_size(s->group_names) == h[3];
    for (int g = 0; ok && g < h[3]; ++g) {
        int32_t n = in.Int();
        // Each rule takes at least ten bytes.
        ok = in.ok() && n >= 0 && in.Fits(static_cast<int64_t>(n) * 10);
        MVTP_array *rules = ok ? MVTP_voidparray_newcustom(std::max(n, 1), kGrowth, 1 << 30) : nullptr;
        // The group joins the set before its rules are read, so rules read before a failure are
        // freed with it.
        if (rules) MVTP_voidparray_add(s->groups, rules);
        for (int i = 0; ok && rules && i < n; ++i) {
            MVTP_nrule *r = ReadRule(in, file);
            ok = r != nullptr;
            if (r) MVTP_voidparray_add(rules, r);
        }
        ok = ok && rules;
    }
    ok = ok && ReadDict(in, file, swap, &s->hrule_names) && MVTP_dict_size(s->hrule_names) == h[4] &&
         ReadStrarrays(in, file, swap, h[4], s->hrule_params);
    ok = ok && MVTP_dict_size(s->rgx_names) == MVTP_voidparray_sz(s->rgx);
    if (!ok) {
        MVTP_nrules_delete(s);
        return nullptr;
    }
    MakeFirsts(s);
    return s;
}

MVTP_nrules *MVTP_nrules_read(FILE *file, int swap) { return MVTP_nrules_read_limit(file, swap, -1); }

MVTP_nrules *MVTPPy_nrules_load(const char *path) {
    FILE *f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return nullptr;
    MVTP_nrules *s = MVTP_nrules_read(f, 0);
    std::fclose(f);
    return s;
}

// Must equal what MVTP_nrule_write writes. The 8 covers the two 4-byte lengths; with a length byte
// for each string, an empty rule comes to 10 bytes, the minimum that MVTP_nrules_read_limit counts
// on.
int MVTP_nrule_write_sz(const MVTP_nrule *r) {
    if (!r) return 0;
    return MVTP_char255_write_sz(r->name, -1) + MVTP_char255_write_sz(r->type, -1) + 8 + r->match_len + r->replace_len;
}

// Returns the position after the rule, from which the caller goes on. The destination must have
// the room that MVTP_nrule_write_sz reports. A null rule gives null, which ends the whole write.
char *MVTP_nrule_write(const MVTP_nrule *r, char *p, const void *swap) {
    if (!r || !p) return nullptr;
    p = MVTP_char255_write(r->name ? r->name : "", -1, p);
    p = MVTP_char255_write(r->type ? r->type : "", -1, p);
    p = MVTP_int_write(&r->match_len, p, 1, swap);
    if (r->match_len) std::memcpy(p, r->match, static_cast<size_t>(r->match_len));
    p += r->match_len;
    p = MVTP_int_write(&r->replace_len, p, 1, swap);
    if (r->replace_len) std::memcpy(p, r->replace, static_cast<size_t>(r->replace_len));
    return p + r->replace_len;
}

// Works in two passes. Without a destination it returns the size needed; with one it writes and
// returns 1 for success or 0 for failure. The set must not change in between, and the two branches
// must cover the same parts, or the buffer is too small.
int MVTP_tpobj_nrules_write(void *obj, char *dst, const void *swap) {
    auto *s = static_cast<MVTP_nrules *>(obj);
    if (!s || !s->rgx_names || !s->lookups || !s->ordering_names || !s->group_names || !s->hrule_names) return 0;
    if (!dst) {
        // 32 is the header of eight 4-byte integers.
        int n = 32 + MVTP_dict_write_sz(s->rgx_names) + MVTP_hashstrarray_write_sz(s->lookups) +
                MVTP_dict_write_sz(s->ordering_names) + StrarraysSize(s->orderings) +
                MVTP_dict_write_sz(s->group_names) + MVTP_dict_write_sz(s->hrule_names) + StrarraysSize(s->hrule_params);
        for (int i = 0; i < MVTP_voidparray_sz(s->rgx); ++i)
            n += 4 + PatternSize(static_cast<const pcre *>(MVTP_voidparray_idx(s->rgx, i)));
        for (int g = 0; g < MVTP_voidparray_sz(s->groups); ++g) {
            auto *rules = static_cast<const MVTP_array *>(MVTP_voidparray_idx(s->groups, g));
            n += 4;
            for (int i = 0; i < MVTP_voidparray_sz(rules); ++i)
                n += MVTP_nrule_write_sz(static_cast<const MVTP_nrule *>(MVTP_voidparray_idx(rules, i)));
        }
        return n;
    }
    int32_t h[8] = {s->nrgx,
                    s->nlkp,
                    MVTP_dict_size(s->ordering_names),
                    MVTP_dict_size(s->group_names),
                    MVTP_dict_size(s->hrule_names),
                    s->max_components,
                    s->min_offset,
                    s->max_offset};
    char *p = MVTP_int_write(h, dst, 8, swap);
    p = MVTP_dict_write(s->rgx_names, p, swap);
    for (int i = 0; p && i < MVTP_voidparray_sz(s->rgx); ++i) {
        auto *re = static_cast<const pcre *>(MVTP_voidparray_idx(s->rgx, i));
        int32_t n = PatternSize(re);
        // The size goes before the pattern even when it is 0, because the reader expects one size
        // per name. The pattern itself is copied as it is, without regard to swap.
        p = MVTP_int_write(&n, p, 1, swap);
        if (n) std::memcpy(p, re, static_cast<size_t>(n));
        p += n;
    }
    if (p) p = MVTP_hashstrarray_write(s->lookups, p, swap);
    if (p) p = MVTP_dict_write(s->ordering_names, p, swap);
    p = WriteStrarrays(s->orderings, p, swap);
    if (p) p = MVTP_dict_write(s->group_names, p, swap);
    for (int g = 0; p && g < MVTP_voidparray_sz(s->groups); ++g) {
        auto *rules = static_cast<const MVTP_array *>(MVTP_voidparray_idx(s->groups, g));
        int32_t n = MVTP_voidparray_sz(rules);
        p = MVTP_int_write(&n, p, 1, swap);
        for (int i = 0; p && i < n; ++i) p = MVTP_nrule_write(static_cast<const MVTP_nrule *>(MVTP_voidparray_idx(rules, i)), p, swap);
    }
    if (p) p = MVTP_dict_write(s->hrule_names, p, swap);
    p = WriteStrarrays(s->hrule_params, p, swap);
    return p ? 1 : 0;
}

// Without a buffer it returns the size to allocate. With one it returns 0, or -1 if the buffer is
// too small or the set is incomplete.
int MVTPPy_nrules_write(MVTP_nrules *s, MVTP_fixedbuf *out) {
    int n = MVTP_tpobj_nrules_write(s, nullptr, nullptr);
    if (!out) return n;
    if (!out->buf || out->size < n) return -1;
    return MVTP_tpobj_nrules_write(s, out->buf, nullptr) ? 0 : -1;
}

// Null covers both an unknown name and a name whose stored pattern was absent or refused. The
// pattern stays the property of the set.
pcre *MVTP_nrules_getrgx(const MVTP_nrules *s, const char *name, int len) {
    int k = s ? Lookup(s->rgx_names, name, len) : 0;
    return k > 0 && k <= MVTP_voidparray_sz(s->rgx) ? static_cast<pcre *>(MVTP_voidparray_idx(s->rgx, k - 1)) : nullptr;
}

// Searches from start, but with the whole text as subject, so the offsets count from the beginning
// of the text and lookbehind can see what lies before start. Returns the highest matched group
// number plus one, or 0 for no match and for unusable input. A non-null offsets must have room for
// 30 integers.
int MVTP_nrules_rgx_from(const MVTP_nrules *s, const char *name, int nlen, const char *text, int tlen, int start,
                         int *offsets) {
    pcre *re = MVTP_nrules_getrgx(s, name, nlen);
    if (!re || !text) return 0;
    if (tlen < 0) tlen = static_cast<int>(std::strlen(text));
    if (start < 0 || start > tlen) return 0;
    // The matcher runs without its own UTF-8 check, which a damaged text would turn into
    // reads past the text: every text is checked here once.
    int skip = 0;
    if (MVTP_check_utf8(text, tlen, &skip) != -1) return 0;
    // PCRE uses the last third of the vector as work space, so 30 slots hold ten pairs: the whole
    // match and nine groups.
    int ov[30];
    int rc = pcre_exec(re, nullptr, text, tlen, start, PCRE_NO_UTF8_CHECK, ov, 30);
    if (rc <= 0) return 0;  // 0: more groups than the vector holds, counted as no match
    if (offsets) std::memcpy(offsets, ov, sizeof ov);
    return rc;
}

int MVTP_nrules_rgx(const MVTP_nrules *s, const char *name, int nlen, const char *text, int tlen, int *offsets) {
    return MVTP_nrules_rgx_from(s, name, nlen, text, tlen, 0, offsets);
}

// Returns the value of a key, or failing that the table's value for a single space, which acts as
// its default. With table abbr, an unknown key "Xy" misses "abbr:Xy" and then tries "abbr: ". The
// result is never null; an empty string means that nothing was found.
const char *MVTP_nrules_lkp(const MVTP_nrules *s, const char *table, int tlen, const char *key, int klen) {
    if (!s || !s->lookups || !table || !key) return MVTP_EMPTY_STRING;
    if (tlen < 0) tlen = static_cast<int>(std::strlen(table));
    if (klen < 0) klen = static_cast<int>(std::strlen(key));
    // Leaves room in the buffer for the colon, and for the space of the default key when the key
    // is empty.
    if (tlen + klen >= 255) return MVTP_EMPTY_STRING;
    char buf[256];
    std::memcpy(buf, table, static_cast<size_t>(tlen));
    buf[tlen] = ':';
    std::memcpy(buf + tlen + 1, key, static_cast<size_t>(klen));
    const char *v = klen > 0 ? MVTP_hashstrarray_lookup(s->lookups, buf, tlen + 1 + klen) : nullptr;
    if (!v) {
        buf[tlen + 1] = ' ';
        v = MVTP_hashstrarray_lookup(s->lookups, buf, tlen + 2);
    }
    return v ? v : MVTP_EMPTY_STRING;
}

int MVTP_nrules_has_lkp(const MVTP_nrules *s, const char *table, int tlen) {
    if (!s || !s->lookups || !table) return 0;
    if (tlen < 0) tlen = static_cast<int>(std::strlen(table));
    const char *v = tlen > 0 ? MVTP_hashstrarray_lookup(s->lookups, table, tlen) : nullptr;
    // Comparing with the marker matters because tables and entries share one store: "abbr:Dr" is
    // found there too, but it is not a table.
    return v && std::strcmp(v, kLkpMarker) == 0;
}

// Widens the caller's values and never narrows them, so one set of variables can be passed over
// several rule sets. With components at 5 and a set that needs 8 it becomes 8; at 10 it stays 10.
// The caller must initialise them first.
int MVTP_nrules_update_buffersz(const MVTP_nrules *s, int *components, int *minimum, int *maximum) {
    if (!s) return 0;
    if (components) *components = std::max(*components, s->max_components);
    if (minimum) *minimum = std::min(*minimum, s->min_offset);
    if (maximum) *maximum = std::max(*maximum, s->max_offset);
    return 1;
}

const MVTP_array *MVTP_nrules_ordering(const MVTP_nrules *s, const char *name) {
    int k = s ? Lookup(s->ordering_names, name, -1) : 0;
    return k > 0 && k <= MVTP_voidparray_sz(s->orderings)
               ? static_cast<const MVTP_array *>(MVTP_voidparray_idx(s->orderings, k - 1))
               : nullptr;
}

// The pointer returned here is the one MVTP_nrules_firsts expects, since it finds its table by
// comparing addresses.
const MVTP_array *MVTP_nrules_group(const MVTP_nrules *s, const char *name, int len) {
    int k = s ? Lookup(s->group_names, name, len) : 0;
    return k > 0 && k <= MVTP_voidparray_sz(s->groups) ? static_cast<const MVTP_array *>(MVTP_voidparray_idx(s->groups, k - 1))
                                                        : nullptr;
}

const MVTP_array *MVTP_nrules_hrule_params(const MVTP_nrules *s, const char *name, int len) {
    int k = s ? Lookup(s->hrule_names, name, len) : 0;
    return k > 0 && k <= MVTP_voidparray_sz(s->hrule_params)
               ? static_cast<const MVTP_array *>(MVTP_voidparray_idx(s->hrule_params, k - 1))
               : nullptr;
}

// Runs one component, named by a letter, a separator and a target, as in R:num. R matches a
// pattern, L looks the text up, H calls a built-in function; the strings found are added to out.
// Without out it reports whether the target exists, as CheckComponents needs. 0 means failure or
// no match.
int MVTP_nrules_apply_component(MVTP_nrules *s, MVTP_hrule_ctx *ctx, const char *name, int *offsets, MVTP_array *out,
                                const MVTP_array *attrs, const char *text) {
    if (!s || !name) return 0;
    int len = static_cast<int>(std::strlen(name));
    if (len < 3) return 0;
    const char *target = name + 2;
    int tlen = len - 2;
    if (!text) text = "";
    switch (name[0]) {
    case 'R': {
        if (!MVTP_nrules_getrgx(s, target, tlen)) return 0;
        if (!out) return 1;
        int ov[30];
        int rc = MVTP_nrules_rgx(s, target, tlen, text, -1, ov);
        if (rc <= 0) return 0;
        // A result of 1 means that no group took part, so the whole match is the output. Otherwise
        // only the groups are added: a result of 3 adds groups 1 and 2.
        if (rc == 1) {
            MVTP_strarray_add(out, text + ov[0], ov[1] - ov[0]);
        } else {
            for (int g = 1; g < rc; ++g) {
                // PCRE marks a group that took no part with -1. An empty string takes its place,
                // so later groups keep their positions. Unset groups after the last matched one
                // are not in the count and add nothing.
                if (ov[2 * g] < 0)
                    MVTP_strarray_add(out, "", 0);
                else
                    MVTP_strarray_add(out, text + ov[2 * g], ov[2 * g + 1] - ov[2 * g]);
            }
        }
        if (offsets) std::memcpy(offsets, ov, sizeof ov);
        return rc;
    }
    case 'L': {
        if (!MVTP_nrules_has_lkp(s, target, tlen)) return 0;
        if (!out) return 1;
        const char *v = MVTP_nrules_lkp(s, target, tlen, text, -1);
        // An empty value counts as not found. One empty string is still added, so the output has
        // an item for this component although 0 is returned.
        if (!*v) {
            MVTP_strarray_add(out, "", 0);
            return 0;
        }
        AddWords(out, v, static_cast<int>(std::strlen(v)));
        return 1;
    }
    case 'H': {
        int h = 0;
        // The target may be the beginning of a built-in name, and the first name in the list that
        // starts with it is taken, so the order of the list matters. An empty name ends the list.
        for (; *MVTP_HRULE_NAMES[h]; ++h)
            if (std::strlen(MVTP_HRULE_NAMES[h]) >= static_cast<size_t>(tlen) &&
                std::strncmp(MVTP_HRULE_NAMES[h], target, static_cast<size_t>(tlen)) == 0)
                break;
        if (!*MVTP_HRULE_NAMES[h]) return 0;
        if (!out) return 1;
        // Stands in when the caller gives no context; it lives for this call only, so the function
        // must not keep a pointer to it.
        MVTP_hrule_ctx local{s, s->logger, -1};
        if (!ctx) ctx = &local;
        return MVTP_HRULES[h](ctx, text, out, attrs, MVTP_nrules_hrule_params(s, target, tlen));
    }
    default:
        // Other letters are accepted and add nothing to the output.
        return 1;
    }
}

// Appends the rule as XML to out, which is not cleared first. OnEnd uses the text for its log
// entry.
int MVTP_nrule_print(const MVTP_nrule *r, MVTP_dystr *out) {
    if (!r || !out) return 0;
    MVTP_dystr_append4(out, "<rule name='", -1, r->name ? r->name : "", -1, "' type='", -1, r->type ? r->type : "", -1);
    MVTP_dystr_append(out, "'>", -1);
    for (int half = 0; half < 2; ++half) {
        MVTP_dystr_append(out, half ? "<replace>" : "<match>", -1);
        // Index of the component whose tag is open, or -1 for none. The walk reports single pairs,
        // so a change of index is the sign to close one tag and open the next; the last one is
        // closed after the walk.
        int open = -1;
        mvtp::WalkNruleComponents(half ? r->replace : r->match, half ? r->replace_len : r->match_len,
                       [&](int c, const char *key, const char *val) {
                           if (c != open) {
                               if (open >= 0) MVTP_dystr_append(out, "/>", -1);
                               MVTP_dystr_append(out, "<com", -1);
                               open = c;
                           }
                           MVTP_dystr_append4(out, " ", 1, key, -1, "='", 2, val, -1);
                           MVTP_dystr_append(out, "'", 1);
                       });
        if (open >= 0) MVTP_dystr_append(out, "/>", -1);
        MVTP_dystr_append(out, half ? "</replace>" : "</match>", -1);
    }
    MVTP_dystr_append(out, "</rule>\n", -1);
    return 1;
}

int MVTP_nrules_print(const MVTP_nrules *s, MVTP_dystr *out) {
    if (!s || !out) return 0;
    for (int g = 0; g < MVTP_voidparray_sz(s->groups); ++g) {
        auto *rules = static_cast<const MVTP_array *>(MVTP_voidparray_idx(s->groups, g));
        for (int i = 0; i < MVTP_voidparray_sz(rules); ++i)
            MVTP_nrule_print(static_cast<const MVTP_nrule *>(MVTP_voidparray_idx(rules, i)), out);
    }
    return 1;
}

int MVTP_nrules_tpxml_regex(const MVTP_nrules *s, int) {
    static const char *const kNames[] = {"mvtp_xmlcommentstart", "mvtp_xmlcommentend", "mvtp_xmlcdatastart",
                                         "mvtp_xmlcdataend", "mvtp_xmlhead", "mvtp_xmldoctype", "mvtp_xmlempty",
                                         "mvtp_xmlclose", "mvtp_xmlopen", nullptr, nullptr,
                                         "mvtp_ws", "mvtp_text", "mvtp_xmlchar", nullptr, nullptr, nullptr};
    int filled = 0;
    for (const char *n : kNames)
        if (n && MVTP_nrules_getrgx(s, n, -1)) ++filled;
    return filled == 17 ? 1 : 0;
}

int MVTP_nrules_extract_strings(void) { return 0; }

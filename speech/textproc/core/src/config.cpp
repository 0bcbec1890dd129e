// Settings store filled by the XML reader's element callbacks; only the root's direct
// children carry settings, so a document's deeper structure cannot add keys.
#include <mvtp/config.h>
#include <mvtp/io.h>
#include <mvtp/strutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Only these two spellings are rewritten; "True" and other values pass through as the same
// pointer. Readers of switches, such as the logger's Flag, can therefore compare with "True"
// alone.
const char *NormalisedValue(const char *v) {
    return (std::strcmp(v, "TRUE") == 0 || std::strcmp(v, "true") == 0) ? "True" : v;
}

}  // namespace

MVTP_config *MVTP_config_new(const char *name, int len) {
    if (!name || len < 0) return nullptr;
    // Zeroed memory lets MVTP_config_delete clean up after a failure part way: it skips whichever
    // members are still null.
    auto *c = static_cast<MVTP_config *>(MVTP_calloc(1, sizeof(MVTP_config)));
    if (!c) return nullptr;
    c->key = MVTP_dystr_new("", 0);
    c->name = MVTP_strndup(name, len);
    c->store = MVTP_strarray_newcustom(128, 1, 256);
    c->stack = MVTP_dystrarray_newprealloc(128);
    c->starts = MVTP_intarray_new();
    c->reader = MVTP_tpxml_new();
    if (c->reader) {
        // The reader keeps this configuration's address for its callbacks, so the structure must
        // stay where it was allocated.
        MVTP_tpxml_set_userdata(c->reader, c);
        MVTP_tpxml_set_element_handler(c->reader, MVTP_config_start_element, MVTP_config_end_element);
    }
    if (!c->key || !c->name || !c->store || !c->stack || !c->starts || !c->reader) {
        MVTP_config_delete(c);
        return nullptr;
    }
    return c;
}

void MVTP_config_delete(MVTP_config *c) {
    if (!c) return;
    if (c->key) MVTP_dystr_delete(c->key);
    MVTP_free(c->name);
    if (c->store) MVTP_strarray_delete(c->store);
    if (c->stack) MVTP_dystrarray_delete(c->stack);
    if (c->starts) MVTP_intarray_delete(c->starts);
    MVTP_free(c->text);
    MVTP_tpxml_delete(c->reader);
    MVTP_free(c);
}

// The 1 says that a configuration was given, not that the text was well formed. Loading clears
// nothing, so elements of a second document continue the occurrence counts of the first.
int MVTP_config_load(MVTP_config *c, const char *text, int len) {
    if (!c) return 0;
    MVTP_tpxml_parse(c->reader, text, len, 1);
    return 1;
}

int MVTP_config_loads(MVTP_config *c, const char *const *texts) {
    if (!c || !texts) return 0;
    // Pieces are passed as not final, so a tag may begin in one and end in the next. A null
    // pointer ends the list just as an empty string does.
    for (; *texts && **texts; ++texts) MVTP_tpxml_parse(c->reader, *texts, static_cast<int>(std::strlen(*texts)), 0);
    // The empty final call lets the reader finish text it was still holding back.
    MVTP_tpxml_parse(c->reader, "", 0, 1);
    return 1;
}

int MVTP_config_load_prealloc(MVTP_config *c, const char *text, int len, MVTP_nrules *) {
    return MVTP_config_load(c, text, len);
}

int MVTP_config_loads_prealloc(MVTP_config *c, const char *const *texts, MVTP_nrules *) {
    return MVTP_config_loads(c, texts);
}

int MVTP_config_loadf(MVTP_config *c, const char *path) {
    if (!c || !path) return 0;
    FILE *f = std::fopen(path, "r");
    if (!f) return 0;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    // The upper bound keeps size + 1 and the later conversion to int within range. A stream that
    // cannot be positioned is refused here too.
    if (size < 0 || size > 0x7ffffff0 || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return 0;
    }
    char *text = static_cast<char *>(MVTP_malloc(static_cast<size_t>(size) + 1));
    // The count actually read is what gets parsed, since it can be smaller than size; the buffer
    // is not terminated.
    int got = text ? static_cast<int>(std::fread(text, 1, static_cast<size_t>(size), f)) : 0;
    std::fclose(f);
    if (!text) return 0;
    // The previous file's text is released only once a new buffer exists, so a failed load leaves
    // the configuration as it was.
    MVTP_free(c->text);
    c->text = text;
    return MVTP_config_load(c, text, got);
}

// The stack's entries are reached through their recorded starts (an entry is its length
// byte, then the name): counting and indexing the packed array walk it from its front, which
// made every tag cost the depth of the document.
void MVTP_config_start_element(void *data, const char *name, const char **attrs) {
    auto *c = static_cast<MVTP_config *>(data);
    // Taken before the push, this is the offset at which the new entry will begin;
    // MVTP_config_end_element later cuts the stack back to it.
    int start = c->stack->count;
    if (!MVTP_dystrarray_add(c->stack, name, -1)) return;
    MVTP_intarray_add(c->starts, start);
    int depth = MVTP_intarray_sz(c->starts);
    // The element just pushed is last in starts, so depth - 2 is its parent, and + 1 steps over
    // the length byte. The comparison uses the parent's name alone, and the root element itself
    // has no parent to compare.
    if (depth < 2 || std::strcmp(c->stack->data + MVTP_intarray_idx(c->starts, depth - 2) + 1, c->name) != 0) return;

    MVTP_dystr_replace(c->key, name, -1);
    MVTP_dystr_append(c->key, "|", 1);
    const char *counter = MVTP_str2str_lookup(c->store, MVTP_dystr_cstr(c->key), MVTP_dystr_sz(c->key));
    int k = 0;
    if (counter) {
        // The counter holds the index of the latest occurrence, not their number: "0" after the
        // first log element, "1" after the second. A third one gets k = 2.
        k = std::atoi(counter) + 1;
        char num[16];
        int n = std::snprintf(num, sizeof num, "%d", k);
        MVTP_str2str_replace_val(c->store, MVTP_dystr_cstr(c->key), MVTP_dystr_sz(c->key), num, n);
    } else {
        MVTP_str2str_add(c->store, MVTP_dystr_cstr(c->key), MVTP_dystr_sz(c->key), "0", 1);
    }
    for (int i = 0; attrs && attrs[i] && attrs[i + 1]; i += 2) {
        // The key buffer is shared and still holds the previous key, so it is rebuilt for each
        // attribute. The first log gives "log|loglevel", the third "log2|loglevel"; index 0 is
        // never written out.
        MVTP_dystr_replace(c->key, name, -1);
        if (k > 0) MVTP_dystr_appendint(c->key, k);
        MVTP_dystr_append2(c->key, "|", 1, attrs[i], -1);
        const char *v = NormalisedValue(attrs[i + 1]);
        MVTP_str2str_add(c->store, MVTP_dystr_cstr(c->key), MVTP_dystr_sz(c->key), v, -1);
    }
}

// The closing name is ignored and the innermost open element is taken off, whatever it was called.
// A close with nothing open does nothing.
void MVTP_config_end_element(void *data, const char *) {
    auto *c = static_cast<MVTP_config *>(data);
    int depth = MVTP_intarray_sz(c->starts);
    if (depth == 0) return;
    int start = MVTP_intarray_idx(c->starts, depth - 1);
    MVTP_array_delete_range(c->stack, start, c->stack->count - start);
    MVTP_intarray_remove_item(c->starts, depth - 1);
}

// The two length arguments are not used in the lookups, so element and attribute must be
// terminated strings.
const char *MVTP_config_lookup(MVTP_config *c, const char *element, int, const char *attribute) {
    return MVTP_config_lookup_idx(c, element, -1, attribute, -1, 0);
}

const char *MVTP_config_lookup_idx(MVTP_config *c, const char *element, int, const char *attribute, int,
                                   int index) {
    if (!c || !element || !attribute) return nullptr;
    // Even a lookup writes to the configuration, through the shared key buffer, so two threads
    // must not query the same one at once. The key has to be formed exactly as in
    // MVTP_config_start_element.
    MVTP_dystr_replace(c->key, element, -1);
    if (index > 0) MVTP_dystr_appendint(c->key, index);
    MVTP_dystr_append2(c->key, "|", 1, attribute, -1);
    return MVTP_str2str_lookup(c->store, MVTP_dystr_cstr(c->key), MVTP_dystr_sz(c->key));
}

int MVTP_config_lookup_n(MVTP_config *c, const char *element, int) {
    if (!c || !element) return 0;
    MVTP_dystr_replace(c->key, element, -1);
    MVTP_dystr_append(c->key, "|", 1);
    const char *counter = MVTP_str2str_lookup(c->store, MVTP_dystr_cstr(c->key), MVTP_dystr_sz(c->key));
    // Turns the stored last index into a count: "1" means two occurrences, and no counter means
    // none.
    return counter ? std::atoi(counter) + 1 : 0;
}

// Hands out the store itself, which still belongs to the configuration and must not be freed by
// the caller.
MVTP_array *MVTP_config_dict(MVTP_config *c) { return c ? c->store : nullptr; }

// On success the settings own both configurations; when null is returned they remain the caller's.
MVTP_configsettings *MVTP_configsettings_new(MVTP_config *def, MVTP_config *user) {
    auto *s = static_cast<MVTP_configsettings *>(MVTP_calloc(1, sizeof(MVTP_configsettings)));
    if (!s) return nullptr;
    s->def = def;
    s->user = user;
    return s;
}

MVTP_configsettings *MVTP_configsettings_load(const char *root, const char *const *defaults, const char *path,
                                              int *missing) {
    if (missing) *missing = 0;
    int len = root ? static_cast<int>(std::strlen(root)) : 0;
    MVTP_config *def = MVTP_config_new(root, len);
    // A null root ends here, because MVTP_config_new refuses a null name.
    if (!def) return nullptr;
    MVTP_config_loads(def, defaults);
    MVTP_config *user = nullptr;
    if (path) {
        user = MVTP_config_new(root, len);
        if (user && !MVTP_config_loadf(user, path)) {
            // A file that cannot be loaded is dropped, not fatal: the result then has no user part
            // and the defaults answer.
            MVTP_config_delete(user);
            user = nullptr;
            if (missing) *missing = 1;
        }
    }
    MVTP_configsettings *s = MVTP_configsettings_new(def, user);
    if (!s) {
        MVTP_config_delete(def);
        MVTP_config_delete(user);
    }
    return s;
}

void MVTP_configsettings_delete(MVTP_configsettings *s) {
    if (!s) return;
    MVTP_config_delete(s->def);
    MVTP_config_delete(s->user);
    MVTP_free(s);
}

const char *MVTP_configsettings_lookup(MVTP_configsettings *s, const char *element, int len,
                                       const char *attribute, int alen) {
    if (!s) return nullptr;
    // The choice is made for each attribute separately and for the first occurrence only. A user
    // file that sets just loglevel leaves the other log attributes to the defaults.
    const char *v = s->user ? MVTP_config_lookup_idx(s->user, element, len, attribute, alen, 0) : nullptr;
    return v ? v : MVTP_config_lookup_idx(s->def, element, len, attribute, alen, 0);
}

// Abbreviation dictionaries and their manager.
#include <mvtp/abbrev.h>

#include <mvtp/strutil.h>

#include "../../base/src/reader.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Longest piece of a custom dictionary line that is parsed, in bytes; the read buffer adds one for
// the terminator.
constexpr int kLineLimit = 255;

// One line of the text form: abbreviation, flag field, expansion to the line's end.
// False for comments, empty lines and lines of fewer than three fields.
bool ParseLine(const char *line, int len, std::string *abbrev, bool *flag, std::string *expansion) {
    if (len <= 0 || line[0] == '#') return false;
    int f1len = 0, f2len = 0, f3len = 0;
    const char *f1 = MVTP_strfield(line, len, 0, &f1len);
    if (!f1) return false;
    // Each search resumes where the previous field ended, so the three fields are found in one
    // pass along the line.
    const char *f2 = MVTP_strfield_next(line, len, f1 + f1len, &f2len);
    if (!f2) return false;
    const char *f3 = MVTP_strfield_next(line, len, f2 + f2len, &f3len);
    if (!f3) return false;
    abbrev->assign(f1, static_cast<size_t>(f1len));
    *flag = f2len == 1 && *f2 == '1';
    // Runs from the start of the third field to the end of the given length, not just over that
    // field, so an expansion of several words stays whole.
    expansion->assign(f3, static_cast<size_t>(line + len - f3));
    return true;
}

// Returns 1 when the line held an entry. The two strings belong to the caller, are reused from
// line to line, and hold the parsed fields after a success.
int AddLine(MVTP_abbdict *d, const char *line, int len, std::string *abbrev, std::string *expansion) {
    bool flag = false;
    if (!ParseLine(line, len, abbrev, &flag, expansion)) return 0;
    // The add tests the flag pointer only for null, so a false flag must be passed as null; a
    // string such as "f" would count as set.
    MVTP_abbdict_add(d, abbrev->data(), static_cast<int>(abbrev->size()), expansion->data(),
                     static_cast<int>(expansion->size()), flag ? "t" : nullptr);
    return 1;
}

}  // namespace

MVTP_abbdict *MVTP_abbdict_new(int size) {
    auto *d = static_cast<MVTP_abbdict *>(MVTP_malloc(sizeof(MVTP_abbdict)));
    if (!d) return nullptr;
    // Small or negative sizes are raised to 8.
    d->table = MVTP_hashstrarray_new(std::max(size, 8));
    if (!d->table) {
        MVTP_free(d);
        return nullptr;
    }
    return d;
}

void MVTP_abbdict_delete(MVTP_abbdict *d) {
    if (!d) return;
    MVTP_hashstrarray_delete(d->table);
    MVTP_free(d);
}

// Negative lengths mean the strings are NUL-terminated, and a null expansion is stored as an empty
// one. The value is the flag character followed by the expansion: "doctor" with a flag becomes
// "tdoctor", 7 bytes.
int MVTP_abbdict_add(MVTP_abbdict *d, const char *abbrev, int alen, const char *expansion, int elen, const char *flag) {
    if (!d || !abbrev) return 0;
    if (alen < 0) alen = static_cast<int>(std::strlen(abbrev));
    if (!expansion) expansion = "";
    if (elen < 0) elen = static_cast<int>(std::strlen(expansion));
    // Longer expansions are cut to 253 bytes so that the flag and the text fit the fixed buffer
    // below. MVTP_abbrev_load_limit enforces the same bound on what it reads.
    elen = std::min(elen, MVTP_ABBREV_MAX_EXPANSION);
    char value[MVTP_ABBREV_MAX_EXPANSION + 2];
    value[0] = flag ? 't' : 'f';
    std::memcpy(value + 1, expansion, static_cast<size_t>(elen));
    MVTP_hashstrarray_add(d->table, abbrev, alen, value, elen + 1);
    return 1;
}

const char *MVTP_abbdict_lookup(const MVTP_abbdict *d, const char *text, int len, int *flag) {
    // Cleared before any check, so a caller sees 0 after every kind of miss.
    if (flag) *flag = 0;
    if (!d || !text) return nullptr;
    if (len < 0) len = static_cast<int>(std::strlen(text));
    if (len <= 0) return nullptr;
    const char *v = MVTP_hashstrarray_lookup(d->table, text, len);
    if (!v || !*v) return nullptr;
    if (flag) *flag = v[0] == 't';
    // Steps over the flag character. This is a pointer into the value the table returned, not a
    // copy, so the caller must not free it.
    return v + 1;
}

int MVTP_abbdict_sz(const MVTP_abbdict *d) { return d ? MVTP_hashstrarray_sz(d->table) : 0; }

MVTP_abbdict *MVTP_deserialise_abbrev(const char *text) {
    if (!text) text = "";
    // One more than the newlines, since the last line may have none; comments and empty lines only
    // make the estimate generous.
    int lines = MVTP_charcount(text, static_cast<int>(std::strlen(text)), '\n') + 1;
    MVTP_abbdict *d = MVTP_abbdict_new(lines);
    if (!d) return nullptr;
    std::string abbrev, expansion;
    int index = 0;
    // The second condition lets empty text pass through once, after which the missing newline ends
    // the loop. The index advances for skipped lines too, so the number printed is the line's
    // position counted from 0.
    for (const char *p = text; *p || p == text; ++index) {
        const char *end = std::strchr(p, '\n');
        int len = end ? static_cast<int>(end - p) : static_cast<int>(std::strlen(p));
        if (AddLine(d, p, len, &abbrev, &expansion)) {
            // Finds where the abbreviation starts so that the printed line leaves out whatever
            // precedes it.
            int from = static_cast<int>(std::strstr(p, abbrev.c_str()) ? std::strstr(p, abbrev.c_str()) - p : 0);
            std::printf("ABB %i %.*s %s \n", index, len - from, p + from, expansion.c_str());
        }
        if (!end) break;
        p = end + 1;
    }
    return d;
}

MVTP_abbdict *MVTP_abbrev_readtxt(const char *path) {
    FILE *f = path ? std::fopen(path, "r") : nullptr;
    if (!f) {
        std::printf("Can't open file: %s\n", path ? path : "");
        return nullptr;
    }
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    // The parser works on a C string, so the text ends at the first NUL byte.
    text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
    return MVTP_deserialise_abbrev(text.c_str());
}

MVTP_abbdict *MVTP_abbrev_loadcustom(FILE *file, long limit) {
    if (!file) return nullptr;
    MVTP_abbdict *d = MVTP_abbdict_new(128);
    if (!d) return nullptr;
    std::string abbrev, expansion;
    char line[kLineLimit + 1];
    long read = 0;
    // The limit is tested between lines, so a line begun before it is still read whole. A negative
    // limit reads to the end of the file.
    while ((limit < 0 || read < limit) && std::fgets(line, sizeof line, file)) {
        int len = static_cast<int>(std::strlen(line));
        read += len;
        // A full buffer without a newline means the line goes on, unless the file ended there. The
        // remainder is consumed and counted in read, so the limit covers skipped bytes as well.
        if (len > 0 && line[len - 1] != '\n' && !std::feof(file)) {
            // The rest of an over-long line is no entry of its own.
            int c;
            while ((c = std::fgetc(file)) != EOF && c != '\n') ++read;
            if (c == '\n') ++read;
        }
        // An over-long line still gives an entry, made from its first 255 bytes.
        AddLine(d, line, len, &abbrev, &expansion);
    }
    return d;
}

int MVTP_abbrev_writetxt(const MVTP_abbdict *d, const char *path) {
    if (!d || !path) return 0;
    FILE *f = std::fopen(path, "w");
    if (!f) return 0;
    bool ok = true;
    for (int i = 0; i < MVTP_hashstrarray_sz(d->table); ++i) {
        const char *v = MVTP_hashstrarray_entry(d->table, i);
        // The print comes before the test of ok, so one failure does not stop the remaining
        // entries but is still remembered.
        ok = std::fprintf(f, "%s\t%s\t%s\n", MVTP_hashstrarray_key(d->table, i), v[0] == 't' ? "1" : "0", v + 1) > 0 && ok;
    }
    // Closing comes first in the condition, so the file is closed even after a failed write, and
    // an error while flushing also makes the result 0.
    return std::fclose(f) == 0 && ok ? 1 : 0;
}

MVTP_abbdict *MVTP_abbrev_load_limit(FILE *file, int swap, long limit) {
    MVTP_hashstrarray *t = nullptr;
    int got = MVTP_hashstrarray_read(file, &t, swap);
    if (!t) return nullptr;
    // Every value holds its flag character.
    bool sound = limit < 0 || got <= limit;
    for (int i = 0; sound && i < MVTP_hashstrarray_sz(t); ++i) {
        const char *v = MVTP_hashstrarray_entry(t, i);
        // A value must have at least its flag and at most 254 bytes, the flag plus 253 of
        // expansion. Lookup and the text writer depend on the flag being there.
        sound = v && *v && static_cast<int>(std::strlen(v)) <= MVTP_ABBREV_MAX_EXPANSION + 1;
    }
    if (!sound) {
        MVTP_hashstrarray_delete(t);
        return nullptr;
    }
    // Built by hand because MVTP_abbdict_new would make a table of its own. The dictionary takes
    // over the table just read, and until then each failure path must delete it.
    auto *d = static_cast<MVTP_abbdict *>(MVTP_malloc(sizeof(MVTP_abbdict)));
    if (!d) {
        MVTP_hashstrarray_delete(t);
        return nullptr;
    }
    d->table = t;
    return d;
}

MVTP_abbdict *MVTP_abbrev_load(FILE *file, int swap) { return MVTP_abbrev_load_limit(file, swap, -1); }

MVTP_abbdict *MVTPPy_abbrev_load(const char *path) {
    FILE *f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return nullptr;
    MVTP_abbdict *d = MVTP_abbrev_load(f, 0);
    std::fclose(f);
    return d;
}

int MVTP_tpobj_abbrev_write(void *obj, char *dst, const void *swap) {
    auto *d = static_cast<MVTP_abbdict *>(obj);
    if (!d) return 0;
    // With no destination the result is the size in bytes; with one it is 1 or 0 for success.
    if (!dst) return MVTP_hashstrarray_write_sz(d->table);
    return MVTP_hashstrarray_write(d->table, dst, swap) ? 1 : 0;
}

int MVTPPy_abbrev_write(const MVTP_abbdict *d, MVTP_fixedbuf *out) {
    int n = MVTP_tpobj_abbrev_write(const_cast<MVTP_abbdict *>(d), nullptr, nullptr);
    if (!out) return n;
    // A missing or short buffer gives 0 and nothing is written. Passing no out at all asks for the
    // size.
    if (!out->buf || out->size < n) return 0;
    return MVTP_tpobj_abbrev_write(const_cast<MVTP_abbdict *>(d), out->buf, nullptr);
}

MVTP_abbmgr *MVTP_abbmgr_new(void) {
    auto *m = static_cast<MVTP_abbmgr *>(MVTP_malloc(sizeof(MVTP_abbmgr)));
    if (!m) return nullptr;
    // The three arrays run in parallel: index i is the same channel in each, so each insertion or
    // removal must be made in all of them. All three are assigned before the check, so deletion
    // never meets an unset pointer.
    m->names = MVTP_strarray_new();
    m->dicts = MVTP_voidparray_new();
    m->owned = MVTP_intarray_new();
    if (!m->names || !m->dicts || !m->owned) {
        MVTP_abbmgr_delete(m);
        return nullptr;
    }
    return m;
}

void MVTP_abbmgr_delete(MVTP_abbmgr *m) {
    if (!m) return;
    // Owned dictionaries go first, while the arrays that list them still exist.
    for (int i = 0; m->dicts && m->owned && i < MVTP_voidparray_sz(m->dicts); ++i)
        if (MVTP_intarray_idx(m->owned, i)) MVTP_abbdict_delete(static_cast<MVTP_abbdict *>(MVTP_voidparray_idx(m->dicts, i)));
    if (m->names) MVTP_strarray_delete(m->names);
    if (m->dicts) MVTP_voidparray_delete(m->dicts);
    if (m->owned) MVTP_intarray_delete(m->owned);
    MVTP_free(m);
}

int MVTP_abbmgr_sz(const MVTP_abbmgr *m) { return m ? MVTP_voidparray_sz(m->dicts) : -1; }

MVTP_abbdict *MVTP_abbmgr_item_abbrev(const MVTP_abbmgr *m, int i) {
    if (!m || i < 0 || i >= MVTP_voidparray_sz(m->dicts)) return nullptr;
    // The manager keeps the dictionary; removing the channel may delete it, so the pointer must
    // not be kept beyond that.
    return static_cast<MVTP_abbdict *>(MVTP_voidparray_idx(m->dicts, i));
}

int MVTP_abbmgr_add_channel_abbrev(MVTP_abbmgr *m, const char *path, const char *name, int position) {
    if (!m || !path || !name) return 0;
    FILE *f = std::fopen(path, "rb");
    if (!f) return 0;
    // The new dictionary is loaded before the old one is removed, so an unreadable file leaves the
    // existing channel in place.
    MVTP_abbdict *d = MVTP_abbrev_loadcustom(f, -1);
    std::fclose(f);
    if (!d) return 0;
    // Keeps names unique. The position applies to the list after this removal: replacing one of
    // three channels at position 3 leaves n = 2, so the new one goes to the end.
    MVTP_abbmgr_remove_channel_abbrev(m, name);
    int n = MVTP_voidparray_sz(m->dicts);
    if (position < 0 || position > n) position = n;
    MVTP_strarray_insert_item(m->names, name, -1, position);
    MVTP_voidparray_insert_item(m->dicts, d, position);
    MVTP_intarray_insert_item(m->owned, 1, position);
    return 1;
}

int MVTP_abbmgr_remove_channel_abbrev(MVTP_abbmgr *m, const char *name) {
    if (!m || !name) return 0;
    for (int i = 0; i < MVTP_strarray_sz(m->names); ++i) {
        if (std::strcmp(MVTP_strarray_idx(m->names, i), name) != 0) continue;
        // The dictionary is deleted while index i still refers to it; the removals below shift
        // later entries down.
        if (MVTP_intarray_idx(m->owned, i)) MVTP_abbdict_delete(static_cast<MVTP_abbdict *>(MVTP_voidparray_idx(m->dicts, i)));
        MVTP_strarray_remove_item(m->names, i);
        MVTP_voidparray_remove_item(m->dicts, i);
        MVTP_intarray_remove_item(m->owned, i);
        // Stopping at the first match is enough because adding a channel removes its namesake, and
        // it avoids using i after the shift.
        return 1;
    }
    return 0;
}

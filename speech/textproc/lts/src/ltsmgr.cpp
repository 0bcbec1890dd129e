// The letter-to-sound manager: named entries that refer to database objects, shared
// between a manager and its copies by reference count.
#include <mvtp/lts.h>

#include <mvtp/io.h>
#include <mvtp/strutil.h>

#include <cctype>
#include <cstring>

namespace {

// Turns a whitespace-separated list of names into a manager whose entries can be shared.
// Deserialising builds one counted entry per token, cloning puts the same entry pointers into a
// new array and raises their counts, and deleting a manager gives up one count per entry before
// the array goes. An entry's name later becomes the upper-case name of a database object, with a
// prefix chosen by its type.
constexpr int kNameLimit = 64;

MVTP_ltsmgr_entry *Entry(const MVTP_ltsmgr *m, int i) {
    return static_cast<MVTP_ltsmgr_entry *>(MVTP_voidparray_idx(m->entries, i));
}

}  // namespace

MVTP_ltsmgr *MVTP_ltsmgr_new(void) {
    auto *m = static_cast<MVTP_ltsmgr *>(MVTP_calloc(1, sizeof(MVTP_ltsmgr)));
    if (!m) return nullptr;
    if (!(m->entries = MVTP_voidparray_newcustom(16, 8, 64))) {
        MVTP_free(m);
        return nullptr;
    }
    return m;
}

MVTP_ltsmgr *MVTP_ltsmgr_clone(const MVTP_ltsmgr *m) {
    if (!m) return nullptr;
    MVTP_ltsmgr *c = MVTP_ltsmgr_new();
    if (!c) return nullptr;
    for (int i = 0; i < MVTP_voidparray_sz(m->entries); ++i)
        MVTP_voidparray_add(c->entries, MVTP_ltsmgr_entry_clone(Entry(m, i)));
    return c;
}

void MVTP_ltsmgr_delete(MVTP_ltsmgr *m) {
    if (!m) return;
    for (int i = 0; i < MVTP_voidparray_sz(m->entries); ++i) MVTP_ltsmgr_entry_delete(Entry(m, i));
    MVTP_voidparray_delete(m->entries);
    MVTP_free(m->text);
    MVTP_free(m);
}

MVTP_ltsmgr_entry *MVTP_ltsmgr_entry_new(void) {
    auto *e = static_cast<MVTP_ltsmgr_entry *>(MVTP_calloc(1, sizeof(MVTP_ltsmgr_entry)));
    if (e) e->refs = 1;
    return e;
}

MVTP_ltsmgr_entry *MVTP_ltsmgr_entry_clone(MVTP_ltsmgr_entry *e) {
    if (e) ++e->refs;
    return e;
}

int MVTP_ltsmgr_entry_delete(MVTP_ltsmgr_entry *e) {
    if (!e) return -1;
    // Returns the references still held, so 0 means the entry is gone and -1 that there was none.
    // The name is freed only with the last reference because the sharing managers point at the
    // same entry.
    if (e->refs > 1) return --e->refs;
    MVTP_free(e->name);
    MVTP_free(e);
    return 0;
}

MVTP_ltsmgr *MVTP_deserialise_ltsmgr(const char *text, int len) {
    if (!text) return nullptr;
    if (len < 0) len = static_cast<int>(std::strlen(text));
    MVTP_ltsmgr *m = MVTP_ltsmgr_new();
    if (!m) return nullptr;
    for (int i = 0; i < len;) {
        while (i < len && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        int start = i;
        while (i < len && text[i] && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        // An empty token means the end of the text or a zero byte; stepping over the zero byte
        // keeps the loop moving.
        if (i == start) {
            if (i < len) ++i;
            continue;
        }
        const char *colon = static_cast<const char *>(std::memchr(text + start, ':', static_cast<size_t>(i - start)));
        MVTP_ltsmgr_entry *e = MVTP_ltsmgr_entry_new();
        int nlen = colon ? static_cast<int>(colon - (text + start)) : i - start;
        if (!e || !(e->name = MVTP_strndup(text + start, nlen)) || !MVTP_voidparray_add(m->entries, e)) {
            MVTP_ltsmgr_entry_delete(e);
            MVTP_ltsmgr_delete(m);
            return nullptr;
        }
        // Only the character straight after the first colon counts: "default:1" gives type 1,
        // while "spell:0", "spell:" and "spell" give 0.
        e->type = colon && colon + 1 < text + i && colon[1] == '1' ? 1 : 0;
    }
    return m;
}

int MVTP_ltsmgr_object_name(const MVTP_ltsmgr_entry *e, char *dst, int size) {
    if (!e || !e->name || !dst || size <= 0) return 0;
    const char *prefix = e->type == 1 ? "TPOBJ_CCART:" : "";
    int n = static_cast<int>(std::strlen(prefix));
    int k = static_cast<int>(std::strlen(e->name));
    if (k > kNameLimit) k = kNameLimit;
    // The prefix has 12 characters, so "default" of type 1 needs 12 + 7 + 1 = 20 bytes. A smaller
    // buffer is left untouched.
    if (n + k + 1 > size) return 0;
    std::memcpy(dst, prefix, static_cast<size_t>(n));
    for (int i = 0; i < k; ++i) dst[n + i] = static_cast<char>(std::toupper(static_cast<unsigned char>(e->name[i])));
    dst[n + k] = '\0';
    return 1;
}

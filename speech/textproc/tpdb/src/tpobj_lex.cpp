// The lexicon objects of a database: hash lexicons (text records), compressed lexicons
// (compact lookup images in the database's byte order) and the managers that list them by
// name, bound to the loaded lexicons once everything is loaded. Each record is its length
// word and the text or image itself. Also the database's side
// of adding and replacing lexicon files, and the text dump of the system lexicon.
#include <mvtp/lexmgr.h>
#include <mvtp/tpdb.h>

#include <mvtp/io.h>
#include <mvtp/strutil.h>

#include <cstring>
#include <string>

namespace {

// Room for a whole object name, type prefix and NUL included. A lexicon whose name does not fit is
// left unbound at post-load and refused when added.
constexpr int kObjectName = 96;

// The record's text (NUL-terminated; MVTP_free it) and its length.
char *RecordText(MVTP_tpdb *db, int offset, int *len) {
    *len = MVTP_read_record_length(db, offset);
    // An offset of 0 means "go on from where the last read stopped", so this picks up right behind
    // the length word.
    return *len < 0 ? nullptr : MVTP_read_chars(db, *len, 0);
}

// Two-way on purpose: the caller passes only names that matched a hash or a compressed lexicon
// name, so whatever is not a hash lexicon is a compressed one.
int ObjectType(const char *name) { return MVTP_tpobj_type(name, -1) == TPOBJ_LEXHASH ? MVTP_LEX_HASH : MVTP_LEX_COMP; }

}  // namespace

// ---- Managers ------------------------------------------------------------------------------

void *MVTP_tpobj_lexmgr_load(MVTP_tpdb *db, int offset) {
    int len = 0;
    char *text = RecordText(db, offset, &len);
    if (!text) return nullptr;
    MVTP_lexmgr *m = MVTP_deserialise_lexmgr(text, len);
    // On success the manager keeps the buffer it was parsed from, so it must not be freed here. On
    // failure nothing else holds it.
    if (m) m->text = text;
    else MVTP_free(text);
    return m;
}

// Binds each listed name to the lexicon object the database loaded under it. Entries already bound
// are left alone, so running it again does not retain their lexicons twice. A name without a
// loaded object gets a null slot and the load still succeeds.
int MVTP_tpobj_lexmgr_pstload(MVTP_tpdb *db, void *obj) {
    auto *m = static_cast<MVTP_lexmgr *>(obj);
    if (!m) return 0;
    char name[kObjectName];
    for (int i = 0; i < MVTP_lexmgr_size(m); ++i) {
        int type = MVTP_intarray_idx(m->types, i);
        if (MVTP_voidparray_idx(m->lexicons, i) ||
            !MVTP_lex_object_name(MVTP_strarray_idx(m->names, i), type, name, sizeof name))
            continue;
        void *lex = MVTP_tpdb_get_tpdata(db, name);
        MVTP_voidparray_replace(m->lexicons, lex, i);
        // The manager takes a reference of its own beside the database's. That is what lets
        // MVTP_lexmgr_add_lexicon release a replaced lexicon while a manager still lists it.
        MVTP_lex_retain(lex, type);
        if (lex && type == MVTP_LEX_COMP) {
            // One lookup buffer serves all compressed lexicons, so bufsize grows to the largest
            // need: needs of 40, 120 and 80 leave it at 120 or more. It is never lowered.
            int need = MVTP_complkp_bufsz(static_cast<MVTP_lexcomp *>(lex)->lkp);
            if (need > m->bufsize) m->bufsize = need;
        }
    }
    // A custom hash lexicon joins the list even when the manager's text does not name it, and it
    // goes in at position 0.
    if (void *custom = MVTP_tpdb_get_tpdata(db, "TPOBJ_LEXHASH:CUSTOM"))
        MVTP_lexmgr_insert(m, "custom", MVTP_LEX_HASH, custom, 0);
    return 1;
}

void MVTP_tpobj_lexmgr_delete(void *obj) { MVTP_lexmgr_delete(static_cast<MVTP_lexmgr *>(obj)); }

// Called twice by a writer: with a null dst it returns the bytes needed, with a buffer it fills it
// and returns 1. A null manager gives 0 in both calls.
int MVTP_tpobj_lexmgr_write(void *obj, char *dst, const void *) {
    auto *m = static_cast<MVTP_lexmgr *>(obj);
    if (!m) return 0;
    if (!dst) return MVTP_lexmgr_text(m, nullptr);
    MVTP_lexmgr_text(m, dst);  // text: nothing to swap
    return 1;
}

// Same size query when out is null, but the result of a write is the other way round from the
// function it wraps: 0 is success and -1 failure. A need of 50 against a buffer of 40 gives -1
// before a byte is written.
int MVTPPy_lexmgr_write(MVTP_lexmgr *m, MVTP_fixedbuf *out) {
    int need = MVTP_tpobj_lexmgr_write(m, nullptr, nullptr);
    if (!out) return need;
    if (need <= 0 || out->size < need) return -1;
    return MVTP_tpobj_lexmgr_write(m, out->buf, nullptr) ? 0 : -1;
}

// ---- Hash and compressed lexicons ------------------------------------------------------

void *MVTP_tpobj_lexhash_load(MVTP_tpdb *db, int offset) {
    int len = 0;
    char *text = RecordText(db, offset, &len);
    if (!text) return nullptr;
    // The text is handed over with this call, so unlike the manager's loader there is no free here
    // on either outcome.
    return MVTP_deserialise_lexhash_adopt(text, len);
}

int MVTP_tpobj_lexhash_pstload(MVTP_tpdb *, void *) { return 1; }
void MVTP_tpobj_lexhash_delete(void *obj) { MVTP_lexhash_delete(static_cast<MVTP_lexhash *>(obj)); }
// Returns 0 for the size query as well, so a caller sees a lexicon as having nothing to write.
int MVTP_tpobj_lexhash_write(void *, char *, const void *) { return 0; }

void *MVTP_tpobj_lexcomp_load(MVTP_tpdb *db, int offset) {
    int n = MVTP_read_record_length(db, offset);
    // The file stands just behind the length word at this point, and the image is read straight
    // from it with the record's length as the limit.
    return n < 0 ? nullptr : MVTP_lexcomp_read(db->file, db->swap, n);
}

int MVTP_tpobj_lexcomp_pstload(MVTP_tpdb *, void *) { return 1; }
void MVTP_tpobj_lexcomp_delete(void *obj) { MVTP_lexcomp_delete(static_cast<MVTP_lexcomp *>(obj)); }
int MVTP_tpobj_lexcomp_write(void *, char *, const void *) { return 0; }

// ---- Database conveniences ---------------------------------------------------------------

MVTP_lexmgr *MVTP_lexmgr_getlmgr(MVTP_tpdb *db) {
    return static_cast<MVTP_lexmgr *>(MVTP_tpdb_get_tpdata(db, "TPOBJ_LEXMGR:DEFAULT"));
}

// The caller owns the returned state and frees it with MVTP_complkp_lkp_delete.
MVTP_complkp_lkp *MVTP_lexmgr_getlkp(MVTP_tpdb *db) { return MVTP_lexmgr_lkp_new(MVTP_lexmgr_getlmgr(db)); }

// Answers from the first listed lexicon only. An empty manager, a hash lexicon in first place or
// an unbound slot gives 0.
int MVTP_lexmgr_get_idxlen(MVTP_tpdb *db) {
    MVTP_lexmgr *m = MVTP_lexmgr_getlmgr(db);
    if (!m || MVTP_lexmgr_size(m) == 0) return 0;
    int type = MVTP_intarray_idx(m->types, 0);
    auto *c = static_cast<MVTP_lexcomp *>(MVTP_voidparray_idx(m->lexicons, 0));
    // The slot is an untyped pointer, so the type has to be tested before c is dereferenced: for a
    // hash lexicon the cast above does not hold.
    return (type == MVTP_LEX_COMP || type == MVTP_LEX_COMP_OWN) && c && c->lkp ? c->lkp->idxspec : 0;
}

// An empty lexicon or entry name counts as not given, and the length of the result is dropped.
const char *MVTP_lexmgr_test(MVTP_tpdb *db, const char *word, const char *lexname, const char *entryname,
                             MVTP_complkp_lkp *state) {
    int len = 0;
    return MVTP_lexmgr_lookup(MVTP_lexmgr_getlmgr(db), word, lexname && *lexname ? lexname : nullptr,
                              entryname && *entryname ? entryname : nullptr, state, &len);
}

// ---- Adding lexicons ---------------------------------------------------------------------

int MVTP_lexmgr_add_lexicon(MVTP_tpdb *db, MVTP_lexmgr *m, const char *path, const char *name, int position,
                            int type) {
    // The file is read and both names are built before the database is touched, so a bad path or
    // an overlong name leaves the old lexicon in place. From here on lex has to be released on
    // every early return.
    if (!db || !m || !name || (type != MVTP_LEX_HASH && type != MVTP_LEX_COMP)) return 0;
    void *lex = MVTP_lex_read_file(path, type, db->swap);
    if (!lex) return 0;
    char hash[kObjectName], comp[kObjectName];
    // Both names are needed whatever the new type is: a hash lexicon may replace a compressed one
    // of the same name, and the other way round.
    if (!MVTP_lex_object_name(name, MVTP_LEX_HASH, hash, sizeof hash) ||
        !MVTP_lex_object_name(name, MVTP_LEX_COMP, comp, sizeof comp)) {
        MVTP_lex_release(lex, type);
        return 0;
    }
    int found = -1;
    for (int i = 0; i < MVTP_strarray_sz(db->names); ++i) {
        const char *n = MVTP_strarray_idx(db->names, i);
        if (std::strcmp(n, hash) == 0 || std::strcmp(n, comp) == 0) found = i;
    }
    if (found >= 0) {
        // The database lets go of the old lexicon; managers still listing it keep it alive.
        MVTP_lex_release(MVTP_voidparray_idx(db->objects, found), ObjectType(MVTP_strarray_idx(db->names, found)));
        // names and objects are parallel lists: entry i of one belongs to entry i of the other, so
        // both lose the same index.
        MVTP_strarray_remove_item(db->names, found);
        MVTP_voidparray_remove_item(db->objects, found);
        // The manager is asked by the lower-case name, "System" as "system". The conversion works
        // in place, hence the copy.
        std::string lower(name);
        MVTP_asciilower(lower.data());
        MVTP_lexmgr_remove_lexicon(m, lower.c_str());
    }
    if (!MVTP_strarray_add(db->names, type == MVTP_LEX_HASH ? hash : comp, -1)) {
        MVTP_lex_release(lex, type);
        return 0;
    }
    if (!MVTP_voidparray_add(db->objects, lex)) {
        // The name went in first, so it is taken off again to keep the two lists the same length.
        MVTP_strarray_remove_item(db->names, MVTP_strarray_sz(db->names) - 1);
        MVTP_lex_release(lex, type);
        return 0;
    }
    return MVTP_lexmgr_insert(m, name, type, lex, position);
}

int MVTP_tpdb_add_lexicon_type(MVTP_tpdb *db, const char *path, const char *name, int position, int type) {
    MVTP_lexmgr *m = MVTP_lexmgr_getlmgr(db);
    if (!m) return 0;
    // With MVTP_LEX_DETECT the type is worked out from the file. A negative answer means it could
    // not be, and nothing is added.
    type = MVTP_lex_resolve_type(path, type);
    return type < 0 ? 0 : MVTP_lexmgr_add_lexicon(db, m, path, name, position, type);
}

int MVTP_tpdb_add_lexicon(MVTP_tpdb *db, const char *path, const char *name, int position) {
    return MVTP_tpdb_add_lexicon_type(db, path, name, position, MVTP_LEX_DETECT);
}

int MVTP_tpdb_replace_custom_lexicon(MVTP_tpdb *db, const char *path) {
    return MVTP_tpdb_add_lexicon_type(db, path, "custom", 0, MVTP_LEX_DETECT);
}

int MVTP_tpdb_write_system_lexicon(MVTP_tpdb *db, const char *path) {
    auto *c = static_cast<MVTP_lexcomp *>(MVTP_tpdb_get_tpdata(db, "TPOBJ_LEXCOMP:SYSTEM"));
    // A database without a system lexicon counts as success, and no file is written.
    if (!c) return 1;
    return MVTP_complkp_writetxt(c->lkp, path);
}

#if MVTP_OLDER_VERSION
int MVTP_disam_test(MVTP_tpdb *db, const char *text, int n) {
    MVTP_lexmgr *m = MVTP_lexmgr_getlmgr(db);
    if (!m || !text || n < 3) return 0;
    MVTP_complkp_lkp *state = MVTP_lexmgr_lkp_new(m);
    MVTP_array *words = MVTP_dystrarray_new(n);
    auto *cand = static_cast<int32_t *>(MVTP_calloc(static_cast<size_t>(n), sizeof(int32_t)));
    auto *best = static_cast<int32_t *>(MVTP_calloc(static_cast<size_t>(n), sizeof(int32_t)));
    // The allocations are checked together here, so a partial failure gives 0 and still runs
    // through the one cleanup below.
    int result = state && words && cand && best ? MVTP_lexmgr_word_disam_n(m, state, text, words, cand, best) : 0;
    MVTP_free(best);
    MVTP_free(cand);
    if (words) MVTP_dystrarray_delete(words);
    MVTP_complkp_lkp_delete(state);
    return result;
}
#else
// In this build the text is not looked at and the result is 0; a lookup state and a string array
// are only made and freed again.
int MVTP_disam_test(MVTP_tpdb *db, const char *, int n) {
    MVTP_lexmgr *m = MVTP_lexmgr_getlmgr(db);
    MVTP_complkp_lkp *state = m ? MVTP_lexmgr_lkp_new(m) : nullptr;
    MVTP_array *entries = n > 0 ? MVTP_dystrarray_new(n) : nullptr;
    if (entries) MVTP_dystrarray_delete(entries);
    MVTP_complkp_lkp_delete(state);
    return 0;
}
#endif

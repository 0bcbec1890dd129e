// The letter-to-sound objects of a database: tree sets (read from their record, in the
// database's byte order) and the manager text, whose entries are bound to the objects
// they name once everything is loaded. Neither is written back.
#include <mvtp/lts.h>
#include <mvtp/tpdb.h>

namespace {

constexpr int kObjectName = 96;

// A failed read and a negative length both come back as -1, so callers have one test to make.
int RecordLength(MVTP_tpdb *db, int offset) {
    int ok = 0;
    int32_t n = MVTP_read_int(db, offset, &ok);
    return ok && n >= 0 ? n : -1;
}

}  // namespace

void *MVTP_tpobj_cartlts_load(MVTP_tpdb *db, int offset) {
    int n = RecordLength(db, offset);
    // The set is read straight from the file behind the length word, with the record's length as
    // its limit.
    return n < 0 ? nullptr : MVTP_lts_load_limit(db->file, db->swap, n, -1);
}

int MVTP_tpobj_cartlts_pstload(MVTP_tpdb *, void *) { return 1; }
void MVTP_tpobj_cartlts_delete(void *obj) { MVTP_lts_delete(static_cast<MVTP_lts *>(obj)); }
int MVTP_tpobj_cartlts_write(void *, char *, const void *) { return 0; }

void *MVTP_tpobj_ltsmgr_load(MVTP_tpdb *db, int offset) {
    int n = RecordLength(db, offset);
    // This record has a second length word in front of its text. Those 4 bytes count towards the
    // record, so one of 104 bytes can hold at most 100 of text; a longer claim is refused before
    // any text is read.
    if (n < 4) return nullptr;
    int ok = 0;
    int32_t len = MVTP_read_int(db, 0, &ok);
    if (!ok || len < 0 || len > n - 4) return nullptr;
    char *text = MVTP_read_chars(db, len, 0);
    if (!text) return nullptr;
    MVTP_ltsmgr *m = MVTP_deserialise_ltsmgr(text, len);
    // The manager keeps the buffer it was parsed from; it is freed here only when parsing failed.
    if (m) m->text = text;
    else MVTP_free(text);
    return m;
}

int MVTP_tpobj_ltsmgr_pstload(MVTP_tpdb *db, void *obj) {
    auto *m = static_cast<MVTP_ltsmgr *>(obj);
    if (!m) return 0;
    char name[kObjectName];
    for (int i = 0; i < MVTP_voidparray_sz(m->entries); ++i) {
        auto *e = static_cast<MVTP_ltsmgr_entry *>(MVTP_voidparray_idx(m->entries, i));
        // An entry that names no loaded object stays in the list with a null object, and the load
        // goes on.
        e->object = MVTP_ltsmgr_object_name(e, name, sizeof name) ? MVTP_tpdb_get_tpdata(db, name) : nullptr;
        e->refs = 1;
    }
    return 1;
}

void MVTP_tpobj_ltsmgr_delete(void *obj) { MVTP_ltsmgr_delete(static_cast<MVTP_ltsmgr *>(obj)); }
int MVTP_tpobj_ltsmgr_write(void *, char *, const void *) { return 0; }

const char *MVTP_lts_test(MVTP_tpdb *db, const char *word, int trace) {
    auto *s = static_cast<MVTP_lts *>(MVTP_tpdb_get_tpdata(db, "TPOBJ_CARTLTS:DEFAULT"));
    if (!s) return nullptr;
    // Runs in the set's own buffers, so a test run shares them with whatever else passes them.
    return MVTP_runlts(s, word, db->logger, trace, s->padded, s->out);
}

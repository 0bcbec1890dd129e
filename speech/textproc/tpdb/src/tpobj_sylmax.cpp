// The syllabification table of a database, read from its record in the database's byte
// order and written back in the same form.
#include <mvtp/maxonset.h>
#include <mvtp/tpdb.h>

void *MVTP_tpobj_sylmax_load(MVTP_tpdb *db, int offset) {
    int ok = 0;
    int32_t n = MVTP_read_int(db, offset, &ok);
    return ok && n >= 0 ? MVTP_maxonset_load_limit(db->file, db->swap, n) : nullptr;
}

int MVTP_tpobj_sylmax_pstload(MVTP_tpdb *, void *) { return 1; }
void MVTP_tpobj_sylmax_delete(void *obj) { MVTP_maxonset_delete(static_cast<MVTP_maxonset *>(obj)); }

int MVTP_tpobj_sylmax_write(void *obj, char *dst, const void *ctx) {
    auto *t = static_cast<MVTP_maxonset *>(obj);
    if (!t) return 0;
    if (!dst) return MVTP_maxonset_write_sz(t);
    return MVTP_maxonset_write(t, dst, ctx) ? 1 : 0;
}

// The rule set and abbreviation objects of a database: each record holds the object's
// serialised form, which must lie inside the record.
#include <mvtp/abbrev.h>
#include <mvtp/nrules.h>
#include <mvtp/tpdb.h>

namespace {

// The record's length word, or -1.
int RecordLength(MVTP_tpdb *db, int offset) {
    int ok = 0;
    int32_t n = MVTP_read_int(db, offset, &ok);
    return ok && n >= 0 ? n : -1;
}

}  // namespace

void *MVTP_tpobj_nrules_load(MVTP_tpdb *db, int offset) {
    int n = RecordLength(db, offset);
    if (n < 0) return nullptr;
    MVTP_nrules *s = MVTP_nrules_read_limit(db->file, db->swap, n);
    if (s) s->logger = db->logger;
    return s;
}

int MVTP_tpobj_nrules_pstload(MVTP_tpdb *, void *) { return 1; }
void MVTP_tpobj_nrules_delete(void *obj) { MVTP_nrules_delete(static_cast<MVTP_nrules *>(obj)); }

void *MVTP_tpobj_abbrev_load(MVTP_tpdb *db, int offset) {
    int n = RecordLength(db, offset);
    return n < 0 ? nullptr : MVTP_abbrev_load_limit(db->file, db->swap, n);
}

int MVTP_tpobj_abbrev_pstload(MVTP_tpdb *, void *) { return 1; }
void MVTP_tpobj_abbrev_delete(void *obj) { MVTP_abbdict_delete(static_cast<MVTP_abbdict *>(obj)); }

// The compact letter-to-sound trees of a database, read from their record in the
// database's byte order. The writer of a database does not write them back.
#include <mvtp/ccart.h>
#include <mvtp/lexmgr.h>
#include <mvtp/tpdb.h>

void *MVTP_tpobj_ccart_load(MVTP_tpdb *db, int offset) {
    int ok = 0;
    int32_t n = MVTP_read_int(db, offset, &ok);
    if (!ok || n < 0) return nullptr;
    MVTP_ccart *c = nullptr;
    MVTP_ccart_read_limit(db->file, &c, db->swap, n);
    return c;
}

int MVTP_tpobj_ccart_pstload(MVTP_tpdb *, void *) { return 1; }
void MVTP_tpobj_ccart_delete(void *obj) { MVTP_ccart_delete(static_cast<MVTP_ccart *>(obj)); }
int MVTP_tpobj_ccart_write(void *, char *, const void *) { return 0; }

const char *MVTP_ccart_test(MVTP_tpdb *db, const char *word, int trace) {
    auto *c = static_cast<MVTP_ccart *>(MVTP_tpdb_get_tpdata(db, "TPOBJ_CCART:DEFAULT"));
    if (!c) return nullptr;
    // A copy of the manager and a state of its own, as a pipeline spells with, so a test
    // run leaves the database's searches as they were.
    MVTP_lexmgr *m = MVTP_lexmgr_clone(static_cast<MVTP_lexmgr *>(MVTP_tpdb_get_tpdata(db, "TPOBJ_LEXMGR:DEFAULT")));
    MVTP_complkp_lkp *state = m ? MVTP_lexmgr_lkp_new(m) : nullptr;
    const char *said = MVTP_runccart(c, word, db->logger, trace, c->padded, c->out, state ? m : nullptr, state);
    MVTP_complkp_lkp_delete(state);
    MVTP_lexmgr_delete(m);
    return said;
}

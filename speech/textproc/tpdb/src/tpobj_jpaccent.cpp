// The Japanese accent module's three rule tables (compound, accent, number rules): each
// record holds a string map of rule pattern to replacement, the same record as the code
// maps, so it is read and written by the same code.
#include <mvtp/tpdb.h>

#if !MVTP_OLDER_VERSION
void *MVTP_tpobj_jpaccent_load(MVTP_tpdb *db, int offset) { return MVTP_tpobj_qzposmap_load(db, offset); }
int MVTP_tpobj_jpaccent_pstload(MVTP_tpdb *, void *) { return 1; }
void MVTP_tpobj_jpaccent_delete(void *obj) { MVTP_tpobj_qzposmap_delete(obj); }
int MVTP_tpobj_jpaccent_write(void *obj, char *dst, const void *ctx) { return MVTP_tpobj_qzposmap_write(obj, dst, ctx); }
#endif

// The part-of-speech model, the break table and the phrase-rule table as database
// objects: each record holds the table's serialised form, which must lie inside it.
#include <mvtp/pbreak.h>
#include <mvtp/pos.h>
#include <mvtp/tpdb.h>

namespace {

// Reads one table after the record's length word; a table that runs past the record is
// refused.
template <typename T, typename ReadFn, typename DeleteFn>
void *LoadTable(MVTP_tpdb *db, int offset, ReadFn read, DeleteFn del) {
    int ok = 0;
    int32_t n = MVTP_read_int(db, offset, &ok);
    if (!ok || n < 0) return nullptr;
    // Starts at 0 so that a reader which returns a table without reporting its size is refused
    // below.
    int got = 0;
    T *t = read(db->file, db->swap, &got);
    // The size is known only once the table is read. With a record of 100 bytes, a table that took
    // 100 passes and one that took 101 is deleted.
    if (t && (got <= 0 || got > n)) {
        del(t);
        return nullptr;
    }
    return t;
}

// The writer's two-step contract for every table type: a null dst asks for the size, a buffer gets
// the bytes and the result is 1 or 0. A null object gives 0 either way.
template <typename T, typename SizeFn, typename WriteFn>
int WriteTable(void *obj, char *dst, const void *ctx, SizeFn size, WriteFn write) {
    auto *t = static_cast<const T *>(obj);
    if (!t) return 0;
    if (!dst) return size(t);
    return write(t, dst, ctx) ? 1 : 0;
}

}  // namespace

void *MVTP_tpobj_postags_load(MVTP_tpdb *db, int offset) {
    // The table type must be spelled out, since it appears only in the body and cannot be deduced
    // from the arguments. It has to match what the reader returns and the delete function takes.
    return LoadTable<MVTP_pos>(db, offset, MVTP_pos_read_sz, MVTP_pos_delete);
}
int MVTP_tpobj_postags_pstload(MVTP_tpdb *, void *) { return 1; }
void MVTP_tpobj_postags_delete(void *obj) { MVTP_pos_delete(static_cast<MVTP_pos *>(obj)); }
int MVTP_tpobj_postags_write(void *obj, char *dst, const void *ctx) {
    return WriteTable<MVTP_pos>(obj, dst, ctx, MVTP_pos_write_sz, MVTP_pos_write);
}

void *MVTP_tpobj_pbreak_load(MVTP_tpdb *db, int offset) {
    return LoadTable<MVTP_pbreak>(db, offset, MVTP_pbreak_load_sz, MVTP_pbreak_delete);
}
// The table stands on its own, so nothing is bound after loading.
int MVTP_tpobj_pbreak_pstload(MVTP_tpdb *, void *) { return 1; }
void MVTP_tpobj_pbreak_delete(void *obj) { MVTP_pbreak_delete(static_cast<MVTP_pbreak *>(obj)); }
int MVTP_tpobj_pbreak_write(void *obj, char *dst, const void *ctx) {
    return WriteTable<MVTP_pbreak>(obj, dst, ctx, MVTP_pbreak_write_sz, MVTP_pbreak_write);
}

void *MVTP_tpobj_prules_load(MVTP_tpdb *db, int offset) {
    return LoadTable<MVTP_prules>(db, offset, MVTP_prules_load_sz, MVTP_prules_delete);
}
int MVTP_tpobj_prules_pstload(MVTP_tpdb *, void *) { return 1; }
void MVTP_tpobj_prules_delete(void *obj) { MVTP_prules_delete(static_cast<MVTP_prules *>(obj)); }
int MVTP_tpobj_prules_write(void *obj, char *dst, const void *ctx) {
    return WriteTable<MVTP_prules>(obj, dst, ctx, MVTP_prules_write_sz, MVTP_prules_write);
}

// The dictionary returned is the model's own, so it must not be freed by the caller and is good
// only as long as the model. Without a loaded model the result is null.
MVTP_dict *TEMP_pos_dict(MVTP_tpdb *db) {
    auto *p = static_cast<MVTP_pos *>(MVTP_tpdb_get_tpdata(db, "TPOBJ_POSTAGS:DEFAULT"));
    return p ? p->lexicon : nullptr;
}

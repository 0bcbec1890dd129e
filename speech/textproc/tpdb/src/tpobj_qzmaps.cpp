// The string-map objects: the phone and part-of-speech maps to the engine's code sets, the
// part-of-speech set map and the homograph table. Each record holds a string map in its
// own serialised form, which must lie inside the record.
#include <mvtp/tpdb.h>

#include <mvtp/dystr.h>

namespace {

// Reads a map and then checks how much of the file it took. Shared by all the loaders below, so a
// change here reaches every map type.
void *LoadMap(MVTP_tpdb *db, int offset) {
    int ok = 0;
    int32_t n = MVTP_read_int(db, offset, &ok);
    if (!ok || n < 0) return nullptr;
    MVTP_hashstrarray *m = nullptr;
    int read = MVTP_hashstrarray_read(db->file, &m, db->swap);
    // The reader is not given the record's length, so the check comes afterwards: in a record of
    // 40 bytes a map that took 36 or 40 is kept, one that took 44 ran into the next record and is
    // deleted. A count of 0 or less is refused too.
    if (m && (read <= 0 || read > n)) {
        MVTP_hashstrarray_delete(m);
        return nullptr;
    }
    return m;
}

// With a null dst this returns the size to allocate, otherwise 1 or 0 for success. The two must
// not be mixed up: a returned 1 is not a byte count.
int WriteMap(void *obj, char *dst, const void *ctx) {
    auto *m = static_cast<MVTP_hashstrarray *>(obj);
    if (!m) return 0;
    if (!dst) return MVTP_hashstrarray_write_sz(m);
    return MVTP_hashstrarray_write(m, dst, ctx) ? 1 : 0;
}

}  // namespace

void *MVTP_tpobj_qzphonemap_load(MVTP_tpdb *db, int offset) { return LoadMap(db, offset); }
// The accent rule tables load, free and write through the qzposmap functions, so those must go on
// handling a plain string map and nothing specific to part-of-speech codes.
void *MVTP_tpobj_qzposmap_load(MVTP_tpdb *db, int offset) { return LoadMap(db, offset); }
// A map refers to no other object, so there is nothing to bind after loading. The same holds for
// the other map types here.
int MVTP_tpobj_qzphonemap_pstload(MVTP_tpdb *, void *) { return 1; }
int MVTP_tpobj_qzposmap_pstload(MVTP_tpdb *, void *) { return 1; }
void MVTP_tpobj_qzphonemap_delete(void *obj) { MVTP_hashstrarray_delete(static_cast<MVTP_hashstrarray *>(obj)); }
void MVTP_tpobj_qzposmap_delete(void *obj) { MVTP_hashstrarray_delete(static_cast<MVTP_hashstrarray *>(obj)); }
int MVTP_tpobj_qzphonemap_write(void *obj, char *dst, const void *ctx) { return WriteMap(obj, dst, ctx); }
int MVTP_tpobj_qzposmap_write(void *obj, char *dst, const void *ctx) { return WriteMap(obj, dst, ctx); }

// The reduction table and the archiphone rules are string maps of the same form.
void *MVTP_tpobj_rrules_load(MVTP_tpdb *db, int offset) { return LoadMap(db, offset); }
// Each type has its own load, post-load, delete and write function even though the bodies are
// alike; what they share belongs in LoadMap and WriteMap.
void *MVTP_tpobj_archis_load(MVTP_tpdb *db, int offset) { return LoadMap(db, offset); }
int MVTP_tpobj_rrules_pstload(MVTP_tpdb *, void *) { return 1; }
int MVTP_tpobj_archis_pstload(MVTP_tpdb *, void *) { return 1; }
void MVTP_tpobj_rrules_delete(void *obj) { MVTP_hashstrarray_delete(static_cast<MVTP_hashstrarray *>(obj)); }
void MVTP_tpobj_archis_delete(void *obj) { MVTP_hashstrarray_delete(static_cast<MVTP_hashstrarray *>(obj)); }
int MVTP_tpobj_rrules_write(void *obj, char *dst, const void *ctx) { return WriteMap(obj, dst, ctx); }
int MVTP_tpobj_archis_write(void *obj, char *dst, const void *ctx) { return WriteMap(obj, dst, ctx); }
// These two also go through LoadMap, so a map that overruns its record loads as null and is not
// kept in part.
void *MVTP_tpobj_possets_load(MVTP_tpdb *db, int offset) { return LoadMap(db, offset); }
void *MVTP_tpobj_homtags_load(MVTP_tpdb *db, int offset) { return LoadMap(db, offset); }
int MVTP_tpobj_possets_pstload(MVTP_tpdb *, void *) { return 1; }
int MVTP_tpobj_homtags_pstload(MVTP_tpdb *, void *) { return 1; }
void MVTP_tpobj_possets_delete(void *obj) { MVTP_hashstrarray_delete(static_cast<MVTP_hashstrarray *>(obj)); }
void MVTP_tpobj_homtags_delete(void *obj) { MVTP_hashstrarray_delete(static_cast<MVTP_hashstrarray *>(obj)); }
int MVTP_tpobj_possets_write(void *obj, char *dst, const void *ctx) { return WriteMap(obj, dst, ctx); }
int MVTP_tpobj_homtags_write(void *obj, char *dst, const void *ctx) { return WriteMap(obj, dst, ctx); }

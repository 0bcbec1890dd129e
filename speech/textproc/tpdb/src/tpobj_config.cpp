// The configuration stored as a database object: its record is the text with its NUL, so
// the record's length word is the text's length.
#include <mvtp/tpdb.h>

#include <mvtp/io.h>

#include <cstring>

void *MVTP_tpobj_config_load(MVTP_tpdb *db, int offset) {
    int ok = 0;
    int32_t n = MVTP_read_int(db, offset, &ok);
    if (!ok || n < 0) return nullptr;
    return MVTP_read_chars(db, n, 0);  // stops at the text's own NUL when it has one
}

int MVTP_tpobj_config_pstload(MVTP_tpdb *, void *) { return 1; }

void MVTP_tpobj_config_delete(void *obj) { MVTP_free(obj); }

int MVTP_tpobj_config_write(void *obj, char *dst, const void *) {
    const char *text = static_cast<const char *>(obj);
    if (!text) return 0;
    size_t n = std::strlen(text) + 1;
    if (!dst) return static_cast<int>(n);
    std::memcpy(dst, text, n);
    return 1;
}

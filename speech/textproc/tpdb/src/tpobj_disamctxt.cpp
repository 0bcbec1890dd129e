// The word disambiguation context table: its text form (written by the data builders), its
// database record and the cell lookup the disambiguation search scores with. The text form
// and the writer serve every build, since tpdb_build links the plain-stream one; only the
// current library reads the record.
#include <mvtp/disamctxt.h>
#include <mvtp/tpdb.h>

#include <mvtp/strutil.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMaxSide = 32767;

int CellBytes(const MVTP_disamctxt *t) { return t->n * t->n * (t->width / 8); }

// Cell i, from the record's little-endian bytes for a loaded table.
int Cell(const MVTP_disamctxt *t, int i) {
    if (!t->stored.bytes) return t->cells[i];
    if (t->width == 8) return static_cast<int8_t>(t->stored.bytes[i]);
    const unsigned char *p = t->stored.bytes + 2 * i;
    return static_cast<int16_t>(p[0] | p[1] << 8);
}

}  // namespace

MVTP_disamctxt *MVTP_disamctxt_new(int n, int width) {
    if (n < 1 || n > kMaxSide || (width != 16 && width != 8)) return nullptr;
    auto *t = static_cast<MVTP_disamctxt *>(MVTP_calloc(1, sizeof(MVTP_disamctxt)));
    if (!t) return nullptr;
    t->n = n;
    t->width = width;
    t->cells = static_cast<int16_t *>(MVTP_calloc(static_cast<size_t>(n) * static_cast<size_t>(n), sizeof(int16_t)));
    if (!t->cells) {
        MVTP_free(t);
        return nullptr;
    }
    return t;
}

void MVTP_disamctxt_delete(MVTP_disamctxt *t) {
    if (!t) return;
    MVTP_fview_release(&t->stored);
    MVTP_free(t->cells);
    MVTP_free(t);
}

int MVTP_disamctxt_lookup(const MVTP_disamctxt *t, int a, int b) {
    if (!t || (t->width != 16 && t->width != 8)) return MVTP_DISAMCTXT_NONE;
    if (b == -1) b = t->n - 1;
    if (a < 0 || a >= t->n || b < 0 || b >= t->n) return MVTP_DISAMCTXT_NONE;
    return Cell(t, a * t->n + b);
}

MVTP_disamctxt *MVTP_deserialise_disamctxt(const char *text) {
    if (!text) return nullptr;
    const char *eol = std::strchr(text, '\n');
    int flen = 0;
    int first = eol ? static_cast<int>(eol - text) : static_cast<int>(std::strlen(text));
    const char *f = MVTP_strfield(text, first, 0, &flen);
    int classes = f ? MVTP_atoi(f, flen) : 0;
    MVTP_disamctxt *t = MVTP_disamctxt_new(classes + 1, 16);
    if (!t || classes < 1) {
        std::fprintf(stderr, "disamctxt: no class count on the first line\n");
        MVTP_disamctxt_delete(t);
        return nullptr;
    }
    int side = t->n, lines = 0, cell = 0, row_values = 0;
    long row_sum = 0;
    for (const char *p = eol ? eol + 1 : text + first; *p;) {
        const char *end = std::strchr(p, '\n');
        int len = end ? static_cast<int>(end - p) : static_cast<int>(std::strlen(p));
        const char *line = p;
        p = end ? end + 1 : p + len;
        if (!MVTP_strfield(line, len, 0, &flen)) continue;  // blank
        if (++lines > side * side) {
            std::fprintf(stderr, "Critical error: disamctxt table too long!\n");
            MVTP_disamctxt_delete(t);
            return nullptr;
        }
        const char *v = MVTP_strfield(line, len, 2, &flen);
        char number[16] = {0};
        char *stop = nullptr;
        long value = 0;
        if (v && flen < static_cast<int>(sizeof number)) {
            std::memcpy(number, v, static_cast<size_t>(flen));
            errno = 0;
            value = std::strtol(number, &stop, 10);
        }
        if (!v || !stop || *stop || stop == number || errno || value < INT16_MIN || value > INT16_MAX) {
            std::fprintf(stderr, "disamctxt: line %d has no 16-bit value in its third field\n", lines + 1);
            MVTP_disamctxt_delete(t);
            return nullptr;
        }
        // Lines past the last full row have no cell left: they are counted, never stored.
        if (cell >= side * side) continue;
        t->cells[cell++] = static_cast<int16_t>(value);
        row_sum += value;
        if (++row_values == classes) {
            if (cell < side * side) t->cells[cell++] = static_cast<int16_t>(row_sum / classes);
            row_values = 0;
            row_sum = 0;
        }
    }
    return t;
}

MVTP_disamctxt *MVTP_disamctxt_readtxt(const char *path) {
    char *text = MVTP_file_text(path);
    if (!text) return nullptr;
    MVTP_disamctxt *t = MVTP_deserialise_disamctxt(text);
    MVTP_free(text);
    return t;
}

int MVTP_disamctxt_write(const MVTP_disamctxt *t, char *dst, const void *swap) {
    if (!t) return 0;
    if (!dst) return CellBytes(t) + 8;
    int32_t head[2] = {t->n, t->width};
    char *p = MVTP_int_write(head, dst, 2, swap);
    for (int i = 0; i < t->n * t->n; ++i)
        p = MVTP_write_bytes(p, static_cast<uint16_t>(Cell(t, i)) & (t->width == 8 ? 0xffu : 0xffffu), t->width / 8);
    return 1;
}

int MVTPPy_disamctxt_write(const MVTP_disamctxt *t, MVTP_fixedbuf *out) {
    int need = MVTP_disamctxt_write(t, nullptr, nullptr);
    if (!out) return need;
    if (need <= 0 || out->size < need) return -1;
    return MVTP_disamctxt_write(t, out->buf, nullptr) ? 0 : -1;
}

#if !MVTP_OLDER_VERSION
void *MVTP_tpobj_disamctxt_load(MVTP_tpdb *db, int offset) {
    int ok = 0;
    int32_t size = MVTP_read_int(db, offset, &ok);
    int32_t n = ok ? MVTP_read_int(db, 0, &ok) : 0;
    int32_t width = ok ? MVTP_read_int(db, 0, &ok) : 0;
    if (!ok || n < 1 || n > kMaxSide || (width != 16 && width != 8)) return nullptr;
    int step = width / 8;
    long cells = static_cast<long>(n) * n * step;
    if (size != cells + 8) std::fprintf(stderr, "unmatched size for disamxtxt: %d %ld\n", size, cells + 8);
    // A table is up to kMaxSide squared cells and a sentence reads a few of them: they are
    // kept as stored rather than copied out cell by cell. Read before allocating: a
    // damaged side must not make a table the record cannot hold.
    MVTP_fview stored;
    if (cells > INT32_MAX || !MVTP_read_view(db, cells, 0, &stored)) return nullptr;
    auto *t = static_cast<MVTP_disamctxt *>(MVTP_calloc(1, sizeof(MVTP_disamctxt)));
    if (!t) {
        MVTP_fview_release(&stored);
        return nullptr;
    }
    t->n = n;
    t->width = width;
    t->stored = stored;
    return t;
}

int MVTP_tpobj_disamctxt_pstload(MVTP_tpdb *, void *) { return 1; }
void MVTP_tpobj_disamctxt_delete(void *obj) { MVTP_disamctxt_delete(static_cast<MVTP_disamctxt *>(obj)); }
int MVTP_tpobj_disamctxt_write(void *obj, char *dst, const void *ctx) {
    return MVTP_disamctxt_write(static_cast<const MVTP_disamctxt *>(obj), dst, ctx);
}
#endif

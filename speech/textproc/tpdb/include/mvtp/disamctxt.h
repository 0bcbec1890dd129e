// The word disambiguation context table: a square table of signed costs for one context
// class following another, read from its text form by tpdb_build and from its record by
// the database, and looked up by the disambiguation search.
//
// Record body (after the record's length word):
//   offset 0   int32  n, the table's side
//   offset 4   int32  cell width in bits (16 or 8)
//   offset 8   n * n cells, row-major, signed, little-endian
#pragma once

#include <mvtp/io.h>

#include <cstdint>

constexpr int MVTP_DISAMCTXT_NONE = 100000;  // the lookup's answer outside the table

struct MVTP_disamctxt {
    int32_t n;      // side: classes 0 .. n - 1
    int32_t width;  // bits per cell: 16 or 8
    int16_t *cells; // n * n, row-major, whatever the width (8-bit values fit); null when stored is held
    MVTP_fview stored;  // a loaded table's cells as the record holds them
};

// A table of side n (1 .. 32767) and width 16 or 8, all cells 0; null otherwise.
MVTP_disamctxt *MVTP_disamctxt_new(int n, int width);
void MVTP_disamctxt_delete(MVTP_disamctxt *t);
// The cell (a, b); b == -1 is the last column. MVTP_DISAMCTXT_NONE without a table, with
// a or b out of range or a width that is neither 16 nor 8.
int MVTP_disamctxt_lookup(const MVTP_disamctxt *t, int a, int b);
// From the text form: a first line whose first field is the class count N, then one value
// per line in the third field, N values a row, each row's last cell their average. Null
// (with a message on standard error) for a malformed or too long text.
MVTP_disamctxt *MVTP_deserialise_disamctxt(const char *text);
MVTP_disamctxt *MVTP_disamctxt_readtxt(const char *path);
// The record body: its size when dst is null, else 1 after writing it; swap (non-null)
// reverses the two integers.
int MVTP_disamctxt_write(const MVTP_disamctxt *t, char *dst, const void *swap);
// Into a block of at least the body's size: 0, or -1 when it does not fit. With a null
// block, the size.
int MVTPPy_disamctxt_write(const MVTP_disamctxt *t, MVTP_fixedbuf *out);

// Linear algebra in Q16: 3 x 3 products and inverse (colour matrices), Gauss-Jordan
// elimination in place, and the natural cubic spline that tuning curves are read with.
#include <camera3a/AlFix.h>

#include <stddef.h>

namespace {

// Row-major access to an n x n matrix.
int32_t& At(int32_t* m, uint32_t n, uint32_t r, uint32_t c) { return m[static_cast<size_t>(r) * n + c]; }

uint32_t Abs(int32_t v) { return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v); }

// Cofactor (r, c) of a 3 x 3 matrix.
int32_t Cofactor(const int32_t* m, int r, int c) {
    // Taking the next two rows and columns cyclically builds the cofactor's sign in. For (0, 1)
    // this gives m[5] * m[6] - m[3] * m[8], already the negated minor.
    int r0 = (r + 1) % 3, r1 = (r + 2) % 3, c0 = (c + 1) % 3, c1 = (c + 2) % 3;
    // Wraps like every sum of the library (a subtraction of ints would be undefined).
    return static_cast<int32_t>(static_cast<uint32_t>(AlFixMul(m[r0 * 3 + c0], m[r1 * 3 + c1])) -
                                static_cast<uint32_t>(AlFixMul(m[r0 * 3 + c1], m[r1 * 3 + c0])));
}

}  // namespace

extern "C" {

void AlFixMul3x3(int32_t* out, const int32_t* a, const int32_t* b) {
    // Collected in a local first, so out may be the same array as a or b.
    int32_t r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i * 3 + j] = AlFixMac3(a[i * 3], b[j], a[i * 3 + 1], b[3 + j], a[i * 3 + 2], b[6 + j]);
    for (int i = 0; i < 9; ++i) out[i] = r[i];
}

void AlFixMul3x1(int32_t* out, const int32_t* m, const int32_t* v) {
    int32_t r[3];
    for (int i = 0; i < 3; ++i) r[i] = AlFixMac3(m[i * 3], v[0], m[i * 3 + 1], v[1], m[i * 3 + 2], v[2]);
    for (int i = 0; i < 3; ++i) out[i] = r[i];
}

// Returns 1 on success and 0 for a determinant that is zero in Q16, which includes one too small
// to represent. In that case the first column of out has already been overwritten. Because out is
// written while m is still being read, the two must not overlap.
int32_t AlFixMInv3x3(int32_t* out, const int32_t* m) {
    int32_t cof[9];
    for (int c = 0; c < 3; ++c) cof[c] = Cofactor(m, 0, c);
    for (int c = 0; c < 3; ++c) out[c * 3] = cof[c];  // what is known before the determinant
    int32_t det = AlFixMac3(m[0], cof[0], m[1], cof[1], m[2], cof[2]);
    if (det == 0) return 0;
    for (int r = 1; r < 3; ++r)
        for (int c = 0; c < 3; ++c) cof[r * 3 + c] = Cofactor(m, r, c);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[r * 3 + c] = AlFixDiv(cof[c * 3 + r], det);  // adjugate / det
    // The swapped indices cof[c * 3 + r] do the transposition that turns cofactors into the
    // adjugate.
    return 1;
}

// Solves a * x = b in place: b becomes the solution and a its inverse, with pivots holding one
// entry per row. On a zero pivot it returns 0 and leaves a and b partly reduced.
int32_t AlFixSoe1Gauss(uint32_t n, int32_t* a, int32_t* b, uint16_t* pivots) {
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t best = i;
        // The largest remaining entry of the column becomes the pivot, since the reciprocal of a
        // small one would lose accuracy or overflow in Q16.
        for (uint32_t r = i + 1; r < n; ++r)
            if (Abs(At(a, n, r, i)) > Abs(At(a, n, best, i))) best = r;
        if (At(a, n, best, i) == 0) return 0;
        pivots[i] = static_cast<uint16_t>(best);
        if (best != i) {
            // Whole rows are exchanged, including the columns to the left, which already hold
            // parts of the inverse.
            for (uint32_t c = 0; c < n; ++c) {
                int32_t t = At(a, n, i, c);
                At(a, n, i, c) = At(a, n, best, c);
                At(a, n, best, c) = t;
            }
            int32_t t = b[i];
            b[i] = b[best];
            b[best] = t;
        }
        int32_t inv = AlFixDiv(ALFIX_ONE, At(a, n, i, i));
        // Writing 1.0 before the row is scaled leaves the reciprocal in this cell, so the inverse
        // grows in the matrix's own storage. For n = 1 with a = 2.0 and b = 6.0, a ends as 0.5 and
        // b as 3.0.
        At(a, n, i, i) = ALFIX_ONE;
        for (uint32_t c = 0; c < n; ++c) At(a, n, i, c) = AlFixMul(At(a, n, i, c), inv);
        b[i] = AlFixMul(b[i], inv);
        for (uint32_t k = 0; k < n; ++k) {
            if (k == i) continue;
            int32_t d = At(a, n, k, i);
            // Cleared for the same reason: the elimination then leaves -d times the pivot row's
            // entry here, as the inverse needs. d must be saved first.
            At(a, n, k, i) = 0;
            for (uint32_t c = 0; c < n; ++c) At(a, n, k, c) -= AlFixMul(d, At(a, n, i, c));
            b[k] -= AlFixMul(d, b[i]);
        }
    }
    // Undo the row exchanges on the inverse's columns, last exchange first.
    for (uint32_t i = n; i-- > 0;) {
        uint32_t p = pivots[i];
        if (p == i) continue;
        for (uint32_t r = 0; r < n; ++r) {
            int32_t t = At(a, n, r, i);
            At(a, n, r, i) = At(a, n, r, p);
            At(a, n, r, p) = t;
        }
    }
    return 1;
}

// Solves for the second derivatives m at the knots. With k = n - 2, work needs k * k entries,
// pivots k and m n. The record keeps the pointers, so x, y and m must outlive it. Failure returns
// null and leaves spl unchanged.
AlFixSpl* AlFixSplPre(AlFixSpl* spl, uint32_t n, const int32_t* x, const int32_t* y, int32_t* m,
                      int32_t* work, uint16_t* pivots) {
    if (spl == nullptr || x == nullptr || y == nullptr || m == nullptr || n < 2) return nullptr;
    uint32_t k = n - 2;  // interior points
    if (k > 0 && (work == nullptr || pivots == nullptr)) return nullptr;
    // Knots that do not increase make the system singular (a zero-width interval).
    for (uint32_t i = 0; i + 1 < n; ++i)
        if (x[i + 1] <= x[i]) return nullptr;
    for (uint32_t r = 0; r < k; ++r) {
        uint32_t i = r + 1;
        for (uint32_t c = 0; c < k; ++c) At(work, k, r, c) = 0;
        // Tridiagonal row for interior knot i: the neighbouring interval widths beside twice their
        // sum, with six times the change of slope on the right. Knots x = 0, 1, 2 with y = 0, 1, 0
        // give 4 * m[1] = -12, so m[1] = -3.
        At(work, k, r, r) = 2 * (x[i + 1] - x[i - 1]);
        if (r > 0) At(work, k, r, r - 1) = x[i] - x[i - 1];
        if (r + 1 < k) At(work, k, r, r + 1) = x[i + 1] - x[i];
        int32_t right = AlFixDiv(y[i + 1] - y[i], x[i + 1] - x[i]);
        int32_t left = AlFixDiv(y[i] - y[i - 1], x[i] - x[i - 1]);
        m[i] = 6 * (right - left);
    }
    // m + 1 goes in as the right side and comes back as the solution; the natural end conditions
    // are the two zeros set next.
    if (k > 0 && !AlFixSoe1Gauss(k, work, m + 1, pivots)) return nullptr;
    m[0] = 0;
    m[n - 1] = 0;
    spl->ulNum = n;
    spl->plX = x;
    spl->plY = y;
    spl->plM = m;
    spl->plWork = work;
    spl->pusPivots = pivots;
    spl->ulLast = n / 2;
    return spl;
}

int32_t AlFixSpline(AlFixSpl* spl, int32_t xv) {
    const int32_t* x = spl->plX;
    const int32_t* y = spl->plY;
    const int32_t* m = spl->plM;
    uint32_t n = spl->ulNum;
    // Input outside the knots is held to the end values, without extrapolation.
    if (xv <= x[0]) xv = x[0];
    if (xv >= x[n - 1]) return y[n - 1];
    // The search starts from the interval of the last call, which is quick for slowly changing
    // input. Since it is written back, calls on one record from several threads need a lock.
    uint32_t i = spl->ulLast < n - 1 ? spl->ulLast : n - 2;
    while (i > 0 && xv < x[i]) --i;
    while (i + 1 < n - 1 && xv >= x[i + 1]) ++i;
    spl->ulLast = i;
    int32_t h = x[i + 1] - x[i];
    int32_t t = xv - x[i];
    int32_t slope = AlFixDiv(y[i + 1] - y[i], h) - AlFixDiv(AlFixMul(h, 2 * m[i] + m[i + 1]), 6 << 16);
    int32_t t2 = AlFixMul(t, t);
    int32_t t3 = AlFixMul(t2, t);
    int32_t cubic = AlFixDiv(m[i + 1] - m[i], AlFixMul(6 << 16, h));
    // With the example knots above, xv = 0.5 has slope 1.5 and cubic -0.5, giving 0.75 + 0 -
    // 0.0625 = 0.6875.
    return y[i] + AlFixMul(slope, t) + AlFixMul(m[i] / 2, t2) + AlFixMul(cubic, t3);
}

}  // extern "C"

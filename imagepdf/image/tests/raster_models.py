"""Reference models of the image library's raster operations, written from their formulas
with numpy and scipy. Each command reads raw little-endian arrays the test wrote and
writes the expected result beside them; the test compares byte for byte."""
import colorsys
import sys

import numpy as np
from scipy import ndimage


def load16(path, w, h):
    return np.fromfile(path, dtype="<u2").reshape(h, w).astype(np.int64)


def save(path, a, dtype):
    np.asarray(a).astype(dtype).tofile(path)


def unpack(p):
    """Blue, green, red with a field at its maximum giving 255."""
    b, g, r = p & 0x1F, (p >> 5) & 0x3F, p >> 11
    e = lambda f, bits: np.where(f == (1 << bits) - 1, 255, f << (8 - bits))
    return e(b, 5), e(g, 6), e(r, 5)


def pack(r, g, b):
    return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)


def rotate_draw(args):
    """One-angle drawing by inverse mapping, nearest neighbour, onto a zero destination;
    cosine and sine come from the engine's own trigonometry."""
    src, sw, sh, dw, dh, cx, cy, c, s, out = args
    sw, sh, dw, dh, cx, cy = map(int, (sw, sh, dw, dh, cx, cy))
    c, s = float(c), float(s)
    s_img = load16(src, sw, sh)
    xs = [0, int(c * sw), int(c * sw - s * sh), int(-s * sh)]
    ys = [0, int(s * sw), int(s * sw + c * sh), int(c * sh)]
    bw, bh = max(xs) - min(xs), max(ys) - min(ys)
    left, top = cx - bw // 2, cy - bh // 2
    d = np.zeros((dh, dw), dtype=np.int64)
    for y in range(max(top, 0), min(top + bh, dh)):
        row = float(y - top + min(ys))
        for x in range(max(left, 0), min(left + bw, dw)):
            col = float(x - left + min(xs))
            sx, sy = int(s * row + c * col), int(c * row - s * col)
            if 0 <= sx < sw and 0 <= sy < sh:
                d[y, x] = s_img[sy, sx]
    save(out, d, "<u2")


def effects(args):
    """The colour effects of a 16-bit picture, one output file per effect."""
    src, w, h, prefix = args
    p = load16(src, int(w), int(h))
    b, g, r = unpack(p)
    y = 30 * r + 59 * g + 11 * b
    c8 = lambda v: np.clip(v, 0, 255)
    save(prefix + "invert", (~p) & 0xFFFF, "<u2")
    bw = (y // 12800) * 255
    save(prefix + "bw", pack(bw, bw, bw), "<u2")
    grey = y // 100
    save(prefix + "grey", pack(grey, grey, grey), "<u2")
    save(prefix + "washout", pack(224 + (r >> 3), 224 + (g >> 3), 224 + (b >> 3)), "<u2")

    def tint(tr, tg, tb):
        def ch(t):
            if t > 0:
                return t * grey // 255
            # C division truncates toward zero; the values here are never negative.
            return grey * (t + 255) // 255 - t
        return pack(c8(ch(tr)), c8(ch(tg)), c8(ch(tb)))

    save(prefix + "sepia", tint(245, 228, 208), "<u2")
    save(prefix + "inverse", tint(-16, -32, -64), "<u2")
    # contrast 40, brightness -30
    cc = int(np.floor(np.float32(40) * np.float32(192) / np.float32(100) + np.float32(0.5)))
    bb = -int(np.floor(np.float32(30) * np.float32(192) / np.float32(100) + np.float32(0.5)))
    sl = np.float32(256) / np.float32(256 - cc) if cc >= 0 else np.float32(cc + 256) / np.float32(256)
    i = np.arange(256, dtype=np.float32)
    t = c8(bb + np.trunc((np.float32(256) - np.float32(256) * sl) * np.float32(0.5) + i * sl).astype(np.int64))
    save(prefix + "contrast", pack(t[r], t[g], t[b]), "<u2")


def tent(args):
    """Tent weight tables in single precision: first, last and the weights per position."""
    n, m, out = int(args[0]), int(args[1]), args[2]
    f = np.float32
    a = f(m) / f(n)
    b = f(1) / a if a < 1 else f(1)
    e = min(a, f(1))
    taps = 2 * int(np.ceil(b)) + 1
    rows = []
    for i in range(m):
        c = f(i) / a
        first = max(0, int(np.floor(c - b)))
        last = min(n - 1, int(c + b))
        if last - first >= taps:
            first += 1
        w = {}
        for x in range(first, last + 1):
            d = abs((c - f(x)) * e)
            w[x] = e * (f(1) - d) if d < 1 else f(0)
        lo, hi = first, last
        while lo < hi and w[lo] == 0:
            lo += 1
        while hi > lo and w[hi] == 0:
            hi -= 1
        total = f(0)
        for x in range(lo, hi + 1):
            total = f(total + w[x])
        rows.append([lo, hi] + [int(w[x] / total * f(65535)) for x in range(lo, hi + 1)])
    with open(out, "w") as fh:
        for r in rows:
            fh.write(" ".join(map(str, r)) + "\n")


def area(args):
    """12-bit area shares. Reduce: source pixel i covers [i m 4096 / n, (i + 1) m 4096 / n)
    of the destination, split at the destination pixel edge. Enlarge: the centre of
    destination pixel j on the source, its index and its shares of it and of the next."""
    n, m, mode, out = int(args[0]), int(args[1]), args[2], args[3]
    rows = []
    if mode == "reduce":
        for i in range(n):
            p0, p1 = i * m * 4096 // n, (i + 1) * m * 4096 // n
            idx = p0 >> 12
            edge = (idx + 1) << 12
            rows.append((idx, min(p1, edge) - p0, max(p1 - edge, 0)))
    else:
        for j in range(m):
            q = max(((2 * j + 1) * n * 4096 // m - 4096) // 2, 0)
            idx, frac = q >> 12, q & 4095
            if idx >= n - 1:
                idx, frac = n - 1, 0
            rows.append((idx, 4096 - frac, frac))
    with open(out, "w") as fh:
        for r in rows:
            fh.write(" ".join(map(str, r)) + "\n")


def gauss_pass(args):
    """One horizontal pass with k = min(line / 2, taps / 2) and the centre 2k + 1 taps:
    output j of the first k takes the k + j pixels from the line's start (the taps from
    k - j on), output j of the last k the k + j pixels to the line's end, the others the
    2k + 1 pixels around them; each is divided by the weights it used."""
    src, w, h, kernel, out = args
    w, h = int(w), int(h)
    p = load16(src, w, h)
    k = np.array([int(v) for v in kernel.split(",")], dtype=np.int64)
    b, g, r = unpack(p)
    half = len(k) // 2
    kk = min(w // 2, half)
    centre = k[half - kk:half + kk + 1]
    ch = [np.zeros_like(v) for v in (r, g, b)]
    for j in range(w):
        if j < kk:
            lo, hi = 0, j + kk
        elif j > w - 1 - kk:
            lo, hi = j - kk + 1, w
        else:
            lo, hi = j - kk, j + kk + 1
        taps = centre[lo - j + kk:hi - j + kk]
        for o, v in zip(ch, (r, g, b)):
            o[:, j] = (v[:, lo:hi].astype(np.int64) * taps).sum(axis=1) // taps.sum()
    save(out, pack(*ch), "<u2")


def unsharp(args):
    """((A + 10,000) source - A blurred) / 10,000 per channel, truncated, clamped."""
    src, blurred, w, h, amount, out = args
    p, q = load16(src, int(w), int(h)), load16(blurred, int(w), int(h))
    a = int(np.floor(0.5 + float(amount) * 10000))
    res = []
    for o, bl in zip(unpack(p), unpack(q)):
        v = ((a + 10000) * o - a * bl)
        v = np.sign(v) * (np.abs(v) // 10000)
        res.append(np.clip(v, 0, 255))
    b, g, r = res
    save(out, pack(r, g, b), "<u2")


def hsl(args):
    """Hue, lightness, saturation of colorsys for every colour listed."""
    for item in args[0].split(";"):
        r, g, b = (int(v) / 255 for v in item.split(","))
        h, l, s = colorsys.rgb_to_hls(r, g, b)
        print(f"{h:.12f} {s:.12f} {l:.12f}")


def psnr(args):
    """PSNR in dB between two PPM files of the same size."""
    def read(path):
        data = open(path, "rb").read()
        parts, pos = [], 0
        while len(parts) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            start = pos
            while not data[pos:pos + 1].isspace():
                pos += 1
            parts.append(data[start:pos])
        pos += 1
        w, h = int(parts[1]), int(parts[2])
        return np.frombuffer(data[pos:pos + w * h * 3], dtype=np.uint8).reshape(h, w, 3).astype(np.float64)
    a, b = read(args[0]), read(args[1])
    mse = np.mean((a - b) ** 2)
    print(99.0 if mse == 0 else 10 * np.log10(255 * 255 / mse))


if __name__ == "__main__":
    globals()[sys.argv[1]](sys.argv[2:])

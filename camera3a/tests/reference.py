#!/usr/bin/env python3
"""Reference values for the fixed-point signal tests, from numpy and scipy.

usage: reference.py fft|butter|solve|spline|lfilter|ctemp|scene|lvc|ae_spdc|ae_loop|ae_gv|ae_meter|ae_scn < numbers; prints
numbers, one per line. Q16 inputs arrive as their real values.
"""
import sys

import numpy as np


def ctemp(x, y):
    """Colour temperature of (x, y) by the cubic in n = (x - 0.3320) / (y - 0.1858), with
    x outside 0.25..0.55 giving n = 0 and y outside 0.25..0.5 a fixed denominator."""
    num = x - 21757 / 65536 if 0.25 <= x <= 36044 / 65536 else 0.0
    den = y - 12176 / 65536 if 0.25 <= y <= 0.5 else 10630 / 65536
    n = num / den
    return ((-437 * n + 3601) * n - 6861) * n + 5514.3


def membership(t, v):
    c, inner, outer = t
    d = abs(v - c) - inner
    if d <= 0:
        return 1.0
    if outer <= inner or d >= outer - inner:
        return 0.0
    return 1.0 - d / (outer - inner)


def chroma(m, v):
    xyz = m @ v
    s = xyz.sum()
    return (0.0, 0.0) if s == 0 else (xyz[0] / s, xyz[1] / s)


SRGB = np.array([[0.4124, 0.3576, 0.1805], [0.2126, 0.7152, 0.0722], [0.0193, 0.1192, 0.9505]])


def scene(v):
    """Region chromaticities and scene scores. Input: grid (768), window map (256), XYZ
    matrix (9), gains (3), colour matrix (9), region Bv (9) and metered values (9),
    whole-frame Bv, metered, green ratio, 13 histogram bins (fractions), then the
    triples: sky common 4, blue 2, obscured 2, cloudy 2, night 2, green 2, backlight 3."""
    grid, v = v[:768].reshape(3, 256), v[768:]
    wmap, v = v[:256].astype(int), v[256:]
    xyz, v = v[:9].reshape(3, 3), v[9:]
    gains, v = v[:3], v[3:]
    cc, v = v[:9].reshape(3, 3), v[9:]
    bv, v = v[:9], v[9:]
    mv, v = v[:9], v[9:]
    fbv, fmv, green, v = v[0], v[1], v[2], v[3:]
    bins, v = v[:13], v[13:]
    t = v.reshape(-1, 3)
    comm, blue, obsc, cloud, night, grn, bl = t[0:4], t[4:6], t[6:8], t[8:10], t[10:12], t[12:14], t[14:17]
    sums = np.zeros((9, 3))
    for i in range(256):
        if wmap[i] < 9:
            sums[wmap[i]] += grid[:, i]
    raw = [chroma(xyz, s) for s in sums]
    cor = [chroma(SRGB, cc @ (s * gains)) for s in sums]
    scores = [membership(comm[0], bv[r]) * membership(comm[1], mv[r]) * membership(comm[2], raw[r][0]) *
              membership(comm[3], raw[r][1]) for r in range(9)]
    counted = [r for r in range(9) if scores[r] > 0.5]
    stage, cx, cy = 0.0, 0.0, 0.0
    if counted:
        stage = np.mean([scores[r] for r in counted])
        cx = np.mean([raw[r][0] for r in counted])
        cy = np.mean([raw[r][1] for r in counted])
    stages = []
    for tri in (blue, obsc, cloud):
        stage = stage * membership(tri[0], cx) * membership(tri[1], cy)
        stages.append(stage)
    dark_w = [-3.0 + 0.5 * k for k in range(6)]
    dark = sum(bins[k] * dark_w[k] for k in range(6))
    bright = sum(bins[k] * 0.5 * (k - 6) for k in range(7, 13))
    measure = (bright - dark) / 2 if bright - dark <= 2.0 else 1.0
    g = dark / bins[:6].sum() if bins[:6].sum() > 0 else 0.0
    backlight = measure * membership(bl[0], fbv) * membership(bl[1], fmv) * membership(bl[2], g)
    out = [c for p in raw for c in p] + [c for p in cor for c in p]
    out += [np.mean(scores)] + stages
    out += [membership(night[0], fbv) * membership(night[1], fmv), membership(grn[0], fbv) * membership(grn[1], green)]
    out += [measure, backlight]
    return out


def level(v):
    """Histogram range and tone curve. Input: input bits, histogram bits, limits (bins),
    clip rates, count threshold, scale, then the 10-bit samples. Output: the range ends
    in input units and the 256 tone gains (1024 = unity)."""
    in_bits, hist_bits, lim_lo, lim_hi, clip_b, clip_w, thr, scale = v[:8]
    samples = np.array(v[8:], dtype=np.int64)
    in_bits, hist_bits, scale = int(in_bits), int(hist_bits), max(1, int(scale))
    top = (1 << hist_bits) - 1
    bins = np.minimum((samples >> (10 - hist_bits)) // scale, top)
    hist = np.bincount(bins, minlength=top + 1)
    above = np.nonzero(hist[1:] > thr)[0]
    first = above[0] + 1 if len(above) else top
    low = min(lim_lo, first)
    b = top
    while b > 0 and hist[b] <= thr and b > lim_hi:
        b -= 1
    high = max(lim_hi, b)
    shift = 1 << (in_bits - hist_bits)
    low, high = low * shift, high * shift
    mx = (1 << in_bits) - 1
    low_c = low * clip_b
    high_c = mx - (mx - high) * clip_w
    s = (mx + 1) / (high_c - low_c + 1)
    start = int(low_c) if low_c >= 1 else 0
    tone = [0.0] * 256
    if low_c < 1:
        tone[0] = 1024.0
    for i in range(start + 1, min(mx, 255) + 1):
        tone[i] = np.floor(s * (i - start) / i * 1024)
    return [low, high] + tone


def lit_blocks(grid, wmap, m):
    """Each block with light: index, x, y, Y and its white-map byte (None off the map)."""
    for b in range(256):
        xyz = m @ grid[:, b]
        s = xyz.sum()
        if s <= 0:
            continue
        x, y = xyz[0] / s, xyz[1] / s
        byte = None
        if 0.25 <= x <= 0.25 + 19005 / 65536 and 0.25 <= y <= 0.25 + 15728 / 65536:
            byte = wmap[int(np.floor(y * 400 - 100)) * 120 + int(np.floor(x * 400 - 100))]
        yield b, x, y, xyz[1], byte


def awb(v):
    """White-block mean and interpolated gains. Input: grid (768), white map (11,520
    bytes), sensor matrix (9), the current point x, y, then the light sources (14 words
    each). Output: the mean x, y of the map-0 white blocks and the normalised gains at
    the current point, interpolated through their reciprocals."""
    grid, v = v[:768].reshape(3, 256), v[768:]
    wmap, v = v[:11520].astype(int), v[11520:]
    m, v = v[:9].reshape(3, 3), v[9:]
    cx, cy, v = v[0], v[1], v[2:]
    src = v.reshape(-1, 14)
    xs, ys = [], []
    for _, x, y, _, byte in lit_blocks(grid, wmap, m):
        if byte is not None and byte & 3:
            xs.append(x)
            ys.append(y)
    mean = [np.mean(xs), np.mean(ys)] if xs else [0.0, 0.0]
    d = 54087 / 65536 * src[:, 0] + 37006 / 65536 * src[:, 1]
    order = np.argsort(d, kind="stable")
    src, d = src[order], d[order]
    dq = 54087 / 65536 * cx + 37006 / 65536 * cy
    i1 = int(np.clip(np.searchsorted(d, dq, side="right") - 1, 0, len(d) - 2))
    i2 = i1 + 1
    if i1 == 0:
        i3 = i2 + 1
    elif i2 == len(d) - 1:
        i3 = i1 - 1
    else:
        i3 = i1 - 1 if dq - d[i1] < d[i2] - dq else i2 + 1
    p1, p2, p3 = src[i1], src[i2], src[i3]
    a = np.array([[p2[0] - p1[0], p3[0] - p1[0]], [p2[1] - p1[1], p3[1] - p1[1]]])
    u, w = np.linalg.solve(a, [cx - p1[0], cy - p1[1]])
    inv = (1 - u - w) / p1[2:5] + u / p2[2:5] + w / p3[2:5]
    gains = 1 / inv
    return mean + list(gains / gains.min())


def awb_regions(v):
    """Counts, regions and Ex1 shifts of the AWB statistics. Input: grid (768), white
    map (11,520 bytes), sensor matrix (9), middle and bottom lines, Ex1 mode, the 64
    scale words, then offsets as {index, dx, dy, factor}. Output: Ex1 counts (3), Ex2
    counts (3), blocks with light, and per map: white count, x/y range (4), line-region
    means (3 x 2), region {x, y, mean Y, count} (9 x 4), auxiliary point (2), largest
    region Y, totals with the Ex1 shifts (2) and without (2)."""
    grid, v = v[:768].reshape(3, 256), v[768:]
    wmap, v = v[:11520].astype(int), v[11520:]
    m, v = v[:9].reshape(3, 3), v[9:]
    middle, bottom, mode, v = int(v[0]), int(v[1]), int(v[2]), v[3:]
    scale, v = v[:64], v[64:]
    offsets = {int(r[0]): r[1:] for r in v.reshape(-1, 4)}
    ex1, ex2, blocks = np.zeros(4, int), np.zeros(4, int), 0
    maps = [{"pts": [], "line": [[] for _ in range(3)], "aux": [[] for _ in range(9)], "shift": []} for _ in range(2)]
    for b, x, y, luma, byte in lit_blocks(grid, wmap, m):
        blocks += 1
        byte = byte or 0
        ex1[(byte >> 2) & 3] += 1
        ex2[(byte >> 6) & 3] += 1
        line, col = b // 16, b % 16
        aux = min(line * 3 // 16, 2) * 3 + min(col * 3 // 16, 2)
        region = 0 if line < middle else (1 if line < bottom else 2)
        for k, bits in ((0, 0), (1, 4)):
            mp = maps[k]
            white = (byte >> bits) & 3 != 0
            if white:
                mp["pts"].append((x, y))
                mp["line"][region].append((x, y))
                mp["aux"][aux].append((x, y, luma))
            index = ((byte >> 6) & 3) << 2 | ((byte >> 2) & 3)
            if k == 0 and mode and index in (1, 2, 3, 8, 12) and index in offsets:
                dx, dy, f = offsets[index]
                if index == 12 and mode == 2:
                    i = int(np.clip(int(np.floor(x * 65536 - 16384)) >> 9, 0, 63))
                    dx, dy = dx * scale[i], dy * scale[i]
                if f > 0:
                    mp["shift"].append((x + dx, y + dy, f))
            elif white:
                mp["shift"].append((x, y, 1.0))
    out = list(ex1[1:]) + list(ex2[1:]) + [blocks]
    mean = lambda p: list(np.mean(np.array(p)[:, :2], axis=0)) if p else [0.0, 0.0]  # noqa: E731
    for mp in maps:
        pts = np.array(mp["pts"]).reshape(-1, 2)
        out += [len(pts)]
        out += [pts[:, 0].min(), pts[:, 0].max(), pts[:, 1].min(), pts[:, 1].max()] if len(pts) else [0.0] * 4
        for r in mp["line"]:
            out += mean(r)
        for r in mp["aux"]:
            out += mean(r) + [np.mean([p[2] for p in r]) if r else 0.0, len(r)]
        full = [mean(r) for r in mp["aux"] if r]
        out += list(np.mean(full, axis=0)) if full else mean(mp["pts"])
        out += [max([np.mean([p[2] for p in r]) for r in mp["aux"] if r], default=0.0)]
        sh = np.array(mp["shift"]).reshape(-1, 3)
        out += list((sh[:, :2] * sh[:, 2:]).sum(axis=0) / sh[:, 2].sum()) if len(sh) else [0.0, 0.0]
        out += mean(mp["pts"])
    return out


def asc_ratio(v):
    """Shading mix ratio at white points: v = n, n x {x, y, radius, gain, offset}, then
    (x, y) pairs; the point sits on the white map's 0.0025 grid first."""
    n = int(v[0])
    src = np.array(v[1:1 + 5 * n]).reshape(n, 5)
    pts = np.array(v[1 + 5 * n:]).reshape(-1, 2)
    q = (np.floor(pts * 400 - 100) * 163 + 16465) / 65536
    d2 = ((q[:, None, :] - src[None, :, 0:2]) ** 2).sum(axis=2)
    l = d2 / src[None, :, 2] ** 2
    m = np.clip((1 - l) * src[None, :, 3] + src[None, :, 4], 0, 2)
    return list(np.where(l < 1, m, 0).max(axis=1, initial=0))


def asc_mix(v):
    """The shading blend: v = e, count, A values, B values."""
    e, n = int(v[0]), int(v[1])
    a = np.array(v[2:2 + n], dtype=np.int64)
    b = np.array(v[2 + n:2 + 2 * n], dtype=np.int64)
    return list((e * b + (256 - e) * a) >> 8)


def otp_resize(v):
    """Bilinear resampling of a w x h plane onto ow x oh points spanning the same grid."""
    from scipy.interpolate import RegularGridInterpolator
    w, h, ow, oh = (int(t) for t in v[:4])
    plane = np.array(v[4:4 + w * h]).reshape(h, w)
    f = RegularGridInterpolator((np.arange(h), np.arange(w)), plane)
    yy, xx = np.meshgrid(np.linspace(0, h - 1, oh), np.linspace(0, w - 1, ow), indexing="ij")
    return list(f(np.stack([yy.ravel(), xx.ravel()], axis=1)))


def similarity(p, q):
    """3 x 3 matrix of the similarity on xy taking points p1, p2 onto q1, q2."""
    p1, p2, q1, q2 = complex(*p[0:2]), complex(*p[2:4]), complex(*q[0:2]), complex(*q[2:4])
    a = (q2 - q1) / (p2 - p1)
    b = q1 - a * p1
    return np.array([[a.real, -a.imag, b.real], [a.imag, a.real, b.imag], [0, 0, 1]])


def cp1(v):
    """v = target points, box points, reference points, measured points (4 each):
    the result matrix (measured to target after box to reference) and its inverse."""
    target, box, ref, measured = v[0:4], v[4:8], v[8:12], v[12:16]
    m = similarity(measured, target) @ similarity(box, ref)
    return list(m.ravel()) + list(np.linalg.inv(m).ravel())


def cp2(v):
    """v = golden patches (7 x RGB), unit patches, 7 weights: the weighted least-squares
    matrix from unit to golden (columns summing to 1) and each converted patch's polar
    form of (R - G, B - G) in degrees."""
    ref = np.array(v[0:21]).reshape(7, 3)
    unit = np.array(v[21:42]).reshape(7, 3)
    w = np.array(v[42:49])
    ref, unit = ref / ref[3] * 0.75, unit / unit[3] * 0.75
    a = (w[:, None, None] * unit[:, :, None] * unit[:, None, :]).sum(axis=0)
    b = (w[:, None, None] * unit[:, :, None] * ref[:, None, :]).sum(axis=0)
    m = np.linalg.solve(a, b).T
    m = m / m.sum(axis=0)
    conv = unit @ m.T
    da, db = conv[:, 0] - conv[:, 1], conv[:, 2] - conv[:, 1]
    polar = np.stack([np.hypot(da, db), np.degrees(np.arctan2(db, da)) % 360], axis=1)
    return list(m.ravel()) + list(polar.ravel())


MOVES = [[(4, 0), (0, 0), (0, 0), (0, 0), (1, 1), (0, 0)],
         [(4, 3), (0, 3), (2, 0), (0, 3), (1, 0), (1, 0)],
         [(4, 0), (3, 2), (2, 0), (3, 2), (2, 0), (2, 0)],
         [(4, 3), (3, 0), (0, 0), (3, 0), (2, 3), (3, 0)],
         [(4, 0), (4, 0), (4, 0), (5, 2), (4, 0), (4, 0)],
         [(5, 0), (5, 0), (0, 0), (5, 0), (5, 0), (5, 0)]]


class Biquad:
    def __init__(self, kind, fc, fs=30.0):
        from scipy import signal
        self.b, self.a = signal.butter(2, fc / (fs / 2), btype=kind)
        self.z = np.zeros(2)

    def __call__(self, x):
        from scipy import signal
        y, self.z = signal.lfilter(self.b, self.a, [x], zi=self.z)
        return y[0]


class Convergence:
    """The AE convergence loop in floating point: filters from scipy.signal.butter run
    through lfilter, the event table, the state table and the damped loop."""

    def __init__(self, prm, dbl):
        self.prm, self.dbl = prm, dbl
        self.lv, self.le, self.hh, self.lr = Biquad("low", 10), Biquad("low", 0.5), Biquad("high", 1), Biquad("low", 0.5)
        self.osc, self.state, self.hold, self.u = False, 4, -1, 0.0

    def step(self, e):
        v = self.lv(e)
        env = self.le(abs(v))
        h = self.hh(v)
        r = self.lr(abs(h) if env > 0.4 else 0.0)
        ratio = r / max(env, 0.4)
        self.osc = ratio > (0.2 if self.osc else 0.4)
        if self.hold >= 0:
            self.hold -= 1
        if self.hold == 0:
            ev = 2
        elif abs(v) > 2.75:
            ev = 0
        elif self.osc:
            ev = 1
        elif abs(v) < self.prm[1][0]:
            ev = 3
        elif abs(v) > self.prm[0][0]:
            ev = 4
        else:
            ev = 5
        self.state, act = MOVES[self.state][ev]
        if act == 1:
            self.hold = self.prm[0][1]
        elif act == 2:
            self.hold = self.prm[1][1]
        elif act == 3:
            self.hold = -1
        a, n, c, d = self.prm[1 if self.state <= 1 else 0]
        w = 2 * np.pi / (d + 15.0)
        k = w * w * (1 - 0.27 * np.log2(1 + max(c, 0)))
        if self.state <= 1 and self.dbl == 1:
            self.u = 0.0
        corr = 2 * w * self.u
        self.u = self.u - k * v - 2 * w * self.u
        return corr, ev


def widen(e, sig=3.0):
    b = 0.75 * sig
    return 2 * e - b if e > b else (2 * e + b if e < -b else e)


def ae_spdc(v):
    """Parameter sets (a, n, c, d) x 2, double-speed flag, then errors: per frame the
    correction, the state and the event."""
    prm = [v[0:4], v[4:8]]
    prm = [(p[0], int(p[1]), p[2], p[3]) for p in prm]
    cv = Convergence(prm, int(v[8]))
    out = []
    for e in v[9:]:
        corr, ev = cv.step(e)
        out += [corr, cv.state, ev]
    return out


def ae_loop(v):
    """Closed loop: a scene of brightness position + offset, metered as the error of the
    exposure position; the exposure follows position - correction each frame.
    Input: start offset, frames, then optionally the program's resolution and the
    sensor's headroom above the target; prints the error per frame.
    A program table interpolates each segment in sixteenths, rounding down, and the next
    position is what the program gave: so the position falls to that resolution every
    frame, and a correction smaller than one step upwards is lost. A metered frame
    cannot show more than the sensor's white."""
    offset, frames = v[0], int(v[1])
    step = v[2] if len(v) > 2 else 0.0
    headroom = v[3] if len(v) > 3 else np.inf
    cv = Convergence([(1.0, 8, 2.0, 0.0), (0.5, 8, 2.0, 1.0)], 0)
    scene = 4.0 + offset
    posi, corr, out = 4.0, 0.0, []
    for _ in range(frames):
        ev = posi - corr
        if step:
            ev = np.floor(ev / step) * step
        err = scene - ev
        out.append(err)
        posi = ev
        corr, _ = cv.step(widen(min(err, headroom)))
    return out


def ae_gv(v):
    """Gain from metering: A0 T0 S0 G0 m1 m2 m3 m5, then Av Tv Sv."""
    a0, t0, s0, g0, m1, m2, m3, m5, av, tv, sv = v
    e = 2 ** (m3 + m5 + g0 + av + s0 - a0 - sv + 4.125)
    f = 2 ** (g0 + m1 + t0 - tv + 4)
    g = 2 ** (m2 + 4)
    h = 2 ** (m1 + 4)
    if e - f <= 0:
        return [-15.0]
    if g - h <= 0:
        return [15.0]
    return [min(15.0, max(-15.0, np.log2(e - f) - np.log2(g - h)))]


def ae_log2(x):
    """log2 with an 8-bit mantissa from a table of log2(i) rounded to Q16."""
    if x <= 0:
        return -16.0
    x = min(x, 512.0 - 2 ** -16)
    e = int(np.floor(np.log2(x)))
    i = int(np.floor(x * 2.0 ** (7 - e)))
    if i >= 256:
        i, e = 128, e + 1
    return round(np.log2(i) * 65536) / 65536 + e - 7


def ae_meter(v):
    """Metering in floating point. Input: columns rows bits white grey pixels, luminance
    coefficients (4), black levels (4), metering mode, backlight mode, then per block the
    statistic, the zone and the class weight. Prints the brightness, mean, min, max,
    mean absolute deviation and 13 histogram fractions (0.5 EV from -3.0)."""
    cols, rows, bits, white, grey, p = int(v[0]), int(v[1]), v[2], v[3], v[4], v[5]
    ycff, black, mode, bkl = v[6:10], v[10:14], int(v[14]), int(v[15])
    n = cols * rows
    stat, zone, wei = v[16:16 + n], v[16 + n:16 + 2 * n].astype(int), v[16 + 2 * n:16 + 3 * n]
    # Optional: face window (x y w h ratio bias, w x h weights), then scene correction
    # (Bv lo hi, rows x 8 table bytes, 13 histogram fractions, sky, Mv, Mv reference,
    # five offset max gain triples).
    extra = list(v[16 + 3 * n:])
    face = None
    if extra:
        fx, fy, fw, fh, fratio, fbias = extra[:6]
        fw, fh = int(fw), int(fh)
        ftab = np.array(extra[6:6 + fw * fh]).reshape(fh, fw)
        extra = extra[6 + fw * fh:]
        x0 = int(min(max(fx - fw // 2, 0), cols - fw))
        y0 = int(min(max(fy - fh // 2, 0), rows - fh))
        fmap = np.zeros((rows, cols))
        fmap[y0:y0 + fh, x0:x0 + fw] = ftab
        face = (fmap.ravel(), fratio, fbias)
    scn = None
    if extra:
        bv, lo, hi = extra[:3]
        nrows = int(round((hi - lo) / 0.5)) + 1
        tab = np.array(extra[3:3 + 8 * nrows]).reshape(nrows, 8)
        hist = np.array(extra[3 + 8 * nrows:16 + 8 * nrows])
        sky, mv, mvref = extra[16 + 8 * nrows:19 + 8 * nrows]
        prm = np.array(extra[19 + 8 * nrows:34 + 8 * nrows]).reshape(5, 3)
        pos = min(max((bv - lo) * 2, 0), nrows - 1)
        i, f = int(np.floor(pos)), pos - np.floor(pos)
        t = (tab[i] * (1 - f) + tab[min(i + 1, nrows - 1)] * f) / 16
        dark = hist[0:6] @ (-3.0 + 0.5 * np.arange(6)) / hist[0:6].sum() if hist[0:6].sum() else 0.0
        bright = hist[7:13] @ (0.5 * np.arange(1, 7)) / hist[7:13].sum() if hist[7:13].sum() else 0.0
        sky = min(max(sky, 0), 2)
        q = [min(4, max(0, -dark)), min(4, max(0, bright)), 2 - sky, mv - mvref, min(2, sky)]
        lim = [min(p[1], max(0, t[3 + j] * q[j] * p[2] - p[0])) for j, p in enumerate(prm)]
        scn = (t[0], 2 ** t[2], lim)
    ratio = white / grey
    scale = ratio / (2 ** bits * p)
    x = (stat - sum(black[c] * p * ycff[c] for c in range(4))) * scale
    x = np.maximum(x, 0.63 / ratio)
    ev = np.array([ae_log2(t) for t in x])
    zsum = sum(ev[zone == z].sum() for z in range(9))
    znum = sum((zone == z).sum() for z in range(9))
    cls = np.clip(np.floor((ev + 3.0) / 2), 0, 2).astype(int)
    S = [np.sum(ev[cls == k] * wei[cls == k]) for k in range(3)]
    W = [np.sum(wei[cls == k]) for k in range(3)]
    idx = bkl + 2 * mode
    if idx == 0:
        b = zsum / znum
    elif idx == 2:
        b = sum(S) / sum(W)
    else:
        c = (scn[1] if scn else 1.0) if idx in (4, 6) else 1 / 7
        bright = W[2] + (S[2] - W[2]) * c
        dark = (W[0] + S[0]) / c - W[0]
        r = bright / S[2] if S[2] != 0 else 1.0
        t = dark / S[0] if S[0] != 0 else 1.0
        b = (S[1] + bright + dark) / (W[1] + r * W[2] + t * W[0])
        if scn:
            b -= scn[0]
            if idx in (4, 6):
                b -= max(0, max(scn[2])) + min(0, min(scn[2]))
        if face and idx >= 6 and face[0].sum() > 0:
            fv = (ev * face[0]).sum() / face[0].sum() - face[2]
            b += (fv - b) * face[1]
    mean = ev.mean()
    hist = [np.sum((ev >= -3.0 + 0.5 * k) & (ev < -2.5 + 0.5 * k)) / n for k in range(13)]
    return [b, mean, ev.min(), ev.max(), np.abs(ev - mean).mean()] + hist


def flk_power(v):
    """Flicker power of one frame. Input: N, row sampling rate, the two frequencies, the
    previous and the current frame's N rows. The frame ratio (v / previous - 1) x 256 is
    smoothed by [1/4 1/2 1/4] and taken at each frequency's bin by numpy.fft (the
    frequencies folded into the band lie on bins); prints the two powers re^2 + im^2."""
    n, rate, freqs = int(v[0]), v[1], v[2:4]
    prev, cur = np.maximum(v[4:4 + n], 255), np.maximum(v[4 + n:4 + 2 * n], 255)
    s = (cur / prev - 1) * 256
    t = np.convolve(s, [0.25, 0.5, 0.25], mode="same")
    t[0], t[-1] = (s[0] + s[1]) / 2, (s[-2] + s[-1]) / 2
    spectrum = np.fft.fft(t) / n
    out = []
    for f in freqs:
        k = (f % rate) * n / rate
        assert abs(k - round(k)) < 1e-9, "frequency off the bins"
        z = spectrum[int(round(k)) % n]
        out.append(abs(z) ** 2)
    return out


def flk_detect(v):
    """The detector's evaluation in floating point, with scipy's Butterworth low-pass as
    the phase filter. Input: N, row sampling rate, frame rate, exposure time, the six
    tuning words, the bin window, the frame count, then the frames' rows. Prints per frame
    the two analyses' flags (1 dominant, 2 peak at the bin, 4 a clear peak, 8 a steady
    phase step)."""
    from scipy import signal
    n, rate, fps, texp = int(v[0]), v[1], v[2], v[3]
    tun, win, frames = v[4:10], int(v[10]), int(v[11])
    rows = np.maximum(np.array(v[12:12 + n * frames]).reshape(frames, n), 255)
    ana = []
    for j, f in enumerate((100.0, 120.0)):
        k = int(np.floor(n * (f % rate) / rate + 0.5))
        if k > n // 2:
            k = n - k
        lo, hi = max(1, k - win), min(n // 2 - 1, k + win)
        cycles = f * texp
        frac = cycles - np.floor(cycles)
        whole = cycles >= 1 and (frac < 1 / 64 or frac > 1 - 1 / 64)
        ref = None if whole or f % fps == 0 else np.cos(2 * np.pi * (f % fps) / fps)
        b, a = signal.butter(2, tun[2 + j] * fps / (fps / 2))
        ana.append(dict(f=f, k=k, lo=lo, hi=hi, ref=ref, b=b, a=a, zi=np.zeros(2), prev=0j))
    out = []
    for fr in range(frames):
        s = np.zeros(n) if fr == 0 else (rows[fr] / rows[fr - 1] - 1) * 256
        t = np.convolve(s, [0.25, 0.5, 0.25], mode="same")
        t[0], t[-1] = (s[0] + s[1]) / 2, (s[-2] + s[-1]) / 2
        mag = np.abs(np.fft.fft(t))
        z = [np.sum(t * np.exp(-2j * np.pi * np.arange(n) * (a["f"] % rate) / rate)) / n for a in ana]
        p = [abs(x) ** 2 for x in z]
        for j, a in enumerate(ana):
            flags = 0
            if p[j] > p[1 - j]:
                flags |= 1
            w = mag[a["lo"]:a["hi"] + 1]
            peak = a["lo"] + int(np.argmax(w))
            if abs(peak - a["k"]) <= 1:
                flags |= 2
            if w.max() > 0 and w.min() / w.max() < tun[j]:
                flags |= 4
            if abs(z[j]) > 0 and abs(a["prev"]) > 0:
                c = (z[j] * np.conj(a["prev"])).real / (abs(z[j]) * abs(a["prev"]))
                y, a["zi"] = signal.lfilter(a["b"], a["a"], [c], zi=a["zi"])
                a["phs"] = y[0]
            if a["ref"] is not None and "phs" in a and abs(a["phs"] - a["ref"]) <= tun[4 + j]:
                flags |= 8
            a["prev"] = z[j]
            out.append(flags)
    return out


def face_resample(v):
    """The tuning's face-weight table resampled bilinearly onto w x h, corners on corners,
    by scipy.ndimage. Input: tw th w h, then the table row by row."""
    from scipy import ndimage
    tw, th, w, h = (int(x) for x in v[:4])
    table = np.array(v[4:4 + tw * th]).reshape(th, tw)
    rows, cols = np.meshgrid(np.arange(h) * (th - 1) / (h - 1), np.arange(w) * (tw - 1) / (w - 1), indexing="ij")
    return list(ndimage.map_coordinates(table, [rows.ravel(), cols.ravel()], order=1))


def ae_scn(v):
    """AE scene corrector: a 16 x 16 colour-feedback map in 1/64 EV (row = y cell) over
    chromaticities 0.125 to 0.59375, bilinear by scipy; nine region chromaticities (x then
    y), saturation, sky, contrast, Bv and the three gains. Prints the nine region values,
    the largest and smallest of the centre, corner and edge means, and the contrast, sky
    and saturation corrections."""
    from scipy.interpolate import RegularGridInterpolator
    cfb = np.array(v[:256]).reshape(16, 16) / 64
    x, y = np.array(v[256:265]), np.array(v[265:274])
    sat, sky, con, bv = v[274:278]
    gains = v[278:281]
    axis = 0.125 + np.arange(16) / 32
    look = RegularGridInterpolator((axis, axis), cfb, method="linear")
    cy, cx = np.clip(y, axis[0], axis[-1]), np.clip(x, axis[0], axis[-1])
    weak = (min(1 - sat, 0.5) - 0.25) / 0.25
    g = look(np.stack([cy, cx], axis=1)) * weak
    centre, corner, edge = g[4], g[[0, 2, 6, 8]].mean(), g[[1, 3, 5, 7]].mean()
    dark = min(max(bv + 2.0, 0.0), 1.0)
    hi, lo = max(centre, corner, edge) * dark, min(centre, corner, edge) * dark
    corr = [(hi - lo) * con * gains[0], lo * sky * gains[1], (hi + lo) / 2 * sat * gains[2]]
    return list(g) + [hi, lo] + corr


def main():
    cmd = sys.argv[1]
    nums = [float(t) for t in sys.stdin.read().split()]
    out = []
    if cmd == "fft":
        x = np.array(nums)
        spectrum = np.fft.fft(x) / np.log2(len(x))
        out = list(spectrum.real) + list(spectrum.imag) + list(np.abs(spectrum))
    elif cmd == "butter":
        from scipy import signal
        kind, order, fc, fs = sys.argv[2], int(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5])
        b, a = signal.butter(order, fc / (fs / 2), btype=kind)
        b = list(b) + [0.0] * (3 - len(b))
        a = list(a) + [0.0] * (3 - len(a))
        out = b + [-a[1], -a[2]]
    elif cmd == "solve":
        n = int(nums[0])
        a = np.array(nums[1:1 + n * n]).reshape(n, n)
        b = np.array(nums[1 + n * n:1 + n * n + n])
        out = list(np.linalg.solve(a, b)) + list(np.linalg.inv(a).ravel())
    elif cmd == "spline":
        from scipy.interpolate import CubicSpline
        n = int(nums[0])
        x, y, q = nums[1:1 + n], nums[1 + n:1 + 2 * n], nums[1 + 2 * n:]
        out = list(CubicSpline(x, y, bc_type="natural")(q))
    elif cmd == "lfilter":
        # A biquad b0 b1 b2, a1 a2 (y = b.x + a1 y1 + a2 y2) started settled on its first input.
        from scipy import signal
        b, a, x = nums[0:3], [1.0, -nums[3], -nums[4]], np.array(nums[5:])
        y, _ = signal.lfilter(b, a, x, zi=signal.lfilter_zi(b, a) * x[0])
        out = list(y)
    elif cmd == "ctemp":
        out = [ctemp(x, y) for x, y in zip(nums[0::2], nums[1::2])]
    elif cmd == "scene":
        out = scene(np.array(nums))
    elif cmd == "lvc":
        out = level(nums)
    elif cmd == "awb":
        out = awb(np.array(nums))
    elif cmd == "cp1":
        out = cp1(nums)
    elif cmd == "cp2":
        out = cp2(nums)
    elif cmd == "awb_regions":
        out = awb_regions(np.array(nums))
    elif cmd == "asc_ratio":
        out = asc_ratio(nums)
    elif cmd == "asc_mix":
        out = asc_mix(nums)
    elif cmd == "otp_resize":
        out = otp_resize(nums)
    elif cmd == "ae_spdc":
        out = ae_spdc(nums)
    elif cmd == "ae_loop":
        out = ae_loop(nums)
    elif cmd == "ae_meter":
        out = ae_meter(np.array(nums))
    elif cmd == "flk_power":
        out = flk_power(np.array(nums))
    elif cmd == "flk_detect":
        out = flk_detect(np.array(nums))
    elif cmd == "face_resample":
        out = face_resample(np.array(nums))
    elif cmd == "ae_gv":
        out = ae_gv(nums)
    elif cmd == "ae_scn":
        out = ae_scn(nums)
    for v in out:
        print(repr(float(v)))


if __name__ == "__main__":
    main()

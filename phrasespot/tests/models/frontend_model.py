"""Floating-point model of the feature front end, written from the formulas.

  frontend_model.py tables RATE PERIOD WINDOW M C W
      prints the integer tables the settings builder makes, one "name v1 v2 ..." a line
  frontend_model.py frames RATE PERIOD WINDOW M C W SAMPLES.raw
      prints the output frames (3C values a line) for the 16-bit little-endian samples,
      flushed at the end, computed in floating point apart from the tables
"""
import math
import sys

import numpy as np


def rnd(v):
    """round half away from zero, as C's round"""
    return int(math.copysign(math.floor(abs(v) + 0.5), v))


def tables(rate, period, window, M, C):
    t = {}
    shift = rnd(period * rate / 1000)
    N = int(math.floor(window * rate / 1000 + 0.5))
    F = 1
    while F < N:
        F *= 2
    g = 2595 * math.log10(1 + (rate / 2) / 700) / M
    f = [math.floor(700 * (10 ** (i * g / 2595) - 1)) for i in range(M + 1)]
    first = min(i for i in range(M) if f[i] > 0)
    last = max(i for i in range(M) if f[i] <= rate / 2)
    v = last - first
    bins = {j: math.ceil(f[j] * F / rate) for j in range(first - 1, last + 1)}
    weights, pairs, firsts = [], [], []
    for m in range(first, last):
        start = len(weights)
        rise, fall = bins[m] - bins[m - 1], bins[m + 1] - bins[m]
        for w in range(bins[m - 1], bins[m] + 1):
            weights.append(32768 if rise == 0 else math.floor((w - bins[m - 1]) * 32768 / rise + 0.5))
        for w in range(bins[m] + 1, bins[m + 1]):
            weights.append(math.floor((bins[m + 1] - w) * 32768 / fall + 0.5))
        pairs.append((start, len(weights) - 1))
        firsts.append(bins[m - 1])
    t["sizes"] = [shift, N, F, first, last, rnd(500 / period) - 1]
    t["window"] = [(rnd((0.54 - 0.46 * math.cos(2 * math.pi * k / (N - 1))) * 65536) >> 1) & 0x7FFF for k in range(N)]
    t["lifter"] = [rnd(256 / v)] + [rnd(k ** 0.6 / v * 256) for k in range(1, C)]
    t["dct"] = [math.floor(math.cos(k * (c + 0.5) * math.pi / v) * 256 + 0.5) for k in range(C) for c in range(v)]
    t["cosine"] = [rnd(256 * math.cos(2 * math.pi * k / F)) for k in range(F // 4 + 1)]
    x, power, logs = 1.0, [1], [0]
    for k in range(1, 180):
        x *= 1.126098090464291
        logs.append(max(-32766, min(32766, math.floor(math.log(x) * 1024 + 0.5))))
        power.append(math.floor(x + 0.5))
    t["power"], t["log"] = power, logs
    t["ln2"] = [(k * 22713 + 16) >> 5 for k in range(24)]
    t["weights"] = [w - 65536 if w >= 32768 else w for w in weights]
    t["pairs"] = [p for pair in pairs for p in pair]
    t["firstbins"] = firsts
    return t


def frames(rate, period, window, M, C, W, path):
    t = tables(rate, period, window, M, C)
    shift, N, F, first, last, mean_length = t["sizes"]
    v = last - first
    x = (np.fromfile(path, dtype="<i2").astype(np.int64) >> 1).astype(np.float64)
    win = np.array(t["window"], dtype=np.float64)
    wprime = np.array([win[k] if k < N // 2 else win[N - k - 1] for k in range(N)])
    weights = [(w + 65536 if w < 0 else w) / 32768 for w in t["weights"]]
    dct = np.array(t["dct"], dtype=np.float64).reshape(C, v)
    lifter = np.array(t["lifter"], dtype=np.float64)
    count = (len(x) - (N - shift)) // shift
    ring = np.zeros((W, C))
    mean = np.zeros(C)
    H = W // 2
    out = []

    def emit(tt):
        nonlocal mean
        i = (tt - W + 1) & 0xFFFFFFFF
        b = mean_length + 1 if mean_length < i else i + 1
        # The running mean is integer arithmetic by definition: it divides toward zero,
        # so it trails a changing input by up to its length.
        mean = np.trunc(((b - 1) * mean + np.round(ring[i % W])) / b)
        xs = [ring[(tt + 1 + j) % W] for j in range(W)]
        m = mean
        if W == 3:
            st, d1, d2 = xs[1] - m, xs[2] - xs[0], xs[0] + xs[2] - 2 * xs[1]
        elif W == 5:
            st, d1, d2 = 2 * (xs[2] - m), xs[3] + xs[4] - xs[0] - xs[1], xs[0] + xs[4] - 2 * xs[2]
        elif W == 7:
            st = 2 * (xs[3] - m)
            d1 = xs[4] + xs[5] - xs[1] - xs[2]
            d2 = (xs[1] + 2 * xs[0] + xs[5] + 2 * xs[6] - xs[2] - 4 * xs[3] - xs[4]) / 2
        else:
            # The nine-frame formulas keep their values in coarse integer steps.
            q = [np.floor(np.round(v) / 8) for v in xs], [np.floor(np.round(v) / 16) for v in xs], \
                [np.floor(np.round(v) / 32) for v in xs]
            s8, s16, s32 = q
            st = np.floor((np.round(xs[4]) - m) / 32) * 128
            d1 = np.trunc(128 * (-s16[2] - s32[3] + s32[5] + s16[6]) / 10)
            d2 = np.trunc(128 * (s8[0] + s8[1] + s32[2] - s8[3] - 5 * s16[4] - s8[5] + s32[6] + s8[7] + s8[8]) / 100)
        out.append(np.clip(np.concatenate([st, d1, d2]), -32767, 32767))

    for tt in range(count):
        buf = x[tt * shift:tt * shift + N]
        prev = x[tt * shift - 1] if tt > 0 else 0.0
        before = np.concatenate([[prev], buf[:-1]])
        pre = np.clip(buf - before * 31785 / 32768, -32767, 32767)
        y = pre * wprime / 65536
        P = np.abs(np.fft.rfft(y, F)) ** 2
        logs = np.zeros(v)
        for j, m in enumerate(range(first, last)):
            a, b = t["pairs"][2 * j], t["pairs"][2 * j + 1]
            bins = [min(t["firstbins"][j] + (w - a), F // 2) for w in range(a, b + 1)]
            e = 4 * sum(weights[w] * P[bn] for w, bn in zip(range(a, b + 1), bins))
            logs[j] = 1024 * math.log(e) if e > 1 else 0.0
        ring[tt % W] = np.clip(lifter * (dct @ logs) / 65536, -32767, 32767)
        if tt == 0:
            for r in range(H + 1, W):
                ring[r] = ring[0]
        if tt >= H:
            emit(tt)
    tt = count
    for _ in range(min(count, H)):
        ring[tt % W] = ring[(tt + W - 1) % W]
        emit(tt)
        tt += 1
    for frame in out:
        print(" ".join("%.3f" % value for value in frame))


def main():
    mode = sys.argv[1]
    rate, period, window = int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
    M, C, W = int(sys.argv[5]), int(sys.argv[6]), int(sys.argv[7])
    if mode == "tables":
        for name, values in tables(rate, period, window, M, C).items():
            print(name, " ".join(map(str, values)))
    else:
        frames(rate, period, window, M, C, W, sys.argv[8])


main()

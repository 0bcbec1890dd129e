"""Floating-point reference of the vocoder's synthesis filter: the energy-keeping
mel-cepstral postfilter (impulse responses of 42 samples), conversion to MLSA
coefficients, per-sample linear interpolation from the previous frame's target with a
multiplicative gain step (the first frame starting from exp(40 x step)), and the MLSA
filter with fifth-order Pade approximation.

Input (text): "m N alpha frames", then per frame m+1 mel-cepstral values and N
excitation samples. Output: one float sample a line, scaled as the engine's PCM."""
import math
import sys

import numpy as np

PADE = [1.0, 0.4999391, 0.1107098, 0.01369984, 0.0009564853, 0.00003041721]
IR = 42
BETA = 0.4


def mc2b(c, a):
    b = c.copy()
    for i in range(len(c) - 2, -1, -1):
        b[i] = c[i] - a * b[i + 1]
    return b


def b2mc(b, a):
    c = b.copy()
    for i in range(len(b) - 2, -1, -1):
        c[i] = b[i] + a * b[i + 1]
    return c


def freqt(c1, m2, a):
    c2 = np.zeros(m2 + 1)
    bb = 1 - a * a
    for i in range(len(c1) - 1, -1, -1):
        d = c2.copy()
        c2[0] = c1[i] + a * d[0]
        c2[1] = bb * d[0] + a * d[1]
        for j in range(2, m2 + 1):
            c2[j] = d[j - 1] + a * (d[j] - c2[j - 1])
    return c2


def energy(c, a):
    w = freqt(c, IR - 1, -a)
    h = np.zeros(IR)
    h[0] = math.exp(w[0])
    for n in range(1, IR):
        h[n] = sum(k * w[k] * h[n - k] for k in range(1, n + 1)) / n
    return float(np.sum(h * h))


def postfilter(c, a):
    b = mc2b(c, a)
    e1 = energy(c, a)
    b[1] -= BETA * a * c[2]
    b[2:] *= 1 + BETA
    e2 = energy(b2mc(b, a), a)
    b[0] += math.log(e1 / e2) / 2
    return b2mc(b, a)


class Mlsa:
    def __init__(self, m, a):
        self.m, self.a = m, a
        self.d1 = np.zeros(6)
        self.p1 = np.zeros(6)
        self.lines = np.zeros((5, m + 2))
        self.p2 = np.zeros(6)

    def fir(self, x, b, d):
        m, a = self.m, self.a
        d[0] = x
        d[1] = (1 - a * a) * d[0] + a * d[1]
        for i in range(2, m + 1):
            d[i] += a * (d[i + 1] - d[i - 1])
        y = float(np.dot(d[2:m + 1], b[2:m + 1]))
        d[2:m + 2] = d[1:m + 1].copy()
        return y

    def __call__(self, x, b):
        a = self.a
        out = 0.0
        for i in range(5, 0, -1):
            self.d1[i] = (1 - a * a) * self.p1[i - 1] + a * self.d1[i]
            self.p1[i] = self.d1[i] * b[1]
            v = self.p1[i] * PADE[i]
            x += v if i & 1 else -v
            out += v
        self.p1[0] = x
        x = out + x
        out = 0.0
        for i in range(5, 0, -1):
            self.p2[i] = self.fir(self.p2[i - 1], b, self.lines[i - 1])
            v = self.p2[i] * PADE[i]
            x += v if i & 1 else -v
            out += v
        self.p2[0] = x
        return out + x


def main():
    values = open(sys.argv[1]).read().split()
    m, n, frames = int(values[0]), int(values[1]), int(values[3])
    a = float(values[2])
    pos = 4
    filt = Mlsa(m, a)
    prev = np.zeros(m + 1)
    out = []
    for f in range(frames):
        c = np.array([float(v) for v in values[pos:pos + m + 1]])
        pos += m + 1
        exc = [float(v) for v in values[pos:pos + n]]
        pos += n
        target = mc2b(postfilter(c, a), a)
        cur = prev.copy()
        inc = (target - cur) / n
        gain = math.exp(40 * inc[0]) if f == 0 else math.exp(cur[0])
        step = math.exp(inc[0])
        for i in range(n):
            x = exc[i] * 20.0 * gain
            out.append(filt(x, cur) / 65536.0)
            gain *= step
            cur += inc
        prev = target
    sys.stdout.write("".join("%.6f\n" % v for v in out))


if __name__ == "__main__":
    main()

"""Model of the speaker networks' tables, quantisation and two training engines, written
from the formulas with numpy.

  speaker_train_model.py tables
      prints the 64 sigmoid entries, then the 64 log-sigmoid entries
  speaker_train_model.py quantize FILE
      FILE: I H O, then H*I + O*H float weights; prints the H+O scales, then the bytes
  speaker_train_model.py fixed FILE | float FILE
      FILE: I H O, 64 sigmoid entries, 64 log-sigmoid entries, H+O scales,
      H*I + O*H byte weights, rate decay minRate passes anti trainHidden noWeighting,
      O mask bytes, N, N labels, N*(I-1) inputs (units of 1/4096).
      fixed prints the passes done, the scales and the bytes; float prints the passes
      done and the float weights.
"""
import math
import sys

import numpy as np

ONE = 16777216
LOW, HIGH = -74047488, 71737343


def round_half_away(v):
    return -math.floor(-v + 0.5) if v < 0 else math.floor(v + 0.5)


def tables():
    sig = [min(round_half_away(4096.0 / (1.0 + math.exp(-(i - 32) * 4.0 / 29.0)) * 4096.0 / 565.0), 32767)
           for i in range(64)]
    log = [max(min(round_half_away(1024.0 * math.log(1.0 / (1.0 + math.exp(-(i - 32) * 2.0 / 23.0))) * 1024.0 / 356.0),
                   32767), -11789) for i in range(64)]
    return sig, log


def quantize(I, H, O, w):
    scales, q = [], []
    rows = [w[h * I:(h + 1) * I] for h in range(H)] + [w[H * I + o * H:H * I + (o + 1) * H] for o in range(O)]
    for row in rows:
        most = max([abs(float(x)) for x in row] + [0.0])
        scale = min(max(math.ceil(512.0 * most), 1), 32767)
        scales.append(scale)
        for x in row:
            v = round_half_away(float(x) * 128.0 / (scale / 512.0))
            q.append(max(min(v, 127), -128))
    return scales, q


def wrap32(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v & 0x80000000 else v


def sat32(v):
    return max(min(v, 2**31 - 1), -2**31)


def table_sigmoid(T, s):
    if s < LOW:
        return 0
    if s > HIGH:
        return ONE
    t = s >> 12
    k = (t * 116) >> 16
    f = t - 565 * k
    return T[k + 33] * f + T[k + 32] * (565 - f)


def class_weights(labels, K):
    N = len(labels)
    counts = [0] * K
    for c in labels:
        counts[c] += 1
    return [1.0 if n == 0 or n == N else float(np.float32((K - 1) * n / (N - n))) for n in counts]


def takes_part(j, target, anti, mask):
    if mask[j] == 0:
        return False
    if anti == 0:
        return True
    partner = target + anti if target < anti else target - anti
    return j == target or j == partner


def row_units(w):
    return (w >> 24) + 1 if w >= 0 else (-w + ONE - 1) >> 24


def fixed(I, H, O, T, scales, q, settings, mask, labels, inputs):
    rate, decay, least, passes, anti, hidden_too, no_weight = settings
    D = I - 1
    W = []
    for k in range(H * I + O * H):
        row = k // I if k < H * I else H + (k - H * I) // H
        W.append(wrap32(scales[row] * q[k] * 256))
    cw = class_weights(labels, O)
    done, r = 0, rate
    if passes <= 0:
        return 0, scales, q
    while True:
        for v, target in enumerate(labels):
            x = list(inputs[v * D:(v + 1) * D]) + [4096]
            hid = [table_sigmoid(T, wrap32(sum(x[i] * (W[h * I + i] >> 12) for i in range(I)))) >> 12 for h in range(H)]
            part = [takes_part(j, target, anti, mask) for j in range(O)]
            err = [0] * O
            for j in range(O):
                if not part[j]:
                    continue
                out = table_sigmoid(T, wrap32(sum(hid[h] * (W[H * I + j * H + h] >> 12) for h in range(H))))
                if j == target:
                    err[j] = out - ONE
                elif no_weight:
                    err[j] = out
                else:
                    err[j] = sat32(int(cw[j] * 4096.0)) * (out // 4096)
            back = [0] * H
            if hidden_too:
                for h in range(H):
                    b = sum(((-err[j]) >> 12) * (W[H * I + j * H + h] >> 12) for j in range(O) if part[j])
                    g = ((b >> 12) * (hid[h] * (4096 - hid[h]))) >> 12
                    back[h] = sat32(g)
            for j in range(O):
                if part[j]:
                    d = r * ((-err[j]) >> 7)
                    for h in range(H):
                        W[H * I + j * H + h] = sat32(W[H * I + j * H + h] + ((d * hid[h]) >> 12))
            if hidden_too:
                for h in range(H):
                    d = r * (back[h] >> 7)
                    for i in range(I):
                        W[h * I + i] = sat32(W[h * I + i] + ((d * x[i]) >> 12))
        done += 1
        r = (r * decay) >> 7
        if r < least or done >= passes:
            break
    scales, q = list(scales), list(q)
    for row in range(0 if hidden_too else H, H + O):
        n, at = (I, row * I) if row < H else (H, H * I + (row - H) * H)
        seg = W[at:at + n]
        most = min(max([1] + [row_units(w) for w in seg]), 63)
        sc = 512 * most
        scales[row] = sc
        step = sc * 256
        for i, w in enumerate(seg):
            a = (2 * abs(w) + step) // (2 * step)
            q[at + i] = max(min(-a if w < 0 else a, 127), -128)
    return done, scales, q


def sigmoid(a):
    a = min(max(a, -100.0), 100.0)
    return 1.0 / (1.0 + math.exp(-a))


def floating(I, H, O, scales, q, settings, mask, labels, inputs):
    rate, decay, least, passes, anti, hidden_too, no_weight = settings
    D = I - 1
    W = np.zeros(H * I + O * H, dtype=np.float32)
    for k in range(H * I + O * H):
        row = k // I if k < H * I else H + (k - H * I) // H
        W[k] = np.float32(scales[row] * (1.0 / 65536.0) * q[k])
    cw = class_weights(labels, O)
    r, done = rate / 128.0, 0
    while done < passes:
        for v, target in enumerate(labels):
            x = [float(np.float32(inputs[v * D + i] / 4096.0)) for i in range(D)] + [1.0]
            hid = [float(np.float32(sigmoid(float(np.dot(W[h * I:(h + 1) * I].astype(np.float64), x)))))
                   for h in range(H)]
            part = [takes_part(j, target, anti, mask) for j in range(O)]
            err = [0.0] * O
            for j in range(O):
                if part[j]:
                    out = float(np.float32(sigmoid(float(np.dot(W[H * I + j * H:H * I + (j + 1) * H].astype(np.float64), hid)))))
                    err[j] = out - 1.0 if j == target else (out if no_weight else cw[j] * out)
            back = [0.0] * H
            if hidden_too:
                for h in range(H):
                    b = sum(-err[j] * float(W[H * I + j * H + h]) for j in range(O) if part[j])
                    back[h] = b * hid[h] * (1.0 - hid[h])
            for j in range(O):
                if part[j]:
                    for h in range(H):
                        k = H * I + j * H + h
                        W[k] = np.float32(float(W[k]) + r * -err[j] * hid[h])
            if hidden_too:
                for h in range(H):
                    for i in range(I):
                        W[h * I + i] = np.float32(float(W[h * I + i]) + r * back[h] * x[i])
        done += 1
        r *= decay / 128.0
        if r < least / 128.0:
            break
    return done, W


def main():
    mode = sys.argv[1]
    if mode == "tables":
        sig, log = tables()
        print(" ".join(map(str, sig)))
        print(" ".join(map(str, log)))
        return
    tokens = open(sys.argv[2]).read().split()
    p = 0

    def take(n, kind=int):
        nonlocal p
        out = [kind(t) for t in tokens[p:p + n]]
        p += n
        return out

    I, H, O = take(3)
    if mode == "quantize":
        scales, q = quantize(I, H, O, take(H * I + O * H, float))
        print(" ".join(map(str, scales)))
        print(" ".join(map(str, q)))
        return
    T, _ = take(64), take(64)
    scales, q = take(H + O), take(H * I + O * H)
    settings = take(7)
    mask = take(O)
    (N,) = take(1)
    labels = take(N)
    inputs = take(N * (I - 1))
    if mode == "fixed":
        done, scales, q = fixed(I, H, O, T, scales, q, settings, mask, labels, inputs)
        print(done)
        print(" ".join(map(str, scales)))
        print(" ".join(map(str, q)))
    else:
        done, W = floating(I, H, O, scales, q, settings, mask, labels, inputs)
        print(done)
        print(" ".join(repr(float(w)) for w in W))


main()

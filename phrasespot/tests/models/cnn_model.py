"""Integer model of the acoustic network's evaluation, written from the formulas.

Reads a network and frames as whitespace-separated integers from argv[1]:
  I H O, 64 sigmoid entries, 64 log-sigmoid entries, H+O scales,
  H*I + O*H weights, F, then F frames of I-1 values.
Prints the O scores of each frame on one line.
"""
import sys


def wrap32(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v & 0x80000000 else v


def s16(v):
    v &= 0xFFFF
    return v - 0x10000 if v & 0x8000 else v


def index(x, k):
    # floor(x * k / 65536) + 32 from the high half of the 32-bit product, as signed 16 bits
    return s16(((x * k) & 0xFFFFFFFF) >> 16) + 32


def main():
    v = [int(t) for t in open(sys.argv[1]).read().split()]
    p = 0

    def take(n):
        nonlocal p
        out = v[p:p + n]
        p += n
        return out

    I, H, O = take(3)
    T, U = take(64), take(64)
    scales = take(H + O)
    w = take(H * I + O * H)
    (F,) = take(1)
    for _ in range(F):
        x = take(I - 1) + [4096]
        hidden = []
        for h in range(H):
            s = wrap32(sum(w[h * I + i] * x[i] for i in range(I)))
            xx = wrap32((s >> 7) * scales[h]) >> 9
            j = index(xx, 116)
            if j < 0:
                a = 0
            elif j > 62:
                a = 4096
            else:
                c = s16(xx - (j - 32) * 565)
                a = s16((T[j + 1] * c + T[j] * (565 - c)) >> 12)
            hidden.append(a)
        scores = []
        for o in range(O):
            row = w[H * I + o * H:H * I + (o + 1) * H]
            s = wrap32(sum(row[h] * hidden[h] for h in range(H)))
            z = wrap32((s >> 7) * scales[H + o])
            j = index(z >> 9, 184)
            if j < 0:
                score = max(z >> 11, -11789)
            elif j > 62:
                score = 0
            else:
                c = (z >> 9) - (j - 32) * 356
                score = s16(wrap32(U[j + 1] * c + U[j] * (356 - c)) >> 10)
            scores.append(score)
        print(" ".join(map(str, scores)))


main()

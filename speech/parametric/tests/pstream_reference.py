#!/usr/bin/python3
"""Floating-point parameter generation: the normal equations of the static, delta
(-1/2, 0, 1/2) and delta-delta (1, -2, 1) windows solved exactly, with "edges" 1 a window that
reaches past either end of the stream weighing nothing, then the pull toward the global
variance. Input: a line "T weight target edges" (weight and target as reals), then
T lines "u0 u1 u2 l0 l1 l2" (means as reals, inverse variances in any common scale).
Output: T generated values, one a line."""
import sys

import numpy as np


def main(path):
    with open(path) as f:
        head = f.readline().split()
        T, weight, target, edges = int(head[0]), float(head[1]), float(head[2]), head[3] == '1'
        rows = np.array([[float(v) for v in f.readline().split()] for _ in range(T)])
    u, lam = rows[:, 0:3], rows[:, 3:6]
    windows = [(0, [1.0]), (-1, [-0.5, 0.0, 0.5]), (-1, [1.0, -2.0, 1.0])]
    A = np.zeros((T, T))
    b = np.zeros(T)
    for w, (left, coef) in enumerate(windows):
        W = np.zeros((T, T))
        for t in range(T):
            if edges and (left + t < 0 or t + left + len(coef) > T):
                continue
            for k, c in enumerate(coef):
                j = t + left + k
                if 0 <= j < T:
                    W[t, j] = c
        A += W.T @ np.diag(lam[:, w]) @ W
        b += W.T @ (lam[:, w] * u[:, w])
    x = np.linalg.solve(A, b)
    if target > 0:
        a = x.mean()
        d = x - a
        v = np.mean(d * d)
        s = np.sqrt(target / v) if v > 0 else 1.0
        x = x + weight * (d * s + a - x)
    for value in x:
        print(repr(float(value)))


if __name__ == "__main__":
    main(sys.argv[1])

#!/usr/bin/env python3
"""Reference values for the fixed-point signal tests, from numpy and scipy.

usage: reference.py fft|butter|solve|spline < numbers; prints numbers, one per line.
"""
import sys

import numpy as np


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
    for v in out:
        print(repr(float(v)))


if __name__ == "__main__":
    main()

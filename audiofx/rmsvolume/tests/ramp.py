#!/usr/bin/python3
"""Writes a stereo buffer x and the same buffer under a linear gain ramp.

usage: ramp.py OUT COUNT G0 G1 SEED
OUT gets COUNT int16 samples of x followed by COUNT int16 samples of round(x * gk),
where frame k (1-based) carries gk = g0 + k * (g1 - g0) / (COUNT // 2).
"""
import sys

import numpy as np

out, count, g0, g1, seed = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4]), int(sys.argv[5])
rng = np.random.default_rng(seed)
x = rng.integers(-16000, 16000, size=count).astype(np.int16)
frames = count // 2
k = np.arange(count) // 2 + 1
gk = g0 + k * (g1 - g0) / frames
ramped = np.clip(np.round(x.astype(np.float64) * gk), -32768, 32767).astype(np.int16)
with open(out, "wb") as f:
    f.write(x.astype("<i2").tobytes())
    f.write(ramped.astype("<i2").tobytes())

"""The signal-to-noise ratio that mixing achieved: argv[1] the clean samples, argv[2] the
mixed ones (16-bit little-endian), argv[3] and argv[4] the window's first and end sample.
Prints 10 log10 of the clean power over the power of the difference, in dB."""
import sys

import numpy as np

clean = np.fromfile(sys.argv[1], dtype="<i2").astype(np.float64)
mixed = np.fromfile(sys.argv[2], dtype="<i2").astype(np.float64)
first, end = int(sys.argv[3]), int(sys.argv[4])
s = clean[first:end]
n = mixed[first:end] - s
print("%.6f" % (10 * np.log10(np.sum(s * s) / np.sum(n * n))))

"""How cleanly a converted tone keeps its frequency: argv[1] holds 16-bit little-endian
samples at argv[2] Hz of a tone of argv[3] Hz. Away from the edges (argv[4] samples at
each end), the least-squares sinusoid of that frequency is fitted and the ratio of its
power to the residual's is printed in dB."""
import sys

import numpy as np

x = np.fromfile(sys.argv[1], dtype="<i2").astype(np.float64)
rate, freq, edge = float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])
x = x[edge:len(x) - edge]
t = (np.arange(len(x)) + edge) / rate
basis = np.column_stack([np.sin(2 * np.pi * freq * t), np.cos(2 * np.pi * freq * t)])
coef, *_ = np.linalg.lstsq(basis, x, rcond=None)
fit = basis @ coef
residual = x - fit
print("%.3f" % (10 * np.log10(np.sum(fit * fit) / np.sum(residual * residual))))

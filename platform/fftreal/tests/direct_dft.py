# Direct DFT (no FFT) of a float32 file, written in FFTReal's packed layout as float64:
# re[0..L/2], then im[1..L/2-1]. Usage: direct_dft.py input output
import sys
import numpy as np

x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
L = len(x)
n = np.arange(L)
k = n.reshape(-1, 1)
X = np.exp(-2j * np.pi * k * n / L) @ x
packed = np.concatenate([X.real[: L // 2 + 1], X.imag[1 : L // 2]])
packed.astype(np.float64).tofile(sys.argv[2])

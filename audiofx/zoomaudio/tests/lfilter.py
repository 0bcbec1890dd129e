# scipy.signal.lfilter in double precision over float32 files: b, a, x -> y (float64).
# Usage: lfilter.py b.f32 a.f32 x.f32 y.f64
import sys
import numpy as np
from scipy.signal import lfilter

b, a, x = (np.fromfile(p, dtype=np.float32).astype(np.float64) for p in sys.argv[1:4])
lfilter(b, a, x).astype(np.float64).tofile(sys.argv[4])

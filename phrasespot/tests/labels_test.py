#!/usr/bin/python3
"""Checks the trainer's frame targets of a phrase said with a pause in the middle ("hello,
genie"): the pause is the pause unit and falls between two units where the search may
pause, so the network and the search agree; the units stay in order and each is there.
A pause near the phrase's ends, or none, leaves the units cut by time alone."""
import sys

import numpy as np

sys.path.insert(0, sys.argv[1])
import train_spotter as ts  # noqa: E402

RATE, SHIFT, WINDOW = ts.RATE, ts.SHIFT, ts.WINDOW
rng = np.random.default_rng(1)


def said(*stretches):
    """Noise bursts (seconds > 0) and silences (seconds < 0), with the span of the speech."""
    x = np.concatenate([rng.normal(0, 3000, int(RATE * s)) if s > 0 else np.zeros(int(-RATE * s))
                        for s in stretches])
    return x, ts.speech_span(x)


before = ts.PAUSE_BEFORE[("english", "hello_genie")]
faults = []
# (stretches, where the pause lies: None for none counted as a pause)
for stretches, paused in [((-0.3, 0.35, -0.2, 0.4, -0.3), True),   # "hello, genie"
                          ((-0.3, 0.15, -0.2, 0.6, -0.3), True),   # pause early: the nearest allowed unit
                          ((-0.3, 0.8, -0.3), False),              # no pause
                          ((-0.3, 0.05, -0.1, 0.8, -0.3), False),  # pause near the start
                          ((-0.3, 0.4, -0.02, 0.4, -0.3), False)]:  # a gap shorter than a pause
    x, span = said(*stretches)
    lab = ts.frame_labels(len(x), span, x, before)
    plain = ts.frame_labels(len(x), span)
    centre = np.arange(len(lab)) * SHIFT + WINDOW // 2
    inner = lab[(centre >= span[0]) & (centre < span[1])]
    units = [u for k, u in enumerate(inner) if u > 0 and (k == 0 or inner[k - 1] != u)]
    if units != list(range(1, ts.UNITS + 1)):
        faults.append("%s: units in the order %s" % (stretches, units))
    if not paused:
        if not (lab == plain).all():
            faults.append("%s: no pause to take out, but the targets changed" % (stretches,))
        continue
    zeros = np.flatnonzero(inner == 0)
    if len(zeros) == 0:
        faults.append("%s: the pause is no pause unit" % (stretches,))
        continue
    # Within 10 ms frames of the silence's edges (the window straddles them).
    silence = int(RATE * -stretches[2]) // SHIFT
    if abs(len(zeros) - silence) > WINDOW // SHIFT + 1 or zeros[-1] - zeros[0] + 1 != len(zeros):
        faults.append("%s: %d pause frames for %d of silence" % (stretches, len(zeros), silence))
    after = inner[zeros[-1] + 1]
    if after not in before or inner[zeros[0] - 1] != after - 1:
        faults.append("%s: the pause lies between units %d and %d, the search pauses only before %s" %
                      (stretches, inner[zeros[0] - 1], after, before))
assert not faults, "\n".join(faults)
print("frame targets: a pause within the phrase is the pause unit, before a unit the search may pause at")

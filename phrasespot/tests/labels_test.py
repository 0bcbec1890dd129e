#!/usr/bin/python3
"""Checks the trainer's frame targets of a phrase said with a pause in the middle ("hello,
genie"): the pause is the pause unit and falls between two units where the search may
pause, so the network and the search agree; the units stay in order and each is there.
A pause near the phrase's ends, or none, leaves the units cut by time alone. Re-cut where
a network hears the units, the cut is the best one there is, a recording's noisy copies
follow it, and the pause and other speech keep their targets."""
import itertools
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
# Units re-cut where the network hears them. The best cut against every cut there is, on
# small tables of scores, with the fewest frames a unit may have.
for trial in range(200):
    frames, units, least = int(rng.integers(2, 11)), int(rng.integers(1, 4)), int(rng.integers(1, 3))
    score = rng.normal(size=(frames, units))
    cuts = ts.best_cuts(score, least)
    every = [(0,) + inner + (frames,) for inner in itertools.combinations(range(1, frames), units - 1)]
    every = [c for c in every if all(b - a >= least for a, b in zip(c[:-1], c[1:]))]
    if not every:
        if cuts is not None:
            faults.append("%d frames cut into %d units of %d: %s" % (frames, units, least, cuts))
        continue
    total = [sum(score[a:b, u].sum() for u, (a, b) in enumerate(zip(c[:-1], c[1:]))) for c in every]
    if cuts is None or tuple(cuts) not in [c for c, t in zip(every, total) if t >= max(total) - 1e-9]:
        faults.append("%d frames, %d units of %d: cut at %s, best %s" % (frames, units, least, cuts,
                                                                      every[int(np.argmax(total))]))

# Positives under a network that hears the first word end at a frame of its own, unlike
# the time slices (a voice that says "hello" fast): there the words meet, and each word's
# units are cut by time. A pause labelled within the phrase is where the words meet,
# whichever units the clock put beside it. A recording's noisy copy (the same labels)
# takes its targets; other speech keeps its own.
def sliced(a, b, first, last):
    return first + (np.arange(b - a) * (last - first + 1)) // (b - a)


words = ts.REALIGNED[("english", "hello_genie")]
for stretches in [(-0.3, 0.8, -0.3), (-0.3, 0.15, -0.2, 0.6, -0.3)]:
    x, span = said(*stretches)
    lab = ts.frame_labels(len(x), span, x, before)
    other = ts.frame_labels(len(x), None)
    inside = np.flatnonzero(lab > 0)
    runs = np.split(inside, np.flatnonzero(np.diff(inside) > 1) + 1)
    heard, want = lab.copy(), lab.copy()
    if len(runs) == 1:
        a, b = runs[0][0], runs[0][-1] + 1
        meet = a + (b - a) * 3 // 10
        heard[a:meet], heard[meet:b] = sliced(a, meet, 1, words), sliced(meet, b, words + 1, ts.UNITS)
        want = heard
    else:
        (a, b), (c, d) = [(r[0], r[-1] + 1) for r in runs]
        want[a:b], want[c:d] = sliced(a, b, 1, words), sliced(c, d, words + 1, ts.UNITS)
    outputs = np.full((len(lab), ts.UNITS + 1), 0.01)
    outputs[np.arange(len(lab)), np.maximum(heard, 0)] = 0.9
    ts.outputs = lambda net, frames: outputs[:len(frames)]
    col = ts.Collector(".")
    col.items = [("p", lab), ("p noisy", lab), ("n", other)]
    col.frames = [len(lab)] * 3
    y, lengths = ts.realign(None, np.zeros((3 * len(lab), ts.DIM)), np.concatenate([lab, lab, other]), col, words)
    if not (y[:len(lab)] == want).all():
        faults.append("%s: re-cut targets %s, want %s" % (stretches, y[:len(lab)].tolist(), want.tolist()))
    if not (y[len(lab):2 * len(lab)] == y[:len(lab)]).all():
        faults.append("%s: the noisy copy kept targets of its own" % (stretches,))
    if not (y[2 * len(lab):] == other).all():
        faults.append("%s: other speech changed its targets" % (stretches,))
    if [sum(want == u) for u in range(1, ts.UNITS + 1)] != [sum(n) for n in lengths]:
        faults.append("%s: unit lengths %s for the targets %s" % (stretches, lengths, want.tolist()))
assert not faults, "\n".join(faults)
print("frame targets: a pause within the phrase is the pause unit, before a unit the search may pause at; "
      "units re-cut where the network hears them")

"""Model of the best-path decoder's reset and frame step, written from the decoder's
description alone: token passing over the states in increasing order, minimum and
maximum durations, entry thresholds (re-seeding, or with network flag bit 0 the entry
test inside the loop), the relative beam with its adaptation, the absolute floor and
state floors, double-buffered states, and back-pointer chains kept as plain tuples
instead of a recycled store.

argv[1] holds whitespace-separated integers:
  S B O W flags hasThresholds hasFloors level factor maxBeam absFloor earlyExit overstay
  then per state: min max output cost, predecessor count (-1: the next higher state) and
  the predecessors, successor count (-1: the next lower state) and the entries
  (states below S, labels from S on: words below S + W, then phones)
  entry count and entries, thresholds (when present), final count and finals,
  floors (when present), frame count, and per frame O acoustic scores.
Prints per frame "frame beam best cumulative" and one line per state that is not
inactive: "state entry score chain", the chain being kind:label:frame:score from the
state's back-pointer to the root.
"""
import sys

NO_SCORE, INACTIVE = -30000, 0xFFFF
WORD, PHONE, STATE = 0, 1, 2


def clamp(x):
    return -32767 if x < -32766 else 32767 if x > 32766 else x


def adapt(b, q):
    if q > 80:
        return b >> 1
    if q >= 33:
        return (b * 3277) >> 12
    if q >= 21:
        return (b * 3686) >> 12
    if q >= 17:
        return int((b * 131072) / (q + 16)) >> 12
    if q == 16:
        return b
    if q >= 13:
        return (b >> 1) + (int((b * 32768) / q) >> 12)
    if q >= 8:
        return (b * 4506) >> 12
    if q >= 3:
        return (b * 5) >> 2
    return b * 2


class Net:
    def __init__(self, it):
        (self.S, self.B, self.O, self.W, self.flags, th, fl, self.level, self.factor, self.maxBeam,
         self.absFloor, self.earlyExit, self.overstay) = [next(it) for _ in range(13)]
        self.desc, self.preds, self.succs = [], [], []
        for _ in range(self.S):
            self.desc.append(tuple(next(it) for _ in range(4)))  # min max out cost
            n = next(it)
            self.preds.append(None if n < 0 else [next(it) for _ in range(n)])
            n = next(it)
            self.succs.append(None if n < 0 else [next(it) for _ in range(n)])
        self.entries = [next(it) for _ in range(next(it))]
        self.thresholds = [next(it) for _ in self.entries] if th else None
        self.finals = [next(it) for _ in range(next(it))]
        self.floors = [next(it) for _ in range(self.S)] if fl else None

    def pred_list(self, k):
        return [k + 1] if self.preds[k] is None else self.preds[k]

    def succ_list(self, k):
        return [k - 1] if self.succs[k] is None else self.succs[k]


class Decoder:
    def __init__(self, net):
        self.n = net
        S, B = net.S, net.B
        self.score, self.entry, self.bp = [0] * S, [INACTIVE] * S, [None] * S
        self.nscore, self.nentry, self.nbp = [0] * B, [INACTIVE] * B, [None] * B
        self.wide = (net.level & 5) != 0
        self.cumulative = []
        self.reset()

    def node(self, label, frame, score, parent, kind):
        return (kind if self.wide else WORD, label, frame, score, parent)

    def activate(self, k, f):
        if k < self.n.B:
            self.nentry[k], self.nscore[k], self.nbp[k] = f, NO_SCORE, None
        else:
            self.entry[k], self.score[k], self.bp[k] = f, NO_SCORE, None

    def seed(self, k, f):
        for s in self.n.succ_list(k):
            if s < self.n.S and self.entry[s] == INACTIVE:
                self.activate(s, f)

    def reset(self):
        n = self.n
        th = n.thresholds is not None
        root = self.node(0xFFFF, 0, 0, None, WORD) if th else None
        for e in n.entries:
            self.entry[e] = 0
            self.score[e] = NO_SCORE if th else 0
            self.bp[e] = root
            if e < n.B:
                self.nscore[e], self.nentry[e], self.nbp[e] = NO_SCORE, 0, root
        for e in n.entries:
            self.seed(e, 1)
        self.prev_best, self.beam, self.t = NO_SCORE, n.maxBeam, 0

    def step(self, scores):
        n, t = self.n, self.t
        th = n.thresholds is not None
        prior = (n.flags & 1) != 0
        g = scores[n.O - 3] >> 5
        roots = []

        def root():
            if not roots:
                roots.append(self.node(0xFFFF, t, 0, None, WORD))
            return roots[0]

        if th and not prior:
            for j, e in enumerate(n.entries):
                if self.entry[e] > t or self.score[e] < n.thresholds[j]:
                    self.seed(e, t + 1)
                    self.entry[e], self.score[e] = t, n.thresholds[j]
                    # The current back-pointer: a double-buffered entry copies it to its
                    # next-frame field when the loop reaches it.
                    self.bp[e] = root()
        m, r = (self.prev_best, g) if th else (0, 0)
        best, l, beam = NO_SCORE, len(n.entries) - 1, self.beam

        def active(p):
            return p < n.S and self.entry[p] <= t

        for k in range(n.S):
            if self.entry[k] > t:
                continue
            buf = k < n.B
            mn, mx, out, cost = n.desc[k]
            L, d = self.score[k], t - self.entry[k] + 1
            if buf:
                self.nentry[k], self.nbp[k] = self.entry[k], self.bp[k]
            v = L + n.overstay if d > mx else L
            C = k
            for p in n.pred_list(k):
                if not active(p):
                    continue
                pmn, pmx, pout, pcost = n.desc[p]
                held = t - self.entry[p] + 1
                V = self.score[p] + ((pmn - held) * n.earlyExit if pmn > held else 0) + (0 if prior else pcost)
                cmn, cmx, cout, _ = n.desc[C]
                if V > v or (V == v and (pmx, pout, pmn) < (cmx, cout, cmn)):
                    v, C = V, p
            skip = False
            if th and prior and l >= 0 and n.entries[l] == k:
                if v < n.thresholds[l]:
                    v, C = n.thresholds[l], "root"
                l -= 1
                skip = True
            if prior:
                v += (scores[out] >> 5) - cost
            if not skip:
                if t - self.entry[k] > 2000:
                    self.set_entry(k, INACTIVE)
                    continue
                floors = n.floors
                if v - m < -beam or v < n.absFloor or (floors and v < floors[k]):
                    hope = any(p < n.S and self.entry[p] != INACTIVE and self.score[p] - m >= -beam
                               and self.score[p] >= n.absFloor and (not floors or self.score[p] >= floors[p])
                               for p in n.pred_list(k))
                    if hope:
                        self.activate(k, t + 1)
                    else:
                        self.set_entry(k, INACTIVE)
                    continue
            if not prior:
                v += (scores[out] >> 5) - r
            if C != k:
                self.set_entry(k, t + 1)
                if C == "root":
                    b = root()
                else:
                    b, sc = self.bp[C], self.score[C]
                    if n.level & 2:
                        b = self.node(C if n.level & 8 else n.desc[C][2], t, sc, b, STATE)
                    for e in n.succ_list(C):
                        if e < n.S:
                            continue
                        label = e - n.S
                        kind = WORD if label < n.W else PHONE
                        if kind == PHONE and not n.level & 1:
                            continue
                        b = self.node(label, t, sc, b, kind)
                if buf:
                    self.nbp[k] = b
                else:
                    self.bp[k] = b
                self.seed(k, t + 1)
            v = clamp(v)
            best = max(best, v)
            if buf:
                self.nscore[k] = v
            else:
                self.score[k] = v
        norm = 0 if th else best
        for k in range(n.B):
            self.entry[k] = self.nentry[k]
            if self.entry[k] != INACTIVE:
                self.bp[k], self.score[k] = self.nbp[k], self.nscore[k]
        count = 0
        for k in range(n.S):
            if self.entry[k] != INACTIVE:
                self.score[k] = clamp(self.score[k] - norm)
                count += 1
        target = (n.S * n.factor) >> 12 or 1
        q = (count * 4096 // target) >> 8
        self.beam = min(max(adapt(self.beam, q), 80), n.maxBeam)
        if not th:
            self.cumulative.append(best + (self.cumulative[-1] if self.cumulative else 0))
        self.prev_best = best
        self.t = t + 1

    def set_entry(self, k, value):
        if k < self.n.B:
            self.nentry[k] = value
        else:
            self.entry[k] = value


def chain(b):
    parts = []
    while b is not None:
        kind, label, frame, score, parent = b
        parts.append("%d:%d:%d:%d" % (kind, label, frame, score))
        b = parent
    return ",".join(parts)


def main():
    it = iter(int(x) for x in open(sys.argv[1]).read().split())
    net = Net(it)
    dec = Decoder(net)
    frames = next(it)
    out = []
    for _ in range(frames):
        scores = [next(it) for _ in range(net.O)]
        dec.step(scores)
        cum = dec.cumulative[-1] if dec.cumulative else 0
        out.append("%d %d %d %d" % (dec.t, dec.beam, dec.prev_best, cum))
        for k in range(net.S):
            if dec.entry[k] != INACTIVE:
                out.append("%d %d %d %s" % (k, dec.entry[k], dec.score[k], chain(dec.bp[k])))
    print("\n".join(out))


main()

#!/usr/bin/python3
"""Trains the UK letter-to-sound trees (uk_lts.dat) from the mapped cmudict word list
that build_uk_lexicon writes, and writes the held-out words the accuracy test reads.

    train_uk_lts.py MAPPED OUT_DAT HELDOUT

Letters are aligned to phones by hard EM (a letter says nothing, one phone or two); per
letter a binary tree asks whether the letter at a distance of up to three is a given one,
grown on information gain while a split keeps enough words on both sides. Leaves name
the trees' UK symbols with stress digits; every 100th eligible word is held out (its
phone names go to HELDOUT).
Deterministic: the same list always gives the same files.
"""
import math
import os
import re
import struct
import sys
from collections import Counter, defaultdict

import numpy as np

# UK English phone names (with the stress digit cut) to the trees' symbols.
SYMBOL = {
    'AA': 'aa', 'AE': 'a', 'AH': 'uh', 'AO': 'oo', 'AW': 'au', 'AX': 'o', 'AY': 'ai', 'EH': 'e',
    'ER': '@@', 'EY': 'ei', 'IH': 'i', 'IY': 'ii', 'OW': 'ou', 'OY': 'oi', 'UH': 'u', 'UW': 'uu',
    'B': 'b', 'CH': 'ch', 'D': 'd', 'DH': 'dh', 'F': 'f', 'G': 'g', 'HH': 'h', 'JH': 'jh', 'K': 'k',
    'L': 'l', 'M': 'm', 'N': 'n', 'NG': 'ng', 'P': 'p', 'R': 'r', 'S': 's', 'SH': 'sh', 'T': 't',
    'TH': 'th', 'V': 'v', 'W': 'w', 'Y': 'y', 'Z': 'z', 'ZH': 'zh',
}
FEATURES = ['p.p.p.name', 'p.p.name', 'p.name', 'n.name', 'n.n.name', 'n.n.n.name']
OFFSETS = [-3, -2, -1, 1, 2, 3]
PAD = '#'
HELD_OUT_EVERY = 100
HELD_OUT = 1000
MIN_LEAF = 3
MIN_GAIN = 1e-4
LINE_LIMIT = 255


def symbol(phone):
    digit = phone[-1] if phone[-1] in '012' else ''
    return SYMBOL[phone.rstrip('012')] + digit


def read(path):
    words = []
    for line in open(path):
        parts = line.split()
        if len(parts) < 2 or not re.fullmatch(r'[a-z]+', parts[0]):
            continue
        if not re.search('[aeiouy]', parts[0]):
            continue
        words.append((parts[0], [symbol(p) for p in parts[1:]], parts[1:]))
    return words


def align(words, rounds=4):
    """Hard EM: each letter takes nothing, one phone or two adjacent phones."""
    score = defaultdict(lambda: -3.0)

    def best(word, phones):
        n, m = len(word), len(phones)
        inf = -1e18
        dp = [[inf] * (m + 1) for _ in range(n + 1)]
        back = [[None] * (m + 1) for _ in range(n + 1)]
        dp[0][0] = 0.0
        for i in range(n):
            for j in range(m + 1):
                if dp[i][j] == inf:
                    continue
                for k in (0, 1, 2):
                    if j + k > m:
                        continue
                    out = '_'.join(phones[j:j + k]) if k else PAD
                    s = dp[i][j] + score[(word[i], out)] - (1.5 if k == 2 else 0.0)
                    if s > dp[i + 1][j + k]:
                        dp[i + 1][j + k] = s
                        back[i + 1][j + k] = (j, out)
        if dp[n][m] == inf:
            return None
        outs, j = [], m
        for i in range(n, 0, -1):
            pj, out = back[i][j]
            outs.append(out)
            j = pj
        return outs[::-1]

    # Start: a letter most likely says the phone at its proportional place.
    counts = Counter()
    for w, ph in words:
        for i, c in enumerate(w):
            counts[(c, ph[min(len(ph) - 1, i * len(ph) // len(w))])] += 1
    totals = Counter()
    for (c, o), n in counts.items():
        totals[c] += n
    for (c, o), n in counts.items():
        score[(c, o)] = math.log(n / totals[c])
    aligned = []
    for r in range(rounds):
        aligned = []
        counts = Counter()
        for w, ph in words:
            a = best(w, ph)
            aligned.append(a)
            if a:
                for c, o in zip(w, a):
                    counts[(c, o)] += 1
        totals = Counter()
        for (c, o), n in counts.items():
            totals[c] += n
        score = defaultdict(lambda: -12.0)
        for (c, o), n in counts.items():
            score[(c, o)] = math.log(n / totals[c])
    return aligned


def grow(X, y, nout, values):
    """A tree over rows X (letter codes at OFFSETS) and outputs y, best split first.
    Returns (leaves, questions): questions are (feature, value, yes, no) with node
    numbers in the file's numbering (leaves first)."""
    nodes = []  # ('leaf', out) or ('q', f, v, left_id, right_id)

    def entropy(counts):
        n = counts.sum(axis=-1, keepdims=True)
        p = np.where(counts > 0, counts / np.maximum(n, 1), 1.0)
        return -(counts * np.log(p)).sum(axis=-1)

    def build(idx):
        ys = y[idx]
        hist = np.bincount(ys, minlength=nout)
        here = entropy(hist[None, :].astype(float))[0]
        best = None
        if len(idx) >= 2 * MIN_LEAF and here > 0:
            for f in range(X.shape[1]):
                xs = X[idx, f]
                table = np.bincount(xs * nout + ys, minlength=values * nout).reshape(values, nout).astype(float)
                yes_n = table.sum(axis=1)
                ok = (yes_n >= MIN_LEAF) & (len(idx) - yes_n >= MIN_LEAF)
                if not ok.any():
                    continue
                gain = here - entropy(table) - entropy(hist[None, :] - table)
                gain[~ok] = -1
                v = int(np.argmax(gain))
                if gain[v] > MIN_GAIN and (best is None or gain[v] > best[0]):
                    best = (gain[v], f, v)
        if best is None:
            nodes.append(('leaf', int(np.argmax(hist))))
            return len(nodes) - 1
        _, f, v = best
        me = len(nodes)
        nodes.append(None)
        mask = X[idx, f] == v
        left = build(idx[mask])
        right = build(idx[~mask])
        nodes[me] = ('q', f, v, left, right)
        return me

    sys.setrecursionlimit(100000)
    root = build(np.arange(len(y)))
    # Renumber: leaves 0..T-1, questions T.. with the root first.
    leaves, questions, number = [], [], {}
    order = []

    def visit(n):
        order.append(n)
        if nodes[n][0] == 'q':
            visit(nodes[n][3])
            visit(nodes[n][4])

    visit(root)
    for n in order:
        if nodes[n][0] == 'leaf':
            number[n] = len(leaves)
            leaves.append(nodes[n][1])
    qorder = [n for n in order if nodes[n][0] == 'q']
    for k, n in enumerate(qorder):
        number[n] = len(leaves) + k
    for n in qorder:
        _, f, v, l, r = nodes[n]
        questions.append((f, v, number[l], number[r]))
    return leaves, questions


def width(n):
    return 1 if n < 256 else 2 if n < 65536 else 4


def pack(v, w):
    return v.to_bytes(w, 'little')


def block(letter, leaf_outs, outputs, questions, letters):
    lw = width(len(outputs))
    b = b'%d\n%d\n1\n' % (len(leaf_outs), lw)
    b += b''.join(pack(o, lw) for o in leaf_outs)
    b += b'S\n%d\n' % lw + ' '.join(outputs).encode() + b'\n'
    b += b'%d\n' % len(questions)
    if questions:
        feats = sorted({f for f, _, _, _ in questions})
        vals = sorted({v for _, v, _, _ in questions})
        fw, vw = width(len(feats)), width(len(vals))
        nw = width(len(leaf_outs) + len(questions))
        b += b'%d\n4\n' % (fw + vw + 2 * nw)
        for f, v, yes, no in questions:
            b += pack(feats.index(f), fw) + pack(vals.index(v), vw) + pack(yes, nw) + pack(no, nw)
        b += b'S\n%d\n' % fw + ' '.join(FEATURES[f] for f in feats).encode() + b'\n'
        b += b'S\n%d\n' % vw + ' '.join(letters[v] for v in vals).encode() + b'\n'
        b += b'N\n%d\n0\nN\n%d\n0\n' % (nw, nw)
    b += letter.encode() + b'\n'
    return b


def main():
    mapped, out_dat, heldout_path = sys.argv[1:4]
    words = read(mapped)
    train, held = [], []
    for i, (w, sym, names) in enumerate(words):
        if i % HELD_OUT_EVERY == 0 and len(held) < HELD_OUT:
            held.append((w, names))
        else:
            train.append((w, sym))
    aligned = align(train)
    letters = [PAD] + sorted({c for w, _ in train for c in w})
    code = {c: i for i, c in enumerate(letters)}
    rows = defaultdict(list)
    for (w, _), a in zip(train, aligned):
        if not a:
            continue
        padded = PAD * 3 + w + PAD * 3
        for i, c in enumerate(w):
            ctx = [code[padded[3 + i + o]] for o in OFFSETS]
            rows[c].append((ctx, a[i]))
    trees = []
    for c in letters[1:]:
        data = rows.get(c)
        if not data:
            continue
        outs = Counter(o for _, o in data)
        # The leaf strings of a tree share one line: the rarest outputs give way to the
        # most frequent ones until the line fits.
        keep = [o for o, _ in outs.most_common()]
        while len(' '.join(keep)) > LINE_LIMIT:
            keep.pop()
        index = {o: i for i, o in enumerate(keep)}
        X = np.array([ctx for ctx, _ in data], dtype=np.int64)
        y = np.array([index.get(o, 0) for _, o in data], dtype=np.int64)
        leaves, questions = grow(X, y, len(keep), len(letters))
        used = sorted(set(leaves))
        outputs = [keep[u] for u in used]
        trees.append(block(c, [used.index(l) for l in leaves], outputs, questions, letters))
        print('train_uk_lts: %s: %d rows, %d leaves' % (c, len(y), len(leaves)))
    with open(out_dat + '.part', 'wb') as f:
        f.write(struct.pack('<i', len(trees)))
        for b in trees:
            f.write(struct.pack('<i', len(b)) + b)
    os.replace(out_dat + '.part', out_dat)
    with open(heldout_path, 'w') as f:
        for w, ph in held:
            f.write(w + ' ' + ' '.join(ph) + '\n')


if __name__ == '__main__':
    main()

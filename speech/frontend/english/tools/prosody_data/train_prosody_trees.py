#!/usr/bin/python3
"""Fits the English duration, tone and pitch trees to the US voice's recordings: the
phone timings flite gave each recording and the F0 of its wave, against the feature
records our front-end makes of the same text (prosody_features). Writes the node tables
the predictors compile in (nven::eng::ProsodyNode rows, contour tables), within each
tree's question, depth and leaf limits, each tree starting with its known first question.

    train_prosody_trees.py FEATURES.txt RECORDINGS_DIR PHONE_TABLE.cpp OUT.inc TARGETS.txt

TARGETS.txt gets the samples the trees were fitted to, a line each: "duration", the nine
features and the duration; "pitch", the position ("[", "Z" or "-"), the eleven features
and the twelve points.

Durations are in units of 0.1 ms, pitch points in Hz (the recordings' voice speaks
around 94 Hz, inside the points' range). A tree grows best split first: each question
is the one, among the features the tree may test, that lowers the squared error of its
leaf most (for the tone trees, of the one-hot classes), a set of values for phone and
class features and a threshold for the counts.
"""
import os
import re
import sys

import numpy as np

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, '..', '..', '..', '..', 'parametric', 'tools', 'voice_builder'))
import analyse  # noqa: E402

MIN_LEAF = 8          # samples a leaf must hold
MIN_GAIN = 1e-9       # of the squared error, relative to the tree's total
POINTS = 12
SILENCES = ('pau', 'xx')
# The fixed sentence-end contours by tone (the question-end tree shares them).
END_CONTOURS = np.array([[87, 91, 94, 97, 99, 101, 101, 100, 99, 100, 98, 97],
                         [91, 88, 87, 85, 84, 82, 81, 80, 80, 79, 77, 75],
                         [71, 73, 75, 79, 83, 88, 93, 96, 99, 101, 98, 95],
                         [80, 75, 71, 69, 69, 73, 81, 91, 100, 104, 102, 95]], dtype=np.float64)


def mask(values):
    m = 0
    for v in values:
        if 0 <= v < 64:
            m |= 1 << int(v)
    return m


def below(t):
    """The values 0..t (a threshold question in set form)."""
    return mask(range(0, int(t) + 1))


def above(t):
    return ((1 << 64) - 1) & ~below(t)


# ---- Trees -----------------------------------------------------------------------

class Spec:
    """What a tree may do: the record fields it tests (0-based) and which of them are
    categories (phones, classes), its limits, and its known first question (field,
    value mask), whose yes branch may be a fixed leaf."""

    def __init__(self, fields, categorical, questions, depth, lo, hi, root=None, root_leaf=None):
        self.fields, self.categorical = fields, set(categorical)
        self.questions, self.depth, self.lo, self.hi = questions, depth, lo, hi
        self.root, self.root_leaf = root, root_leaf


def sse(n, s, ss):
    return ss - np.sum(s * s, axis=-1) / np.maximum(n, 1)


def best_split(X, Y, idx, spec):
    """(gain, field, mask) of the best question over the samples idx, or None."""
    y = Y[idx]
    total_n, total_s, total_ss = len(idx), y.sum(0), float((y * y).sum())
    parent = sse(total_n, total_s, total_ss)
    best = None
    for f in spec.fields:
        col = X[idx, f]
        values = np.unique(col)
        if len(values) < 2:
            continue
        n = np.array([np.sum(col == v) for v in values], dtype=np.float64)
        s = np.stack([y[col == v].sum(0) for v in values])
        ss = np.array([float((y[col == v] ** 2).sum()) for v in values])
        if f in spec.categorical:
            # Values ordered along the node's main direction of change; the best set is
            # then a prefix (exactly so for one target dimension).
            means = s / n[:, None]
            centred = means - total_s / total_n
            if y.shape[1] > 1:
                _, _, vt = np.linalg.svd(centred * np.sqrt(n)[:, None], full_matrices=False)
                key = centred @ vt[0]
            else:
                key = means[:, 0]
            order = np.argsort(key, kind='stable')
        else:
            order = np.arange(len(values))
        cn, cs, css = np.cumsum(n[order]), np.cumsum(s[order], axis=0), np.cumsum(ss[order])
        for k in range(len(values) - 1):
            yn, rn = cn[k], total_n - cn[k]
            if yn < MIN_LEAF or rn < MIN_LEAF:
                continue
            gain = parent - sse(yn, cs[k], css[k]) - sse(rn, total_s - cs[k], total_ss - css[k])
            if best is None or gain > best[0]:
                chosen = values[order[:k + 1]]
                m = mask(chosen) if f in spec.categorical else below(values[k])
                best = (gain, f, m)
    return best


def answers(X, idx, field, m):
    col = X[idx, field]
    return np.array([(0 <= v < 64) and bool(m >> int(v) & 1) for v in col], dtype=bool)


def grow(X, Y, spec):
    """Node table [(field, mask, yes, no, leaf samples)] with node 0 the root; leaves are
    (-1, 0, 0, 0, samples). Best split first until the question limit or no gain."""
    nodes = [[-1, 0, 0, 0, np.arange(len(X)), 0]]  # field, mask, yes, no, samples, depth
    total = float(sse(len(X), Y.sum(0), float((Y * Y).sum()))) or 1.0
    frontier = {}

    def split(n, field, m):
        idx, depth = nodes[n][4], nodes[n][5]
        yes = answers(X, idx, field, m)
        nodes[n][:4] = [field, m, len(nodes), len(nodes) + 1]
        nodes.append([-1, 0, 0, 0, idx[yes], depth + 1])
        nodes.append([-1, 0, 0, 0, idx[~yes], depth + 1])
        return nodes[n][2], nodes[n][3]

    def consider(n):
        if nodes[n][5] < spec.depth and len(nodes[n][4]) >= 2 * MIN_LEAF:
            b = best_split(X, Y, nodes[n][4], spec)
            if b and b[0] > MIN_GAIN * total:
                frontier[n] = b

    questions = 0
    if spec.root:
        yes, no = split(0, *spec.root)
        questions = 1
        if spec.root_leaf is None:
            consider(yes)
        consider(no)
    else:
        consider(0)
    while frontier and questions < spec.questions:
        n = max(frontier, key=lambda k: (frontier[k][0], -k))
        _, field, m = frontier.pop(n)
        yes, no = split(n, field, m)
        questions += 1
        consider(yes)
        consider(no)
    return nodes


def regression_leaves(nodes, Y, spec, fallback):
    """Leaf values: the mean of each leaf's samples, rounded into the tree's range."""
    out = []
    for node in nodes:
        if node[0] >= 0:
            out.append(None)
            continue
        idx = node[4]
        mean = Y[idx].mean(0) if len(idx) else fallback
        out.append(np.clip(np.round(mean), spec.lo, spec.hi).astype(int))
    return out


def class_leaves(nodes, labels, classes, spec):
    out = []
    for n, node in enumerate(nodes):
        if node[0] >= 0:
            out.append(None)
        elif n == nodes[0][2] and spec.root_leaf is not None:
            out.append(spec.root_leaf)
        else:
            counts = np.bincount(labels[node[4]], minlength=classes) if len(node[4]) else np.zeros(classes)
            out.append(int(np.argmax(counts)))
    return out


def rows(nodes, leaves):
    """ProsodyNode initialisers."""
    out = []
    for node, leaf in zip(nodes, leaves):
        if node[0] >= 0:
            out.append('{%d, 0x%xull, %d, %d, 0}' % (node[0], node[1], node[2], node[3]))
        else:
            out.append('{-1, 0, 0, 0, %d}' % leaf)
    return out


def table(name, lines):
    return 'const ProsodyNode %s[] = {\n    %s};\n' % (name, ',\n    '.join(lines))


def depth_of(nodes):
    return max(node[5] for node in nodes)


# ---- Data --------------------------------------------------------------------------

def phone_set(inventory):
    """Base phone index -> (vowel, length class, consonant type), from the phone table."""
    text = open(inventory).read()
    out = {0: (0, 0, 0)}
    for r in re.findall(r'X\((\d+), "(\w+)", ([VC]), (\d+), \d+, \d+, \d+, (\d+), \d+, \d+', text):
        out[int(r[0])] = (1 if r[2] == 'V' else 0, int(r[3]), int(r[4]))
    return out


def read_features(path):
    """Per sentence: its phones [(name, 9 features)] and syllables [(phones, 11
    features, mark)] in order."""
    sentences = []
    with open(path) as f:
        for line in f:
            p = line.split()
            if not p:
                continue
            if p[0] == 'sentence':
                sentences.append(([], []))
            elif p[0] == 'phone':
                sentences[-1][0].append((p[1].lower(), [int(v) for v in p[2:11]]))
            elif p[0] == 'syllable':
                sentences[-1][1].append((int(p[1]), [int(v) for v in p[2:13]], p[13]))
    return sentences


def read_lab(path):
    with open(path) as f:
        return [(q[0], float(q[1]), float(q[2])) for q in (l.split() for l in f) if q]


def contour(times, hz, start, end):
    """Twelve points across [start, end) from the voiced frames inside it; None when too
    few frames are voiced."""
    inside = (times >= start) & (times < end)
    t, v = times[inside], hz[inside]
    if len(t) < 3:
        return None
    at = start + (np.arange(POINTS) + 0.5) * (end - start) / POINTS
    return np.interp(at, t, v)


def collect(features, rec_dir):
    """Duration samples (features, 0.1 ms) and syllable samples (features, mark,
    contour or None) of every recording whose phones line up with its features."""
    durations, syllables, skipped = [], [], 0
    for n, (phones, syls) in enumerate(features):
        stem = os.path.join(rec_dir, '%04d' % n)
        if not os.path.exists(stem + '.lab') or not phones:
            skipped += 1
            continue
        segs = [s for s in read_lab(stem + '.lab') if s[0] not in SILENCES]
        if [s[0] for s in segs] != [p[0] for p in phones]:
            skipped += 1
            continue
        for (name, f), (_, a, b) in zip(phones, segs):
            durations.append((f, (b - a) * 10000.0))
        _, lf0, _ = analyse.analyse(analyse.read_wave(stem + '.wav'), 4)
        times = (np.arange(len(lf0)) * analyse.FRAME) / analyse.RATE
        voiced = lf0 > 0
        hz = np.exp(lf0[voiced])
        t = times[voiced]
        if len(hz):
            # Octave slips of the pitch tracker are not intonation.
            med = np.median(hz)
            keep = (hz > 0.6 * med) & (hz < 1.6 * med)
            hz, t = hz[keep], t[keep]
        k = 0
        for count, f, mark in syls:
            if count == 0:
                continue
            start, end = segs[k][1], segs[k + count - 1][2]
            k += count
            syllables.append((f, mark, contour(t, hz, start, end)))
    return durations, syllables, skipped


def kmeans(Y, k, rounds=50):
    """Deterministic k-means: centres start at the samples of evenly spaced ranks of
    the contours' slope."""
    slope = Y[:, -3:].mean(1) - Y[:, :3].mean(1)
    order = np.argsort(slope, kind='stable')
    centres = Y[order[((np.arange(k) + 0.5) * len(Y) / k).astype(int)]].copy()
    for _ in range(rounds):
        labels = np.argmin(((Y[:, None, :] - centres[None]) ** 2).sum(-1), axis=1)
        new = np.array([Y[labels == c].mean(0) if np.any(labels == c) else centres[c] for c in range(k)])
        if np.allclose(new, centres):
            break
        centres = new
    # Classes numbered by the slope of their centre, falling first.
    rank = np.argsort(np.argsort(centres[:, -3:].mean(1) - centres[:, :3].mean(1), kind='stable'), kind='stable')
    return rank[labels]


# ---- The trees of the predictors ---------------------------------------------------

P = {name: i for i, name in enumerate(
    'xx aa ae ah ao aw ay b ch d dh eh er ey f g hh ih iy jh k l m n ng ow oy p r s sh t th uh uw v w y z zh ax'.split())}


def phones(*names):
    return mask(P[n] for n in names)


# Duration trees: (name, length class or consonant types, Spec). Fields: 0 phone,
# 1 previous, 2 next, 3 stress, 4 syllable type, 5 syllable position, 6 phrase position,
# 7 word syllables, 8 role.
DUR_CAT = (0, 1, 2)
VOWEL_FIELDS = (0, 1, 2, 3, 4, 5, 6, 7)
CONS_FIELDS = (0, 1, 2, 4, 5, 6, 7, 8)
DURATION_TREES = [
    ('kVshortTree', ('V', 1), Spec(VOWEL_FIELDS, DUR_CAT, 955, 20, 239, 6080, (0, phones('ae', 'eh')))),
    ('kVlongTree', ('V', 2), Spec(VOWEL_FIELDS, DUR_CAT, 537, 17, 480, 6516,
                                  (1, phones('dh', 'f', 'hh', 'sh', 't', 'w', 'y', 'zh')))),
    ('kVdiphthongTree', ('V', 3), Spec(VOWEL_FIELDS, DUR_CAT, 328, 18, 477, 5568, (6, mask([3])))),
    ('kVschwaTree', ('V', 4), Spec((1, 2, 3, 4, 5, 6, 7), DUR_CAT, 185, 13, 477, 5325, (6, mask([3])))),
    ('kCstopTree', ('C', (1,)), Spec(CONS_FIELDS, DUR_CAT, 727, 21, 113, 3450, (0, phones('g', 'k', 'p')))),
    ('kCfricativeTree', ('C', (2,)), Spec(CONS_FIELDS, DUR_CAT, 276, 15, 120, 2561, (0, phones('dh', 'hh', 'v')))),
    ('kCaffricateTree', ('C', (3,)), Spec((0, 1, 2, 6, 7), DUR_CAT, 20, 7, 941, 2507, (0, phones('ch')))),
    ('kCnasallateralTree', ('C', (4, 5)), Spec(CONS_FIELDS, DUR_CAT, 640, 20, 320, 7040)),
    ('kCapproximantTree', ('C', (6,)), Spec(CONS_FIELDS, DUR_CAT, 182, 13, 168, 3618)),
]

# Pitch record fields: 0 onset type, 1 nucleus, 2 stress, 3 previous stress, 4 next
# stress, 5 syllable position, 6 previous position, 7 next position, 8 phrase position,
# 9 syllable type, 10 word syllables, 11 tone.
PITCH_CAT = (0, 1)
IP_TONE = Spec((0, 1, 2, 3, 9, 10), PITCH_CAT, 24, 9, 0, 4, (2, mask([0, 2])))
SEND_TONE = Spec((0, 1, 2, 3, 9, 10), PITCH_CAT, 21, 6, 0, 4, (2, mask([0, 2])))
NB_TONE = Spec((0, 1, 2, 3, 4, 7, 8, 9, 10), PITCH_CAT, 184, 18, 0, 1, (10, mask([0, 1])), root_leaf=0)
IP_PITCH = Spec((0, 1, 2, 3, 9, 10, 11), PITCH_CAT + (11,), 55, 9, 55, 107, (11, above(3)))
NB_PITCH = Spec(tuple(range(12)), PITCH_CAT + (11,), 352, 16, 51, 100, (11, mask([0, 3, 4])))


def tree_of(entry):
    """The duration tree of a phone's class, as the predictor chooses it."""
    vowel, length, ctype = entry
    for name, (k, which), spec in DURATION_TREES:
        if k == 'V' and vowel == 1 and length == which:
            return name
        if k == 'C' and vowel == 0 and ctype in which:
            return name
    return None


def fit_tone_and_pitch(X, C, tones, tone_spec, pitch_spec, tone_name, pitch_name, contour_name, log):
    """The tone tree over (X, tones) and, with the tone as field 11, the pitch tree over
    the contours C; C++ text of both and of the contour table."""
    onehot = np.eye(tone_spec.hi + 1)[tones]
    tone_nodes = grow(X[:, :11], onehot, tone_spec)
    text = table(tone_name, rows(tone_nodes, class_leaves(tone_nodes, tones, tone_spec.hi + 1, tone_spec)))
    text += pitch_text(np.concatenate([X[:, :11], tones[:, None]], axis=1), C, pitch_spec, pitch_name,
                       contour_name)
    log('%s: %d questions, depth %d' % (tone_name, sum(1 for n in tone_nodes if n[0] >= 0), depth_of(tone_nodes)))
    return text


def pitch_text(X, C, spec, name, contour_name):
    nodes = grow(X, C, spec)
    leaves = regression_leaves(nodes, C, spec, C.mean(0))
    contours, numbers = [], []
    for leaf in leaves:
        if leaf is None:
            numbers.append(None)
            continue
        key = tuple(int(v) for v in leaf)
        if key not in contours:
            contours.append(key)
        numbers.append(contours.index(key))
    text = table(name, rows(nodes, numbers))
    text += 'const int16_t %s[][12] = {\n    %s};\n' % (
        contour_name, ',\n    '.join('{%s}' % ', '.join(map(str, c)) for c in contours))
    return text


def main():
    if len(sys.argv) != 6:
        sys.exit('usage: train_prosody_trees.py FEATURES.txt RECORDINGS_DIR PHONE_TABLE.cpp OUT.inc TARGETS.txt')
    features_path, rec_dir, inventory, out, targets = sys.argv[1:]

    def log(s):
        print('train_prosody_trees:', s)
    pset = phone_set(inventory)
    durations, syllables, skipped = collect(read_features(features_path), rec_dir)
    if not durations:
        sys.exit('train_prosody_trees: no recording lines up with its features')
    log('%d phones, %d syllables, %d sentences skipped' % (len(durations), len(syllables), skipped))
    parts = ['// Trained by train_prosody_trees.py from the US voice\'s recordings; generated.\n']

    X = np.array([f for f, _ in durations], dtype=np.int64)
    D = np.array([[d] for _, d in durations])
    which = np.array([tree_of(pset.get(int(x[0]), (0, 0, 0))) for x in X], dtype=object)
    for name, _, spec in DURATION_TREES:
        sel = which == name
        if not np.any(sel):
            sys.exit('train_prosody_trees: no phones for ' + name)
        nodes = grow(X[sel], D[sel], spec)
        leaves = [None if v is None else int(v[0]) for v in regression_leaves(nodes, D[sel], spec, D[sel].mean(0))]
        parts.append(table(name, rows(nodes, leaves)))
        err = np.sqrt(np.mean((D[sel][:, 0] - D[sel][:, 0].mean()) ** 2))
        log('%s: %d phones, %d questions, depth %d, spread %.0f' % (
            name, sel.sum(), sum(1 for n in nodes if n[0] >= 0), depth_of(nodes), err))

    spoken = [(f, m, c) for f, m, c in syllables if c is not None]
    positions = {'[': [], 'Z': [], 'other': []}
    for f, m, c in spoken:
        key = m if m in ('[', 'Z') and f[8] == 3 else ('other' if m != '^' else None)
        if key:
            positions[key].append((f, c))
    for key, rows_ in positions.items():
        if len(rows_) < 2 * MIN_LEAF:
            sys.exit('train_prosody_trees: too few syllables before "%s"' % key)

    def arrays(key):
        X = np.array([f + [0] for f, _ in positions[key]], dtype=np.int64)
        return X, np.array([c for _, c in positions[key]])

    # Sentence ends: the class whose fixed contour has the nearest shape.
    X, C = arrays('Z')
    shapes = END_CONTOURS - END_CONTOURS.mean(1, keepdims=True)
    tones = np.argmin((((C - C.mean(1, keepdims=True))[:, None, :] - shapes[None]) ** 2).sum(-1), axis=1)
    onehot = np.eye(5)[tones]
    nodes = grow(X[:, :11], onehot, SEND_TONE)
    parts.append(table('kSendToneTree', rows(nodes, class_leaves(nodes, tones, 5, SEND_TONE))))
    log('kSendToneTree: %d syllables, %d questions' % (len(X), sum(1 for n in nodes if n[0] >= 0)))

    X, C = arrays('[')
    parts.append(fit_tone_and_pitch(X, C, kmeans(C, 5), IP_TONE, IP_PITCH, 'kIPToneTree', 'kIPPitchTree',
                                    'kIPContours', log))
    X, C = arrays('other')
    tones = kmeans(C, 2)
    # Class 0 is the one most one-syllable words take, as the tree's first leaf says.
    single = X[:, 10] <= 1
    if np.any(single) and np.mean(tones[single]) > 0.5:
        tones = 1 - tones
    parts.append(fit_tone_and_pitch(X, C, tones, NB_TONE, NB_PITCH, 'kNonboundaryToneTree',
                                    'kNonboundaryPitchTree', 'kNonboundaryContours', log))
    with open(targets + '.part', 'w') as f:
        for feat, d in durations:
            f.write('duration %s %d\n' % (' '.join(map(str, feat)), round(d)))
        for key, samples in positions.items():
            for feat, c in samples:
                f.write('pitch %s %s %s\n' % ('-' if key == 'other' else key, ' '.join(map(str, feat)),
                                             ' '.join('%.1f' % v for v in c)))
    os.replace(targets + '.part', targets)
    tmp = out + '.part'
    with open(tmp, 'w') as f:
        f.write('\n'.join(parts))
    os.replace(tmp, out)


if __name__ == '__main__':
    main()

#!/usr/bin/python3
"""Training of the US voice from our own labels (label_dump --text) and the flite
recordings spoken from them (record.py --phones): five states per label, cut evenly
across each phone flite timed; context trees per stream and state, and one for the state
durations, grown greedily over the label fields by likelihood gain with a description-
length stop; Gaussian pdfs in the leaves, global variances per stream. Writes the plain
model description that parametric_model_writer turns into the voice file.

    train.py [--order N] [--gain LN] [--realign N] LABELS.txt RECORDINGS_DIR OUT.model

--gain adds LN (natural log) to every mel-cepstral gain term: the level calibration
through our own decoder (see build_voice.py).
"""
import argparse
import multiprocessing
import os
import re
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import analyse  # noqa: E402

RATE, FRAME, STATES = analyse.RATE, analyse.FRAME, 5
PAUSE = 255
# Engine units: mel-cepstrum and log F0 in Q16 (log F0 stored as Q24), durations Q15
# frames; the band-voicing value is the voiced band's upper edge scaled so that the
# excitation's band index (V * 51 + 2^23 - 2^15) >> 24 is that edge over 500 Hz.
Q16, Q24, Q15 = 65536.0, 16777216.0, 32768.0
MVF_PER_HZ = 2.0 ** 24 / (500 * 51)
# Inverse variances are relative weights inside one dimension's equations: each
# dimension is scaled so its largest weight is this, which keeps the engine's 32-bit
# products of weight and mean in range and its pivots precise.
IVAR_TOP = {0: 8192.0, 1: 8192.0, 2: 4096.0}
# Log F0's static weight is scaled on its own, its deltas capped at the top above. A
# smooth pitch track (espeak-ng's, or any once no frame halves its pitch) has deltas
# some 500 times surer than its statics; scaled by the deltas, the statics come out at a
# few units and the engine's fixed-point generation, held so loosely to them, drifts a
# third or more below the voice's pitch.
LF0_STATIC_TOP = 2048.0
VAR_FLOOR = 0.01          # of the dimension's variance over the whole corpus
MDL = 1.0                 # weight of the description-length stop
MIN_FRAMES = 20           # frames a stream leaf must hold
MIN_LABELS = 8            # labels a duration leaf must hold
PAUSE_STATE_FRAMES = 2    # frames per state of a silence or pause label
# The share of a log-F0 leaf's frames that must be voiced for the leaf to be voiced. A
# voiced consonant (a final b, d, g, v, z) is voiced through only part of its frames;
# with half asked its leaves come out unvoiced and the word ends on a voiceless one
# ("bags" heard as "bikes").
VOICED_LEAF = 0.5


# ---- Questions ---------------------------------------------------------------------

def phone_classes(inventory, uk=False):
    """Macro sets from the phone table of the English front-end: for each class a sorted
    list of label phone ids. The silence (0) and the pause (255) are a class of their own.
    Only the UK voice's labels carry the UK inventory's extra vowel (AX, 40)."""
    text = open(inventory).read()
    rows = re.findall(r'X\((\d+), "(\w+)", ([VC]), (\d+), (\d+), (\d+), (\d+), (\d+), (\d+), (\d+)', text)
    if not rows:
        raise ValueError(inventory + ': no phone rows')
    classes = {}

    def add(name, pid):
        classes.setdefault(name, set()).add(pid)
    for r in rows:
        pid, kind = int(r[0]), r[2]
        length, height, front, rnd, ty, place, voice = map(int, r[3:])
        if pid > 39 and not uk:
            continue
        add(kind, pid)
        if kind == 'V':
            add('len%d' % length, pid)
            add('height%d' % height, pid)
            add('front%d' % front, pid)
            add('round%d' % rnd, pid)
            add('sonorant', pid)
            add('voiced', pid)
        else:
            add('type%d' % ty, pid)
            add('place%d' % place, pid)
            add('voice%d' % voice, pid)
            if voice == 2:
                add('voiced', pid)
            if ty in (4, 5, 6):
                add('sonorant', pid)
            if ty in (1, 3):
                add('plosive', pid)
            if ty in (2, 3):
                add('fricative', pid)
    classes['silence'] = {0, PAUSE}
    out = []
    seen = set()
    for name in sorted(classes):
        members = tuple(sorted(classes[name]))
        if 1 < len(members) and members not in seen:
            seen.add(members)
            out.append(list(members))
    return out


PHONE_FIELDS = (1, 2, 3, 25)
EQUAL_FIELDS = (29, 31, 39)          # part-of-speech classes: names, not amounts
ORDERED_FIELDS = (5, 6, 8, 9, 11, 12, 13, 14, 15, 16, 19, 20, 23, 24, 27, 28, 30, 32, 33, 34, 35, 36,
                  37, 38, 40, 43, 44, 45, 46, 47)


def questions(labels, macros):
    """(field, kind, value) triples with their answers over every label: kind 0 macro set,
    1 equal, 2 less or equal (the engine's question kinds)."""
    qs, answers = [], []
    for f in PHONE_FIELDS:
        col = labels[:, f]
        for m, members in enumerate(macros):
            a = np.isin(col, members)
            qs.append((f, 0, m))
            answers.append(a)
        for v in np.unique(col):
            qs.append((f, 1, int(v)))
            answers.append(col == v)
    for f in EQUAL_FIELDS:
        col = labels[:, f]
        for v in np.unique(col):
            qs.append((f, 1, int(v)))
            answers.append(col == v)
    for f in ORDERED_FIELDS:
        col = labels[:, f]
        for v in np.unique(col)[:-1]:
            qs.append((f, 2, int(v)))
            answers.append(col <= v)
    a = np.array(answers, dtype=np.float64).T
    keep = (a.sum(axis=0) > 0) & (a.sum(axis=0) < len(labels))
    return [q for q, k in zip(qs, keep) if k], a[:, keep]


# ---- Trees -------------------------------------------------------------------------

class Stats:
    """Per-instance sufficient statistics: counts, sums and sums of squares per
    dimension, and for the log F0 stream the frames of the instance (voiced or not)."""

    def __init__(self, n, s, ss, frames=None):
        self.n, self.s, self.ss = n, s, ss
        self.frames = n[:, 0] if frames is None else frames


def log_likelihood(n, s, ss, floor, frames=None):
    """Log likelihood (up to constants) of the data of each row under its own Gaussian,
    with the space-probability term of a voiced/unvoiced stream when frames are given."""
    n = np.maximum(n, 1e-9)
    var = np.maximum(ss / n - (s / n) ** 2, floor)
    ll = -0.5 * np.sum(n * (np.log(var) + 1.0), axis=-1)
    if frames is not None:
        nv = n[..., 0]
        nu = np.maximum(frames - nv, 1e-9)
        f = np.maximum(frames, 1e-9)
        ll += nv * np.log(np.maximum(nv, 1e-9) / f) + nu * np.log(nu / f)
    return ll


def grow(stats, answers, floor, min_count, msd=False):
    """Greedy tree: a list of nodes (question index, yes, no) with children as node
    indices or ('leaf', instance indices)."""
    n_all = stats.n.shape[0]
    dims = stats.n.shape[1]
    penalty = MDL * 0.5 * (2 * dims + (1 if msd else 0)) * np.log(max(stats.n[:, 0].sum(), 2.0))
    nodes = []

    def split(idx):
        n, s, ss, fr = stats.n[idx], stats.s[idx], stats.ss[idx], stats.frames[idx]
        tn, ts, tss, tf = n.sum(0), s.sum(0), ss.sum(0), fr.sum()
        a = answers[idx]
        yn, ys, yss, yf = a.T @ n, a.T @ s, a.T @ ss, a.T @ fr
        nn, ns, nss, nf = tn - yn, ts - ys, tss - yss, tf - yf
        fy, fn = (yf, nf) if msd else (None, None)
        gain = (log_likelihood(yn, ys, yss, floor, fy) + log_likelihood(nn, ns, nss, floor, fn)
                - log_likelihood(tn[None], ts[None], tss[None], floor, None if not msd else np.array([tf]))[0])
        ok = (yf >= min_count) & (nf >= min_count)
        if msd:
            ok &= (yn[:, 0] >= min_count / 2) | (yn[:, 0] == 0)
        gain = np.where(ok, gain, -np.inf)
        best = int(np.argmax(gain)) if len(gain) else -1
        if best < 0 or gain[best] <= penalty:
            return ('leaf', idx)
        yes = idx[answers[idx, best] > 0]
        no = idx[answers[idx, best] == 0]
        me = len(nodes)
        nodes.append(None)
        nodes[me] = (best, split(yes), split(no))
        return me

    root = split(np.arange(n_all))
    if root != 0:  # a tree of one leaf still needs a node to start from
        nodes.append((0, root, root))
    return nodes


def leaves_of(nodes):
    out = []
    for q, yes, no in nodes:
        for child in (yes, no):
            if isinstance(child, tuple) and not any(child is l for l in out):
                out.append(child)
    return out


# ---- Features ----------------------------------------------------------------------

def with_deltas(x, valid=None):
    """Static, delta and delta-delta columns; where a window reaches a frame that is not
    valid (unvoiced, for log F0) the dynamic values are marked missing (NaN)."""
    p = np.concatenate([x[:1], x, x[-1:]])
    d1 = 0.5 * (p[2:] - p[:-2])
    d2 = p[2:] - 2 * p[1:-1] + p[:-2]
    if valid is not None:
        v = np.concatenate([[False], valid, [False]])
        around = v[:-2] & v[1:-1] & v[2:]
        d1 = np.where(around[:, None], d1, np.nan)
        d2 = np.where(around[:, None], d2, np.nan)
    return np.concatenate([x, d1, d2], axis=1)


def band_edge(voicing):
    """The voiced band's upper edge (Hz) from the frame's voicing strength."""
    return np.where(voicing >= analyse.VOICED, 2000.0 + 6000.0 * np.clip((voicing - 0.5) / 0.45, 0, 1), 0.0)


_EXCITATION = {}


def excitation_cepstra(voicing, order):
    """Per frame, the mel-cepstrum of the excitation the engine will make for it: the
    unvoiced noise, or the pulses up to the frame's band edge and the noise above."""
    top = 15 if analyse.RATE == 16000 else 21
    key = (analyse.RATE, order)
    if key not in _EXCITATION:
        _EXCITATION[key] = analyse.excitation_cepstra(order, top + 1)
    band = np.clip(np.rint(band_edge(voicing) / 500.0).astype(int), 0, top)
    return _EXCITATION[key][band]


def read_labels(path):
    sentences, cur = [], None
    with open(path) as f:
        for line in f:
            fields = line.split()
            if not fields:
                continue
            if fields[0] == 'sentence':
                cur = ([], [])
                sentences.append(cur)
                continue
            cur[0].append(fields[0])
            cur[1].append([int(v) for v in fields[1:]])
    return [(names, np.array(rows, dtype=np.int64)) for names, rows in sentences]


def read_timing(path):
    with open(path) as f:
        return [(p[0], float(p[1]), float(p[2])) for p in (l.split() for l in f) if p]


def frame_stats(block):
    """Counts, sums and sums of squares of the rows (NaN entries missing)."""
    ok = ~np.isnan(block)
    z = np.where(ok, block, 0.0)
    return ok.sum(0).astype(np.float64), z.sum(0), (z * z).sum(0)


def sentence_features(job):
    """The labels, each label's frame span, the frames' features and the global variances
    of one recording, or None when its phones do not line up with its labels."""
    names, labels, stem, order = job
    if not os.path.exists(stem + '.lab'):
        return None
    timing = read_timing(stem + '.lab')
    spoken = ['pau' if n in ('xx', 'pau') else n for n in names]
    if [t[0] for t in timing] != spoken:
        return None
    mcep, lf0, voicing = analyse.analyse(analyse.read_wave(stem + '.wav'), order)
    mcep = mcep - excitation_cepstra(voicing, order)
    frames = len(lf0)
    voiced = lf0 > 0
    mgc = with_deltas(mcep)
    lf = with_deltas(np.where(voiced, lf0, 0.0)[:, None], voiced)
    lf[~voiced, 0] = np.nan
    mvf = with_deltas(band_edge(voicing)[:, None] * MVF_PER_HZ)
    gv = [mcep.var(axis=0), np.array([lf0[voiced].var()]) if voiced.sum() > 1 else None,
          np.array([mvf[:, 0].var()])]
    spans = []
    for _, start, end in timing:
        a = min(int(round(start * RATE / FRAME)), frames)
        spans.append((a, min(max(int(round(end * RATE / FRAME)), a), frames)))
    return labels, spans, (mgc, lf, mvf), gv


def even_cuts(a, b):
    return [a + int(round(j * (b - a) / STATES)) for j in range(STATES + 1)]


def state_stats(features, cuts):
    """Each label's state durations and per-state statistics of the three streams, the
    states cut at cuts (one list of STATES + 1 frame indices per label)."""
    mgc, lf, mvf = features
    dur, states = [], [[] for _ in range(STATES)]
    for c in cuts:
        dur.append([c[j + 1] - c[j] for j in range(STATES)])
        for j in range(STATES):
            sl = slice(c[j], c[j + 1])
            states[j].append((frame_stats(mgc[sl]), frame_stats(lf[sl]), frame_stats(mvf[sl]), c[j + 1] - c[j]))
    return dur, states


def best_cuts(ll):
    """The state cuts of a phone's frames that the left-to-right model likes best: ll is
    the log likelihood of each frame (rows) under each state (columns); every state keeps
    at least one frame."""
    n = len(ll)
    score = np.full((n, STATES), -np.inf)
    moved = np.zeros((n, STATES), dtype=bool)
    score[0, 0] = ll[0, 0]
    for t in range(1, n):
        advance = np.concatenate([[-np.inf], score[t - 1, :-1]])
        moved[t] = advance > score[t - 1]
        score[t] = np.maximum(score[t - 1], advance) + ll[t]
    cuts, j = [n], STATES - 1
    for t in range(n - 1, 0, -1):
        if moved[t, j]:
            cuts.append(t)
            j -= 1
    cuts.append(0)
    return cuts[::-1]


def realign_job(job):
    """New state cuts for one sentence from the first model's mel-cepstral pdfs (means
    and variances per label and state); phones too short for a frame per state, silences
    and pauses keep their even cuts."""
    spans, mgc, means, variances, fixed = job
    out = []
    for k, (a, b) in enumerate(spans):
        if fixed[k] or b - a < STATES:
            out.append(even_cuts(a, b))
            continue
        x = mgc[a:b, None, :]
        ll = -0.5 * np.sum((x - means[k]) ** 2 / variances[k] + np.log(variances[k]), axis=-1)
        out.append([a + c for c in best_cuts(ll)])
    return out


# ---- Model -------------------------------------------------------------------------

def gaussian(n, s, ss, floor):
    n = np.maximum(n, 1e-9)
    mean = s / n
    var = np.maximum(ss / n - mean ** 2, floor)
    return mean, var


# The trees grow in worker processes that inherit this job table by fork.
_TREES = {}


def tree_job(key):
    t = _TREES
    if key == 'dur':
        dur = t['dur']
        ones = np.ones_like(dur)
        return grow(Stats(ones, dur, dur * dur, frames=ones[:, 0]), t['answers'], t['dfloor'], MIN_LABELS)
    stream, j = key
    n, s, ss, frames, floor = t[key]
    # The mel-cepstrum's questions are chosen by its static part: the deltas follow the
    # same contexts and would triple the work.
    d = n.shape[1] // 3 if stream == 0 else n.shape[1]
    return grow(Stats(n[:, :d], s[:, :d], ss[:, :d], frames), t['answers'], floor[:d], MIN_FRAMES, stream == 1)


# The recordings' features, inherited by fork by the workers that cut them into states.
_FEATURES = []


def stats_job(k):
    labels, spans, features, gv, cuts = _FEATURES[k]
    return state_stats(features, cuts)


def train(labels_path, rec_dir, inventory, order, jobs=4, log=print, uk=False, actor=0, macros=None, realign=0):
    """The trained voice, ready for describe(). Voices of other front-ends give their
    phone classes as macros instead of the English inventory. With realign, the states
    of each phone are cut anew that many times by the model trained on the cuts before
    (the first cuts are even), and the model trained again."""
    sentences = read_labels(labels_path)
    work = [(names, labels, os.path.join(rec_dir, '%04d' % i), order) for i, (names, labels) in enumerate(sentences)]
    with multiprocessing.Pool(jobs) as pool:
        data = pool.map(sentence_features, work, chunksize=8)
    data = [d for d in data if d is not None]
    if not data:
        raise ValueError('no recording lines up with its labels')
    log('%d sentences, %d labels, %d skipped' % (len(data), sum(len(d[0]) for d in data), len(work) - len(data)))
    labels = np.concatenate([d[0] for d in data])
    if macros is None:
        macros = phone_classes(inventory, uk)
    fixed = np.isin(labels[:, 2], (0, PAUSE))
    _FEATURES[:] = [d + ([even_cuts(a, b) for a, b in d[1]],) for d in data]
    for round_ in range(realign + 1):
        with multiprocessing.Pool(jobs) as pool:
            stats = pool.map(stats_job, range(len(_FEATURES)), chunksize=8)
        voice = fit(labels, stats, [d[3] for d in data], macros, order, jobs, log, actor)
        if round_ == realign:
            break
        jobs_of, at = [], 0
        for _, spans, features, _, _ in _FEATURES:
            k = slice(at, at + len(spans))
            at += len(spans)
            jobs_of.append((spans, features[0], voice['mgc_mean'][k], voice['mgc_var'][k], fixed[k]))
        with multiprocessing.Pool(jobs) as pool:
            cuts = pool.map(realign_job, jobs_of, chunksize=8)
        moved = sum(a != b for d, c in zip(_FEATURES, cuts) for a, b in zip(d[4], c))
        _FEATURES[:] = [d[:4] + (c,) for d, c in zip(_FEATURES, cuts)]
        log('round %d: the model cut the states of %d labels anew' % (round_ + 1, moved))
    _FEATURES.clear()
    return voice


def fit(labels, stats, gvs, macros, order, jobs, log, actor):
    """The model of the labels from each sentence's state statistics (state_stats)."""
    dur = np.array([x for d in stats for x in d[0]], dtype=np.float64)
    # The engine times silences and pauses by its own rule, whatever their pdfs say; their
    # pdfs still share in the rate change of their neighbours, so they are trained as
    # the short, sure states the engine makes of them and leave the change to the speech.
    dur[np.isin(labels[:, 2], (0, PAUSE))] = PAUSE_STATE_FRAMES
    state_rows = [[r for d in stats for r in d[1][j]] for j in range(STATES)]
    gv_rows = [[g[s] for g in gvs if g[s] is not None] for s in range(3)]
    if macros is None:
        macros = phone_classes(inventory, uk)
    qs, answers = questions(labels, macros)
    out = {'nodes': [], 'start': [0] * 15, 'pdfs': {}, 'dur': []}

    def emit(nodes, leaf_ids):
        """Appends a tree's nodes to the file's table; children become node indices or
        -leaf. Returns the root's index."""
        base = len(out['nodes'])

        def ref(child):
            if isinstance(child, tuple):
                return -leaf_ids[id(child)]
            return base + child
        for q, yes, no in nodes:
            f, kind, v = qs[q]
            out['nodes'].append((ref(yes), ref(no), f, kind, v))
        return base

    _TREES.clear()
    _TREES.update(answers=answers, dur=dur, dfloor=np.full(STATES, 0.25))
    keys = ['dur']
    for stream in range(3):
        for j in range(STATES):
            rows = state_rows[j]
            n = np.array([r[stream][0] for r in rows])
            s = np.array([r[stream][1] for r in rows])
            ss = np.array([r[stream][2] for r in rows])
            frames = np.array([r[3] for r in rows], dtype=np.float64)
            tn = np.maximum(n.sum(0), 1)
            floor = VAR_FLOOR * np.maximum(ss.sum(0) / tn - (s.sum(0) / tn) ** 2, 1e-12)
            _TREES[(stream, j)] = (n, s, ss, frames, floor)
            keys.append((stream, j))
    with multiprocessing.Pool(jobs) as pool:
        trees = dict(zip(keys, pool.map(tree_job, keys, chunksize=1)))

    # Durations first: the engine starts the duration search at node 0.
    dtree = trees['dur']
    dleaves = leaves_of(dtree)
    ids = {}
    for k, leaf in enumerate(dleaves, 1):
        idx = leaf[1]
        ids[id(leaf)] = k
        m, v = gaussian(len(idx) * np.ones(STATES), dur[idx].sum(0), (dur[idx] ** 2).sum(0), _TREES['dfloor'])
        out['dur'].append((np.maximum(m, 0.0), v))
    emit(dtree, ids)
    log('duration tree: %d leaves' % len(dleaves))

    vlen = [3 * (order + 1), 3, 3]
    # Each label's mel-cepstral pdf per state, for cutting the states anew.
    mgc_mean = np.zeros((len(labels), STATES, vlen[0]))
    mgc_var = np.ones((len(labels), STATES, vlen[0]))
    for stream in range(3):
        for j in range(STATES):
            n, s, ss, frames, floor = _TREES[(stream, j)]
            tree = trees[(stream, j)]
            leaves = leaves_of(tree)
            ids, pdfs = {}, []
            gm, _ = gaussian(np.maximum(n.sum(0), 1), s.sum(0), ss.sum(0), floor)
            for k, leaf in enumerate(leaves, 1):
                idx = leaf[1]
                ln, ls, lss = n[idx].sum(0), s[idx].sum(0), ss[idx].sum(0)
                m, v = gaussian(ln, ls, lss, floor)
                m = np.where(ln > 0, m, gm)
                voiced = stream != 1 or ln[0] > VOICED_LEAF * frames[idx].sum()
                ids[id(leaf)] = k
                pdfs.append((m, 1.0 / v, voiced))
                if stream == 0:
                    mgc_mean[idx, j], mgc_var[idx, j] = m, v
            out['start'][5 * stream + j] = emit(tree, ids)
            out['pdfs'][(stream, j)] = pdfs
            log('stream %d state %d: %d leaves' % (stream, j + 2, len(leaves)))
    gv = [np.mean(gv_rows[s], axis=0) for s in range(3)]
    return dict(out=out, macros=macros, vlen=vlen, gv=gv, order=order, actor=actor, mgc_mean=mgc_mean,
                mgc_var=mgc_var)


# The engine's postfilter: b[2..m] of the all-pass form times 1 + POSTFILTER_BETA, b[1]
# less beta alpha c[2], and the gain term then restored so that an impulse response of
# POSTFILTER_IR samples keeps its energy.
POSTFILTER_BETA = 0.4
POSTFILTER_IR = 42


def _response_energy(c, a):
    """Energy of the first POSTFILTER_IR samples of each row's minimum-phase impulse
    response (mel-cepstra of order m, all-pass constant a)."""
    w = np.zeros((c.shape[0], POSTFILTER_IR))
    a = -a  # warped back to the linear frequency axis
    for i in range(c.shape[1] - 1, -1, -1):
        d = w.copy()
        w[:, 0] = c[:, i] + a * d[:, 0]
        w[:, 1] = (1 - a * a) * d[:, 0] + a * d[:, 1]
        for j in range(2, POSTFILTER_IR):
            w[:, j] = d[:, j - 1] + a * (d[:, j] - w[:, j - 1])
    h = np.zeros_like(w)
    h[:, 0] = np.exp(w[:, 0])
    for n in range(1, POSTFILTER_IR):
        k = np.arange(1, n + 1)
        h[:, n] = (k * w[:, 1:n + 1] * h[:, n - k]).sum(axis=1) / n
    return (h * h).sum(axis=1)


def postfiltered_gain(c, beta, a):
    """The gain term (c[0]) each row of mel-cepstra leaves the postfilter with, at
    sharpening beta."""
    b = c.copy()
    for i in range(c.shape[1] - 2, -1, -1):
        b[:, i] = c[:, i] - a * b[:, i + 1]
    e1 = _response_energy(c, a)
    b[:, 1] -= beta * a * c[:, 2]
    b[:, 2:] *= 1 + beta
    sharp = b.copy()
    for i in range(c.shape[1] - 2, -1, -1):
        sharp[:, i] = b[:, i] + a * b[:, i + 1]
    return sharp[:, 0] + 0.5 * np.log(e1 / _response_energy(sharp, a))


def scale_level(statics, k, a):
    """What each static mel-cepstrum, scaled by k from coefficient 2 up, needs added to
    its gain term so that the postfilter leaves it the gain the unscaled one has at the
    sharpening that k stands for (1.4 k - 1 for the engine's 0.4). The postfilter keeps
    each frame's incoming energy, and the scaled envelope's is lower the stronger its
    formants: without this the strongest frames reach the listener relatively quieter."""
    scaled = statics.copy()
    scaled[:, 2:] *= k
    # c[0] shifts both sides alike; left out, the responses stay within range.
    scaled[:, 0] = 0
    plain = scaled.copy()
    plain[:, 2:] = statics[:, 2:]
    return (postfiltered_gain(plain, (1 + POSTFILTER_BETA) * k - 1, a) -
            postfiltered_gain(scaled, POSTFILTER_BETA, a))


def describe(voice, gain=0.0, rate_code=3, title=None, lf0_shift=0.0, cepstrum_scale=1.0):
    """The model writer's description of the voice, every mel-cepstral gain term raised
    by gain (natural log) and every log F0 mean by lf0_shift; rate_code 0 for a
    16,000-Hz voice. cepstrum_scale multiplies the means of the mel-cepstral coefficients
    from 2 up (statics and both deltas) and their global variances by its square: the
    engine's postfilter multiplies just that part of every frame by 1.4, so a scale k
    makes the voice reach the listener as if it sharpened by 1.4 k - 1 (the generated
    trajectories are linear in the means at fixed weights), without a filter of its
    own. Each static gain term of a scaled voice also takes what keeps its frames' levels
    as that sharpening would leave them (scale_level)."""
    out, macros, vlen, gv, order = (voice[k] for k in ('out', 'macros', 'vlen', 'gv', 'order'))
    title = title or 'English voice actor %d' % voice.get('actor', 0)
    lines = ['# %s, trained by train.py' % title, 'rate %d' % rate_code, 'lengths %d %d %d' % tuple(vlen)]
    for m, v in out['dur']:
        lines.append('duration ' + ' '.join(str(int(round(x * Q15))) for x in m) + ' ' +
                     ' '.join(str(max(1, int(round(x * Q15)))) for x in v))
    scale_of = {0: Q16, 1: Q24, 2: 1.0}
    sharpened = np.ones(vlen[0] // 3)
    sharpened[2:] = cepstrum_scale
    sharpened = np.tile(sharpened, 3)
    alpha = analyse.RATES[16000 if rate_code == 0 else 22050][1]
    mgc_pdfs = [p for j in range(STATES) for p in out['pdfs'][(0, j)]]
    level = {}
    if cepstrum_scale != 1.0 and mgc_pdfs:
        statics = np.array([m[:vlen[0] // 3] for m, _, _ in mgc_pdfs])
        level = {id(p): x for p, x in zip(mgc_pdfs, scale_level(statics, cepstrum_scale, alpha))}
    for stream in range(3):
        pdfs = [p for j in range(STATES) for p in out['pdfs'][(stream, j)]]
        static = vlen[stream] // 3
        top = np.zeros(static)
        for _, iv, _ in pdfs:
            top = np.maximum(top, iv.reshape(3, static).max(axis=0))
        weight = np.tile(IVAR_TOP[stream] / np.maximum(top, 1e-30), 3)
        statics = [iv[0] for _, iv, voiced in pdfs if voiced]
        if stream == 1 and statics:
            weight = np.full(3, LF0_STATIC_TOP / max(max(statics), 1e-30))
        for j in range(STATES):
            for pdf in out['pdfs'][(stream, j)]:
                m, iv, voiced = pdf
                mean = m.copy()
                if stream == 0:
                    mean *= sharpened
                    mean[0] += gain + level.get(id(pdf), 0.0)
                elif stream == 1 and voiced:
                    mean[0] += lf0_shift
                means = [int(round(x * scale_of[stream])) for x in mean]
                ivars = [min(int(IVAR_TOP[stream]), max(4, int(round(x)))) for x in iv * weight]
                lines.append('pdf %d %d %s %s %s' % (stream, j + 2, 'voiced' if voiced else 'unvoiced',
                                                    ' '.join(map(str, means)), ' '.join(map(str, ivars))))
    mgc_gv = gv[0][:order + 1] * Q24 * sharpened[:order + 1] ** 2
    lines.append('gv 0 ' + ' '.join(str(int(round(x))) for x in mgc_gv) + ' ' + ' '.join('0' for _ in mgc_gv))
    lines.append('gv 1 %d 0' % int(round(gv[1][0] * Q24)))
    # The band value spans too wide a range for the engine's 32-bit variance sum; a
    # target of 0 makes its step a fixed, mild pull toward the sentence mean.
    lines.append('gv 2 0 0')
    lines.append('start ' + ' '.join(map(str, out['start'])))
    for node in out['nodes']:
        lines.append('node %d %d %d %d %d' % node)
    for members in macros:
        lines.append('macro ' + ' '.join(map(str, members)))
    return '\n'.join(lines) + '\n'


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--order', type=int, default=24)
    ap.add_argument('--gain', type=float, default=0.0)
    ap.add_argument('--jobs', type=int, default=4)
    ap.add_argument('--inventory', required=True, help='the English phone table source')
    ap.add_argument('--uk', action='store_true', help='UK labels (the extra vowel among the classes)')
    ap.add_argument('--realign', type=int, default=0, help='times the model cuts the states anew')
    ap.add_argument('labels')
    ap.add_argument('recordings')
    ap.add_argument('out')
    a = ap.parse_args()
    try:
        text = describe(train(a.labels, a.recordings, a.inventory, a.order, a.jobs, uk=a.uk, realign=a.realign),
                        a.gain)
    except (OSError, ValueError) as e:
        sys.exit('train: %s' % e)
    tmp = a.out + '.part'
    with open(tmp, 'w') as f:
        f.write(text)
    os.replace(tmp, a.out)


if __name__ == '__main__':
    main()

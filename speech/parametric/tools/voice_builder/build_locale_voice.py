#!/usr/bin/python3
"""Builds the voice of a language other than English (the text-processing languages
Spanish, German, Italian, Portuguese, Russian, ...; French; each Korean voice actor) from
recordings of texts of our own: the engine's own labels of the text (mvtp_dump over the
language's database, frfe_dump or kor_dump), recordings of each sentence from a Debian
voice (espeak-ng, or one of festival's), the phones timed by an alignment of our own
(a flat start, then Viterbi passes over per-phone Gaussians of the mel-cepstrum), the
same trainer and model writer as the English voices, and a level calibration through
the plug-in under the service host.

    build_locale_voice.py [--front mvtp|french|korean] --code N --prefix P
        --request LANG COUNTRY [--variant NAME] --rate HZ
        --source espeak-ng:VOICE[:OPTIONS]|festival:VOICE[:ENCODING] --text FILE [--readings FILE]
        [--sentences N] [--order M] --dictionary DIC [--install FILE]... [--emotional] --dump P
        --writer P --host P --plugin P [--jobs N] WORK_DIR OUT_FILE

--dump is the front-end's dump program; Korean reads its dictionaries from the folder
of --dictionary. With --readings (Mandarin, Cantonese, Japanese) the source voice is given
the readings of the words the front-end found instead of the text. --install names the
other files a request opens beside the model. --order is the mel-cepstral order the voice
is analysed and trained at (24 unless given): the engine's synthesis filter and postfilter
take the order from the model, and their cost per sample grows with it.
"""
import argparse
import math
import multiprocessing
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import analyse  # noqa: E402
import build_voice  # noqa: E402
import train  # noqa: E402

ALIGN_PASSES = 3
ALIGN_DIMS = 13            # mel-cepstral terms the alignment compares
SILENT = ('xx', 'pau')
VOWEL_LETTERS = set('aeiouy')


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, capture_output=True, **kw)


def labels_of(dump_text):
    """mvtp_dump's sentences and labels in the trainer's label format, with each
    sentence's text and words."""
    out, texts, words = [], [], []
    for line in dump_text.splitlines():
        if line.startswith('sentence\t'):
            texts.append(line.split('\t', 1)[1].strip())
            words.append([])
            out.append('sentence %d %s' % (len(texts) - 1, texts[-1]))
        elif line.startswith('word\t') and words:
            f = line.split('\t')
            words[-1].append((f[2], f[7] if len(f) > 7 else ''))
        elif line.startswith('label\t'):
            out.append(line.split('\t', 1)[1])
    return '\n'.join(out) + '\n', texts, words


def reading_of(readings, word, codes):
    """The reading of a word the engine gave these phone codes: of a word read more than
    one way, the reading whose phones agree with most of them (the engine's context rules
    change a few consonants, never the count), else the first; None for a word without one."""
    got = codes.split(',') if codes else []
    best, score = None, -2
    for reading, phones in readings.get(word, []):
        p = phones.split(',')
        s = sum(a == b for a, b in zip(p, got)) if len(p) == len(got) else -1
        if s > score:
            best, score = reading, s
    return best


def spoken(words, readings, prefix):
    """What the source voice is given for a sentence: each word's reading as the database
    holds it (pinyin, jyutping, kana), the words it has none for left out as the engine
    leaves them silent."""
    said = [reading_of(readings, w, codes) for w, codes in words]
    return ('' if prefix == 'jp' else ' ').join(r for r in said if r)


def mvtp_sentences(dump, dictionary, prefix, code, lines):
    """mvtp_dump's labels, sentences and words of the lines over the database."""
    with tempfile.TemporaryDirectory() as data:
        corpus = os.path.join(data, 'corpus.txt')
        with open(corpus, 'w', encoding='utf-8') as f:
            f.write('\n'.join(lines) + '\n')
        shutil.copy(dictionary, os.path.join(data, prefix + '_dic.dat'))
        return labels_of(run([dump, '-d', data + '/', str(code), corpus], text=True).stdout)


def read_readings(path):
    """word -> [(reading, engine phone codes)] of the "word<TAB>reading<TAB>codes" lines."""
    out = {}
    for line in open(path, encoding='utf-8'):
        f = line.rstrip('\n').split('\t')
        if len(f) >= 2 and f[1]:
            out.setdefault(f[0], []).append((f[1], f[2] if len(f) > 2 else ''))
    return out


def record_one(job):
    source, rate, text, stem = job
    kind, voice, encoding = (source.split(':') + ['utf-8'])[:3]
    with tempfile.TemporaryDirectory() as tmp:
        raw = os.path.join(tmp, 'x.wav')
        if kind == 'espeak-ng':
            options = encoding.split() if encoding != 'utf-8' else []
            run(['espeak-ng', '-v', voice] + options + ['-w', raw, text])
        else:
            txt = os.path.join(tmp, 'x.txt')
            with open(txt, 'w', encoding=encoding) as f:
                f.write(text + '\n')
            run(['text2wave', '-eval', '(voice_%s)' % voice, txt, '-o', raw])
        # repeatable dither: the same text always records the same
        run(['sox', '-R', raw, '-r', str(rate), '-b', '16', '-c', '1', stem + '.part.wav'])
    os.replace(stem + '.part.wav', stem + '.wav')


def dump_one(job):
    """The labels the front-end gives one sentence, in the trainer's format (no
    sentence line), or None when it fails or gives none."""
    front, dump, dictionary, text = job
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, 'x.txt')
        if front == 'korean':
            with open(path, 'wb') as f:
                f.write(text.encode('euc_kr', 'replace') + b'\n')
            cmd = [dump, '-d', os.path.dirname(os.path.abspath(dictionary)) + '/', path]
        else:
            with open(path, 'w', encoding='utf-8') as f:
                f.write(text + '\n')
            cmd = [dump, '--lexicon', dictionary, path]
        r = subprocess.run(cmd, capture_output=True)
    if r.returncode != 0:
        return None
    labels = [l.split(b'\t', 1)[1].decode() for l in r.stdout.splitlines() if l.startswith(b'label\t')]
    return labels or None


def front_labels(a, lines):
    """Labels and texts of the sentences the front-end labels."""
    if a.front == 'mvtp':
        text, texts, words = mvtp_sentences(a.dump, a.dictionary, a.prefix, a.code, lines)
        if a.readings:
            readings = read_readings(a.readings)
            return text, texts, [spoken(w, readings, a.prefix) for w in words]
        return text, texts, texts
    with multiprocessing.Pool(a.jobs) as pool:
        got = pool.map(dump_one, [(a.front, a.dump, a.dictionary, t) for t in lines], chunksize=4)
    out, texts = [], []
    for text, labels in zip(lines, got):
        # one sentence a line: what the front-end cuts in two is left out
        if labels and sum(1 for l in labels if l.split()[0] == 'xx') == 2:
            out.append('sentence %d %s' % (len(texts), text))
            out += labels
            texts.append(text)
    return '\n'.join(out) + '\n', texts, texts


def weight(name):
    if name in SILENT:
        return 1.5
    return 2.0 if name[0].lower() in VOWEL_LETTERS else 1.0


def flat_start(names, c0):
    """Boundaries (frame indices, len(names) + 1 of them): the opening and closing
    silences over the quiet ends, the phones between in proportion to their kind."""
    t = len(c0)
    loud = np.nonzero(c0 > c0.max() - 5.0)[0]
    first, last = (int(loud[0]), int(loud[-1]) + 1) if len(loud) else (0, t)
    if len(names) <= 2:
        return [int(round(x)) for x in np.linspace(0, t, len(names) + 1)]
    inner = names[1:-1]
    w = np.array([weight(n) for n in inner])
    cuts = first + np.concatenate([[0], np.cumsum(w) / w.sum()]) * (last - first)
    return [0, first] + [int(round(x)) for x in cuts[1:-1]] + [last, t]


def viterbi(names, feats, models):
    """Boundaries of the best left-to-right path, every phone at least two frames long
    (two states sharing the phone's Gaussian), None when the recording is too short."""
    t, n = len(feats), len(names)
    if t < 2 * n:
        return None
    ll = np.empty((t, n))
    for k, name in enumerate(names):
        m, v = models[name]
        ll[:, k] = -0.5 * np.sum((feats - m) ** 2 / v + np.log(v), axis=1)
    ll = np.repeat(ll, 2, axis=1)
    s = 2 * n
    delta = np.full(s, -np.inf)
    delta[0] = ll[0, 0]
    moved = np.zeros((t, s), dtype=bool)
    for i in range(1, t):
        prev = np.concatenate([[-np.inf], delta[:-1]])
        step = prev > delta
        delta = np.where(step, prev, delta) + ll[i]
        moved[i] = step
    state, b = s - 1, [t]
    for i in range(t - 1, 0, -1):
        if moved[i, state]:
            if state % 2 == 0:
                b.append(i)
            state -= 1
    b.append(0)
    b = b[::-1]
    return b if len(b) == n + 1 else None


def align(sentences, rec, log):
    """NNNN.lab beside each recording: "phone start end" a line, seconds."""
    data = []
    for i, (names, _) in enumerate(sentences):
        mcep, _, _ = analyse.analyse(analyse.read_wave(os.path.join(rec, '%04d.wav' % i)), ALIGN_DIMS - 1)
        data.append((names, mcep, flat_start(names, mcep[:, 0])))
    for p in range(ALIGN_PASSES):
        sums = {}
        for names, feats, b in data:
            if b is None:
                continue
            for k, name in enumerate(names):
                seg = feats[b[k]:b[k + 1]]
                if len(seg):
                    n, s, ss = sums.get(name, (0, 0.0, 0.0))
                    sums[name] = (n + len(seg), s + seg.sum(0), ss + (seg ** 2).sum(0))
        models = {}
        for name, (n, s, ss) in sums.items():
            m = s / n
            models[name] = (m, np.maximum(ss / n - m ** 2, 1e-3))
        fallback = (np.zeros(ALIGN_DIMS), np.ones(ALIGN_DIMS) * 10.0)
        realigned = 0
        for k, (names, feats, _) in enumerate(data):
            b = viterbi(names, feats, {nm: models.get(nm, fallback) for nm in names})
            data[k] = (names, feats, b)
            realigned += b is not None
        log('alignment pass %d: %d of %d sentences' % (p + 1, realigned, len(data)))
    seconds = analyse.FRAME / analyse.RATE
    for i, (names, _, b) in enumerate(data):
        path = os.path.join(rec, '%04d.lab' % i)
        if b is None:
            if os.path.exists(path):
                os.remove(path)
            continue
        with open(path, 'w') as f:
            for k, name in enumerate(names):
                f.write('%s %.4f %.4f\n' % ('pau' if name in SILENT else name, b[k] * seconds, b[k + 1] * seconds))


def name_classes(labels):
    """Macro sets from the labels' phone names: vowels and consonants (by the name's
    first letter), each with the silences; ids as the labels give them."""
    ids = {}
    for names, rows in labels:
        for name, row in zip(names, rows):
            ids[name] = int(row[2])
    vowels = sorted(i for n, i in ids.items() if n not in SILENT and n[0].lower() in VOWEL_LETTERS)
    consonants = sorted(i for n, i in ids.items() if n not in SILENT and n[0].lower() not in VOWEL_LETTERS)
    out = [m for m in (vowels, consonants) if len(m) > 1]
    out.append([0, train.PAUSE])
    return out


# Korean mel-cepstral leaves the engine names itself at 22,050 Hz, per state: for voice
# actor 1 those of the final nasals M and N, for actor 2 that of "i" after "b" at a
# sentence's end; it names none above this count.
KOREAN_LEAVES = {'M': (84, 147, 667, 645, 416), 'N': (246, 168, 136, 646, 50), 'bi': (72, 37, 392, 496, 15)}
KOREAN_LEAF_COUNT = 760


def tree_leaf(voice, start, row):
    """The leaf (1-based) a label row reaches from a tree's root."""
    nodes, macros = voice['out']['nodes'], voice['macros']
    node = start
    while True:
        yes, no, field, kind, value = nodes[node]
        v = row[field]
        answer = v in macros[value] if kind == 0 else v == value if kind == 1 else v <= value
        nxt = yes if answer else no
        if nxt < 0:
            return -nxt
        node = nxt


def korean_leaves(voice, sentences):
    """Fills the mel-cepstral leaves the engine names itself with the pdfs our own trees
    give those phones, every state padded to the engine's count with a vowel's pdf."""
    rows = {}
    for names, labels in sentences:
        for k, (name, row) in enumerate(zip(names, labels)):
            rows.setdefault(name, row)
            if name == 'i' and k > 0 and names[k - 1] == 'b':
                rows.setdefault('bi', row)
    filler = rows.get('a')
    for j in range(train.STATES):
        pdfs = voice['out']['pdfs'][(0, j)]
        start = voice['out']['start'][j]
        pad = pdfs[tree_leaf(voice, start, filler) - 1] if filler is not None else pdfs[0]
        while len(pdfs) < KOREAN_LEAF_COUNT:
            pdfs.append(pad)
        for name, leaves in KOREAN_LEAVES.items():
            if name in rows:
                pdfs[leaves[j] - 1] = pdfs[tree_leaf(voice, start, rows[name]) - 1]


# The emotional Korean voice's models (neutral, then emotions 1 to 4): the trained
# voice's pitch scaled by these.
EMOTION_PITCH = (1.0, 1.12, 0.9, 1.06, 0.95)


class LocaleAccent:
    """The files and request of one text-processing language's voice, as the English
    voice builder's calibration uses them."""

    def __init__(self, prefix, request, variant, rate, model, extra, emotional=False):
        self.emotional = emotional
        self.stem = prefix
        self.request = list(request) + [variant]
        self.model = model
        self.rate_code = 0 if rate == 16000 else 3
        self.extra = extra

    def install(self, dictionary, voices):
        shutil.copy(dictionary, os.path.join(voices, self.stem + '_dic.dat'))
        for path in self.extra:
            shutil.copy(path, os.path.join(voices, os.path.basename(path)))
        build_voice.stand_in_first(voices, self.stem + ('_zq1.dat' if self.rate_code == 0 else '_zq2.dat'), self.model)

    def describe(self, voice, gain):
        title = 'Voice of language %s' % self.stem
        if not self.emotional:
            return train.describe(voice, gain, self.rate_code, title)
        # The emotional voice's five models: the trained one at the pitch of each emotion.
        return [train.describe(voice, gain, self.rate_code, '%s, emotion %d' % (title, e), math.log(r))
                for e, r in enumerate(EMOTION_PITCH)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--front', choices=('mvtp', 'french', 'korean'), default='mvtp')
    ap.add_argument('--code', type=int, default=0, help="the engine's language code (mvtp)")
    ap.add_argument('--variant', default='')
    ap.add_argument('--emotional', action='store_true', help="the emotional Korean actor's five models")
    ap.add_argument('--install', action='append', default=[])
    ap.add_argument('--readings', help="word<TAB>reading<TAB>phone codes lines: the source voice speaks "
                    "each sentence's words by these (mvtp)")
    ap.add_argument('--prefix', required=True, help='file prefix: sp, ge, ...')
    ap.add_argument('--request', nargs=2, required=True, metavar=('LANG', 'COUNTRY'))
    ap.add_argument('--rate', type=int, choices=(16000, 22050), required=True)
    ap.add_argument('--source', required=True)
    ap.add_argument('--text', required=True)
    ap.add_argument('--sentences', type=int, default=0)
    ap.add_argument('--order', type=int, default=24, help='mel-cepstral order of the voice')
    for name in ('dictionary', 'dump', 'writer', 'host', 'plugin'):
        ap.add_argument('--' + name, required=True)
    ap.add_argument('--jobs', type=int, default=4)
    ap.add_argument('work')
    ap.add_argument('out')
    a = ap.parse_args()
    if not 2 <= a.order <= 39:
        sys.exit('build_locale_voice: the order is 2 to 39')
    a.lexicon = a.dictionary
    log = lambda s: print('build_locale_voice %s:' % a.prefix, s, flush=True)  # noqa: E731
    analyse.configure(a.rate)
    w = a.work
    os.makedirs(w, exist_ok=True)
    lines = [l.strip() for l in open(a.text, encoding='utf-8') if l.strip()]
    if a.sentences:
        lines = lines[:a.sentences]
    with open(os.path.join(w, 'corpus.txt'), 'w', encoding='utf-8') as f:
        f.write('\n'.join(lines) + '\n')
    text, texts, speak = front_labels(a, lines)
    labels = os.path.join(w, 'labels.txt')
    with open(labels, 'w', encoding='utf-8') as f:
        f.write(text)
    rec = os.path.join(w, 'recordings')
    shutil.rmtree(rec, ignore_errors=True)
    os.makedirs(rec)
    jobs = [(a.source, a.rate, t, os.path.join(rec, '%04d' % i)) for i, t in enumerate(speak)]
    with multiprocessing.Pool(a.jobs) as pool:
        pool.map(record_one, jobs, chunksize=4)
    log('%d recordings from %s' % (len(jobs), a.source))
    sentences = train.read_labels(labels)
    align(sentences, rec, log)
    voice = train.train(labels, rec, None, a.order, a.jobs, log=log, macros=name_classes(sentences))
    if a.front == 'korean' and a.rate == 22050:
        korean_leaves(voice, sentences)
    accent = LocaleAccent(a.prefix, a.request, a.variant, a.rate, os.path.basename(a.out), a.install, a.emotional)
    picks = [(texts[i], os.path.join(rec, '%04d.wav' % i)) for i in range(min(build_voice.CALIBRATION_SENTENCES, len(texts)))]
    build_voice.calibrate(a, accent, voice, picks, os.path.join(w, a.prefix + '.model'), a.out + '.part')
    os.replace(a.out + '.part', a.out)


if __name__ == '__main__':
    try:
        main()
    except subprocess.CalledProcessError as e:
        sys.exit('build_locale_voice: %s failed: %s' % (' '.join(map(str, e.cmd[:2])),
                                                       (e.stderr if isinstance(e.stderr, str) else
                                                        (e.stderr or b'').decode('utf-8', 'replace')).strip()[-500:]))

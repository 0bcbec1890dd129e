#!/usr/bin/python3
"""Builds the US unit voice (voice actor 0) from what Debian ships and our own tools: its
index file (us_wq2_pud.dat), its waveform file (us_wq2.dat) and its offset file
(us_wq2_dic.dat), from the training text from the licence texts, our front-end's pass
to synthesis of each sentence (engfe_dump --units: phone codes, boundary strengths,
letter-reading flags), flite recordings with voice slt of exactly those phones (flite's
reading of the sentence's text where its phones are ours, else flite speaking our phones),
our own pitch tracker and mel-cepstra, 128 spectral classes clustered from the mel-cepstra
at unit edges, the index writer and the unit waveform writer.

Diphones are cut at phone middles; every pitch value is on the scale of the parametric
targets (the period at 22,050 Hz times 11,025 / 16,000), so unit and target compare
directly. The unit decoder takes those same values as periods: it decodes a lead-in of
twice the start value plus 247 samples before the unit's own part, so the samples of
each unit are cut from there, with the value the decoder will read, not the true period.

    build_unit_voice.py --engfe P --lexicon P --writer P --wave-writer P --inventory P
                        [--sentences N] [--jobs N] WORK_DIR OUT_FILE

OUT_FILE is the index file; the waveform and offset files are written beside it.

WORK_DIR keeps the text, the front-end's phones, the recordings and the description of
the last build.
"""
import argparse
import multiprocessing
import os
import re
import subprocess
import sys

import numpy as np

here = os.path.dirname(os.path.abspath(__file__))
parametric = os.path.join(here, '..', '..', '..', 'parametric', 'tools', 'voice_builder')
sys.path.insert(0, parametric)
import analyse  # noqa: E402
import corpus  # noqa: E402
import record  # noqa: E402

RATE, FRAME = analyse.RATE, analyse.FRAME
LANGUAGE, ACTOR = 0, 0
CLASSES = 128
PITCH_SCALE = RATE * 11025.0 / 16000.0   # period at 22,050 Hz, rescaled as the targets are
# The US phone tables of the unit voice (index order) with their groups and join classes.
US_SYM = '#gdbvDktphJzZsSCTfmnQrlaceEiIOuUYqARyWjw'
US_GROUP = '0111112223344444445556677777777777777788'
NO_PITCH_GROUPS = '024'
VOWELS = set('aa ae ah ao aw ax ay eh er ey ih iy ow oy uh uw'.split())
SLT_F0_MIN = 120.0
OCTAVE_ERROR = 1.6   # a frame this far above or below the median is a tracking error
# What the unit decoder does with a unit's pitch bytes and lengths (see unit_decoder.cpp).
DECODER_LEAD = 247          # lead-in samples beyond the start overlap, voice actors below 5
DECODER_MAX_PERIOD = 185    # pitch bytes are held at this
DECODER_NO_PITCH = 36       # the search lists a start pitch of 0 as this


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, capture_output=True, text=True, **kw).stdout


def flite_names(inventory):
    """Engine phone code -> flite phone name, from the English front-end's phone table."""
    rows = re.findall(r'X\(\d+, "(\w+)", [VC], (?:\d+, ){7}\'(.)\'\)', open(inventory).read())
    if not rows:
        raise ValueError(inventory + ': no phone rows')
    names = {code: name.lower() for name, code in rows}
    names['#'] = 'pau'
    return names


def front_end_sentences(dump):
    """Per sentence the (code, strength, spelled) of every entry of the pass to synthesis,
    with the sentence's words as one text."""
    out, cur = [], None
    for line in dump.splitlines():
        f = line.split()
        if not f:
            continue
        if f[0] == 'sentence':
            cur = ([], [])
            out.append(cur)
        elif f[0] == 'phone' and cur is not None:
            cur[0].append((f[1], int(f[2]), int(f[3])))
        elif line.startswith('  ') and cur is not None:
            cur[1].append(line.split('\t')[0].strip())
    return [(s, ' '.join(w) + '.') for s, w in out if len(s) >= 5 and all(p[0] in US_SYM for p in s)]


def merged_pauses(lab):
    """flite's segments with runs of pauses made one."""
    out = []
    for name, a, b in lab:
        if name == 'pau' and out and out[-1][0] == 'pau':
            out[-1] = ('pau', out[-1][1], b)
        else:
            out.append((name, a, b))
    return out


def aligned(lab, ours):
    """Our phone names timed by flite's reading of the sentence's text, or None where the
    two readings differ: flite may reduce any vowel of ours to "ax", and our pauses that
    flite does not make get no time (a run of ours shares flite's pause)."""
    lab = merged_pauses(lab)
    out, i, j = [], 0, 0
    while j < len(ours):
        if ours[j] == 'pau':
            k = j
            while k < len(ours) and ours[k] == 'pau':
                k += 1
            if i < len(lab) and lab[i][0] == 'pau':
                a, b = lab[i][1], lab[i][2]
                i += 1
            else:
                a = b = lab[i - 1][2] if i else 0.0
            for n in range(k - j):
                out.append(('pau', a + (b - a) * n / (k - j), a + (b - a) * (n + 1) / (k - j)))
            j = k
        elif i < len(lab) and (lab[i][0] == ours[j] or (lab[i][0] == 'ax' and ours[j] in VOWELS)):
            out.append((ours[j], lab[i][1], lab[i][2]))
            i, j = i + 1, j + 1
        else:
            return None
    return out if i == len(lab) else None


def record_job(job):
    """Records a sentence as flite reads its text when flite's phones are ours (its own
    timing and intonation), else as flite speaks our phones; the labels name our phones.
    'text' or 'phones' by what was recorded, None when flite failed."""
    phones, text, stem = job
    ours = phones.split()
    try:
        record.record(text, False, stem, 'slt')
        lab = aligned(read_lab(stem + '.lab'), ours)
        if lab is None:
            record.record(phones, True, stem, 'slt')
            return 'phones'
        with open(stem + '.lab', 'w') as f:
            f.writelines('%s %.4f %.4f\n' % seg for seg in lab)
        return 'text'
    except (subprocess.CalledProcessError, ValueError):
        return None


def read_lab(path):
    with open(path) as f:
        return [(l.split()[0], float(l.split()[1]), float(l.split()[2])) for l in f if l.strip()]


def period_values(lf0):
    """Pitch value of each frame on the targets' scale, 0 where unvoiced. The tracker's
    range is wide enough for a low voice; for slt a frame far from the recording's median
    is an octave error and counts as unvoiced."""
    f0 = np.where(lf0 > 0, np.exp(lf0), 0.0)
    if np.any(f0 > 0):
        centre = np.median(f0[f0 > 0])
        f0 = np.where((f0 > centre / OCTAVE_ERROR) & (f0 < centre * OCTAVE_ERROR), f0, 0.0)
    return np.where(f0 > 0, np.clip(np.round(PITCH_SCALE / np.maximum(f0, 1e-9)), 1, 255), 0).astype(int)


class Recording:
    def __init__(self, phones, lab, wav):
        self.phones = phones                          # (code, strength, spelled)
        x = analyse.read_wave(wav)
        self.samples = np.clip(np.round(x * 32768), -32768, 32767).astype('<i2')
        # slt speaks well above the low voices the tracker's range is made for; a floor
        # of 60 Hz lets it lock onto subharmonics.
        analyse.F0_MIN = SLT_F0_MIN
        self.mcep, lf0, _ = analyse.analyse(x, 24)
        self.pitch = period_values(lf0)
        self.start = [int(round(s * RATE)) for _, s, _ in lab]
        self.end = [int(round(e * RATE)) for _, _, e in lab]
        self.mid = [(a + b) // 2 for a, b in zip(self.start, self.end)]

    def frame(self, sample):
        return min(max(sample // FRAME, 0), len(self.pitch) - 1)

    def pitch_from(self, a, b):
        """The first voiced value from sample a up to sample b, as the targets search."""
        for k in range(self.frame(a), self.frame(b) + 1):
            if self.pitch[k]:
                return int(self.pitch[k])
        return 0

    def code(self, j):
        return self.phones[j][0] if 0 <= j < len(self.phones) else '#'

    def has_pitch(self, j):
        return US_GROUP[US_SYM.index(self.code(j))] not in NO_PITCH_GROUPS

    def phone_pitch(self, j):
        if not (0 <= j < len(self.phones)) or not self.has_pitch(j):
            return 0
        return self.pitch_from(self.mid[j], self.end[j])

    def halves(self, j):
        if not self.has_pitch(j):
            return 0, 0
        return (int(self.pitch[self.frame((self.start[j] + self.mid[j]) // 2)]),
                int(self.pitch[self.frame((self.mid[j] + self.end[j]) // 2)]))


def units_of(rec, wav):
    """The diphones (d, d + 1) of a recording as the target builder forms them."""
    n = len(rec.phones)
    out = []
    for d in range(1, n - 2):
        l, r = rec.code(d), rec.code(d + 1)
        gl, gr = US_GROUP[US_SYM.index(l)], US_GROUP[US_SYM.index(r)]
        if gl == '0' and gr in '02':
            continue  # a pause, or a plosive after silence: no unit
        if rec.end[d] <= rec.start[d] or rec.end[d + 1] <= rec.start[d + 1]:
            continue  # a pause of ours that flite's reading does not make
        bnd = [p[1] for p in rec.phones]
        before, after = rec.code(d - 1), rec.code(d + 2)
        two_before = '#' if d < 2 or before == '#' else rec.code(d - 2)
        two_after = '#' if d + 3 >= n or after == '#' else rec.code(d + 3)
        left = min(rec.end[d] - rec.mid[d], 32767)
        right = min(rec.mid[d + 1] - rec.end[d], 32767)
        spelled = 2 * rec.phones[d][2] + rec.phones[d + 1][2]
        out.append({
            'left': l, 'right': r,
            'fields': [left, right,
                       rec.pitch_from(rec.mid[d], rec.end[d]), rec.pitch_from(rec.mid[d + 1], rec.end[d + 1]),
                       rec.phone_pitch(d - 2) if d >= 4 else 0, rec.phone_pitch(d - 1) if d >= 3 else 0,
                       rec.phone_pitch(d + 2) if d + 4 < n else 0, rec.phone_pitch(d + 3) if d + 5 < n else 0,
                       *rec.halves(d), *rec.halves(d + 1),
                       bnd[d - 1], bnd[d], bnd[d + 1], ord(before), ord(after)],
            'edges': (rec.mcep[rec.frame(rec.mid[d])], rec.mcep[rec.frame(rec.mid[d + 1])]),
            'tail': [ord(two_before), ord(two_after), spelled],
            'samples': unit_samples(rec, rec.mid[d], left + right, rec.pitch_from(rec.mid[d], rec.end[d])),
            'source': (wav, rec.mid[d]),
        })
    return out


def unit_samples(rec, start, length, start_pitch):
    """The samples the decoder reads of a unit beginning at sample start: the lead-in of
    2 x start pitch + 247 samples before it, then its left and right parts (at least 10,
    as the decoder keeps); zeros outside the recording."""
    listed = start_pitch or DECODER_NO_PITCH
    skip = 2 * min(listed, DECODER_MAX_PERIOD) + DECODER_LEAD
    count = skip + max(length, 10)
    first = start - skip
    out = np.zeros(count, dtype='<i2')
    a, b = max(first, 0), min(first + count, len(rec.samples))
    if a < b:
        out[a - first:b - first] = rec.samples[a:b]
    return out


def kmeans(x, k, rounds=25, seed=0):
    rng = np.random.default_rng(seed)
    centres = x[rng.choice(len(x), size=k, replace=False)].copy()
    for _ in range(rounds):
        d = (x * x).sum(1)[:, None] - 2 * x @ centres.T + (centres * centres).sum(1)[None, :]
        near = np.argmin(d, axis=1)
        for c in range(k):
            members = x[near == c]
            if len(members):
                centres[c] = members.mean(0)
    d = (x * x).sum(1)[:, None] - 2 * x @ centres.T + (centres * centres).sum(1)[None, :]
    return centres, np.argmin(d, axis=1)


def pair_table(values, dist):
    out = []
    for b in range(values):
        for a in range(b):
            out.append(dist(a, b))
    # The writer wants the entries at a + b(b-1)/2, which is the order above.
    return out


def main():
    ap = argparse.ArgumentParser()
    for name in ('engfe', 'lexicon', 'writer', 'wave-writer', 'inventory'):
        ap.add_argument('--' + name, required=True)
    ap.add_argument('--sentences', type=int, default=0, help='build from the first N (0: all)')
    ap.add_argument('--jobs', type=int, default=3)
    ap.add_argument('work')
    ap.add_argument('out')
    a = ap.parse_args()
    w = a.work
    os.makedirs(w, exist_ok=True)
    lines = corpus.corpus('/usr/share/common-licenses')
    if a.sentences:
        lines = lines[:a.sentences]
    text = os.path.join(w, 'corpus.txt')
    with open(text, 'w') as f:
        f.write('\n'.join(lines) + '\n')
    dump = subprocess.run([a.engfe, '--units', '--lexicon', a.lexicon, text], capture_output=True, text=True).stdout
    sentences = front_end_sentences(dump)
    names = flite_names(a.inventory)
    rec_dir = os.path.join(w, 'recordings')
    os.makedirs(rec_dir, exist_ok=True)
    jobs = [(' '.join(names[p[0]] for p in s), text, os.path.join(rec_dir, '%04d' % n))
            for n, (s, text) in enumerate(sentences)]
    sentences = [s for s, _ in sentences]
    with open(os.path.join(w, 'phones.txt'), 'w') as f:
        f.write('\n'.join(j[0] for j in jobs) + '\n')
    with multiprocessing.Pool(a.jobs) as pool:
        done = pool.map(record_job, jobs)

    units = []
    for n, s in enumerate(sentences):
        stem = jobs[n][2]
        if not done[n]:
            continue
        lab = read_lab(stem + '.lab')
        if len(lab) != len(s):
            continue  # flite merged or dropped a phone: the timings would not line up
        units.extend(units_of(Recording(s, lab, stem + '.wav'), stem + '.wav'))
    if len(units) < CLASSES:
        sys.exit('build_unit_voice: only %d units' % len(units))

    edges = np.array([e for u in units for e in u['edges']])
    centres, near = kmeans(edges, CLASSES)
    far = np.sqrt(((centres[:, None, :] - centres[None, :, :]) ** 2).sum(2))
    scale = 255.0 / max(far.max(), 1e-9)
    cep = pair_table(CLASSES, lambda x, y: int(round(far[x, y] * scale)))
    pit = pair_table(128, lambda x, y: min(y - x, 255))

    desc = ['voice %d %d' % (LANGUAGE, ACTOR)]
    for k, u in enumerate(units):
        fields = u['fields'] + [int(near[2 * k]), int(near[2 * k + 1])] + u['tail']
        desc.append('unit %s %s %s' % (u['left'], u['right'], ' '.join(str(int(v)) for v in fields)))
    pseudo = ' '.join(['0'] * 15 + [str(ord('#'))] * 2 + ['0', '0'] + [str(ord('#'))] * 2 + ['0'])
    desc += ['missing ' + pseudo, 'pause ' + pseudo, 'cep ' + ' '.join(map(str, cep)), 'pit ' + ' '.join(map(str, pit))]
    desc_path = os.path.join(w, 'us_wq2_pud.txt')
    with open(desc_path, 'w') as f:
        f.write('\n'.join(desc) + '\n')
    run([a.writer, desc_path, a.out])

    # The waveform and offset files, in the index file's unit order.
    counts_path, samples_path = os.path.join(w, 'unit_counts.txt'), os.path.join(w, 'unit_samples.raw')
    with open(counts_path, 'w') as f:
        f.write('\n'.join(str(len(u['samples'])) for u in units) + '\n')
    with open(samples_path, 'wb') as f:
        for u in units:
            f.write(u['samples'].tobytes())
    # Where each unit's own part starts in its recording, for the tests.
    with open(os.path.join(w, 'unit_sources.txt'), 'w') as f:
        f.write(''.join('%s %d\n' % u['source'] for u in units))
    stem = a.out[:-len('_pud.dat')] if a.out.endswith('_pud.dat') else os.path.splitext(a.out)[0]
    run([a.wave_writer, counts_path, samples_path, stem + '.dat', stem + '_dic.dat'])
    print('build_unit_voice: %d units from %d recordings, %d of them flite reading the text'
          % (len(units), sum(1 for d in done if d), done.count('text')))


if __name__ == '__main__':
    try:
        main()
    except subprocess.CalledProcessError as e:
        sys.exit('build_unit_voice: %s failed: %s' % (' '.join(e.cmd[:2]), (e.stderr or '').strip()[-500:]))

#!/usr/bin/python3
"""Builds an English voice's model file (us_zq2.dat, or uk_zq2.dat with --uk) from nothing
but what Debian ships and our own tools: the training text from the licence texts (and
with --fortunes from Debian's fortune collections, corpus.py), our
front-end's labels of it, flite recordings of exactly those phones, training, the model
writer, and a level calibration through our own decoder (the plug-in under the service
host) so that the spoken level matches the recordings after the decode step's gain. The
UK voice learns from the UK front-end's labels (with its letter-to-sound trees) and is
calibrated through a UK request; flite reads its text (or speaks its phones) with its
US recordings.

--flite-voice names the flite voice that records (kal16 by default). kal16 is a diphone
voice and speaks our phone strings as they are; the statistical voices (slt, rms, awb)
shape their pitch and timing from words and syllables, so with --read-text they read
the text itself and their phone timings are aligned to our labels (record.py
--aligned). --festival-voice names a festival voice that reads the text instead
(kdlpc16k's ked_diphone, say), its timings aligned the same way. --actor 1 builds the second US actor (us2_zq2.dat, the voice a request
without a variant gets), calibrated through such a request.

    build_voice.py --label-dump P --lexicon P --writer P --host P --plugin P
                   --inventory P [--uk LTS_FILE | --actor 1] [--flite-voice NAME]
                   [--read-text] [--fortunes DIR] [--sentences N] [--held-out FILE]...
                   [--jobs N] [--recorded] WORK_DIR OUT_FILE
    build_voice.py --record-only --label-dump P --lexicon P [--uk LTS_FILE]
                   [--flite-voice NAME | --festival-voice NAME] [--read-text] [--fortunes DIR] [--sentences N]
                   [--held-out FILE]... WORK_DIR STAMP_FILE

WORK_DIR keeps the text, labels, recordings and model description of the last build.
--record-only stops once the recordings are made (other trainers learn from them too)
and writes STAMP_FILE; --recorded trains on the recordings already in WORK_DIR.
"""
import argparse
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import wave

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import analyse  # noqa: E402
import corpus  # noqa: E402
import train  # noqa: E402

here = os.path.dirname(os.path.abspath(__file__))
CALIBRATION_SENTENCES = 12
VOICE_DIR = 'system/tts/lang_zirovev'


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, capture_output=True, text=True, **kw).stdout


def rms(paths):
    total, count = 0.0, 0
    for p in paths:
        with wave.open(p, 'rb') as w:
            x = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').astype(np.float64)
        total += float(np.sum(x * x))
        count += len(x)
    return math.sqrt(total / max(count, 1))


def stand_in_first(voices, first, model):
    """The plug-in offers a language only with its first actor's model there; another
    actor's calibration stands its own model in for it."""
    if first != model:
        os.symlink(model, os.path.join(voices, first))


class Accent:
    """What tells the two English voices apart: the file names a request opens, the
    request's country and variant, and how their labels are made."""

    def __init__(self, uk_trees=None, actor=0, pitch_shift=0.0, cepstrum_scale=1.0):
        self.trees = uk_trees
        self.lf0_shift = pitch_shift * math.log(2) / 12
        self.cepstrum_scale = cepstrum_scale
        self.stem = 'uk' if uk_trees else 'us'
        self.model = self.stem + ('2' if actor else '') + '_zq2.dat'
        # No variant: the UK default and, for US English, the default actor 1.
        self.request = ['eng', 'GBR', ''] if uk_trees else ['eng', 'USA', '' if actor else 'FEMALE1']

    def describe(self, voice, gain):
        return train.describe(voice, gain, lf0_shift=self.lf0_shift, cepstrum_scale=self.cepstrum_scale)

    def label_command(self, label_dump, lexicon, text):
        if self.trees:
            return [label_dump, '--text-uk', lexicon, self.trees, text]
        return [label_dump, '--text', lexicon, text]

    def install(self, lexicon, voices):
        """The data a request opens beside the model."""
        shutil.copy(lexicon, os.path.join(voices, self.stem + '_dic.dat'))
        if self.trees:
            shutil.copy(self.trees, os.path.join(voices, 'uk_lts.dat'))
        stand_in_first(voices, self.stem + '_zq2.dat', self.model)


def speak(a, accent, root, text, out):
    env = dict(os.environ, DEVICE_ROOT=root)
    run([a.host, a.plugin] + accent.request + ['100', '100', text, out], env=env)


def write_voice(a, accent, voice, gain, model_txt, target):
    """The model file from the accent's description, or from its five descriptions (the
    emotional voice's models)."""
    texts = accent.describe(voice, gain)
    if isinstance(texts, str):
        with open(model_txt, 'w') as f:
            f.write(texts)
        run([a.writer, model_txt, target])
        return
    paths = ['%s.%d' % (model_txt, e) for e in range(len(texts))]
    for path, text in zip(paths, texts):
        with open(path, 'w') as f:
            f.write(text)
    run([a.writer, '--emotional'] + paths + [target])


def calibrate(a, accent, voice, picks, model_txt, target):
    """Writes the voice to target with the gain that makes our own decoder speak the picks
    (text, recording) at their recordings' level: the difference of their RMS goes into
    every gain term, once more to settle the soft limit."""
    with tempfile.TemporaryDirectory() as root:
        voices = os.path.join(root, VOICE_DIR)
        os.makedirs(voices)
        accent.install(a.lexicon, voices)
        gain = 0.0
        reference = rms([r for _, r in picks])
        for _ in range(3):
            write_voice(a, accent, voice, gain, model_txt, os.path.join(voices, accent.model))
            outs = []
            for n, (text, _) in enumerate(picks):
                out = os.path.join(root, 'c%d.wav' % n)
                speak(a, accent, root, text, out)
                outs.append(out)
            level = rms(outs)
            step = math.log(reference / max(level, 1e-9))
            gain += step
            print('build_voice: level %.0f against %.0f, gain %+.3f' % (level, reference, gain))
            if abs(step) < 0.02:
                break
        write_voice(a, accent, voice, gain, model_txt, target)


# Lines of text the front-end reads in one run: the engine keeps a text's length in 16
# bits, so a corpus over 64 KB came back as its length modulo 65,536 with no error.
LABEL_LINES = 200


def write_labels(accent, a, lines, w, labels):
    """Our front-end's labels of the lines, a run for each share of them, the sentences
    numbered on across the shares."""
    n = 0
    with open(labels, 'w') as out:
        for first in range(0, len(lines), LABEL_LINES):
            part = os.path.join(w, 'corpus.part.txt')
            with open(part, 'w') as f:
                f.write('\n'.join(lines[first:first + LABEL_LINES]) + '\n')
            dump = run(accent.label_command(a.label_dump, a.lexicon, part))
            os.remove(part)
            for line in dump.splitlines(keepends=True):
                if line.startswith('sentence '):
                    line = re.sub(r'^sentence \d+', 'sentence %d' % n, line)
                    n += 1
                out.write(line)


def record(a, accent, w):
    """The training text, its labels and flite's recordings of them, into w."""
    py = sys.executable
    lines = corpus.corpus(fortunes=a.fortunes, count=a.sentences, held_out=a.held_out)
    with open(os.path.join(w, 'corpus.txt'), 'w') as f:
        f.write('\n'.join(lines) + '\n')
    labels = os.path.join(w, 'labels.txt')
    write_labels(accent, a, lines, w, labels)
    rec = os.path.join(w, 'recordings')
    shutil.rmtree(rec, ignore_errors=True)
    if a.read_text:
        who = ['--festival', a.festival_voice] if a.festival_voice else ['--voice', a.flite_voice]
        print('build_voice:', run([py, os.path.join(here, 'record.py'), '--aligned'] + who +
                                  ['--jobs', str(a.jobs), labels, rec]).strip())
        return
    phones = os.path.join(w, 'phones.txt')
    run([py, os.path.join(here, 'phones.py'), labels, phones])
    run([py, os.path.join(here, 'record.py'), '--phones', '--voice', a.flite_voice, '--jobs', str(a.jobs), phones, rec])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--record-only', action='store_true')
    ap.add_argument('--recorded', action='store_true')
    for name in ('label-dump', 'lexicon'):
        ap.add_argument('--' + name, required=True)
    for name in ('writer', 'host', 'plugin', 'inventory'):
        ap.add_argument('--' + name)
    ap.add_argument('--uk', metavar='LTS_FILE', help='build the UK voice, with these letter-to-sound trees')
    ap.add_argument('--actor', type=int, choices=(0, 1), default=0, help='the US voice actor')
    ap.add_argument('--flite-voice', default='kal16', help='the flite voice that records')
    ap.add_argument('--festival-voice', metavar='NAME', help='the festival voice that reads the text, not flite')
    ap.add_argument('--read-text', action='store_true', help='flite reads the text; its timings are aligned')
    ap.add_argument('--sentences', type=int, default=0, help='lines of training text in all (0: every one)')
    ap.add_argument('--fortunes', help="Debian's fortune collections, for training text beyond the licences")
    ap.add_argument('--held-out', action='append', default=[], help='sentences never trained on')
    ap.add_argument('--realign', type=int, default=0, help='times the model cuts the states anew')
    ap.add_argument('--voiced', type=float, default=analyse.VOICED,
                    help="the periodicity from which a frame counts as voiced (kal16's reading: 0.4)")
    ap.add_argument('--pitch-spread', type=float, default=analyse.PITCH_SPREAD,
                    help="a frame's pitch beyond this factor of the recording's median is taken back by its multiple (0: off)")
    ap.add_argument('--pitch-shift', type=float, default=0.0, help="semitones the voice's pitch is raised by")
    ap.add_argument('--cepstrum-scale', type=float, default=1.0,
                    help="factor of the mel-cepstral means from coefficient 2 up (the engine's postfilter "
                         "raises them by 1.4), each static gain term raised to keep its frame's level")
    ap.add_argument('--voiced-leaf', type=float, default=train.VOICED_LEAF,
                    help="the share of voiced frames from which a pitch leaf is voiced")
    ap.add_argument('--jobs', type=int, default=4)
    ap.add_argument('work')
    ap.add_argument('out')
    a = ap.parse_args()
    if not a.record_only and not all((a.writer, a.host, a.plugin, a.inventory)):
        ap.error('training needs --writer, --host, --plugin and --inventory')
    if a.festival_voice and not a.read_text:
        ap.error('a festival voice reads the text: --read-text')
    if a.uk and a.actor:
        ap.error('the UK voice has one actor')
    if not 0 < a.cepstrum_scale <= 2:
        ap.error('--cepstrum-scale must lie in (0, 2]')
    accent = Accent(a.uk, a.actor, a.pitch_shift, a.cepstrum_scale)
    w = a.work
    os.makedirs(w, exist_ok=True)
    if not a.recorded:
        record(a, accent, w)
    if a.record_only:
        with open(a.out, 'w') as f:
            f.write('recorded\n')
        return
    labels = os.path.join(w, 'labels.txt')
    rec = os.path.join(w, 'recordings')
    # The training's workers are forked from here and inherit these.
    analyse.VOICED = a.voiced
    analyse.PITCH_SPREAD = a.pitch_spread
    train.VOICED_LEAF = a.voiced_leaf
    voice = train.train(labels, rec, a.inventory, 24, a.jobs, log=lambda s: print('build_voice:', s),
                        uk=bool(a.uk), actor=a.actor, realign=a.realign)

    # Level: the same sentences spoken by the new voice and by flite, compared by RMS.
    said = [l for l in (s.split(' ', 2) for s in open(labels) if s.startswith('sentence ')) if len(l) == 3]
    picks = [(p[2].strip() + '.', os.path.join(rec, '%04d.wav' % int(p[1]))) for p in said[:CALIBRATION_SENTENCES]]
    calibrate(a, accent, voice, picks, os.path.join(w, accent.model[:-len('.dat')] + '.model'), a.out + '.part')
    os.replace(a.out + '.part', a.out)


if __name__ == '__main__':
    try:
        main()
    except subprocess.CalledProcessError as e:
        sys.exit('build_voice: %s failed: %s' % (' '.join(e.cmd[:2]), (e.stderr or '').strip()[-500:]))

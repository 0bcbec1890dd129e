#!/usr/bin/python3
"""Word error of the English voices on held-out sentences (sentences.txt), heard by
pocketsphinx: each voice speaks every sentence as written (its front end reads the
numbers, dates and abbreviations) and again as plain words (the voice alone), and the
errors are counted per category against what a reader says.

    quality.py --host TTSSERVICE --plugin LIBSPEECHPLUGIN.so --device DIR [--jobs N]
               [--only TEXT] [--dev DEV_FILE]... [--levels DB,DB,...] WORK_DIR

DIR is a device tree holding the US and UK voices (speech_voice.sh). Our voices speak
through the plug-in host; flite and espeak-ng speak the same sentences beside them.
--dev counts the words of the voice builder's development sentences instead (its unseen
fortunes, dev_sentences.txt, and its own sentences of the benchmark's kinds,
dev_readings.txt; give --dev once for each), the set a recipe is chosen on; the
benchmark's own sentences never choose one.
Each wave is heard at every level of --levels (default -0.2,0,0.2 dB: inaudible steps
that only move the listener's rounding) and the errors are averaged over them: on a few
hundred words the listener moves a point or two on changes nobody hears, and the average
tells a real change from that noise better than one hearing.
"""
import argparse
import collections
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

here = os.path.dirname(os.path.abspath(__file__))
HYPOTHESIS = re.compile(r'^(.*?)\s*\((\S+) -?\d+\)$')  # "words (utterance score)"; no words when nothing was heard


def read_cases(paths):
    """The sentences of each file: a line "category<TAB>as written<TAB>what a reader says"
    (a|b accepts either word), or, in the unseen fortunes, just a sentence, whose words a
    reader says as written (the line's letters and apostrophes; questions and statements
    are counted apart)."""
    out = []
    for path in paths:
        with open(path) as f:
            for line in f:
                text = line.strip()
                if line.startswith('#') or not text:
                    continue
                if '\t' in text:
                    category, written, said = line.rstrip('\n').split('\t')
                    out.append((category, written, [w.split('|') for w in said.split()]))
                    continue
                words = [w.strip("'") for w in re.sub(r"[^a-z']+", ' ', text.lower()).split()]
                out.append(('question' if text.endswith('?') else 'statement', text, [[w] for w in words if w]))
    return out


def errors(said, heard):
    """Word-level edit distance; a said word matches any of its alternatives."""
    row = list(range(len(heard) + 1))
    for i in range(1, len(said) + 1):
        diagonal, row[0] = row[0], i
        for j in range(1, len(heard) + 1):
            above = row[j]
            row[j] = min(row[j] + 1, row[j - 1] + 1, diagonal + (0 if heard[j - 1] in said[i - 1] else 1))
            diagonal = above
    return row[len(heard)]


def voices(a):
    def ours(country, variant):
        def speak(text, out):
            subprocess.run([a.host, a.plugin, 'eng', country, variant, '100', '100', text, out],
                           env=dict(os.environ, DEVICE_ROOT=a.device), check=True, capture_output=True)
        return speak

    def flite(voice):
        return lambda text, out: subprocess.run(['flite', '-voice', voice, '-t', text, '-o', out], check=True,
                                                capture_output=True)

    def espeak(voice):
        return lambda text, out: subprocess.run(['espeak-ng', '-v', voice, '-w', out, text], check=True,
                                                capture_output=True)
    return [('ours US FEMALE1', ours('USA', 'FEMALE1')), ('ours US default', ours('USA', '')),
            ('ours UK default', ours('GBR', '')), ('flite kal16', flite('kal16')), ('flite slt', flite('slt')),
            ('espeak-ng en-us', espeak('en-us')), ('espeak-ng en-gb', espeak('en-gb'))]


def heard(wavs, work, jobs):
    """pocketsphinx's words for each wave: a batch run for each share of them, the runs
    side by side."""
    def batch(k):
        share = wavs[k::jobs]
        ctl, hyp = os.path.join(work, 'ctl%d' % k), os.path.join(work, 'hyp%d' % k)
        with open(ctl, 'w') as f:
            for w in share:
                f.write(os.path.relpath(w, work)[:-len('.wav')] + '\n')
        subprocess.run(['pocketsphinx_batch', '-adcin', 'yes', '-cepdir', work, '-cepext', '.wav', '-ctl', ctl,
                        '-hyp', hyp, '-logfn', '/dev/null'], check=True, capture_output=True)
        out = {}
        with open(hyp) as f:
            for line in f:
                found = HYPOTHESIS.match(line.strip())
                if found:
                    out[found.group(2)] = found.group(1).split()
        return out
    out = {}
    with ThreadPoolExecutor(jobs) as pool:
        for part in pool.map(batch, range(jobs)):
            out.update(part)
    return [out.get(os.path.relpath(w, work)[:-len('.wav')], []) for w in wavs]


def main():
    ap = argparse.ArgumentParser()
    for name in ('host', 'plugin', 'device'):
        ap.add_argument('--' + name, required=True)
    ap.add_argument('--jobs', type=int, default=4)
    ap.add_argument('--only', help='the voices whose name holds this text')
    ap.add_argument('--dev', metavar='FILE', action='append',
                    help="the voice builder's dev_sentences.txt or dev_readings.txt instead (repeatable), as written only")
    ap.add_argument('--levels', default='-0.2,0,0.2', help='dB steps each wave is heard at, comma-separated')
    ap.add_argument('work')
    a = ap.parse_args()
    levels = [float(v) for v in a.levels.split(',')]
    cases = read_cases(a.dev or [os.path.join(here, 'sentences.txt')])
    forms = ('written',) if a.dev else ('written', 'words')
    chosen = [v for v in voices(a) if not a.only or a.only in v[0]]
    jobs = []
    for vn, (name, speak) in enumerate(chosen):
        for form in forms:
            for n, (category, written, said) in enumerate(cases):
                text = written if form == 'written' else ' '.join(w[0] for w in said).capitalize() + '.'
                stem = os.path.join(a.work, 'v%d_%s_%03d' % (vn, form, n))
                jobs.append((name, form, category, said, text, speak, stem))

    def make(job):
        name, form, category, said, text, speak, stem = job
        speak(text, stem + '.raw.wav')
        out = []
        for n, level in enumerate(levels):
            # Seeded dither: the same speech is always heard the same.
            wav = '%s_l%d.wav' % (stem, n)
            subprocess.run(['sox', '-R', stem + '.raw.wav', '-r', '16000', '-b', '16', '-c', '1', wav] +
                           (['gain', repr(level)] if level else []), check=True, capture_output=True)
            out.append(wav)
        return out
    with ThreadPoolExecutor(a.jobs) as pool:
        wavs = [w for per_job in pool.map(make, jobs) for w in per_job]
    words = heard(wavs, a.work, a.jobs)

    said_n = collections.Counter()
    wrong = collections.Counter()
    for k, h in enumerate(words):
        name, form, category, said = jobs[k // len(levels)][:4]
        for key in ((name, form, category), (name, form, 'all'), (name, form, 'all', k % len(levels))):
            said_n[key] += len(said)
            wrong[key] += errors(said, h)
        if os.environ.get('SPEECH_QUALITY_SHOW'):
            print('%s %s %+.1f dB: said "%s", heard "%s"' % (name, form, levels[k % len(levels)],
                                                          ' '.join(w[0] for w in said), ' '.join(h)))

    categories = []
    for c in cases:
        if c[0] not in categories:
            categories.append(c[0])
    categories.append('all')

    def wer(key):
        return 100.0 * wrong[key] / max(said_n[key], 1)
    for form in forms:
        print('speech_quality: word error (%%), text %s, %d sentences, pocketsphinx en-us, mean of %s dB' %
              ('as written' if form == 'written' else 'as plain words', len(cases), a.levels))
        print('  %-18s' % 'voice' + ''.join('%15s' % c for c in categories) + '   /kal16')
        for name, _ in chosen:
            ref = wer(('flite kal16', form, 'all')) if any(v[0] == 'flite kal16' for v in chosen) else 0
            ratio = ('%8.2f' % (wer((name, form, 'all')) / ref)) if ref else '       -'
            print('  %-18s' % name + ''.join('%15.1f' % wer((name, form, c)) for c in categories) + ratio)
        if len(levels) > 1:
            # How far the listener's rounding alone moves a voice: what one hearing is worth.
            print('  each hearing alone (%s dB):' % a.levels)
            for name, _ in chosen:
                each = [wer((name, form, 'all', n)) for n in range(len(levels))]
                print('  %-18s' % name + ''.join('%8.1f' % e for e in each) + '   spread %.1f' % (max(each) - min(each)))


if __name__ == '__main__':
    try:
        main()
    except subprocess.CalledProcessError as e:
        sys.exit('speech_quality: %s failed: %s' % (' '.join(map(str, e.cmd[:3])), (e.stderr or b'')[-300:]))

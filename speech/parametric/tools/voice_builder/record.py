#!/usr/bin/python3
"""Recordings of the US voices' training text from Debian's flite (voice kal16 unless
--voice names another), at the voices' 22,050 Hz, with the phone timings flite prints:
for line n of the input, NNNN.wav and NNNN.lab ("phone start end" a line, seconds). With
--phones each input line is a phone string flite speaks as it is (where its own phones
differ from ours).

    record.py [--phones] [--voice NAME] [--first N] [--count N] LINES.txt OUT_DIR
"""
import argparse
import os
import subprocess
import sys
import tempfile

RATE = 22050


def run(cmd):
    return subprocess.run(cmd, check=True, capture_output=True, text=True).stdout


def wave_seconds(path):
    return float(run(['soxi', '-D', path]))


def parse_timings(text):
    """flite -psdur's "phone:end" pairs."""
    phones = []
    for item in text.split():
        name, sep, end = item.rpartition(':')
        if not sep or not name:
            raise ValueError('not a phone timing: ' + item)
        phones.append((name, float(end)))
    return phones


def segments(timings, duration):
    # flite cuts its closing pause short in the wave; no segment runs past the wave's end.
    out, start = [], 0.0
    for name, end in timings:
        end = min(end, duration)
        if end > start:
            out.append((name, start, end))
            start = end
    return out


def record(line, phones, stem, voice='kal16'):
    with tempfile.TemporaryDirectory() as tmp:
        raw = os.path.join(tmp, 'x.wav')
        timings = parse_timings(run(['flite', '-voice', voice, '-psdur', '-p' if phones else '-t', line, '-o', raw]))
        wav_part = stem + '.part.wav'
        run(['sox', '-R', raw, '-r', str(RATE), '-b', '16', '-c', '1', wav_part])  # repeatable dither: the same text always records the same
        segs = segments(timings, wave_seconds(wav_part))
    if not segs:
        os.remove(wav_part)
        raise ValueError('flite gave no phones for: ' + line)
    lab_part = stem + '.lab.part'
    with open(lab_part, 'w') as f:
        f.writelines('%s %.3f %.3f\n' % s for s in segs)
    os.replace(wav_part, stem + '.wav')
    os.replace(lab_part, stem + '.lab')


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--phones', action='store_true')
    ap.add_argument('--voice', default='kal16')
    ap.add_argument('--first', type=int, default=0)
    ap.add_argument('--count', type=int, default=-1)
    ap.add_argument('lines')
    ap.add_argument('out')
    a = ap.parse_args()
    with open(a.lines) as f:
        lines = [l.strip() for l in f if l.strip()]
    chosen = lines[a.first:] if a.count < 0 else lines[a.first:a.first + a.count]
    os.makedirs(a.out, exist_ok=True)
    for n, line in enumerate(chosen, a.first):
        try:
            record(line, a.phones, os.path.join(a.out, '%04d' % n), a.voice)
        except (subprocess.CalledProcessError, ValueError) as e:
            sys.exit('record: line %d: %s' % (n + 1, e))
    print(len(chosen), 'recordings')


if __name__ == '__main__':
    main()

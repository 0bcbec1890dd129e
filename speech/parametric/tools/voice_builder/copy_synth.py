#!/usr/bin/python3
"""Copy-synthesis: each recording analysed as the training analyses it (analyse.py, the
engine's excitation divided out as train.py does) and spoken straight back through the
engine's excitation, synthesis filter, postfilter and output level (copy_synth), with no
model in between. Beside a trained voice speaking the same sentences it tells what the
analysis and the vocoder lose from what training and generation lose.

    copy_synth.py --tool COPY_SYNTH --model MODEL [--voiced V] [--envelope E] [--order N] [--jobs N]
                  [--first N] [--count N] RECORDINGS_DIR OUT_DIR

Writes OUT_DIR/NNNN.wav for each NNNN.wav of the recordings, at their level (the gain
of the first sentences' RMS against the recordings' goes into every frame's c0).
"""
import argparse
import math
import multiprocessing
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import analyse  # noqa: E402
import train  # noqa: E402

RATE_CODE = {22050: 3, 16000: 0}
LEVEL_SENTENCES = 8
LEVEL = 0  # the output level of US English; -1 keeps the vocoder's own


def frames_text(x, order, gain, level=0):
    """The tool's frames file of a recording: its analysed pitch, band voicing and
    mel-cepstra, with the engine's excitation divided out and gain (natural log) added."""
    mcep, lf0, voicing = analyse.analyse(x, order)
    mcep = mcep - train.excitation_cepstra(voicing, order)
    mcep[:, 0] += gain
    pitch = np.where(lf0 > 0, analyse.RATE / np.exp(np.where(lf0 > 0, lf0, 0.0)) * 65536.0, 0.0)
    band = train.band_edge(voicing) * train.MVF_PER_HZ
    lines = ['%d %d %d %d 0' % (order, len(lf0), RATE_CODE[analyse.RATE], level)]
    for f in range(len(lf0)):
        lines.append('%d %d ' % (int(round(pitch[f])), int(round(band[f]))) +
                     ' '.join(str(int(round(c * train.Q16))) for c in mcep[f]))
    return '\n'.join(lines) + '\n'


def write_wave(path, pcm):
    with wave.open(path, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(analyse.RATE)
        w.writeframes(pcm.astype('<i2').tobytes())


def speak(job):
    """The copy of one recording: (its RMS, the copy's RMS)."""
    tool, model, order, gain, src, out = job
    x = analyse.read_wave(src)
    with tempfile.TemporaryDirectory() as tmp:
        frames, raw = os.path.join(tmp, 'frames.txt'), os.path.join(tmp, 'out.raw')
        with open(frames, 'w') as f:
            f.write(frames_text(x, order, gain, LEVEL))
        subprocess.run([tool, model, frames, raw], check=True, capture_output=True)
        pcm = np.fromfile(raw, dtype='<i2')
    write_wave(out, pcm)
    rms = lambda s: math.sqrt(float(np.mean(np.square(s.astype(np.float64)))) + 1e-9)
    return rms(x * 32768.0), rms(pcm)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--tool', required=True)
    ap.add_argument('--model', required=True, help='a voice model file of the rate (sets up the engine)')
    ap.add_argument('--voiced', type=float, default=analyse.VOICED)
    ap.add_argument('--envelope', type=float, default=analyse.ENVELOPE_SMOOTHING)
    ap.add_argument('--order', type=int, default=24)
    ap.add_argument('--rate', type=int, choices=sorted(RATE_CODE), default=22050)
    ap.add_argument('--jobs', type=int, default=4)
    ap.add_argument('--first', type=int, default=0)
    ap.add_argument('--count', type=int, default=0)
    ap.add_argument('recordings')
    ap.add_argument('out')
    a = ap.parse_args()
    analyse.configure(a.rate)
    # The workers are forked from here and inherit these.
    analyse.VOICED = a.voiced
    analyse.ENVELOPE_SMOOTHING = a.envelope
    names = sorted(n for n in os.listdir(a.recordings) if n.endswith('.wav'))[a.first:]
    if a.count:
        names = names[:a.count]
    if not names:
        sys.exit('copy_synth: no recordings')
    os.makedirs(a.out, exist_ok=True)
    jobs = lambda gain, few: [(a.tool, a.model, a.order, gain, os.path.join(a.recordings, n), os.path.join(a.out, n))
                              for n in (names[:LEVEL_SENTENCES] if few else names)]
    with multiprocessing.Pool(a.jobs) as pool:
        levels = pool.map(speak, jobs(0.0, True))
        gain = math.log(sum(r for r, _ in levels) / max(sum(c for _, c in levels), 1e-9))
        pool.map(speak, jobs(gain, False))
    print('copy_synth: %d recordings, gain %+.3f' % (len(names), gain))


if __name__ == '__main__':
    try:
        main()
    except subprocess.CalledProcessError as e:
        sys.exit('copy_synth: %s failed: %s' % (e.cmd[0], (e.stderr or b'').decode(errors='replace').strip()[-300:]))

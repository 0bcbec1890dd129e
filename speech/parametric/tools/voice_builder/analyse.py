#!/usr/bin/python3
"""Frame analysis of a 22,050 Hz recording for the US voice: one frame every 110 samples,
each with a mel-cepstrum (all-pass constant 0.45), its log F0 (0 where unvoiced) and a
voicing strength 0..1. Written as a .npz with arrays mcep (frames x order+1), lf0 and
voicing.

    analyse.py [--order N] IN.wav OUT.npz
"""
import argparse
import os
import re
import sys
import wave

import numpy as np

RATE = 22050
FRAME = 110          # samples between frames (5 ms)
WINDOW = 1024        # analysis window; long enough for two periods at 60 Hz
ALPHA = 0.45
F0_MIN, F0_MAX = 60.0, 400.0
VOICED = 0.5         # normalised autocorrelation at the period that counts as voiced
OCTAVE_MARGIN = 0.9  # a shorter lag's peak this close to the best one is the period
# flite's recordings hold nothing above 8 kHz but dither, some 80 dB under the voice. A
# cepstrum fitted to that cliff tilts so far that the synthesis filter leaves the range
# its approximation is stable in and saturates whatever the gain; each frame's spectrum
# is therefore floored 60 dB below its own peak.
SPECTRAL_FLOOR = 1e-6
# With a window of several periods the spectrum of a voiced frame is a comb of harmonics;
# the cepstrum of its log averages the deep valleys between them into the envelope,
# which then lies low where the harmonics are sparse against the formants and comes out
# flattened. Smoothed by a triangle as wide as two harmonic spacings, the power is the
# envelope through the harmonics (linear between them). ENVELOPE_SMOOTHING scales the
# triangle's half width against F0 (0: the plain spectrum, as the locale voices train);
# an unvoiced frame takes UNVOICED_SPACING Hz in place of F0.
ENVELOPE_SMOOTHING = 0.0
UNVOICED_SPACING = 200.0
# A weakly periodic frame (a voiced consonant, a diphone join) can correlate as well at a
# formant's period as at the pitch's, and its pitch comes out two to four times too high:
# a seventh of kal16's voiced frames lay at 180-500 Hz around a voice of 70-110 Hz, and the
# pitch leaves that mixed them in spoke consonants as squeaks. PITCH_SPREAD > 1 takes a
# frame whose pitch lies more than that factor from the recording's median back by the
# whole multiple of it nearest (0: the pitch as found, as the locale voices train).
PITCH_SPREAD = 0.0


# The engine's frame period and all-pass constant at each of its two rates.
RATES = {22050: (110, 0.45), 16000: (80, 0.42)}


def configure(rate):
    """Analyses recordings at this rate from now on (the US voices' 22,050 Hz by default)."""
    global RATE, FRAME, ALPHA
    FRAME, ALPHA = RATES[rate]
    RATE = rate


def read_wave(path):
    with wave.open(path, 'rb') as w:
        if w.getframerate() != RATE or w.getnchannels() != 1 or w.getsampwidth() != 2:
            raise ValueError('%s: not %d Hz mono 16-bit' % (path, RATE))
        return np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').astype(np.float64) / 32768.0


def frames_of(x):
    """Windows centred on each frame position, the signal padded with zeros."""
    n = (len(x) + FRAME - 1) // FRAME
    pad = np.concatenate([np.zeros(WINDOW // 2), x, np.zeros(WINDOW)])
    idx = np.arange(n)[:, None] * FRAME + np.arange(WINDOW)[None, :]
    return pad[idx]


def warped_axis(bins):
    """The linear frequencies whose warped images are evenly spaced from 0 to pi."""
    target = np.linspace(0, np.pi, bins)
    # The inverse warp is the same all-pass with -alpha.
    a = -ALPHA
    return target + 2 * np.arctan(a * np.sin(target) / (1 - a * np.cos(target)))


def cepstrum_of(log_amp, order):
    """Mel-cepstra (order+1 terms) of log amplitude rows sampled evenly from 0 to pi."""
    lin = np.linspace(0, np.pi, log_amp.shape[1])
    axis = warped_axis(log_amp.shape[1])
    warped = np.stack([np.interp(axis, lin, row) for row in log_amp])
    # The real cepstrum of the warped log amplitude, folded to order+1 terms.
    cep = np.fft.irfft(warped, axis=1)[:, :order + 1]
    cep[:, 1:] *= 2
    return cep


def smoothed(spec, lf0):
    """Each frame's power spectrum through a triangle of half width F0 (scaled)."""
    spacing = np.where(lf0 > 0, np.exp(np.where(lf0 > 0, lf0, 0.0)), UNVOICED_SPACING)
    half = np.maximum(1, np.rint(ENVELOPE_SMOOTHING * spacing * WINDOW / RATE)).astype(int)
    out = np.empty_like(spec)
    for h in np.unique(half):
        rows = half == h
        kernel = np.bartlett(2 * h + 1)[1:-1] if h > 1 else np.ones(1)
        kernel /= kernel.sum()
        out[rows] = np.apply_along_axis(lambda r: np.convolve(r, kernel, mode='same'), 1, spec[rows])
    return out


def mel_cepstrum(frames, order, lf0=None):
    win = np.blackman(WINDOW)
    spec = np.abs(np.fft.rfft(frames * win, axis=1)) ** 2
    if ENVELOPE_SMOOTHING > 0 and lf0 is not None:
        spec = smoothed(spec, lf0)
    spec = np.maximum(spec, SPECTRAL_FLOOR * spec.max(axis=1, keepdims=True))
    cep = cepstrum_of(0.5 * np.log(spec + 1e-10), order)
    # Gain in c0 relative to the window's own energy, so a full-scale tone reads near 0.
    cep[:, 0] -= np.log(np.sqrt(np.sum(win ** 2)))
    return cep


# ---- The engine's excitation -------------------------------------------------------
# The synthesis filter is driven by the engine's mixed excitation, which is not white:
# its pulses carry the same power at every period, flat up to the voiced band's edge,
# but the noise above that edge (uniform, its filter taps in Q15 with no shift where the
# pulse filter shifts by 16) lies 6.2 and 10.2 dB under the pulses at 16,000 and 22,050
# Hz, and an unvoiced frame is that noise alone. A cepstrum of the recording's own
# envelope therefore comes out that much too quiet above the voiced band and in every
# unvoiced frame (the fricatives); the mel-cepstra a voice is trained on describe the
# envelope divided by the excitation the engine will feed them. The design (noise
# amplitudes, band edges, the narrow 16,000-Hz row 0) is read from the engine's own
# sources, so that a change there reaches the training.
ENGINE = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..')
_design = None


def excitation_design():
    """The engine's excitation constants: {'taps', 'step', 'noise': {rate: amplitude},
    'edges': {rate: [Hz per band]}, 'row0_16k': the half of the 16,000-Hz row 0 in Q15}."""
    global _design
    if _design is None:
        header = open(os.path.join(ENGINE, 'excitation.h')).read()
        tables = open(os.path.join(ENGINE, 'excitation_tables.cpp')).read()
        consts = {k: int(v) for k, v in re.findall(r'\bMELP_(\w+) = (\d+),', header)}

        def array(name):
            found = re.search(r'\b%s\[\d*\] = \{([^}]*)\}' % name, tables)
            if not found:
                raise ValueError('excitation_tables.cpp: no table ' + name)
            return [float(v) for v in found.group(1).split(',')]
        _design = {'taps': consts['TAPS'], 'step': float(consts['BAND_STEP']),
                   'noise': {16000: consts['NOISE_16K'], 22050: consts['NOISE_22K']},
                   'edges': {16000: array('kNoiseEdge16K'), 22050: array('kNoiseEdge22K')},
                   'row0_16k': np.array(array('kRow0_16K')) / 32768.0}
    return _design


def _low_pass(cutoff, taps):
    n = np.arange(taps) - taps // 2
    c = 2.0 * cutoff / RATE
    return c * np.sinc(c * n) * np.hamming(taps)


def _band_rows(band):
    """Pulse and noise filter taps (real units) of a band index, as the engine builds them."""
    d = excitation_design()
    taps = d['taps']
    if band == 0:
        if RATE == 16000:
            half = d['row0_16k']
            lp = np.concatenate([half, half[-2::-1]])
        else:
            lp = np.hamming(taps) / np.hamming(taps).sum()
    else:
        lp = _low_pass(band * d['step'], taps)
    edge = d['edges'][RATE][band]
    upper = np.eye(taps)[taps // 2] if edge >= RATE / 2 else _low_pass(edge, taps)
    return lp, upper - lp


def excitation_log_amplitude(band, voiced, bins):
    """The excitation's log amplitude at bins frequencies from 0 to pi, relative to the
    voiced pulses' flat level: the pulse band plus the noise band, or the noise alone. No
    frequency is raised by more than the noise's own shortfall: where the excitation has
    nothing (outside the noise filter's band), no envelope can bring anything back."""
    noise = excitation_design()['noise'][RATE] ** 2 / 3.0 / 2.0 ** 20   # noise power over pulse power
    lp, hp = _band_rows(band)
    w = np.linspace(0, np.pi, bins)
    response = lambda taps: np.abs(np.exp(-1j * np.outer(w, np.arange(len(taps)))) @ taps) ** 2
    power = noise * response(hp) + (response(lp) if voiced else 0.0)
    return 0.5 * np.log(np.maximum(power, noise))


def excitation_cepstra(order, bands):
    """The excitation's mel-cepstrum for an unvoiced frame (row 0) and for a voiced frame
    of each band index 1 .. bands - 1 (by its row)."""
    bins = WINDOW // 2 + 1
    rows = [excitation_log_amplitude(0, False, bins)] + [excitation_log_amplitude(b, True, bins)
                                                       for b in range(1, bands)]
    return cepstrum_of(np.array(rows), order)


def pitch(frames):
    """log F0 and voicing strength of each frame by normalised autocorrelation."""
    lo, hi = int(RATE / F0_MAX), int(RATE / F0_MIN)
    x = frames - frames.mean(axis=1, keepdims=True)
    spec = np.fft.rfft(x, 2 * WINDOW, axis=1)
    ac = np.fft.irfft(np.abs(spec) ** 2, axis=1)[:, :hi + 2]
    energy = ac[:, 0]
    # Unbiased: each lag over the overlap it has, so long periods are not penalised.
    ac = ac / (WINDOW - np.arange(ac.shape[1]))[None, :] * WINDOW
    # The period is the shortest lag whose peak comes near the best one: a voice whose
    # pitch lies above twice F0_MIN correlates about as well at two periods as at one,
    # and taking the best lag outright halves its pitch on a frame here and there.
    seg = ac[:, lo:hi + 1]
    peak = np.zeros_like(seg, dtype=bool)
    peak[:, 1:-1] = (seg[:, 1:-1] >= seg[:, :-2]) & (seg[:, 1:-1] >= seg[:, 2:])
    near = peak & (seg >= OCTAVE_MARGIN * seg.max(axis=1, keepdims=True))
    lag = lo + np.where(near.any(axis=1), np.argmax(near, axis=1), np.argmax(seg, axis=1))
    rows = np.arange(len(lag))
    strength = np.where(energy > 1e-6, ac[rows, lag] / np.maximum(energy, 1e-12), 0.0)
    # A parabola through the peak and its neighbours places the period between samples.
    l, c, r = ac[rows, lag - 1], ac[rows, lag], ac[rows, lag + 1]
    denom = l - 2 * c + r
    shift = np.where(np.abs(denom) > 1e-12, 0.5 * (l - r) / np.where(denom == 0, 1, denom), 0.0)
    period = lag + np.clip(shift, -0.5, 0.5)
    voiced = strength >= VOICED
    lf0 = np.where(voiced, np.log(RATE / period), 0.0)
    return lf0, np.clip(strength, 0.0, 1.0)


def folded(lf0, spread):
    """lf0 with each voiced frame more than spread from the median of the voiced frames
    divided (or multiplied) by the whole number nearest its ratio to that median."""
    voiced = lf0 > 0
    if spread <= 1 or not voiced.any():
        return lf0
    ratio = np.exp(np.where(voiced, lf0 - np.median(lf0[voiced]), 0.0))
    k = np.where(ratio > spread, np.rint(ratio), np.where(ratio < 1 / spread, 1 / np.maximum(np.rint(1 / ratio), 1), 1.0))
    return np.where(voiced, lf0 - np.log(k), 0.0)


def analyse(x, order):
    frames = frames_of(x)
    lf0, voicing = pitch(frames)
    lf0 = folded(lf0, PITCH_SPREAD)
    return mel_cepstrum(frames, order, lf0), lf0, voicing


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--order', type=int, default=24)
    ap.add_argument('wav')
    ap.add_argument('out')
    a = ap.parse_args()
    if not 1 <= a.order <= 39:
        sys.exit('analyse: the order is 1 to 39')
    try:
        x = read_wave(a.wav)
    except (ValueError, wave.Error, OSError) as e:
        sys.exit('analyse: %s' % e)
    mcep, lf0, voicing = analyse(x, a.order)
    tmp = a.out + '.part.npz'
    np.savez(tmp, mcep=mcep, lf0=lf0, voicing=voicing)
    os.replace(tmp, a.out)
    print(len(lf0), 'frames')


if __name__ == '__main__':
    main()

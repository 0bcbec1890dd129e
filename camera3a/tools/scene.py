#!/usr/bin/env python3
"""Renders the per-block statistics a camera's statistics unit would give for a chart.

A model sensor (a fixed sensor-RGB-to-XYZ matrix) looks at a chart of grey and coloured
patches on a grey background, optionally under a sky, on a dark background or against a
bright backlight, lit by a blackbody illuminant whose chromaticity comes from the
standard cubic approximation of the Planckian locus. Each frame is 16 x 16 blocks:
three planes of 256 u16 (R, G, B), then 256 10-bit luminance samples.

usage: scene.py [--cct K] [--to K --step-at F] [--frames N] [--exposure E]
                [--vignette V] [--sky] [--dark] [--backlight] [--skin] [--green] [--portrait]
                [--out FILE] | --matrix
Without --out the numbers are printed, one frame per line; with it they are written as
little-endian u16.
"""
import argparse
import sys

import numpy as np

# The model sensor: its RGB to CIE XYZ.
SENSOR_TO_XYZ = np.array([[0.4900, 0.3100, 0.2000],
                          [0.1770, 0.8124, 0.0106],
                          [0.0000, 0.0100, 0.9900]])
BLOCKS = 16
WHITE_LEVEL = 40000.0  # G of a perfect white at exposure 1.0
FULL_SCALE = 65535


def planck_xy(t):
    """Chromaticity of a blackbody at t kelvin (cubic approximation, 1,667 to 25,000 K)."""
    if t < 4000:
        x = -0.2661239e9 / t**3 - 0.2343589e6 / t**2 + 0.8776956e3 / t + 0.179910
    else:
        x = -3.0258469e9 / t**3 + 2.1070379e6 / t**2 + 0.2226347e3 / t + 0.240390
    if t < 2222:
        y = -1.1063814 * x**3 - 1.34811020 * x**2 + 2.18555832 * x - 0.20219683
    elif t < 4000:
        y = -0.9549476 * x**3 - 1.37418593 * x**2 + 2.09137015 * x - 0.16748867
    else:
        y = 3.0817580 * x**3 - 5.87338670 * x**2 + 3.75112997 * x - 0.37001483
    return x, y


def white_rgb(t):
    """Sensor RGB of a perfect white under the illuminant, G = 1."""
    x, y = planck_xy(t)
    xyz = np.array([x / y, 1.0, (1.0 - x - y) / y])
    rgb = np.linalg.solve(SENSOR_TO_XYZ, xyz)
    return rgb / rgb[1]


# Reflectance factors of skin and of foliage, which the white map's Ex1 and Ex2
# categories of tuning_writer.py know.
SKIN = (0.80, 0.30, 0.12)
FOLIAGE = (0.22, 0.36, 0.18)


def chart(sky, dark, backlight, skin=False, green=False, portrait=False):
    """Per-block sensor-RGB reflectance factors (16 x 16 x 3) of the scene."""
    background = 0.02 if dark else (3.0 if backlight else 0.18)
    refl = np.full((BLOCKS, BLOCKS, 3), background)
    if portrait:
        refl[:, :, :] = SKIN
    if sky:
        refl[:4, :, :] = np.array([0.55, 0.75, 1.35]) * 1.6
    greys = [0.9, 0.6, 0.36, 0.2, 0.09, 0.03]
    colours = [(0.60, 0.25, 0.20), (0.25, 0.50, 0.20), (0.20, 0.25, 0.60),
               (0.70, 0.60, 0.15), (0.55, 0.25, 0.55), (0.20, 0.55, 0.60)]
    for i, g in enumerate(greys):
        refl[6:8, 2 + 2 * i:4 + 2 * i, :] = g
    for i, c in enumerate(colours):
        refl[9:11, 2 + 2 * i:4 + 2 * i, :] = c
    if backlight:
        refl[5:12, 5:11, :] = np.minimum(refl[5:12, 5:11, :], 0.05)
    if green:
        refl[12:, :, :] = FOLIAGE
    if skin:
        refl[12:14, 5:11, :] = SKIN
    return refl


def render(t, exposure, vignette, refl):
    yy, xx = np.mgrid[0:BLOCKS, 0:BLOCKS]
    r2 = ((xx - 7.5) ** 2 + (yy - 7.5) ** 2) / (2 * 7.5 ** 2)
    fall = 1.0 - vignette * r2
    rgb = refl * white_rgb(t)[None, None, :] * (fall * exposure * WHITE_LEVEL)[:, :, None]
    rgb = np.clip(np.rint(rgb), 0, FULL_SCALE).astype(np.uint16)
    planes = np.concatenate([rgb[:, :, c].ravel() for c in range(3)])
    luma = rgb.astype(float) @ SENSOR_TO_XYZ[1]
    samples = np.clip(np.rint(luma * 1023.0 / (exposure * WHITE_LEVEL * 1.2)), 0, 1023).astype(np.uint16)
    return np.concatenate([planes, samples.ravel()])


def flicker_rows(hz, fps, rate, rows, frames, amplitude, exposure):
    """Row values of frames under mains flicker at hz (0: steady light): row i of frame n
    integrates 1 + amplitude cos(2 pi hz t) over the exposure ending at n/fps + i/rate,
    over a scene that darkens down the frame."""
    base = 40000.0 - 20000.0 * np.arange(rows) / rows
    out = []
    for n in range(frames):
        end = n / fps + np.arange(rows) / rate
        if hz > 0:
            w = 2 * np.pi * hz
            light = 1 + amplitude * (np.sin(w * end) - np.sin(w * (end - exposure))) / (w * exposure)
        else:
            light = np.ones(rows)
        out.append(np.round(base * light))
    return out


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--flicker", type=float, help="rows under mains flicker of this frequency (0 steady)")
    p.add_argument("--fps", type=float, default=30.0)
    p.add_argument("--row-rate", type=float, default=800.0, help="rows sampled per second")
    p.add_argument("--rows", type=int, default=32)
    p.add_argument("--amplitude", type=float, default=0.2)
    p.add_argument("--exposure-time", type=float, default=1 / 64)
    p.add_argument("--cct", type=float, default=5000.0)
    p.add_argument("--to", type=float)
    p.add_argument("--step-at", type=int, default=0)
    p.add_argument("--frames", type=int, default=1)
    p.add_argument("--exposure", type=float, default=1.0)
    p.add_argument("--vignette", type=float, default=0.0)
    p.add_argument("--sky", action="store_true")
    p.add_argument("--dark", action="store_true")
    p.add_argument("--backlight", action="store_true")
    p.add_argument("--skin", action="store_true", help="a face-sized skin patch low in the frame")
    p.add_argument("--green", action="store_true", help="foliage over the bottom four rows")
    p.add_argument("--portrait", action="store_true", help="skin in place of the grey background")
    p.add_argument("--out")
    p.add_argument("--matrix", action="store_true", help="print the model sensor's matrix")
    a = p.parse_args()
    if a.flicker is not None:
        for fr in flicker_rows(a.flicker, a.fps, a.row_rate, a.rows, a.frames, a.amplitude, a.exposure_time):
            sys.stdout.write(" ".join(str(int(v)) for v in fr) + "\n")
        return
    if a.matrix:
        print(" ".join(repr(float(v)) for v in SENSOR_TO_XYZ.ravel()))
        return
    refl = chart(a.sky, a.dark, a.backlight, a.skin, a.green, a.portrait)
    frames = []
    for f in range(a.frames):
        t = a.to if a.to is not None and f >= a.step_at else a.cct
        frames.append(render(t, a.exposure, a.vignette, refl))
    data = np.concatenate(frames)
    if a.out:
        data.astype("<u2").tofile(a.out)
    else:
        for fr in frames:
            sys.stdout.write(" ".join(str(int(v)) for v in fr) + "\n")


if __name__ == "__main__":
    main()

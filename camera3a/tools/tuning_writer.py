#!/usr/bin/env python3
"""Writes AWB tuning for the model sensor of scene.py in the AWB core's layouts.

usage: tuning_writer.py OUT_DIR
Writes, little-endian:
  xyz.bin        the sensor RGB-to-XYZ matrix (9 Q16 words)
  white_map.bin  120 x 96 class bytes: map 0 (bits 0-1) 2,300 to 10,000 K, map 1
                 (bits 4-5) from 4,000 K; class 3 near the Planckian locus, 1 above it,
                 2 below it; Ex1 (bits 2-3) skin of scene.py's chart, class 1 under
                 illuminants below 4,000 K and 3 from 4,000 K; Ex2 (bits 6-7) class 2
                 foliage
  ctemp.bin      per map two loci (classes 1 and 2) of 127 byte pairs every 50 K from
                 2,700 K, map 1 from byte 508
  sources.bin    light sources {x, y, gain R, G, B, 3 x 3 identity} (14 Q16 words
                 each): blackbody white points with von Kries gains
  xweight.bin    64 Q16 weights (all 1.0)
  shading.bin    three lens-shading tables (2,800, 4,000 and 6,500 K), each four channel
                 planes of 19 x 25 u16 10-bit gains (256 = 1.0) growing with the radius
  asc_sources.bin the shading mix's light sources: count, then {x, y, radius, gain,
                 offset} Q16 words, so that the ratio runs 0 at 2,800 K, 1.0 at 4,000 K
                 and 2.0 at 6,500 K
  otp.bin        the module's calibration grids, golden then unit, four planes of
                 4 x 5 u16 each
  ae.bin         the AE tuning record (i32 words, Q16 where a value is one): 16 x 16
                 blocks of 8 x 8 pixels, bits, white levels and grey, luminance
                 coefficients; the ranges (Av 2.0, Tv 3 to 10, Sv 5 to 9, Gv 0 to 4);
                 gain offsets and digital gains; two metering modes of 1,024 weight bytes
                 (even; centre-weighted, heavier with backlight or a face); backlight,
                 exposure and lock modes; sensitivities (automatic from Sv 5, fixed 6 to
                 8) and a maximum of Sv 7; four speed records; one program pair that holds
                 Av at 2.0 and trades Tv 3..10 against Sv 5..9 in quarter-EV segments;
                 manual Av and Tv; seven compensations in steps of 0.2; the zone map; a
                 4 x 4 face-weight table; the backlight level and frame time; the flicker
                 control's rates, modes and parameters; the lens's zoom table (count,
                 then {zoom, Av} pairs: f/2.0 at 1x, f/2.4 at 2x, f/2.8 at 3x). AE_BITS in the environment sets
                 the bit depth (default 14), FLK_ROW_RATE the rows sampled per second
                 for flicker detection (default 640).
and, with keys drawn afresh, scrambled copies (*.scr: each word XORed with its table's
key) and keys.bin, the nine words alAwbWrite loads.
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scene  # noqa: E402

COLS, ROWS = 120, 96
SOURCE_CCTS = [2300, 2800, 3500, 4000, 5000, 6500, 8000, 10000]


def q16(v):
    return np.int32(np.round(np.asarray(v, dtype=float) * 65536))


def locus(lo, hi, step=10):
    ts = np.arange(lo, hi + step, step)
    return ts, np.array([scene.planck_xy(t) for t in ts])


def white_map():
    out = np.zeros((ROWS, COLS), dtype=np.uint8)
    for bits, lo in ((0, 2300), (4, 4000)):
        _, pts = locus(lo, 10000)
        for r in range(ROWS):
            for c in range(COLS):
                p = np.array([0.25 + (c + 0.5) / 400, 0.25 + (r + 0.5) / 400])
                d = np.hypot(*(pts - p).T)
                k = int(np.argmin(d))
                if d[k] > 0.03:
                    continue
                if d[k] <= 0.012:
                    cls = 3
                else:
                    tangent = pts[min(k + 1, len(pts) - 1)] - pts[max(k - 1, 0)]
                    side = tangent[0] * (p[1] - pts[k][1]) - tangent[1] * (p[0] - pts[k][0])
                    cls = 1 if side < 0 else 2
                out[r, c] |= cls << bits
    for bits, refl, near, split in ((2, scene.SKIN, 0.008, 4000), (6, scene.FOLIAGE, 0.012, None)):
        ts = np.arange(2300, 10001, 25)
        pts = np.array([reflected_xy(refl, t) for t in ts])
        for r in range(ROWS):
            for c in range(COLS):
                p = np.array([0.25 + (c + 0.5) / 400, 0.25 + (r + 0.5) / 400])
                d = np.hypot(*(pts - p).T)
                k = int(np.argmin(d))
                if d[k] <= near:
                    cls = 2 if split is None else (1 if ts[k] < split else 3)
                    out[r, c] |= cls << bits
    return out.ravel()


def reflected_xy(refl, t):
    xyz = scene.SENSOR_TO_XYZ @ (np.asarray(refl) * scene.white_rgb(t))
    return xyz[:2] / xyz.sum()


def ctemp_table():
    table = np.zeros(1016, dtype=np.uint8)
    for base in (0, 508):
        for locus_at in (0, 254):
            for i in range(127):
                x, y = scene.planck_xy(2700 + 50 * i)
                table[base + locus_at + 2 * i] = np.clip(round((x - 0.25) * 1024), 0, 255)
                table[base + locus_at + 2 * i + 1] = np.clip(round((y - 0.25) * 1024), 0, 255)
    return table


def sources():
    rows = []
    for t in SOURCE_CCTS:
        x, y = scene.planck_xy(t)
        w = scene.white_rgb(t)
        rows.append([x, y, 1 / w[0], 1.0, 1 / w[2], 1, 0, 0, 0, 1, 0, 0, 0, 1])
    return q16(rows).ravel()


SHADING_CCTS = [2800, 4000, 6500]


def shading_tables():
    """Radial falloff corrections whose strength depends on channel and illuminant."""
    yy, xx = np.meshgrid(np.linspace(-1, 1, 19), np.linspace(-1, 1, 25), indexing="ij")
    r2 = (xx ** 2 + yy ** 2) / 2
    out = []
    for k, t in enumerate(SHADING_CCTS):
        for p in range(4):
            strength = 0.6 + 0.25 * p + 0.3 * k
            out.append(np.round(256 * (1 + strength * r2)))
    return np.array(out).astype("<u2").ravel()


def asc_sources():
    pts = [(*scene.planck_xy(4000), 0.06, 1.0, 0.0), (*scene.planck_xy(6500), 0.12, 1.0, 1.0)]
    return np.concatenate([[len(pts)], q16(np.array(pts).ravel())]).astype("<i4")


def otp_grids():
    yy, xx = np.meshgrid(np.linspace(-1, 1, 4), np.linspace(-1, 1, 5), indexing="ij")
    golden = np.stack([np.round(600 + 40 * p - 50 * (xx ** 2 + yy ** 2)) for p in range(4)])
    unit = np.round(golden * (1 + 0.04 * xx - 0.03 * yy))
    return np.concatenate([golden.ravel(), unit.ravel()]).astype("<u2")


def scrambled(data, key):
    words = np.frombuffer(data.tobytes(), dtype="<u4")
    return (words ^ np.uint32(key)).astype("<u4")


# The EV between the points of the program pair's Tv and Sv lines; the program
# interpolates them in sixteenths, so exposure positions come in sixteenths of it.
AE_PROGRAM_SEGMENT = 0.25


# The model lens: f/2.0 at its widest, f/2.4 at 2x and f/2.8 at 3x zoom, as {zoom, Av}
# (Av = 2 log2 N).
ZOOM_TABLE = [(1.0, 2.0), (2.0, 2.0 * np.log2(2.4)), (3.0, 2.0 * np.log2(2.8))]


def ae_tuning(bits, flicker_row_rate=640.0):
    """The AE tuning record of the model sensor, in the order the camera layer reads it."""
    w = [0x4E544541, 1]  # "AETN", version
    w += [16, 16, 8, 8, bits] + [94371] * 16 + [int(q16(0.18)), 13932, 23435, 23435, 4731]
    w += [int(q16(v)) for v in (2, 3, 5, 0, 2, 10, 9, 4)] + [0] + [int(q16(v)) for v in (4, 3, 9)]
    w += [0] * 16 + [0] * 16  # gain offsets, digital gains (0: unity)
    r, c = np.mgrid[0:16, 0:16]
    centre = np.where((r >= 4) & (r < 12) & (c >= 4) & (c < 12), 4, 1)
    weights = np.concatenate([np.ones(256, dtype="<u2"), np.ones(256, dtype="<u2"),
                              (centre + 0).ravel().astype("<u2"), (centre + 1).ravel().astype("<u2")])
    w += [2, weights.nbytes] + list(np.frombuffer(weights.tobytes(), dtype="<i4"))
    w += [0, 1, 0, 3, 0, 1]  # backlight, exposure and lock modes
    iso = [(0, 5)] + [(1, v) for v in (6, 7, 8)]
    w += [len(iso)] + [x for f, v in iso + [(0, 0)] * (16 - len(iso)) for x in (f, int(q16(v)))]
    top = [(0, 0), (1, 7)]
    w += [len(top)] + [x for f, v in top + [(0, 0)] * (16 - len(top)) for x in (f, int(q16(v)))]
    slow, fast = (65536, 8, 131072, 0), (32768, 8, 131072, 65536)
    w += list(slow) + list(slow) + list(fast) + list(fast)
    tv_line = np.arange(-4, 9 + AE_PROGRAM_SEGMENT / 2, AE_PROGRAM_SEGMENT)
    sv_line = np.arange(-9, -5 + AE_PROGRAM_SEGMENT / 2, AE_PROGRAM_SEGMENT)
    pvp = [2, len(tv_line), len(sv_line)]
    pvp += [int(q16(v)) for v in (-10, 20, 2, 2, 3, 10, 3, 10, 5, 9, 0, 4)] + [0, 0]
    pvp += [int(q16(v)) for v in (-10, 2, 20, 2)]
    for x in tv_line:
        pvp += [int(q16(x)), 0, int(q16(x + 5)), 0, 0]
    for x in sv_line:
        pvp += [int(q16(x)), 0, int(q16(-x)), 0]
    w += [len(pvp), 2] + [0] * 32 + pvp
    w += [0, 0]  # manual Av and Tv
    w += [7] + [int(q16(i / 5)) for i in range(7)] + [0] * 25
    zone = ((r * 3 // 16) * 3 + c * 3 // 16).ravel().astype("u1")
    w += list(np.frombuffer(zone.tobytes(), dtype="<i4"))
    face = np.full(16, 0x100, dtype="<u2")
    w += [4, 4] + list(np.frombuffer(face.tobytes(), dtype="<i4"))
    w += [65536, int(q16(33.3))]
    w += [x for _ in range(22 * 4) for x in (27 * 65536, int(q16(flicker_row_rate)))]
    w += list(range(6))
    w += [30 * 65536, 30 * 65536, 800 * 65536, 30, 18, 27, 13107, 13107, 13107, 13107, 4260, 4260]
    w += [len(ZOOM_TABLE)] + [int(q16(v)) for point in ZOOM_TABLE for v in point]
    return np.array(w, dtype="<i4")


def main():
    out = sys.argv[1]
    tables = {
        "xyz": (q16(scene.SENSOR_TO_XYZ.ravel()).astype("<i4"), 2),
        "white_map": (white_map(), 0),
        "ctemp": (ctemp_table(), 1),
        "sources": (sources().astype("<i4"), 3),
        "xweight": (q16(np.ones(64)).astype("<i4"), 5),
    }
    # Key k carries its number in its low four bits; the rest is fresh randomness.
    rng = np.random.default_rng(int.from_bytes(os.urandom(8), "little"))
    keys = [(int(rng.integers(1, 1 << 28)) << 4) | k for k in range(7)] + [0xFFFFFFFF, 0xFFFFFFFF]
    for name, (data, k) in tables.items():
        data.tofile(os.path.join(out, name + ".bin"))
        scrambled(data, keys[k]).tofile(os.path.join(out, name + ".scr"))
    np.array(keys, dtype="<u4").tofile(os.path.join(out, "keys.bin"))
    shading_tables().tofile(os.path.join(out, "shading.bin"))
    asc_sources().tofile(os.path.join(out, "asc_sources.bin"))
    otp_grids().tofile(os.path.join(out, "otp.bin"))
    ae_tuning(int(os.environ.get("AE_BITS", "14")), float(os.environ.get("FLK_ROW_RATE", "640"))).tofile(os.path.join(out, "ae.bin"))


if __name__ == "__main__":
    main()

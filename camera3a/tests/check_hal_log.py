#!/usr/bin/env python3
"""Checks the log buffer camera_hal wrote after a run over rendered statistics.

usage: check_hal_log.py LOG STATS CCT [TUNING_DIR]
The AWB log's current white point must have reached the final illuminant's white point
of the model sensor (within the 0.012 at which a moving white point counts as arrived),
the scene log's grey corner region must show it (within 1/1024), and the level log's
detected range must be numpy's range of the last frame's samples, with the current
range settled on it. With TUNING_DIR, the skin and green counts in the scene and AWB logs
must be numpy's of the last frame, and camera_hal's shading record (LOG.asc) must show
a mix ratio that is numpy's at each frame's white point and follows the illuminant, the
tables calibrated as scipy's resampled OTP gains make them, and the output table the
numpy blend of the settled ratio.
"""
import os
import struct
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tools"))
sys.path.insert(0, os.path.dirname(__file__))
import reference  # noqa: E402
import scene  # noqa: E402


def sections(log):
    assert log[:4] == b"ALCS" and log[-4:] == b"ALCE", "log markers"
    found, at = {}, 4
    sizes = {b"IIF0": 24, b"IIF1": 136, b"IIF4": 64, b"IIF5": 72, b"IIF9": 20}
    while at < len(log) - 4:
        tag = log[at:at + 4]
        found[tag] = log[at + 4:at + 4 + sizes[tag]]
        at += 4 + sizes[tag]
    return found


def shading(path, tuning, step_frames):
    from scipy.interpolate import RegularGridInterpolator
    failures = []
    raw = open(path, "rb").read()
    n = struct.unpack_from("<I", raw)[0]
    per = np.frombuffer(raw, dtype="<i4", count=4 * n, offset=4).reshape(n, 4) / 65536
    values = 4 * 19 * 25
    tables = np.frombuffer(raw, dtype="<u2", count=4 * values, offset=4 + 16 * n).astype(np.int64)
    cal, out = tables[:3 * values].reshape(3, values), tables[3 * values:]
    src = np.fromfile(os.path.join(tuning, "asc_sources.bin"), dtype="<i4")
    v = [src[0]] + list(src[1:] / 65536) + list(per[:, 0:2].ravel())
    ref = np.array(reference.asc_ratio(v))
    if np.abs(ref - per[:, 2]).max() > 3 / 65536:
        failures.append(f"shading ratio off numpy's by {np.abs(ref - per[:, 2]).max():.6f}")
    before, final, stable = per[40:60, 2].mean(), per[-1, 2], per[-1, 3]
    if before > 0.3 or final < 1.8 or abs(stable - final) > 1 / 256:
        failures.append(f"shading ratio {before:.3f} before the step, {final:.3f} (stabilised {stable:.3f}) after")

    # Calibration: golden / unit gains resampled onto the tables' grid, as 10-bit values.
    grids = np.fromfile(os.path.join(tuning, "otp.bin"), dtype="<u2").astype(float).reshape(2, 4, 4, 5)
    gain = grids[0] / grids[1]
    yy, xx = np.meshgrid(np.linspace(0, 3, 19), np.linspace(0, 4, 25), indexing="ij")
    g = np.stack([RegularGridInterpolator((np.arange(4), np.arange(5)), gain[p])((yy, xx)) for p in range(4)])
    orig = np.fromfile(os.path.join(tuning, "shading.bin"), dtype="<u2").astype(float).reshape(3, 4, 19, 25)
    want = np.minimum(np.floor(orig * g[None]), 1023).reshape(3, values)
    if np.abs(want - cal).max() > 1:
        failures.append(f"calibrated tables off scipy's by {np.abs(want - cal).max()}")

    q = int(round(stable * 65536))
    lo, r = (1, q - 65536) if q > 65536 else (0, q)
    e = (r * 255) >> 16
    blend = (e * cal[lo + 1] + (256 - e) * cal[lo]) >> 8
    if not np.array_equal(blend, out):
        failures.append(f"output table is not numpy's blend of tables {lo}, {lo + 1} at e = {e}")
    return failures


def skin_and_green(s, frame, tuning):
    """The AWB IP's skin (Ex1 classes 1 and 3) and green (Ex2 class 2) counts of the last
    frame, in the scene log as ratios of the 256 blocks and in the AWB log's count word."""
    wmap = np.fromfile(os.path.join(tuning, "white_map.bin"), dtype=np.uint8)
    xyz = np.fromfile(os.path.join(tuning, "xyz.bin"), dtype="<i4") / 65536
    ref = reference.awb_regions(np.concatenate([frame[:768], wmap, xyz, [5, 11, 0], np.zeros(64)]))
    skin, green, ex2 = int(ref[0] + ref[2]), int(ref[4]), int(ref[3] + ref[4] + ref[5])
    failures = []
    if tuple(s[b"IIF1"][10:12]) != (min(skin, 255), min(green, 255)):
        failures.append(f"scene log skin and green {tuple(s[b'IIF1'][10:12])}, numpy {skin}, {green}")
    word = struct.unpack_from("<I", s[b"IIF5"], 50)[0]
    if word != (min(green, 255) << 24 | min(skin, 255) << 16 | ex2):
        failures.append(f"AWB log count word {word:#x}, numpy green {green}, skin {skin}, Ex2 {ex2}")
    if green < 32:
        failures.append(f"only {green} foliage blocks in the frame")
    return failures


def main():
    log = open(sys.argv[1], "rb").read()
    stats = np.fromfile(sys.argv[2], dtype="<u2").reshape(-1, 1024)
    cct = float(sys.argv[3])
    s = sections(log)
    failures = []

    wx, wy = scene.planck_xy(cct)
    awb = s[b"IIF5"]
    cur = struct.unpack_from("<I", awb, 8)[0]
    ax, ay = (cur >> 16) / 65536, (cur & 0xFFFF) / 65536
    if awb[:4] != b"BWLA" or np.hypot(ax - wx, ay - wy) > 0.012:
        failures.append(f"AWB current point ({ax:.4f}, {ay:.4f}), white point ({wx:.4f}, {wy:.4f})")

    # The preferred cast of camera_hal's support instance at the current point.
    limits = np.array([92275, 163840, 235930]) / 65536
    table = np.array([[63570, 65536, 68157], [65536] * 3, [68813, 65536, 62259]]) / 65536
    m = 10000 / reference.ctemp(ax, ay)
    want = [np.interp(m, limits, table[:, k]) for k in range(3)]
    got = np.array(struct.unpack_from("<3i", awb, 60)) / 65536
    if np.abs(got - want).max() > 1e-3:
        failures.append(f"AWB log preferred-cast gains {got}, numpy {want}")

    if s[b"IIF1"][8] == 0:
        failures.append("scene log: no white blocks in map 0 from the AWB module")

    x, y = struct.unpack_from("<HH", s[b"IIF1"], 40)  # region 0: grey background only
    if abs(x / 65536 - wx) > 1 / 1024 or abs(y / 65536 - wy) > 1 / 1024:
        failures.append(f"scene region 0 at ({x / 65536:.4f}, {y / 65536:.4f}), white point ({wx:.4f}, {wy:.4f})")

    det_lo, det_hi, cur_lo, cur_hi = struct.unpack_from("<4i", s[b"IIF9"], 0)
    ref = reference.level([8, 8, 255, 0, 1, 1, 2, 1] + list(stats[-1, 768:]))
    if (det_lo / 65536, det_hi / 65536) != (ref[0], ref[1]):
        failures.append(f"level range {det_lo / 65536}..{det_hi / 65536}, numpy {ref[0]}..{ref[1]}")
    if abs(cur_lo - det_lo) > 65536 // 100 or abs(cur_hi - det_hi) > 65536 // 100:
        failures.append(f"level filter at {cur_lo / 65536}..{cur_hi / 65536}, not settled")
    if len(sys.argv) > 4:
        failures += shading(sys.argv[1] + ".asc", sys.argv[4], stats.shape[0])
        failures += skin_and_green(s, stats[-1], sys.argv[4])
    for f in failures:
        print("check_hal_log:", f)
    print("check_hal_log:", "ok" if not failures else "FAILED")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

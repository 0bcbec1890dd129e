"""Checks camera_hal's AE loop (LOG.ae: chosen position and metered brightness per frame)
against the float model of the same loop in reference.py: the scene sits OFFSET EV from
the start position 4.0, the approach follows the model until the first damaged frame,
and after the damage the loop is back where the model settles. The AE log the framework
collected (IIF4 of LOG) holds the last frame's brightness and the initialisation's events.
usage: check_ae_loop.py LOG OFFSET"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
import reference  # noqa: E402
import tuning_writer  # noqa: E402

DAMAGE = 31  # camera_hal's first damaged frame
# The model takes the program's resolution, a sixteenth of the tuning's segment. Then
# only the metering's 8-bit mantissa (under 0.012 EV) parts them: it may tip one rounding
# of the position the other way, one step of 1/64 EV, which the loop keeps.
STEP = tuning_writer.AE_PROGRAM_SEGMENT / 16
TOLERANCE = 0.02


def main():
    path, offset = sys.argv[1], float(sys.argv[2])
    data = open(path + ".ae", "rb").read()
    words = struct.unpack("<%di" % (len(data) // 4), data)
    pos = [w / 65536 for w in words[0::2]]
    bright = [w / 65536 for w in words[1::2]]
    ref = reference.ae_loop([offset, len(pos) + 1, STEP])
    scene = 4.0 + offset
    # pos[n] is the exposure chosen at frame n, which frame n + 1 is taken with.
    errs = [offset] + [scene - p for p in pos[: DAMAGE - 1]]
    worst = max(abs(e - r) for e, r in zip(errs, ref))
    if worst > TOLERANCE:
        print("check_ae_loop: the approach runs %.3f EV off the model" % worst)
        return 1
    settled = ref[-1]
    if abs(bright[-1] - settled) > TOLERANCE or abs(scene - pos[-1] - settled) > TOLERANCE:
        print("check_ae_loop: not back where the model settles (%.3f EV off the scene): brightness %.3f,"
              " position %.3f of %.3f" % (settled, bright[-1], pos[-1], scene))
        return 1
    log = open(path, "rb").read()
    at = log.find(b"IIF4")
    if at < 0 or len(log) < at + 4 + 64:
        print("check_ae_loop: no AE log")
        return 1
    prm = struct.unpack("<16h", log[at + 4:at + 36])
    ring = struct.unpack("<16H", log[at + 36:at + 68])
    expect_ring = (0xEEEE, 13 << 8 | 0x40, 0xFFFF)  # initialised at position 4.0
    if ring[:3] != expect_ring or prm[7] != words[-1] >> 4 or prm[12] != 0:
        print("check_ae_loop: AE log %s / %s" % (prm, ring))
        return 1
    print("check_ae_loop: ok (%.3f EV from the model at most, %d frames)" % (worst, len(pos)))
    return 0


if __name__ == "__main__":
    sys.exit(main())

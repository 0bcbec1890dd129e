#!/usr/bin/env python3
# Independent reference of the lookup2 hash: 1,000 random keys (bytes 0..255, lengths 0 to
# 40) under the three lexicon initial values and a random one, hashed here and by the
# lookup2_hash tool given as the argument; every value must agree.
import random
import subprocess
import sys

M = 0xFFFFFFFF


def mix(a, b, c):
    a = (a - b - c) & M; a ^= c >> 13
    b = (b - c - a) & M; b ^= (a << 8) & M
    c = (c - a - b) & M; c ^= b >> 13
    a = (a - b - c) & M; a ^= c >> 12
    b = (b - c - a) & M; b ^= (a << 16) & M
    c = (c - a - b) & M; c ^= b >> 5
    a = (a - b - c) & M; a ^= c >> 3
    b = (b - c - a) & M; b ^= (a << 10) & M
    c = (c - a - b) & M; c ^= b >> 15
    return a, b, c


def word(k, i, n):
    return sum(k[i + j] << (8 * j) for j in range(n))


def lookup2(k, initval):
    a = b = 0x9E3779B9
    c = initval
    i, rest = 0, len(k)
    while rest >= 12:
        a = (a + word(k, i, 4)) & M
        b = (b + word(k, i + 4, 4)) & M
        c = (c + word(k, i + 8, 4)) & M
        a, b, c = mix(a, b, c)
        i += 12
        rest -= 12
    c = (c + len(k)) & M
    tail = k[i:]
    a = (a + word(tail, 0, min(rest, 4))) & M
    if rest > 4:
        b = (b + word(tail, 4, min(rest - 4, 4))) & M
    if rest > 8:  # c's low byte holds the length
        c = (c + (word(tail, 8, rest - 8) << 8)) & M
    return mix(a, b, c)[2]


def main():
    tool = sys.argv[1]
    rng = random.Random(20261219)
    keys = [bytes(rng.randrange(256) for _ in range(rng.randint(0, 40))) for _ in range(1000)]
    keys[:3] = [b"", b"station", bytes(range(0x80, 0x80 + 40))]
    failures = 0
    for init in (0xE3779B90, 0xCEF4DD95, 0x30BD63DC, rng.randrange(1 << 32)):
        out = subprocess.run([tool, str(init)], input="\n".join(k.hex() for k in keys) + "\n",
                             capture_output=True, text=True, check=True).stdout.split()
        if len(out) != len(keys):
            print(f"init {init:#x}: {len(out)} values for {len(keys)} keys")
            return 1
        for k, got in zip(keys, out):
            want = lookup2(k, init)
            if int(got) != want:
                failures += 1
                if failures <= 10:
                    print(f"init {init:#x} key {k.hex()}: tool {got}, reference {want}")
    print(f"{failures} mismatches")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

"""Model of the names checksum: CRC-32 with polynomial 0xDEADBEEF over 16-bit values,
most significant bit first, initial value 0, no final XOR, in the names order.

argv[1] holds lines: "phones P", "maps M", "names N", "text b1 b2 ...",
"phone v0 v1 v2 v3 | a... | b... | c...", "map m0 m1 m2". Prints the current-form and
the older-form checksum.
"""
import sys


def crc16(crc, value):
    value &= 0xFFFF
    for bit in range(15, -1, -1):
        top = (crc >> 31) ^ ((value >> bit) & 1)
        crc = ((crc << 1) & 0xFFFFFFFF) ^ (0xDEADBEEF if top else 0)
    return crc


def main():
    head, text, phones, maps = {}, [], [], []
    for line in open(sys.argv[1]):
        key, _, rest = line.strip().partition(" ")
        if key in ("phones", "maps", "names"):
            head[key] = int(rest)
        elif key == "text":
            text = [int(t) for t in rest.split()]
        elif key == "phone":
            parts = [[int(t) for t in part.split()] for part in rest.split("|")]
            phones.append(parts)
        elif key == "map":
            maps.append([int(t) for t in rest.split()])

    def checksum(map_count, used_maps, with_c):
        crc = 0
        for v in (head["phones"], map_count, head["names"]):
            crc = crc16(crc, v)
        for b in text:
            crc = crc16(crc, b)
        for values, a, b, c in phones:
            for v in (values[0], values[2], values[3]):
                crc = crc16(crc, v)
            for v in a + b + (c if with_c else []):
                crc = crc16(crc, v)
        for m in used_maps:
            for v in m:
                crc = crc16(crc, v)
        return crc

    counted = [m for m in maps if m[1] != 0 and m[2] != 0]
    print(checksum(head["maps"], maps, True), checksum(len(counted), counted, False))


main()

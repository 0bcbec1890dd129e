#!/usr/bin/python3
"""Compares pdf_dump's JSON with qpdf's --json=2 --json-key=qpdf for the same file.

Every object qpdf lists must be in ours with the same value, and ours must list no
other object. Strings: ours are always "b:<hex>"; qpdf writes "u:<text>" for text, which
matches when our bytes are that text in PDFDocEncoding, UTF-16 with its mark, or UTF-8. Prints the differences; exit status 1 when there are any."""
import json
import sys

# Where PDFDocEncoding is not Latin-1: the accents below 0x20 and the 0x80-0xA0 row.
# Random bytes such as a file ID often hold one, and qpdf then shows them as text.
PDFDOC = dict(zip(range(0x18, 0x20), "\u02d8\u02c7\u02c6\u02d9\u02dd\u02db\u02da\u02dc"))
PDFDOC.update(zip(range(0x80, 0x9f),
                  "\u2022\u2020\u2021\u2026\u2014\u2013\u0192\u2044\u2039\u203a\u2212\u2030"
                  "\u201e\u201c\u201d\u2018\u2019\u201a\u2122\ufb01\ufb02\u0141\u0152\u0160"
                  "\u0178\u017d\u0131\u0142\u0153\u0161\u017e"))
PDFDOC[0x9f] = "\ufffd"  # undefined: qpdf shows the replacement mark
PDFDOC[0xa0] = "\u20ac"


def pdfdoc_text(data):
    return "".join(PDFDOC.get(b, chr(b)) for b in data)


def same(ours, theirs, path, out):
    if isinstance(theirs, str) and theirs.startswith("u:") and isinstance(ours, str) and ours.startswith("b:"):
        text = theirs[2:]
        data = bytes.fromhex(ours[2:])
        forms = [b"\xfe\xff" + text.encode("utf-16-be"), text.encode("utf-8")]
        if data not in forms and pdfdoc_text(data) != text:
            out.append("%s: %r != %r" % (path, ours, theirs))
        return
    if isinstance(theirs, dict) and isinstance(ours, dict):
        for k in sorted(set(theirs) | set(ours)):
            if k not in ours or k not in theirs:
                out.append("%s: key %s only in %s" % (path, k, "qpdf" if k in theirs else "ours"))
            else:
                same(ours[k], theirs[k], path + "." + k, out)
        return
    if isinstance(theirs, list) and isinstance(ours, list):
        if len(theirs) != len(ours):
            out.append("%s: %d elements against qpdf's %d" % (path, len(ours), len(theirs)))
            return
        for i, (a, b) in enumerate(zip(ours, theirs)):
            same(a, b, "%s[%d]" % (path, i), out)
        return
    if isinstance(theirs, (int, float)) and isinstance(ours, (int, float)) and not isinstance(theirs, bool):
        if float(theirs) != float(ours):
            out.append("%s: %r != %r" % (path, ours, theirs))
        return
    if ours != theirs:
        out.append("%s: %r != %r" % (path, ours, theirs))


def main():
    ours = json.load(open(sys.argv[1]))["qpdf"][1]
    theirs = json.load(open(sys.argv[2]))["qpdf"][1]
    out = []
    same(ours, theirs, "", out)
    for line in out[:40]:
        print(line)
    return 1 if out else 0


if __name__ == "__main__":
    sys.exit(main())

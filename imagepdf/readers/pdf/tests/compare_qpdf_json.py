#!/usr/bin/python3
"""Compares pdf_dump's JSON with qpdf's --json=2 --json-key=qpdf for the same file.

Every object qpdf lists must be in ours with the same value, and ours must list no
other object. Strings: ours are always "b:<hex>"; qpdf writes "u:<text>" for text, which
matches when our bytes are that text in PDFDocEncoding (Latin-1 here), UTF-16 with its
mark, or UTF-8. Prints the differences; exit status 1 when there are any."""
import json
import sys


def same(ours, theirs, path, out):
    if isinstance(theirs, str) and theirs.startswith("u:") and isinstance(ours, str) and ours.startswith("b:"):
        text = theirs[2:]
        data = bytes.fromhex(ours[2:])
        forms = [b"\xfe\xff" + text.encode("utf-16-be"), text.encode("utf-8")]
        try:
            forms.append(text.encode("latin-1"))
        except UnicodeEncodeError:
            pass
        if data not in forms:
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


sys.exit(main())

# Reads a spurt document with Python's xml.etree and prints, one a line, each element of
# the speech part as its depth, name and sorted attributes, and each text as "T" and the
# stripped text: what the library's writer is checked against.
import sys
import xml.etree.ElementTree as ET


def walk(e, depth):
    attrs = " ".join(k + "=" + v for k, v in sorted(e.attrib.items()))
    print(depth, e.tag, attrs)
    if e.text and e.text.strip():
        print("T", e.text.strip())
    for c in e:
        walk(c, depth + 1)
        if c.tail and c.tail.strip():
            print("T", c.tail.strip())


root = ET.parse(sys.argv[1]).getroot()
walk(root, 0)

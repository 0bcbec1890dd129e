#!/usr/bin/python3
"""The phone strings flite is to speak for the US voice's recordings: our own front-end's
labels (label_dump --text) in flite's phone names, one sentence a line, so each
recording holds exactly the phones its labels name. Silence (xx) and pauses are flite's
pau; any other name must be one flite knows.

    phones.py LABELS.txt OUT.txt
"""
import os
import sys

# flite's US phone set (kal16).
FLITE = set('aa ae ah ao aw ax axr ay b ch d dh eh el em en er ey f g hh ih iy jh k l m n ng '
            'ow oy p r s sh t th uh uw v w y z zh pau'.split())
SILENCE = {'xx': 'pau', 'pau': 'pau'}


def sentences(lines):
    """The phone names of each sentence of label_dump --text's output."""
    current = None
    for n, line in enumerate(lines, 1):
        fields = line.split()
        if not fields:
            continue
        if fields[0] == 'sentence':
            if current is not None:
                yield current
            current = []
            continue
        if current is None:
            raise ValueError('line %d: a label before any sentence' % n)
        name = SILENCE.get(fields[0], fields[0])
        if name not in FLITE:
            raise ValueError('line %d: flite has no phone %r' % (n, fields[0]))
        current.append(name)
    if current is not None:
        yield current


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: phones.py LABELS.txt OUT.txt')
    try:
        with open(sys.argv[1]) as f:
            out = [' '.join(s) for s in sentences(f)]
    except (OSError, ValueError) as e:
        sys.exit('phones: %s' % e)
    if any(not s for s in out):
        sys.exit('phones: a sentence without labels')
    tmp = sys.argv[2] + '.part'
    with open(tmp, 'w') as f:
        f.write('\n'.join(out) + '\n')
    os.replace(tmp, sys.argv[2])
    print(len(out), 'sentences')


if __name__ == '__main__':
    main()

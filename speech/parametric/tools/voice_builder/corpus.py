#!/usr/bin/python3
"""The US voice's training text: the sentences of 4 to 18 words in the licence texts
Debian ships (base-files), one a line, in file order, each once.

    corpus.py [--licences DIR] OUT.txt
"""
import argparse
import os
import re
import sys

MIN_WORDS, MAX_WORDS = 4, 18
# A sentence ends at . ? or ! before white space; a closing quote or bracket stays with it.
SENTENCE_END = re.compile(r'(?<=[.?!])["\')\]]?\s+')
# Text the recordings and the front-end both read as words: letters, digits, spaces and
# plain punctuation; lines of rules, tables and addresses are left out.
PLAIN = re.compile(r"^[A-Za-z0-9 ,;:'\"()\-.?!]+$")


def sentences_of(text):
    flat = re.sub(r'\s+', ' ', text)
    # A clause after a semicolon is spoken as a sentence of its own.
    pieces = (p for whole in SENTENCE_END.split(flat) for p in re.split(r';\s+', whole))
    for piece in pieces:
        if piece and piece[-1] not in '.?!':
            piece = piece.rstrip(',:') + '.'
        piece = piece[:1].upper() + piece[1:]
        s = piece.strip()
        words = s.split()
        if not (MIN_WORDS <= len(words) <= MAX_WORDS):
            continue
        if not PLAIN.match(s) or not s[0].isupper() or s[-1] not in '.?!':
            continue
        if re.search(r'--|\.\w|\b[A-Z]\.', s):  # dashes, dotted names and initials
            continue
        yield s


def corpus(licences):
    seen, out = set(), []
    for name in sorted(os.listdir(licences)):
        path = os.path.join(licences, name)
        if os.path.islink(path) or not os.path.isfile(path):
            continue  # the short names link to the versioned texts
        with open(path, encoding='utf-8', errors='replace') as f:
            for s in sentences_of(f.read()):
                if s not in seen:
                    seen.add(s)
                    out.append(s)
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--licences', default='/usr/share/common-licenses')
    ap.add_argument('out')
    a = ap.parse_args()
    lines = corpus(a.licences)
    if not lines:
        sys.exit('corpus: no sentences in ' + a.licences)
    tmp = a.out + '.part'
    with open(tmp, 'w', encoding='ascii') as f:
        f.write('\n'.join(lines) + '\n')
    os.replace(tmp, a.out)
    print(len(lines), 'sentences')


if __name__ == '__main__':
    main()

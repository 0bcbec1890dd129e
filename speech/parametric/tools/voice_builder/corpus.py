#!/usr/bin/python3
"""The English voices' training text: the sentences of 4 to 18 words in the licence texts
Debian ships (base-files), one a line, in file order, each once; with --fortunes, then
sentences of the everyday collections of Debian's fortune cookies (the fortunes
package), taken evenly across them up to --count lines in all. Fortunes give what the
licences lack: questions, exclamations, names, numbers and plain conversational words.
A sentence of a --held-out file (a sentence a line, or lines of a category, the text
as written and the words said, split by tabs) is never trained on, whatever its case
and punctuation.

    corpus.py [--licences DIR] [--fortunes DIR --count N] [--held-out FILE]... OUT.txt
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
        if s.endswith('..'):  # an ellipsis ends no sentence: the front end reads on into the next line
            continue
        yield s


LICENCES = '/usr/share/common-licenses'
FORTUNES = '/usr/share/games/fortunes'
# The collections of plain everyday sentences (the others are mostly jargon, art, verse
# of other languages or jokes about groups of people).
FORTUNE_FILES = ('education', 'food', 'fortunes', 'humorists', 'kids', 'literature', 'love', 'miscellaneous',
                 'people', 'pets', 'platitudes', 'riddles', 'science', 'sports', 'wisdom', 'work')


def key(sentence):
    """What two spellings of one sentence share: its words, in lower case."""
    return ' '.join(re.findall(r"[a-z0-9']+", sentence.lower()))


def held_out_keys(paths):
    out = set()
    for path in paths:
        with open(path, encoding='utf-8') as f:
            for line in f:
                if not line.strip() or line.startswith('#'):
                    continue
                columns = line.rstrip('\n').split('\t')
                if len(columns) < 3:
                    out.add(key(line))
                    continue
                # category, the text as written, and the words said (alternatives split by |)
                out.add(key(columns[1]))
                out.add(key(' '.join(w.split('|')[0] for w in columns[2].split())))
    return out


def fortune_sentences(fortunes):
    paths = [os.path.join(fortunes, name) for name in FORTUNE_FILES]
    paths = [p for p in paths if os.path.isfile(p)]
    if not paths:
        raise OSError('no fortune collection in ' + fortunes)
    out = []
    for path in paths:
        with open(path, encoding='utf-8', errors='replace') as f:
            for cookie in re.split(r'\n%\n', f.read()):
                out.extend(sentences_of(cookie))
    return out


def corpus(licences=LICENCES, fortunes=None, count=0, held_out=()):
    banned = held_out_keys(held_out)
    seen, out = set(), []

    def unseen(sentences):
        for s in sentences:
            if s not in seen and key(s) not in banned:
                seen.add(s)
                yield s
    for name in sorted(os.listdir(licences)):
        path = os.path.join(licences, name)
        if os.path.islink(path) or not os.path.isfile(path):
            continue  # the short names link to the versioned texts
        with open(path, encoding='utf-8', errors='replace') as f:
            out.extend(unseen(sentences_of(f.read())))
    if fortunes:
        pool = list(unseen(fortune_sentences(fortunes)))
        want = max(count - len(out), 0) if count else len(pool)
        if want >= len(pool):
            out.extend(pool)
        elif want:
            out.extend(pool[int(i * len(pool) / want)] for i in range(want))
    return out[:count] if count else out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--licences', default=LICENCES)
    ap.add_argument('--fortunes', help='the fortune collections folder')
    ap.add_argument('--count', type=int, default=0, help='lines in all (0: every sentence)')
    ap.add_argument('--held-out', action='append', default=[], help='sentences never trained on')
    ap.add_argument('out')
    a = ap.parse_args()
    try:
        lines = corpus(a.licences, a.fortunes, a.count, a.held_out)
    except OSError as e:
        sys.exit('corpus: %s' % e)
    if not lines:
        sys.exit('corpus: no sentences in ' + a.licences)
    tmp = a.out + '.part'
    with open(tmp, 'w', encoding='ascii') as f:
        f.write('\n'.join(lines) + '\n')
    os.replace(tmp, a.out)
    print(len(lines), 'sentences')


if __name__ == '__main__':
    main()

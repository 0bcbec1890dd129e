#!/usr/bin/env python3
"""Widens the Korean analyser's morpheme list and counts its tag transitions.

  build_korean_lexicon.py MORPHEMES HUNSPELL_DIC TAGGED OUT_LIST OUT_COUNTS

MORPHEMES is the hand-written list (data/morphemes.txt); it is copied first, so its
entries keep their place and their counts. Then come the words of hunspell-ko's
dictionary (ko.dic) whose class its flag sets tell: nouns, pronouns, numerals, units,
adverbs, and the verb and adjective stems of its dictionary forms with the subclass of
their irregular conjugation; then the morphemes of the tagged corpus TAGGED that neither
gave. OUT_COUNTS is a C++ source of the corpus's tag bigram counts (INI before the first
morpheme, FIN after the sentence mark), from which the engine derives its transition
scores.
"""
import sys
import unicodedata
from collections import Counter, OrderedDict

# hunspell-ko's flag sets (the numbers after '/', aliases of its AF lines) by the class
# of the words that carry them; the subclass is the irregular-stem letter of the list.
NOUN_FLAGS = {'10': 'nc', '25': 'nc', '8': 'np', '21': 'np', '9': 'nd', '24': 'nd',
              '12': 'nu', '13': 'nu', '14': 'nu', '16': 'nu', '17': 'nu', '18': 'nu', '29': 'nu',
              '67': 'ad'}
STEM_FLAGS = {'44': ('vb', '0'), '42': ('vb', '0'), '43': ('vb', '0'), '65': ('vb', '0'),
              '52': ('vb', 'l'), '55': ('vb', 'd'), '56': ('vb', 'b'), '60': ('vb', 's'),
              '49': ('vj', '0'), '47': ('vj', '0'), '57': ('vj', 'b'), '53': ('vj', 'l'),
              '62': ('vj', 'h'), '63': ('vj', 'h'), '51': ('vj', 'L')}
# Derivational endings the analyser takes as a morpheme of their own after a noun: a
# dictionary stem made of a known noun and one of them is left to that analysis.
SUFFIXES = {'vb': ('하', '되', '시키', '당하'), 'vj': ('하', '스럽', '롭', '답')}
# A word of one syllable is taken only when the hand-written list has no particle, ending
# or suffix of its spelling, which it would compete with (이, 가, 는, 게, 들), and when it
# does not begin with ㅇ (below). One
# too long would not fit a record.
MAX_SYLLABLES = 8
HUNSPELL_FREQUENCY = 2      # the count of a word known only from the word list
CORPUS_WEIGHT = 20          # the count of a corpus morpheme the list lacks, per sighting
MARKS = {'.': 'se', '?': 'se', '!': 'se', ',': 'sc'}


def hangul(word):
    """Hangul syllables of KS X 1001 only: the analyser's letters come from EUC-KR."""
    try:
        # A syllable outside the 2,350 comes out as an eight-byte jamo sequence.
        two_bytes = len(word.encode('euc_kr')) == 2 * len(word)
    except UnicodeEncodeError:
        return False
    return bool(word) and two_bytes and all('\uac00' <= c <= '\ud7a3' for c in word)


def silent(syllable):
    """The syllable begins with ㅇ, which has no letter: its letters would also match the
    tail of another syllable (영 inside 녕)."""
    return (ord(syllable) - 0xAC00) // 588 == 11


def read_list(path):
    lines = open(path, encoding='utf-8').read().splitlines()
    entries = set()
    for line in lines:
        f = line.split('\t')
        if line and not line.startswith('#') and len(f) == 4:
            entries.add((f[0], f[1]))
    return lines, entries


def hunspell_entries(path, known):
    """(key, tag, subclass) of the word list's classified words, in file order."""
    out = OrderedDict()
    nouns = {k for k, t in known if t == 'nc'}
    spellings = {k for k, t in known if t[0] in 'pex'}
    words = []
    with open(path, encoding='utf-8') as f:
        next(f)
        for line in f:
            word, _, flag = line.rstrip('\n').partition('/')
            words.append((unicodedata.normalize('NFC', word), flag))
    for word, flag in words:
        if NOUN_FLAGS.get(flag) == 'nc':
            nouns.add(word)
    for word, flag in words:
        if flag in NOUN_FLAGS:
            key, tag, sub = word, NOUN_FLAGS[flag], '0'
        elif flag in STEM_FLAGS and word.endswith('다'):
            key, (tag, sub) = word[:-1], STEM_FLAGS[flag]
            if any(key.endswith(s) and key[:-len(s)] in nouns for s in SUFFIXES[tag]):
                continue
        else:
            continue
        if not hangul(key) or len(key) > MAX_SYLLABLES or (len(key) == 1 and (key in spellings or silent(key))):
            continue
        if (key, tag) not in known:
            out.setdefault((key, tag), sub)
    return out


def read_corpus(path):
    """The tagged sentences as lists of (morpheme, tag)."""
    sentences = []
    for number, line in enumerate(open(path, encoding='utf-8'), 1):
        line = line.strip()
        if not line or line.startswith('#'):
            continue
        pieces = []
        for token in line.split():
            for piece in token.split('+'):
                if piece in MARKS:
                    pieces.append((piece, MARKS[piece]))
                    continue
                morpheme, slash, tag = piece.rpartition('/')
                if not slash or not morpheme or not tag:
                    sys.exit(f'{path}:{number}: "{piece}" is not morpheme/tag')
                pieces.append((morpheme, tag))
        sentences.append(pieces)
    return sentences


def main(argv):
    if len(argv) != 6:
        sys.exit(__doc__)
    morphemes, dic, tagged, out_list, out_counts = argv[1:]
    lines, known = read_list(morphemes)
    corpus = read_corpus(tagged)
    words = hunspell_entries(dic, known)
    seen = Counter(m for s in corpus for m in s if m[1] not in ('se', 'sc'))
    bigrams = Counter()
    for s in corpus:
        tags = ['INI'] + [t for _, t in s] + ['FIN']
        bigrams.update(zip(tags, tags[1:]))
    with open(out_list, 'w', encoding='utf-8') as out:
        out.write('\n'.join(lines) + '\n')
        out.write('# From hunspell-ko\'s word list (generated; the counts are a placeholder of one sighting).\n')
        for (key, tag), sub in words.items():
            out.write(f'{key}\t{tag}\t{sub}\t{HUNSPELL_FREQUENCY}\n')
        out.write('# From the tagged corpus, the morphemes neither list gave.\n')
        for (key, tag), n in seen.items():
            if (key, tag) in known or (key, tag) in words or not all(
                    '\uac00' <= c <= '\ud7a3' or '\u3131' <= c <= '\u314e' for c in key):
                continue
            out.write(f'{key}\t{tag}\t0\t{min(CORPUS_WEIGHT * n, 60000)}\n')
    with open(out_counts, 'w', encoding='ascii') as out:
        out.write('// Generated by build_korean_lexicon.py from the tagged Korean corpus; never edit.\n'
                  '#include "speech/frontend_korean.h"\n#include "korean_internal.h"\n\n'
                  'namespace kor {\n\nconst TagBigram kTagBigrams[] = {\n')
        for (left, right), n in sorted(bigrams.items()):
            out.write(f'    {{"{left}", "{right}", {n}}},\n')
        out.write(f'}};\nconst int kTagBigramCount = {len(bigrams)};\n\n}}  // namespace kor\n')
    print(f'{len(words)} words from the word list, {len(corpus)} tagged sentences, '
          f'{sum(bigrams.values())} tag bigrams')


if __name__ == '__main__':
    main(sys.argv)

#!/usr/bin/python3
"""Writes the sources of one language's text-processing database (the TPOBJ_* files that
tpdb_build turns into <xx>_dic.dat) for the speech engine's Spanish, Mexican Spanish,
German, Italian, European and Brazilian Portuguese and Russian, from Debian material:

- words: the language's hunspell dictionary with its affixes expanded (unmunch), the
  words of the voice's own training text first;
- pronunciations: espeak-ng's phonemes of each word (espeak-ng -q -x), mapped onto the
  engine's phone set of the language (the names of the label builder's phone table; the
  database codes are those the bridge's conversion table turns into those phones);
- letter-to-sound trees for the words still missing: each letter's most frequent phone
  over the words whose letters and phones pair one to one;
- syllables: every vowel a nucleus, the onsets the lexicon's words start with;
- numbers: the digit words of python3-num2words, read by the rule set's number reader.

    build_language.py --lang L --phone-tables P --labels P [--words N]
                      [--text FILE] OUT_DIR

L is sp, mx, ge, it, pt, br or ru. OUT_DIR receives the TPOBJ files.
"""
import argparse
import collections
import itertools
import os
import re
import shutil
import subprocess
import sys

import num2words

# language: (conversion table, label phone table, espeak-ng voice, hunspell, num2words)
LANGS = {
    'sp': ('kSpanish', 'SP', 'es', 'es_ES', 'es'),
    'mx': ('kSpanish', 'SP', 'es-419', 'es_MX', 'es'),
    'ge': ('kGerman', 'DE', 'de', 'de_DE', 'de'),
    'it': ('kItalian', 'IT', 'it', 'it_IT', 'it'),
    'pt': ('kPortuguese', 'PT', 'pt', 'pt_PT', 'pt'),
    'br': ('kPortuguese', 'PT', 'pt-br', 'pt_BR', 'pt_BR'),
    'ru': ('kRussian', 'RU', 'ru', 'ru_RU', 'ru'),
}

# espeak-ng's phoneme names to the engine's, per phone set; a name mapped to a list
# becomes several phones, to None is dropped (espeak-ng's marks and glottal stops).
COMMON = {'_': None, '_|': None, '_:': None, '_!': None, '?': None, '#': None, '-': None}
SPANISH = {'a': 'aa', 'e': 'eh', 'E': 'eh', 'i': 'ih', 'I': 'ih', 'o': 'ao', 'O': 'ao', 'u': 'uh',
           'U': 'uh', 'b': 'b', 'B': 'b', 'd': 'd', 'D': 'd', 'f': 'f', 'g': 'g', 'Q': 'g', 'G': 'g',
           'k': 'k', 'l': 'l', 'L': 'll', 'm': 'm', 'n': 'n', 'N': 'ng', 'n^': 'ny', 'J': 'ny',
           'p': 'p', 'r': 'r', 'R': 'rr', 'rr': 'rr', 's': 's', 'z': 's', 't': 't', 'T': 'th',
           'x': 'xz', 'h': 'xz', 'j': 'y', 'w': 'w', 'tS': 'ch', 'jj': 'y', 'dZ': 'jh', 'Z': 'y',
           'S': 'sh', 'v': 'b', 'y': 'ih', 'W': 'eh', '@': 'eh', 'V': 'aa', 'Y': 'ih'}
GERMAN = {'a': 'aa', 'a:': 'aa:', 'A': 'aa', 'A:': 'aa:', 'E': 'eh', 'E:': 'ae:', 'e': 'eh:', 'e:': 'eh:',
          'I': 'ih', 'i': 'iy', 'i:': 'iy', 'O': 'ao', 'o': 'ao:', 'o:': 'ao:', 'U': 'uh', 'u': 'uw',
          'u:': 'uw', 'Y': 'ue', 'y': 'ue', 'y:': 'ue', 'W': 'oe', '2': 'oe', '2:': 'oe', '@': 'ah',
          '3': 'er', '6': 'er', '&': 'ae', 'aI': 'ay', 'aU': 'aw', 'OY': 'oy', 'b': 'b', 'd': 'd',
          'f': 'f', 'g': 'g', 'h': 'hh', 'j': 'y', 'k': 'k', 'l': 'l', 'm': 'm', 'n': 'n', 'N': 'ng',
          'p': 'p', 'r': 'r', 'R': 'r', 's': 's', 'z': 'z', 'S': 'sh', 'Z': 'zh', 't': 't', 'v': 'v',
          'w': 'w', 'x': 'xz', 'C': 'xh', 'ts': 'ts', 'pf': 'pf', 'tS': ['t', 'sh'], 'dZ': ['d', 'zh'],
          'V': 'ah', 'T': 's', 'D': 'z'}
ITALIAN = {'a': 'aa', 'e': 'eh', 'E': 'ae', 'i': 'ih', 'I': 'ih', 'o': 'ao', 'O': 'ao', 'u': 'uh',
           'U': 'uh', 'j': 'y', 'w': 'uh', 'b': 'b', 'd': 'd', 'f': 'f', 'g': 'g', 'k': 'k', 'l': 'l',
           'L': 'gl', 'm': 'm', 'n': 'n', 'N': 'ng', 'n^': 'gn', 'J': 'gn', 'p': 'p', 'r': 'r',
           'R': 'r', 's': 's', 'z': 'sz', 'S': 'sh', 't': 't', 'tS': 'ch', 'dZ': 'jh', 'ts': 'tz',
           'dz': 'dz', 'v': 'v', 'Z': 'sh', '@': 'eh', 'y': 'ih', 'h': None}
ITALIAN_DOUBLE = {'b': 'bb', 'tS': 'chh', 'd': 'dd', 'dZ': 'jhh', 'f': 'ff', 'l': 'll', 'm': 'mm',
                  'n': 'nn', 'p': 'pp', 's': 'ss', 'r': 'rr', 't': 'tt', 'v': 'vv'}
PORTUGUESE = {'a': 'a', 'a#': 'ah', '&': 'ah', '@': 'ah', 'e': 'e', 'E': 'ee', 'e#': 'ah', 'i': 'i',
              'I': 'i', 'o': 'o', 'O': 'oo', 'u': 'u', 'U': 'u', 'y': 'i', 'w': 'w', 'j': 'i',
              'b': 'b', 'd': 'd', 'f': 'f', 'g': 'g', 'k': 'k', 'l': 'l', 'L': 'lh', 'l^': 'lh',
              'm': 'm', 'n': 'n', 'N': 'ng', 'J': 'ny', 'n^': 'ny', 'p': 'p', 'r': 'r', 'R': 'rr',
              'x': 'rr', 'h': 'rr', 'r-': 'r', 's': 's', 'z': 'z', 'S': 'sh', 'Z': 'j', 't': 't',
              'v': 'v', 'tS': ['t', 'sh'], 'dZ': ['d', 'j'], '&~': 'an', 'a~': 'an', 'e~': 'en',
              'E~': 'en', 'i~': 'in', 'o~': 'on', 'O~': 'on', 'u~': 'un', 'U~': 'un', '&U~': ['an', 'u'],
              'j~': 'in', 'w~': 'un', 'V': 'ah'}
RUSSIAN = {'a': 'a', 'A': 'a', 'V': 'ah', '@': 'ah', '8': 'ah', 'e': 'ae', 'E': 'ae', 'i': 'i',
           'I': 'i', 'I#': 'iy', 'y': 'iy', 'o': 'o', 'O': 'o', 'u': 'u', 'U': 'u', 'j': 'j',
           'b': 'b', 'd': 'd', 'f': 'f', 'g': 'g', 'k': 'k', 'l': 'l', 'm': 'm', 'n': 'n', 'p': 'p',
           'r': 'r', 's': 's', 't': 't', 'v': 'v', 'x': 'xz', 'z': 'z', 'Z': 'zh', 'S': 'sh',
           'S;': 'shj', 'Z;': 'zhj', 'tS': 'ch', 'tS;': 'ch', 'ts': 'ts', 'C': 'xj', 'x;': 'xj',
           'b;': 'bj', 'v;': 'vj', 'g;': 'gj', 'd;': 'dj', 'z;': 'zj', 'k;': 'kj', 'l;': 'lj',
           'm;': 'mj', 'n;': 'nj', 'p;': 'pj', 'r;': 'rj', 's;': 'sj', 't;': 'tj', 'f;': 'fj',
           'w': 'v', 'h': 'xz', 'L': 'l', 'R': 'r'}
MAPS = {'SP': SPANISH, 'DE': GERMAN, 'IT': ITALIAN, 'PT': PORTUGUESE, 'RU': RUSSIAN}
STRESS = {"'": 1, ',': 1}
MAX_WORD = 40   # letters of a lexicon word


def parse_tables(phone_tables, labels, table, phones):
    """The engine's phone names of the language and, for each, the first database code
    the conversion table turns into it."""
    src = open(phone_tables).read()
    m = re.search(r'constexpr Range %s\[\] = \{(.*?)\};' % table, src, re.S)
    ranges = [tuple(map(int, r)) for r in re.findall(r'\{(\d+), (\d+), (\d+)\}', m.group(1))]
    lab = open(labels).read()
    m = re.search(r'HTS_PhoneTable_%s\[\d+\]\[\d+\] = \{(.*?)\};' % phones, lab)
    names = re.findall(r'"([^"]*)"', m.group(1))
    code_of = {}
    # German codes 13, 212, 214 and 215 stand for two phones; codes past 219 are dropped.
    skip = {13, 212, 214, 215} if table == 'kGerman' else set()
    for first, last, to in ranges:
        for c in range(first, last + 1):
            idx = to + c - first
            if c not in skip and c < 220 and 0 < idx < len(names):
                code_of.setdefault(names[idx], c)
    return names, code_of


def vowel_set(lang, names):
    vowels = {'SP': 'aa eh ih ao uh', 'DE': 'aa aa: eh eh: ih iy ao ao: uh uw ah ae ae: aw ay er oy oe ue aan',
              'IT': 'aa ao eh ae ih uh', 'PT': 'a aa ah e ee i o oo u an en on in un',
              'RU': 'a ae i o u ah aj iy ie iye ij'}[lang]
    return {v for v in vowels.split() if v in names}


def tokenize(pron, table):
    """espeak-ng's phoneme string as (phone, stressed) pairs, longest names first."""
    keys = sorted(set(table) | set(COMMON), key=len, reverse=True)
    out, i, stress, unknown = [], 0, 0, 0
    while i < len(pron):
        ch = pron[i]
        if ch in STRESS:
            stress, i = 1, i + 1
            continue
        if ch in ' ;:%=*2^"':
            i += 1
            continue
        for k in keys:
            if pron.startswith(k, i):
                # a length mark after a phone the table has no long form of is skipped
                out.append((k, stress))
                stress = 0
                i += len(k)
                break
        else:
            unknown += 1
            i += 1
    return out, unknown


def pronounce(tokens, table, vowels, double=None):
    phones = []
    prev = None
    for k, stress in tokens:
        v = COMMON.get(k, table.get(k)) if k in COMMON else table.get(k)
        if v is None:
            prev = None
            continue
        if double and k == prev and k in double and phones:
            phones[-1] = double[k]
            prev = None
            continue
        for p in v if isinstance(v, list) else [v]:
            phones.append(p + ('1' if stress else '0') if p in vowels else p)
            stress = 0
        prev = k
    return phones


def espeak(voice, words):
    out = subprocess.run(['espeak-ng', '-q', '-x', '-v', voice], input=''.join(w + '.\n' for w in words),
                         check=True, capture_output=True, text=True).stdout.splitlines()
    out = [l.strip() for l in out if l.strip()]
    if len(out) != len(words):
        return [subprocess.run(['espeak-ng', '-q', '-x', '-v', voice, w + '.'], check=True, capture_output=True,
                               text=True).stdout.strip().replace('\n', ' ') for w in words]
    return out


def hunspell_words(name, limit):
    dic, aff = '/usr/share/hunspell/%s.dic' % name, '/usr/share/hunspell/%s.aff' % name
    raw = subprocess.run(['unmunch', dic, aff], check=True, capture_output=True).stdout
    words, seen = [], set()
    for line in raw.decode('utf-8', 'replace').splitlines():
        w = line.strip().split('/')[0].lower()
        if w and w not in seen and w.isalpha() and len(w) <= MAX_WORD:
            seen.add(w)
            words.append(w)
    # shorter words first: the common words of a language are short
    words.sort(key=lambda w: (len(w), w))
    return words[:limit] if limit else words


def text_words(path):
    words, seen = [], set()
    for line in open(path):
        for w in re.findall(r'\w+', line.lower()):
            if w.isalpha() and w not in seen and len(w) <= MAX_WORD:
                seen.add(w)
                words.append(w)
    return words


def letter_rules(lexicon, vowels):
    counts = collections.defaultdict(collections.Counter)
    for w, phones in lexicon:
        if len(w) == len(phones):
            for ch, p in zip(w, phones):
                counts[ch][p.rstrip('01')] += 1
    rules = {}
    for ch, c in counts.items():
        p = c.most_common(1)[0][0]
        rules[ch] = p + '0' if p in vowels else p
    return rules


def _head(whole, tail):
    """The words of `whole` before its end `tail` (ciento uno: ciento), or None."""
    return whole[:-len(tail)].strip(' ,') if whole.endswith(tail) and len(whole) > len(tail) else None


# the numbers whose words the statistics count (those a speaker says in one word or a few)
ROUND_NUMBERS = [str(k) for k in list(range(100)) + list(range(100, 1001, 100))]


def number_words(lang):
    """The number reader's words: num2words's numbers below a thousand, each whole (the
    reader's hundred and its remainder said apart lose a language's join: duzentos e quatro,
    ciento uno), and the forms a hundred and a thousand take before more (zweitausend,
    duemila: tausend, mila after a count)."""
    keys = list(range(0, 1001))
    d = {str(k): num2words.num2words(k, lang=lang) for k in keys}
    hundred, join = _head(num2words.num2words(101, lang=lang), d['1']) or d['100'], ''
    if hundred.endswith(' e'):
        hundred, join = hundred[:-2], 'e'
    twice = num2words.num2words(2000, lang=lang)
    thousands = _head(twice[::-1], d['2'][::-1])
    d.update({'hundred': hundred, 'hundred_join': join, 'thousand': d['1000'],
              'thousand_plural': thousands[::-1] if thousands else twice.split()[-1], 'tens_join': ''})
    return d


# Decimals, percentages and currency signs, which the number rule alone left unsaid (5,50,
# 3,5 %, $5.50, a € of its own) or said in part (50%: the sign dropped). The number is read as
# num2words reads it: the integer, the decimal mark's word and then each digit, a zero at the
# end not said (5,25: cinco coma dos cinco; 5,50: cinco coma cinco; 5,00: cinco); a percentage ends with the language's word for it, which Russian declines
# by the number (1 процент, 2 процента, 5 процентов, 3,5 процента); a currency sign, before or
# after the number, is said after it by the currency's name.
# language: decimal mark, its word, percent words (one, two to four, other, decimal), and the
# names of $, £ and €
DECIMALS = {
    'sp': (',', 'coma', ('por ciento',) * 4, ('dólares', 'libras', 'euros')),
    'mx': ('.', 'punto', ('por ciento',) * 4, ('dólares', 'libras', 'euros')),
    'ge': (',', 'komma', ('prozent',) * 4, ('dollar', 'pfund', 'euro')),
    'it': (',', 'virgola', ('per cento',) * 4, ('dollari', 'sterline', 'euro')),
    'pt': (',', 'vírgula', ('por cento',) * 4, ('dólares', 'libras', 'euros')),
    'br': (',', 'vírgula', ('por cento',) * 4, ('dólares', 'libras', 'euros')),
    'ru': (',', 'запятая', ('процент', 'процента', 'процентов', 'процента'), ('долларов', 'фунтов', 'евро')),
}
SIGNS = ('$', '£', '€')


def decimal_rules(lang, nums):
    """Rules put before the number rule: decimals, percentages, currency signs."""
    mark, word, percent, currencies = DECIMALS[lang]
    m = re.escape(mark)
    each = {}
    for k in map(''.join, (k for n in (1, 2, 3) for k in itertools.product('0123456789', repeat=n))):
        each[k] = ' '.join([word] + [nums[c] for c in k.rstrip('0')]) if k.rstrip('0') else ' '
    out = _lookup_xml('decimal_said', each)
    tail = '[^\\p{L}\\p{N}]*$'   # punctuation after the number, which the normal form drops
    # Russian declines the percent by the number's last digits; the other languages do not
    forms = (('one', '(?<!1)1'), ('few', '(?<!1)[234]'), ('many', '')) if len(set(percent)) > 1 else (('many', ''),)
    regex = {'dec_int': '^([0-9]+)%s[0-9]{1,3}$' % m, 'dec_frac': '^[0-9]+%s([0-9]{1,3})$' % m,
             'pct_dec_int': '^([0-9]+)%s[0-9]{1,3}%%%s' % (m, tail), 'pct_dec_frac': '^[0-9]+%s([0-9]{1,3})%%%s' % (m, tail)}
    for name, ending in forms:
        regex['pct_%s' % name] = '^([0-9]*%s)%%%s' % (ending if ending else '[0-9]', tail)
    for sign in SIGNS:
        s = re.escape(sign)
        regex['sign_%d' % SIGNS.index(sign)] = '^%s%s' % (s, tail)
        # glued to the number, before or after: $5, 5€, $5.50 (cents: 1.000€ is a thousand)
        regex['sign_int_%d' % SIGNS.index(sign)] = '^%s?([0-9]+)%s?%s' % (s, s, tail)
        regex['sign_dec_int_%d' % SIGNS.index(sign)] = '^%s?([0-9]+)[.,][0-9]{1,2}%s?%s' % (s, s, tail)
        regex['sign_dec_frac_%d' % SIGNS.index(sign)] = '^%s?[0-9]+[.,]([0-9]{1,2})%s?%s' % (s, s, tail)
        regex['sign_has_%d' % SIGNS.index(sign)] = '^%s|%s%s' % (s, s, tail)
        regex['sign_thousands_%d' % SIGNS.index(sign)] = '^%s?([0-9]{1,3}\\.[0-9]{3})%s?%s' % (s, s, tail)
    out += ''.join("<regex name='%s'><![CDATA[%s]]></regex>\n" % kv for kv in regex.items())

    def rule(name, match, replace):
        return ("<rule name='%s' type='numbers'><match>%s</match>\n  <replace>%s</replace></rule>\n"
                % (name, ''.join("<com name='R:%s' in='%s'/>" % c for c in match), replace))
    number = "<com name='H:number' in='c%02d' out='n+00:00X'/>"
    said = "<com val='%s' out='n+00'/>"
    fraction = "<com name='L:decimal_said' in='c%02d' out='n+00:00X'/>"
    for k, sign in enumerate(SIGNS):
        has = ('sign_has_%d' % k, 'T+00')
        if mark == ',':   # 1.000€, read by the number reader as the thousands point below
            out += rule('money_thousands_%d' % k, [has, ('sign_thousands_%d' % k, 'T+00')],
                        number % 1 + said % currencies[k])
        out += rule('money_dec_%d' % k, [has, ('sign_dec_int_%d' % k, 'T+00'), ('sign_dec_frac_%d' % k, 'T+00')],
                    number % 1 + fraction % 2 + said % currencies[k])
        out += rule('money_%d' % k, [has, ('sign_int_%d' % k, 'T+00')], number % 1 + said % currencies[k])
        out += rule('sign_%d' % k, [('sign_%d' % k, 'T+00')], said % currencies[k])
    out += rule('percent_dec', [('pct_dec_int', 'T+00'), ('pct_dec_frac', 'T+00')],
                number % 0 + fraction % 1 + said % percent[3])
    for name, _ in forms:
        out += rule('percent_%s' % name, [('pct_%s' % name, 'T+00')],
                    number % 0 + said % percent[('one', 'few', 'many').index(name)])
    out += rule('decimal', [('dec_int', 'n+00'), ('dec_frac', 'n+00')], number % 0 + fraction % 1)
    # thousands with a point (1.000, 12.345), which the number reader skips; not millions,
    # which it has no words for
    if mark == ',':
        out += "<regex name='thousands'><![CDATA[^[0-9]{1,3}\\.[0-9]{3}$]]></regex>\n"
        out += rule('thousands', [('thousands', 'n+00')], number % 0)
    else:
        # the Mexican comma, which the reader does not take: the thousands said whole (dos
        # mil), then the rest (1,000 mil; 12,005 doce mil cinco)
        heads = {str(h): num2words.num2words(h * 1000, lang=LANGS[lang][4]) for h in range(1, 1000)}
        out += _lookup_xml('thousands_head', heads)
        out += ("<regex name='thousands_head'><![CDATA[^([1-9][0-9]{0,2}),[0-9]{3}$]]></regex>\n"
                "<regex name='thousands_rest'><![CDATA[^[1-9][0-9]{0,2},0*([1-9][0-9]*)$]]></regex>\n"
                "<regex name='thousands_round'><![CDATA[^([1-9][0-9]{0,2}),000$]]></regex>\n")
        head = "<com name='L:thousands_head' in='c00' out='n+00:00X'/>"
        out += rule('thousands_round', [('thousands_round', 'n+00')], head)
        out += rule('thousands', [('thousands_head', 'n+00'), ('thousands_rest', 'n+00')], head + number % 1)
    return out


def _lookup_xml(name, table):
    return "<lookup name='%s'><![CDATA[{%s}]]></lookup>\n" % (name, ', '.join("'%s': '%s'" % kv for kv in table.items()))


def write(out_dir, name, text):
    with open(os.path.join(out_dir, name), 'w', encoding='utf-8') as f:
        f.write(text)


def arguments(langs, words_help):
    """The options every language builder takes."""
    ap = argparse.ArgumentParser()
    ap.add_argument('--lang', required=True, choices=sorted(langs))
    ap.add_argument('--phone-tables', required=True)
    ap.add_argument('--labels', required=True)
    ap.add_argument('--words', type=int, default=0, help=words_help)
    ap.add_argument('--text', help='a text whose words the lexicon holds first')
    ap.add_argument('out')
    return ap


def main():
    a = arguments(LANGS, 'hunspell words beyond the text (0: all)').parse_args()
    table_name, phone_set, voice, hun, n2w = LANGS[a.lang]
    names, code_of = parse_tables(a.phone_tables, a.labels, table_name, phone_set)
    table = MAPS[phone_set]
    vowels = vowel_set(phone_set, names)
    missing = {v for v in table.values() if v is not None for v in (v if isinstance(v, list) else [v])} - set(code_of)
    if missing:
        sys.exit('build_language: phones without a code: ' + ' '.join(sorted(missing)))
    words = text_words(a.text) if a.text else []
    nums = number_words(n2w)
    for v in nums.values():
        words += [w for w in re.findall(r'\w+', v.lower()) if w not in words]
    # the words only the numbers past 99 bring (doscientos cuatro is two words, duecentoquattro
    # one) are read but left out of the letter and syllable statistics, which the words of the
    # text and the dictionary make: other words keep their readings
    said_apart = {w for k in ROUND_NUMBERS for w in re.findall(r'\w+', nums[k].lower())}
    seen = set(words)
    hunspell = hunspell_words(hun, a.words)
    words += [w for w in hunspell if w not in seen]
    number_only = seen - set(text_words(a.text) if a.text else []) - set(hunspell) - said_apart
    prons = espeak(voice, words)
    lexicon, unknown = [], 0
    for w, p in zip(words, prons):
        tokens, u = tokenize(p, table)
        unknown += u
        phones = pronounce(tokens, table, vowels, ITALIAN_DOUBLE if phone_set == 'IT' else None)
        if phones and any(x.rstrip('01') in vowels for x in phones):
            lexicon.append((w, phones))
    os.makedirs(a.out, exist_ok=True)
    here = os.path.dirname(os.path.abspath(__file__))
    template = os.path.join(here, '..', 'bridge', 'data', 'sp')
    for name in ('TPOBJ_CONFIG.DEFAULT.xml', 'TPOBJ_PBREAK.DEFAULT.txt', 'TPOBJ_POSSETS.DEFAULT.map',
                 'TPOBJ_QZPOSMAP.DEFAULT.map', 'TPOBJ_LEXMGR.DEFAULT.txt'):
        shutil.copy(os.path.join(template, name), os.path.join(a.out, name))
    write(a.out, 'TPOBJ_POSTAGS.DEFAULT.txt', 'DEFAULT NC\n#\n#\n')
    write(a.out, 'TPOBJ_LEXHASH.MAIN.txt', 'Lexicon from hunspell %s, pronunciations from espeak-ng %s\n' % (hun, voice) +
          ''.join('%s %s entry_full pos_NC\n' % (w, '_'.join(p)) for w, p in lexicon))
    write(a.out, 'TPOBJ_QZPHONEMAP.DEFAULT.map', '# engine phone names to the database codes of the bridge\n' +
          ''.join('%s %d\n' % (n, code_of[n]) for n in names[1:] if n in code_of))
    onsets = collections.Counter()
    counted = [(w, p) for w, p in lexicon if w in said_apart or w not in number_only]
    for _, phones in counted:
        run = []
        for p in phones:
            if p.rstrip('01') in vowels:
                break
            run.append(p)
        if 1 < len(run) <= 3:
            onsets['_'.join(run)] += 1
    consonants = [n for n in names[1:] if n in code_of and n not in vowels]
    write(a.out, 'TPOBJ_SYLMAX.DEFAULT.txt', '# nuclei, then onsets (the words\' own first clusters)\n' +
          ''.join('N_%s%d\n' % (v, s) for v in sorted(vowels) for s in (0, 1)) +
          ''.join(c + '\n' for c in consonants) + ''.join(o + '\n' for o, n in sorted(onsets.items()) if n >= 3))
    rules = letter_rules(counted, vowels)
    letters = sorted(rules)
    write(a.out, 'TPOBJ_CCART.DEFAULT.txt', '# one leaf per letter: its most frequent phone in the lexicon\n'
          'Number_Trees: %d\n' % len(letters) + ''.join('Letter: %s T: 1 N: 0\nT %s\n' % (ch, rules[ch]) for ch in letters))
    upper = sorted({ch for w, _ in lexicon for ch in w if ch.upper() != ch and len(ch.upper()) == 1})
    rules_xml = open(os.path.join(template, 'TPOBJ_NRULES.DEFAULT.xml')).read()
    down = '{' + ', '.join("'%s': '%s'" % (ch.upper(), ch) for ch in upper) + '}'
    rules_xml = re.sub(r"(<lookup name='downcase'><!\[CDATA\[).*?(\]\]>)", lambda m: m.group(1) + down + m.group(2),
                       rules_xml, flags=re.S)
    digits = '{' + ', '.join("'%s': '%s'" % (k, v.replace("'", ' ')) for k, v in nums.items()) + '}'
    rules_xml = re.sub(r"(<lookup name='digitlkp'><!\[CDATA\[).*?(\]\]>)", lambda m: m.group(1) + digits + m.group(2),
                       rules_xml, flags=re.S)
    rules_xml = re.sub(r'<!--.*?-->\n', '<!-- Letters, punctuation, case, quotes and numbers read in words. -->\n',
                       rules_xml, flags=re.S)
    if "<rule name='number'" not in rules_xml:
        sys.exit('build_language: the template rules have no number rule to put the decimal rules before')
    rules_xml = rules_xml.replace("<rule name='number'", decimal_rules(a.lang, nums) + "<rule name='number'", 1)
    write(a.out, 'TPOBJ_NRULES.DEFAULT.xml', rules_xml)
    print('build_language: %s: %d words, %d unmapped espeak-ng phone letters' % (a.lang, len(lexicon), unknown))


if __name__ == '__main__':
    main()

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


# Plain faults of python3-num2words's words mended (the count before mil or millones takes
# its short form, veintiún mil; Italian twenty-one elides its vowel, ventuno, as trentuno,
# and a compound ending in three is accented, duecentotré, as num2words writes it only at times;
# Russian writes the ordinal of a round thousand as one word)
MENDS = {
    'es': ((r'\buno (mil|millones|millón)\b', r'un \1'), (r'iuno (mil|millones)\b', r'iún \1'),
           (r'\bdécimo(primero|segundo)\b', r'decimo\1')),
    'it': ((r'ventiuno', 'ventuno'), (r'(\w)tre\b', r'\1tré')),
    'ru': ((r'\b(двух|трех|четырех) тысячн', r'\1тысячн'),),
}


def say(k, lang, to='cardinal'):
    """num2words's words of k, lower case, its faults mended."""
    text = num2words.num2words(k, lang=lang, to=to).lower().replace(',', '')
    for a, b in MENDS.get(lang[:2], ()):
        text = re.sub(a, b, text)
    return text


def number_words(lang):
    """The number reader's words: num2words's numbers below a thousand, each whole (the
    reader's hundred and its remainder said apart lose a language's join: duzentos e quatro,
    ciento uno), the forms a hundred and a thousand take before more (zweitausend, duemila:
    tausend, mila after a count), and every round count of thousands and millions whole, the
    count agreeing with its scale (veintiún mil, две тысячи, due milioni)."""
    keys = list(range(0, 1001))
    d = {str(k): say(k, lang) for k in keys}
    hundred, join = _head(say(101, lang), d['1']) or d['100'], ''
    if hundred.endswith(' e'):
        hundred, join = hundred[:-2], 'e'
    twice = say(2000, lang)
    thousands = _head(twice[::-1], d['2'][::-1])
    d.update({'hundred': hundred, 'hundred_join': join, 'thousand': d['1000'],
              'thousand_plural': thousands[::-1] if thousands else twice.split()[-1], 'tens_join': ''})
    for scale, name in ((10 ** 6, 'million'), (10 ** 9, 'billion')):
        d[name] = say(scale, lang).split()[-1]
        d[name + '_plural'] = say(2 * scale, lang).split()[-1]
    for h in range(1, 1000):
        d[str(h * 1000)] = say(h * 1000, lang)
        d[str(h * 10 ** 6)] = say(h * 10 ** 6, lang)
    if lang == 'it':
        # the Portuguese order serves Italian too: a scale's round word whole (duemila, due
        # milioni), un milione and mille without a count, and e after the millions (un
        # milione e duecentomila), as num2words joins them
        d.update({'thousand_plural': '', 'million': 'un milione', 'million_plural': '', 'million_join': 'e',
                  'billion': 'un miliardo', 'billion_plural': ''})
    if lang[:2] == 'pt':
        # the Portuguese reader joins the last group with e (dois mil e vinte e seis) and
        # takes a count's round word whole when the scale has no plural of its own
        # (dois mil: the thousands' plural empty; um milhão keeps its count and plural)
        d.update({'tens_join': 'e', 'thousand_plural': ''})
    return d


# Decimals, percentages and currency signs, which the number rule alone left unsaid (5,50,
# 3,5 %, $5.50, a € of its own) or said in part (50%: the sign dropped). The number is read as
# num2words reads it: the integer, the decimal mark's word and then each digit, a zero at the
# end not said (5,25: cinco coma dos cinco; 5,50: cinco coma cinco; 5,00: cinco); a percentage ends with the language's word for it, which Russian declines
# by the number (1 процент, 2 процента, 5 процентов, 3,5 процента); an amount with a currency
# sign is read by the money rules (CURRENCY).
# language: decimal mark, its word, percent words (one, two to four, other, decimal)
DECIMALS = {
    'sp': (',', 'coma', ('por ciento',) * 4),
    'mx': ('.', 'punto', ('por ciento',) * 4),
    'ge': (',', 'komma', ('prozent',) * 4),
    'it': (',', 'virgola', ('per cento',) * 4),
    'pt': (',', 'vírgula', ('por cento',) * 4),
    'br': (',', 'vírgula', ('por cento',) * 4),
    'ru': (',', 'запятая', ('процент', 'процента', 'процентов', 'процента')),
}
SIGNS = ('$', '£', '€')


def decimal_rules(lang, nums):
    """Rules put before the number rule: decimals, percentages, currency signs."""
    mark, word, percent = DECIMALS[lang]
    m = re.escape(mark)
    each = {}
    for k in map(''.join, (k for n in (1, 2, 3) for k in itertools.product('0123456789', repeat=n))):
        each[k] = ' '.join([word] + [nums[c] for c in k.rstrip('0')]) if k.rstrip('0') else ' '
    out = _lookup_xml('decimal_said', each)
    tail = '[^\\p{L}\\p{N}]*$'   # punctuation after the number, which the normal form drops
    # Russian declines the percent by the number's last digits; the other languages do not
    forms = (('one', '(?<!1)1'), ('few', '(?<!1)[234]'), ('many', '')) if len(set(percent)) > 1 else (('many', ''),)
    # the integer plain or in groups of three (12.345,05; Mexican 12,345.05)
    g = re.escape(group_mark(lang))
    amount = '(?:[0-9]{1,3}(?:%s[0-9]{3})+|[0-9]+)' % g
    regex = {'dec_int': '^(%s)%s[0-9]{1,3}$' % (amount, m), 'dec_frac': '^%s%s([0-9]{1,3})$' % (amount, m),
             'pct_dec_int': '^(%s)%s[0-9]{1,3}%%%s' % (amount, m, tail),
             'pct_dec_frac': '^%s%s([0-9]{1,3})%%%s' % (amount, m, tail)}
    for name, ending in forms:
        regex['pct_%s' % name] = '^([0-9]*%s)%%%s' % (ending if ending else '[0-9]', tail)
    signs = signs_of(lang)
    for k, sign in enumerate(signs):
        s = re.escape(sign)
        regex['sign_%d' % k] = '^%s%s' % (s, tail)
        regex['sign_has_%d' % k] = '^%s|%s%s' % (s, s, tail)
        # glued to the number, before or after, or the number alone with the sign its own
        # token after it: $5, 5€, 5 €, €1.234,56 (a cent part of one or two digits: 1.000€ is a thousand)
        regex['money_int_%d' % k] = '^%s?(%s)(?:[.,][0-9]{1,2})?%s?%s' % (s, amount, s, tail)
        regex['money_last_%d' % k] = '^%s?(?:[0-9]+%s)*[0-9]*?([0-9]{1,2})(?:[.,][0-9]{1,2})?%s?%s' % (s, g, s, tail)
        # a cent part of zeros is no cents (5,00 €: cinco euros)
        regex['money_cents_%d' % k] = '^%s?%s[.,]([0-9]?[1-9]|[1-9]0)%s?%s' % (s, amount, s, tail)
        regex['money_millions_%d' % k] = '^%s?[1-9][0-9]{0,2}(?:%s?000){2}%s?%s' % (s, g, s, tail)
    out += ''.join("<regex name='%s'><![CDATA[%s]]></regex>\n" % kv for kv in regex.items())

    rule = _rule
    number = "<com name='H:number' in='c%02d' out='n+00:00X'/>"
    said = "<com val='%s' out='n+00'/>"
    fraction = "<com name='L:decimal_said' in='c%02d' out='n+00:00X'/>"
    out += money_rules(lang, signs, rule, number)
    out += rule('percent_dec', [('pct_dec_int', 'T+00'), ('pct_dec_frac', 'T+00')],
                number % 0 + fraction % 1 + said % percent[3])
    for name, _ in forms:
        out += rule('percent_%s' % name, [('pct_%s' % name, 'T+00')],
                    number % 0 + said % percent[('one', 'few', 'many').index(name)])
    out += rule('decimal', [('dec_int', 'n+00'), ('dec_frac', 'n+00')], number % 0 + fraction % 1)
    # grouped thousands (1.000, 12.345, 1.000.000; Mexican 1,000), which the number reader
    # reads with the group mark skipped
    out += millions_rules(lang, rule, number)
    out += "<regex name='thousands'><![CDATA[^[0-9]{1,3}(?:%s[0-9]{3})+$]]></regex>\n" % re.escape(group_mark(lang))
    out += rule('thousands', [('thousands', 'n+00')], number % 0)
    return out


# Money said as a speaker says it, as num2words's currency reading: the amount, the
# currency's word agreeing with it, then the cents and theirs (5,50 €: cinco euros con
# cincuenta céntimos; 1 €: un euro; Russian 2 рубля, 5 рублей, 21 копейка). Per sign: the
# gender of the currency word, its forms for one, two to four and more (only Russian tells
# the second from the third), the gender and forms of the cent word; then the word between
# amount and cents.
CURRENCY = {
    'sp': ({'$': ('m', 'dólar', 'dólares', 'dólares', 'm', 'centavo', 'centavos', 'centavos'),
            '£': ('f', 'libra', 'libras', 'libras', 'm', 'penique', 'peniques', 'peniques'),
            '€': ('m', 'euro', 'euros', 'euros', 'm', 'céntimo', 'céntimos', 'céntimos')}, 'con'),
    'ge': ({'$': ('m', 'dollar', 'dollar', 'dollar', 'm', 'cent', 'cent', 'cent'),
            '£': ('m', 'pfund', 'pfund', 'pfund', 'm', 'penny', 'pence', 'pence'),
            '€': ('m', 'euro', 'euro', 'euro', 'm', 'cent', 'cent', 'cent')}, 'und'),
    'it': ({'$': ('m', 'dollaro', 'dollari', 'dollari', 'm', 'centesimo', 'centesimi', 'centesimi'),
            '£': ('f', 'sterlina', 'sterline', 'sterline', 'm', 'penny', 'pence', 'pence'),
            '€': ('m', 'euro', 'euro', 'euro', 'm', 'centesimo', 'centesimi', 'centesimi')}, 'e'),
    'pt': ({'$': ('m', 'dólar', 'dólares', 'dólares', 'm', 'cêntimo', 'cêntimos', 'cêntimos'),
            '£': ('f', 'libra', 'libras', 'libras', 'm', 'péni', 'pence', 'pence'),
            '€': ('m', 'euro', 'euros', 'euros', 'm', 'cêntimo', 'cêntimos', 'cêntimos')}, 'e'),
    'ru': ({'$': ('m', 'доллар', 'доллара', 'долларов', 'm', 'цент', 'цента', 'центов'),
            '£': ('m', 'фунт', 'фунта', 'фунтов', 'm', 'пенс', 'пенса', 'пенсов'),
            '€': ('m', 'евро', 'евро', 'евро', 'm', 'цент', 'цента', 'центов'),
            '₽': ('m', 'рубль', 'рубля', 'рублей', 'f', 'копейка', 'копейки', 'копеек')}, ''),
}
CURRENCY['mx'] = CURRENCY['sp']
# Brazil's cents of the dollar and the euro are centavos
CURRENCY['br'] = ({c: v[:5] + ('centavo', 'centavos', 'centavos') if c != '£' else v
                   for c, v in CURRENCY['pt'][0].items()}, 'e')
# the word between whole millions and the currency
MILLIONS_OF = {'es': 'de', 'pt': 'de', 'it': 'di'}


def signs_of(lang):
    return SIGNS + tuple(c for c in CURRENCY[lang][0] if c not in SIGNS)


def form_of(lang, v):
    """0, 1 or 2: the form a noun takes after the number v (one, two to four, more)."""
    if lang != 'ru':
        return 0 if v == 1 else 2
    if v % 10 == 1 and v % 100 != 11:
        return 0
    return 1 if v % 10 in (2, 3, 4) and v % 100 not in (12, 13, 14) else 2


# The count's last word before a noun of each gender, where it differs from the number said
# alone (un euro, veintiún euros, una libra, ein Euro, uma libra, duas libras, одна копейка)
GENDER_ENDS = {
    'es': {'m': (('uno', 'un'), ('veintiuno', 'veintiún')), 'f': (('uno', 'una'), ('veintiuno', 'veintiuna'))},
    'de': {'m': (('eins', 'ein'),), 'f': (('eins', 'eine'),)},
    'it': {'m': (('uno', 'un'),), 'f': (('uno', 'una'),)},
    'pt': {'f': (('um', 'uma'), ('dois', 'duas'))},
    'ru': {'f': (('один', 'одна'), ('два', 'две'))},
}


def gendered(nums, lang, gender):
    """The number table of counts before a noun of the gender, or None when it is the plain one."""
    ends = GENDER_ENDS.get(lang[:2], {}).get(gender)
    if not ends:
        return None
    table = {'parent': 'digitlkp'}
    for k in range(1000):
        words = nums[str(k)].split(' ')
        for a, b in ends:
            if words[-1] == a:
                words[-1] = b
        table[str(k)] = ' '.join(words)
    return table


# Millions and more: the millions said whole as num2words says them (dos mil ciento cuarenta
# y siete millones, due miliardi centoquarantasette milioni, mil milhões), then the rest below
# a million by the number reader, joined as num2words joins them: Italian always with e (un
# milione e uno), Portuguese with e before a group below a hundred or of whole hundreds (um
# milhão e duzentos mil, vinte e sete milhões e dezassete mil, not um milhão duzentos e trinta
# e quatro mil). Up to 2.999.999.999; longer runs are spelled by the reader.
def millions_rules(lang, rule, number):
    n2w = LANGS[lang][4]
    g = re.escape(group_mark(lang))
    heads, rounds = {}, {}
    one = say(1, n2w)
    for h in range(1, 3000):
        # the millions as they are said before more (un miliardo duecentotrentaquattro
        # milioni e uno: no e before the millions), and alone
        before = _head(say(h * 10 ** 6 + 1, n2w), one)
        before = before[:-2] if before.endswith(' e') else before
        keys = [str(h)] + (['%d%s%03d' % (h // 1000, group_mark(lang), h % 1000)] if h >= 1000 else [])
        for k in keys:
            heads[k], rounds[k] = before, say(h * 10 ** 6, n2w)
    out = _lookup_xml('millions_said', heads) + _lookup_xml('millions_alone', rounds)
    head = '([1-9][0-9]{0,2}|[12]%s?[0-9]{3})' % g
    rest = '%s?([0-9]{3}%s?[0-9]{3})$' % (g, g)
    out += "<regex name='millions_round'><![CDATA[^%s%s?000%s?000$]]></regex>\n" % (head, g, g)
    out += "<regex name='millions_head'><![CDATA[^%s%s]]></regex>\n" % (head, rest.replace('(', '(?:', 1))
    out += "<regex name='millions_rest'><![CDATA[^%s%s]]></regex>\n" % (head.replace('(', '(?:', 1), rest)
    said = "<com name='L:millions_said' in='c00' out='n+00:00X'/>"
    out += rule('millions_round', [('millions_round', 'n+00')], said.replace('millions_said', 'millions_alone'))
    # Portugal's e also before whole hundreds of thousands alone (um milhão e duzentos mil)
    below = '(?:0[1-9][0-9]|00[1-9])%s?[0-9]{3}|000%s?(?:0[0-9]{2}|[1-9]00)' % (g, g)
    join = {'it': ('', 'e'), 'pt': (below + '|[1-9]00%s?000' % g, 'e'), 'pt_BR': (below, 'e')}
    if n2w in join:
        cond, word = join[n2w]
        if cond:
            out += "<regex name='millions_joined'><![CDATA[^%s%s?(?:%s)$]]></regex>\n" % (head.replace('(', '(?:', 1), g, cond)
            match = [('millions_head', 'n+00'), ('millions_rest', 'n+00'), ('millions_joined', 'n+00')]
        else:
            match = [('millions_head', 'n+00'), ('millions_rest', 'n+00')]
        out += rule('millions_joined', match, said + "<com val='%s' out='n+00'/>" % word + number % 1)
    out += rule('millions', [('millions_head', 'n+00'), ('millions_rest', 'n+00')], said + number % 1)
    return out


def money_rules(lang, signs, rule, number):
    n2w = LANGS[lang][4]
    nums = {str(k): say(k, n2w) for k in range(1000)}
    table, join = CURRENCY[lang]
    of = MILLIONS_OF.get(n2w[:2])
    out, tables = '', {}
    for k, sign in enumerate(signs):
        gender, one, few, many, cgender, cone, cfew, cmany = table[sign]
        keys = [str(v) for v in range(10)] + ['%02d' % v for v in range(100)]
        # by the amount's last two digits; outside Russian only an amount of 1 is singular
        # (101 euros, 2.000.001 dólares)
        out += _lookup_xml('currency_%d' % k, {t: (one, few, many)[form_of(lang, int(t)) if lang == 'ru' or len(t) == 1 else 2]
                                               for t in keys})
        # cents: one digit is tens of cents (0,5: fifty)
        cents = {t: int(t) * (10 if len(t) == 1 else 1) for t in keys if int(t)}
        cgen = gendered(nums, n2w, cgender)
        out += _lookup_xml('cents_said_%d' % k, {t: (cgen or nums)[str(v)] for t, v in cents.items()})
        out += _lookup_xml('cents_word_%d' % k, {t: (cone, cfew, cmany)[form_of(lang, v)] for t, v in cents.items()})
        if gender not in tables:
            tables[gender] = gendered(nums, n2w, gender)
            if tables[gender]:
                out += _lookup_xml('digitlkp_%s' % gender, tables[gender])
        case = " case='digitlkp_%s'" % gender if tables[gender] else ''
        amount = "<com name='H:number' in='c%02d' out='n+00:00X'" + case + "/>"
        word = "<com name='L:currency_%d' in='c%02d' out='n+00:00X'/>"
        joined = "<com val='%s' out='n+00'/>" % join if join else ''
        cent = ("<com name='L:cents_said_%d' in='c%02d' out='n+00:00X'/><com name='L:cents_word_%d' in='c%02d' "
                "out='n+00:00X'/>")
        has, alone = ('sign_has_%d' % k, 'T+00'), ('sign_%d' % k, 'T+01')
        parts = [('money_int_%d' % k, 'T+00'), ('money_last_%d' % k, 'T+00')]
        cents_part = [('money_cents_%d' % k, 'T+00')]
        blank = "<com val=' ' out='n+01'/>"
        # the sign glued to the amount, or the sign a token of its own after it (5,50 €)
        out += rule('money_cents_%d' % k, [has] + parts + cents_part,
                    amount % 1 + word % (k, 2) + joined + cent % (k, 3, k, 3))
        out += rule('money_cents_after_%d' % k, [alone] + parts + cents_part,
                    amount % 1 + word % (k, 2) + joined + cent % (k, 3, k, 3) + blank)
        if of:
            # un millón de euros, um milhão de euros, un milione di euro
            whole = [('money_millions_%d' % k, 'T+00')]
            out += rule('money_millions_%d' % k, [has] + parts + whole, amount % 1 + "<com val='%s' out='n+00'/>" % of
                        + word % (k, 2))
            out += rule('money_millions_after_%d' % k, [alone] + parts + whole, amount % 1 + "<com val='%s' out='n+00'/>" % of
                        + word % (k, 2) + blank)
        out += rule('money_%d' % k, [has] + parts, amount % 1 + word % (k, 2))
        out += rule('money_after_%d' % k, [alone] + parts, amount % 1 + word % (k, 2) + blank)
        # a sign after an amount was said with it
        out += rule('sign_said_%d' % k, [('sign_%d' % k, 'T+00'), ('money_int_%d' % k, 'T-01')], "<com val=' ' out='n+00'/>")
        out += rule('sign_%d' % k, [('sign_%d' % k, 'T+00')], "<com val='%s' out='n+00'/>" % many)
    return out


MONTHS = {
    'es': 'enero febrero marzo abril mayo junio julio agosto septiembre octubre noviembre diciembre',
    'de': 'januar februar märz april mai juni juli august september oktober november dezember',
    'it': 'gennaio febbraio marzo aprile maggio giugno luglio agosto settembre ottobre novembre dicembre',
    'pt': 'janeiro fevereiro março abril maio junho julho agosto setembro outubro novembro dezembro',
    'ru': 'января февраля марта апреля мая июня июля августа сентября октября ноября декабря',
}
# Russian ordinal endings of the masculine nominative and the forms made from them
RU_ENDS = {'neut': (('ый', 'ое'), ('ой', 'ое'), ('ий', 'ье')), 'gen': (('ый', 'ого'), ('ой', 'ого'), ('ий', 'ьего')),
           'fem': (('ый', 'ая'), ('ой', 'ая'), ('ий', 'ья'))}


def ordinal_form(text, lang, form):
    """The feminine (or Russian neuter, genitive) of num2words's masculine ordinal: its last
    word's ending, or every word's in the Romance languages (vigésima primera)."""
    words = text.split(' ')
    if lang == 'ru':
        for a, b in RU_ENDS[form]:
            if words[-1].endswith(a):
                words[-1] = words[-1][:-len(a)] + b
                break
        return ' '.join(words)
    return ' '.join(w[:-1] + 'a' if w.endswith('o') else w for w in words)


def reading_rules(lang):
    """Ordinals, times and dates, put before the number rule."""
    n2w = LANGS[lang][4]
    l2 = n2w[:2]
    ordinal = {str(k): say(k, n2w, 'ordinal') for k in range(1, 101)}
    out, regex = '', {}
    rule = _rule
    day = '(0?[1-9]|[12][0-9]|3[01])'
    month = '(0?[1-9]|1[0-2])'
    upto100 = '([1-9][0-9]?|100)'
    said = "<com name='L:%s' in='c%02d' out='n+%02d:00X'/>"
    # ordinals: 1º 2ª 3.º (the Romance languages), am 3. (German), 1-й 2-я (Russian)
    if l2 in ('es', 'pt', 'it'):
        out += _lookup_xml('ordinal_m', ordinal)
        out += _lookup_xml('ordinal_f', {k: ordinal_form(v, l2, 'fem') for k, v in ordinal.items()})
        regex['ordinal_m'] = '^%s\\.?[ºo°]$' % upto100
        regex['ordinal_f'] = '^%s\\.?[ªa]$' % upto100
        out += rule('ordinal_m', [('ordinal_m', 'n+00')], said % ('ordinal_m', 0, 0))
        out += rule('ordinal_f', [('ordinal_f', 'n+00')], said % ('ordinal_f', 0, 0))
    elif l2 == 'de':
        # A full stop after a number ends the sentence the engine hands on ("am 3." and "Mai"
        # are read apart), so the ordinal is read where the word before calls for one: after
        # am, im, vom, zum, beim, dem, den, des its weak form (am dritten), after der, die, das
        # its form in -e (der dritte); elsewhere the number stays a number at a sentence's end.
        out += _lookup_xml('ordinal_weak', {k: v + 'n' for k, v in ordinal.items()})
        out += _lookup_xml('ordinal_e', ordinal)
        regex['ordinal_de'] = '^%s\\.$' % upto100
        regex['weak_before'] = '^(?:am|im|vom|zum|beim|dem|den|des)$'
        regex['e_before'] = '^(?:der|die|das)$'
        out += rule('ordinal_weak', [('weak_before', 'n-01'), ('ordinal_de', 'T+00')], said % ('ordinal_weak', 1, 0))
        out += rule('ordinal_e', [('e_before', 'n-01'), ('ordinal_de', 'T+00')], said % ('ordinal_e', 1, 0))
    elif l2 == 'ru':
        out += _lookup_xml('ordinal_m', ordinal)
        for form in ('fem', 'neut', 'gen'):
            out += _lookup_xml('ordinal_%s' % form, {k: ordinal_form(v, 'ru', form) for k, v in ordinal.items()})
        regex['ordinal_num'] = '^%s$' % upto100
        regex['hyphen'] = '^-$'
        for form, ends in (('m', 'й|ый|ой|ий'), ('fem', 'я|ая|ья'), ('neut', 'е|ое|ье'), ('gen', 'го|ого|его')):
            regex['ordinal_end_%s' % form] = '^(?:%s)$' % ends
            out += rule('ordinal_%s' % form, [('ordinal_num', 'n+00'), ('hyphen', 'T+01'), ('ordinal_end_%s' % form, 'n+02')],
                        said % ('ordinal_%s' % form, 0, 0) + "<com val=' ' out='n+01'/><com val=' ' out='n+02'/>")
    # times: 14:30, 9:05, 14:00
    hours = {str(h): say(h, n2w) for h in range(24)}
    hours.update({'%02d' % h: hours[str(h)] for h in range(10)})
    minutes = {'%02d' % m: say(m, n2w) for m in range(60)}
    if l2 == 'es':
        hours = {k: ordinal_form(v, 'es', 'fem') if v.endswith('uno') else v for k, v in hours.items()}
        at, then = ('%s en punto', '%s y')
    elif l2 == 'de':
        hours = {k: 'ein' if v == 'eins' else v for k, v in hours.items()}
        at, then = ('%s uhr', '%s uhr')
    elif l2 == 'it':
        hours = {k: 'una' if v == 'uno' else v for k, v in hours.items()}
        at, then = ('%s', '%s e')
    elif l2 == 'pt':
        fem = gendered({str(k): say(k, n2w) for k in range(1000)}, n2w, 'f')
        hours = {k: fem[str(int(k))] for k in hours}
        at, then = ('%s horas', '%s e')
    else:
        hour_word = ('час', 'часа', 'часов')
        minute_word = ('минута', 'минуты', 'минут')
        fem = gendered({str(k): say(k, n2w) for k in range(1000)}, n2w, 'f')
        hours = {k: '%s %s' % (v, hour_word[form_of('ru', int(k))]) for k, v in hours.items()}
        minutes = {k: '%s %s' % (fem[str(int(k))], minute_word[form_of('ru', int(k))]) for k in minutes}
        at, then = ('%s', '%s')
    out += _lookup_xml('hour_at', {k: at % v for k, v in hours.items()})
    out += _lookup_xml('hour_then', {k: then % v for k, v in hours.items()})
    out += _lookup_xml('minute_said', minutes)
    regex['time_round'] = '^([01]?[0-9]|2[0-3]):00$'
    regex['time_hour'] = '^([01]?[0-9]|2[0-3]):[0-5][0-9]$'
    regex['time_minute'] = '^(?:[01]?[0-9]|2[0-3]):([0-5][0-9])$'
    out += rule('time_round', [('time_round', 'n+00')], said % ('hour_at', 0, 0))
    out += rule('time', [('time_hour', 'n+00'), ('time_minute', 'n+00')],
                said % ('hour_then', 0, 0) + said % ('minute_said', 1, 0))
    # dates: 25/12/2026 (a separator a token of its own), 25.12.2026 (one token)
    months = dict(zip(map(str, range(1, 13)), MONTHS[l2].split()))
    months.update({'%02d' % m: months[str(m)] for m in range(1, 10)})
    out += _lookup_xml('month_name', months)
    days = {str(d): say(d, n2w) for d in range(1, 32)}
    if l2 == 'de':
        days = {str(d): say(d, n2w, 'ordinal') + 'r' for d in range(1, 32)}
    elif l2 == 'ru':
        days = {str(d): ordinal_form(say(d, n2w, 'ordinal'), 'ru', 'neut') for d in range(1, 32)}
    days.update({'%02d' % d: days[str(d)] for d in range(1, 10)})
    out += _lookup_xml('day_said', days)
    year = "<com name='H:number' in='c%02d' out='n+%02d:00X'/>"
    if l2 == 'de':
        # a year as num2words says it, 1100 to 1999 in hundreds (neunzehnhundertneunundneunzig)
        out += _lookup_xml('year_said', {str(y): say(y, n2w, 'year') for y in range(1000, 3000)})
        regex['year_hundreds'] = '^(1[1-9][0-9]{2})$'
        out += rule('year', [('year_hundreds', 'n+00')], said % ('year_said', 0, 0))
        year = "<com name='L:year_said' in='c%02d' out='n+%02d:00X'/>"
    if l2 == 'ru':
        out += _lookup_xml('year_said', {str(y): ordinal_form(say(y, n2w, 'ordinal'), 'ru', 'gen') + ' года'
                                         for y in range(1000, 2100)})
        year = "<com name='L:year_said' in='c%02d' out='n+%02d:00X'/>"
    regex['date_day'] = '^%s$' % day
    regex['date_month'] = '^%s$' % month
    regex['date_year'] = '^([0-9]{4})$'
    regex['date_slash'] = '^/$'
    regex['date_dots_day'] = '^%s\\.(?:0?[1-9]|1[0-2])\\.[0-9]{4}$' % day
    regex['date_dots_month'] = '^%s\\.%s\\.[0-9]{4}$' % ('(?:0?[1-9]|[12][0-9]|3[01])', month)
    regex['date_dots_year'] = '^(?:0?[1-9]|[12][0-9]|3[01])\\.(?:0?[1-9]|1[0-2])\\.([0-9]{4})$'
    of = {'es': 'de', 'pt': 'de'}.get(l2, ' ')
    if l2 == 'de':
        # am 25.12.1999: am fünfundzwanzigsten Dezember; der fünfundzwanzigste; else fünfundzwanzigster
        out += _lookup_xml('day_weak', {k: v[:-1] + 'n' for k, v in days.items()})
        out += rule('date_dots_weak', [('weak_before', 'n-01'), ('date_dots_day', 'n+00'), ('date_dots_month', 'n+00'),
                                       ('date_dots_year', 'n+00')],
                    said % ('day_weak', 1, 0) + said % ('month_name', 2, 0) + year % (3, 0))
        out += _lookup_xml('day_e', {k: v[:-1] for k, v in days.items()})   # der fünfundzwanzigste
        out += rule('date_dots_e', [('e_before', 'n-01'), ('date_dots_day', 'n+00'), ('date_dots_month', 'n+00'),
                                    ('date_dots_year', 'n+00')],
                    said % ('day_e', 1, 0) + said % ('month_name', 2, 0) + year % (3, 0))
    if lang == 'ge' or lang == 'ru':
        out += rule('date_dots', [('date_dots_day', 'n+00'), ('date_dots_month', 'n+00'), ('date_dots_year', 'n+00')],
                    said % ('day_said', 0, 0) + said % ('month_name', 1, 0) + year % (2, 0))
    # a separator's normal form is empty (it is all punctuation): its raw text is tested
    out += rule('date_slash', [('date_day', 'n+00'), ('date_slash', 'T+01'), ('date_month', 'n+02'),
                               ('date_slash', 'T+03'), ('date_year', 'n+04')],
                said % ('day_said', 0, 0) + "<com val='%s' out='n+01'/>" % of + said % ('month_name', 2, 2)
                + "<com val='%s' out='n+03'/>" % of + year % (4, 4))
    out += ''.join("<regex name='%s'><![CDATA[%s]]></regex>\n" % kv for kv in regex.items())
    return out


# Common abbreviations of each language, with the full stop they absorb (flag 1)
ABBREVIATIONS = {
    'es': 'Sr. señor|Sra. señora|Srta. señorita|Dr. doctor|Dra. doctora|Ud. usted|Uds. ustedes|etc. etcétera|'
          'pág. página|núm. número|av. avenida|Avda. avenida|aprox. aproximadamente|EE.UU. estados unidos|'
          'p.ej. por ejemplo|tel. teléfono|Prof. profesor',
    'de': 'Hr. herr|Fr. frau|Dr. doktor|Prof. professor|z.B. zum beispiel|usw. und so weiter|bzw. beziehungsweise|'
          'ca. circa|Nr. nummer|d.h. das heißt|u.a. unter anderem|Str. straße|evtl. eventuell|ggf. gegebenenfalls|'
          'Tel. telefon|vgl. vergleiche',
    'it': 'Sig. signor|Sig.ra signora|Sigg. signori|Dott. dottor|Dott.ssa dottoressa|Prof. professor|'
          'Prof.ssa professoressa|ecc. eccetera|ca. circa|pag. pagina|tel. telefono|Avv. avvocato|Ing. ingegner',
    'pt': 'Sr. senhor|Sra. senhora|Dr. doutor|Dra. doutora|Prof. professor|Profa. professora|etc. et cetera|'
          'p.ex. por exemplo|pág. página|av. avenida|Av. avenida|nº número|tel. telefone|Exmo. excelentíssimo',
    'ru': 'т.е. то есть|т.д. так далее|т.п. тому подобное|ул. улица|кв. квартира|руб. рублей|коп. копеек|'
          'им. имени|проф. профессор|см. смотри|тыс. тысяч|млн миллионов|млрд миллиардов|др. другие|стр. страница',
}


def abbreviations(lang):
    """The abbreviation dictionary's text lines."""
    lines, seen = [], set()
    for entry in ABBREVIATIONS[LANGS[lang][4][:2]].split('|'):
        abbr, said = entry.split(' ', 1)
        # a lower-case abbreviation also as it starts a sentence (Etc., Проф.)
        for form in (abbr, abbr[0].upper() + abbr[1:]):
            if form not in seen:
                seen.add(form)
                lines.append('%s\t%d\t%s\n' % (form, 1 if form.endswith('.') else 0, said))
    return lines


def _rule(name, match, replace):
    """A rule of the numbers group: each match component a pattern and the token it tests
    (or a component written out), then the replace components."""
    return ("<rule name='%s' type='numbers'><match>%s</match>\n  <replace>%s</replace></rule>\n"
            % (name, ''.join(c if isinstance(c, str) else "<com name='R:%s' in='%s'/>" % c for c in match), replace))


def group_mark(lang):
    """The mark between groups of three digits: the other of the decimal mark."""
    return '.' if DECIMALS[lang][0] == ',' else ','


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
    readings = reading_rules(a.lang) + decimal_rules(a.lang, nums)
    abbrev = abbreviations(a.lang)
    # every word the rules and abbreviations say, so that each has its pronunciation
    said_words = list(nums.values()) + re.findall(r"'[^']*': '([^']*)'", readings) + re.findall(r"val='([^']*)'", readings)
    said_words += [line.split('\t')[2] for line in abbrev]
    seen_said = set(words)
    for v in said_words:
        for w in re.findall(r'\w+', v.lower()):
            if w not in seen_said:
                seen_said.add(w)
                words.append(w)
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
    variant = " variant='number_pt'" if n2w[:2] in ('pt', 'it') else ''
    rules_xml = re.sub(r"<hrule name='number' separator='.'/>",
                       "<hrule name='number' separator='%s'%s/>" % (group_mark(a.lang), variant), rules_xml)
    rules_xml = rules_xml.replace("<rule name='number'", readings + "<rule name='number'", 1)
    write(a.out, 'TPOBJ_NRULES.DEFAULT.xml', rules_xml)
    write(a.out, 'TPOBJ_ABBREV.DEFAULT.txt', '# abbreviation, 1 when it takes the full stop after it, the words said\n' +
          ''.join(abbrev))
    print('build_language: %s: %d words, %d unmapped espeak-ng phone letters' % (a.lang, len(lexicon), unknown))


if __name__ == '__main__':
    main()

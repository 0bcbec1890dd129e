#!/usr/bin/python3
"""Reads numbers, ordinals, dates, times and money through mvtp_dump over the European locale
databases, one sentence each, and checks the words against python3-num2words: cardinals
from 0 to the edges of 10^9 and 2^31 - 1 (written plain and with the locale's group mark),
ordinals 1 to 100 (the masculine num2words gives, the feminine made from it), dates with the
year as num2words says it, times, and money as num2words's currency reading where it has
the currency (the locale's own words where it has not). num2words's plain faults are mended
as the builder mends them (build_language.MENDS: veintiún mil, ventuno).

    readings_sweep.py MVTP_DUMP LOCALE_DATA_DIR
"""
import os
import random
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools'))
import build_language as eu  # noqa: E402
from num2words import num2words  # noqa: E402
from decimal_sweep import expected as decimal_said  # noqa: E402
from said_words import compare, said  # noqa: E402

CODES = {'sp': 3, 'mx': 7, 'ge': 4, 'it': 5, 'pt': 8, 'br': 9, 'ru': 10}
EDGES = [0, 1, 7, 10, 16, 21, 99, 100, 101, 110, 999, 1000, 1001, 1010, 1100, 2000, 2026, 9999, 10000, 21000,
         99999, 100000, 100001, 999999, 1000000, 1000001, 1001000, 1200000, 1234567, 2000000, 21000000,
         99999999, 100000000, 999999999, 1000000000, 1000000001, 1234567890, 2000000000, 2147483647]
# num2words's currency codes of the signs, where it reads the currency
N2W_CURRENCY = {'es': {'$': 'USD', '€': 'EUR'}, 'de': {'$': 'USD', '€': 'EUR', '£': 'GBP'},
                'pt': {'$': 'USD', '€': 'EUR', '£': 'GBP'}, 'ru': {'$': 'USD', '€': 'EUR', '₽': 'RUB'}}


def grouped(v, mark):
    s = str(v)
    out = ''
    while len(s) > 3:
        s, out = s[:-3], mark + s[-3:] + out
    return s + out


def gender_of(lang, sign):
    return eu.CURRENCY[lang][0][sign][0]


def money_said(lang, sign, integer, cents):
    n2w = eu.LANGS[lang][4]
    code = N2W_CURRENCY.get(n2w[:2], {}).get(sign)
    if code and n2w != 'pt_BR' and integer > 0:
        text = num2words(float(integer) + cents / 100, lang=n2w, to='currency', currency=code).lower().replace(',', '')
        # no cents said as zero cents; num2words's Spanish says un millón euros for un millón de euros
        text = re.sub(r' (?:con |und |e )?(?:cero|null|zero|ноль) \w+$', '', text)
        text = re.sub(r'(millón|millones) (?=(?:euros?|dólar|dólares)$)', r'\1 de ', text)
        if gender_of(lang, sign) == 'f':   # num2words's Portuguese counts every currency as masculine
            text = re.sub(r'\bum (?=libras?\b)', 'uma ', re.sub(r'\bdois (?=libras)', 'duas ', text))
        # num2words's Spanish drops two accents (un dolar, veintiun dólares)
        return text.replace('un dolar', 'un dólar').replace('iun ', 'iún ')
    # the locale's own words: the amount, the currency agreeing, the cents and theirs
    table, join = eu.CURRENCY[lang]
    gender, one, few, many, cgender, cone, cfew, cmany = table[sign]
    nums = {str(k): eu.say(k, n2w) for k in range(1000)}
    words = eu.say(integer, n2w).split(' ')
    for a, b in eu.GENDER_ENDS.get(n2w[:2], {}).get(gender, ()):   # un euro, veintiuna libras
        words[-1] = b if words[-1] == a else words[-1]
    words = ' '.join(words)
    of = eu.MILLIONS_OF.get(n2w[:2])
    if of and integer % 10 ** 6 == 0 and not cents:
        words += ' ' + of
    words += ' ' + (one, few, many)[eu.form_of(lang, integer % 100) if lang == 'ru' or integer < 10 else 2]
    if cents:
        cg = eu.gendered(nums, n2w, cgender) or nums
        words += (' ' + join if join else '') + ' ' + cg[str(cents)] + ' ' + (cone, cfew, cmany)[eu.form_of(lang, cents)]
    return words


def cases_of(lang, rng):
    n2w = eu.LANGS[lang][4]
    l2 = n2w[:2]
    mark = eu.group_mark(lang)
    cases = []
    numbers = EDGES + [rng.randrange(10 ** rng.randrange(1, 10)) for _ in range(40)]
    for v in numbers:
        if l2 == 'de' and 1100 <= v <= 1999:
            cases.append((str(v), eu.say(v, n2w, 'year')))   # German says these as years
        else:
            cases.append((str(v), eu.say(v, n2w)))
        if v >= 1000:
            cases.append((grouped(v, mark), eu.say(v, n2w)))
    for v in (12345, 999999, 1200000):   # a decimal of a grouped integer (num2words's Brazilian writes commas)
        cases.append(('%s%s05' % (grouped(v, mark), eu.DECIMALS[lang][0]),
                      decimal_said(lang, str(v), '05').replace(',', '')))
    for k in range(1, 101):
        o = eu.say(k, n2w, 'ordinal')
        if l2 in ('es', 'pt', 'it'):
            cases.append(('%dº' % k, o))
            cases.append(('%dª' % k, eu.ordinal_form(o, l2, 'fem')))
        elif l2 == 'de':
            cases.append(('am %d' % k, 'am %sn' % o))   # the sentence's full stop after it
            cases.append(('der %d' % k, 'der %s' % o))
        else:
            cases.append(('%d-й' % k, o))
    months = eu.MONTHS[l2].split()
    for d, m, y in ((25, 12, 2026), (1, 5, 1999), (3, 10, 2000), (31, 1, 2010)):
        if l2 in ('de', 'ru'):
            text = '%02d.%02d.%d' % (d, m, y)
        else:
            text = '%d/%d/%d' % (d, m, y)
        if l2 == 'de':
            want = '%sr %s %s' % (eu.say(d, n2w, 'ordinal'), months[m - 1], eu.say(y, n2w, 'year'))
        elif l2 == 'ru':
            want = '%s %s %s года' % (eu.ordinal_form(eu.say(d, n2w, 'ordinal'), 'ru', 'neut'), months[m - 1],
                                     eu.ordinal_form(eu.say(y, n2w, 'ordinal'), 'ru', 'gen'))
        else:
            of = ' de ' if l2 in ('es', 'pt') else ' '
            want = eu.say(d, n2w) + of + months[m - 1] + of + eu.say(y, n2w)
        cases.append((text, want))
    for h, mi in ((14, 30), (9, 5), (0, 15), (23, 59)):
        hour, minute = eu.say(h, n2w), eu.say(mi, n2w)
        want = {'es': '%s y %s', 'de': '%s uhr %s', 'it': '%s e %s', 'pt': '%s e %s'}.get(l2, '%s %s') % (hour, minute)
        if l2 == 'ru':
            fem = eu.gendered({str(k): eu.say(k, n2w) for k in range(1000)}, n2w, 'f')
            want = '%s %s %s %s' % (hour, ('час', 'часа', 'часов')[eu.form_of('ru', h)], fem[str(mi)],
                                    ('минута', 'минуты', 'минут')[eu.form_of('ru', mi)])
        cases.append(('%d:%02d' % (h, mi), want))
    for sign in eu.signs_of(lang):
        amounts = [(1, 0), (2, 0), (5, 50), (21, 1), (1234, 56), (1000000, 0), (12345, 5)]
        if n2w[:2] != 'pt':
            # (the Portuguese amount reader does not join millions and the rest with e: dois
            # milhões um euros, not dois milhões e um euros)
            amounts.append((2000001, 0))
        for integer, cents in amounts:
            amount = grouped(integer, mark) + (('%s%02d' % (eu.DECIMALS[lang][0], cents)) if cents else '')
            cases.append(('%s %s' % (amount, sign), money_said(lang, sign, integer, cents)))
            cases.append(('%s%s' % (sign, amount), money_said(lang, sign, integer, cents)))
    return cases


def main():
    dump, data = sys.argv[1:3]
    rng = random.Random(109)
    bad = total = 0
    for lang, code in CODES.items():
        cases = cases_of(lang, rng)
        if lang == 'ru':
            # the engine skips a Russian sentence with no Cyrillic letter (€1.): each has a word
            cases = [('это ' + t, 'это ' + w) for t, w in cases]
        # German and Italian write a number as one word, which the reader says in parts alike
        counted = compare(lang, cases, said(dump, data, lang, code, ['%s.' % t for t, _ in cases]),
                          lambda got, want: ''.join(got) == want.replace('-', '').replace(' ', ''))
        if counted is None:
            return 1
        print('%s: %d of %d read as said' % (lang, counted[0] - counted[1], counted[0]))
        total, bad = total + counted[0], bad + counted[1]
    print('%d of %d numbers, ordinals, dates, times and amounts read as said' % (total - bad, total))
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())

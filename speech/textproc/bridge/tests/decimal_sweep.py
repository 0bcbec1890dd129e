#!/usr/bin/python3
"""Reads decimals and percentages through mvtp_dump over the European locale databases, one
sentence each, and checks the words against python3-num2words: a decimal as num2words reads
it (the integer, the decimal mark's word, each digit, a zero at the end not said), with the
word for the mark this locale writes where num2words names another (Spain's comma: coma, not
punto); Russian, whose num2words reads the digits after the mark as one number and drops a
zero (3.05: три запятая пять), digit by digit from num2words's own digits; a percentage as the
number and the locale's percent word.

    decimal_sweep.py MVTP_DUMP LOCALE_DATA_DIR
"""
import os
import random
import sys
from decimal import Decimal

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools'))
import build_language as eu  # noqa: E402
from num2words import num2words  # noqa: E402
from said_words import compare, said  # noqa: E402

CODES = {'sp': 3, 'mx': 7, 'ge': 4, 'it': 5, 'pt': 8, 'br': 9, 'ru': 10}
WHOLE = ('ge', 'pt', 'br', 'sp', 'mx')   # num2words reads the decimal whole


def expected(lang, integer, fraction):
    n2w = eu.LANGS[lang][4]
    mark, word = eu.DECIMALS[lang][:2]
    digits = fraction.rstrip('0')
    if lang in WHOLE:
        said = num2words(Decimal('%s.%s' % (integer, fraction)), lang=n2w).lower()
        theirs = {'es': 'punto'}.get(n2w)
        return said.replace(' %s ' % theirs, ' %s ' % word) if theirs else said
    return ' '.join([eu.say(int(integer), n2w)] + ([word] + [num2words(int(c), lang=n2w) for c in digits]
                                                           if digits else []))


def main():
    dump, data = sys.argv[1:3]
    rng = random.Random(109)
    bad = total = 0
    for lang, code in CODES.items():
        mark, _, percent = eu.DECIMALS[lang]
        cases = []
        for k in range(24):
            integer = str(rng.choice((rng.randrange(10), rng.randrange(100), rng.randrange(1000))))
            fraction = ''.join(rng.choice('0123456789') for _ in range(1 + k % 3))
            if k % 4 == 3:
                fraction = fraction[:-1] + '0'   # a zero at the end, not said
            cases.append(('%s%s%s' % (integer, mark, fraction), expected(lang, integer, fraction)))
            v = rng.randrange(100)
            form = 2 if len(set(percent)) == 1 or v % 10 not in (1, 2, 3, 4) or v % 100 in (11, 12, 13, 14) else \
                (0 if v % 10 == 1 else 1)
            cases.append(('%d%%' % v, '%s %s' % (num2words(v, lang=eu.LANGS[lang][4]), percent[form])))
        # German and Italian write a number as one word, which the reader says in parts alike
        counted = compare(lang, cases, said(dump, data, lang, code, ['%s.' % t for t, _ in cases]),
                          lambda got, want: ''.join(got) == want.replace('-', '').replace(' ', ''))
        if counted is None:
            return 1
        total, bad = total + counted[0], bad + counted[1]
    print('%d of %d decimals and percentages read as said' % (total - bad, total))
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())

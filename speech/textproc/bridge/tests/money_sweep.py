#!/usr/bin/python3
"""Reads amounts of every currency sign and shape (1 to 6 digits, with and without a thousands
separator, zeros inside, cents after up to four digits) through mvtp_dump over the Mandarin,
Cantonese and Japanese locale databases, one sentence each, and checks the words against the
number as a speaker says it: Japanese from python3-num2words, Chinese from the builder's number
reading with the cents said digit by digit after the point, then the currency. A zero at the
end of the cents is not said.

    money_sweep.py MVTP_DUMP LOCALE_DATA_DIR
"""
import os
import random
import sys
from decimal import Decimal

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools'))
import build_cjk_language as cjk  # noqa: E402
from num2words import num2words  # noqa: E402
from said_words import compare, said  # noqa: E402

def chinese(lang, point):
    def read(v, cents):
        return ''.join(cjk.chinese_number(v, lang)) + (point + ''.join('零一二三四五六七八九'[int(c)] for c in cents)
                                                        if cents else '')
    return read


LANGS = (('cn', 11, '买', chinese('cn', '点')),
         ('hk', 12, '買', chinese('hk', '點')),
         ('jp', 13, 'は', lambda v, cents: num2words(Decimal('%d.%s' % (v, cents or '0')) if cents else v, lang='ja')))


def cases(lang, rng):
    for sign, currency in cjk.CURRENCIES[lang]:
        for shape in cjk.money_shapes(lang, sign):
            integer, _, point = shape.partition('.')
            n = integer.count('d')
            done = 0
            while done < 4:
                v = rng.randrange(10 ** (n - 1) if n > 1 else 0, 10 ** n)
                if done % 2 and n > 2:
                    v = int(str(v)[0] + '0' * (n - 2) + str(v)[-1])   # zeros inside: 100005
                text = str(v) if ',' not in shape else '%s,%s' % (str(v)[:-3], str(v)[-3:])
                # cents, some with a zero first or last, or none said ($5.00)
                cents = ''.join(rng.choice('0123456789') for _ in point)
                if point and done >= 2:
                    cents = ('0' + cents[1:], cents[:-1] + '0')[done - 2] if len(point) > 1 else '0'
                # Japanese: $0 is ゼロドル, where num2words says 零
                if lang == 'jp' and v == 0 and not point:
                    continue
                done += 1
                yield sign + text + ('.' + cents if point else ''), v, cents.rstrip('0'), currency.replace(' ', '')


def main():
    dump, data = sys.argv[1:3]
    rng = random.Random(109)
    bad = total = 0
    for lang, code, before, reading in LANGS:
        expected, lines = [], []
        for text, v, cents, currency in cases(lang, rng):
            lines.append('%s%s。' % (before, text))
            expected.append((text, before + reading(v, cents) + currency))
        counted = compare(lang, expected, said(dump, data, lang, code, lines), lambda got, want: ''.join(got) == want)
        if counted is None:
            return 1
        total, bad = total + counted[0], bad + counted[1]
    print('%d of %d amounts read as said' % (total - bad, total))
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/python3
"""Reads amounts of every currency sign and shape (1 to 6 digits, with and without a thousands
separator, zeros inside) through mvtp_dump over the Mandarin, Cantonese and Japanese locale
databases, one sentence each, and checks the words against the number as a speaker says it:
Japanese from python3-num2words, Chinese from the builder's number reading, then the currency.

    money_sweep.py MVTP_DUMP LOCALE_DATA_DIR
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools'))
import build_cjk_language as cjk  # noqa: E402
from num2words import num2words  # noqa: E402

LANGS = (('cn', 11, '买', lambda v: ''.join(cjk.chinese_number(v, 'cn'))),
         ('hk', 12, '買', lambda v: ''.join(cjk.chinese_number(v, 'hk'))),
         ('jp', 13, 'は', lambda v: num2words(v, lang='ja')))


def cases(lang, rng):
    for sign, currency in cjk.CURRENCIES[lang]:
        for shape in cjk.MONEY_SHAPES:
            n = shape.count('d')
            done = 0
            while done < 4:
                v = rng.randrange(10 ** (n - 1) if n > 1 else 0, 10 ** n)
                # the Japanese bridge spells a 0 after a mark or a sign before the rules
                spelled = lang == 'jp' and ',' in shape
                if done % 2 and n > 2 and not spelled:
                    v = int(str(v)[0] + '0' * (n - 2) + str(v)[-1])   # zeros inside: 100005
                text = str(v) if ',' not in shape else '%s,%s' % (str(v)[:-3], str(v)[-3:])
                if lang == 'jp' and (v == 0 or ',0' in text):
                    continue
                done += 1
                yield sign + text, v, currency.replace(' ', '')


def main():
    dump, data = sys.argv[1:3]
    rng = random.Random(109)
    bad = total = 0
    for lang, code, before, reading in LANGS:
        expected, lines = [], []
        for text, v, currency in cases(lang, rng):
            lines.append('%s%s。' % (before, text))
            expected.append((text, before + reading(v) + currency))
        work = tempfile.mkdtemp()
        try:
            shutil.copy(os.path.join(data, '%s_dic.dat' % lang), work)
            out = subprocess.run([dump, '-d', work, str(code)], input='\n'.join(lines).encode(), stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, check=True).stdout.decode()
        finally:
            shutil.rmtree(work)
        said, words = [], None
        for line in out.split('\n'):
            f = line.split('\t')
            if f[0] == 'sentence':
                if words is not None:
                    said.append(words)
                words = ''
            elif f[0] == 'word' and len(f) > 2:
                words += f[2]
        said.append(words)
        if len(said) != len(expected):
            print('%s: %d sentences read, %d written FAILED' % (lang, len(said), len(expected)))
            return 1
        for (text, want), got in zip(expected, said):
            total += 1
            if got != want:
                bad += 1
                print('%s: %s read %s, not %s FAILED' % (lang, text, got, want))
    print('%d of %d amounts read as said' % (total - bad, total))
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/python3
"""Sentences of one language from the message catalogues Debian installs under
/usr/share/locale (each program's translated messages, read back with msgunfmt): the
texts our locale voices are recorded from and their benchmarks are read over. Only
plain sentences are kept: letters, blanks and ordinary punctuation, 4 to 16 words,
ending in a full stop, no format codes, markup, digits or Latin words in a non-Latin
script. Every tenth sentence is held out.

    locale_text.py [--count N] [--held-out] LOCALE_DIR... OUT.txt
"""
import argparse
import glob
import os
import re
import subprocess
import sys
import unicodedata

MSGSTR = re.compile(r'^msgstr(?:\[\d+\])? "(.*)"$')
CONTINUED = re.compile(r'^"(.*)"$')
BAD = re.compile(r'[%$&<>{}\[\]\\/=_@#*|~^`0-9\t]|\.\.|https?:|\s-|-\s')


def messages(mo):
    try:
        text = subprocess.run(['msgunfmt', mo], check=True, capture_output=True, text=True,
                              errors='replace').stdout
    except subprocess.CalledProcessError:
        return []
    out, cur = [], None
    for line in text.splitlines():
        m = MSGSTR.match(line)
        if m:
            if cur is not None:
                out.append(cur)
            cur = m.group(1)
            continue
        m = CONTINUED.match(line)
        if m and cur is not None:
            cur += m.group(1)
            continue
        if cur is not None:
            out.append(cur)
            cur = None
    if cur is not None:
        out.append(cur)
    return out


def cjk(ch):
    name = unicodedata.name(ch, '')
    return name.startswith(('CJK', 'HIRAGANA', 'KATAKANA', 'IDEOGRAPHIC', 'FULLWIDTH'))


def plain(s, script):
    s = s.replace('\\n', ' ').replace('\\"', '"').strip()
    s = re.sub(r'\s+', ' ', s)
    if BAD.search(s) or '\\' in s or '"' in s or "'" in s:
        return None
    if script == 'cjk':
        if not s.endswith('。') or not 6 <= len(s) <= 40 or any(c.isascii() and c.isalnum() for c in s):
            return None
        if not all(cjk(c) or c in '、。，' for c in s):
            return None
        return s
    if not s.endswith('.') or s.count('.') != 1 or (script != 'hangul' and not s[0].isupper()):
        return None
    words = s[:-1].replace(',', ' ').split()
    if not 4 <= len(words) <= 16:
        return None
    if not all(w.isalpha() or (w.replace('-', '').isalpha() and not w.startswith('-')) for w in words):
        return None
    if script in ('cyrillic', 'hangul') and any(any(c.isascii() for c in w) for w in words):
        return None
    return s


def sentences(dirs, script):
    seen, out = set(), []
    for d in dirs:
        for mo in sorted(glob.glob(os.path.join('/usr/share/locale', d, 'LC_MESSAGES', '*.mo'))):
            for m in messages(mo):
                s = plain(m, script)
                if s and s not in seen:
                    seen.add(s)
                    out.append(s)
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--count', type=int, default=0, help='at most N sentences (0: all)')
    ap.add_argument('--held-out', action='store_true', help='the held-out tenth instead')
    ap.add_argument('--script', choices=('latin', 'cyrillic', 'hangul', 'cjk'), default='latin')
    ap.add_argument('dirs', nargs='+')
    a = ap.parse_args()
    *dirs, out = a.dirs
    lines = sentences(dirs, a.script)
    chosen = [s for n, s in enumerate(lines) if (n % 10 == 9) == a.held_out]
    if a.count:
        chosen = chosen[:a.count]
    if not chosen:
        sys.exit('locale_text: no sentences in ' + ' '.join(dirs))
    with open(out + '.part', 'w') as f:
        f.write('\n'.join(chosen) + '\n')
    os.replace(out + '.part', out)
    print(len(chosen), 'sentences')


if __name__ == '__main__':
    main()

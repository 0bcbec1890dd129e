#!/usr/bin/python3
"""Writes the sources of the Mandarin, Cantonese or Japanese text-processing database (the
TPOBJ_* files that tpdb_build turns into cn_dic.dat, hk_dic.dat or jp_dic.dat) from Debian
material, and beside them the readings the voice builder has espeak-ng speak:

- Mandarin: the characters and words of rime-data-terra-pinyin (pinyin with tone digits;
  the simplified characters it lacks from luna-pinyin of the same package, in the neutral
  tone), each syllable's initial and final split onto the engine's phones, the tone on the final's
  phones; espeak-ng speaks the pinyin (cmn-latn-pinyin);
- Cantonese: the characters and words of rime-data-jyut6ping3 (jyutping), the same way;
  espeak-ng speaks the jyutping (yue-Latn-jyutping);
- Japanese: the entries of mecab-ipadic (its pronunciations in katakana, parts of speech,
  costs as the words' weights and context ids as their classes; its connection matrix is
  the disambiguation's context table), each mora on the engine's phones, a flat pitch
  pattern (ipadic has no accents); espeak-ng speaks the reading in hiragana.

Of a Chinese word only the most likely reading is kept (the dictionary's largest share),
so the voice's recordings and the engine read a word alike; a Japanese word keeps each of
its pronunciations, and the readings file gives each one's engine phones, by which the
voice builder tells which one the engine chose. Every character the dictionary
reads alone is kept; of the longer words, those of --text first, then the first --words
(ipadic's by cost, the others in the dictionary's order; all when 0).

    build_cjk_language.py --lang cn|hk|jp --phone-tables P --labels P [--words N]
                          [--text FILE] OUT_DIR READINGS
"""
import functools
import glob
import itertools
import os
import re
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from build_language import arguments, parse_tables, write  # noqa: E402

RIME = '/usr/share/rime-data'
IPADIC = '/usr/share/mecab/dic/ipadic'
HERE = os.path.dirname(os.path.abspath(__file__))
TEMPLATES = os.path.join(HERE, '..', 'pipeline', 'tests', 'data')

# language: (conversion table, label phone table, template folder, language, region)
LANGS = {
    'cn': ('kMandarin', 'MD', 'zh', 'zh', 'CN'),
    'hk': ('kCantonese', 'CT', 'yue', 'zh', 'HK'),   # the library knows Cantonese as Chinese of HK
    'jp': ('kJapanese', 'JP', 'ja', 'ja', 'JP'),
}
MAX_WORD = 8   # characters of a lexicon word

# --- Mandarin -------------------------------------------------------------------------
PINYIN_INITIALS = ('zh', 'ch', 'sh', 'b', 'p', 'm', 'f', 'd', 't', 'n', 'l', 'g', 'k', 'h', 'j', 'q', 'x',
                   'r', 'z', 'c', 's', 'y', 'w')
PINYIN_INITIAL_PHONE = {'x': 'xz'}
PINYIN_FINALS = {
    'a': 'a', 'o': 'o', 'e': 'e', 'ai': 'ai', 'ei': 'ei', 'ao': 'ao', 'ou': 'ou', 'an': 'a n', 'en': 'e n',
    'ang': 'a ng', 'eng': 'e ng', 'ong': 'o ng', 'er': 'er', 'i': 'i', 'ia': 'ia', 'ie': 'ie', 'iao': 'iao',
    'iu': 'iu', 'ian': 'ie n', 'in': 'i n', 'iang': 'ia ng', 'ing': 'i ng', 'iong': 'io ng', 'u': 'u',
    'ua': 'ua', 'uo': 'uo', 'uai': 'uai', 'ui': 'ui', 'uan': 'ua n', 'un': 'u n', 'uang': 'ua ng',
    'ueng': 'e ng', 'v': 'ue', 've': 'uee', 'van': 'uee n', 'vn': 'ue n', 'io': 'io', 'ê': 'e', 'r': 'er'}
CODAS = ('n', 'ng', 'm', 'p', 't', 'k')
# after j, q, x and y a written u is ü
FRONT_ROUNDED = {'u': 'v', 'ue': 've', 'uan': 'van', 'un': 'vn'}


def pinyin_phones(syl):
    """One toned pinyin syllable (zhong1) as engine phones, the tone on the final's
    vowel (syllabic nasals, in interjections only, are left out)."""
    tone = syl[-1] if syl[-1].isdigit() else '5'
    s = syl.rstrip('012345').replace('ü', 'v').replace('u:', 'v')
    initial = next((i for i in PINYIN_INITIALS if s.startswith(i) and len(s) > len(i)), '')
    final = s[len(initial):]
    if initial in ('j', 'q', 'x', 'y'):
        final = FRONT_ROUNDED.get(final, final)
    if initial in ('y', 'w') and final not in PINYIN_FINALS:
        # yan, you, wei: the final spelled without its i or u
        final = {'ou': 'iu', 'ei': 'ui'}.get(final, final)
    if final not in PINYIN_FINALS:
        return None
    phones = [PINYIN_INITIAL_PHONE.get(initial, initial)] if initial else []
    return phones + [p if p in CODAS else p + tone for p in PINYIN_FINALS[final].split()]


# --- Cantonese ------------------------------------------------------------------------
JYUT_INITIALS = ('gw', 'kw', 'ng', 'b', 'p', 'm', 'f', 'd', 't', 'n', 'l', 'g', 'k', 'h', 'w', 'z', 'c', 's', 'j')
JYUT_DIPHTHONGS = ('aai', 'aau', 'eoi', 'ai', 'au', 'ei', 'iu', 'oi', 'ou', 'ui')
JYUT_VOWELS = ('aa', 'eo', 'oe', 'yu', 'a', 'e', 'i', 'o', 'u')
JYUT_VOWEL_PHONE = {'yu': 'y'}


def jyutping_phones(syl):
    """One jyutping syllable (jam2) as engine phones, the tone on the final's vowel or
    on a syllabic nasal."""
    tone = syl[-1] if syl[-1].isdigit() else '1'
    s = syl.rstrip('0123456')
    if s in ('m', 'ng'):   # syllabic nasals
        return [s + tone]
    initial = next((i for i in JYUT_INITIALS if s.startswith(i) and len(s) > len(i)), '')
    rest = s[len(initial):]
    final = []
    d = next((d for d in JYUT_DIPHTHONGS if rest == d), None)
    if not d:
        v = next((v for v in JYUT_VOWELS if rest.startswith(v)), None)
        if v is None:
            return None
        coda = rest[len(v):]
        if coda and coda not in CODAS:
            return None
        final = [JYUT_VOWEL_PHONE.get(v, v) + tone] + ([coda] if coda else [])
    if d:
        final = [d + tone]
    return ([initial] if initial else []) + final


def rime_entries(paths, marked_first=False):
    """word -> (reading, share) of the rime dictionaries, the largest share kept (an entry
    without one counts as whole). With marked_first, a word that has readings with a share
    and readings without takes the best of the former: terra-pinyin gives shares to a
    simplified character's own readings (汉 han4 0%) and none to those it has as a variant
    of a traditional one (汉 nv4)."""
    best = {}
    marked = set()
    for path in paths:
        body = False
        for line in open(path, encoding='utf-8'):
            line = line.rstrip('\n')
            if line == '...':
                body = True
                continue
            if not body or not line or line.startswith('#'):
                continue
            f = line.split('\t')
            if len(f) < 2 or not f[1]:
                continue
            share = 100.0
            if len(f) > 2 and f[2].endswith('%'):
                try:
                    share = float(f[2][:-1])
                except ValueError:
                    pass
                if marked_first and f[0] not in marked:
                    marked.add(f[0])
                    best.pop(f[0], None)
            elif marked_first and f[0] in marked:
                continue
            if f[0] not in best or share > best[f[0]][1]:
                best[f[0]] = (f[1], share)
    return best


def chinese_lexicon(lang, words_limit, text):
    if lang == 'cn':
        paths = [os.path.join(RIME, 'terra_pinyin.dict.yaml')]
        to_phones = pinyin_phones
    else:
        paths = [os.path.join(RIME, 'jyut6ping3.chars.dict.yaml'), os.path.join(RIME, 'jyut6ping3.words.dict.yaml')]
        to_phones = jyutping_phones
    entries = rime_entries(paths, marked_first=lang == 'cn')
    if lang == 'cn':
        # simplified characters terra-pinyin lacks (们), from luna-pinyin, which gives no
        # tones: read with the neutral tone
        for w, (reading, share) in rime_entries([os.path.join(RIME, 'luna_pinyin.dict.yaml')]).items():
            if len(w) == 1 and w not in entries and reading.isalpha():
                entries[w] = (reading + '5', share)
    chars = [w for w in entries if len(w) == 1]
    longer = [w for w in entries if 1 < len(w) <= MAX_WORD]
    in_text = [w for w in longer if w in text]
    seen = set(in_text)
    rest = [w for w in longer if w not in seen][:words_limit or None]
    out, bad = [], 0
    for w in chars + in_text + rest:
        reading = entries[w][0].split()
        if len(reading) != len(w):
            bad += 1
            continue
        syllables = [to_phones(s) for s in reading]
        if any(s is None for s in syllables):
            bad += 1
            continue
        out.append((w, [p for s in syllables for p in s], ' '.join(reading), ''))
    return out, bad


# --- Latin letters and digits ----------------------------------------------------------
# The dictionaries have no entries for Latin letters and digits, and no rules read them, so
# a word of them would be silent: each letter and digit (half and full width) gets the name
# a speaker of the language gives it, as a letter entry, and the rules spell a word made of
# them by those entries.
LETTER_NAMES = {
    'cn': ('ei1 bi4 xi1 di4 yi4 ai2_fu5 ji4 ai2_qi1 ai4 jie4 kai4 ai2_le5 ai2_mu5 en1 ou1 pi4 qiu1 a4_er3 '
           'ai2_si1 ti4 you1 wei1 da2_bu5_liu1 ai2_ke4_si1 wai4 zei4',
           'ling2 yi1 er4 san1 si4 wu3 liu4 qi1 ba1 jiu3'),
    'hk': ('ei1 bi1 si1 di1 ji1 e1_fu4 zi1 ei1_cyu4 aai1 zei1 kei1 e1_lou2 em1 en1 ou1 pi1 kiu1 aa1_lou2 '
           'e1_si2 ti1 ju1 wi1 daa1_bi1_ju1 ek1_si2 waai1 zet6',
           'ling4 jat1 ji6 saam1 sei3 ng5 luk6 cat1 baat3 gau2'),
    'jp': ('エー ビー シー ディー イー エフ ジー エイチ アイ ジェー ケー エル エム エヌ オー ピー キュー アール '
           'エス ティー ユー ブイ ダブリュー エックス ワイ ゼット',
           'ゼロ イチ ニ サン ヨン ゴ ロク ナナ ハチ キュウ'),
}
LETTERS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ'
SPELLED = '[A-Za-z0-9Ａ-Ｚａ-ｚ０-９]'


def full_width(c):
    return chr(ord(c) + 0xFEE0)


def letter_readings(lang):
    """(character, reading) of each Latin letter, upper and lower case, and digit, half
    and full width; a reading is the syllables joined by _ (kana for Japanese)."""
    letters, digits = LETTER_NAMES[lang]
    named = list(zip(LETTERS, letters.split())) + list(zip('0123456789', digits.split()))
    out = []
    for c, reading in named:
        for k in (c, c.lower()) if c.isalpha() else (c,):
            out += [(k, reading), (full_width(k), reading)]
    return out


def letter_lexicon(lang, lexicon):
    """The lexicon with letter entries for the characters of letter_readings after it:
    Chinese ones from the syllables' phones; Japanese ones from the moras, with the part
    of speech, cost and class of ipadic's cheapest entry for the full-width character."""
    to_phones = {'cn': pinyin_phones, 'hk': jyutping_phones}.get(lang)
    known = {}
    for w, _, _, fields in lexicon:
        if len(w) == 1 and w not in known and fields:
            f = dict(x.split('_', 1) for x in fields.split())
            known[w] = (int(f['ctxt']), int(f['weight']), f['pos'])
    out = []
    for c, reading in letter_readings(lang):
        if to_phones:
            phones = [p for s in reading.split('_') for p in to_phones(s)]
            out.append((c, phones, reading.replace('_', ' '), 'entry_letter'))
            continue
        ctxt, cost, pos = known.get(full_width(c) if ord(c) < 0x80 else c, (4, 3000, '記号'))
        phones = mora_phones(kana_moras(reading), False)
        out.append((c, phones, hiragana(reading),
                    'pos_%s weight_%d ctxt_%d acon_C1@0 entry_letter' % (pos, max(0, min(cost, 30000)), ctxt)))
    return lexicon + out


# Chinese numerals: the characters of the digits, ten, the scales, the join word and the
# form of two that counts a scale (两千, 两万)
NUMERALS = {
    'cn': ('零一二三四五六七八九', '十', '百', '千', '万', '亿', '零', '两'),
    'hk': ('零一二三四五六七八九', '十', '百', '千', '萬', '億', '零', '兩'),
}


def _lookup(name, table):
    body = ', '.join("'%s': '%s'" % kv for kv in table.items())
    return "<lookup name='%s'><![CDATA[{%s}]]></lookup>\n" % (name, body)


def _words(table):
    # every numeral a word of its own: the lexicon reads 二 and 十, not always 二十
    return {k: v if v.strip() == '' or '_' in k or k == 'parent' else ' '.join(v) for k, v in table.items()}


def number_rules(lang):
    """Rules that read a number whole (123: 一百二十三, 2006: 两千零六; Japanese 300: 三百), or ''.

    The light parser hands a number over in pieces of at most three digits. A Chinese piece
    that stands alone is read by the Chinese number routine over three tables: digitlkp_base,
    the parent (the join 零 before a remainder below ten: 一百零五), digitlkp for a whole
    number and the last units (ten alone is 十; a silent join: 一百二十三) and
    digitlkp_ten_twenty for the teens after a hundred (一百一十). A Japanese one is looked up
    whole: its words are the number words the lexicon reads with their sound changes.
    Longer numbers: piece_rules."""
    if lang not in NUMBER_READING:
        return ''
    counters = ''
    if lang == 'jp':
        out = _lookup('ja_number', {str(n): ' '.join(japanese_number(n)) for n in range(1, 1000)})
        reader, element = 'L:ja_number', "<regex name='whole'><![CDATA[^[1-9][0-9]{0,2}$]]></regex>\n"
        # 3時 さんじ, 45分 よんじゅう ごふん: the number and its counter said as one; minutes up
        # to 999, as a length of time (90分 きゅう じゅっぷん, 300分 さんびゃっぷん)
        # (3月5日 さんがつ いつか: a day only after a month, as 1日 alone may be いちにち, one day)
        counted = (('hour', '時', '^[0-9]$|^1[0-9]$|^2[0-4]$', lambda n: [w for w, _ in _japanese_time(n, 0, 0, 0)]),
                   ('minute', '分', '^[1-9][0-9]{0,2}$', _japanese_minutes),
                   ('month', '月', '^[1-9]$|^1[0-2]$', lambda n: [JA_MONTHS[n]]),
                   ('day', '日', '^[1-9]$|^[12][0-9]$|^3[01]$',
                    lambda n: [JA_DAYS[n]] if n in JA_DAYS else japanese_number(n) + [JA_DAY]))
        for name, counter, digits, words in counted:
            keys = [str(n) for n in range(1000) if re.match(digits, str(n))]
            after = "<com name='R:month_counter' in='T-01'/>" if name == 'day' else ''
            counters += _lookup('ja_%s' % name, {k: ' '.join(words(int(k))) for k in keys})
            counters += _lookup('ja_%s_said' % name, {counter: ' '})
            counters += ("<regex name='%s'><![CDATA[%s]]></regex>\n<regex name='%s_counter'><![CDATA[^%s$]]></regex>\n"
                         "<rule name='%s' type='numbers'><match><com name='R:%s' in='n+00'/>"
                         "<com name='R:%s_counter' in='T+01'/>%s</match>\n  <replace><com name='L:ja_%s' in='c00' "
                         "out='n+00:00X'/><com name='L:ja_%s_said' in='c01' out='n+01:00X'/></replace></rule>\n"
                         % (name, digits, name, counter, name, name, name, after, name, name))
    else:
        digits, ten, hundred, _, _, _, zero, _ = NUMERALS[lang]
        d = dict(zip('0123456789', digits))
        tens = {str(10 * t): (d[str(t)] if t > 1 else '') + ten for t in range(1, 10)}
        teens = {str(10 + u): ten + (d[str(u)] if u else '') for u in range(10)}
        twos = {str(10 * t + 2): d[str(t)] + ten + d['2'] for t in range(2, 10)}
        scales = {'hundred': hundred, 'hundred_plural': hundred}
        base = {**d, **tens, **teens, **twos, **scales, 'parent': 'digitlkp_base', 'hundred_join': zero,
                'tens_join': ''}
        silent = {'hundred_join': ' '}
        case = {**base, **silent}
        upper = {**d, **tens, **twos, **scales,
                 **{k: d[k[0]] + ten + (d[k[1]] if k[1] != '0' else '') for k in teens}, **silent}
        out = ''.join(_lookup(n, _words(t)) for n, t in (('digitlkp_base', base), ('digitlkp', case),
                                                          ('digitlkp_ten_twenty', upper)))
        reader, element = 'H:numbers_zh', "<hrule name='numbers_zh' separator=','/>\n"
    out += "<regex name='digits'><![CDATA[^[0-9]{1,3}$]]></regex>\n" + element
    out += piece_rules(lang)
    # A piece beside other digits that no rule above reads (a run of eight digits or more, a
    # leading zero) is left as it is, spelled digit by digit, never read as a number of its own
    for side, regex in (('T+01', 'digit_first'),):  # raw text: the window reaches it
        out += ("<rule name='%s_piece' type='numbers'><match><com name='R:digits' in='n+00'/>"
                "<com name='R:%s' in='%s'/></match>\n"
                "  <replace><com name='R:digits' in='c00' out='n+00'/></replace></rule>\n" % (regex, regex, side))
    out += counters
    if lang != 'jp':
        # a piece with a leading zero that no rule above read (000 after a sentence was cut
        # inside an amount, 007) is said digit by digit: read as a number its zeros said nothing
        out += ("<regex name='lead_zero'><![CDATA[^0[0-9]{1,2}$]]></regex>\n<rule name='lead_zero' type='numbers'>"
                "<match><com name='R:lead_zero' in='n+00'/></match>\n"
                "  <replace><com name='L:spell_marked' in='c00' out='n+00:00X'/></replace></rule>\n")
    out += ("<rule name='number' type='numbers'><match><com name='R:%s' in='n+00'/></match>\n"
            % ('whole' if lang == 'jp' else 'digits') +   # 0 and a leading zero: spelled
            "  <replace><com name='%s' in='c00' out='n+00:00X'/></replace></rule>\n" % reader)
    return out


@functools.lru_cache(maxsize=None)
def _chinese_group(v, inner, lang):
    """The characters of a group of four digits 0 < v < 10**4 (inner: after a higher group)."""
    digits, ten, hundred, thousand, _, _, zero, two = NUMERALS[lang]
    out, started, gap = [], False, False
    for d, unit in zip('%04d' % v, (thousand, hundred, ten, '')):
        if d == '0':
            gap = gap or started
            continue
        if gap:
            out.append(zero)
        gap = False
        if not (unit == ten and d == '1' and not started and not inner):
            out.append(two if d == '2' and unit == thousand else digits[int(d)])
        if unit:
            out.append(unit)
        started = True
    return tuple(out)


def chinese_number(n, lang):
    """The characters that read 0 <= n < 10**9 (10005: 一万零五, 2006: 两千零六)."""
    _, _, _, _, wan, yi, zero, two = NUMERALS[lang]
    if n == 0:
        return [zero]
    out, higher, gap = [], False, False
    for part, unit in ((n // 10**8, yi), (n // 10**4 % 10**4, wan), (n % 10**4, '')):
        if part == 0:
            gap = gap or higher
            continue
        if higher and (gap or part < 1000):
            out.append(zero)
        out += [two] if unit and part == 2 and not higher else _chinese_group(part, higher, lang)
        if unit:
            out.append(unit)
        higher, gap = True, False
    return out


# Japanese number words: a digit with its unit is one word, read with the sound changes a
# speaker makes (三百 さんびゃく, 六百 ろっぴゃく, 三千 さんぜん, 八千 はっせん); one alone
# before 十, 百 and 千 is not said (百, not 一百), before 万 it is (一万 いちまん).
JA_DIGITS = dict(zip('一二三四五六七八九', 'イチ ニ サン ヨン ゴ ロク ナナ ハチ キュウ'.split()))
JA_DIGITS_OF = dict(enumerate(' 一二三四五六七八九'))
JA_UNITS = (('千', 'セン', {'三': 'サンゼン', '八': 'ハッセン'}),
            ('百', 'ヒャク', {'三': 'サンビャク', '六': 'ロッピャク', '八': 'ハッピャク'}),
            ('十', 'ジュウ', {}))


def japanese_number_words():
    """(word, katakana reading) of every word japanese_number gives."""
    out = list(JA_DIGITS.items()) + [('万', 'マン')]
    for unit, reading, changed in JA_UNITS:
        out.append((unit, reading))
        out += [(d + unit, changed.get(d, r + reading)) for d, r in JA_DIGITS.items() if d != '一']
    return out


@functools.lru_cache(maxsize=None)
def _japanese_group(v):
    """The words of a group of four digits 0 <= v < 10**4."""
    return tuple(('' if unit and d == '1' else JA_DIGITS_OF[int(d)]) + unit
                 for d, unit in zip('%04d' % v, [u for u, _, _ in JA_UNITS] + ['']) if d != '0')


def japanese_number(n):
    """The words that read 1 <= n < 10**8 in Japanese (12345: 一 万 二千 三百 四十 五)."""
    if n == 0:
        return ['ゼロ']
    return (list(_japanese_group(n // 10**4)) + ['万'] if n >= 10**4 else []) + list(_japanese_group(n % 10**4))


def check_japanese_numbers():
    """Stops unless japanese_number reads as num2words does (Debian's python3-num2words)."""
    from num2words import num2words
    reading = dict(japanese_number_words())
    values = [a * 10**4 + b for a in range(1000) for b in (0, 1, 10, 100, 1000, 6, 2006, 3800, 9999)]
    values += [a * 10**4 + b for a in (0, 1, 3, 100, 6080) for b in range(10**4)]
    for v in values:
        if v and hiragana(''.join(reading[w] for w in japanese_number(v))) != num2words(v, lang='ja', reading=True):
            sys.exit('build_cjk_language: %d read %s' % (v, ' '.join(japanese_number(v))))


NUMBER_READING = {'cn': lambda n: chinese_number(n, 'cn'), 'hk': lambda n: chinese_number(n, 'hk'),
                  'jp': japanese_number}


# Numbers of four to seven digits as the light parser cuts them: pieces of three digits,
# the last one shorter (1234567: 123 456 7). Each piece's words are what the number's
# reading adds over the reading of the digits before it with zeros for the rest, which
# depends only on the piece and on whether the digit before it is a zero (a 零 before a
# nonzero piece); a rule per shape reads the head and rewrites the pieces after it.
PIECE_SHAPES = ((7, (3, 3, 1)), (6, (3, 3)), (5, (3, 2)), (4, (3, 1)))


def piece_rules(lang):
    tables, rules = {}, ''

    def add(name, key, words):
        table = tables.setdefault(name, {})
        value = ' '.join(words) or ' '   # a piece of zeros adds nothing (an empty word)
        if table.setdefault(key, value) != value:
            sys.exit('build_cjk_language: the reading of piece %s of %s depends on more than the digit before it'
                     % (key, name))

    def walk(length, shape, prefix, before):
        # every number of the shape, each start of it read once
        i = [sum(shape[:k]) for k in range(len(shape))].index(len(prefix))
        size = shape[i]
        for v in range(10 ** (size - 1) if i == 0 else 0, 10 ** size):
            piece = '%0*d' % (size, v)
            words = NUMBER_READING[lang](int((prefix + piece).ljust(length, '0')))
            name = 'zh_head%d' % length if i == 0 else 'zh_piece%d_%d%s' % (length, i, '_z' if prefix[-1] == '0' else '')
            add(name, piece, words[len(before):])
            if i + 1 < len(shape):
                walk(length, shape, prefix + piece, words)

    for length, shape in PIECE_SHAPES:
        walk(length, shape, '', [])
    regex = {'head_0': '^[1-9][0-9]0$', 'head_1': '^[1-9][0-9][1-9]$', 'mid_0': '^[0-9][0-9]0$',
             'mid_1': '^[0-9][0-9][1-9]$', 'piece3': '^[0-9]{3}$', 'piece2': '^[0-9]{2}$', 'piece1': '^[0-9]$',
             'piece23': '^[0-9]{2,3}$', 'digits_marked': '^[0-9]{1,2}[.,:]', 'digit_first': '^[.,:]?[0-9]', 'digit_last': '[0-9][.,:]?$'}
    rules = ''.join("<regex name='%s'><![CDATA[%s]]></regex>\n" % kv for kv in regex.items())
    rules += ''.join(_lookup(n, t) for n, t in sorted(tables.items()))
    # longer runs first: a run of eight digits or more (which the bridge spells before) is left alone
    keep = "<replace><com name='R:digits' in='c00' out='n+00'/></replace></rule>\n"
    rules += ("<rule name='digits_run3' type='numbers'><match><com name='R:digits' in='n+00'/>"
              "<com name='R:piece3' in='T+01'/><com name='R:piece3' in='T+02'/>"
              "<com name='R:digit_first' in='T+03'/></match>" + keep)
    rules += ("<rule name='digits_run2' type='numbers'><match><com name='R:digits' in='n+00'/>"
              "<com name='R:piece3' in='T+01'/>"
              "<com name='R:piece23' in='T+02'/></match>" + keep)
    # nor is a run whose third piece goes on into a mark: 1234567.5 is no 123456 and then 7.5
    rules += ("<rule name='digits_run_marked' type='numbers'><match><com name='R:digits' in='n+00'/>"
              "<com name='R:piece3' in='T+01'/><com name='R:digits_marked' in='T+02'/></match>" + keep)
    rules += ("<rule name='digits_after' type='numbers'><match><com name='R:digits' in='n+00'/>"
              "<com name='R:digit_last' in='T-01'/></match>" + keep)
    if lang != 'jp':
        # a year is said digit by digit (2026年: 二零二六年); Japanese says it as a number
        rules += ("<regex name='year'><![CDATA[^年$]]></regex>\n<rule name='year' type='numbers'><match>"
                  "<com name='R:piece3' in='n+00'/><com name='R:piece1' in='T+01'/><com name='R:year' in='T+02'/>"
                  "</match>\n  <replace><com name='L:spell_marked' in='c00' out='n+00:00X'/>"
                  "<com name='L:spell_marked' in='c01' out='n+01:00X'/></replace></rule>\n")
    for length, shape in PIECE_SHAPES:
        variants = [('0', '_z'), ('1', '')]
        for head_end, z1 in variants:
            for mid_end, z2 in (variants if len(shape) == 3 else [('', '')]):
                match = "<com name='R:head_%s' in='n+00'/>" % head_end
                match += "<com name='R:%s' in='T+01'/>" % ('mid_' + mid_end if mid_end else 'piece%d' % shape[1])
                if len(shape) == 3:
                    match += "<com name='R:piece%d' in='T+02'/>" % shape[2]
                replace = "<com name='L:zh_head%d' in='c00' out='n+00:00X'/>" % length
                replace += "<com name='L:zh_piece%d_1%s' in='c01' out='n+01:00X'/>" % (length, z1)
                if len(shape) == 3:
                    replace += "<com name='L:zh_piece%d_2%s' in='c02' out='n+02:00X'/>" % (length, z2)
                rules += ("<rule name='number%d_%s%s' type='numbers'><match>%s</match>\n  <replace>%s</replace></rule>\n"
                          % (length, head_end, mid_end, match, replace))
    return rules


# Numbers with a thousands separator or a decimal point. The light parser cuts them into
# pieces of three bytes like any other word (12,345: "12," "345"; 3.14: "3.1" "4"), and a
# piece that holds a mark matched no rule, so its digits went unspoken. The shapes below
# are read whole: the integer as a number, then the point and each digit after it
# (3.5: 三点五). As for the plain pieces, a piece's words are what the reading of the digits
# up to its end adds, and may depend on whether the digit before it is 0; the builder
# checks that, and that a piece's words follow on from those before it. A run of marks and
# digits of another shape (1,234,567) is spelled digit by digit, the point read, so that no
# digit is lost.
# A piece is matched in its raw text (T+00): the normal form has lost a mark at its end.
SEPARATED = ('ddd,ddd', 'dd,ddd', 'd,ddd', 'ddd.dd', 'ddd.d', 'dd.dd', 'dd.d', 'd.dd', 'd.d')
POINT = {'cn': '点', 'hk': '點', 'jp': '点'}


def _cut(text):
    return [text[i:i + 3] for i in range(0, len(text), 3)]


def _separated_reading(text, length, lang):
    """Words for the start `text` of a separated number whose integer has `length` digits."""
    integer, point, fraction = text.partition('.')
    numerals = ['ゼロ'] + list(JA_DIGITS) if lang == 'jp' else NUMERALS[lang][0]
    return (NUMBER_READING[lang](int(integer.replace(',', '').ljust(length, '0'))) +
            ([POINT[lang]] + [numerals[int(c)] for c in fraction] if point else []))


def separator_rules(lang):
    if lang not in POINT:
        return ''
    numerals = NUMERALS[lang][0] if lang in NUMERALS else '0123456789'
    spell = {}
    for n in (1, 2, 3):
        for key in map(''.join, itertools.product('0123456789.,:', repeat=n)):
            if any(c.isdigit() for c in key):
                words = [numerals[int(c)] if c.isdigit() else POINT[lang] for c in key if c not in ',:']
                spell[key] = ' '.join(words) or ' '
    # no group in the pattern: a rule's match is the first group where there is one
    regex = {'marked': '^[0-9.,:]*[0-9][.,:][0-9.,:]*$|^[0-9.,:]*[.,:][0-9][0-9.,:]*$',
             'mark_inner': '^[0-9.,:]*[.,:][0-9][0-9.,:]*$', 'mark_last': '[0-9][.,:]?$',
             'mark_first': '^[.,:]?[0-9]', 'unread': '^[0-9.,:]+$'}
    # a piece a rule has read already keeps its raw text, but its normal form is the words
    unread = "<com name='R:unread' in='n+00'/>"
    spelled = "<replace><com name='L:spell_marked' in='c00' out='n+00:00X'/></replace></rule>\n"
    rules = ("<rule name='marked_after' type='numbers'><match><com name='R:marked' in='T+00'/>"
             "<com name='R:mark_last' in='T-01'/>" + unread + "</match>" + spelled)
    # nor does a piece of digits that goes on from digits no rule read and on into a mark:
    # $12345.5 ("$12" "345" ".5") is no 345.5 (三百四十五点五) after 12, it is spelled
    regex['run_piece'], regex['mark_next'] = '^[0-9]+$', '^[0-9]{0,2}[.,:]'
    rules += ("<rule name='run_marked' type='numbers'><match><com name='R:run_piece' in='T+00'/>"
              "<com name='R:mark_last' in='T-01'/><com name='R:mark_next' in='T+01'/>" + unread + "</match>" + spelled)
    tables = {'spell_marked': spell}
    for s, shape in enumerate(SEPARATED):
        length = len(shape.split('.')[0].replace(',', ''))
        pieces = len(_cut(shape))
        digit_at = [i for i, c in enumerate(shape) if c == 'd']
        # where the digit before each piece after the head stands in the shape
        before = [max(i for i in digit_at if i < 3 * j) for j in range(1, pieces)]
        for values in itertools.product('0123456789', repeat=len(digit_at)):
            if length > 1 and values[0] == '0':
                continue
            chars = list(shape)
            for i, v in zip(digit_at, values):
                chars[i] = v
            text = ''.join(chars)
            said = []
            for j, piece in enumerate(_cut(text)):
                words = _separated_reading(text[:3 * j + len(piece)], length, lang)
                if words[:len(said)] != said:
                    sys.exit('build_cjk_language: the reading of %s does not follow on from its first pieces' % text)
                name = 'sep%d_%d%s' % (s, j, '_z' if j and text[before[j - 1]] == '0' else '')
                value = ' '.join(words[len(said):]) or ' '
                if tables.setdefault(name, {}).setdefault(piece, value) != value:
                    sys.exit('build_cjk_language: the reading of piece %s of %s depends on more than the digit '
                             'before it' % (piece, text))
                said = words
        for zeros in itertools.product((True, False), repeat=len(before)):
            chars = ['[0-9]' if c == 'd' else '\\' + c if c == '.' else c for c in shape]
            if length > 1:
                chars[0] = '[1-9]'
            for at, zero in zip(before, zeros):
                chars[at] = '0' if zero else '[1-9]'
            name = 'sep%d_%s' % (s, ''.join('z' if z else 'n' for z in zeros))
            for j in range(pieces):
                regex['%s_%d' % (name, j)] = '^%s$' % ''.join(chars[3 * j:3 * j + 3])
            match = ''.join("<com name='R:%s_%d' in='T+%02d'/>" % (name, j, j) for j in range(pieces)) + unread
            # a longer run of digits and marks goes on after the shape: spelled
            rules += ("<rule name='%s_more' type='numbers'><match>%s<com name='R:mark_first' in='T+%02d'/></match>"
                      % (name, match, pieces) + spelled)
            replace = ''.join("<com name='L:sep%d_%d%s' in='c%02d' out='n+%02d:00X'/>"
                              % (s, j, '_z' if j and zeros[j - 1] else '', j, j) for j in range(pieces))
            rules += ("<rule name='%s' type='numbers'><match>%s</match>\n  <replace>%s</replace></rule>\n"
                      % (name, match, replace))
    rules += time_rules(lang, regex, tables, unread, spelled)
    # a mark at a piece's end is punctuation unless digits follow it (我有12,你呢: 十二)
    rules += ("<rule name='marked_end' type='numbers'><match><com name='R:marked' in='T+00'/>"
              "<com name='R:mark_first' in='T+01'/>" + unread + "</match>" + spelled)
    rules += "<rule name='marked' type='numbers'><match><com name='R:mark_inner' in='T+00'/>" + unread + "</match>" + spelled
    return (''.join("<regex name='%s'><![CDATA[%s]]></regex>\n" % kv for kv in regex.items()) +
            ''.join(_lookup(n, t) for n, t in sorted(tables.items())) + rules)


# Times of day, 3:45, 15:30 and 3:45:20, cut like the numbers above ("3:4" "5", "15:" "30",
# "3:4" "5:2" "0"): the hour, 点 (Japanese 時), the minutes and 分, the seconds and 秒; a whole
# hour is the hour alone (3:00: 三点), minutes below ten take 零 (3:05: 三点零五分), and two
# o'clock counts with 两 (两点). With seconds the minutes are always said (3:00:20: 三点零分二十秒,
# as a clock is read). A word belongs to the piece that holds its first digit, so a piece's
# words depend only on the piece and on whether the digit before it is 0 (the builder
# checks). Hours past 23, minutes or seconds past 59 are no time: their digits are spelled.
# The shapes with seconds come first: 3:45 starts 3:45:20.
TIMES = ('dd:dd:dd', 'd:dd:dd', 'dd:dd', 'd:dd')
HOUR = {'cn': '点', 'hk': '點', 'jp': ''}
MINUTE, SECOND = '分', '秒'
# Japanese says the hour and the minutes with the counter fused on (四時 よじ, 五分 ごふん,
# 十分 じゅっぷん); those words are written in kana, as the kanji (十分 じゅうぶん, enough) mean
# something else in running text. The tens of minutes are said apart (四 十 五分); seconds
# have no sound change: the number, then びょう (二十 びょう).
JA_HOURS = dict(zip(range(10), 'れいじ いちじ にじ さんじ よじ ごじ ろくじ しちじ はちじ くじ'.split()))
JA_MINUTES = dict(zip(range(1, 10), 'いっぷん にふん さんぷん よんぷん ごふん ろっぷん ななふん はっぷん きゅうふん'.split()))
JA_TENS = ('じゅうじ', 'じゅっぷん')
# whole hundreds of minutes fuse too (百分 ひゃっぷん, 三百分 さんびゃっぷん); 120分 is 百 にじゅっぷん
JA_HUNDRED_MINUTES = dict(zip(range(1, 10), 'ひゃっぷん にひゃっぷん さんびゃっぷん よんひゃっぷん ごひゃっぷん ろっぴゃっぷん '
                                            'ななひゃっぷん はっぴゃっぷん きゅうひゃっぷん'.split()))
JA_SECOND, JA_NO_MINUTES, JA_NO_SECONDS = 'びょう', 'れいふん', 'れいびょう'
# dates: the months, and the days that have words of their own (3日 みっか); the others are
# the number and にち (11日 じゅう いち にち)
JA_MONTHS = dict(zip(range(1, 13), 'いちがつ にがつ さんがつ しがつ ごがつ ろくがつ しちがつ はちがつ くがつ じゅうがつ '
                                   'じゅういちがつ じゅうにがつ'.split()))
JA_DAYS = dict(zip((1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14, 20, 24), 'ついたち ふつか みっか よっか いつか むいか なのか ようか '
                   'ここのか とおか じゅうよっか はつか にじゅうよっか'.split()))
JA_DAY = 'にち'


def japanese_time_words():
    return (list(JA_HOURS.values()) + list(JA_MINUTES.values()) + list(JA_TENS) + list(JA_MONTHS.values()) +
            list(JA_DAYS.values()) + list(JA_HUNDRED_MINUTES.values()) + [JA_DAY, JA_SECOND, JA_NO_MINUTES, JA_NO_SECONDS])


def _japanese_minutes(n):
    """The words of n minutes, 1 <= n < 1000, as a length of time (90分 九 じゅっぷん)."""
    if n < 100:
        return [w for w, _ in _japanese_time(1, n, 0, 0)[1:]]
    if n % 100 == 0:
        return [JA_HUNDRED_MINUTES[n // 100]]
    return japanese_number(n // 100 * 100) + _japanese_minutes(n % 100)


def _japanese_time(h, m, tens, units, seconds=False):
    """The words of the time h:m, each with the index of the character it belongs to; with
    seconds, the minutes are said when they are 0 as well."""
    words = ([] if h < 10 else [] if h % 10 == 0 and h < 20 else [JA_DIGITS_OF[h // 10]] if h % 10 == 0 else
             japanese_number(h // 10 * 10))
    hour = [(w, 0) for w in words + [JA_TENS[0] if h % 10 == 0 and h else JA_HOURS[h % 10]]]
    if not m:
        return hour + ([(JA_NO_MINUTES, units)] if seconds else [])
    out = [(JA_DIGITS_OF[m // 10], tens)] if m >= 20 else []
    if m % 10 == 0:
        return hour + out + [(JA_TENS[1], units)]
    return hour + out + ([('十', units)] if m >= 10 else []) + [(JA_MINUTES[m % 10], units)]


def _seconds_words(s, tens, units, lang):
    if lang == 'jp':
        if not s:
            return [(JA_NO_SECONDS, units)]
        said = japanese_number(s)   # 45: 四十 五, 20: 二十, 5: 五
        return [(w, tens if s >= 10 and k == 0 else units) for k, w in enumerate(said)] + [(JA_SECOND, units)]
    return _chinese_count(s, tens, units, lang) + [(SECOND, units)]


def _chinese_count(m, tens, units, lang):
    """Minutes or seconds in Chinese (零 before a single digit: 三点零五分)."""
    if m < 10:   # the 零 goes with the digit: 3:0 alone may be a whole hour
        return [(NUMERALS[lang][6], units)] + ([(NUMERALS[lang][0][m], units)] if m else [])
    said = chinese_number(m, lang)
    return [(w, tens) for w in said[:-1]] + [(said[-1], units if m % 10 else tens)]


def _time_words(text, lang):
    """Each word of the time `text` with the index of the character it belongs to."""
    parts = text.split(':')
    h, m = int(parts[0]), int(parts[1])
    colon, tens, units = len(parts[0]), len(parts[0]) + 1, len(parts[0]) + 2
    seconds = len(parts) == 3
    if lang == 'jp':
        out = _japanese_time(h, m, tens, units, seconds)
    else:
        out = [(w, 0) for w in ([NUMERALS[lang][7]] if h == 2 else chinese_number(h, lang))] + [(HOUR[lang], colon)]
        if m or seconds:
            out += _chinese_count(m, tens, units, lang) + [(MINUTE, units)]
    if seconds:
        out += _seconds_words(int(parts[2]), units + 2, units + 3, lang)
    return out


def time_rules(lang, regex, tables, unread, spelled):
    if lang not in HOUR:
        return ''
    rules = ''
    for t, shape in enumerate(TIMES):
        name = 'time%d' % t
        # the pieces after the first whose character before is a digit: their words may
        # depend on whether it is 0
        flagged = [j for j in range(1, len(_cut(shape))) if shape[3 * j - 1] == 'd']
        seen = {}   # the time's zero flags -> the texts of each piece
        for hour in range(24 if shape.index(':') == 2 else 10):
            for m in range(60):
                for sec in range(60) if shape.count(':') == 2 else (None,):
                    text = '%0*d:%02d' % (shape.index(':'), hour, m) + ('' if sec is None else ':%02d' % sec)
                    words = _time_words(text, lang)
                    zeros = tuple(text[3 * j - 1] == '0' for j in flagged)
                    pieces = seen.setdefault(zeros, [set() for _ in _cut(text)])
                    for j, piece in enumerate(_cut(text)):
                        table = '%s_%d%s' % (name, j, '_z' if j in flagged and text[3 * j - 1] == '0' else '')
                        value = ' '.join(w for w, at in words if at // 3 == j) or ' '
                        if tables.setdefault(table, {}).setdefault(piece, value) != value:
                            sys.exit('build_cjk_language: the reading of piece %s of %s depends on more than the digit '
                                     'before it' % (piece, text))
                        pieces[j].add(piece)
        for zeros, pieces in sorted(seen.items()):
            cut = '%s_%s' % (name, ''.join('z' if z else 'n' for z in zeros))
            match = ''
            for j, texts in enumerate(pieces):
                regex['%s_%d' % (cut, j)] = '|'.join('^%s$' % p for p in sorted(texts))
                match += "<com name='R:%s_%d' in='T+%02d'/>" % (cut, j, j)
            match += unread
            # more digits or marks after the shape: not this time, spelled
            rules += ("<rule name='%s_more' type='numbers'><match>%s<com name='R:mark_first' in='T+%02d'/></match>"
                      % (cut, match, len(pieces)) + spelled)
            replace = ''.join("<com name='L:%s_%d%s' in='c%02d' out='n+%02d:00X'/>"
                              % (name, j, '_z' if j in flagged and zeros[flagged.index(j)] else '', j, j)
                              for j in range(len(pieces)))
            rules += ("<rule name='%s' type='numbers'><match>%s</match>\n  <replace>%s</replace></rule>\n"
                      % (cut, match, replace))
    return rules


# Money written with a sign before the number ($5, ¥1,200, €120000, $5.50): said as the number
# and then the currency (五美元, 一千二百元; Japanese 五ドル, 千二百円). The parser cuts the sign
# and the amount into pieces of three bytes like any other word ("$12" "00", "¥1" ",20" "0",
# "€" "120" "0"); a piece's words are what the reading of the digits up to its end adds (the
# builder checks that they follow on and depend only on the piece and on whether the last
# digit before it is 0), a sign that is a piece of its own is silent, and the currency follows
# the last piece. Up to six digits, with or without thousands separators; cents after up to
# four (¥1,200.50). A leading zero only where the whole amount is one piece ($0 零美元, $05
# 五美元) or before the point ($0.5). A longer amount, or one with another mark, is left to
# the rules below.
# Cents are said as a decimal number, as a speaker says the amount written so (五点五美元, not
# 五美元五十美分, which is the sum put in other words); a zero at their end adds nothing to the
# amount and is not said ($5.50 五点五美元, $5.00 五美元).
CURRENCIES = {'cn': (('$', '美 元'), ('¥', '元'), ('￥', '元'), ('£', '英 镑'), ('€', '欧 元')),
              'hk': (('$', '元'), ('¥', '元'), ('￥', '元'), ('£', '英鎊'), ('€', '歐元')),
              'jp': (('$', 'ドル'), ('¥', '円'), ('￥', '円'), ('£', 'ポンド'), ('€', 'ユーロ'))}
# longer amounts first: a shorter one's guard would stop them
MONEY_SHAPES = ('d,ddd.dd', 'd,ddd.d', 'dddd.dd', 'dddd.d', 'ddd.dd', 'ddd.d', 'dd.dd', 'dd.d', 'd.dd', 'd.d',
                'ddd,ddd', 'dd,ddd', 'd,ddd', 'dddddd', 'ddddd', 'dddd', 'ddd', 'dd', 'd')
# a Japanese yen has no cents in use (the sen went out in 1953): its amounts are whole
NO_CENTS = {'jp': ('¥', '￥')}


def money_shapes(lang, sign):
    return tuple(s for s in MONEY_SHAPES if '.' not in s or sign not in NO_CENTS.get(lang, ()))


# Japanese: the bridge's zero pass has turned every 0 after a character that is not a digit
# into the word ゼロ before the rules see the text (¥120,000: ¥120,ゼロゼロゼロ; 1,050円:
# 1,ゼロ50円; €0.5: €ゼロ.5). The parser cuts ゼロ into its two characters, a piece each; in
# a shape they are Z and R, and a digit after a mark or a ゼロ is never 0.
ZERO_CHARS = {'Z': 'ゼ', 'R': 'ロ'}
# a number's zero before the point or among the cents (零点五, 五点零五: れい, as num2words says)
DECIMAL_ZERO = {'cn': '零', 'hk': '零', 'jp': '零'}


def _byte_cut(text):
    """The text in the parser's pieces: at most three bytes, never a character split; the
    characters of ゼロ (Z, R) of three bytes each."""
    pieces = ['']
    for c in text:
        if pieces[-1] and (c in ZERO_CHARS or pieces[-1] in ZERO_CHARS or len((pieces[-1] + c).encode()) > 3):
            pieces.append('')
        pieces[-1] += c
    return pieces


def _zero_pass_shapes(shape, lead_zero):
    """The shapes `shape` takes after the Japanese zero pass: each run of digits after the
    sign or a mark starts with 0 to all of its digits as ゼロ, ZR (the first run only where
    the amount may start with 0), and the digit after those is not 0."""
    runs = [m.span() for m in re.finditer('d+', shape)]
    choices = [range(0, (b - a) + 1) if k or lead_zero else range(1) for k, (a, b) in enumerate(runs)]
    for zeros in itertools.product(*choices):
        out = list(shape)
        for (a, _), z in reversed(list(zip(runs, zeros))):
            out[a:a + z] = 'ZR' * z
        yield ''.join(out)


def _amount_reading(lang, signed):
    """The words of an amount's text (digits, marks, ZR for a 0). With a sign, the cents as a
    decimal with its last zeros unsaid; without, a separated number, every digit said."""
    number = functools.lru_cache(maxsize=None)(NUMBER_READING[lang])
    numerals = DECIMAL_ZERO[lang] + (''.join(JA_DIGITS) if lang == 'jp' else NUMERALS[lang][0][1:])

    def read(text):
        text = text.replace('Z', '0').replace('R', '')
        integer, point, fraction = text.partition('.')
        if not signed:
            return _separated_reading(text, len(integer.replace(',', '')), lang)
        fraction = fraction.rstrip('0')
        whole = int(integer.replace(',', ''))
        said = number(whole) if whole or not point else [DECIMAL_ZERO[lang]]   # $0 ゼロドル, $0.00 零ドル
        return said + ([POINT[lang]] + [numerals[int(c)] for c in fraction] if fraction else [])
    return read


def _money_pieces(shape, reading, lead_zero, zero_pass):
    """The pieces of `shape` (the sign's bytes as S, then d for a digit and its marks, Z for
    ゼロ), the last digit before each piece (None before the first digit), the pieces whose
    words depend on whether that digit is 0, the digits that are never 0, and {(piece,
    whether that digit is 0 where it matters, piece text): words} of every amount.
    A piece says the words that every amount going on from the pieces up to it starts with,
    past those of the pieces before: 110,000 is 十一万, so "¥1" says 十 and "10," 一 万."""
    pieces = _byte_cut(shape)
    starts = [len(''.join(pieces[:j])) for j in range(len(pieces))]
    digit_at = [i for i, c in enumerate(shape) if c == 'd']
    before = [max((i for i in digit_at if i < at), default=None) for at in starts]
    first = min(i for i, c in enumerate(shape) if c in 'dZ')
    # after the zero pass a digit after anything but a digit is not 0; else only the first
    nonzero = {i for i in digit_at if (zero_pass and shape[i - 1:i] != 'd') or (i == first and not lead_zero)}
    out = {}

    def walk(j, text):
        # the words every amount starting with text starts with; each following piece's own recorded
        fill = [i for i in range(starts[j], starts[j] + len(pieces[j])) if shape[i] == 'd']
        ranges = ['123456789' if i in nonzero else '0123456789' for i in fill]
        children = []
        for values in itertools.product(*ranges):
            chars = list(pieces[j])
            for i, v in zip(fill, values):
                chars[i - starts[j]] = v
            now = text + ''.join(chars)
            said = walk(j + 1, now) if j + 1 < len(pieces) else reading(now.lstrip('S'))
            children.append((now, ''.join(chars), said))
        common = os.path.commonprefix([said for _, _, said in children]) if j else []
        for now, piece, said in children:
            key = (j, before[j] is not None and now[before[j]] == '0', piece)
            if out.setdefault(key, said[len(common):]) != said[len(common):]:
                sys.exit('build_cjk_language: the reading of piece %s of %s depends on more than the digit before it'
                         % (piece, now))
        return common

    walk(0, '')
    # a piece whose words do not depend on that digit (or where it is never 0) needs no rule
    # of its own for each
    flagged = []
    for j in range(1, len(pieces)):
        zero = {k[2]: v for k, v in out.items() if k[:2] == (j, True)}
        if zero and zero != {k[2]: v for k, v in out.items() if k[:2] == (j, False)}:
            flagged.append(j)
    return pieces, before, flagged, nonzero, {(j, z and j in flagged, t): v for (j, z, t), v in out.items()}


def _amount_rules(name, marked, sign, currency, cut, tables, regex, more):
    """The rules of one shape of amount: `marked` is the shape with the sign's bytes as S,
    `cut` its _money_pieces."""
    pieces, before, flagged, nonzero, words = cut
    last = len(pieces) - 1
    keep = "<replace><com name='R:digits' in='c00' out='n+00'/></replace></rule>\n"
    for (j, zero, text), said in words.items():
        table = '%s_%d%s' % (name, j, '_z' if zero else '')
        value = ' '.join(said + ([currency] if j == last and currency else [])) or ' '
        key = text.replace('S' * len(sign.encode()), sign)
        tables.setdefault(table, {})[ZERO_CHARS.get(key, key)] = value
    rules = ''
    for zeros in itertools.product((True, False), repeat=len(flagged)):
        if any(z and before[j] in nonzero for j, z in zip(flagged, zeros)):
            continue   # that digit is never 0
        chars = ['[1-9]' if i in nonzero else '[0-9]' if ch == 'd' else ZERO_CHARS[ch] if ch in ZERO_CHARS else
                 '\\.' if ch == '.' else ch for i, ch in enumerate(marked)]
        for j, z in zip(flagged, zeros):
            chars[before[j]] = '0' if z else '[1-9]'
        at = 0
        cut_name = '%s_%s' % (name, ''.join('z' if z else 'n' for z in zeros))
        # a first piece with digits is matched by its text, which no rule has read yet; a
        # sign of its own leaves the piece no digits
        shared = 'd' in pieces[0]
        match = "<com name='R:digits' in='n+00'/>" if shared else ''
        for j, piece in enumerate(pieces):
            body = ''.join(chars[at:at + len(piece)]).replace('S' * len(sign.encode()), re.escape(sign))
            at += len(piece)
            regex['%s_%d' % (cut_name, j)] = '^%s$' % body
            match += "<com name='R:%s_%d' in='T+%02d'/>" % (cut_name, j, j)
        # more digits or a mark after the shape: not this amount (a sign of its own is
        # then silent, and the number rules read the digits)
        rules += ("<rule name='%s_more' type='numbers'><match>%s<com name='R:%s' in='T+%02d'/>"
                  "</match>" % (cut_name, match, more, len(pieces)) +
                  (keep if shared else "<replace><com name='L:money_sign' in='c00' out='n+00:00X'/>"
                                       "</replace></rule>\n"))
        if not shared:
            tables.setdefault('money_sign', {})[sign] = ' '
        replace = ''.join("<com name='L:%s_%d%s' in='c%02d' out='n+%02d:00X'/>"
                          % (name, j, '_z' if j in flagged and zeros[flagged.index(j)] else '', j + shared, j)
                          for j in range(len(pieces)))
        rules += ("<rule name='%s' type='numbers'><match>%s</match>\n  <replace>%s</replace></rule>\n"
                  % (cut_name, match, replace))
    return rules


def money_rules(lang):
    if lang not in CURRENCIES:
        return ''
    zero_pass = lang == 'jp'
    tables, regex, rules = {}, {}, ''
    # after the zero pass a lone mark may stand before a ゼロ (¥1,ゼロ50: "¥1" "," "ゼロ" "50")
    regex['amount_more'] = '^[.,:]?[0-9]' + ('|^[.,:]$|^%s$' % ZERO_CHARS['Z'] if zero_pass else '')
    cuts = {}   # the shape -> its pieces, read once for the signs of that length
    signed = [(c, sign, currency, money_shapes(lang, sign)) for c, (sign, currency) in enumerate(CURRENCIES[lang])]
    # Japanese: a separated number with a ゼロ after its first digit, that the separator rules
    # do not read (1,ゼロゼロゼロ円). One that starts with ゼロ (0.5: ゼロ.5) has no rule: the
    # rules of numbers are not tried on a word of letters, and ゼロ 点 五 is what is said.
    unsigned = [(len(signed), '', '', SEPARATED)] if zero_pass else []
    for c, sign, currency, shapes in signed + unsigned:
        reading = _amount_reading(lang, bool(sign))
        for s, shape in enumerate(shapes):
            marked = 'S' * len(sign.encode()) + shape
            plain = _byte_cut(marked)
            integer = shape.split('.')[0]
            # the amount may start with 0 where it is all one piece, or before the point
            lead_zero = marked.index('d') >= len(''.join(plain[:-1])) or integer == 'd' and '.' in shape
            variants = list(_zero_pass_shapes(marked, lead_zero)) if zero_pass else [marked]
            for v, variant in enumerate(variants):
                if not sign and ('Z' not in variant or variant[0] == 'Z'):
                    continue
                key = (variant, bool(sign))
                if key not in cuts:
                    cuts[key] = _money_pieces(variant, reading, lead_zero, zero_pass)
                rules += _amount_rules('money%d_%d_%d' % (c, s, v), variant, sign, currency, cuts[key], tables, regex,
                                       'amount_more')
    return (''.join("<regex name='%s'><![CDATA[%s]]></regex>\n" % kv for kv in regex.items()) +
            ''.join(_lookup(n, t) for n, t in sorted(tables.items())) + rules)


def share_alike(rules, template):
    """The number rules with each table and expression written once: the shapes of money,
    times and separated numbers write many alike under names of their own, and every one
    of them is read at each load of the language. A later copy gives way to the first of
    its kind, and the rules that named it name the first; what the rules say is the same."""
    first, defined, rename = {}, set(), {}

    def keep(m):
        kind, name, body = m.group(1), m.group(2), m.group(3)
        key = (kind, body)
        # a name given twice is refused by the reader after its first, so it never stands in
        if (kind, name) not in defined and key in first and not name.endswith('dotall'):
            rename[('L' if kind == 'lookup' else 'R', name)] = first[key]
            return ''
        if (kind, name) not in defined and not name.endswith('dotall'):
            first.setdefault(key, name)
        defined.add((kind, name))
        return m.group(0)

    rules = re.sub(r"<(lookup|regex) name='([^']*)'><!\[CDATA\[(.*?)\]\]></\1>\n", keep, rules, flags=re.S)
    for kind, name in rename:
        if "'%s:%s'" % (kind, name) in template:
            sys.exit('build_cjk_language: the template rules name %s:%s, which the number rules share' % (kind, name))
    return re.sub(r"name='([LR]):([^']*)'",
                  lambda m: "name='%s:%s'" % (m.group(1), rename.get((m.group(1), m.group(2)), m.group(2))), rules)


def spelling_rules(template, lang=''):
    """The template's rules with one that spells a word made only of letters and digits,
    and the language's number rules before it."""
    rule = "<regex name='novowel'><![CDATA[^%s+$]]></regex>\n" % SPELLED
    numbers = share_alike(separator_rules(lang) + money_rules(lang) + number_rules(lang), template)
    if "<ordering name='default' sequence=''/>" not in template:
        sys.exit('build_cjk_language: the template rules have no empty default ordering to put the rules in')
    ordering = "<ordering name='default' sequence='%s'/>\n" % ('numbers' if numbers else '')
    return template.replace("<ordering name='default' sequence=''/>\n", rule + ordering + numbers, 1)


# --- Japanese -------------------------------------------------------------------------
def _kana_table():
    rows = {'': 'aiueo', 'k': 'かきくけこ', 's': 'さしすせそ', 't': 'たちつてと', 'n': 'なにぬねの',
            'h': 'はひふへほ', 'm': 'まみむめも', 'r': 'らりるれろ', 'g': 'がぎぐげご', 'z': 'ざじずぜぞ',
            'd': 'だぢづでど', 'b': 'ばびぶべぼ', 'p': 'ぱぴぷぺぽ'}
    vowels = 'aiueo'
    t = dict(zip('あいうえお', [[v] for v in vowels]))
    for c, kana in rows.items():
        if c:
            for k, v in zip(kana, vowels):
                t[k] = [c, v]
    t.update({'し': ['sh', 'i'], 'ち': ['ch', 'i'], 'つ': ['ts', 'u'], 'ふ': ['f', 'u'], 'じ': ['j', 'i'],
              'ぢ': ['j', 'i'], 'づ': ['z', 'u'], 'や': ['ya'], 'ゆ': ['yu'], 'よ': ['yo'], 'わ': ['w', 'a'],
              'ゐ': ['i'], 'ゑ': ['e'], 'を': ['o'], 'ん': ['jx'], 'ゔ': ['b', 'u'],
              'ぁ': ['a'], 'ぃ': ['i'], 'ぅ': ['u'], 'ぇ': ['e'], 'ぉ': ['o'], 'ゃ': ['ya'], 'ゅ': ['yu'],
              'ょ': ['yo'], 'ゎ': ['w', 'a']})
    return t


KANA = _kana_table()
SMALL_Y = {'ゃ': 'ya', 'ゅ': 'yu', 'ょ': 'yo', 'ぇ': 'ye'}
SMALL_VOWEL = {'ぁ': 'a', 'ぃ': 'i', 'ぅ': 'u', 'ぇ': 'e', 'ぉ': 'o'}
# sh, ch and j carry the palatal glide themselves
PALATAL = {'sh', 'ch', 'j'}
PLAIN_VOWEL = {'ya': 'a', 'yu': 'u', 'yo': 'o', 'ye': 'e'}
CONSONANTS = {'p', 't', 'k', 'f', 's', 'sh', 'h', 'ch', 'b', 'd', 'g', 'z', 'j', 'm', 'n', 'w', 'r', 'ts'}


def hiragana(s):
    return ''.join(chr(ord(c) - 0x60) if 'ァ' <= c <= 'ヶ' else c for c in s)


def kana_moras(kana):
    """Katakana or hiragana as moras, each a list of engine phones; None when a character
    has no reading."""
    s = hiragana(kana)
    moras, i = [], 0
    while i < len(s):
        c = s[i]
        if c == 'っ':
            moras.append(['Q'])
            i += 1
            continue
        if c == 'ー':
            if not moras or moras[-1][-1] in ('Q', 'jx'):
                return None
            v = moras[-1][-1]
            moras.append([PLAIN_VOWEL.get(v, v)])
            i += 1
            continue
        if c not in KANA:
            return None
        m = list(KANA[c])
        nxt = s[i + 1] if i + 1 < len(s) else ''
        if len(m) == 2 and m[1] == 'i' and nxt in SMALL_Y:
            # kya, sha: the consonant with the glide vowel (sh, ch and j with the plain one)
            y = SMALL_Y[nxt]
            m = [m[0], PLAIN_VOWEL[y] if m[0] in PALATAL else y]
            i += 1
        elif nxt in SMALL_VOWEL and c not in SMALL_VOWEL and c not in SMALL_Y:
            # fa, ti, di, we: the consonant with the small vowel
            m = ([m[0]] if len(m) == 2 else ['w'] if c == 'う' else []) + [SMALL_VOWEL[nxt]]
            i += 1
        moras.append(m)
        i += 1
    # a geminate doubles the next mora's consonant
    for k, m in enumerate(moras):
        if m == ['Q']:
            nxt = moras[k + 1] if k + 1 < len(moras) else None
            if not nxt or len(nxt) < 2:
                return None
            m[0] = nxt[0]
    return moras


def mora_phones(moras, particle):
    """Phones with pitch digits: a flat pattern, the first mora low and the others high
    (a particle low throughout), the digit on each mora's vowel or moraic nasal (a
    geminate's consonant has none)."""
    out = []
    for k, m in enumerate(moras):
        mark = '0' if k == 0 or particle else '2'
        out += m if len(m) == 1 and m[0] in CONSONANTS else m[:-1] + [m[-1] + mark]
    return out


NUMBER_CLASS, NUMBER_COST = 1295, 2000   # ipadic's class of numerals; below any of their costs
# A number word of two characters or more (六百) must cost less than its characters apart:
# ipadic joins two numerals at -3266, so 六 and 百 at NUMBER_COST each come to 734 together.
# Split, the word would end inside the rule's word, and the word after it (人, 年, 円) would
# lose the numeral before it and take its reading at the start of a sentence (ひと, not にん).
NUMBER_WORD_COST = 500


def japanese_lexicon(words_limit, text):
    rows = []
    for path in sorted(glob.glob(os.path.join(IPADIC, '*.csv'))):
        for line in open(path, encoding='euc_jp', errors='replace'):
            f = line.rstrip('\n').split(',')
            if len(f) < 13 or not f[0] or len(f[0]) > MAX_WORD:
                continue
            rows.append((f[0], int(f[1]), int(f[3]), f[4], (f[12], f[6] == '助数詞')))
    # each pronunciation of a word once, at its cheapest entry: the disambiguation chooses
    # among them by cost and context; a counter's entry besides, which follows a number
    # (600人 にん, 2026年 ねん, where the cheapest entries say ひと and とし)
    best = {}
    for surface, ctxt, cost, pos, key in rows:
        readings = best.setdefault(surface, {})
        if key not in readings or cost < readings[key][1]:
            readings[key] = (ctxt, cost, pos)
    # the number rules' words, read as numbers before any name (三百 さんびゃく, not みつお)
    for w, pron in japanese_number_words():
        best.setdefault(w, {})[(pron, False)] = (NUMBER_CLASS, NUMBER_COST if len(w) == 1 else NUMBER_WORD_COST, '名詞')
    for w in japanese_time_words():
        best.setdefault(w, {})[(w, False)] = (NUMBER_CLASS, NUMBER_COST, '名詞')
    cheapest = {w: min(c for _, c, _ in r.values()) for w, r in best.items()}
    singles = [w for w in best if len(w) == 1]
    longer = sorted((w for w in best if len(w) > 1), key=lambda w: cheapest[w])
    in_text = [w for w in longer if w in text]
    seen = set(in_text)
    rest = [w for w in longer if w not in seen][:words_limit or None]
    out, bad = [], 0
    for w in singles + in_text + rest:
        for (pron, _), (ctxt, cost, pos) in sorted(best[w].items(), key=lambda r: r[1][1]):
            moras = kana_moras(pron)
            if not moras:
                bad += 1
                continue
            phones = mora_phones(moras, pos == '助詞')
            fields = 'pos_%s weight_%d ctxt_%d acon_C1@0' % (pos, max(0, min(cost, 30000)), ctxt)
            out.append((w, phones, hiragana(pron), fields))
    # every kana reads as itself, dearer than any word
    for c in sorted(KANA):
        for k in (c, chr(ord(c) + 0x60)):
            if k not in best and ord(c) + 0x60 <= 0x30F6:
                moras = kana_moras(k)
                if moras:
                    out.append((k, mora_phones(moras, False), hiragana(k), 'pos_記号 weight_20000 ctxt_0 acon_C1@0'))
    return out, bad


def context_table(path):
    """ipadic's connection matrix as the disambiguation's context table."""
    lines = open(path).read().split('\n')
    n = int(lines[0].split()[0])
    body = [l for l in lines[1:] if l.strip()]
    return '%d context classes (ipadic connection costs)\n' % n + '\n'.join(body) + '\n'


def main():
    ap = arguments(LANGS, 'words beyond the characters and the text (0: all)')
    ap.add_argument('readings')
    a = ap.parse_args()
    table, phone_set, template, language, region = LANGS[a.lang]
    names, code_of = parse_tables(a.phone_tables, a.labels, table, phone_set)
    text = open(a.text, encoding='utf-8').read() if a.text else ''
    if a.lang == 'jp':
        check_japanese_numbers()
        lexicon, bad = japanese_lexicon(a.words, text)
    else:
        lexicon, bad = chinese_lexicon(a.lang, a.words, text)
    lexicon = letter_lexicon(a.lang, lexicon)
    used = {p.rstrip('0123456789') for _, phones, _, _ in lexicon for p in phones}
    missing = used - set(code_of)
    if missing:
        sys.exit('build_cjk_language: phones without a code: ' + ' '.join(sorted(missing)))
    os.makedirs(a.out, exist_ok=True)
    src = os.path.join(TEMPLATES, template)
    keep = ['TPOBJ_CONFIG.DEFAULT.xml']
    if a.lang == 'jp':
        keep += ['TPOBJ_JPACCENT.ACCENT.map', 'TPOBJ_JPACCENT.COMPOUND.map', 'TPOBJ_JPACCENT.NUMBERS.map']
    for name in keep:
        shutil.copy(os.path.join(src, name), os.path.join(a.out, name))
    write(a.out, 'TPOBJ_NRULES.DEFAULT.xml',
          spelling_rules(open(os.path.join(src, 'TPOBJ_NRULES.DEFAULT.xml'), encoding='utf-8').read(), a.lang))
    source = {'cn': 'rime-data-terra-pinyin', 'hk': 'rime-data-jyut6ping3', 'jp': 'mecab-ipadic'}[a.lang]
    write(a.out, 'TPOBJ_HEADER.DEFAULT.map', '# %s database from %s\nLANGUAGE %s\nREGION %s\n' %
          (language, source, language, region))
    # A compressed lexicon: a request reads it as one image, where a hash lexicon of
    # 300,000 words was most of a Japanese request's time to make and to free
    stale = os.path.join(a.out, 'TPOBJ_LEXHASH.MAIN.txt')  # the form earlier builds wrote
    if os.path.exists(stale):
        os.remove(stale)
    write(a.out, 'TPOBJ_LEXMGR.DEFAULT.txt', 'main:1')
    write(a.out, 'TPOBJ_LEXCOMP.MAIN.txt', '# Lexicon and readings from %s\n' % source +
          ''.join('%s\t%s%s\n' % (w, '_'.join(p), ' ' + f if f else '') for w, p, _, f in lexicon))
    write(a.out, 'TPOBJ_QZPHONEMAP.DEFAULT.map', '# engine phone names to the database codes of the bridge\n' +
          ''.join('%s %d\n' % (n, code_of[n]) for n in names[1:] if n in code_of))
    if a.lang == 'jp':
        write(a.out, 'TPOBJ_DISAMCTXT.DEFAULT.txt', context_table(os.path.join(IPADIC, 'matrix.def')))
    else:
        classes = 11
        write(a.out, 'TPOBJ_DISAMCTXT.DEFAULT.txt', '%d context classes (no costs: the longest words win)\n' % classes +
              ''.join('%d %d 0\n' % (i, j) for i in range(classes) for j in range(classes)))
    # nuclei: the phones that carry a tone or pitch digit, with it where a syllabic nasal
    # would otherwise be taken for an onset (Cantonese); onsets: the others, one at a time
    toned = {p for _, phones, _, _ in lexicon for p in phones if p[-1].isdigit()}
    if a.lang != 'hk':
        toned = {p.rstrip('0123456789') for p in toned}
    plain = {p for _, phones, _, _ in lexicon for p in phones if not p[-1].isdigit()}
    nuclei = sorted(toned)
    onsets = sorted(plain - {'ng'} if a.lang == 'cn' else plain)
    write(a.out, 'TPOBJ_SYLMAX.DEFAULT.txt', '# nuclei (the phones a tone or pitch mark falls on), then onsets\n' +
          ''.join('N_%s\n' % v for v in nuclei) + ''.join(c + '\n' for c in onsets))
    # a reading's engine phones beside it: a word read more than one way is told by the
    # phones the engine gave it
    with open(a.readings + '.part', 'w', encoding='utf-8') as f:
        f.write(''.join('%s\t%s\t%s\n' % (w, r, ','.join(str(names.index(p.rstrip('0123456789'))) for p in phones))
                        for w, phones, r, _ in lexicon))
    os.replace(a.readings + '.part', a.readings)
    print('build_cjk_language: %s: %d words, %d dictionary readings without phones' % (a.lang, len(lexicon), bad))


if __name__ == '__main__':
    main()

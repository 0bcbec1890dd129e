"""What mvtp_dump says of each sentence of a text, over a copy of a locale database, for the
sweeps that check readings against an outside program."""
import os
import shutil
import subprocess
import tempfile


def said(dump, data, lang, code, sentences):
    """Each sentence's words, as a list, in order: the sentences one a line through mvtp_dump
    over a scratch copy of data/<lang>_dic.dat."""
    work = tempfile.mkdtemp()
    try:
        shutil.copy(os.path.join(data, '%s_dic.dat' % lang), work)
        out = subprocess.run([dump, '-d', work, str(code)], input='\n'.join(sentences).encode(), stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, check=True).stdout.decode()
    finally:
        shutil.rmtree(work)
    result, words = [], None
    for line in out.split('\n'):
        f = line.split('\t')
        if f[0] == 'sentence':
            if words is not None:
                result.append(words)
            words = []
        elif f[0] == 'word' and len(f) > 2 and f[2]:
            words.append(f[2])
    result.append(words or [])
    return result


def compare(lang, cases, result, same):
    """Prints each case read otherwise than expected; returns (cases, misread), or None when
    the sentences read are not the sentences written."""
    if len(result) != len(cases):
        print('%s: %d sentences read, %d written FAILED' % (lang, len(result), len(cases)))
        return None
    bad = 0
    for (text, want), got in zip(cases, result):
        if not same(got, want):
            bad += 1
            print('%s: %s read %s, not %s FAILED' % (lang, text, ' '.join(got), want))
    return len(cases), bad

"""Compares number readings with num2words.

Input lines: language, number and our reading (words separated by single spaces), split by
tabs. Hyphens and commas of num2words become spaces. Where num2words writes a language
differently by design, the comparison says so below. Prints each mismatch; exit status 1
when there is one.
"""
import re
import sys

from num2words import num2words


def italian(text):
    # num2words writes an Italian number as one word and drops the final o of cento before
    # otto and ottanta (centotto); ours are the words of the reading. It accents a final tre
    # in some compounds (ventitré) and not in others (centoventitre), and after cento it
    # writes diciotto as "dicotto": both sides are compared without those two differences.
    s = text.replace(" ", "").replace("centoo", "cento")
    return s.replace("tré", "tre").replace("dicotto", "diciotto")


def main():
    bad = 0
    for line in open(sys.argv[1], encoding="utf-8"):
        lang, n, ours = line.rstrip("\n").split("\t")
        want = re.sub(r"\s+", " ", num2words(int(n), lang=lang).replace("-", " ").replace(",", " ")).strip()
        got = " ".join(ours.split())
        if lang == "it":
            got, want = italian(got), italian(want)
        if got != want:
            bad += 1
            if bad <= 20:
                print("%s %s: ours '%s', num2words '%s'" % (lang, n, got, want))
    print("%d mismatches" % bad)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())

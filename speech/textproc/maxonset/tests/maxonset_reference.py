#!/usr/bin/env python3
"""Maximum-onset syllabification written independently from its description, as the
check of the library's: reads a nucleus and onset list and lines of words, prints each
line syllabified in the library's pronunciation form (phones joined by "_", a syllable
ended by "|", a role change inside a syllable by "+")."""
import sys

ONSET, NUCLEUS = 2, 1


class Phone:
    def __init__(self, symbol, stress):
        self.symbol, self.stress = symbol[:3], stress
        self.sylend = self.tokend = self.wordend = self.rolemark = False
        self.role = 0


def read_table(path):
    onsets, nuclei, stressed, first = set(), set(), False, True
    longest_onset = longest_nucleus = 0
    for line in open(path).read().split("\n"):
        if not line or line.startswith("#"):
            continue
        if line.startswith("N_"):
            key = line[2:]
            if first:
                stressed, first = key[-1].isdigit(), False
            nuclei.add(key)
            longest_nucleus = max(longest_nucleus, len(key.split("_")))
        else:
            onsets.add(line)
            longest_onset = max(longest_onset, len(line.split("_")))
    return onsets, nuclei, stressed, longest_onset, longest_nucleus


def parse(text, phones):
    """One word's phones appended: separators " ", "." (a syllable mark after the phone)
    and "+"; digits 0-6 are the stress of the phone they follow."""
    added, symbol, stress = [], "", ""

    def flush():
        nonlocal symbol, stress
        if symbol:
            p = Phone(symbol, stress)
            phones.append(p)
            added.append(p)
        symbol, stress = "", ""

    for ch in text:
        if ch in " .+":
            flush()
            if phones and ch == ".":
                phones[-1].sylend = True
            if phones and ch == "+":
                phones[-1].wordend = False
        elif "0" <= ch <= "6":
            stress = ch
        elif len(symbol) < 3:
            symbol += ch
    flush()
    if added:
        added[-1].tokend = True
        added[-1].wordend = not text.endswith("+")


def key_of(seq, with_stress, last_is_own_end):
    key = "_".join(p.symbol + (p.stress if with_stress else "") for p in seq)
    crossing = seq[:-1] if last_is_own_end else seq
    if any(p.sylend for p in crossing):
        return key + "_SB"
    if any(p.wordend for p in crossing):
        return key + "_WB"
    return key


def syllabify(phones, table):
    onsets, nuclei, stressed, max_onset, max_nucleus = table
    n = len(phones)
    if n == 0:
        return
    i = 0
    while i < n:
        found = 0
        for length in range(max_nucleus, 0, -1):
            seq = phones[i:i + length]
            if key_of(seq, stressed, True) in nuclei:
                found = len(seq)
                break
        if not found:
            i += 1
            continue
        for p in phones[i:i + found]:
            p.role = NUCLEUS
        matched = False
        for k in range(max_onset, 0, -1):
            seq = phones[max(0, i - k):i]
            if not seq:
                break
            if key_of(seq, False, False) in onsets:
                matched = True
                for p in seq:
                    if p.role == 0:
                        p.role = ONSET
                start = max(0, i - k)
                if start > 0:
                    phones[start - 1].sylend = True
                break
        if not matched and i > 0:
            phones[i - 1].sylend = True
        i += found
    phones[-1].sylend = True
    first = phones[0]
    if first.role == 0 and not first.wordend:
        first.role = ONSET
        if n == 1:
            return
        first.sylend = False
    in_onset = first.role != NUCLEUS or first.wordend
    for j in range(1, n):
        p = phones[j]
        if p.role == NUCLEUS:
            in_onset = False
        elif p.role == 0 and in_onset:
            p.role = ONSET
            if phones[j - 1].wordend:
                phones[j - 1].sylend = True
            if j != n - 1 and not p.wordend:
                p.sylend = False
        if p.wordend:
            in_onset = True
    for j in range(n - 1):
        if phones[j].role != phones[j + 1].role:
            phones[j].rolemark = True


def word_text(phones):
    out = ""
    for p in phones:
        out += p.symbol + p.stress
        if p.sylend:
            out += "|"
        elif p.rolemark:
            out += "+"
        elif not p.tokend:
            out += "_"
    return out


def main():
    table = read_table(sys.argv[1])
    for line in open(sys.argv[2]).read().splitlines():
        phones, words = [], []
        for w in line.split(" / "):
            start = len(phones)
            parse(w, phones)
            words.append((start, len(phones)))
        syllabify(phones, table)
        print(" / ".join(word_text(phones[a:b]) for a, b in words))


if __name__ == "__main__":
    main()

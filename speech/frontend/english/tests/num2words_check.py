#!/usr/bin/env python3
"""The number reader against Debian's num2words: cardinals and ordinals from 0 to
999,999,999 (the group edges and a seeded random sweep) read as num2words reads them once
its "and", commas and hyphens are dropped; years by the reader's own table, which differs
from num2words on purpose (2015 reads "two thousand fifteen" in the year style)."""
import random
import subprocess
import sys

from num2words import num2words


def plain(text):
    text = text.replace(",", " ").replace("-", " ")
    return " ".join(w for w in text.split() if w != "and")


def main():
    printer = sys.argv[1]
    rng = random.Random(24)
    numbers = set(range(0, 1001))
    for scale in (10**3, 10**6):
        for k in (1, 9, 10, 99, 100, 999):
            for d in (-1, 0, 1):
                n = k * scale + d
                if 0 <= n <= 999_999_999:
                    numbers.add(n)
    numbers |= {999_999_999, 100_000_000, 100_000_001, 1_001_001, 10_010_010}
    numbers |= {rng.randrange(0, 1_000_000_000) for _ in range(3000)}
    numbers = sorted(numbers)
    cases = []
    for n in numbers:
        cases.append(("cardinal", n, plain(num2words(n, lang="en"))))
        # The ordinal of zero reads as nothing: no caller asks for it.
        if n > 0 and n % 1000 != 0:
            cases.append(("ordinal", n, plain(num2words(n, lang="en", to="ordinal"))))
        elif n > 0:
            # Whole thousands keep their cardinal reading: the chunk reader adds the "th".
            cases.append(("ordinal", n, plain(num2words(n, lang="en"))))
    # The reader's own year tables: the year style of a four-digit number, and calendar years.
    years = [("yearstyle", "1984", "nineteen eighty four"), ("yearstyle", "2015", "two thousand fifteen"),
             ("yearstyle", "2029", "two thousand twenty nine"), ("yearstyle", "2030", "twenty thirty"),
             ("yearstyle", "1905", "nineteen o five"), ("yearstyle", "1900", "nineteen hundred"),
             ("yearstyle", "2000", "two thousand"), ("yearstyle", "1050", "ten fifty"),
             ("yearstyle", "0123", "one twenty three"), ("yearstyle", "1234", "twelve thirty four"),
             ("year", "1984", "nineteen eighty four"), ("year", "2010", "twenty ten"),
             ("year", "2013", "twenty thirteen"), ("year", "1066", "ten sixty six"),
             ("year", "2000", "two thousand"), ("year", "2005", "two thousand five"),
             ("year", "1009", "one thousand nine"), ("year", "1900", "nineteen hundred"),
             ("year", "1100", "eleven hundred"), ("year", "1905", "nineteen oh five"),
             ("year", "05", "zero five"), ("year", "13", "thirteen"), ("year", "0984", "nine eighty four")]
    lines = [f"{kind} {n}" for kind, n, _ in cases] + [f"{kind} {y}" for kind, y, _ in years]
    out = subprocess.run([printer], input="\n".join(lines) + "\n", capture_output=True, text=True,
                         check=True).stdout.splitlines()
    expected = [e for _, _, e in cases] + [e for _, _, e in years]
    failures = [(line, want, got) for line, want, got in zip(lines, expected, out) if want != got]
    if len(out) != len(lines):
        print(f"printer gave {len(out)} lines for {len(lines)}")
        return 1
    for line, want, got in failures[:20]:
        print(f"{line}: expected {want!r}, got {got!r}")
    print(f"{len(lines) - len(failures)} of {len(lines)} readings agree")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Writes the syllabification test words: lines of one to three words of a made-up
language, each word's phones separated by spaces, some with the lexicon's syllable marks
("."), words separated by " / ". Deterministic: the same lines on every run."""
import random
import sys

ONSETS = ["p", "t", "k", "b", "d", "g", "s", "z", "m", "n", "l", "r", "f", "v", "sh", "ch",
          "s t", "s t r", "p r", "t r", "k l", "b l", "s k", "s p", "p l", "g r", "d r", ""]
CODAS = ["", "", "", "n", "s", "t", "k", "l", "r", "m", "z", "n t", "s t"]
VOWELS = ["a", "e", "i", "o", "u", "a i", "e i", "a u"]


def word(rng):
    syllables = []
    for k in range(rng.randint(1, 4)):
        stress = "1" if k == 0 else rng.choice("02")
        vowel = rng.choice(VOWELS).split()
        vowel = [vowel[0] + stress] + [v + "0" for v in vowel[1:]]
        parts = rng.choice(ONSETS).split() + vowel + rng.choice(CODAS).split()
        syllables.append(" ".join(parts))
    sep = "." if rng.random() < 0.25 else " "
    return sep.join(syllables) if sep == "." else " ".join(syllables)


def main():
    rng = random.Random(61)
    out = open(sys.argv[1], "w") if len(sys.argv) > 1 else sys.stdout
    for _ in range(400):
        out.write(" / ".join(word(rng) for _ in range(rng.randint(1, 3))) + "\n")


if __name__ == "__main__":
    main()

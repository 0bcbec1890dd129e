#!/usr/bin/python3
"""Spanish word forms and the stems they come from, by hunspell-es's dictionary and affixes.

The dictionary gives each stem (an infinitive, a singular noun, a masculine adjective) its
affix flags; the affix file's suffix rules make the plurals, the verb forms, the words
derived from a stem ("-ción", "-ble") and the forms with enclitic pronouns ("apágala",
"búscame"), a rule's continuation flags one level more. Prefix rules make other words
("trans-", "des-"), not forms of the same one, and are left out; capitalised stems are
names.

usage: spanish_stems.py WORD...   (prints each word's stems and the flags that made it)
"""
import collections
import re
import sys

DICTIONARY = "/usr/share/hunspell/es_ES"
# The accented vowels and their plain ones, of either case (ñ and ü stay): the folding of
# every tool that compares Spanish text without its accents, as the engine's rule checks read it.
PLAIN_VOWELS = str.maketrans("áéíóúÁÉÍÓÚ", "aeiouAEIOU")
VERB_ENDINGS = ("ar", "er", "ir", "ír")  # of an infinitive, the dictionary's verb stems
VERB_FLAGS = frozenset("REIX")  # the conjugations
PARTICIPLE_FLAG = "D"


def _suffix_rules(aff):
    rules = collections.defaultdict(list)
    with open(aff, encoding="utf-8") as f:
        for line in f:
            fields = line.split()
            if len(fields) < 5 or fields[0] != "SFX":
                continue
            flag, strip, add, condition = fields[1], fields[2], fields[3], fields[4]
            add, _, continuation = add.partition("/")
            strip = "" if strip == "0" else strip
            add = "" if add == "0" else add
            rules[flag].append((strip, add, continuation, re.compile("(?:%s)$" % condition)))
    return rules


def _apply(word, flags, rules, path=(), depth=2):
    for flag in flags:
        for strip, add, continuation, condition in rules.get(flag, ()):
            if not word.endswith(strip) or not condition.search(word):
                continue
            form = word[:len(word) - len(strip)] + add
            yield form, path + (flag,)
            if continuation and depth > 1:
                yield from _apply(form, continuation, rules, path + (flag,), depth - 1)


def entries(dictionary=DICTIONARY):
    """Every dictionary line as (stem, flags); a stem may be listed more than once."""
    with open(dictionary + ".dic", encoding="utf-8") as f:
        next(f)  # the entry count
        for line in f:
            if line.strip():
                stem, _, flags = line.split()[0].partition("/")
                yield stem, flags


def expand(dictionary=DICTIONARY):
    """Every (form, stem, stem's flags, flags applied) of the lowercase stems; a stem is a
    form of itself with no flag applied."""
    rules = _suffix_rules(dictionary + ".aff")
    for stem, flags in entries(dictionary):
        if not stem or stem != stem.lower() or not stem.isalpha():
            continue
        yield stem, stem, flags, ()
        for form, path in _apply(stem, flags, rules):
            yield form, stem, flags, path


def is_verb(stem, flags):
    return stem.endswith(VERB_ENDINGS) and bool(VERB_FLAGS & set(flags))


# Enclitic pronouns after an imperative, infinitive or gerund: one, or an indirect and a
# direct object ("dímelo", "apágasela"); longest first.
ENCLITICS = tuple(sorted({"me", "te", "se", "lo", "la", "los", "las", "le", "les", "nos"} |
                         {a + b for a in ("me", "te", "se", "nos") for b in ("lo", "la", "los", "las")},
                         key=len, reverse=True))

STRONG = "aeo"
VOWELS = "aeiouü"
ACCENTED = str.maketrans("aeiou", "áéíóú")


def stressed(base):
    """The base of an enclitic form written with the accent the pronoun makes it need: the
    strong vowel of the syllable before the last ("busca" -> "búsca", "apague" -> "apágue",
    "enciende" -> "enciénde"); a base of one syllable keeps none ("pon")."""
    i = len(base) - 1
    if i < 0 or base[i] not in VOWELS:
        return base
    while i >= 0 and base[i] in VOWELS:  # the last syllable's vowels ("gue": its u is silent)
        i -= 1
    while i >= 0 and base[i] not in VOWELS:
        i -= 1
    if i < 0:
        return base
    start = i
    while start > 0 and base[start - 1] in VOWELS and base[start - 2:start] not in ("qu", "gu"):
        start -= 1
    at = next((k for k in range(i, start - 1, -1) if base[k] in STRONG), i)
    return base[:at] + base[at].translate(ACCENTED) + base[at + 1:]


def enclitic_forms(verb, forms):
    """(form, base) of a verb with enclitic pronouns after its infinitive, gerunds and
    imperatives, written with the accent they need; the dictionary lists such forms for
    some verbs only ("búscame" but not "apágame")."""
    bases = [f for f in forms if f == verb or f.endswith(("ando", "iendo", "yendo"))
             or (len(f) <= len(verb) and f[-1:] in "aeo" and f == f.translate(PLAIN_VOWELS))]
    for base in bases:
        written = base if base == verb else stressed(base)
        for clitic in ENCLITICS:
            yield written + clitic, base


if __name__ == "__main__":
    found = collections.defaultdict(set)
    wanted = set(sys.argv[1:])
    for form, stem, _, path in expand():
        if form in wanted:
            found[form].add("%s(%s)" % (stem, "".join(path)))
    for word in sys.argv[1:]:
        print(word, " ".join(sorted(found[word])) or "-")

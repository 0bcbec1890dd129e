#!/usr/bin/python3
"""Spanish word forms and the stems they come from, by hunspell-es's dictionary and affixes.

The dictionary gives each stem (an infinitive, a singular noun, a masculine adjective) its
affix flags; the affix file's suffix rules make the plurals, the verb forms and the forms
with enclitic pronouns ("apágala", "búscame"), a rule's continuation flags one level more.
Prefix rules make other words ("trans-", "des-"), not forms of the same one, and are left
out, as are the capitalised stems (names).

stems_of(forms) inverts the expansion: each form with every stem it can come from, the
forms written also without their accents, the way a recogniser or a hurried user may.

usage: spanish_stems.py WORD...   (prints each word's stems)
"""
import collections
import re
import sys

DICTIONARY = "/usr/share/hunspell/es_ES"
PLAIN_VOWELS = str.maketrans("áéíóú", "aeiou")
VERB_ENDINGS = ("ar", "er", "ir", "ír")  # of an infinitive, the dictionary's verb stems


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


def _apply(word, flags, rules, depth=2):
    for flag in flags:
        for strip, add, continuation, condition in rules.get(flag, ()):
            if not word.endswith(strip) or not condition.search(word):
                continue
            form = word[:len(word) - len(strip)] + add
            yield form
            if continuation and depth > 1:
                yield from _apply(form, continuation, rules, depth - 1)


def expand(dictionary=DICTIONARY):
    """Every (form, stem) pair of the lowercase stems; a stem is a form of itself."""
    rules = _suffix_rules(dictionary + ".aff")
    with open(dictionary + ".dic", encoding="utf-8") as f:
        next(f)  # the entry count
        for line in f:
            stem, _, flags = line.split()[0].partition("/") if line.strip() else ("", "", "")
            if not stem or stem != stem.lower() or not stem.isalpha():
                continue
            yield stem, stem
            for form in _apply(stem, flags, rules):
                yield form, stem


# Enclitic pronouns after an imperative, infinitive or gerund, longest first; the
# dictionary lists such forms for some verbs only ("búscame" but not "apágame").
CLITICS = sorted({a + b for a in ("", "me", "te", "se", "nos")
                  for b in ("", "me", "te", "lo", "la", "los", "las", "le", "les", "nos")} - {""},
                 key=len, reverse=True)


def stems_of(dictionary=DICTIONARY):
    """form -> the stems it comes from, the form also written without its accents."""
    stems = collections.defaultdict(set)
    for form, stem in expand(dictionary):
        stems[form].add(stem)
        plain = form.translate(PLAIN_VOWELS)
        if plain != form:
            stems[plain].add(stem)
    return stems


# The pronouns written after a verb for forms the dictionary does not list: one, or an
# indirect and a direct object ("dímelo", "apágasela").
ENCLITICS = ("me", "te", "se", "lo", "la", "los", "las", "le", "les", "nos") + tuple(
    a + b for a in ("me", "te", "se", "nos") for b in ("lo", "la", "los", "las"))

# The irregular imperatives the dictionary lists as words of their own.
IMPERATIVES = {"di": "decir", "pon": "poner", "haz": "hacer", "ven": "venir", "ten": "tener",
               "sal": "salir", "ve": "ir", "sé": "ser"}


def clitic_stems(word, stems):
    """The verbs a form may be once its enclitic pronouns are taken off, with the accent
    they moved ("apágame" -> "apaga" -> apagar, "dime" -> "di" -> decir); the dictionary
    lists such forms for some verbs only."""
    for clitic in CLITICS:
        if not word.endswith(clitic) or len(word) - len(clitic) < 2:
            continue
        base = word[:-len(clitic)]
        plain = base.translate(PLAIN_VOWELS)
        verbs = {s for s in stems.get(plain, set()) | stems.get(base, set()) if s.endswith(VERB_ENDINGS)}
        verbs |= {IMPERATIVES[b] for b in (base, plain) if b in IMPERATIVES}
        if verbs:
            return verbs
    return set()


def candidates(word, stems):
    """Every stem a word may come from (none for a word hunspell-es does not know); a form
    the dictionary lists is not read again as a verb with pronouns ("correos" is no "corre"
    + "os"), but an irregular imperative is ("dime")."""
    found = set(stems.get(word, ()))
    # A plural the dictionary's flags leave out ("correos" of correo/HC).
    for singular in (word[:-1] if word.endswith("s") else "", word[:-2] if word.endswith("es") else ""):
        if singular in stems.get(singular, ()):
            found.add(singular)
    verbs = clitic_stems(word, stems)
    if not found or verbs & set(IMPERATIVES.values()):
        found |= verbs
    if word in IMPERATIVES:
        found.add(IMPERATIVES[word])
    return found


# The endings of a verb's past forms (preterite and participle): "me llegó un mensaje" asks
# what came, "cómo llego" is a way.
PAST_ENDINGS = ("ado", "ada", "ados", "adas", "ido", "ida", "idos", "idas", "ído", "ída", "ó", "ió", "aron", "ieron",
                "yeron", "aste", "iste", "asteis", "isteis")


def is_past(form, stem):
    """Whether a form is one of a verb's past forms ("llegaron", "llegado" of llegar)."""
    return stem.endswith(VERB_ENDINGS) and form != stem and form.endswith(PAST_ENDINGS)


STRONG = "aeo"
VOWELS = "aeiouü"
ACCENTED = str.maketrans("aeiou", "áéíóú")


def _stressed(base):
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
    """The forms of a verb with one enclitic pronoun (or "me lo", "se la"...) after its
    infinitive, gerund and imperatives, as written and without accents."""
    bases = [f for f in forms if f == verb or f.endswith(("ando", "iendo", "yendo"))
             or (len(f) <= len(verb) and f[-1:] in "aeo" and f == f.translate(PLAIN_VOWELS))]
    out = set()
    for base in bases:
        for clitic in ENCLITICS:
            plain = base + clitic
            out.add(plain)
            if base != verb:
                out.add(_stressed(base) + clitic)
    return out


if __name__ == "__main__":
    table = stems_of()
    for word in sys.argv[1:]:
        print(word, " ".join(sorted(candidates(word, table))) or "-")

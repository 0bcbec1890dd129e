#!/usr/bin/python3
"""The Spanish part-of-speech lexicon of the text-processing database QZP.db.

Tags come from three sources, the first that knows a word winning:
- the closed word classes written by hand (articles, prepositions, pronouns, conjunctions,
  question words, the forms of ser, estar, haber and the modal verbs, irregular
  imperatives: `tagger_words_es.txt`);
- hunspell-es's stems with their suffix rules expanded (spanish_stems): a verb's
  infinitive, gerund, participle and finite forms, the forms with enclitic pronouns
  (also those the dictionary does not list, "apágame"), adjectives and derived words;
  each form also written without its accents;
- the training utterances of the corpus: a form that is both a noun and a verb ("llama",
  "casa", "nota") is tagged as the corpus mostly says it, a noun after a determiner or a
  preposition, a verb after a pronoun; a form the corpus does not say is a verb, as a
  request mostly starts.

Every other word takes the lexicon's default, NC. A word whose tag the suffix rules of
the lexicon already give is not listed, which keeps the lexicon to the words it changes.

usage: spanish_tagger_db.py --words FILE --corpus DIR --base DIR --out DIR
The output folder holds the database's object sources: the base folder's objects and the
lexicon TPOBJ_POSTAGS.DEFAULT.txt written here, for tpdb_build.
"""
import argparse
import collections
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import corpus  # noqa: E402
import spanish_stems  # noqa: E402

DEFAULT_TAG = "NC"
# The lexicon's suffix rules, asked in order before the lexicon (a word listed there
# wins): what an unknown word ending so most likely is.
SUFFIX_TAGS = (("mente", "ADV"), ("ándo", "VCLIger"), ("éndo", "VCLIger"), ("ando", "VLger"), ("iendo", "VLger"),
               ("yendo", "VLger"))

# The verb classes the tag names keep apart (VS ser, VE estar, VH haber, VM modal).
VERB_CLASS = {"ser": "VS", "estar": "VE", "haber": "VH", "poder": "VM", "querer": "VM", "deber": "VM", "soler": "VM"}
# Flags of words derived from a stem: adjectives ("-ble"); the others make nouns.
ADJECTIVE_FLAGS = frozenset("T")
# The words after which a form that is also a noun is read as the noun ("la nota", "a casa"),
# and those after which it is read as the verb ("me llama", "no funciona").
NOUN_CONTEXT = frozenset("el la los las un una unos unas mi mis tu tus su sus este esta estos estas ese esa esos esas "
                         "del al otro otra mucha mucho cada a de en para con por sin".split())
VERB_CONTEXT = frozenset("me te se le les nos no yo tú usted que".split())
GERUND = ("ando", "iendo", "yendo")


def read_words(path):
    """The hand-written word classes: word and tag a line, # comments."""
    tags = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            fields = line.split("#", 1)[0].split()
            if not fields:
                continue
            if len(fields) != 2:
                raise SystemExit("%s:%d: want a word and its tag" % (path, number))
            tags.setdefault(fields[0], fields[1])
    return tags


def verb_tag(form, stem, base=None):
    """The tag of a verb form; base is the form before its enclitic pronouns."""
    plain = (base or form).translate(spanish_stems.PLAIN_VOWELS)
    if base is not None:
        mood = "inf" if plain.endswith(("ar", "er", "ir")) else "ger" if plain.endswith(GERUND) else "fin"
        return "VCLI" + mood
    kind = VERB_CLASS.get(stem, "VL")
    if form == stem:
        return kind + "inf"
    if plain.endswith(GERUND):
        return kind + "ger"
    return kind + "fin"


def clitic_base(form):
    for clitic in spanish_stems.ENCLITICS:
        if form.endswith(clitic) and len(form) > len(clitic) + 1:
            return form[:-len(clitic)]
    return None


def dictionary_tags(dictionary, said):
    """form -> {tag: kind} from hunspell-es, kind "verb" or "other", for the stems of
    which a form (or its unaccented spelling) is said; a vosotros enclitic ("correos" as
    corred + os) is left out, as the corpus's Spanish does not say it."""
    expanded = list(spanish_stems.expand(dictionary))
    plain = {w.translate(spanish_stems.PLAIN_VOWELS) for w in said}
    stems = {stem for form, stem, _, _ in expanded if form in said or form.translate(spanish_stems.PLAIN_VOWELS) in plain}
    tags = collections.defaultdict(dict)
    verb_forms = collections.defaultdict(set)
    for form, stem, flags, path in expanded:
        if stem not in stems:
            continue
        if spanish_stems.is_verb(stem, flags) and (not path or path[0] in spanish_stems.VERB_FLAGS or
                                                   path[0] == spanish_stems.PARTICIPLE_FLAG or not path[0].isascii()):
            if path and path[0] == spanish_stems.PARTICIPLE_FLAG:
                tags[form].setdefault(VERB_CLASS.get(stem, "VL") + "adj", "other")
                continue
            if path and not path[-1].isascii():
                base = clitic_base(form)
                if base is None:
                    continue
                tags[form].setdefault(verb_tag(form, stem, base), "verb")
                continue
            tags[form].setdefault(verb_tag(form, stem), "verb")
            verb_forms[stem].add(form)
        elif form.endswith("mente"):
            tags[form].setdefault("ADV", "other")
        elif path and path[0] in ADJECTIVE_FLAGS:
            tags[form].setdefault("ADJ", "other")
        else:
            tags[form].setdefault(DEFAULT_TAG, "other")
    for verb, forms in verb_forms.items():
        for form, base in spanish_stems.enclitic_forms(verb, forms):
            tags[form].setdefault(verb_tag(form, verb, base), "verb")
    return tags


def noun_contexts(rows):
    """word -> (times after a determiner or preposition, times after a pronoun, "no" or
    "que") in the training utterances."""
    counts = collections.defaultdict(lambda: [0, 0])
    for row in rows:
        words = row["text"].split()
        for before, word in zip(words, words[1:]):
            if before in NOUN_CONTEXT:
                counts[word][0] += 1
            elif before in VERB_CONTEXT:
                counts[word][1] += 1
    return counts


def choose(candidates, context):
    """One tag of a form's readings: an infinitive or gerund stays a verb ("a ver", "para
    apagar"); a finite form is a noun where the corpus says it after a determiner or a
    preposition ("la nota", "las noticias") at least as often as after a pronoun, "no" or
    "que", otherwise the verb reading; otherwise the first other one."""
    verbs = [t for t, kind in candidates.items() if kind == "verb"]
    others = [t for t, kind in candidates.items() if kind != "verb"]
    if verbs and others and not any(t.endswith(("inf", "ger")) for t in verbs):
        nominal, verbal = context
        return others[0] if nominal and nominal >= verbal else verbs[0]
    return (verbs or others)[0]


def suffix_tag(word):
    for suffix, tag in SUFFIX_TAGS:
        if len(word) > len(suffix) and word.endswith(suffix):
            return tag
    return DEFAULT_TAG


def analyse(hand, dictionary, rows):
    """(form -> tag, the spellings without accents of no form of their own) of every form of every stem of which the training
    utterances say a form (a phone's requests use a few thousand stems; all of
    hunspell-es's forms with their enclitics would be millions of words), each form also
    without its accents, and the hand-written words."""
    said = {w for row in rows for w in row["text"].split()}
    readings = dictionary_tags(dictionary, said)
    contexts = noun_contexts(rows)
    chosen = {}
    for form, candidates in readings.items():
        chosen[form] = choose(candidates, contexts.get(form, (0, 0)))
    # The forms written without their accents, where no form is written so ("llame" is a
    # word of its own, not "llamé" misspelt).
    misspelt = set()
    for form, tag in list(chosen.items()):
        plain = form.translate(spanish_stems.PLAIN_VOWELS)
        if plain != form and plain not in readings and plain not in hand:
            chosen.setdefault(plain, tag)
            misspelt.add(plain)
    chosen.update(hand)
    return chosen, misspelt


def lexicon(tags, hand):
    """The words the database must list: those whose tag the suffix rules do not give."""
    return {w: t for w, t in tags.items() if t != suffix_tag(w) or w in hand}


def postags_text(words):
    lines = ["DEFAULT %s\n" % DEFAULT_TAG, "# affixes: kind, pattern, tag\n"]
    lines += ["S %s %s\n" % (suffix, tag) for suffix, tag in SUFFIX_TAGS]
    lines.append("#\n# lexicon: word, then tag|X\n")
    lines += ["%s x:%s|X\n" % (w, t) for w, t in sorted(words.items())]
    return "".join(lines)


def write(out, base, hand, rows, dictionary=spanish_stems.DICTIONARY):
    """The database's object sources in out: base's, and the lexicon of the hand-written
    words, hunspell-es and the training rows; returns the words listed, every known
    form's tag and the spellings without accents (analyse)."""
    tags, misspelt = analyse(hand, dictionary, rows)
    words = lexicon(tags, hand)
    shutil.rmtree(out, ignore_errors=True)
    shutil.copytree(base, out)
    with open(os.path.join(out, "TPOBJ_POSTAGS.DEFAULT.txt"), "w", encoding="utf-8") as f:
        f.write(postags_text(words))
    return words, tags, misspelt


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--words", required=True, help="the hand-written word classes")
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--per-template", type=int, default=60)
    parser.add_argument("--dictionary", default=spanish_stems.DICTIONARY)
    parser.add_argument("--base", required=True, help="the database's other object sources")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    rows = list(corpus.expand(args.corpus, "train", args.per_template))
    words, _, _ = write(args.out, args.base, read_words(args.words), rows, args.dictionary)
    print("spanish tagger lexicon: %d words" % len(words), file=sys.stderr)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Checks the Spanish stems read from hunspell-es and the stem lines the training writes:
inflected, enclitic and unaccented forms reach the stem of the word the training knows,
and a function word or an ambiguous form is not folded into another word."""
import collections
import sys

sys.path.insert(0, sys.argv[1])
import spanish_stems  # noqa: E402
import train_resources  # noqa: E402

stems = spanish_stems.stems_of()
for form, stem in [("alarmas", "alarma"), ("noticias", "noticia"), ("apaga", "apagar"), ("encendió", "encender"),
                   ("quiero", "querer"), ("búscame", "buscar"),
                   # enclitic forms the dictionary does not list, with and without the accent
                   ("apágame", "apagar"), ("apagame", "apagar"), ("enciéndela", "encender"),
                   ("poniéndola", "poner"), ("dime", "decir"), ("ponme", "poner"), ("apagarla", "apagar")]:
    found = spanish_stems.candidates(form, stems)
    assert stem in found, (form, stem, found)
assert not spanish_stems.candidates("whatsapp", stems)

for base, written in [("busca", "búsca"), ("apague", "apágue"), ("enciende", "enciénde"), ("quita", "quíta"),
                      ("sigue", "sígue"), ("muestra", "muéstra"), ("poniendo", "poniéndo"), ("pon", "pon")]:
    assert spanish_stems._stressed(base) == written, (base, spanish_stems._stressed(base), written)

forms = {f for f, s in spanish_stems.expand() if s == "apagar"}
enclitic = spanish_stems.enclitic_forms("apagar", forms)
assert {"apágala", "apagala", "apagarla", "apagándolo", "apágamelo"} <= enclitic, sorted(enclitic)[:20]

assert spanish_stems.candidates("correos", stems) >= {"correo"}  # a plural the flags leave out

# Training features of a small corpus: a word the training says keeps its feature, and a
# form of its stem that no utterance says takes the feature of the stem's most said form.
features = [["apaga/NC", "la/ART", "alarma/NC"], ["apagar/VLinf", "alarmas/NC"], ["apaga/NC", "para/PREP"],
            ["pon/VLfin", "música/NC"], ["crea/NC", "una/ART", "nota/NC"],
            ["llama/NC", "a/PREP", "ana/NC"], ["llama/NC", "a/PREP", "juan/NC"], ["llamar/VLinf"],
            ["me/PPC", "llegó/NC", "un/ART", "mensaje/NC"], ["cómo/INT", "llego/NC", "a/PREP", "casa/NC"]]
lines = train_resources.stem_lines(features, stems)
pos, pattern = {}, {}
for line in lines:
    name, value = line.rstrip("\n").split("\t")
    key, _, out = value.rpartition(":")
    (pos if name == "norm_dict_pos.txt" else pattern)[key] = out


def feature(word):
    tag = pos.get(word)
    return tag and "%s/%s" % (pattern.get("%s/%s" % (word, tag), word), tag)


cases = {"apaga": "apaga/NC", "apagar": "apagar/VLinf", "alarmas": "alarmas/NC", "para": "para/PREP",
         "ana": "ana/NC", "llego": "llego/NC",
         # enclitic, other persons and moods, no accent
         "apágala": "apaga/NC", "apagues": "apaga/NC", "apagarla": "apaga/NC", "apagame": "apaga/NC",
         "llámame": "llama/NC", "musica": "música/NC", "notas": "nota/NC",
         # a verb's past forms go to the past form the training says, not to "cómo llego"
         "llegaron": "llegó/NC", "ha llegado".split()[1]: "llegó/NC", "llegará": "llego/NC"}
for word, want in cases.items():
    assert feature(word) == want, (word, feature(word), want)
print("spanish stems: ok")

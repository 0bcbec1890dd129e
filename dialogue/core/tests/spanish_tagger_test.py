#!/usr/bin/python3
"""Checks the Spanish tagger lexicon built from hunspell-es and a few training utterances,
and the normalisation lines that give a said word written otherwise its feature: a form
with enclitic pronouns or without its accents reaches the said word, while a word that
only differs by an accent ("llame", "llamé") or a stem's other forms keep their own."""
import sys

sys.path.insert(0, sys.argv[1])
import spanish_tagger_db  # noqa: E402
import train_resources  # noqa: E402

rows = [{"text": t} for t in ("pon las noticias", "lee las noticias", "apaga el wifi", "me llama juan",
                              "a ver la música", "crea una nota", "llama a ana", "qué llamé ayer")]
hand = {"las": "ART", "el": "ART", "la": "ART", "una": "ART", "me": "PPC", "a": "PREP", "qué": "INT"}
tags, misspelt = spanish_tagger_db.analyse(hand, spanish_tagger_db.spanish_stems.DICTIONARY, rows)

for word, tag in [("noticias", "NC"), ("nota", "NC"), ("llama", "VLfin"), ("ver", "VLinf"), ("apaga", "VLfin"),
                  ("apagando", "VLger"), ("apagado", "VLadj"), ("apagar", "VLinf"), ("apágame", "VCLIfin"),
                  ("apagame", "VCLIfin"), ("apagarlo", "VCLIinf"), ("apagándolo", "VCLIger"), ("llamé", "VLfin"),
                  ("las", "ART"), ("musica", "NC")]:
    assert tags.get(word) == tag, (word, tags.get(word), tag)
assert "correos" not in tags or tags["correos"] == "NC", tags.get("correos")  # no vosotros "corred" + "os"
assert "musica" in misspelt and "llame" not in misspelt and "apaga" not in misspelt
# Only the words the suffix rules do not tag are listed.
listed = spanish_tagger_db.lexicon(tags, hand)
assert "apaga" in listed and "noticias" not in listed and "apagando" not in listed, sorted(listed)[:10]

features = [["pon/VLfin", "las/ART", "noticias/NC"], ["apaga/VLfin", "el/ART", "wifi/NC"], ["a/PREP", "ver/VLinf"],
            ["música/NC"], ["llame/VLfin"], ["apagar/VLinf"]]
lines = train_resources.spelling_lines(features, tags, misspelt)
feature = {}
for line in lines:
    name, value = line.rstrip("\n").split("\t")
    key, _, out = value.rpartition(":")
    if name == "norm_dict_pattern.txt":
        feature[key.rpartition("/")[0]] = "%s/%s" % (out, key.rpartition("/")[2])
for word, want in [("apágame", "apaga/VLfin"), ("apagame", "apaga/VLfin"), ("apágala", "apaga/VLfin"),
                   ("apagarlo", "apagar/VLinf"), ("musica", "música/NC"), ("llamé", None),
                   ("apagó", None), ("noticia", None)]:
    assert feature.get(word) == want, (word, feature.get(word), want)
print("spanish tagger: ok")

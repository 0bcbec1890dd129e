#!/usr/bin/python3
"""Checks the trainer's voice lists against the espeak-ng that speaks them. espeak-ng
gives its base voice, unvaried and without a word, for a variant name it has no file
of (the names are its file names, case and all), and for any variant of a language
alias it resolves by language ("en-gb+f5" is "en-gb"). So a voice is checked by what it
says: a variant must sound unlike its base, and a held-out or development voice unlike
every training voice, or the held-out figures are partly on trained voices."""
import concurrent.futures
import hashlib
import os
import re
import subprocess
import sys

sys.path.insert(0, sys.argv[1])
import train_spotter as ts  # noqa: E402

data = re.search(r"Data at: (\S+)", subprocess.run(["espeak-ng", "--version"], stdout=subprocess.PIPE,
                                                   check=True).stdout.decode()).group(1)
variants = set(os.listdir(os.path.join(data, "voices", "!v")))
unknown = [(language, part, voice) for language, parts in ts.VOICES.items() for part, voices in parts.items()
           for kind, voice in voices if kind == "espeak" and "+" in voice and voice.split("+", 1)[1] not in variants]
assert not unknown, "espeak-ng has no such variants: %s" % unknown

for language, parts in ts.VOICES.items():
    held = set(parts["held_out"]) | set(parts["dev"])
    assert not held & set(parts["train"]), (language, held & set(parts["train"]))
for (language, phrase), more in ts.MORE_VOICES.items():
    held = set(ts.VOICES[language]["held_out"]) | set(ts.VOICES[language]["dev"])
    assert not held & set(more), (language, phrase, held & set(more))

# Each phrase of the language, as the trainer has espeak-ng say it (its voice, no other
# option). Some accents differ only in sounds a phrase may lack ("en-us-nyc" says "hello
# genie" as "en-us" does), so a voice is compared phrase by phrase.
TEXTS = {language: [texts[0] for (lang, _), texts in ts.PHRASES.items() if lang == language] for language in ts.VOICES}


def said(language, voice):
    return tuple(hashlib.sha256(subprocess.run(["espeak-ng", "-v", voice, "--stdout", text], stdout=subprocess.PIPE,
                                               check=True).stdout).hexdigest() for text in TEXTS[language])


voices = {(language, voice) for language, parts in ts.VOICES.items() for listed in parts.values()
          for kind, voice in listed if kind == "espeak"}
voices |= {(language, voice.split("+", 1)[0]) for language, voice in voices}
with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
    wave = dict(zip(voices, pool.map(lambda lv: said(*lv), voices)))

faults = []
for language, parts in ts.VOICES.items():
    for part, listed in parts.items():
        for kind, voice in listed:
            base = voice.split("+", 1)[0]
            if kind == "espeak" and "+" in voice and set(wave[language, voice]) & set(wave[language, base]):
                faults.append("%s %s: %s says what %s does" % (language, part, voice, base))
    trained = {}
    for kind, voice in parts["train"]:
        if kind == "espeak":
            for text, hashed in zip(TEXTS[language], wave[language, voice]):
                trained.setdefault(hashed, (voice, text))
    for part in ("dev", "held_out"):
        for kind, voice in parts[part]:
            if kind == "espeak":
                faults += ["%s %s: %s says \"%s\" as the training voice %s does" %
                           (language, part, voice, trained[hashed][1], trained[hashed][0])
                           for hashed in wave[language, voice] if hashed in trained]
assert not faults, "\n".join(faults)
print("voice lists: every variant is one espeak-ng has, and each voice says the phrases unlike its base and the "
      "trained voices")

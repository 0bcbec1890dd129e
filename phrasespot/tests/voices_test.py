#!/usr/bin/python3
"""Checks the trainer's voice lists against the espeak-ng that speaks them: espeak-ng
gives its base voice, unvaried and without a word, for a variant name it has no file
of (the names are its file names, case and all), so a misspelt held-out voice would be a
training voice."""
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
print("voice lists: every variant is one espeak-ng has")

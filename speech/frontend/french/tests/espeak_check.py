#!/usr/bin/python3
"""French word phones against espeak-ng's.

Usage: espeak_check.py FRFE_DUMP LEXICON

Takes 1,000 words of hunspell-fr-classical (the source holds no frequencies: the
closed-class words and then the shortest common words, the order the French lexicon
builder fills its file in), pronounces each alone through frfe_dump and compares the
phones with `espeak-ng -v fr -q -x`, its phoneme mnemonics mapped to our phone symbols.
Words that espeak-ng reads as another language's are left out. A word said alone ends its sentence, so its latent final consonant goes (the liaison step
drops it there) and so does a final e after a consonant (schwa deletion); neither of those
steps runs in frfe_dump yet. Fails when fewer than 80% of our phones agree (by edit
distance) and prints the 20 worst words, so that a slip in a rule shows.
"""
import subprocess
import sys
import tempfile

DIC = "/usr/share/hunspell/fr.dic"
WORDS = 1000
THRESHOLD = 0.80

CLOSED = {"det", "prep", "cjco", "cjsub", "propersuj", "properobj", "prodem", "proind", "prorel",
          "detpos", "detdem", "detind", "proint", "proneg", "negadv"}
OPEN = {"nom", "adj", "adv", "infi"}
LETTERS = set("abcdefghijklmnopqrstuvwxyzàâçèéêëîïôöùûüœ")

# espeak-ng's French mnemonics and our phone symbols; longer mnemonics first.
ESPEAK = [("A~", "AN"), ("O~", "ON"), ("E~", "EN"), ("W~", "UN"), ("9~", "UN"), ("n^", "GN"),
          ("a", "A"), ("A", "A"), ("E", "AE"), ("e", "EH"), ("i", "I"), ("o", "O"), ("O", "AO"),
          ("u", "U"), ("y", "UY"), ("@", "E"), ("2", "OE"), ("9", "OA"), ("j", "Y"), ("w", "W"),
          ("Y", "OE"), ("H", "YI"), ("S", "SH"), ("Z", "ZH"), ("N", "NG"), ("r", "R"), ("R", "R"),
          ("b", "B"), ("d", "D"), ("f", "F"), ("g", "G"), ("k", "K"), ("l", "L"), ("m", "M"),
          ("n", "N"), ("p", "P"), ("s", "S"), ("t", "T"), ("v", "V"), ("z", "Z")]
VOWELS = {"A", "AA", "AE", "AN", "AO", "E", "EH", "EN", "I", "O", "OA", "OE", "ON", "U", "UN", "UY"}


def pick_words():
    closed, common = [], []
    seen = set()
    with open(DIC, encoding="utf-8") as f:
        next(f)
        for line in f:
            fields = line.split()
            word = fields[0].split("/")[0]
            pos = {x[3:] for x in fields[1:] if x.startswith("po:")}
            verb = any(p[:1] == "v" and p[1:2].isdigit() for p in pos)
            if word in seen or len(word) < 2 or not set(word) <= LETTERS:
                continue
            if pos & CLOSED:
                closed.append(word)
            elif pos & OPEN or verb:
                common.append(word)
            else:
                continue
            seen.add(word)
    common.sort(key=lambda w: (len(w), w))
    return (closed + common)[:WORDS]


def espeak_phones(words):
    out = subprocess.run(["espeak-ng", "-v", "fr", "-q", "-x"], input="\n".join(words) + "\n",
                         capture_output=True, text=True, check=True).stdout
    lines = [l.strip() for l in out.splitlines() if l.strip()]
    if len(lines) != len(words):
        sys.exit("espeak-ng gave %d lines for %d words" % (len(lines), len(words)))
    result = []
    for line in lines:
        if "(" in line:  # read as a word of another language: no French reading to compare
            result.append(None)
            continue
        text = "".join(c for c in line if c not in "'_|:, ")
        phones, i = [], 0
        while i < len(text):
            for mnemonic, ours in ESPEAK:
                if text.startswith(mnemonic, i):
                    phones.append(ours)
                    i += len(mnemonic)
                    break
            else:
                phones.append("?" + text[i])
                i += 1
        result.append(phones)
    return result


def our_phones(dump, lexicon, words):
    with tempfile.NamedTemporaryFile("w", suffix=".txt", encoding="utf-8") as f:
        f.write("".join(w + " !\n" for w in words))
        f.flush()
        run = subprocess.run([dump, "--lexicon", lexicon, f.name], capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit("frfe_dump failed: " + run.stderr)
    sentences, current = [], None
    for line in run.stdout.splitlines():
        if line.startswith("sentence"):
            current = []
            sentences.append(current)
        elif line.startswith("  "):
            current.append(line[2:].split("\t"))
    if len(sentences) != len(words):
        sys.exit("frfe_dump gave %d sentences for %d words" % (len(sentences), len(words)))
    result = []
    for sentence in sentences:
        if len(sentence) != 1:  # an abbreviation or symbol reading: no single word to compare
            result.append(None)
            continue
        phones = sentence[0][4].split()
        if sentence[0][5] == "1" and phones and phones[-1] not in VOWELS and phones[-1] != "F":
            phones.pop()
        if len(phones) > 1 and phones[-1] == "E" and phones[-2] not in VOWELS:
            phones.pop()
        result.append(phones)
    return result


def distance(a, b):
    row = list(range(len(b) + 1))
    for i, x in enumerate(a, 1):
        prev, row[0] = row[0], i
        for j, y in enumerate(b, 1):
            prev, row[j] = row[j], min(row[j] + 1, row[j - 1] + 1, prev + (x != y))
    return row[-1]


def main():
    dump, lexicon = sys.argv[1], sys.argv[2]
    words = pick_words()
    if len(words) != WORDS:
        sys.exit("only %d words" % len(words))
    theirs = espeak_phones(words)
    ours = our_phones(dump, lexicon, words)
    scored = []
    for word, o, t in zip(words, ours, theirs):
        if o is None or t is None:
            continue
        scored.append((distance(o, t), word, o, t))
    phones = sum(len(o) for _, _, o, _ in scored)
    edits = sum(d for d, _, _, _ in scored)
    agreement = 1 - edits / phones
    print("%d words, %d phones, %d edits: %.1f%% agree" % (len(scored), phones, edits, 100 * agreement))
    for d, word, o, t in sorted(scored, key=lambda s: (-s[0], s[1]))[:20]:
        print("  %-16s %d  ours %-24s espeak-ng %s" % (word, d, " ".join(o), " ".join(t)))
    if len(scored) < 0.95 * WORDS:
        sys.exit("too few words compared")
    if agreement < THRESHOLD:
        sys.exit("below %.0f%%" % (100 * THRESHOLD))


if __name__ == "__main__":
    main()

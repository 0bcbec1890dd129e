#!/usr/bin/python3
"""The Korean classifier resources from the Korean utterance corpus.

usage:
  ko_resources.py lists CORPUS OUT_DIR [--per-template N]
      OUT_DIR/corpus_dict.txt, corpus_annot.txt: the entity words of the corpus's filler
      lists under the entity types the templates give them (the phone's contacts and
      free texts are left to the user data and the passes) and every hour, minute and
      second count in words (clock_counts), as ko_store_build reads them;
      OUT_DIR/utterances.txt: the training utterances, one a line; labels.tsv their
      domain, main action and dialog act.
  ko_resources.py train FEATURES LABELS OUT_DIR [--folds K]
      from the engine's features of those utterances (ko_features): the shared word
      pool, the domain, dialog-act and per-domain action models (svm-train, its cost
      chosen by K-fold cross-validation) and qze.sql that loads them into QZE.db.
Text files are written in UTF-8; the caller stores them in CP949 as the engine reads them.
"""
import argparse
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../core/tools"))
import corpus  # noqa: E402

# Types the passes find from the user's data or from the text around them, not the store.
NOT_STORED = {"vc_contact", "vc_contents", "web_contents"}
# Domains whose turns the yes/no mode answers: no classifier of a new request learns them.
ANSWERS = {"yesno"}
# A spoken question asks for something; everything else requests an action.
QUESTION = re.compile(r"(어때요?|어떻대|어떨까|어떤가요|어떻게 돼|뭐야|뭐 있어|있어|있나요?|있니|누구야|몇 ?시야|몇 시지|"
                      r"몇 시예요|며칠이야|며칠이지|이야|이지|인가요|걸려|올까|온대|오나|와요|몇 도야|얼마야|추워|더워|춥대|덥대)$")
COSTS = (0.25, 1, 4, 16)
# The clock's counts, which no filler list can name one by one. A count in words is stored
# with its digits, unsigned, and the passes sign it by the particle after it (뒤에 +, 전 -,
# 동안 for), so a minute after an hour stays the time it is (일곱시 십분: 10). Minutes and
# seconds in digits are the store's expressions' ([0-9]+ ?분), which the passes read and
# sign the same way: as keys they would also be found by their readings (10분 as 십분), and
# of two keys over the same words the one taken depends on the candidates before them.
# Hours in digits have no expression and stay the fillers' keys.
SINO_DIGITS = ("", "일", "이", "삼", "사", "오", "육", "칠", "팔", "구")
NATIVE_HOURS = ("한", "두", "세", "네", "다섯", "여섯", "일곱", "여덟", "아홉", "열", "열한", "열두")


def sino_korean(n):
    """The Sino-Korean reading of 1 to 99 (사십오 for 45)."""
    tens, ones = divmod(n, 10)
    return ("" if tens == 0 else "십" if tens == 1 else SINO_DIGITS[tens] + "십") + SINO_DIGITS[ones]


def clock_counts():
    """(entity type, text, value) of every hour said in native words with 시 (한시 to 열두시)
    and every minute and second from 1 to 59 in Sino-Korean words."""
    for hour, word in enumerate(NATIVE_HOURS, 1):
        yield "tm_hour", word + "시", str(hour)
    for kind, unit in (("tm_minute", "분"), ("tm_second", "초")):
        for n in range(1, 60):
            yield kind, sino_korean(n) + unit, str(n)


def by_expression(kind, text):
    """A minute or second count in digits, which the store's expressions find."""
    return kind in ("tm_minute", "tm_second") and re.fullmatch(r"[0-9]+ ?[분초]", text) is not None


def dialog_act(text):
    return "ask_what" if QUESTION.search(text) else "request"


def lists(args):
    fillers, templates = corpus.parse(args.corpus)
    types = {}
    for template in templates:
        for phrasing, _ in template["phrasings"]:
            for match in corpus.SLOT.finditer(phrasing):
                name, _, kind = match.group(1).partition(":")
                if kind != "-":
                    types.setdefault(kind or name, set()).add(name)
    # The clue words the classification looks for ("clue_web": words that ask for the web)
    # are lists of their own, which no template needs to mark.
    for name in fillers:
        if name.startswith("clue_"):
            types.setdefault(name, set()).add(name)
    entries = {}
    for kind in types:
        if kind not in NOT_STORED:
            entries[kind] = {text: value for name in types[kind] for text, value in fillers[name]
                             if not by_expression(kind, text)}
    for kind, text, value in clock_counts():
        held = entries.setdefault(kind, {})
        # The store compares keys without their spaces: "십오 분" is the count 십오분.
        # A filler without "=>" claims no reading of its own.
        said = [(t, v) for t, v in held.items() if t.replace(" ", "") == text and v not in (t, value)]
        if said:
            raise corpus.CorpusError("%s %s is %s, not %s, as the passes read it"
                                     % (kind, said[0][0], value, said[0][1]))
        if held.get(text, text) == text:
            held[text] = value
    with open(os.path.join(args.out, "corpus_dict.txt"), "w", encoding="utf-8") as d, \
         open(os.path.join(args.out, "corpus_annot.txt"), "w", encoding="utf-8") as a:
        d.write("# The entity words of the utterance corpus's filler lists and the clock's counts.\n")
        for kind in sorted(entries):
            d.write("<ne> %s\n%s\n" % (kind, "\n".join(sorted(entries[kind]))))
            annotated = sorted((text, value) for text, value in entries[kind].items() if value != text)
            if annotated:
                a.write("<an> %s\n%s\n" % (kind, "\n".join("%s$%s" % pair for pair in annotated)))
    rows = [r for r in corpus.expand(args.corpus, "train", args.per_template) if r["domain"] not in ANSWERS]
    with open(os.path.join(args.out, "utterances.txt"), "w", encoding="utf-8") as u, \
         open(os.path.join(args.out, "labels.tsv"), "w", encoding="utf-8") as l:
        for r in rows:
            u.write(r["text"] + "\n")
            l.write("%s\t%s\t%s\n" % (r["domain"], r["action"], dialog_act(r["text"])))


def svm_train(vectors, path, folds):
    """Writes the model of the vectors (label, feature indices) to path; the chosen cost."""
    data = path + ".train"
    with open(data, "w") as f:
        for label, indices in vectors:
            f.write("%d%s\n" % (label, "".join(" %d:1" % i for i in indices)))
    cost = COSTS[1]
    if len({label for label, _ in vectors}) > 1 and len(vectors) >= folds * 2:
        best = -1.0
        for c in COSTS:
            out = subprocess.run(["svm-train", "-q", "-t", "0", "-c", str(c), "-v", str(folds), data],
                                 check=True, capture_output=True, text=True).stdout
            accuracy = float(re.search(r"Accuracy = ([0-9.]+)%", out).group(1))
            if accuracy > best:
                best, cost = accuracy, c
    subprocess.run(["svm-train", "-q", "-t", "0", "-b", "1", "-c", str(cost), data, path], check=True)
    os.remove(data)
    return cost


def train(args):
    with open(args.features, encoding="cp949") as f:
        features = [line.rstrip("\n").split("\t") if line.strip() else [] for line in f]
    with open(args.labels, encoding="utf-8") as f:
        labels = [line.rstrip("\n").split("\t") for line in f]
    if len(features) != len(labels):
        sys.exit("ko_resources: %d feature lines for %d labels" % (len(features), len(labels)))
    pool = sorted({w for row in features for w in row})
    index = {w: i for i, w in enumerate(pool)}
    with open(os.path.join(args.out, "pool.txt"), "w", encoding="cp949") as f:
        f.write("\n".join(pool) + "\n")
    vector = [sorted({index[w] for w in row}) for row in features]
    domains = sorted({d for d, _, _ in labels})
    acts = ["request", "ask_what"]
    sql = ["-- The Korean classifiers trained on the utterance corpus (written by ko_resources.py).",
           "CREATE TABLE IF NOT EXISTS LIST (name TEXT PRIMARY KEY, list TEXT);",
           "CREATE TABLE IF NOT EXISTS POOL (name TEXT PRIMARY KEY, pool BLOB);",
           "CREATE TABLE IF NOT EXISTS SVM (name TEXT PRIMARY KEY, model BLOB);"]

    def model(name, list_name, names, rows):
        cost = svm_train(rows, os.path.join(args.out, name), args.folds)
        sql.append("INSERT OR REPLACE INTO LIST VALUES ('%s', '%s');" % (list_name, " ".join(names)))
        sql.append("INSERT OR REPLACE INTO POOL VALUES ('%s', readfile('pool.txt'));"
                   % list_name.replace(".list", ".pool"))
        sql.append("INSERT OR REPLACE INTO SVM VALUES ('%s', readfile('%s'));" % (name, name))
        print("%s: %d classes, %d vectors, cost %g" % (name, len(names), len(rows), cost))

    model("total.domain.model", "total.list", domains,
          [(domains.index(d), v) for (d, _, _), v in zip(labels, vector)])
    model("dial_act.action.model", "dial_act.list", acts,
          [(acts.index(a), v) for (_, _, a), v in zip(labels, vector)])
    for domain in domains:
        actions = sorted({a for d, a, _ in labels if d == domain})
        rows = [(actions.index(a), v) for (d, a, _), v in zip(labels, vector) if d == domain]
        if len(actions) == 1:
            # The engine reads a model of two classes at least: a domain of one action
            # names it twice, its second class fitted to the other domains' turns, so
            # either label gives the action.
            actions = actions * 2
            rows += [(1, v) for (d, _, _), v in zip(labels, vector) if d != domain]
        model("%s.action.model" % domain, "%s.list" % domain, actions, rows)
    with open(os.path.join(args.out, "qze.sql"), "w", encoding="utf-8") as f:
        f.write("\n".join(sql) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("lists")
    p.add_argument("corpus")
    p.add_argument("out")
    p.add_argument("--per-template", type=int, default=200)
    p = sub.add_parser("train")
    p.add_argument("features")
    p.add_argument("labels")
    p.add_argument("out")
    p.add_argument("--folds", type=int, default=5)
    args = parser.parse_args()
    try:
        lists(args) if args.command == "lists" else train(args)
    except corpus.CorpusError as error:
        sys.exit("ko_resources: %s" % error)


if __name__ == "__main__":
    main()

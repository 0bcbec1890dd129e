#!/usr/bin/python3
"""Held-out accuracy of a dialogue build on its language's utterance corpus, beside a
bag-of-words support-vector baseline (libsvm's svm-train, linear kernel) trained on the
same training split.

The corpus is split by whole templates (corpus.py); the held-out utterances go through
the deliverable's JVM natives as the assistant app drives a first turn (Accuracy.java).
An utterance's intent is right when the domain and the main action are; it is fully
right when, besides, every labelled entity comes back with its type and its text or
normal form. Prints both, the baseline's intent accuracy, the ratios, the median and p95
milliseconds per turn and the engine's memory beyond the JVM's.

usage: accuracy.py --build BUILD --lang en|es|ko [--root ROOT] [--corpus DIR]
                   [--per-template N] [--work DIR] [--show-errors N] [--min-intent F]
"""
import argparse
import collections
import json
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "dialogue", "core", "tools"))
import corpus  # noqa: E402

CORPORA = {"en": "dialogue/en/data/corpus", "es": "dialogue/core/data/corpus_es",
           "ko": "dialogue/ko/data/corpus"}
TABLES = os.path.join(SOURCE, "dialogue", "core", "tests", "data")


def tables(lang):
    """Domain name -> id and main-action name -> id, as the engine's tables give them."""
    domains, actions = {}, {"none": 0}
    with open(os.path.join(TABLES, "name_tables.tsv"), encoding="utf-8") as f:
        for line in f:
            kind, number, name = line.rstrip("\n").split("\t")[:3]
            if kind == "domain_table":
                domains[name] = int(number)
    with open(os.path.join(TABLES, "main_actions_%s.tsv" % lang), encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            actions[fields[1]] = int(fields[0])
    return domains, actions


# What the app is handed for an action the engine answers another way by design: the task
# manager opens the call log for a call-history search and sends a stock question to the
# web search of the stock category (unless a company search waits for its company); the
# classification step puts help and the battery check in the domain "unknown"; outside the
# gallery and the browser a share request is answered with the guide to that application,
# and a contact's edit or delete opens the contact (a search) for the user to change.
ANSWERED_AS = {
    "vc_call_history_search": [("mobile", "vc_apps_run")],
    "stock_search": [("websearch", "web_search")],
    "stock_company_search": [("websearch", "web_search")],
    "help_display": [("unknown", "help_display")],
    "help_guide": [("unknown", "help_guide")],
    "vc_battery_search": [("unknown", "vc_battery_search")],
    "gallery_share_sms": [("inapp", "ia_gallery_guide")],
    "gallery_share_social": [("inapp", "ia_gallery_guide")],
    "browser_share_sms": [("inapp", "ia_browser_guide")],
    "browser_share_social": [("inapp", "ia_browser_guide")],
    "vc_contact_edit": [("mobile", "vc_contact_search")],
    "vc_contact_delete": [("mobile", "vc_contact_search")],
}


def intent_right(fields, domain, action, domains, actions):
    """0 when the turn's code, domain and main action are not the labelled intent, 1 when
    they are, 2 when they are the form the engine answers that intent in (ANSWERED_AS)."""
    if int(fields[1]) != 0:
        return 0
    got = (int(fields[2]), int(fields[3]))
    if got == (domains.get(domain, -1), actions.get(action, -1)):
        return 1
    answers = {(domains.get(d, -1), actions.get(a, -1)) for d, a in ANSWERED_AS.get(action, [])}
    return 2 if got in answers else 0


def folded(text):
    return " ".join(text.lower().split())


def entity_found(want, got):
    for name, text, annot in got:
        if name != want["type"]:
            continue
        if folded(text) in (folded(want["text"]), folded(want["value"])):
            return True
        if folded(annot) == folded(want["value"]) or folded(want["value"]) in folded(annot).split():
            return True
    return False


def words(text):
    return text.lower().split()


def baseline(train, test, work):
    """Intent accuracy of a linear bag-of-words SVM and its milliseconds per utterance."""
    vocabulary, labels = {}, {}
    for row in train:
        for w in words(row["text"]):
            vocabulary.setdefault(w, len(vocabulary) + 1)
        labels.setdefault((row["domain"], row["action"]), len(labels))

    def write(rows, path):
        with open(path, "w") as f:
            for row in rows:
                label = labels.get((row["domain"], row["action"]), -1)
                index = sorted({vocabulary[w] for w in words(row["text"]) if w in vocabulary})
                f.write(" ".join([str(label)] + ["%d:1" % i for i in index]) + "\n")

    train_path, test_path = os.path.join(work, "bow.train"), os.path.join(work, "bow.test")
    model, predicted = os.path.join(work, "bow.model"), os.path.join(work, "bow.out")
    write(train, train_path)
    write(test, test_path)
    subprocess.run(["svm-train", "-q", "-t", "0", "-c", "1", train_path, model], check=True)
    import time
    start = time.perf_counter()
    subprocess.run(["svm-predict", test_path, model, predicted], check=True, stdout=subprocess.DEVNULL)
    ms = 1000 * (time.perf_counter() - start) / max(1, len(test))
    with open(predicted) as f:
        guesses = [int(float(line)) for line in f]
    right = sum(1 for row, g in zip(test, guesses) if labels.get((row["domain"], row["action"])) == g)
    return right / max(1, len(test)), ms


def through_natives(build, lang, root, texts, contacts, work):
    """Runs each text as a first turn through the deliverable's JVM natives
    (Accuracy.java); one row of fields a text, then the memory row."""
    utterances = os.path.join(work, "utterances.txt")
    with open(utterances, "w", encoding="utf-8") as f:
        f.write("".join(text + "\n" for text in texts))
    with open(utterances + ".contacts", "w", encoding="utf-8") as f:
        f.write("".join(text + "\n" for text in contacts))
    results = os.path.join(work, "results.tsv")
    classpath = ":".join([os.path.join(build, "bench", "dialogue_accuracy", "dialogue_accuracy_java.classes"),
                          os.path.join(build, "platform", "hosts", "dialogapp", "dialogapp_java.classes"),
                          os.path.join(build, "dialogue", "core", "jni", "dialogue_native_interface_java.classes")])
    env = dict(os.environ)
    if os.path.basename(os.path.normpath(build)) in ("asan", "tsan") or "asan" in build:
        preload = [subprocess.run(["gcc", "-print-file-name=%s" % lib], capture_output=True, text=True,
                                  check=True).stdout.strip() for lib in ("libasan.so", "libubsan.so")]
        env["LD_PRELOAD"] = ":".join(preload)
        env["ASAN_OPTIONS"] = "detect_leaks=0:handle_segv=0:allow_user_segv_handler=1"
    subprocess.run(["java", "-Djava.library.path=" + os.path.join(build, "out", "lib"), "-cp", classpath,
                    "dialoguebench.Accuracy", "speechdialog_" + lang, root, utterances, results],
                   check=True, env=env, stderr=subprocess.DEVNULL)
    with open(results, encoding="utf-8") as f:
        return [line.rstrip("\n").split("\t") for line in f]


def entities_of(fields):
    """A turn's entities: (type, text, annotation) after its time, code, domain, main
    action and system text."""
    return [tuple(fields[i:i + 3]) for i in range(5, len(fields) - 2, 3)]


def cases(args, work):
    """Checks a table of turns: utterance, "domain action", then the entities as
    type=value separated by ";" (empty: none wanted), then, when given, the system text
    the turn must say. Every miss is printed; any miss fails."""
    domains, actions = tables(args.lang)
    wanted = []
    with open(args.cases, encoding="utf-8") as f:
        for line in f:
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.rstrip("\n").split("\t")
            text, (domain, action) = fields[0], fields[1].split()
            ents = [dict(zip(("type", "value"), e.strip().split("=", 1))) for e in
                    (fields[2].split(";") if len(fields) > 2 and fields[2].strip() else [])]
            says = fields[3] if len(fields) > 3 else None
            wanted.append((text, domain, action, [dict(e, text=e["value"]) for e in ents], says))
    root = args.root or os.path.join(args.build, "dialogue", "roots", args.lang) + "/"
    folder = args.corpus or os.path.join(SOURCE, CORPORA[args.lang])
    fillers, _ = corpus.parse(folder)
    lines = through_natives(args.build, args.lang, root, [w[0] for w in wanted],
                            [text for text, _ in fillers.get("vc_contact", [])], work)
    misses = 0
    for (text, domain, action, ents, says), fields in zip(wanted, lines):
        got = entities_of(fields)
        right = intent_right(fields, domain, action, domains, actions)
        missing = [e for e in ents if not entity_found(e, got)]
        if not right or missing or (says is not None and fields[4] != says):
            misses += 1
            print("miss: %s  want %s %s %s%s  got domain %s action %s %s%s"
                  % (text, domain, action, [(e["type"], e["value"]) for e in missing],
                     "" if says is None else " says %r" % says, fields[2], fields[3], got,
                     "" if says is None else " says %r" % fields[4]))
    print("%d of %d turns right" % (len(wanted) - misses, len(wanted)))
    return 1 if misses else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--lang", required=True, choices=sorted(CORPORA))
    parser.add_argument("--root")
    parser.add_argument("--corpus")
    parser.add_argument("--per-template", type=int, default=60)
    parser.add_argument("--work")
    parser.add_argument("--show-errors", type=int, default=0)
    parser.add_argument("--min-intent", type=float, default=0,
                        help="fail (exit 1) below this held-out intent accuracy, and when the engine "
                             "is not ahead of the baseline")
    parser.add_argument("--cases", help="check this table of turns instead of measuring (see cases())")
    args = parser.parse_args()
    run = cases if args.cases else measure
    if args.work:
        os.makedirs(args.work, exist_ok=True)
        return run(args, args.work)
    with tempfile.TemporaryDirectory(prefix="dialogue_accuracy.") as work:
        return run(args, work)


def measure(args, work):
    folder = args.corpus or os.path.join(SOURCE, CORPORA[args.lang])
    root = args.root or os.path.join(args.build, "dialogue", "roots", args.lang) + "/"

    train = list(corpus.expand(folder, "train", args.per_template))
    test = list(corpus.expand(folder, "test", args.per_template))
    fillers, _ = corpus.parse(folder)
    domains, actions = tables(args.lang)

    lines = through_natives(args.build, args.lang, root, [row["text"] for row in test],
                            [text for text, _ in fillers.get("vc_contact", [])], work)
    memory = lines.pop()
    times, intent, full, remapped = [], 0, 0, 0
    per_action = collections.defaultdict(lambda: [0, 0])
    errors = []
    for row, fields in zip(test, lines):
        ms, code, domain, action = float(fields[0]), int(fields[1]), int(fields[2]), int(fields[3])
        got = entities_of(fields)
        times.append(ms)
        right = intent_right(fields, row["domain"], row["action"], domains, actions)
        remapped += right == 2
        per_action[row["action"]][1] += 1
        if right:
            intent += 1
            per_action[row["action"]][0] += 1
            if all(entity_found(e, got) for e in row["entities"]):
                full += 1
            else:
                errors.append(("slots", row["text"], row["entities"], got))
        else:
            errors.append(("intent", row["text"], (row["domain"], row["action"]), (domain, action)))
    n = max(1, len(test))
    base, base_ms = baseline(train, test, work)
    times.sort()
    p95 = times[min(len(times) - 1, int(0.95 * len(times)))] if times else 0
    median = statistics.median(times) if times else 0
    memory_mb = (int(memory[2]) - int(memory[1])) / 1024
    print("dialogue accuracy (%s): %d held-out utterances of %d templates, %d training utterances"
          % (args.lang, len(test), len({r["id"] for r in test}), len(train)))
    print("  engine:   intent %.1f%%, full %.1f%%, median %.2f ms, p95 %.2f ms per turn, memory %.1f MB"
          % (100 * intent / n, 100 * full / n, median, p95, memory_mb))
    print("  of the right intents, %d are in the form the engine answers them in (ANSWERED_AS)" % remapped)
    print("  baseline: intent %.1f%% (bag-of-words linear SVM, svm-train), %.3f ms per utterance"
          % (100 * base, base_ms))
    print("  ratio engine/baseline: intent %.2f, full %.2f"
          % ((intent / n) / base if base else 0, (full / n) / base if base else 0))
    weak = sorted((right / total, name) for name, (right, total) in per_action.items() if right < total)
    if weak:
        print("  weakest actions: " + ", ".join("%s %.0f%%" % (name, 100 * r) for r, name in weak[:8]))
    if args.min_intent and (intent / n < args.min_intent or intent / n <= base):
        print("  below the floor: intent %.3f, floor %.3f, baseline %.3f" % (intent / n, args.min_intent, base))
        return 1
    for error in errors[:args.show_errors]:
        print("  miss (%s): %s  want %s  got %s" % (error[0], error[1], json.dumps(error[2], ensure_ascii=False),
                                                 error[3]))


if __name__ == "__main__":
    sys.exit(main())

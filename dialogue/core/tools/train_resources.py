#!/usr/bin/python3
"""Builds a dialogue build's trained resource root from its language's utterance corpus.

The corpus's training split (corpus.py; held-out templates never reach it) runs through
the build's own understanding core (feature_dump) over a first root that already holds
the tagger dictionary and the entity lists, so the classifiers see exactly the features
a turn makes. From those features it writes the classifier database QZE.db: the label
lists, word pools and support-vector models of the domain, dialog-act and per-domain
main-action classifiers, trained with svm-train at the cost that cross-validation over
whole templates chooses.

usage: train_resources.py --lang en --corpus DIR --root OUT --work DIR
           --assemble "cmake -P assemble_root.cmake with its settings" --feature-dump TOOL
           [--poslex FILE --qzp-build TOOL] [--ne-base FILE] [--answers FILE] [--per-template N]
"""
import argparse
import collections
import hashlib
import math
import os
import re
import shlex
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import corpus  # noqa: E402
import spanish_stems  # noqa: E402
import spanish_tagger_db  # noqa: E402

# The dialog act a main action answers to; the rest are requests.
ACT_OF = {"yes": "accept", "no": "reject", "none": "inform"}
ASKING = ("search", "wt_", "news_", "_time", "worldclock", "battery")
# Filler lists that are entity types the dictionary pass looks up (the others come from
# rules or from the phone's own lists).
DICTIONARY_PREFIXES = ("lc_", "dt_", "vc_apps", "vc_device", "clue_", "ordinal_")
# The domain expert of each main action's utterances (the expert names of the engine's
# table); the answers and chat have none and go to the classifiers.
EXPERT_OF = (("vc_call_", "call"), ("vc_sms_", "sms"), ("vc_email_", "email"), ("vc_alarm_", "alarm"),
             ("vc_timer_", "timer"), ("vc_time_", "time"), ("vc_worldclock", "worldclock"),
             ("vc_schedule_", "schedule"), ("vc_memo_", "memo"), ("wt_", "weather"), ("music_", "music"),
             ("vc_apps_", "apps"), ("vc_setting_", "setting"), ("vc_battery", "battery"),
             ("dir_", "direction"), ("local_", "local"), ("web_", "websearch"), ("vc_contact_", "contact"),
             ("vc_date_", "date"), ("vc_stopwatch", "stopwatch"), ("pelkortv_", "pelkortv"),
             ("pelkorac_", "pelkorac"), ("gallery_", "gallery"), ("browser_", "browser"))


# The domains of an application's own requests, which the application fixes.
IN_APP_DOMAINS = ("gallery", "browser")


def expert_of(action):
    return next((name for prefix, name in EXPERT_OF if action.startswith(prefix)), None)


# A keyword set becomes a pattern row when this share of the training utterances that
# hold it belong to its action, and a feature word an expert keyword likewise.
PRECISION = 0.97
SUPPORT = 3
# The templates of its action that must say a keyword, by language. In the Spanish corpus a
# keyword said by one template only is mostly that template's own phrasing ("vamos a",
# "que me gusta", "hasta"), which another action's request says as well, and the expert
# that holds it takes that request from the classifiers; measured over whole held-out
# templates, English gains from its single-template keywords and keeps them.
TEMPLATE_SUPPORT = {"es": 2}
SPREAD = 4
COSTS = (0.03, 0.1, 0.25, 1, 4)
FOLDS = 5
COMMON_WORDS = 2500


def dialog_act(action):
    if action in ACT_OF:
        return ACT_OF[action]
    return "ask_what" if any(key in action for key in ASKING) else "request"


def run(*command, **kwargs):
    subprocess.run(list(command), check=True, **kwargs)


def tagger_words(poslex, rows, out):
    """The tagger dictionary's word list: the part-of-speech lexicon's words with their
    tags (log probabilities turned into counts) and the corpus's other words as nouns."""
    tags = {"#", "$", "CC", "CD", "DT", "EX", "FW", "IN", "JJ", "JJR", "JJS", "LS", "MD", "NN", "NNP",
            "NNPS", "NNS", "PDT", "POS", "PRP", "PRP$", "RB", "RBR", "RBS", "RP", "SYM", "TO", "UH", "VB",
            "VBD", "VBG", "VBN", "VBP", "VBZ", "WDT", "WP", "WP$", "WRB"}
    wanted = {w for row in rows for w in row["text"].split()}
    entries, weight = {}, {}
    with open(poslex, encoding="latin-1") as f:
        for line in f:
            if not line.startswith('("'):
                continue
            word, _, rest = line[2:].partition('"')
            if not word.isalpha() and word not in wanted:
                continue
            if word != word.lower() and word.lower() in entries:
                continue
            counts = []
            for item in rest.split("(")[2:]:
                fields = item.replace(")", " ").split()
                if len(fields) >= 2 and fields[0].upper() in tags:
                    counts.append((fields[0].upper(), max(1, int(round(1000 * math.exp(float(fields[1])))))))
            if counts:
                entries[word.lower()] = counts
                weight[word.lower()] = max(c for _, c in counts)
    # The lexicon's most frequent words beside the corpus's: the dictionary's slots are few.
    common = set(sorted((w for w in entries if w not in wanted), key=lambda w: -weight[w])[:COMMON_WORDS])
    entries = {w: c for w, c in entries.items() if w in wanted or w in common}
    for word in sorted(wanted):
        if word not in entries and word.replace("'", "").isalnum():
            entries[word] = [("NN", 1)]
    with open(out, "w", encoding="utf-8") as f:
        for word in sorted(entries):
            if " " in word or not word:
                continue
            f.write(word + " " + " ".join("%s:%d" % (t, c) for t, c in entries[word][:3]) + "\n")


# Room for one rule's pattern (the rule store's pattern slot, with the brackets around).
RULE_PATTERN_ROOM = 480


# Entity types found by a rule per action over a closed list of names: places, news
# sections, and the music genres a play request names (by filler-list name).
LISTED_TYPES = ("lc_", "ns_")
LISTED_LISTS = ("genre",)


def listed_rules(fillers, templates, fold_accents):
    """Rule lines that find the names of a closed list an action's templates mark. The
    active entity table of the English and Spanish builds names no place for the weather
    and navigation actions, nor a news section for the web search that news is answered
    as, so the dictionary pass drops a city or a destination it found there; a rule
    keyed by the action keeps it. One line per action, entity type and run of names that
    fits a pattern slot, longest names first so "new york city" wins over "new york"."""
    wanted = {}
    for template in templates:
        for phrasing, _ in template["phrasings"]:
            for match in corpus.SLOT.finditer(phrasing):
                list_name, _, kind = match.group(1).partition(":")
                kind = kind or list_name
                if kind.startswith(LISTED_TYPES) or list_name in LISTED_LISTS:
                    wanted.setdefault((template["action"], kind), set()).add(list_name)
    lines = []
    for (action, kind), lists in sorted(wanted.items()):
        # A list's ".more" names, which no template draws, are found as its own.
        lists = lists | {name + ".more" for name in lists if name + ".more" in fillers}
        names = {text.lower() for name in sorted(lists) for text, _ in fillers[name]}
        if fold_accents:
            names = {n.translate(spanish_stems.PLAIN_VOWELS) for n in names}
        run_, size = [], 0
        for name in sorted(names, key=lambda n: (-len(n), n)) + [None]:
            piece = re.escape(name).replace("\\ ", " ") if name else None
            if run_ and (piece is None or size + len(piece) + 1 > RULE_PATTERN_ROOM):
                lines.append("ne_rule_total.txt\t%s:\t\\b(%s)\\b:\t%s=1\n" % (action, "|".join(run_), kind))
                run_, size = [], 0
            if piece:
                run_.append(piece)
                size += len(piece) + 1
    return lines


def ne_lines(fillers, base, out, templates=(), fold_accents=False):
    """Entity lines: the base rules and attributes, the place rules, and a dictionary
    entry for each value of the filler lists the dictionary pass looks up."""
    with open(out, "w", encoding="utf-8") as f:
        if base:
            with open(base, encoding="utf-8") as b:
                f.write("".join(line for line in b if not line.startswith(("dict_total.txt", "#"))))
        f.write("".join(listed_rules(fillers, templates, fold_accents)))
        for name in sorted(fillers):
            if not name.startswith(DICTIONARY_PREFIXES):
                continue
            # "lc_place.m": a second list of one type, for the words an article changes.
            f.write("dict_total.txt\t<ne> %s\n" % name.split(".")[0])
            for text, value in fillers[name]:
                f.write("dict_total.txt\t%s\n" % (text if value == text else "%s:%s" % (text, value)))


def ordered_subset(keywords, words):
    """IS_ORDEREDSUBSET of the engine's pattern query: the keywords as whole words, in order."""
    position = 0
    for keyword in keywords:
        try:
            position = words.index(keyword, position) + 1
        except ValueError:
            return False
    return True


def pattern_rows(samples, template_support=1):
    """Pattern rows and expert keyword weights for the experts that answer from patterns:
    the words and ordered word pairs of an action's training utterances that almost only
    its action holds, and the feature words that almost only the expert's utterances hold,
    each said in at least template_support of the action's (the expert's) templates.
    A request of an application's own domain (sharing what the gallery shows) is said inside
    that application, whose expert the fixed domain ranks first: it counts against its own
    expert's keywords only, so "manda esta foto por mensaje" does not cost the message
    expert its "manda mensaje"."""
    texts = [r["text"].split() for r, _ in samples]
    inside = [r["domain"] in IN_APP_DOMAINS for r, _ in samples]
    # Words of many actions' utterances (politeness, fillers) make no keyword.
    spread = {True: collections.defaultdict(set), False: collections.defaultdict(set)}
    for (r, _), words, own_app in zip(samples, texts, inside):
        for w in words:
            spread[True][w].add(r["action"])
            if not own_app:
                spread[False][w].add(r["action"])
    rows, weights = [], {}
    for expert in dict.fromkeys(name for _, name in EXPERT_OF):
        mine = [i for i, (r, _) in enumerate(samples) if expert_of(r["action"]) == expert]
        # The utterances the expert's keywords are judged against.
        in_app = expert in IN_APP_DOMAINS
        judged = [i for i in range(len(samples)) if in_app or not inside[i]]
        for action in sorted({samples[i][0]["action"] for i in mine}):
            own = [i for i in mine if samples[i][0]["action"] == action]
            candidates, said_in = collections.Counter(), collections.defaultdict(set)
            for i in own:
                words = list(dict.fromkeys(texts[i]))
                pairs = [(w,) for w in words] + [(a, b) for k, a in enumerate(words) for b in words[k + 1:]]
                candidates.update(pairs)
                for keywords in pairs:
                    said_in[keywords].add(samples[i][0]["id"])
            for keywords, support in candidates.items():
                if support < SUPPORT or len(said_in[keywords]) < template_support \
                        or any(len(spread[in_app][k]) > SPREAD for k in keywords):
                    continue
                holders = [i for i in judged if ordered_subset(keywords, texts[i])]
                right = sum(1 for i in holders if samples[i][0]["action"] == action)
                if right / len(holders) >= PRECISION:
                    pattern = ".*?".join(r"\b%s\b" % re.escape(k) for k in keywords)
                    rows.append((expert, action, dialog_act(action), " ".join(keywords), pattern))
        counts, hits = collections.Counter(), collections.Counter()
        said_in = collections.defaultdict(set)
        mine = set(mine)
        for i in judged:
            r, fs = samples[i]
            for f in set(fs):
                counts[f] += 1
                if i in mine:
                    hits[f] += 1
                    said_in[f].add(r["id"])
        for f, n in counts.items():
            if n >= SUPPORT and len(said_in[f]) >= template_support and hits[f] / n >= PRECISION:
                weights.setdefault(f, {})[expert] = round(hits[f] / n, 3)
    return rows, weights


def sql_text(text):
    return "'" + text.replace("'", "''") + "'"


def best_cost(data, groups, work):
    """The cost of the best 5-fold cross-validation accuracy, the folds made of whole
    templates as the held-out test is: folds of single utterances (svm-train -v) let a
    template's other fillers teach its phrasing and favour the costs that learn phrasings
    by heart."""
    with open(data) as f:
        lines = f.readlines()
    fold_of = [int(hashlib.sha1(g.encode()).hexdigest(), 16) % FOLDS for g in groups]
    if len(set(fold_of)) < 2:
        return 1
    best = None
    for cost in COSTS:
        right = 0
        for fold in range(FOLDS):
            train_path, test_path = os.path.join(work, "cv.train"), os.path.join(work, "cv.test")
            model, out = os.path.join(work, "cv.model"), os.path.join(work, "cv.out")
            test = [line for line, k in zip(lines, fold_of) if k == fold]
            if not test:
                continue
            with open(train_path, "w") as f:
                f.writelines(line for line, k in zip(lines, fold_of) if k != fold)
            with open(test_path, "w") as f:
                f.writelines(test)
            run("svm-train", "-q", "-t", "0", "-c", str(cost), train_path, model)
            run("svm-predict", "-q", test_path, model, out, stdout=subprocess.DEVNULL)
            with open(out) as f:
                right += sum(1 for line, guess in zip(test, f)
                             if float(line.split()[0]) == float(guess.split()[0]))
        if best is None or right > best[0]:
            best = (right, cost)
    return best[1]


def train(name, samples, classes, pool, work):
    """Trains one model: samples are (class name, features, template id); writes
    NAME.model and returns the class list. A single class gets a second copy of its name
    for the other samples' label, so the model still has two classes and whichever wins
    names that one class."""
    labels = {c: i for i, c in enumerate(classes)}
    data = os.path.join(work, name + ".train")
    with open(data, "w") as f:
        for cls, features, _ in samples:
            index = sorted({pool[w] for w in features if w in pool})
            f.write(" ".join([str(labels[cls])] + ["%d:1" % i for i in index]) + "\n")
    cost = best_cost(data, [group for _, _, group in samples], work)
    run("svm-train", "-q", "-t", "0", "-b", "1", "-c", str(cost), data, os.path.join(work, name + ".model"))
    return cost


# The cache key is the utterance as the caching step normalises it: lower case, single
# spaces, and of the symbols only the apostrophe and "+" left.
ANSWER_KEY = re.compile(r"^(?:[^\W_]|['+])+(?: (?:[^\W_]|['+])+)*$")


def answer_rows(source, out):
    """Sentence-cache rows that give a request's system text and leave its understanding
    and dialogue steps to run (parts "NLG"): one row a line of the answers table."""
    rows = []
    with open(source, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.rstrip("\n").split("\t")
            if len(fields) != 6 or not ANSWER_KEY.match(fields[0]) or fields[0] != fields[0].lower():
                sys.exit("train_resources: %s:%d: want a lower-case request without symbols and five "
                         "tab-separated fields after it" % (source, number))
            key, domain, action, act, system_action, text = fields
            rows.append("(%s)" % ", ".join(sql_text(v) for v in
                                           ("NLG", key, domain, action, act, "0$", system_action, text)))
    with open(out, "w", encoding="utf-8") as f:
        f.write("INSERT INTO CACHING VALUES\n    %s;\n" % ",\n    ".join(rows))


def feature_lines(args, utterances, count):
    """The features a turn makes of each training utterance (feature_dump over the root)."""
    out = os.path.join(args.work, "features.txt")
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
    run(args.feature_dump, os.path.join(args.root, ""), utterances, out, env=env, stderr=subprocess.DEVNULL)
    with open(out, encoding="utf-8") as f:
        features = [line.split() for line in f]
    if len(features) != count:
        sys.exit("train_resources: %d feature lines for %d utterances" % (len(features), count))
    return features


def feature_tags(features):
    """Each plain feature word (no entity) with the counts of the tags it was given."""
    tags = collections.defaultdict(collections.Counter)
    for fs in features:
        for feature in fs:
            word, _, tag = feature.rpartition("/")
            if word and tag and ":" not in word and "_" not in word:
                tags[word][tag] += 1
    return tags


def pos_lines(features):
    """Part-of-speech normalisation lines: each feature word with its most frequent tag."""
    return ["norm_dict_pos.txt\t%s:%s\n" % (word, counts.most_common(1)[0][0])
            for word, counts in sorted(feature_tags(features).items())]


def spelling_lines(features, tags, misspelt):
    """Normalisation lines for the forms of the training's stems that no training
    utterance says but that are a said word written otherwise: with enclitic pronouns
    ("apágame", "enciéndelo" of "apaga", "enciende") or without its accents ("musica", but
    "llame" is no "llamé"). Such
    a form takes the said word's feature, so it reaches what the classifiers learnt
    instead of no feature at all. Other forms of a stem (persons, tenses, plurals) keep
    their own: "tienes" is not "tengo", nor "alarmas" "alarma", to the classifiers."""
    counts = feature_tags(features)
    said = collections.defaultdict(list)  # by the plain spelling
    for word in counts:
        said[word.translate(spanish_stems.PLAIN_VOWELS)].append(word)
    lines = []
    for form, tag in sorted(tags.items()):
        if form in counts:
            continue
        clitic = tag.startswith("VCLI")
        base = spanish_tagger_db.clitic_base(form) if clitic else form
        if not base or not (clitic or form in misspelt):
            continue
        words = [w for w in said.get(base.translate(spanish_stems.PLAIN_VOWELS), ())
                 if clitic or counts[w].most_common(1)[0][0] == tag]
        if not words:
            continue
        target = max(words, key=lambda w: (sum(counts[w].values()), w))
        target_tag = counts[target].most_common(1)[0][0]
        lines.append("norm_dict_pos.txt\t%s:%s\n" % (form, target_tag))
        lines.append("norm_dict_pattern.txt\t%s/%s:%s\n" % (form, target_tag, target))
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--lang", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--locale", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--assemble", required=True)
    parser.add_argument("--feature-dump", required=True)
    parser.add_argument("--poslex")
    parser.add_argument("--tagger-words", help="Spanish: the tagger's closed word classes (spanish_tagger_db)")
    parser.add_argument("--tagger-base", help="Spanish: the text-processing database's other object sources")
    parser.add_argument("--ne-base")
    parser.add_argument("--answers", help="the system texts (answers.tsv) for the sentence cache")
    parser.add_argument("--per-template", type=int, default=60)
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    rows = list(corpus.expand(args.corpus, "train", args.per_template))
    fillers, templates = corpus.parse(args.corpus)

    assemble = shlex.split(args.assemble)
    options = ["-DROOT=" + args.root, "-DSVM_DIR=" + args.work]
    lines = os.path.join(args.work, "ne_lines.txt")
    ne_lines(fillers, args.ne_base, lines, templates, fold_accents=args.lang == "es")
    options.append("-DNE_LINES=" + lines)
    if args.answers:
        answers = os.path.join(args.work, "answers.sql")
        answer_rows(args.answers, answers)
        options.append("-DANSWERS_SQL=" + answers)
    if args.poslex:
        words = os.path.join(args.work, "qzp_words.txt")
        tagger_words(args.poslex, rows, words)
        options.append("-DQZP_WORDS=" + words)
    tagger_forms = None
    if args.tagger_words:
        source = os.path.join(args.work, "qzp_es")
        _, *tagger_forms = spanish_tagger_db.write(source, args.tagger_base,
                                                   spanish_tagger_db.read_words(args.tagger_words), rows)
        options.append("-DTPDB_SOURCE=" + source)

    # A first root whose classifier database has no models yet: enough for the features.
    qze = os.path.join(args.work, "qze.sql")
    write_qze(qze, {}, {}, [])
    run(*assemble[:1], *options, "-DQZE_SQL=" + qze, *assemble[1:])
    utterances = os.path.join(args.work, "train.txt")
    with open(utterances, "w", encoding="utf-8") as f:
        f.write("".join(row["text"] + "\n" for row in rows))
    features = feature_lines(args, utterances, len(rows))
    # The tagger gives one word different tags in different sentences ("call/VB",
    # "call/JJ"), which splits a word's evidence over features the classifiers learn
    # apart; the part-of-speech normalisation dictionary gives each word its most
    # frequent tag, and the features are taken again over a root that holds it.
    with open(lines, "a", encoding="utf-8") as f:
        f.write("".join(pos_lines(features)))
        if tagger_forms:
            f.write("".join(spelling_lines(features, *tagger_forms)))
    run(*assemble[:1], *options, "-DQZE_SQL=" + qze, *assemble[1:])
    features = feature_lines(args, utterances, len(rows))

    # One pool for every model; position 0 holds no word.
    vocabulary = sorted({w for fs in features for w in fs})
    pool = {w: i + 1 for i, w in enumerate(vocabulary)}
    pool_text = "\n".join(["<none>/NONE"] + vocabulary) + "\n"
    domains = sorted({row["domain"] for row in rows})
    acts = sorted({dialog_act(row["action"]) for row in rows})
    lists, models = {}, {}
    samples = list(zip(rows, features))
    train("domain", [(r["domain"], fs, r["id"]) for r, fs in samples], domains, pool, args.work)
    lists["total.list"], models["total.domain.model"] = domains, "domain.model"
    train("dial_act", [(dialog_act(r["action"]), fs, r["id"]) for r, fs in samples], acts, pool, args.work)
    lists["dial_act.list"], models["dial_act.action.model"] = acts, "dial_act.model"
    for domain in domains:
        actions = sorted({r["action"] for r, _ in samples if r["domain"] == domain})
        chosen = [(r["action"], fs, r["id"]) for r, fs in samples if r["domain"] == domain]
        if len(actions) == 1:
            others = [(fs, r["id"]) for r, fs in samples if r["domain"] != domain][::7]
            actions = actions * 2
            chosen += [("\0other", fs, group) for fs, group in others]
            classes = [actions[0], "\0other"]
        else:
            classes = actions
        train(domain, chosen, classes, pool, args.work)
        lists[domain + ".list"] = actions
        models[domain + ".action.model"] = domain + ".model"
    rows_lsp, weights = pattern_rows(samples, TEMPLATE_SUPPORT.get(args.lang, 1))
    write_qze(qze, lists, models, [name.rsplit(".", 1)[0] for name in lists], pool_text, rows_lsp, weights)
    run(*assemble[:1], *options, "-DQZE_SQL=" + qze, *assemble[1:])


def write_qze(path, lists, models, pooled, pool_text="", patterns=(), weights=None):
    """The classifier database's SQL; sqlite3 runs it where the models were trained."""
    with open(os.path.join(os.path.dirname(path), "pool.txt"), "w", encoding="utf-8") as f:
        f.write(pool_text or "<none>/NONE\n")
    with open(path, "w", encoding="utf-8") as f:
        f.write("CREATE TABLE LIST (name TEXT PRIMARY KEY, list TEXT);\n"
                "CREATE TABLE POOL (name TEXT PRIMARY KEY, pool BLOB);\n"
                "CREATE TABLE WEIGHT (name TEXT PRIMARY KEY, weight TEXT);\n"
                "CREATE TABLE SVM (name TEXT PRIMARY KEY, model BLOB);\n"
                "CREATE VIRTUAL TABLE LSP USING fts3(DOMAIN, ACTION, DAILACT, KEYWORD, PATTERN);\n")
        # The domain experts: their keywords rank them, their rows give the actions; an
        # utterance no expert's keyword holds goes to the classifiers.
        experts = list(dict.fromkeys(name for _, name in EXPERT_OF))
        keywords = sorted(weights or {})
        f.write("INSERT INTO LIST VALUES ('expert.list', %s);\n" % sql_text(" ".join(experts)))
        f.write("INSERT INTO POOL VALUES ('expert.pool', %s);\n"
                % sql_text(" ".join(["<none>/NONE"] + keywords)))
        lines = ["<none>/NONE 0:0"] + ["%s %s" % (k, " ".join("%d:%g" % (experts.index(e), w)
                                                            for e, w in sorted(weights[k].items())))
                                       for k in keywords]
        f.write("INSERT INTO WEIGHT VALUES ('expert.weight', %s);\n"
                % " || char(10) || ".join(sql_text(line) for line in lines + [""]))
        for row in patterns:
            f.write("INSERT INTO LSP VALUES (%s);\n" % ", ".join(sql_text(v) for v in row))
        # One insert a row leaves the full-text index in dozens of segments, each read
        # for every word of every expert's search in a turn; merged into one, a turn's
        # searches take a third less time and find the same rows in the same order.
        f.write("INSERT INTO LSP(LSP) VALUES ('optimize');\n")
        for name, names in sorted(lists.items()):
            f.write("INSERT INTO LIST VALUES (%s, %s);\n" % (sql_text(name), sql_text(" ".join(names))))
        for name in sorted(set(pooled) | {"total", "dial_act"}):
            f.write("INSERT INTO POOL VALUES (%s, readfile('pool.txt'));\n" % sql_text(name + ".pool"))
        for name, model in sorted(models.items()):
            f.write("INSERT INTO SVM VALUES (%s, readfile(%s));\n" % (sql_text(name), sql_text(model)))


if __name__ == "__main__":
    main()

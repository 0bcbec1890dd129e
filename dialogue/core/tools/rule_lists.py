#!/usr/bin/python3
"""Learns the word lists of the confirmation (reject) rules that check the classifiers'
main action, from a language's utterance corpus, and writes them as the build's rule table.

The rule of an action keeps the classifiers' answer when one of its accept words is in the
utterance (the core's rule check reads the text without spaces, accents folded in Spanish;
a word with "_" is an entity type, looked up in the tagged text), and otherwise drops it.
So the accept words name what a request for the action talks of, and must cover every
phrasing a user may choose:
    - the words are those of the action's group (the actions on the same thing: the music
      actions, the message actions), since "canción" confirms a pause as well as a play;
    - a word is a candidate when two or more templates of the group say it (one
      template's wording is not evidence), when it is likelier in the group's turns than in
      any turn (LIFT), and when it is not a word of the filler lists that the templates of
      many actions draw on ("por favor", "oye"): an utterance whose only words are those
      must not pass for a request, as when its key word is one the classifiers never met;
    - the list first covers the action's training turns greedily, most turns first, then
      takes the group's other candidates, most said first.
Exception words are not learnt: a word that only another group's training turns say is
still said by requests of this one ("comparte un mensaje en facebook"), and measured over
folds of the training templates every such list lost turns.
A remote's actions (the television's, the air conditioner's) act on a device their
templates name from a list of its names that no other group draws ("la tele", "el aire").
Their verbs are every request's verbs ("apaga", "sube", "quita"), so their accept words are
only the device's names and the words that three in four turns saying them are the
group's (DISTINCT: "canal", "turbo"): a verb without the device ("oye apaga todo") does not
keep the remote's action. The design's include-and-pattern form (a name and an action word
together) was measured and not taken: a verb's form no training turn says ("que enciendas
la tv") then dropped a request that names the device.
Only the training split (corpus.py; held-out templates never reach it) is read. Actions
without a template, and the records the layer's design gives in full, keep their given lists.

The pattern-flag tables (flags) are written from the same corpora: each row an anchored
expression of one training template's phrasing.

usage: rule_lists.py --actions main_action_rows.inc --out FILE.inc rules --lang es|en|ko --corpus DIR
       rule_lists.py --actions main_action_rows.inc --out FILE.inc flags --en-corpus DIR --ko-corpus DIR
"""
import argparse
import collections
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import corpus  # noqa: E402
import spanish_stems  # noqa: E402

# Slot order of the table, and the records the design gives (kept as given; for Spanish
# 13004 and 12001 the given words come first and learnt ones are added, since the design
# names only some of their words).
SLOTS = {
    "es": [24005, 24006, 24003, 24004, 24008, 24009, 24007, 24001, 24002, 25003, 25004, 25005, 25006,
           25007, 25008, 25001, 25002, 22001, 13005, 13004, 13003, 13006, 13001, 1501, 1201, 1016, 1015,
           1018, 1017, 1702, 1703, 1704, 1705, 16001, 16002, 19002, 19001, 20001, 20002, 12001, 1101,
           1092, 1091, 1102, 1601, 1084, 1083, 1082, 1088, 1089, 1086, 1087, 1301, 1302, 1074, 1073,
           1072, 1071, 1041, 1044, 1043, 1042, 1031, 1024, 1021, 1023, 1022, 1001, 1004, 1005, 1006,
           1003, 1002, 1011, 1014],
    "en": [26001, 26002, 26003, 24001, 24002, 24005, 24006, 24003, 24004, 24008, 24009, 24007, 25003,
           25004, 25001, 25002, 25005, 25006, 25007, 25008, 22001, 13005, 13003, 13006, 13001, 1501,
           1201, 1015, 1015, 1012, 1013, 1018, 1017, 1014, 1703, 1704, 1705, 1702, 16001, 16002, 19002,
           19001, 20001, 20002, 12001, 1101, 1092, 1091, 1102, 1601, 1083, 1082, 1088, 1089, 1086, 1087,
           1301, 1302, 1074, 1073, 1072, 1071, 1044, 1043, 1042, 1041, 1031, 1024, 1023, 1022, 1021,
           1004, 1005, 1006, 1003, 1002, 1001, 1011],
}
# The Korean build's records: the Spanish build's actions that its table carries (it has no
# 1015 to 1018, 1086 to 1089, 1704, 1705), and its own air conditioner temperature.
SLOTS["ko"] = [a for a in SLOTS["es"] if a not in {1015, 1016, 1017, 1018, 1086, 1087, 1088, 1089, 1704, 1705}]
SLOTS["ko"].insert(SLOTS["ko"].index(25008) + 1, 25009)
# (include, pattern, accept, exception) given by the design; "fixed" ones are not extended.
GIVEN = {
    "es": {
        13004: (["pausar"], ["canción", "música", "pista"], ["canción", "música", "reproductor"], ["ruta"]),
        1016: ([], [], ["eliminar", "borrar", "llamada", "llamas", "registro", "número", "marcado"], ["canción"]),
        12001: ([], [], ["google", "bing", "yahoo", "youtube", "wiki"], []),
    },
    "en": {
        24001: (["tv", "television"], ["on"], [], []),
        25003: ([], [], ["aircon"], []),
        1012: ([], [], [], []),
        1092: (["timer"], ["off", "stop", "cancel", "clear", "shut", "down", "done", "finish", "close", "end",
                           "pause", "notneed"], [], []),
        1014: (["vc_contact", "vc_number", "number", "contact", "call"],
               ["last", "previous", "recent", "again", "back", "late"], ["redial"],
               ["received", "missed", "they", "won't", "not", "talktoyou", "callme", "yourback", "areyou"]),
        1001: (["dt_", "tm_"], ["remind", "buzz"], ["alarm", "wake", "morningcall", "waking", "woken", "getup"],
               ["cannot"]),
    },
}
GIVEN["ko"] = {}
FIXED = {"es": {1016}, "en": {24001, 25003, 1012, 1092, 1014, 1001}, "ko": set()}
WORDS = {"es": 50, "en": 60, "ko": 50}   # entries of a list
WORD_BYTES = 19                # a word and its NUL fill 20 bytes
# A candidate must be likelier in its group's turns than in a turn drawn at random.
LIFT = 1.0
COMMON_SHARE = 4               # a filler list used by more than a quarter of the actions
# A candidate is said by this many templates of its group. A Korean template's pieces are
# stems its many endings and spacings share, so one template's stem is taken: over folds of
# the training templates that kept half again as many right turns and dropped nearly as
# many wrong ones as two.
MIN_TEMPLATES = {"es": 2, "en": 2, "ko": 1}
MIN_LENGTH = 3                 # shorter words are inside too many others without spaces
# The remote's domains, whose verbs alone do not confirm their actions.
REMOTES = {"es": ("pelkortv", "pelkorac")}
# The share of the training turns holding a remote's word that must be its group's for the
# word to confirm alone.
DISTINCT = 0.75
# Korean words carry their particles and endings ("문자를", "보내줘", "보내 주세요"), so the
# candidates are the pieces of two to four syllables of what a turn says outside its
# entities: a stem confirms every ending and spacing.
SYLLABLES = (2, 4)


def fold(text, lang):
    """The text as the rule check reads it: lower case, no spaces, accents folded in Spanish."""
    text = text.lower().replace(" ", "")
    return text.translate(spanish_stems.PLAIN_VOWELS) if lang == "es" else text


class Turn:
    __slots__ = ("template", "action", "text", "words", "types")

    def __init__(self, row, lang):
        self.template, self.action = row["id"], row["action"]
        self.text = fold(row["text"], lang)
        self.words = pieces(row) if lang == "ko" else {fold(w, lang) for w in row["text"].split()}
        self.types = {e["type"] for e in row["entities"]}

    def holds(self, word):
        return word in self.types if "_" in word else word in self.text


def hangul(c):
    return "\uac00" <= c <= "\ud7a3"


def pieces(row):
    """A Korean turn's candidate words: the runs of two to four syllables inside its words,
    outside its entities (a contact's name confirms nothing), and its Latin words ("on")."""
    text = row["text"]
    inside = [False] * len(text)
    for e in row["entities"]:
        for i in range(e["start"], min(len(text), e["start"] + len(e["text"]))):
            inside[i] = True
    runs, run = [], ""
    for c, masked in zip(text, inside):
        if masked or not hangul(c):
            runs.append(run)
            run = ""
        else:
            run += c
    runs.append(run)
    words = {r[i:i + n] for r in runs for n in range(SYLLABLES[0], SYLLABLES[1] + 1) for i in range(len(r) - n + 1)}
    words |= {fold(w, "ko") for w in re.findall(r"[A-Za-z]{2,}", "".join(c if not m else " " for c, m in zip(text, inside)))}
    return words


def common_words(folder, lang):
    """Words of the filler lists that the templates of many actions draw on (greetings,
    "please", "now"): they say nothing of which action a turn asks for."""
    fillers, templates = corpus.parse(folder)
    users = collections.defaultdict(set)
    for template in templates:
        for phrasing, _ in template["phrasings"]:
            for match in corpus.SLOT.finditer(phrasing):
                users[match.group(1).partition(":")[0]].add(template["action"])
    actions = {t["action"] for t in templates}
    words = set()
    for name, used in users.items():
        if len(used) * COMMON_SHARE > len(actions):
            for text, _ in fillers.get(name, []):
                words.update(pieces({"text": text, "entities": []}) if lang == "ko"
                             else (fold(w, lang) for w in text.split()))
    return words


def group_of(domain, action):
    """The actions that talk of the same thing: a domain's, or in the phone's own domain
    the actions on one object (vc_sms_write and vc_sms_search, both of messages)."""
    return action.rsplit("_", 1)[0] if domain == "mobile" and action.count("_") > 1 else domain


def device_names(folder, lang):
    """remote's group -> the words that may name the device its actions drive: those of an
    unmarked filler list that no other group's templates draw and half of the group's
    training templates do ("la tele", "el aire acondicionado"). learn() keeps those that
    most turns saying them are the group's (not "la", "el")."""
    fillers, templates = corpus.parse(folder)
    held = corpus.held_out(templates)
    drawn = collections.defaultdict(lambda: collections.defaultdict(set))
    size = collections.Counter()
    for t in templates:
        if t["id"] in held:
            continue
        g = group_of(t["domain"], t["action"])
        size[g] += 1
        for phrasing, _ in t["phrasings"]:
            for match in corpus.SLOT.finditer(phrasing):
                name, _, kind = match.group(1).partition(":")
                if kind == "-":
                    drawn[name][g].add(t["id"])
    names = collections.defaultdict(list)
    for name, groups in sorted(drawn.items()):
        if len(groups) != 1:
            continue
        (g, ids), = groups.items()
        if g not in REMOTES.get(lang, ()) or 2 * len(ids) < size[g]:
            continue
        for text, _ in fillers[name]:
            for w in text.split():
                w = fold(w, lang)
                if len(w) > 1 and w not in names[g]:
                    names[g].append(w)
    return dict(names)


def learn(rows, lang, common=frozenset(), lift=LIFT, devices=None):
    """action name -> (include, pattern, accept, exception) lists learnt from the rows;
    devices (device_names) gives a remote's groups the names that confirm its actions."""
    turns = [Turn(r, lang) for r in rows]
    group = {r["action"]: group_of(r["domain"], r["action"]) for r in rows}
    by_action, by_group = collections.defaultdict(list), collections.defaultdict(list)
    for t in turns:
        by_action[t.action].append(t)
        by_group[group[t.action]].append(t)
    if lang == "ko":
        # The endings and particles of every request ("해줘", "주세요", "에게") are Korean's
        # fillers: a piece that the turns of more than a quarter of the actions say.
        said_by = collections.defaultdict(set)
        for t in turns:
            for w in t.words:
                said_by[w].add(t.action)
        common = set(common) | {w for w, a in said_by.items() if len(a) * COMMON_SHARE > len(by_action)}
    # Candidates: words (and entity types) said by two or more templates of a group.
    support = collections.defaultdict(lambda: collections.defaultdict(set))
    for t in turns:
        for w in t.words | t.types:
            if ("_" in w or len(w) >= MIN_LENGTH or lang == "ko") and len(w.encode(CODES[lang])) <= WORD_BYTES \
                    and w not in common:
                support[group[t.action]][w].add(t.template)
    candidates = {g: {w for w, s in words.items() if len(s) >= min(MIN_TEMPLATES[lang], len({t.template for t in by_group[g]}))}
                  for g, words in support.items()}
    every = set().union(*candidates.values()) if candidates else set()
    holders = {w: [t for t in turns if t.holds(w)] for w in every}
    lists = {}
    for action, own in by_action.items():
        mine = group[action]
        kin = by_group[mine]

        def share(w):
            held = holders[w]
            return sum(1 for t in held if group[t.action] == mine) / len(held)
        floor = lift * len(kin) / len(turns)
        pool = sorted(w for w in candidates.get(mine, ()) if share(w) >= floor)
        # The words that cover the action's turns first, then the group's other words, most
        # said first: a held-out phrasing may say only one of them.
        left, accept = set(range(len(own))), []
        while left and len(accept) < WORDS[lang]:
            gain, word = max(((sum(1 for i in left if own[i].holds(w)), w) for w in pool), default=(0, None),
                             key=lambda g: (g[0], share(g[1]) if g[1] else 0, g[1] or ""))
            if not gain:
                break
            accept.append(word)
            left = {i for i in left if not own[i].holds(word)}
        said = sorted((-sum(1 for t in own if t.holds(w)), -sum(1 for t in kin if t.holds(w)), w)
                      for w in pool if w not in accept)
        for _, _, w in said:
            if len(accept) >= WORDS[lang]:
                break
            # A Korean piece that holds a listed one confirms nothing more.
            if lang != "ko" or not any(a in w for a in accept):
                accept.append(w)
        names = [w for w in (devices or {}).get(mine, ())
                 if 2 * sum(1 for t in kin if w in t.words) > sum(1 for t in turns if w in t.words)]
        if names:
            def distinct(w):
                held = holders.get(w) or [t for t in turns if t.holds(w)]
                return bool(held) and sum(1 for t in held if group[t.action] == mine) / len(held) >= DISTINCT
            alone = [w for w in accept if w not in names and distinct(w)]
            lists[action] = ([], [], (names + alone)[:WORDS[lang]], [])
        else:
            lists[action] = ([], [], accept, [])
    return lists


def table(lang, lists, action_ids):
    """The records in slot order: (id, include, pattern, accept, exception)."""
    names = {v: k for k, v in action_ids.items()}
    records = []
    for action in SLOTS[lang]:
        given = GIVEN[lang].get(action, ([], [], [], []))
        learnt = lists.get(names.get(action)) or kin_lists(names.get(action, ""), lists, lang)
        if action in FIXED[lang] or not any(learnt):
            records.append((action,) + tuple(list(g) for g in given))
            continue
        merged = []
        for k, (g, l) in enumerate(zip(given, learnt)):
            # Pattern words are found in the text as it is ("canción"), the others folded.
            words = list(g) if k == 1 else [fold(w, lang) for w in g]
            words += [w for w in l if w not in words]
            merged.append(words[:WORDS[lang]])
        records.append((action,) + tuple(merged))
    return records


def kin_lists(name, lists, lang):
    """An action without a template takes the words of the actions on the same thing
    (vc_alarm_delete those of vc_alarm_add and vc_alarm_search; vc_sms_delete_sent those
    of the message actions), in turn, most telling first."""
    parts = name.split("_")
    shortest = 2 if parts[0] == "vc" else 1
    kin = []
    for end in range(len(parts) - 1, shortest - 1, -1):
        stem = "_".join(parts[:end])
        kin = [lists[other][2] for other in sorted(lists) if other == stem or other.startswith(stem + "_")]
        if kin:
            break
    words = []
    for k in range(max((len(w) for w in kin), default=0)):
        for w in kin:
            if k < len(w) and w[k] not in words:
                words.append(w[k])
    return ([], [], words[:WORDS[lang]], [])


CODES = {"es": "utf-8", "en": "ascii", "ko": "cp949"}


def literal(data):
    """A C string literal of the bytes: those past ASCII (CP949 for Korean) as octal
    escapes, and a "?" after a "?" too (a trigraph)."""
    return '"%s"' % "".join(chr(b) if 32 <= b < 127 and b not in (34, 92) and not (b == 63 and data[i - 1:i] == b"?")
                            else "\\%03o" % b for i, b in enumerate(data))


def quote(word, lang="es"):
    if lang == "ko":
        return literal(word.encode(CODES[lang]))
    return '"%s"' % word.replace("\\", "\\\\").replace('"', '\\"')


def write(path, lang, records, source):
    lines = ["// Generated by rule_lists.py from %s; edit the corpus, not this file." % source,
             "const RejectRule reject_rule_table[REJECT_RULE_SLOTS] = {"]
    for record in records:
        lists = ", ".join("{%s}" % ", ".join(quote(w, lang) for w in words) for words in record[1:])
        lines.append("    {%d, %s}," % (record[0], lists))
    lines.append("};")
    replace_if_changed(path, "\n".join(lines) + "\n")


def actions_of(path):
    """Main-action name -> id, from the engine's table (main_action_rows.inc)."""
    row = re.compile(r'^MAIN_ACTION\(\s*\d+,\s*(\d+),\s*\d+,\s*\d+,\s*"([^"]+)"')
    ids = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = row.match(line)
            if m:
                ids.setdefault(m.group(2), int(m.group(1)))
    return ids


# The pattern-flag tables: rows of a main action, a flag and an anchored expression over
# the normalised text (English) or the analysed words run together (Korean), in the table
# order and numbers the layer's design gives. An action the corpus has no template for
# keeps empty expressions, which never match.
FLAG_ROWS = {"en": [(1011, 7), (1024, 6), (1083, 4), (1702, 4)],
             "ko": [(1024, 1), (1011, 4), (1083, 1)]}
# The row the design quotes comes first.
GIVEN_FLAGS = {"en": {1011: ["^(please )?(would )?(you )?give [a-zA-Z]+ a call([ for me| now| please| right now| up]+)?$"]},
               "ko": {}}
EXPRESSION_BYTES = 1023
FILLER_BYTES = 200   # a filler list longer than this as alternatives stands as any text


def escape(text):
    return "".join("\\" + c if c in "\\.^$|?*+()[]{}" else c for c in text)


def expression(phrasing, fillers, spaced, wide=frozenset()):
    """The anchored expression of a corpus phrasing: its choices as alternatives, an
    entity's slot or a long filler list as any text, a short filler list as its values."""
    def words(text):
        return text if spaced else text.replace(" ", "")

    def parse(text, i, depth):
        out, parts = "", []
        while i < len(text):
            c = text[i]
            if c == "(":
                if depth >= 16:
                    raise corpus.CorpusError("choices nested too deep: %s" % phrasing)
                inner, i = parse(text, i + 1, depth + 1)
                out += inner
            elif c == "|" and depth:
                parts.append(out)
                out, i = "", i + 1
            elif c == ")" and depth:
                parts.append(out)
                # Spacing variants run together when spaces are dropped: keep one of each.
                return "(?:%s)" % "|".join(dict.fromkeys(parts)), i + 1
            elif c == "{":
                end = text.index("}", i)
                name, _, kind = text[i + 1:end].partition(":")
                values = [words(v) for v, _ in fillers.get(name, [])]
                listed = "|".join(escape(v) for v in values)
                out += ".+" if kind != "-" or name in wide or len(listed) > FILLER_BYTES else "(?:%s)" % listed
                i = end + 1
            else:
                out += escape(words(c)) if c != " " or spaced else ""
                i += 1
        return out, i

    body, _ = parse(phrasing, 0, 0)
    return "^%s$" % body


def flag_rows(folder, lang, action_ids):
    """(main action, flag, expression) rows from the training templates' phrasings."""
    fillers, templates = corpus.parse(folder)
    held = corpus.held_out(templates)
    names = {v: k for k, v in action_ids.items()}
    rows = []
    for action, count in FLAG_ROWS[lang]:
        phrasings = [[p for p, _ in t["phrasings"]] for t in templates
                     if t["action"] == names.get(action) and t["id"] not in held]
        # One phrasing of each template in turn, so the rows say the action in many ways.
        chosen = []
        for k in range(max((len(p) for p in phrasings), default=0)):
            chosen += [p[k] for p in phrasings if k < len(p)]
        given = GIVEN_FLAGS[lang].get(action, [])
        rows += [(action, 1, text) for text in given]
        for k in range(count - len(given)):
            text = ""
            if k < len(chosen):
                wide = set()
                text = expression(chosen[k], fillers, lang != "ko")
                while len(text.encode(CODES[lang])) > EXPRESSION_BYTES:
                    widest = max((n for n in fillers if n not in wide and "{%s:-}" % n in chosen[k]),
                                 key=lambda n: sum(len(v) for v, _ in fillers[n]), default=None)
                    if widest is None:
                        text = ""
                        break
                    wide.add(widest)
                    text = expression(chosen[k], fillers, lang != "ko", wide)
            rows.append((action, 1, text))
    return rows


def write_flags(path, tables):
    """The two pattern-flag tables; the Korean expressions as CP949 bytes."""
    lines = ["// Generated by rule_lists.py from the English and Korean corpora; edit the corpora."]
    for name, lang, rows in tables:
        lines.append("const VopalPattern %s[] = {" % name)
        for action, flag, text in rows:
            lines.append('    {%d, %d, %s},' % (action, flag, literal(text.encode(CODES[lang]))))
        lines.append("    {0, 0, \"\"},")
        lines.append("};")
    replace_if_changed(path, "\n".join(lines) + "\n")


def replace_if_changed(path, text):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--actions", required=True, help="the engine's main_action_rows.inc")
    parser.add_argument("--out", required=True)
    parser.add_argument("--per-template", type=int, default=60)
    sub = parser.add_subparsers(dest="what", required=True)
    rules = sub.add_parser("rules", help="a build's confirmation rules")
    rules.add_argument("--lang", required=True, choices=sorted(SLOTS))
    rules.add_argument("--corpus", required=True)
    flags = sub.add_parser("flags", help="the English and Korean pattern-flag tables")
    flags.add_argument("--en-corpus", required=True)
    flags.add_argument("--ko-corpus", required=True)
    args = parser.parse_args()
    ids = actions_of(args.actions)
    if args.what == "flags":
        write_flags(args.out, [("vopal_pattern_table_eng", "en", flag_rows(args.en_corpus, "en", ids)),
                               ("vopal_pattern_table", "ko", flag_rows(args.ko_corpus, "ko", ids))])
        return
    rows = list(corpus.expand(args.corpus, "train", args.per_template))
    lists = learn(rows, args.lang, common=common_words(args.corpus, args.lang),
                  devices=device_names(args.corpus, args.lang))
    write(args.out, args.lang, table(args.lang, lists, ids), os.path.basename(os.path.normpath(args.corpus)))


if __name__ == "__main__":
    main()

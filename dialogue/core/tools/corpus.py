#!/usr/bin/python3
"""Expands a language's utterance templates into labelled utterances.

A corpus is a folder of *.txt files that a person reads and extends. Each file holds
filler lists and templates:

    # a comment
    = contact                      a filler list, one value a line, until a blank line
    david lee
    seven thirty => 07:30          a value with the normalised form the passes should give

    > call.plain  CALL  CALL_CONTACT      a template: id, domain, main action
    (please |could you |)call {contact}( now|)
    call {contact} {contact:second}       several phrasings of one template, one a line

`(a|b|)` chooses one alternative (an empty one leaves it out), `{list}` takes a value of
a filler list and marks it as an entity of that list's name, `{list:type}` marks it as
an entity of another type, `{list:-}` fills without marking. Whole templates, never
single fillers, are held out for testing: a template whose header ends in `held` is held
out, and otherwise every fifth template of an action (by a stable hash of its id) when
the action has at least two.

usage: corpus.py FOLDER OUT.jsonl [--split train|test|all] [--per-template N] [--seed S]
Each output line is a JSON object: id, domain, action, text, and entities as
{type, text, value, start} with start a character offset into text.
"""
import argparse
import hashlib
import json
import os
import random
import re
import sys

class CorpusError(Exception):
    pass


def parse(folder):
    """Returns (fillers, templates) from every *.txt file of the folder, in name order."""
    fillers, templates = {}, []
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".txt"):
            continue
        path = os.path.join(folder, name)
        current = None
        with open(path, encoding="utf-8") as f:
            for number, raw in enumerate(f, 1):
                line = raw.rstrip("\n")
                where = "%s:%d" % (path, number)
                if line.lstrip().startswith("#"):
                    continue
                if not line.strip():
                    if current and current[0] == "list":
                        current = None
                    continue
                if line.startswith("= "):
                    list_name = line[2:].strip()
                    if list_name in fillers:
                        raise CorpusError("%s: filler list %s given twice" % (where, list_name))
                    fillers[list_name] = []
                    current = ("list", list_name)
                elif line.startswith("> "):
                    fields = line[2:].split()
                    if len(fields) < 3:
                        raise CorpusError("%s: a template needs an id, a domain and an action"
                                          % where)
                    template = {"id": fields[0], "domain": fields[1], "action": fields[2],
                                "held": "held" in fields[3:], "phrasings": [], "where": where}
                    templates.append(template)
                    current = ("template", template)
                elif current is None:
                    raise CorpusError("%s: a line outside any list or template" % where)
                elif current[0] == "list":
                    text, _, value = line.strip().partition(" => ")
                    fillers[current[1]].append((text, value or text))
                else:
                    current[1]["phrasings"].append((line.strip(), where))
    ids = set()
    for template in templates:
        if template["id"] in ids:
            raise CorpusError("%s: template id %s given twice" % (template["where"], template["id"]))
        ids.add(template["id"])
        if not template["phrasings"]:
            raise CorpusError("%s: template %s has no phrasing" % (template["where"], template["id"]))
        for phrasing, where in template["phrasings"]:
            if phrasing.count("(") != phrasing.count(")"):
                raise CorpusError("%s: unbalanced brackets" % where)
            for match in SLOT.finditer(phrasing):
                if match.group(1).split(":")[0] not in fillers:
                    raise CorpusError("%s: no filler list %s" % (where, match.group(1)))
    return fillers, templates


def held_out(templates):
    """The ids of the templates kept for testing."""
    by_action = {}
    for template in templates:
        by_action.setdefault((template["domain"], template["action"]), []).append(template)
    held = set()
    for group in by_action.values():
        marked = [t["id"] for t in group if t["held"]]
        if marked:
            held.update(marked)
        elif len(group) >= 2:
            ranked = sorted(group, key=lambda t: hashlib.sha1(t["id"].encode()).hexdigest())
            held.update(t["id"] for t in ranked[:max(1, len(group) // 5)])
    return held


ALTERNATIVE = re.compile(r"\(([^()]*)\)")
SLOT = re.compile(r"\{([^{}]+)\}")


def realise(phrasing, fillers, rng):
    """One utterance of a phrasing: its text and the entities in it."""
    # Alternatives first, innermost outwards, so they may hold slots and other choices.
    while True:
        chosen = ALTERNATIVE.sub(lambda m: rng.choice(m.group(1).split("|")), phrasing, count=1)
        if chosen == phrasing:
            break
        phrasing = chosen
    text, entities, pos = "", [], 0
    for match in SLOT.finditer(phrasing):
        text += phrasing[pos:match.start()]
        pos = match.end()
        list_name, _, entity_type = match.group(1).partition(":")
        value_text, value = rng.choice(fillers[list_name])
        if entity_type != "-":
            entities.append({"type": entity_type or list_name, "text": value_text,
                             "value": value, "start": len(text)})
        text += value_text
    text += phrasing[pos:]
    # Alternatives that leave a word out must not leave two spaces behind.
    squeezed, shift = "", []
    for ch in text:
        if ch == " " and (not squeezed or squeezed.endswith(" ")):
            shift.append(None)
            continue
        shift.append(len(squeezed))
        squeezed += ch
    shift.append(len(squeezed))
    squeezed = squeezed.rstrip()
    return squeezed, [dict(e, start=next(s for s in shift[e["start"]:] if s is not None))
                      for e in entities]


def expand(folder, split="all", per_template=200, seed=1):
    fillers, templates = parse(folder)
    held = held_out(templates)
    for template in templates:
        if split == "train" and template["id"] in held:
            continue
        if split == "test" and template["id"] not in held:
            continue
        rng = random.Random("%s/%s" % (seed, template["id"]))
        seen = set()
        # Draw until the template gives nothing new, so small templates are not repeated.
        for _ in range(per_template * 4):
            if len(seen) >= per_template:
                break
            phrasing, _ = rng.choice(template["phrasings"])
            text, entities = realise(phrasing, fillers, rng)
            if not text or text in seen:
                continue
            seen.add(text)
            yield {"id": template["id"], "domain": template["domain"],
                   "action": template["action"], "text": text, "entities": entities}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("folder")
    parser.add_argument("output")
    parser.add_argument("--split", choices=("train", "test", "all"), default="all")
    parser.add_argument("--per-template", type=int, default=200)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    try:
        rows = list(expand(args.folder, args.split, args.per_template, args.seed))
    except CorpusError as error:
        sys.exit("corpus: %s" % error)
    with open(args.output, "w", encoding="utf-8") as out:
        for row in rows:
            out.write(json.dumps(row, ensure_ascii=False) + "\n")


if __name__ == "__main__":
    main()

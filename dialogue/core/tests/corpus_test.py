#!/usr/bin/python3
"""Checks the template expander on a small corpus: entity offsets point at their text,
held-out templates never reach the training split, and faults in a corpus are named."""
import os
import sys
import tempfile

sys.path.insert(0, sys.argv[1])
import corpus  # noqa: E402

folder = sys.argv[2]
rows = list(corpus.expand(folder, "all", 50))
assert rows, "nothing expanded"
for row in rows:
    assert "  " not in row["text"] and row["text"] == row["text"].strip(), row
    for entity in row["entities"]:
        assert row["text"][entity["start"]:].startswith(entity["text"]), row
assert any(e["value"] == "07:30" for r in rows for e in r["entities"])
assert any("on his mobile" in r["text"] or "on her mobile" in r["text"] for r in rows)

train = {r["id"] for r in corpus.expand(folder, "train", 50)}
test = {r["id"] for r in corpus.expand(folder, "test", 50)}
assert test and train and not (train & test), (train, test)
assert "call.ask" in test
assert len(rows) == len(list(corpus.expand(folder, "all", 50))), "not repeatable"

for bad, message in [("= a\nx\n\n> t D A\ncall {b}\n", "no filler list b"),
                     ("> t D A\n(call\n", "unbalanced"),
                     ("> t D\nx\n", "needs an id"),
                     ("> t D A\nx\n> t D A\ny\n", "given twice"),
                     ("stray line\n", "outside")]:
    with tempfile.TemporaryDirectory() as scratch:
        with open(os.path.join(scratch, "c.txt"), "w") as f:
            f.write(bad)
        try:
            corpus.parse(scratch)
        except corpus.CorpusError as error:
            assert message in str(error), (message, error)
        else:
            raise AssertionError("accepted: " + bad)
print("ok")

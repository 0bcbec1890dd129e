#!/usr/bin/env python3
"""Prints how long each trained or generated data set of a build tree took to make.

   model_times.py ninja build-dir target...

For each data target the custom commands behind it are found with ninja's query tool and
their last run is read from the tree's .ninja_log, so a data set made by an earlier build
shows the time it took then. One line per target and a total.
"""
import os
import subprocess
import sys


NINJA = "ninja"


def query(build, node):
    """The inputs of one ninja node and the kind of its rule."""
    out = subprocess.run([NINJA, "-C", build, "-t", "query", node], capture_output=True, text=True)
    if out.returncode != 0:
        return None, []
    kind, inputs, section = None, [], None
    for line in out.stdout.splitlines()[1:]:
        text = line.strip()
        if line.startswith("  input:"):
            kind, section = text.split(":", 1)[1].strip(), "input"
        elif line.startswith("  outputs:"):
            section = "outputs"
        elif section == "input" and text and not text.startswith("||") and not text.startswith("|"):
            inputs.append(text)
    return kind, inputs


def commands(build, target):
    """The outputs of the custom commands a custom target depends on directly."""
    found, seen, todo = [], set(), [target]
    while todo:
        node = todo.pop()
        if node in seen:
            continue
        seen.add(node)
        kind, inputs = query(build, node)
        if kind == "CUSTOM_COMMAND":
            found.append(node)
        elif kind == "phony" and os.path.basename(node) == target:
            # A custom target is a phony node over its own utility node and its files; the
            # phony nodes of other targets it depends on are theirs to count.
            todo.extend(i for i in inputs if not os.path.isabs(i))
    return found


def last_runs(build):
    """Output path -> (start ms, end ms) of the last time ninja made it."""
    runs = {}
    with open(os.path.join(build, ".ninja_log")) as log:
        for line in log:
            if line.startswith("#"):
                continue
            fields = line.rstrip("\n").split("\t")
            if len(fields) >= 4:
                runs[os.path.relpath(fields[3], build) if os.path.isabs(fields[3]) else fields[3]] = (
                    int(fields[0]), int(fields[1]))
    return runs


def main():
    global NINJA
    NINJA, build, targets = sys.argv[1], sys.argv[2], sys.argv[3:]
    runs = last_runs(build)
    total = 0.0
    for target in targets:
        steps = {runs[o] for o in commands(build, target) if o in runs}
        seconds = sum(end - start for start, end in steps) / 1000.0
        total += seconds
        print(f"models: {target}: {seconds:.1f} s to make ({len(steps)} steps)")
    print(f"models: total {total:.1f} s of training and generation (summed, not wall time)")


if __name__ == "__main__":
    main()

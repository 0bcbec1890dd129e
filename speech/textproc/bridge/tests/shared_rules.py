#!/usr/bin/python3
"""The CJK builder writes each of the number rules' tables and expressions once: a copy
gives way to the first of its kind and the rules that named it name the first, so every
rule still reads the same table or expression. The locale dumps and sweeps read the real
rule sets; this checks the cases that they may not hold.

    shared_rules.py
"""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools'))
import build_cjk_language as cjk  # noqa: E402


def lookup(name, body):
    return "<lookup name='%s'><![CDATA[{%s}]]></lookup>\n" % (name, body)


def regex(name, body):
    return "<regex name='%s'><![CDATA[%s]]></regex>\n" % (name, body)


def rule(*names):
    return ("<rule name='r' type='numbers'><match>%s</match></rule>\n"
            % ''.join("<com name='%s' in='n+00'/>" % n for n in names))


def defined(xml):
    return re.findall(r"<(?:lookup|regex) name='([^']*)'", xml)


def named(xml):
    return re.findall(r"<com name='([^']*)'", xml)


def resolve(xml):
    """What each component of the rules reads: the body its name stands for, as the engine
    finds it (the first definition of a name)."""
    bodies = {}
    for kind, name, body in re.findall(r"<(lookup|regex) name='([^']*)'><!\[CDATA\[(.*?)\]\]>", xml, re.S):
        bodies.setdefault(('L' if kind == 'lookup' else 'R', name), body)
    return [bodies.get((n[0], n[2:])) for n in named(xml)]


CASES = [
    # what, rules, names kept, names the rules use
    ('alike tables', lookup('a', "'1': 'yi'") + lookup('b', "'1': 'yi'") + rule('L:a', 'L:b'),
     ['a'], ['L:a', 'L:a']),
    ('alike expressions', regex('x', '^[0-9]$') + regex('y', '^[0-9]$') + rule('R:y', 'R:x'),
     ['x'], ['R:x', 'R:x']),
    ('a table and an expression alike are of two kinds', lookup('a', 'q') + regex('b', 'q') + rule('L:a', 'R:b'),
     ['a', 'b'], ['L:a', 'R:b']),
    ('tables that differ', lookup('a', "'1': 'yi'") + lookup('b', "'1': 'er'") + rule('L:b'),
     ['a', 'b'], ['L:b']),
    # the reader keeps the first of a name given twice, so its second never stands in
    ('a name given twice', regex('x', '^1$') + regex('x', '^2$') + regex('y', '^2$') + rule('R:y'),
     ['x', 'x', 'y'], ['R:y']),
    ('a name the reader compiles with its own options', regex('x', '.') + regex('ydotall', '.') + rule('R:y'),
     ['x', 'ydotall'], ['R:y']),
]


def main():
    failed = 0
    for what, rules, kept, uses in CASES:
        out = cjk.share_alike(rules, '')
        if defined(out) != kept or named(out) != uses or resolve(out) != resolve(rules):
            print('FAILED %s: kept %s, the rules name %s' % (what, defined(out), named(out)))
            failed += 1
    # a template that names a shared copy would lose it
    try:
        cjk.share_alike(lookup('a', 'q') + lookup('b', 'q'), "<com name='L:b' in='n+00'/>")
        print('FAILED a shared copy that the template names was dropped')
        failed += 1
    except SystemExit as e:
        if 'L:b' not in str(e):
            print('FAILED the refusal does not name the table: %s' % e)
            failed += 1
    print('%d of %d cases' % (len(CASES) + 1 - failed, len(CASES) + 1))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())

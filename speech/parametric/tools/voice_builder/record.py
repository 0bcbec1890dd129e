#!/usr/bin/python3
"""Recordings of the US voices' training text from Debian's flite (voice kal16 unless
--voice names another) or, with --festival, from one of Debian's festival voices, at the
voices' 22,050 Hz, with the phone timings the synthesiser gives:
for line n of the input, NNNN.wav and NNNN.lab ("phone start end" a line, seconds). With
--phones each input line is a phone string flite speaks as it is (where its own phones
differ from ours). With --aligned the input is our labels (label_dump --text): flite
reads each sentence's text with its own front end, and the timings of its phones go to
our label phones they align with; a sentence whose phones stray too far from ours gets
no .lab and is left out of training. A festival voice only reads text (--aligned).

    record.py [--phones | --aligned] [--voice NAME | --festival NAME] [--first N] [--count N] [--jobs N]
              LINES.txt OUT_DIR
"""
import argparse
import multiprocessing
import os
import re
import subprocess
import sys
import tempfile

RATE = 22050


def run(cmd):
    return subprocess.run(cmd, check=True, capture_output=True, text=True).stdout


def wave_seconds(path):
    return float(run(['soxi', '-D', path]))


def parse_timings(text):
    """flite -psdur's "phone:end" pairs."""
    phones = []
    for item in text.split():
        name, sep, end = item.rpartition(':')
        if not sep or not name:
            raise ValueError('not a phone timing: ' + item)
        phones.append((name, float(end)))
    return phones


# festival's phone names where flite's differ (its schwa; flite writes it as ah, as we do).
# festival also writes an r after its r-coloured vowel ("w er r k"), which flite and our
# labels hold in the er: that r's time goes to the er.
FESTIVAL_PHONES = {'ax': 'ah'}
FESTIVAL_MARK = 'segments:'


def scheme_string(text):
    """text as a Scheme string literal: nothing in it ends the string or escapes from it."""
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"') + '"'


def festival_timings(voice, text, raw, tmp):
    """festival's voice reading text into raw, and its segments as flite's "phone:end" pairs.
    It phrases at punctuation only, as our front end does: its voices' own phrase model
    pauses inside clauses, and a sentence whose reading pauses where our labels do not is
    left out of training."""
    script = os.path.join(tmp, 'say.scm')
    with open(script, 'w') as f:
        f.write('(voice_%s)\n(Parameter.set (quote Phrase_Method) (quote cart_tree))\n'
                '(set! phrase_cart_tree simple_phrase_cart_tree)\n(set! utt (utt.synth (Utterance Text %s)))\n(utt.save.wave utt %s (quote riff))\n'
                '(format t "%s")\n(mapcar (lambda (s) (format t " %%s:%%f" (item.name s) (item.feat s "end")))'
                ' (utt.relation.items utt (quote Segment)))\n(format t "\\n")\n'
                % (voice, scheme_string(text), scheme_string(raw), FESTIVAL_MARK))
    out = run(['festival', '--batch', script])
    said = [l for l in out.splitlines() if l.startswith(FESTIVAL_MARK)]
    if not said or not os.path.exists(raw):
        raise ValueError('festival %s did not speak: %s' % (voice, text))
    out = []
    for name, end in parse_timings(said[-1][len(FESTIVAL_MARK):]):
        if name == 'r' and out and out[-1][0] == 'er':
            out[-1] = ('er', end)
        else:
            out.append((FESTIVAL_PHONES.get(name, name), end))
    return out


def segments(timings, duration):
    # flite cuts its closing pause short in the wave; no segment runs past the wave's end.
    out, start = [], 0.0
    for name, end in timings:
        end = min(end, duration)
        if end > start:
            out.append((name, start, end))
            start = end
    return out


PAUSE = 'pau'
# Of our phones, the share that may differ from flite's before a sentence is left out.
MAX_STRAY = 0.25


def align(ours, segs):
    """Our phone names with the times of the flite segments they align with (an edit
    alignment; a run of differing phones shares its flite span evenly), or None when
    they differ too much or flite paused where we do not. A pause of ours that flite
    did not make is given no time."""
    n, m = len(ours), len(segs)
    theirs = [s[0] for s in segs]

    def sub(a, b):
        if a == b:
            return 0
        return 9 if PAUSE in (a, b) else 1  # a pause is never taken for a phone
    cost = [[0] * (m + 1) for _ in range(n + 1)]
    for i in range(1, n + 1):
        cost[i][0] = cost[i - 1][0] + (0 if ours[i - 1] == PAUSE else 1)
    for j in range(1, m + 1):
        cost[0][j] = cost[0][j - 1] + 1
    for i in range(1, n + 1):
        for j in range(1, m + 1):
            cost[i][j] = min(cost[i - 1][j - 1] + sub(ours[i - 1], theirs[j - 1]),
                             cost[i - 1][j] + (0 if ours[i - 1] == PAUSE else 1), cost[i][j - 1] + 1)
    # Back from the end: matched pairs anchor the times; between anchors our phones
    # share flite's span.
    pairs, i, j = [], n, m
    while i > 0 or j > 0:
        if i > 0 and j > 0 and cost[i][j] == cost[i - 1][j - 1] + sub(ours[i - 1], theirs[j - 1]):
            pairs.append((i - 1, j - 1, ours[i - 1] == theirs[j - 1]))
            i, j = i - 1, j - 1
        elif i > 0 and cost[i][j] == cost[i - 1][j] + (0 if ours[i - 1] == PAUSE else 1):
            pairs.append((i - 1, None, False))
            i -= 1
        else:
            if theirs[j - 1] == PAUSE:
                return None
            pairs.append((None, j - 1, False))
            j -= 1
    pairs.reverse()
    stray = sum(1 for a, b, same in pairs if a is not None and not same and ours[a] != PAUSE)
    if stray > MAX_STRAY * sum(1 for p in ours if p != PAUSE):
        return None
    out, run_ours, start = [], [], 0.0

    def close(end):
        """Our phones of the run share start..end in order; pauses among speech get none."""
        speech = [a for a in run_ours if ours[a] != PAUSE] or run_ours
        step, t = (end - start) / max(len(speech), 1), start
        for a in run_ours:
            took = step if a in speech else 0.0
            out.append((ours[a], t, t + took))
            t += took
        run_ours.clear()
    for a, b, same in pairs:
        if same:
            close(segs[b][1])
            out.append((ours[a], segs[b][1], segs[b][2]))
            start = segs[b][2]
        elif a is not None:
            run_ours.append(a)
    close(segs[-1][2])
    return out


def record(line, phones, stem, voice='kal16', ours=None, festival=None):
    """With ours (our label phones of the sentence) the line is read as text and the
    timings are aligned to those phones. With festival (a festival voice's name) that
    voice reads it, not flite's."""
    with tempfile.TemporaryDirectory() as tmp:
        raw = os.path.join(tmp, 'x.wav')
        if festival:
            timings = festival_timings(festival, line, raw, tmp)
        else:
            timings = parse_timings(run(['flite', '-voice', voice, '-psdur', '-p' if phones else '-t', line, '-o', raw]))
        wav_part = stem + '.part.wav'
        run(['sox', '-R', raw, '-r', str(RATE), '-b', '16', '-c', '1', wav_part])  # repeatable dither: the same text always records the same
        seconds = wave_seconds(wav_part)
        segs = segments(timings, seconds)
        if festival and segs and segs[-1][2] < seconds:
            # festival's wave runs a few tens of milliseconds past its last segment: the
            # closing pause takes them, so that the labels cover the whole wave.
            segs[-1] = (segs[-1][0], segs[-1][1], seconds)
    if not segs:
        os.remove(wav_part)
        raise ValueError('flite gave no phones for: ' + line)
    if ours is not None:
        segs = align(ours, segs)
        if segs is None:
            os.replace(wav_part, stem + '.wav')
            if os.path.exists(stem + '.lab'):
                os.remove(stem + '.lab')
            return False
    lab_part = stem + '.lab.part'
    with open(lab_part, 'w') as f:
        f.writelines('%s %.3f %.3f\n' % s for s in segs)
    os.replace(wav_part, stem + '.wav')
    os.replace(lab_part, stem + '.lab')
    return True


def record_job(job):
    """(line number, whether the recording has timings, or what went wrong)."""
    n, line, phones, stem, voice, ours, festival = job
    try:
        return n, record(line, phones, stem, voice, ours, festival) is not False
    except (subprocess.CalledProcessError, ValueError) as e:
        return n, str(e)


def labelled(path):
    """(text, our phones) of each sentence of a label file."""
    import phones
    with open(path) as f:
        lines = f.readlines()
    texts = [l.rstrip('\n').split(' ', 2)[2] if l.count(' ') >= 2 else ''
             for l in lines if l.split()[:1] == ['sentence']]
    return list(zip(texts, phones.sentences(lines)))


def main():
    ap = argparse.ArgumentParser()
    how = ap.add_mutually_exclusive_group()
    how.add_argument('--phones', action='store_true')
    how.add_argument('--aligned', action='store_true', help='LINES.txt is our labels; flite reads their text')
    who = ap.add_mutually_exclusive_group()
    who.add_argument('--voice', default='kal16', help='the flite voice')
    who.add_argument('--festival', metavar='NAME', help='the festival voice (voice_NAME) that reads, not flite')
    ap.add_argument('--first', type=int, default=0)
    ap.add_argument('--count', type=int, default=-1)
    ap.add_argument('--jobs', type=int, default=1, help='recordings made at once')
    ap.add_argument('lines')
    ap.add_argument('out')
    a = ap.parse_args()
    if a.festival and not a.aligned:
        ap.error('a festival voice reads text: --aligned')
    if a.festival and not re.fullmatch(r'[a-z0-9_]+', a.festival):
        ap.error('not a festival voice name: ' + a.festival)
    try:
        if a.aligned:
            items = labelled(a.lines)
        else:
            with open(a.lines) as f:
                items = [(l.strip(), None) for l in f if l.strip()]
    except (OSError, ValueError) as e:
        sys.exit('record: %s' % e)
    chosen = items[a.first:] if a.count < 0 else items[a.first:a.first + a.count]
    os.makedirs(a.out, exist_ok=True)
    jobs = [(n, line, a.phones, os.path.join(a.out, '%04d' % n), a.voice, ours, a.festival)
            for n, (line, ours) in enumerate(chosen, a.first)]
    with multiprocessing.Pool(max(a.jobs, 1)) as pool:
        done = pool.map(record_job, jobs, chunksize=4)
    for n, failure in done:
        if isinstance(failure, str):
            sys.exit('record: line %d: %s' % (n + 1, failure))
    kept = sum(1 for _, timed in done if timed is True)
    print(len(chosen), 'recordings,', kept, 'with timings')


if __name__ == '__main__':
    main()

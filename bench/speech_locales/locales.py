#!/usr/bin/python3
"""For each text-processing locale the build trained (data/locales), over its held-out
sentences spoken through the plug-in under the service host with an empty variant:

- whole: the share of sentences the host spoke (no data-file error) for a time that
  fits the text (25 to 150 ms a letter; up to 300 ms a Korean syllable, 500 ms a
  Chinese or Japanese character);
- MCD: mel-cepstral distortion (dB, terms 1 to 24, frames paired by dynamic time
  warping) against the Debian voice the locale's voice learnt from speaking the same
  sentence (for Chinese and Japanese, its words' readings, as the voice learnt them),
  both analysed by the voice builder's own analysis;
- real-time factor: seconds of speech made per second of wall time, each sentence a
  whole process, ours beside espeak-ng in the same language, and their ratio; and the same
  per second of CPU time (user and system) of the whole process. The plug-in waits 200 ms
  before it starts a text, as the host contract has it, so the wall figure of a sentence
  of a few seconds stays below 20 whatever the engine does; the CPU figure shows the work.
  The two programs take turns sentence by sentence over several rounds (who goes first
  alternating), so a change of the machine's load falls on both alike; each figure is the
  median over the rounds, and "spread" is the lowest and highest CPU ratio of a round.

    locales.py --build BUILD_DIR [--sentences N] [--only cn,hk,jp] [--rounds N]
"""
import argparse
import math
import os
import resource
import subprocess
import sys
import tempfile
import time
import wave

import numpy as np

here = os.path.dirname(os.path.abspath(__file__))
tools = os.path.join(here, '..', '..', 'speech', 'parametric', 'tools', 'voice_builder')
sys.path.insert(0, tools)
import analyse  # noqa: E402
import build_locale_voice  # noqa: E402

# name, text prefix, request, model, rate, source voice, espeak-ng voice
LOCALES = [
    ('sp', 'sp', ('spa', 'ESP', ''), 'sp_zq1.dat', 16000, 'espeak-ng:es', 'es'),
    ('mx', 'mx', ('spa', 'MEX', ''), 'mx_zq2.dat', 22050, 'espeak-ng:es-419', 'es-419'),
    ('ge', 'ge', ('deu', 'DEU', ''), 'ge_zq1.dat', 16000, 'espeak-ng:de', 'de'),
    ('it', 'it', ('ita', 'ITA', ''), 'it_zq1.dat', 16000, 'festival:lp_diphone:latin1', 'it'),
    ('pt', 'pt', ('por', 'PRT', ''), 'pt_zq1.dat', 16000, 'espeak-ng:pt', 'pt'),
    ('br', 'br', ('por', 'BRA', ''), 'br_zq1.dat', 16000, 'espeak-ng:pt-br', 'pt-br'),
    ('ru', 'ru', ('rus', 'RUS', ''), 'ru_zq1.dat', 16000, 'festival:msu_ru_nsh_clunits', 'ru'),
    ('fr', 'fr', ('fra', 'FRA', ''), 'fr_zq1.dat', 16000, 'espeak-ng:fr', 'fr'),
    ('kr1', 'kr', ('kor', 'KOR', 'FEMALE1'), 'kr_zq2.dat', 22050, 'espeak-ng:ko+f1:-p 60 -s 170', 'ko'),
    ('kr2', 'kr', ('kor', 'KOR', 'FEMALE2'), 'kr2_zq2.dat', 22050, 'espeak-ng:ko+f2:-p 72 -s 180', 'ko'),
    ('kr3', 'kr', ('kor', 'KOR', 'FEMALE3'), 'kr3_zq2.dat', 22050, 'espeak-ng:ko+f3:-p 66 -s 160', 'ko'),
    ('kr6', 'kr', ('kor', 'KOR', 'MALE1'), 'kr6_zq2.dat', 22050, 'espeak-ng:ko+m1:-p 35 -s 165', 'ko'),
    # espeak-ng reads these from the words' readings (pinyin, jyutping, kana) as the voices
    # learnt them: Japanese characters are beyond it, Chinese ones it reads less well
    ('cn', 'cn', ('zho', 'CHN', ''), 'cn_zq1.dat', 16000, 'espeak-ng:cmn-latn-pinyin', 'cmn-latn-pinyin'),
    ('hk', 'hk', ('zho', 'HKG', ''), 'hk_zq1.dat', 16000, 'espeak-ng:yue-Latn-jyutping', 'yue-Latn-jyutping'),
    ('jp', 'jp', ('jpn', 'JPN', ''), 'jp_zq2.dat', 22050, 'espeak-ng:ja', 'ja'),
]
# the engine's language codes of the locales whose source voice speaks the readings
READING_CODES = {'cn': 11, 'hk': 12, 'jp': 13}


def source_text(build, prefix, text):
    """What the source voice and espeak-ng are given for a sentence: the text, or for
    Chinese and Japanese the readings of the words our front-end finds in it, as the
    voice was trained."""
    if prefix not in READING_CODES:
        return text
    data = os.path.join(build, 'data', 'locales')
    _, _, words = build_locale_voice.mvtp_sentences(os.path.join(build, 'out', 'bin', 'mvtp_dump'),
                                                    os.path.join(data, prefix + '_dic.dat'), prefix,
                                                    READING_CODES[prefix], [text])
    readings = build_locale_voice.read_readings(os.path.join(data, prefix + '_readings.txt'))
    return ('' if prefix == 'jp' else ' ').join(build_locale_voice.spoken(w, readings, prefix) for w in words)


def data_files(build, prefix, model):
    """(installed name, built file) of what a request of the locale opens."""
    data = os.path.join(build, 'data', 'locales')
    files = [(model, os.path.join(data, model))]
    if prefix == 'fr':
        files.append(('fr_dic.dat', os.path.join(build, 'speech', 'frontend', 'french', 'tests', 'fr_dic.dat')))
    elif prefix == 'kr':
        korean = os.path.join(build, 'data', 'korean')
        files += [(n, os.path.join(korean, n)) for n in ('kr_dic.dat', 'kr_dic_eng1.dat', 'kr_dic_eng2.dat',
                                                          'kr_dic_emo_unit.dat')]
        # the plug-in's installed-voice check looks for the first actor's model
        files.append(('kr_zq2.dat', os.path.join(data, 'kr_zq2.dat')))
    else:
        files.append((prefix + '_dic.dat', os.path.join(data, prefix + '_dic.dat')))
    return files


def cpu():
    """User and system seconds of the finished child processes so far."""
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


def seconds(path):
    with wave.open(path, 'rb') as w:
        return w.getnframes() / w.getframerate()


def mcd(ours, theirs):
    a, _, _ = analyse.analyse(analyse.read_wave(ours), 24)
    b, _, _ = analyse.analyse(analyse.read_wave(theirs), 24)
    # speech frames only: the quiet ends of either side say nothing of the voice
    a = a[a[:, 0] > a[:, 0].max() - 6.0][:, 1:]
    b = b[b[:, 0] > b[:, 0].max() - 6.0][:, 1:]
    cost = np.sqrt(((a[:, None, :] - b[None, :, :]) ** 2).sum(axis=2))
    n, m = cost.shape
    # the best monotonic pairing's summed distance and its length in pairs
    acc = np.full((n, m), np.inf)
    steps = np.zeros((n, m))
    acc[0, 0], steps[0, 0] = cost[0, 0], 1
    for i in range(n):
        for j in range(m):
            if i == 0 and j == 0:
                continue
            best, k = np.inf, 0
            for pi, pj in ((i - 1, j - 1), (i - 1, j), (i, j - 1)):
                if pi >= 0 and pj >= 0 and acc[pi, pj] < best:
                    best, k = acc[pi, pj], steps[pi, pj]
            acc[i, j], steps[i, j] = best + cost[i, j], k + 1
    return 10.0 / math.log(10) * math.sqrt(2.0) * acc[-1, -1] / steps[-1, -1]


def rate_of(speech, spent):
    return speech / max(spent, 1e-9)


def run_timed(cmd, env=None):
    """(completed process, wall seconds, CPU seconds of the whole child)."""
    t0, c0 = time.monotonic(), cpu()
    r = subprocess.run(cmd, env=env, capture_output=True, text=True)
    return r, time.monotonic() - t0, cpu() - c0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--build', required=True)
    ap.add_argument('--sentences', type=int, default=0)
    ap.add_argument('--only', default='', help='names of the locales to measure, comma-separated')
    ap.add_argument('--rounds', type=int, default=5, help='timed rounds over the sentences, at least 1')
    a = ap.parse_args()
    a.rounds = max(a.rounds, 1)
    # The voices are linked into a scratch device folder, so a relative tree would leave
    # links that point nowhere.
    a.build = os.path.abspath(a.build)
    data = os.path.join(a.build, 'data', 'locales')
    sys.stdout.reconfigure(line_buffering=True)
    host = os.path.join(a.build, 'out', 'bin', 'ttsservice')
    plugin = os.path.join(a.build, 'out', 'lib', 'libspeechplugin.so')
    print('%-4s %8s %8s %10s %10s %7s %10s %10s %7s %11s' % ('', 'whole', 'MCD dB', 'ours xRT', 'espeak xRT',
                                                             'ratio', 'ours CPU', 'espeak CPU', 'ratio', 'spread'))
    for name, prefix, request, model, rate, source, espeak in LOCALES:
        if a.only and name not in a.only.split(','):
            continue
        held = os.path.join(data, prefix + '_held_out.txt')
        if not os.path.exists(os.path.join(data, model)):
            print('%-4s no voice built' % name)
            continue
        texts = [l.strip() for l in open(held, encoding='utf-8') if l.strip()]
        if a.sentences:
            texts = texts[:a.sentences]
        analyse.configure(rate)
        whole, dists = 0, []
        # per sentence the ours request, and for those spoken, espeak-ng's command and both
        # lengths of speech
        spoken = []
        with tempfile.TemporaryDirectory() as root:
            voices = os.path.join(root, 'system', 'tts', 'lang_zirovev')
            os.makedirs(voices)
            for installed, built in data_files(a.build, prefix, model):
                if not os.path.exists(os.path.join(voices, installed)):
                    os.symlink(built, os.path.join(voices, installed))
            env = dict(os.environ, DEVICE_ROOT=root)
            out = os.path.join(root, 'o.wav')
            e = os.path.join(root, 'e.wav')
            ours_cmd = [[host, plugin, *request, '100', '100', text, out] for text in texts]
            for n, text in enumerate(texts):
                r = subprocess.run(ours_cmd[n], env=env, capture_output=True, text=True)
                if r.returncode != 0 or ' samples at ' not in r.stdout or not os.path.exists(out):
                    spoken.append(None)
                    continue
                s = seconds(out)
                # Korean letters are whole syllables, Chinese characters too, Japanese ones
                # one to three moras
                most = 0.5 if prefix in READING_CODES else 0.3 if prefix == 'kr' else 0.15
                if 0.025 * len(text) < s < most * len(text):
                    whole += 1
                said = source_text(a.build, prefix, text)
                ref = os.path.join(root, 'r%d' % n)
                build_locale_voice.record_one((source, rate, said, ref))
                dists.append(mcd(out, ref + '.wav'))
                espeak_cmd = ['espeak-ng', '-v', espeak, '-w', e, said]
                subprocess.run(espeak_cmd, check=True, capture_output=True)
                spoken.append((espeak_cmd, s, seconds(e)))
            # (ours wall, ours CPU, espeak wall, espeak CPU) of each round; every request of
            # ours counts, espeak-ng speaks only what ours spoke
            rounds = []
            ours_s = sum(p[1] for p in spoken if p)
            their_s = sum(p[2] for p in spoken if p)
            for k in range(a.rounds):
                t = [0.0, 0.0, 0.0, 0.0]
                for n in range(len(texts)):
                    turns = [(0, ours_cmd[n], env)]
                    if spoken[n]:
                        turns.append((2, spoken[n][0], None))
                    if (n + k) % 2:
                        turns.reverse()
                    for i, cmd, cenv in turns:
                        _, wall, used = run_timed(cmd, cenv)
                        t[i] += wall
                        t[i + 1] += used
                rounds.append(t)
        ours_rt = float(np.median([rate_of(ours_s, t[0]) for t in rounds]))
        their_rt = float(np.median([rate_of(their_s, t[2]) for t in rounds]))
        wall_ratio = float(np.median([rate_of(ours_s, t[0]) / max(rate_of(their_s, t[2]), 1e-9) for t in rounds]))
        ours_cr = float(np.median([rate_of(ours_s, t[1]) for t in rounds]))
        their_cr = float(np.median([rate_of(their_s, t[3]) for t in rounds]))
        cpu_ratios = [rate_of(ours_s, t[1]) / max(rate_of(their_s, t[3]), 1e-9) for t in rounds]
        print('%-4s %7.0f%% %8.2f %10.1f %10.1f %7.2f %10.1f %10.1f %7.2f %11s' % (
            name, 100.0 * whole / max(len(texts), 1), float(np.mean(dists)) if dists else float('nan'),
            ours_rt, their_rt, wall_ratio, ours_cr, their_cr, float(np.median(cpu_ratios)),
            '%.2f-%.2f' % (min(cpu_ratios), max(cpu_ratios))))


if __name__ == '__main__':
    main()

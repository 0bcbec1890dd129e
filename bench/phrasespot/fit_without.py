#!/usr/bin/python3
"""A training recipe judged on training voices it is not fitted on: trains the phrase's
pair with train_spotter.py as the build does, but without the voices named, then
reports the hits on those voices (each phrasing at three tempos), clean and at 10 and
5 dB pink and 10 dB babble noise. The voices held out for the benchmark stay unheard, so
a recipe chosen here is not chosen on them.

  fit_without.py --build <build tree> --work <scratch dir> [--language english]
                 [--phrase hello_genie] [--voices "flite slt,festival ked_diphone"]
                 [--also "espeak en-us+m2"] [--models <dir of a pair already fitted>]

--also adds voices the pair was never fitted on either (the development voices), to
the same rows. With --models the pair there is judged and nothing is trained.
"""
import argparse
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "phrasespot", "tools"))
import train_spotter as ts  # noqa: E402

# Voices of the synthesisers the training has few of (flite, festival) and two espeak-ng
# variants: the benchmark's misses are of voices unlike the espeak-ng variants.
DEFAULT_VOICES = "flite slt,festival ked_diphone,espeak en-gb-x-rp+f2,espeak en-us+f4"
ROWS = [("clean", None, None), ("pink 10 dB", "pink", 10), ("babble 10 dB", "babble", 10), ("pink 5 dB", "pink", 5)]


def voice_list(text):
    return [tuple(v.split()) for v in text.split(",") if v.strip()]


def hits(spot, stem, language, phrase, voices, work):
    """Rows of (condition, hits, phrases, hits by voice)."""
    texts = ts.PHRASES[(language, phrase)]
    jobs = [(kind, voice, text) for kind, voice in voices for text in texts]
    said = ts.spoken(jobs, work, [[[], ["tempo", "0.9"], ["tempo", "1.1"]] for _ in jobs])
    # Three talkers of the first training voice, as in the benchmark.
    first = ts.VOICES[language]["train"][0]
    babble = ts.babble_of(ts.spoken([first + (s,) for s in ts.sentences(6, np.random.default_rng(5),
                                                                         language=language)], work))
    rng = np.random.default_rng(3)
    rows = []
    for name, kind, snr in ROWS:
        files, who = [], []
        for job, copies in zip(jobs, said):
            for x in copies:
                x = np.concatenate([np.zeros(ts.RATE // 2), x.astype(np.float64), np.zeros(ts.RATE // 2)])
                files.append(os.path.join(work, "f%04d.raw" % len(files)))
                ts.clip16(ts.mix(x, snr, kind, rng, babble) if kind else x).tofile(files[-1])
                who.append(job[1])
        counts, _ = ts.spot_counts(spot, stem, files, ts.SYNTHESIS_THREADS)
        by_voice = {}
        for f, voice in zip(files, who):
            got = by_voice.setdefault(voice, [0, 0])
            got[0] += counts[f] > 0
            got[1] += 1
        rows.append((name, sum(counts[f] > 0 for f in files), len(files), by_voice))
        for f in files:
            os.remove(f)
    return rows


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--language", default="english")
    ap.add_argument("--phrase", default="hello_genie")
    ap.add_argument("--voices", default=DEFAULT_VOICES, help="training voices left out of the fit")
    ap.add_argument("--also", default="", help="voices never fitted on, reported beside them")
    ap.add_argument("--models", help="judge the pair in this directory, without training")
    args = ap.parse_args()
    left = voice_list(args.voices)
    unknown = [v for v in left if v not in ts.VOICES[args.language]["train"]]
    if unknown:
        # A voice the list lacks would be judged on a pair fitted on it.
        sys.exit("fit_without: no training voice %s" % unknown)
    spot = os.path.join(args.build, "out", "bin", "spot_files")
    models = args.models or os.path.join(args.work, "models")
    if not args.models:
        # The trainer's cache knows nothing of the voices left out: always fit afresh.
        stamp = os.path.join(models, "%s_%s.hash" % (args.phrase, args.language))
        if os.path.exists(stamp):
            os.remove(stamp)
        # Left out of the fit alone: the development hour's talkers stay the trainer's own.
        fit = ts.build_data
        every = ts.VOICES[args.language]["train"]

        def build_data(*a):
            ts.VOICES[args.language]["train"] = [v for v in every if v not in left]
            try:
                return fit(*a)
            finally:
                ts.VOICES[args.language]["train"] = every
        ts.build_data = build_data
        sys.argv = ["train_spotter.py", "--tools", os.path.join(args.build, "phrasespot"), "--spot", spot,
                    "--out", models, "--work", os.path.join(args.work, "training"), "--language", args.language,
                    "--phrase", args.phrase]
        ts.main()
    os.makedirs(args.work, exist_ok=True)
    stem = os.path.join(models, "%s_%s" % (args.phrase, args.language))
    for name, got, total, by_voice in hits(spot, stem, args.language, args.phrase, left + voice_list(args.also),
                                           args.work):
        print("%-13s %3d/%-3d %s" % (name, got, total, " ".join("%s %d/%d" % (v, a, b) for v, (a, b) in
                                                                  by_voice.items())), flush=True)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Hits and false alarms of a trained phrase model on voices its training never heard,
clean and in white, pink and babble noise at 20 and 10 dB, beside pocketsphinx keyword
spotting on the same audio (English), with the real-time factor of each.

  heldout.py --build <build tree> [--language english] [--phrase hello_genie]
             [--models <dir>] [--negatives <sentences a voice>] [--speakers-only]
             [--context-only] [--no-speakers] [--conditions "clean,pink 10 dB"]

Two more rows give the hits of the phrase said right after and right before a sentence in
one utterance (clean). It also enrols each held-out voice, and the same voice shifted in
pitch, from three recordings of the phrase through the Speaker_* calls (spot_verify) and
reports the equal-error rate between those speakers.
"""
import argparse
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "phrasespot", "tools"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "speech", "parametric", "tools", "voice_builder"))
import corpus  # noqa: E402
import train_spotter as ts  # noqa: E402

CONDITIONS = [("clean", None, None)] + [("%s %d dB" % (k, d), k, d) for k in ("white", "pink", "babble")
                                         for d in (20, 10)]
KEYPHRASE = {"hello_genie": "hello genie"}


def other_speech(count, rng, language):
    """Sentences of other speech the training never read, for the held-out voices: the
    held-out half of the licence texts (or of our own sentences) and, in English, where
    those run out, sentences of Debian's everyday fortune cookies, whose talk no training
    text has; each sentence once, in an order drawn from rng."""
    pool = ts.sentences(count, rng, held_out=True, language=language)
    if language != "english" or count <= len(pool):
        return pool
    read = set(corpus.key(s) for s in pool + ts.sentences(10 ** 6, np.random.default_rng(0)) +
               ts.copyright_sentences(False) + ts.copyright_sentences(True))
    # In the licence sentences' own form: 4 to 14 words of letters, commas and apostrophes.
    cookies = sorted(set(" ".join(re.sub(r"[^A-Za-z ,']+", " ", s).split())
                         for s in corpus.fortune_sentences(corpus.FORTUNES)))
    cookies = [s for s in cookies if 4 <= len(s.split()) <= 14 and "genie" not in s.lower() and
               corpus.key(s) not in read]
    pool += [cookies[i] for i in rng.choice(len(cookies), size=min(count - len(pool), len(cookies)), replace=False)]
    return [pool[i] for i in rng.permutation(len(pool))]


def pocketsphinx(files, keyphrase, threshold):
    """Detections per file and the wall time of its processes (model loading included, the
    conversion to WAVE not); each run loads the model, so the negatives go as one file."""
    counts, seconds = {}, 0.0
    for path in files:
        wav = path + ".wav"
        subprocess.run(["sox", "-t", "raw", "-r", "16000", "-e", "signed-integer", "-b", "16", "-c", "1", path, wav],
                       check=True)
        start = time.time()
        out = subprocess.run(["pocketsphinx_continuous", "-infile", wav, "-keyphrase", keyphrase, "-kws_threshold",
                              threshold, "-logfn", "/dev/null"],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode()
        seconds += time.time() - start
        counts[path] = out.count(keyphrase)
        os.remove(wav)
    return counts, seconds


def whole_process_seconds(spot, stem, files):
    """The wall time of spot_files run as pocketsphinx is: one process a file, model loading
    included."""
    start = time.time()
    for path in files:
        ts.spot_counts(spot, stem, [path])
    return time.time() - start


def equal_error_rate(genuine, impostor):
    """The rate where false acceptances equal false rejections, over every threshold."""
    best = (2.0, 0.0)
    for t in sorted(set(genuine + impostor)):
        fr = sum(1 for g in genuine if g < t) / len(genuine)
        fa = sum(1 for i in impostor if i >= t) / len(impostor)
        if abs(fa - fr) < best[0]:
            best = (abs(fa - fr), (fa + fr) / 2)
    return best[1]


# Each held-out voice also a third of an octave lower and higher counts as a speaker of its
# own: sox's pitch shift moves the formants with the pitch, as a longer or shorter vocal
# tract does. The Spanish and Korean voices are all variants of one espeak-ng voice, and
# without it the trials would be few and alike.
SPEAKER_SHIFTS = [(), ("pitch", "-300"), ("pitch", "300")]
# Training voices that serve as the anti-speakers, each at the same shifts.
ANTI_VOICES = 6


def speaker_trials(build, models, language, phrase, work, voice_set="held_out"):
    """Each held-out speaker (or development speaker) enrolled from three recordings of the
    phrase (six training voices from across the list, at the same shifts, as the
    anti-speakers), then verified against its own other recordings and every other
    speaker's of the set; the equal-error rate of the scores, which spot_verify calibrates
    per user on the enrolment (one threshold serves every user). A second trial hears the
    same tests in pink noise at 20 dB, as a user enrolled in quiet speaks in a noisy room.
    The recordings are synthesised the same on every run (sox -R), and the noise drawn the
    same, so the figures repeat. One row a trial: (name, calibrated EER, uncalibrated EER,
    genuine trials, impostor trials, tests without a phrase found)."""
    trained = ts.VOICES[language]["train"]
    voices = [(kind, voice, shift) for kind, voice in ts.VOICES[language][voice_set] for shift in SPEAKER_SHIFTS]
    # The first training voices are variants of one voice; these are spread across the
    # list. Six voices were chosen on the development voices (mean equal-error rate of the
    # six pairs 1.5%, worst 4.2%; three voices 2.1%, five 1.6%, seven 1.5%: more than three
    # help, and past five the choice is within the trial's noise).
    anti = [(kind, voice, shift) for kind, voice in trained[::len(trained) // ANTI_VOICES][:ANTI_VOICES]
            for shift in SPEAKER_SHIFTS]
    texts = ts.PHRASES[(language, phrase)]
    tmp = os.path.join(work, "v.wav")
    said = {}
    for kind, voice, shift in voices + anti:
        files = []
        for tempo in ("1.0", "0.92", "1.08"):
            for text in texts:
                ts.synthesise(kind, voice, text, tmp)
                x = ts.to_samples(tmp, list(shift) + ([] if tempo == "1.0" else ["tempo", tempo]))
                path = os.path.join(work, "v%d_%d.raw" % (len(said), len(files)))
                pad = np.zeros(int(0.3 * ts.RATE))
                ts.clip16(np.concatenate([pad, x, pad])).tofile(path)
                files.append(path)
        said[(kind, voice, shift)] = files
    rng = np.random.default_rng(31)
    noisy = {}
    for v in voices:
        noisy[v] = []
        for f in said[v][3:]:
            noisy[v].append(f + ".pink20")
            ts.clip16(ts.mix(np.fromfile(f, dtype="<i2").astype(np.float64), 20, "pink", rng)).tofile(noisy[v][-1])
    rows = []
    for name, tests in (("clean", {v: said[v][3:] for v in voices}), ("pink 20 dB", noisy)):
        commands = []
        for target in voices:
            commands += ["reset"] + ["enrol " + f for f in said[target][:3]]
            commands += ["anti " + f for v in anti for f in said[v][:3]]
            commands.append("adapt")
            for v in voices:
                for f in tests[v]:
                    commands.append("test %s %s" % ("genuine" if v == target else "impostor", f))
        out = subprocess.run([os.path.join(build, "out", "bin", "spot_verify"),
                              os.path.join(models, "%s_%s_net.raw" % (phrase, language)),
                              os.path.join(models, "%s_%s_search.raw" % (phrase, language))],
                             input="\n".join(commands).encode(), stdout=subprocess.PIPE, check=True,
                             env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0")).stdout.decode()
        # Calibrated scores, then Speaker_verify's own; a phrase not found is refused.
        scores = {"genuine": ([], []), "impostor": ([], [])}
        unfound = 0
        for line in out.splitlines():
            label, calibrated, raw = line.split()
            unfound += raw == "none"
            for kept, score in zip(scores[label], (calibrated, raw)):
                kept.append(-1.0 if score == "none" else float(score))
        genuine, impostor = scores["genuine"], scores["impostor"]
        rows.append((name, equal_error_rate(genuine[0], impostor[0]), equal_error_rate(genuine[1], impostor[1]),
                     len(genuine[0]), len(impostor[0]), unfound))
    for files in list(said.values()) + list(noisy.values()):
        for f in files:
            os.remove(f)
    return rows


def in_context_rows(args, models, work, in_context):
    """Hits of the phrase said right after and right before a sentence."""
    for after, said in in_context.items():
        files = []
        for i, x in enumerate(said):
            files.append(os.path.join(work, "c%03d.raw" % i))
            ts.clip16(np.concatenate([np.zeros(int(0.5 * ts.RATE)), x, np.zeros(int(0.5 * ts.RATE))])).tofile(files[-1])
        ours, _ = ts.spot_counts(os.path.join(args.build, "out", "bin", "spot_files"),
                                 os.path.join(models, "%s_%s" % (args.phrase, args.language)), files)
        print("%-14s %7d/%-4d" % ("after sentence" if after else "before sentence",
                                  sum(1 for f in files if ours[f] > 0), len(files)), flush=True)
        for f in files:
            os.remove(f)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--models")
    ap.add_argument("--language", default="english")
    ap.add_argument("--phrase", default="hello_genie")
    # 240 sentences a voice are over an hour of other speech, where one false alarm an
    # hour shows.
    ap.add_argument("--negatives", type=int, default=240)
    ap.add_argument("--conditions", help="the conditions to run, as named in the table (comma-separated)")
    ap.add_argument("--sphinx-thresholds", default="1e-20,1e-30")
    ap.add_argument("--speakers-only", action="store_true", help="only the speaker-verification figure")
    ap.add_argument("--development", action="store_true",
                    help="the speaker-verification figure between the development voices, where its settings are"
                         " chosen (implies --speakers-only)")
    ap.add_argument("--context-only", action="store_true", help="only the phrases said beside a sentence")
    ap.add_argument("--no-speakers", action="store_true", help="the detection rows without the speaker trials")
    args = ap.parse_args()
    models = args.models or os.path.join(args.build, "phrasespot", "models")
    rng = np.random.default_rng(29)
    voices = ts.VOICES[args.language]["held_out"]
    texts = ts.PHRASES[(args.language, args.phrase)]
    # A stopped run still removes its recordings.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    with tempfile.TemporaryDirectory() as work:
        voice_set = "dev" if args.development else "held_out"
        for name, eer, raw, n_genuine, n_impostor, unfound in (
                speaker_trials(args.build, models, args.language, args.phrase, work, voice_set)
                if not (args.context_only or args.no_speakers) else []):
            print("%s %s speaker verification between %s voices, tests %s: equal-error rate %.1f%% calibrated,"
                  " %.1f%% uncalibrated (%d genuine, %d impostor trials; %d without a phrase found)" %
                  (args.language, args.phrase, "development" if args.development else "held-out", name, 100 * eer,
                   100 * raw, n_genuine, n_impostor, unfound), flush=True)
        if args.speakers_only or args.development:
            return
        tmp = os.path.join(work, "s.wav")
        positives, negatives, babble = [], [], []
        negative_said = []  # (kind, voice, text) of each negative
        for kind, voice in voices:
            for text in texts:
                ts.synthesise(kind, voice, text, tmp)
                positives.append(ts.to_samples(tmp))
        # Other speech: held-out voices speaking sentences the training never used, each
        # sentence once where the texts suffice (the babble's six come last), since a
        # recording said twice counts its false alarms twice.
        wanted_texts = len(voices) * args.negatives + 6
        pool = other_speech(wanted_texts, np.random.default_rng(101), args.language)
        for vi, (kind, voice) in enumerate(voices if not args.context_only else []):
            # A short corpus comes round again in other voices.
            for text in [pool[(vi * args.negatives + k) % len(pool)] for k in range(args.negatives)]:
                negative_said.append((kind, voice, text))
        negatives = ts.spoken(negative_said, work)
        # The phrase right after a sentence and right before one, in the same utterance
        # (held-out sentences), clean.
        in_context = {True: [], False: []}
        for vi, (kind, voice) in enumerate(voices):
            for ti, text in enumerate(texts):
                for after in (True, False):
                    sentence = pool[(vi * len(texts) + ti + (len(pool) // 2 if after else 0)) % len(pool)]
                    ts.synthesise(kind, voice, ts.joined(sentence, text, after), tmp)
                    in_context[after].append(ts.to_samples(tmp))
        if args.context_only:
            in_context_rows(args, models, work, in_context)
            return
        babble_voice = ts.VOICES[args.language]["train"][0]
        for text in pool[-6:]:
            ts.synthesise(babble_voice[0], babble_voice[1], text, tmp)
            babble.append(ts.to_samples(tmp))
        babble = ts.babble_of(babble)
        neg_seconds = sum(len(x) for x in negatives) / ts.RATE
        repeated = len(negative_said) - len(set(text for _, _, text in negative_said))
        print("%s %s: %d phrases from %d held-out voices; %.1f minutes of other speech in %d recordings, %d of"
              " them a text said before" % (args.language, args.phrase, len(positives), len(voices), neg_seconds / 60,
                                           len(negative_said), repeated))
        print("%-14s %12s %10s %14s %10s" % ("condition", "ours hits", "ours FA/h", "sphinx hits", "sphinx FA/h"))
        total_audio = total_ours = total_sphinx = total_ours_whole = 0.0
        wanted = args.conditions.split(",") if args.conditions else [c[0] for c in CONDITIONS]
        for name, kind, snr in [c for c in CONDITIONS if c[0] in wanted]:
            files_p, files_n = [], []
            for i, x in enumerate(positives):
                pad = np.zeros(int(0.5 * ts.RATE))
                y = np.concatenate([pad, x, pad])
                if kind:
                    y = ts.mix(y, snr, kind, rng, babble)
                path = os.path.join(work, "p%03d.raw" % i)
                ts.clip16(y).tofile(path)
                files_p.append(path)
            for i, x in enumerate(negatives):
                y = ts.mix(x, snr, kind, rng, babble) if kind else x
                path = os.path.join(work, "n%03d.raw" % i)
                ts.clip16(y).tofile(path)
                files_n.append(path)
            spot, stem = os.path.join(args.build, "out", "bin", "spot_files"), os.path.join(models, "%s_%s" % (
                args.phrase, args.language))
            ours, t_ours = ts.spot_counts(spot, stem, files_p + files_n)
            hits = sum(1 for f in files_p if ours[f] > 0)
            fa = sum(ours[f] for f in files_n)
            # Which held-out voice missed which of its texts: a voice missed whatever the
            # condition shows a gap in the training, not the noise.
            missed = ["%s %s (%s)" % (voices[i // len(texts)] + (texts[i % len(texts)],))
                      for i, f in enumerate(files_p) if ours[f] == 0]
            row = "%-14s %7d/%-4d %10.1f" % (name, hits, len(files_p), fa / neg_seconds * 3600)
            audio = (sum(len(x) + ts.RATE for x in positives) + neg_seconds * ts.RATE) / ts.RATE
            total_audio += audio
            total_ours += t_ours
            if args.language == "english" and args.phrase in KEYPHRASE and args.sphinx_thresholds:
                best = None
                joined = os.path.join(work, "negatives.raw")
                with open(joined, "wb") as out:
                    for f in files_n:
                        with open(f, "rb") as part:
                            out.write(part.read())
                total_ours_whole += whole_process_seconds(spot, stem, files_p + [joined])
                for th in args.sphinx_thresholds.split(","):
                    sp, t_sp = pocketsphinx(files_p + [joined], KEYPHRASE[args.phrase], th)
                    total_sphinx += t_sp
                    sh = sum(1 for f in files_p if sp[f] > 0)
                    sf = sp[joined]
                    if best is None or (sf <= fa and (best[1] > fa or sh > best[0])):
                        best = (sh, sf, th)
                row += " %9d/%-4d %10.1f (threshold %s)" % (best[0], len(files_p), best[1] / neg_seconds * 3600, best[2])
            print(row, flush=True)
            if missed:
                print("    missed: " + "; ".join(missed), flush=True)
            # What each false alarm was said by, and in which text: one voice's reading
            # of one text, or false alarms spread over voices and texts.
            alarms = ["%s %s (%s)%s" % (negative_said[i] + ("" if ours[f] == 1 else " x%d" % ours[f],))
                      for i, f in enumerate(files_n) if ours[f] > 0]
            if alarms:
                print("    false alarms: " + "; ".join(alarms), flush=True)
            for f in files_p + files_n:
                os.remove(f)
            if os.path.exists(os.path.join(work, "negatives.raw")):
                os.remove(os.path.join(work, "negatives.raw"))
        in_context_rows(args, models, work, in_context)
        line = "real-time factor: ours %.4f (the pipe alone)" % (total_ours / total_audio)
        if total_sphinx:
            # Whole process against whole process: the same files, one process each.
            sphinx = total_sphinx / len(args.sphinx_thresholds.split(","))
            line += "; whole processes: ours %.4f, pocketsphinx %.4f, pocketsphinx takes %.1fx as long" % (
                total_ours_whole / total_audio, sphinx / total_audio, sphinx / total_ours_whole)
        print(line)


if __name__ == "__main__":
    main()

#!/usr/bin/env bash
# The Korean dialogue engine on held-out utterances: whole templates of the Korean corpus
# held out, each utterance a turn through the JVM natives over the build's Korean root,
# beside a naive-Bayes bag-of-words classifier (eojeol and syllable bigrams) trained on the
# same training split. Prints intent accuracy, full accuracy (intent and every slot),
# median and p95 ms a turn, and the ratios to the baseline.
# Goals: intent >= 90%, full >= 80%, ahead of the baseline, p95 <= 10 ms a turn, and a
# created engine's peak at most 64 MB above the JVM's own.
#   BUILD=build/asan bench/dialogue_accuracy/ko.sh [ROOT]   (KEEP=dir keeps the turn lines)
# ROOT defaults to the build's trained root (the dialogue_ko_models target); give the
# tests' fixture root (BUILD/dialogue/roots/ko/) to measure what the tests' lists do, and
# TRAIN_SIZE the size a ROOT was trained with when it is not the build's setting.
set -euo pipefail
: "${BUILD:?BUILD must name a build tree}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source="$here/../.."
# The trained root, and the training size its classifiers were made with.
root=${1:-$BUILD/dialogue/models/ko/}
[ -n "${1:-}" ] || cmake --build "$BUILD" --target dialogue_ko_models >/dev/null
size=${TRAIN_SIZE:-$(sed -n 's/^KO_DIALOGUE_TRAIN_SIZE:STRING=//p' "$BUILD/CMakeCache.txt")}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
baseline=$(python3 "$here/ko_prepare.py" "$source/dialogue/ko/data/corpus" "$source/dialogue/core/main_action_rows.inc" "$work" \
    "${size:-60}")
cp "$here/KoTurns.java" "$work/"
natives="$BUILD/dialogue/core/jni/dialogue_native_interface_java.classes"
javac -encoding UTF-8 -cp "$natives" -d "$work/classes" "$work/KoTurns.java"
env=()
# A sanitised tree's natives need the runtimes loaded before the JVM.
if grep -q '^SANITIZE:BOOL=ON' "$BUILD/CMakeCache.txt" 2>/dev/null; then
    env=(LD_PRELOAD="$(g++ -print-file-name=libasan.so):$(g++ -print-file-name=libubsan.so)"
         ASAN_OPTIONS=detect_leaks=0:handle_segv=0:allow_user_segv_handler=1)
fi
env "${env[@]}" java -Djava.library.path="$BUILD/out/lib" -cp "$work/classes:$natives" KoTurns \
    "$root" "$work/turns.tsv" "$work/contacts.txt" >"$work/turns.out"
[ -z "${KEEP:-}" ] || cp "$work/turns.out" "$work/turns.tsv" "$KEEP/"
read -r _ trained held base_right <<<"$baseline"
read -r _ turns intent full median p95 grown < <(grep '^TOTAL' "$work/turns.out")
awk -v t="$turns" -v i="$intent" -v f="$full" -v m="$median" -v p="$p95" -v b="$base_right" -v n="$trained" \
    -v g="$grown" 'BEGIN {
    ei = 100 * i / t; ef = 100 * f / t; bi = 100 * b / t
    printf "ko: %d held-out turns (%d training utterances)\n", t, n
    printf "ko engine: intent %.1f%%, full %.1f%%, median %.2f ms, p95 %.2f ms a turn\n", ei, ef, m, p
    printf "ko engine: peak memory %.1f MB above the JVM before creation\n", g
    printf "ko naive-Bayes bag of words: intent %.1f%%\n", bi
    printf "ko ratios engine/baseline: intent %.2f, full-vs-baseline-intent %.2f\n", ei / bi, ef / bi
}'

#!/usr/bin/env bash
# The scripted English conversation (10 turns) through the dialogue engine's C entry
# points, 20 times over, against the outside programs doing each turn's classifier work:
# svm-predict -b 1 on the turns' feature vectors and sqlite3 (the engine's SQL functions
# loaded) on their pattern queries, the same 20 times. Both timed as whole processes;
# prints ms per turn for each and the ratio (goal: 10 ms per turn or less).
set -euo pipefail
: "${BUILD:?BUILD must name a build tree}"
source "$(dirname "${BASH_SOURCE[0]}")/../timing.sh"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
script="$here/../../platform/hosts/dialogapp/conversation_en.txt"
root="$BUILD/dialogue/roots/en/"
ctest --test-dir "$BUILD" -R '^dialogue_root_en$' >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
repeats=20
bin="$BUILD/out/bin/bench_dialogue_turn"
"$bin" "$root" "$script" 1 "$work" >/dev/null
turns=$(grep -c . "$work/features.svm")
for _ in $(seq $repeats); do cat "$work/features.svm"; done >"$work/all.svm"
{ echo ".load $BUILD/out/lib/expert_sql_extension"; for _ in $(seq $repeats); do cat "$work/queries.sql"; done; } \
    >"$work/all.sql"
model="$BUILD/dialogue/core/tests/svm/domain.model"
engine=() peer=()
for _ in 1 2 3; do
    a=$(now); "$bin" "$root" "$script" $repeats >/dev/null; b=$(now)
    engine+=("$(elapsed "$a" "$b")")
    a=$(now)
    svm-predict -b 1 "$work/all.svm" "$model" "$work/out.txt" >/dev/null
    sqlite3 -bail "${root}db/en_US/QZE.db" <"$work/all.sql" >/dev/null
    b=$(now)
    peer+=("$(elapsed "$a" "$b")")
done
e=$(best "${engine[@]}"); p=$(best "${peer[@]}")
n=$((turns * repeats))
em=$(awk -v s="$e" -v n="$n" 'BEGIN { printf "%.3f", 1000 * s / n }')
pm=$(awk -v s="$p" -v n="$n" 'BEGIN { printf "%.3f", 1000 * s / n }')
echo "dialogue turn: engine $em ms per turn, svm-predict + sqlite3 $pm ms per turn ($n turns), ratio $(ratio "$em" "$pm")"

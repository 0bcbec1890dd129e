#!/usr/bin/env bash
# A scripted conversation through the dialogue engine's C entry points, 20 times over,
# against the outside programs doing each turn's classifier work: svm-predict -b 1 on the
# turns' feature vectors and sqlite3 (the engine's SQL functions loaded) on their pattern
# queries, the same 20 times. Both timed as whole processes; prints ms per turn for each
# and the ratio (goal: 10 ms per turn or less).
#   run.sh        the English conversation (10 turns)
#   run.sh ko     the Korean one, over the fixture store and then over a full store of
#                 50,000 entries that ko_store_build writes from generated names
set -euo pipefail
: "${BUILD:?BUILD must name a build tree}"
source "$(dirname "${BASH_SOURCE[0]}")/../timing.sh"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
language=${1:-en}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
repeats=20
model="$BUILD/dialogue/core/tests/svm/domain.model"
if [ "$language" = ko ]; then
    locale=ko_KR
    bin="$BUILD/out/bin/bench_dialogue_turn_ko"
    iconv -f UTF-8 -t CP949 "$here/../../platform/hosts/dialogapp/conversation_ko.txt" >"$work/script.txt"
else
    locale=en_US
    bin="$BUILD/out/bin/bench_dialogue_turn"
    cp "$here/../../platform/hosts/dialogapp/conversation_en.txt" "$work/script.txt"
fi
ctest --test-dir "$BUILD" -R "^dialogue_root_${language}\$" >/dev/null
script="$work/script.txt"

# One measurement over a root: the engine's whole process against the peers'.
measure() {
    local root=$1 label=$2 out="$work/out"
    rm -rf "$out" && mkdir "$out"
    "$bin" "$root" "$script" 1 "$out" >/dev/null
    local turns
    turns=$(grep -c . "$out/features.svm")
    for _ in $(seq $repeats); do cat "$out/features.svm"; done >"$out/all.svm"
    { echo ".load $BUILD/out/lib/expert_sql_extension"; for _ in $(seq $repeats); do cat "$out/queries.sql"; done; } \
        >"$out/all.sql"
    local engine=() peer=() a b
    for _ in 1 2 3; do
        a=$(now); "$bin" "$root" "$script" $repeats >/dev/null; b=$(now)
        engine+=("$(elapsed "$a" "$b")")
        a=$(now)
        svm-predict -b 1 "$out/all.svm" "$model" "$out/predicted.txt" >/dev/null
        sqlite3 -bail "${root}db/$locale/QZE.db" <"$out/all.sql" >/dev/null
        b=$(now)
        peer+=("$(elapsed "$a" "$b")")
    done
    local e p n em pm
    e=$(best "${engine[@]}"); p=$(best "${peer[@]}")
    n=$((turns * repeats))
    em=$(awk -v s="$e" -v n="$n" 'BEGIN { printf "%.3f", 1000 * s / n }')
    pm=$(awk -v s="$p" -v n="$n" 'BEGIN { printf "%.3f", 1000 * s / n }')
    echo "dialogue turn ($label): engine $em ms per turn, svm-predict + sqlite3 $pm ms per turn ($n turns)," \
         "ratio $(ratio "$em" "$pm")"
}

root="$BUILD/dialogue/roots/$language/"
measure "$root" "$language, fixture store"
if [ "$language" = ko ]; then
    # The same root with its store filled: 50,000 generated three-syllable titles (CP949
    # syllables 0xB0A1.. 0xC8FE), of which the store keeps what fits.
    full="$work/full/"
    cp -r "$root" "$full"
    LC_ALL=C awk 'BEGIN {
        print "<ne> ett_title"
        for (i = 0; i < 50000; ++i) {
            k = i; s = ""
            for (j = 0; j < 3; ++j) { c = k % 2350; k = int(k / 2350); s = s sprintf("%c%c", 176 + int(c / 94), 161 + c % 94) }
            print s
        }
    }' >"${full}list/ko_KR/ko_bench_titles.txt"
    "$BUILD/out/bin/ko_store_build" "$full" QZN.db norm:ko_norm.txt dict:ko_dict.txt:1 dict:ko_turns_dict.txt:1 \
        annot:ko_annot.txt annot:ko_turns_annot.txt regex:ko_regex.txt dict:ko_bench_titles.txt:1 >/dev/null
    measure "$full" "ko, store of 50,000 entries"
fi

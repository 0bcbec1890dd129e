#!/usr/bin/env bash
# The Korean analyser's best path on held-out sentences (none of them in the tagged
# corpus the transitions are trained on), against the analyses written beside them in
# held_out.tsv: the share of eojeols whose morphemes and tags are all right and of whole
# sentences. Given a second build tree, it measures that one the same way and prints the
# ratio (this tree's eojeol accuracy over the other's).
#   bench/korean_analysis/run.sh BUILD [OTHER_BUILD]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
[ $# -ge 1 ] || { echo "usage: $0 BUILD [OTHER_BUILD]" >&2; exit 2; }
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

measure() {  # BUILD -> "right_eojeols eojeols right_sentences sentences"
    cut -f1 "$here/held_out.tsv" | iconv -f UTF-8 -t CP949 |
        "$1/out/bin/kor_dump" -d "$1/data/korean" | grep -v -e '^eojeol' -e '^label' | cut -f2 |
        paste - <(cut -f2 "$here/held_out.tsv") | python3 -c '
import sys
right = total = whole = sentences = 0
for line in sys.stdin:
    got, want = line.rstrip("\n").split("\t")
    # The sentence mark is a token of its own or the last eojeol'"'"'s last piece.
    got = got.replace("+./se", "").replace("+?/se", "").replace(" ./se", "").replace(" ?/se", "").split()
    want = want.split()
    ok = sum(g == w for g, w in zip(got, want)) if len(got) == len(want) else 0
    right += ok; total += len(want); whole += ok == len(want); sentences += 1
print(right, total, whole, sentences)'
}

read -r right total whole sentences < <(measure "$1")
awk -v r="$right" -v t="$total" -v w="$whole" -v s="$sentences" -v b="$1" 'BEGIN {
    printf "%s: eojeols %d/%d (%.1f%%), sentences %d/%d (%.1f%%)\n", b, r, t, 100 * r / t, w, s, 100 * w / s }'
if [ $# -ge 2 ]; then
    read -r oright ototal owhole osentences < <(measure "$2")
    awk -v r="$oright" -v t="$ototal" -v w="$owhole" -v s="$osentences" -v b="$2" -v mine="$right" 'BEGIN {
        printf "%s: eojeols %d/%d (%.1f%%), sentences %d/%d (%.1f%%)\n", b, r, t, 100 * r / t, w, s, 100 * w / s
        printf "ratio of eojeol accuracy: %.2f\n", (r ? mine / r : 0) }'
fi

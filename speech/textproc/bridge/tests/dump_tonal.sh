#!/bin/sh
# Writes a Mandarin, Cantonese or Japanese test database with tpdb_build into a scratch
# folder (or copies a built one there, when the source is a file), runs a text through mvtp_dump over it and prints the dump followed by what its
# labels show: the tone field of the phone labels in order ("tones ..."), a line that says
# whether the word fields (Chinese) or the vowel fields (Japanese) hold on every label, and
# the words' texts joined ("words: whole text" when they give the text back) with a check
# that each word's span starts where an earlier one ended or later.
#   dump_tonal.sh tpdb_build mvtp_dump source-folder database-name language-code text
set -u
build=$1 dump=$2 source=$3 name=$4 code=$5 text=$6
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
if [ -f "$source" ]; then
    cp "$source" "$dir/$name" || exit 1
else
    "$build" "$source" "$dir/$name" >"$dir/build.log" 2>&1 || { cat "$dir/build.log"; exit 1; }
fi
printf '%s' "$text" | "$dump" -d "$dir" "$code" >"$dir/out" || { cat "$dir/out"; echo failed; exit 1; }
cat "$dir/out"
# A label line is "label", the phone name, then fields 0 to 53: field k is $(k + 3).
awk -F '\t' -v text="$text" '
$1 == "word" { joined = joined $3; if ($4 < end || $5 < $4) bad = bad " " NR; end = $5 }
END {
    print "words: " (joined == text ? "whole text" : joined)
    if (bad != "") print "spans FAILED on lines" bad
}' "$dir/out"
awk -v code="$code" '
function f(k) { return $(k + 3) + 0 }
$1 != "label" || $2 == "xx" || $2 == "pau" { next }
{ tones = tones " " f(53); ++labels }
code != 13 && (f(44) != 1 || (f(47) != 1 && f(15) + 1 != f(43))) { bad = bad " " NR }
code == 13 {
    p = f(2)
    consonant = (p >= 6 && p <= 20) || p == 22 || p == 23 || (p >= 38 && p <= 43)
    if (!consonant && f(25) != p) bad = bad " " NR
    if (consonant && f(25) != p) ++differs
}
END {
    print "tones" tones
    if (labels == 0 || bad != "") print "fields FAILED on lines" bad
    else if (code == 13 && differs == 0) print "fields FAILED: no consonant label differs"
    else print "fields hold on " labels " labels"
}' "$dir/out"

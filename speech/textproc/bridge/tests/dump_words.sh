#!/bin/sh
# Runs a text through mvtp_dump over a copy of a locale database in a scratch folder and
# prints the words said, one blank between them ("said: ..."), as a listener hears them.
#   dump_words.sh mvtp_dump database language-code text
set -u
dump=$1 db=$2 code=$3 text=$4
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
cp "$db" "$dir/" || exit 1
printf '%s' "$text" | "$dump" -d "$dir" "$code" >"$dir/out" || { cat "$dir/out"; echo failed; exit 1; }
awk -F '\t' '$1 == "word" { said = said (said == "" ? "" : " ") $3 } END { print "said: " said }' "$dir/out"

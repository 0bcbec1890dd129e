#!/usr/bin/env bash
# Held-out accuracy and turn time of a dialogue build beside a bag-of-words baseline
# (accuracy.py).
#   run.sh [en|es] [accuracy.py options]    (default en)
#   run.sh ko [ROOT]                        (ko.sh)
set -euo pipefail
: "${BUILD:?BUILD must name a build tree}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
language=${1:-en}
shift || true
# The Korean build has its own driver (ko.sh): its turns confirm and remap differently.
[ "$language" != ko ] || exec bash "$here/ko.sh" "$@"
cmake --build "$BUILD" --target dialogue_accuracy_java "dialogue_${language}_trained" >/dev/null
# English and Spanish run on the resources trained from their corpora.
root=(--root "$BUILD/dialogue/roots/${language}_trained/")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/accuracy.py" --build "$BUILD" --lang "$language" --work "$work" "${root[@]}" "$@"

#!/usr/bin/env bash
# Peer sharing: two phones in two network namespaces (made and removed here; root is
# needed), each app in a JVM over libtavrin2_jni; phone A shares a file with phone B and
# the sha256 of both ends is printed.
set -euo pipefail
here="$(dirname "${BASH_SOURCE[0]}")"
head -c 3000077 /dev/urandom > "$OUT/peershare.bin"
bash "$here/../../platform/hosts/peershare/share_two_phones.sh" "$BUILD" "$OUT/peershare.bin" "$OUT/peershare" |
    sed 's/^/peershare: /'

#!/usr/bin/env bash
# Decodes a 2048x1536 RGB picture (ImageMagick's plasma) coded in 9-7 and in 5-3 with the
# JPX decoder and with Debian's opj_decompress (one thread) on the same streams, each a
# whole process, best of three, and prints the seconds and the ratio (opj_decompress's
# time over ours); then a small image of 4,096 components.
set -euo pipefail
: "${BUILD:?BUILD must name a build tree}"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../timing.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 2048x1536 -seed 7 plasma:fractal -depth 8 "$work/in.ppm"
"$BUILD/out/bin/bench_jpx" --write "$work/in.ppm" "$work"

for kind in 97 53; do
    ours=$(best_of_three "$BUILD/out/bin/bench_jpx" "$work/$kind.j2k")
    peer=$(best_of_three opj_decompress -threads 1 -i "$work/$kind.j2k" -o "$work/peer.ppm")
    echo "jpx: $kind  ours ${ours}s  opj_decompress ${peer}s  ratio $(ratio "$peer" "$ours")  $(fps 3.145728 "$ours") Mpixel/s"
done
# Many components: the cost of the engine heap with tens of thousands of live blocks.
mkdir "$work/pgx"
ours=$(best_of_three "$BUILD/out/bin/bench_jpx" "$work/components.j2k")
peer=$(best_of_three opj_decompress -threads 1 -i "$work/components.j2k" -o "$work/pgx/c.pgx")
echo "jpx: 4096 components  ours ${ours}s  opj_decompress ${peer}s  ratio $(ratio "$peer" "$ours")"

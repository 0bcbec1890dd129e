#!/usr/bin/env bash
# The check that speed work leaves the JPX decoder's output unchanged: a broad set of streams
# made with opj_compress (both wavelets, code-block sizes, mode switches, rates, tiles,
# progressions, copies cut short) plus the fuzz target's corpus, each decoded by bench_jpx
# --digest into one line of hash, byte count and name.
#   BUILD=build/release bench/jpx/identity.sh <dir> > digests.txt
# The streams are made into <dir> on the first run and kept there, so that the digests of two
# builds (before and after a change) can be compared with diff.
set -euo pipefail
: "${BUILD:?BUILD must name a build tree}"
dir=${1:?usage: identity.sh <dir>}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mkdir -p "$dir"
if [ ! -e "$dir/.made" ]; then
    convert -size 301x217 -seed 3 plasma:fractal -depth 8 "$dir/plasma.ppm"
    convert -size 256x240 -seed 5 plasma:fractal -colorspace gray -depth 8 "$dir/gray.pgm"
    convert -size 129x67 -seed 9 plasma:fractal -colorspace gray +noise Gaussian -depth 16 "$dir/deep.pgm"
    n=0
    make() {  # name input opj_compress-options...
        local name=$1 in=$2
        shift 2
        opj_compress -i "$dir/$in" -o "$dir/s/$name.j2k" "$@" >/dev/null 2>&1 || return 0
        n=$((n + 1))
    }
    mkdir -p "$dir/s"
    for pic in plasma.ppm gray.pgm deep.pgm; do
        p=${pic%.*}
        for wav in 53 97; do
            w=(); [ "$wav" = 97 ] && w=(-I)
            for cb in 64,64 32,32 16,16 4,4 1024,4 4,1024 8,128; do
                for m in 0 1 2 4 8 16 32 63 9 44; do
                    make "${p}_${wav}_${cb/,/x}_m$m" "$pic" "${w[@]}" -b "$cb" -M "$m"
                done
                make "${p}_${wav}_${cb/,/x}_r" "$pic" "${w[@]}" -b "$cb" -r 40,10,3
            done
            for r in 100 20 5 2; do make "${p}_${wav}_r$r" "$pic" "${w[@]}" -r "$r"; done
            make "${p}_${wav}_tiles" "$pic" "${w[@]}" -t 64,48 -n 3 -p RPCL -SOP -EPH
            make "${p}_${wav}_prec" "$pic" "${w[@]}" -c '[64,64],[32,32]' -p PCRL -r 20,5
            make "${p}_${wav}_cprl" "$pic" "${w[@]}" -p CPRL -n 2 -TP R
            make "${p}_${wav}_levels0" "$pic" "${w[@]}" -n 1
            make "${p}_${wav}_levels8" "$pic" "${w[@]}" -n 7
        done
    done
    # Copies cut short: a decoder reads what is there and pads the rest.
    for f in "$dir"/s/*_m0.j2k "$dir"/s/*_r.j2k; do
        size=$(stat -c %s "$f")
        head -c $((size * 6 / 10)) "$f" > "${f%.j2k}_cut.j2k"
    done
    mkdir -p "$dir/fuzz"
    cp "$here"/../../fuzz/pdf_jpx/corpus/* "$dir/fuzz/"
    touch "$dir/.made"
fi
cd "$dir"
"$BUILD/out/bin/bench_jpx" --digest s/*.j2k fuzz/*

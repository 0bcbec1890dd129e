#!/usr/bin/env bash
# Turns 20 JPEG photos of 8 megapixels (3264x2448) into one PDF with the engine, with
# ImageMagick (convert -quality 80: the same re-encode) and with img2pdf (no re-encode,
# a lower bound), and prints pages per second, peak memory and the engine's ratios.
set -euo pipefail
: "${BUILD:?BUILD must name a build tree}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/mnt/sdcard" "$work/p"
for i in $(seq -w 1 20); do
    convert -size 3264x2448 "plasma:fractal" -seed "$i" -blur 0x1 -quality 92 "$work/p/$i.jpg"
done

measure() {  # command...; prints "seconds peak_kb", or "- -" when the command fails
    if /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1; then cat "$work/time"; else echo "- -"; fi
}
rate() { [ "$1" = - ] && echo - || awk -v n=20 -v s="$1" 'BEGIN { printf "%.2f", n / s }'; }
ratio() { [ "$1" = - ] || [ "$2" = - ] && echo - || awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

photos=()
for f in "$work"/p/*.jpg; do photos+=("/p/$(basename "$f")"); done
read -r e_s e_kb < <(DEVICE_ROOT="$work" measure "$BUILD/out/bin/bench_imagetopdf" /engine.pdf "${photos[@]}")
# Debian's policy refuses PDF output and MAGICK_CONFIGURE_PATH cannot lift that, so
# convert runs in a private mount namespace with the bench's policy bound over the
# system's; /etc itself is never changed.
system_policy=$(convert -list policy | awk '/^Path: \// { print $2; exit }')
[ -f "$system_policy" ] || { echo "imagetopdf: cannot find ImageMagick's policy.xml" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
magick=(unshare -m sh -c 'mount --bind "$0" "$1" && shift && exec convert "$@"'
        "$here/policy.xml" "$system_policy")
read -r m_s m_kb < <(measure "${magick[@]}" "$work"/p/*.jpg -quality 80 "$work/magick.pdf")
read -r i_s i_kb < <(measure img2pdf -o "$work/img2pdf.pdf" "$work"/p/*.jpg)
e_r=$(rate "$e_s"); m_r=$(rate "$m_s"); i_r=$(rate "$i_s")
echo "imagetopdf: 20 pages of 3264x2448"
echo "imagetopdf: engine       $e_r pages/s  peak ${e_kb} KB"
echo "imagetopdf: ImageMagick  $m_r pages/s  peak ${m_kb} KB  speed ratio $(ratio "$e_r" "$m_r")  memory ratio $(ratio "$e_kb" "$m_kb")"
echo "imagetopdf: img2pdf      $i_r pages/s  peak ${i_kb} KB  speed ratio $(ratio "$e_r" "$i_r")  memory ratio $(ratio "$e_kb" "$i_kb")"

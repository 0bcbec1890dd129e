#!/usr/bin/env bash
# Frames per second of KRV_GetFrame at 640x480 through a transition (bench_slideshow,
# against libkrv-lib) beside ffmpeg's xfade doing the same job on the same two pictures
# given as raw BGRA (one thread, looped input, output discarded); then the cross-fade at
# 640x480 and 1280x720 through the C API and through KRVGetFrame over JNI beside xfade on
# gbrap stills; then mp4venc beside ffmpeg's libxvid (mp4venc.sh). All are timed the same
# way: whole processes, each run three times in turn, the best run counted.
set -euo pipefail
: "${BUILD:?BUILD must name a build tree}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../timing.sh"

frames=2000
convert -size 640x480 gradient:navy-orange "$work/a.png"
convert -size 640x480 plasma:fractal -seed 7 "$work/b.png"
for p in a b; do convert "$work/$p.png" -depth 8 "bgra:$work/$p.raw"; done
raw=(-f rawvideo -pix_fmt bgra -s 640x480 -framerate 100 -stream_loop -1)
span=$(awk -v n="$frames" 'BEGIN { print n / 100 }')

# Transition id and the xfade transition that does the same.
while read -r effect xfade; do
    krv=() ff=()
    for run in 1 2 3; do
        t0=$(now)
        "$BUILD/out/bin/bench_slideshow" "$work/a.png" "$work/b.png" "$effect" "$frames" >/dev/null
        t1=$(now)
        krv+=("$(elapsed "$t0" "$t1")")
        t0=$(now)
        ffmpeg -nostdin -v error -threads 1 -filter_threads 1 "${raw[@]}" -i "$work/a.raw" "${raw[@]}" -i "$work/b.raw" \
            -filter_complex "[0:v][1:v]xfade=transition=$xfade:duration=$span:offset=0" \
            -frames:v "$frames" -f null -
        t1=$(now)
        ff+=("$(elapsed "$t0" "$t1")")
    done
    krv_fps=$(fps "$frames" "$(best "${krv[@]}")")
    ff_fps=$(fps "$frames" "$(best "${ff[@]}")")
    echo "slideshow: $effect $krv_fps fps, ffmpeg xfade $xfade $ff_fps fps, ratio krv/ffmpeg $(ratio "$krv_fps" "$ff_fps") (640x480, $frames frames, best of 3)"
done <<'LIST'
T000000050 slideright
T000000220 fade
T000000200 fadeblack
T000000201 fadewhite
LIST

# The application's natives from Java: the harness compiled against the KrvCodec class.
classes="$BUILD/platform/hosts/slideshow/krvcodec_java.classes"
mkdir -p "$work/jni"
javac -d "$work/jni" -cp "$classes" "$(dirname "${BASH_SOURCE[0]}")/jni/BenchFrames.java"

# The cross-fade at two sizes beside xfade's fade on the same stills given as gbrap (four
# bytes a pixel, like the show's frames, so ffmpeg converts nothing). Goal: 1.5 or more.
for size in 640x480 1280x720; do
    w=${size%x*} h=${size#*x}
    convert -size "$size" gradient:navy-orange "$work/a$size.png"
    convert -size "$size" plasma:fractal -seed 7 "$work/b$size.png"
    for p in a b; do ffmpeg -nostdin -v error -y -i "$work/$p$size.png" -pix_fmt gbrap -f rawvideo "$work/$p$size.gbrap"; done
    gbrap=(-f rawvideo -pix_fmt gbrap -s "$size" -framerate 100 -stream_loop -1)
    krv_t=$(best_of_three "$BUILD/out/bin/bench_slideshow" "$work/a$size.png" "$work/b$size.png" T000000220 "$frames" "$w" "$h")
    ff_t=$(best_of_three ffmpeg -nostdin -v error -threads 1 -filter_threads 1 "${gbrap[@]}" -i "$work/a$size.gbrap" \
        "${gbrap[@]}" -i "$work/b$size.gbrap" -filter_complex "[0:v][1:v]xfade=transition=fade:duration=$span:offset=0" \
        -frames:v "$frames" -f null -)
    jni_t=$(best_of_three java -Djava.library.path="$BUILD/out/lib" -cp "$work/jni:$classes" BenchFrames "$work" \
        "$work/a$size.png" "$work/b$size.png" "$w" "$h" "$frames")
    krv_fps=$(fps "$frames" "$krv_t")
    jni_fps=$(fps "$frames" "$jni_t")
    ff_fps=$(fps "$frames" "$ff_t")
    echo "slideshow: cross-fade C API $size $krv_fps fps, ffmpeg xfade fade (gbrap) $ff_fps fps, ratio krv/ffmpeg $(ratio "$krv_fps" "$ff_fps") (goal >= 1.5, $frames frames, best of 3)"
    echo "slideshow: cross-fade KRVGetFrame over JNI $size $jni_fps fps, ratio jni/ffmpeg $(ratio "$jni_fps" "$ff_fps") (goal >= 1.5, whole JVM process, best of 3)"
done

# The movie export's encoder beside ffmpeg's libxvid.
bash "$(dirname "${BASH_SOURCE[0]}")/mp4venc.sh"

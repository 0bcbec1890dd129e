#!/usr/bin/env bash
# Transfer speed of the peer-sharing engine between two network namespaces, beside iperf3
# and curl (from python3 -m http.server) moving the same size over the same link, on two
# links: a plain veth pair, and 20 ms with 1% loss in the direction the content flows (the
# lossy_link relay, as netem on the sender's end would shape it). On each link:
#   - the C++ host (bench_peershare) at the pacing the tests set (2 Gbit/s) and at the
#     default pacing (iDLS_SENDING_BW 21 Mbit/s: units leave 50 at a time with 20 unit
#     intervals between);
#   - the Java path: two phones (radio stand-in and TavrinPhone in a JVM over
#     libtavrin2_jni) in share_two_phones.sh, at the default pacing, timed by the receiving
#     app from its request to its completion report.
# The pacing cap is the Part's own limit: 50 units per 20 unit intervals plus the time the
# engine takes to send them, that time taken from the run at the raised pacing on the
# plain link. The default-pacing run on the plain link also counts the exchanges that
# ended inside a block (the receiver's "(P)" lines before the content's last block).
# The C++ host at the tests' pacing and the peers run PEERSHARE_RUNS times (default 5) on
# each link, one after the other in turn, and the medians are printed: one run of either
# on the lossy link varies by a fifth.
set -euo pipefail
: "${BUILD:?BUILD must name a build tree}"
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
MB=${PEERSHARE_MB:-128}
RUNS=${PEERSHARE_RUNS:-5}
bin="$BUILD/out/bin/bench_peershare"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
if [ -z "${JVM_PRELOAD:-}" ] && grep -q '^SANITIZE:BOOL=ON' "$BUILD/CMakeCache.txt" 2>/dev/null; then
    lib=$(dirname "$(gcc -print-file-name=libasan.so)")
    export JVM_PRELOAD="$lib/libasan.so:$lib/libubsan.so"
fi
head -c $((MB * 1000000)) /dev/urandom > "$tmp/content.bin"
unit=$(awk 'BEGIN { print 11328 / 21e6 }')
pauses_only=$(awk -v u="$unit" 'BEGIN { printf "%.2f", 50 * 1416 / (20 * u) / 1e6 }')

# The Java path's MB/s over the given link (empty: the veth pair).
java_rate() {
    local link=$1 out="$tmp/java-$2"
    PEERSHARE_LINK="$link" bash "$root/platform/hosts/peershare/share_two_phones.sh" "$BUILD" "$tmp/content.bin" \
        "$out" > "$out.txt" 2>&1 || { cat "$out.txt" >&2; tail -20 "$out"/phone-*.log >&2; return 1; }
    local s
    s=$(grep -ao 'TavrinPhone b received [0-9]* bytes in [0-9.]* s' "$out/phone-b.log" | awk '{ print $(NF - 1) }')
    rm -rf "$out"
    awk -v s="$s" -v mb="$MB" 'BEGIN { printf "%.2f", mb / s }'
}

median() { tr ' ' '\n' | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
share() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f%%", 100 * a / b }'; }

echo "content: $MB MB on each link; build: $BUILD"
for link in plain lossy; do
    arg=
    relay=
    if [ "$link" = lossy ]; then
        arg=lossy
        relay="$BUILD/out/bin/lossy_link wlan0 20 1 0 0"
    fi
    raised_all= iperf_all= curl_all=
    for _ in $(seq "$RUNS"); do
        raised_all="$raised_all $("$bin" engine "$MB" 2000000000 $arg 2>/dev/null)"
        read -r iperf curl < <("$bin" peers "$MB" $arg 2>/dev/null)
        iperf_all="$iperf_all $iperf" curl_all="$curl_all $curl"
    done
    raised=$(echo $raised_all | median) iperf=$(echo $iperf_all | median) curl=$(echo $curl_all | median)
    rm -f "$tmp/paced.console"
    paced=$(TAVRIN_CONSOLE="$tmp/paced.console" "$bin" engine "$MB" 21000000 $arg 2>/dev/null)
    java=$(java_rate "$relay" "$link")
    if [ "$link" = plain ]; then
        limit=$(awk -v u="$unit" -v raised="$raised" 'BEGIN { block = 200 * 1416;
            printf "%.2f", block / (4 * 20 * u + block / (raised * 1e6)) / 1e6 }')
        echo "pacing cap at the default pacing: $limit MB/s (pauses alone $pauses_only MB/s)"
        blocks=$(grep -c ' ST for ' "$tmp/paced.console" || true)
        cut_short=$(awk -v total="$((MB * 1000000))" '/ ST for .*\(P\)/ && $7 + 0 < total { n++ } END { print n + 0 }' \
            "$tmp/paced.console")
        echo "default pacing, exchanges ended inside a block: $cut_short of $blocks blocks"
    fi
    echo "== $link link$([ "$link" = lossy ] && echo ' (20 ms, 1% loss towards the receiver)')"
    echo "curl from python3 -m http.server: $curl MB/s; iperf3 -R: $iperf MB/s (medians of $RUNS:$curl_all;$iperf_all)"
    echo "C++ host, tests' pacing (2 Gbit/s): $raised MB/s (median of $RUNS:$raised_all), ratio to curl $(ratio "$raised" "$curl")"
    echo "C++ host, default pacing: $paced MB/s, $(share "$paced" "$limit") of the pacing cap, ratio to curl $(ratio "$paced" "$curl")"
    echo "Java path (TavrinManager), default pacing: $java MB/s, $(share "$java" "$limit") of the pacing cap, ratio to curl $(ratio "$java" "$curl")"
done
read -r stream_ours stream_peer < <("$bin" stream "$MB" 2>/dev/null)
echo "== stream of a completed content over loopback"
echo "curl from the player server: $stream_ours MB/s; from python3 -m http.server, same bytes: $stream_peer MB/s; ratio $(ratio "$stream_ours" "$stream_peer")"

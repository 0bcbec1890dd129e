#!/usr/bin/env bash
# Transfer speed of the peer-sharing engine between two network namespaces over a veth
# link, beside iperf3 and curl (from python3 -m http.server) on the same link and size, in
# one run: the engine at its default pacing (iDLS_SENDING_BW 21 Mbit/s; its units leave
# 50 at a time with 20 unit intervals between, about 6.5 MB/s at most before their send
# time) and with the pacing raised to 10 Gbit/s, where the sleep of 1 ms between blocks
# alone holds it below one block (283,200 bytes) per millisecond.
set -euo pipefail
: "${BUILD:?BUILD must name a build tree}"
MB=${PEERSHARE_MB:-512}
DEFAULT_MB=${PEERSHARE_DEFAULT_MB:-64}  # at 6.5 MB/s, 512 MB would take 80 s
bin="$BUILD/out/bin/bench_peershare"
paced=$("$bin" engine "$DEFAULT_MB" 21000000)
raised=$("$bin" engine "$MB" 10000000000)
read -r iperf curl < <("$bin" peers "$MB")
read -r stream_ours stream_peer < <("$bin" stream "$MB")
# The pacing's own limit: 50 units of 1,416 bytes per 20 unit intervals (11,328 bits at
# 21 Mbit/s each) plus their send time. The send time is the engine's own: a block's time
# with the pacing raised (its units' sends, the block read and the sleep between blocks).
pauses_only=$(awk 'BEGIN { u = 11328 / 21e6; printf "%.2f", 50 * 1416 / (20 * u) / 1e6 }')
limit=$(awk -v raised="$raised" 'BEGIN { u = 11328 / 21e6; block = 200 * 1416;
    printf "%.2f", block / (4 * 20 * u + block / (raised * 1e6)) / 1e6 }')
echo "content: $MB MB (default pacing: $DEFAULT_MB MB)"
echo "engine, default pacing: $paced MB/s (pacing limit with the send time $limit MB/s, ratio $(awk -v a="$paced" -v b="$limit" 'BEGIN { printf "%.2f", a / b }'); pauses alone $pauses_only MB/s, ratio $(awk -v a="$paced" -v b="$pauses_only" 'BEGIN { printf "%.2f", a / b }'))"
echo "engine, pacing 10 Gbit/s: $raised MB/s"
echo "iperf3 -c: $iperf MB/s"
echo "curl from python3 -m http.server: $curl MB/s"
echo "ratio (engine raised / curl): $(awk -v a="$raised" -v b="$curl" 'BEGIN { printf "%.2f", a / b }') (one block per millisecond would be $(awk -v b="$curl" 'BEGIN { printf "%.2f", 283.2 / b }'))"
echo "stream of a completed content over loopback, curl from the player server: $stream_ours MB/s"
echo "curl from python3 -m http.server, same bytes: $stream_peer MB/s"
echo "ratio (player server / http.server): $(awk -v a="$stream_ours" -v b="$stream_peer" 'BEGIN { printf "%.2f", a / b }')"

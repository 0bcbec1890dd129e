#!/usr/bin/env bash
# Device tools: pcmplay plays a sox tone through an ALSA file PCM (no sound card needed)
# in memory-mapped mode into $OUT/devicetools/played.raw; thermlogd samples a small tree
# of sensor files under its own DEVICE_ROOT and is stopped once it has written a sample
# (however long a busy machine takes to get there, up to a generous bound).
set -euo pipefail
out="$OUT/devicetools"
rm -rf "$out"
mkdir -p "$out/data" "$out/sys/devices/virtual/thermal/thermal_zone0" "$out/sys/class/hwmon/hwmon1/device"
printf 'pcm.played { type file; slave.pcm "null"; file "%s/played.raw"; format "raw" }\n' "$out" > "$out/.asoundrc"
sox -D -n -r 48000 -c 2 -b 16 -t wavpcm "$out/tone.wav" synth 1 sine 440 gain -6
HOME="$out" DEVICE_ROOT="$out" "$BUILD/out/bin/pcmplay" -M -D played "$out/tone.wav" 2>&1 | tail -n 1 |
    sed 's/^/pcmplay: /'
echo "pcmplay: played $(stat -c %s "$out/played.raw") bytes of PCM -> $out/played.raw"
echo 41000 > "$out/sys/devices/virtual/thermal/thermal_zone0/temp"
echo 'Result:38512 Raw:1' > "$out/sys/class/hwmon/hwmon1/device/die_temp"
# The log exists before the follower below opens it: made by the background job's own
# redirection, it may not exist yet when tail starts, and tail then gives up at once.
: > "$out/thermlogd.txt"
DEVICE_ROOT="$out" "$BUILD/out/bin/thermlogd" >> "$out/thermlogd.txt" &
thermlogd=$!
# Waits for the sample line itself: the follower reads the log as thermlogd writes it and
# ends at the first sample line, or when thermlogd stops. Five minutes is only the bound
# for a run in which no sample ever comes; it fails the step then.
sampled=yes
timeout 300 grep -m 1 -q PROF_S < <(tail -n +1 -f --pid="$thermlogd" "$out/thermlogd.txt") || sampled=no
# SIGTERM: a program started in the background of a script ignores SIGINT.
kill -TERM "$thermlogd" 2>/dev/null || true
wait "$thermlogd" || true
line=$(grep -m 1 PROF_S "$out/thermlogd.txt") || sampled=no
[ "$sampled" = yes ] || { echo "thermlogd: no sample written"; exit 1; }
echo "thermlogd: $line"

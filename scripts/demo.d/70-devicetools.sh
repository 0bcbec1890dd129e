#!/usr/bin/env bash
# Device tools: pcmplay plays a sox tone through an ALSA file PCM (no sound card needed)
# in memory-mapped mode into $OUT/devicetools/played.raw; thermlogd samples a small tree
# of sensor files under its own DEVICE_ROOT for one period and is stopped.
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
DEVICE_ROOT="$out" timeout -s INT 1 "$BUILD/out/bin/thermlogd" > "$out/thermlogd.txt" || true
grep PROF_S "$out/thermlogd.txt" | head -n 1 | sed 's/^/thermlogd: /'

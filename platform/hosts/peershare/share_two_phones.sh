#!/usr/bin/env bash
# Two phones on one desk: makes two network namespaces joined by a veth pair (the air
# between them), runs in each its radio (the supplicant stand-in) and its sharing app in a
# JVM that drives libtavrin2_jni through TavrinManager, and has phone A share a file with
# phone B. Prints the sha256 of both ends; removes the namespaces on the way out. Needs
# root (network and PID namespaces). JVM_PRELOAD names sanitizer runtimes the JVM loads
# first when the build is a sanitizer one; PEERSHARE_LINK names a program that joins the
# two namespaces in place of the veth pair (the benchmark's lossy link).
#
#   share_two_phones.sh BUILD_DIR FILE OUT_DIR
set -euo pipefail
if [ $# -ne 3 ]; then
    echo "usage: $0 BUILD_DIR FILE OUT_DIR" >&2
    exit 2
fi
build=$(realpath "$1")
file=$(realpath "$2")
out=$(realpath -m "$3")
if [ "$(id -u)" -ne 0 ]; then
    echo "share_two_phones: needs root to make network namespaces" >&2
    exit 2
fi
standin="$build/out/bin/wpa_supplicant_standin"
classes="$build/peershare/tests/tavrin_test_java.classes:$build/peershare/tavrin_manager_java.classes"
for need in "$standin" "$build/out/lib/libtavrin2_jni.so"; do
    [ -e "$need" ] || { echo "share_two_phones: $need is not built" >&2; exit 2; }
done
mkdir -p "$out/in"
rm -f "$out/in/$(basename "$file")"
size=$(stat -c %s "$file")
a="tavrin-a-$$"
b="tavrin-b-$$"
link_pid=
cleanup() {
    [ -z "$link_pid" ] || { kill "$link_pid" 2>/dev/null; wait "$link_pid" 2>/dev/null || true; }
    ip netns del "$a" 2>/dev/null || true
    ip netns del "$b" 2>/dev/null || true
}
trap cleanup EXIT
ip netns add "$a"
ip netns add "$b"
if [ -n "${PEERSHARE_LINK:-}" ]; then
    # A link of the caller's: the command, given both namespaces' files, makes "wlan0" in
    # each, says "ready" and runs until it is sent SIGTERM.
    coproc LINK { exec $PEERSHARE_LINK "/run/netns/$a" "/run/netns/$b"; }
    link_pid=$LINK_PID
    read -r ready <&"${LINK[0]}" && [ "$ready" = ready ] || { echo "share_two_phones: the link did not come up" >&2; exit 1; }
else
    ip link add airA netns "$a" type veth peer name airB netns "$b"
    ip -n "$a" link set airA name wlan0
    ip -n "$b" link set airB name wlan0
fi
for ns in "$a" "$b"; do
    ip -n "$ns" link set lo up
    ip -n "$ns" link set wlan0 up
done

# One phone: in its own PID namespace (the connection layer finds its supplicant among
# the processes numbered above 200), the radio first, then the app once the radio listens.
phone() {
    local ns=$1 role=$2 mac=$3 path=$4 log=$5
    ip netns exec "$ns" unshare --pid --fork --mount-proc sh -c '
        echo 300 > /proc/sys/kernel/ns_last_pid
        "$0" --radio wlan0 --mac "$1" --name "$1" --log "$6.radio" &
        radio=$!
        tries=0
        until ss -Huln "sport = :20000" | grep -q .; do
            tries=$((tries + 1))
            [ $tries -le 600 ] || { echo "radio did not come up"; exit 15; }
            sleep 0.1
        done
        [ -z "${JVM_PRELOAD:-}" ] || export LD_PRELOAD="$JVM_PRELOAD" \
            ASAN_OPTIONS=detect_leaks=0:handle_segv=0:allow_user_segv_handler=1
        TAVRIN_CONSOLE="$6" java -XX:-UsePerfData -Djava.library.path="$2/out/lib" -cp "$3" \
            tavrintest.TavrinPhone "$4" qx "$5" "$7" file >> "$6" 2>&1
        rc=$?
        kill $radio
        wait $radio 2>/dev/null
        exit $rc' "$standin" "$mac" "$build" "$classes" "$role" "$path" "$log" "$size"
}

phone "$a" a 02:00:00:00:00:0a "$file" "$out/phone-a.log" &
sender=$!
phone "$b" b 02:00:00:00:00:0b "$out/in/$(basename "$file")" "$out/phone-b.log" &
receiver=$!
status=0
wait $sender || status=$?
wait $receiver || status=$?
if [ $status -ne 0 ]; then
    echo "share_two_phones: a phone stopped at step $status (see $out/phone-a.log, $out/phone-b.log)" >&2
    exit 1
fi
sent=$(sha256sum "$file" | cut -d' ' -f1)
got=$(sha256sum "$out/in/$(basename "$file")" | cut -d' ' -f1)
echo "phone A shared   $(basename "$file") ($size bytes) sha256 $sent"
echo "phone B received $(basename "$file") ($size bytes) sha256 $got"
[ "$sent" = "$got" ]

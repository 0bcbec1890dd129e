#!/bin/sh
# Runs the JVM test in a network namespace of its own with loopback up. The engine sends
# its console to TAVRIN_CONSOLE; that file is printed afterwards, so the JVM's own
# warnings (-Xcheck:jni) reach the test log.
set -u
console=$(mktemp "${TMPDIR:-/tmp}/tavrin_console.XXXXXX")
trap 'rm -f "$console"' EXIT
TAVRIN_CONSOLE=$console unshare -n sh -c 'ip link set lo up && exec "$@"' sh "$@"
rc=$?
cat "$console"
exit $rc

#!/usr/bin/env bash
# Time from synthesizeText to the first PCM callback and the callback cadence of the
# speech plug-in, with the scripted decoder of its test build; printed as numbers.
set -euo pipefail
: "${BUILD:?BUILD must name a build tree}"
"$BUILD/out/bin/bench_speech_latency" "$BUILD/out/lib/libspeechplugin_fake.so"

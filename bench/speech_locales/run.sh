#!/usr/bin/env bash
# The text-processing locales of the speech plug-in on sentences held out from their
# voices' training: the share spoken whole, the mel-cepstral distortion against the
# Debian voice each was trained from, and the real-time factor beside espeak-ng in the
# same language (see locales.py).
set -euo pipefail
: "${BUILD:?BUILD must name a build tree}"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
exec /usr/bin/python3 "$here/locales.py" --build "$BUILD" "$@"

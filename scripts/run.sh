#!/usr/bin/env bash
# Sets up, builds and starts Vellicor on the current X display, in the background.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Only the program: the tests, benchmarks and helpers are the test command's to build.
"$root/scripts/setup.sh" vellicor
if [[ -z "${DISPLAY:-}" ]]; then
  echo "No X display is set (DISPLAY is empty): Vellicor needs an X11 desktop to run" \
       "(Wayland gives no global key state or screen grab)." >&2
  exit 1
fi
nohup "$root/build/vellicor" >/dev/null 2>&1 &
echo "Vellicor is running (pid $!). Press F8 for its tools window."

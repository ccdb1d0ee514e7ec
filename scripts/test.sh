#!/usr/bin/env bash
# Sets up, builds and runs every test. Starts its own Xvfb when no display is set.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
# The program once more with AddressSanitizer and UBSan, for the quit-signal runs (tests/CMakeLists.txt).
cmake -S "$root" -B "$root/build-sanitize" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLICOR_SANITIZE=ON \
  -DVELLICOR_TESTS=OFF >/dev/null
cmake --build "$root/build-sanitize" --parallel "$(nproc)" --target vellicor

xvfb_pid=""
cleanup() { [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [[ -z "${DISPLAY:-}" ]]; then
  Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp +extension MIT-SHM >"/tmp/vellicor-xvfb.$$" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 100); do [[ -s "/tmp/vellicor-xvfb.$$" ]] && break; sleep 0.1; done
  export DISPLAY=":$(head -n1 "/tmp/vellicor-xvfb.$$")"
  rm -f "/tmp/vellicor-xvfb.$$"
  echo "Started Xvfb on $DISPLAY"
fi

# The fuzz targets run briefly first, so the test summary stays the last thing printed.
if [[ "${VELLICOR_FUZZ_SECONDS:-5}" != "0" && -x "$root/scripts/fuzz.sh" ]]; then
  "$root/scripts/fuzz.sh" "${VELLICOR_FUZZ_SECONDS:-5}"
fi

cd "$root/build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 300 "$@"

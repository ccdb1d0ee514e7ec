#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) into
# build-fuzz and runs each for SECONDS seconds, all at once. Fails when any target finds a crash.
# Alongside, the movie round trip of every width runs once under the same sanitizers.
# Usage: scripts/fuzz.sh [SECONDS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
build="$root/build-fuzz"
targets=(fuzz_vectorstorage fuzz_rect fuzz_keycombo fuzz_prefs fuzz_index fuzz_themedata)

if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ >"$build.configure.log" 2>&1 ||
    { cat "$build.configure.log"; echo "fuzz.sh: configuring the fuzz targets failed" >&2; exit 1; }
  rm -f "$build.configure.log"
fi
cmake --build "$build" -j "$(nproc)" >/dev/null || { cmake --build "$build" -j1; exit 1; }

mkdir -p "$build/artifacts"
pids=()
for t in "${targets[@]}"; do
  # New inputs go to the build folder; the checked-in seeds are only read.
  mkdir -p "$build/corpus/$t"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$t-" "$build/corpus/$t" "$root/fuzz/seeds/$t" \
    >"$build/$t.log" 2>&1 &
  pids+=($!)
done

QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  "$build/asan_movie_widths" >"$build/asan_movie_widths.log" 2>&1 &
movies=$!

# Prints a failed run's headline and the lines of its log that say why.
report() {
  local headline="$1" log="$2" pattern="$3"
  echo "================================================================" >&2
  echo "$headline" >&2
  grep -E "$pattern" "$log" | head -n 20 >&2 || true
  echo "================================================================" >&2
}

failed=0
if wait "$movies"; then
  echo "asan: asan_movie_widths ok"
else
  failed=1
  report "asan: asan_movie_widths FAILED (log: $build/asan_movie_widths.log)" "$build/asan_movie_widths.log" \
    'ERROR|runtime error|SUMMARY|Failure|FAILED|is [0-9]'
fi
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  if wait "${pids[$i]}"; then
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/$t.log" | grep -o '[0-9]*$' || echo '?')"
    cov="$(grep -o 'cov: [0-9]*' "$build/$t.log" | tail -n1 || true)"
    echo "fuzz: $t ok, $runs runs in ${seconds}s, $cov"
  else
    failed=1
    report "fuzz: $t FOUND A CRASH (log: $build/$t.log, input in $build/artifacts/)" "$build/$t.log" \
      'ERROR|runtime error|SUMMARY|Test unit written'
  fi
done
exit "$failed"

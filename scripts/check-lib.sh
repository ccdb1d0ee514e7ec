# Shared by the install checks (sourced): waiting, and the installed program's start and first shot.

fail() { echo "FAIL: $*" >&2; exit 1; }

# Polls a condition every 0.1 s for at most the given seconds.
wait_for() {
  local seconds=$1; shift
  for _ in $(seq $((seconds * 10))); do "$@" && return 0; sleep 0.1; done
  return 1
}

# Waits until the program started as PID logs its start-up to LOG (a crash marker in its support
# folder turns the log on) or ends, and that it found its files. OUTPUT holds what it printed.
wait_for_start() {
  local log=$1 pid=$2 output=$3
  ready_or_gone() { grep -qs "Setting up darkmask" "$log" || ! kill -0 "$pid" 2>/dev/null; }
  wait_for 30 ready_or_gone || true
  grep -qs "Setting up darkmask" "$log" ||
    { cat "$output" >&2; [[ -f "$log" ]] && tail -n 20 "$log" >&2; fail "the installed program did not start"; }
  if grep -q "Cannot locate" "$log"; then grep "Cannot locate" "$log" >&2; fail "the installed program misses its files"; fi
}

# Presses F7 on $DISPLAY until a shot lands in the support folder's image cache.
take_shot_with_f7() {
  local support=$1
  shot_taken() { compgen -G "$support/Image Cache/*.pict*" >/dev/null; }
  # A tap that meets the hot-key monitor's latch is not acted on; the next one is.
  for _ in 1 2 3 4 5; do
    xdotool key F7
    wait_for 3 shot_taken && return 0
  done
  cat "$support/crash.log" >&2
  fail "F7 took no shot with the installed program"
}

# Starts the command (its output to OUTPUT), waits for its start, takes a shot with F7 and ends it.
# app_pid holds its process id meanwhile, for the caller's clean-up.
start_and_shoot() {
  local support=$1 output=$2
  shift 2
  "$@" >"$output" 2>&1 &
  app_pid=$!
  wait_for_start "$support/crash.log" "$app_pid" "$output"
  take_shot_with_f7 "$support"
  kill "$app_pid"
  wait "$app_pid" || true
  app_pid=""
}

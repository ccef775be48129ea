# Sourced by the end-to-end scripts (the other libraries source it themselves): every wait is
# for a condition, polled, with a limit; no script sleeps for a fixed time and hopes.
#
#   wait_for SECONDS COMMAND...   runs COMMAND until it succeeds, every 0.05 s; 1 when SECONDS
#                                 (a whole number) passed without
#   wait_ended SECONDS PID        waits until process PID has ended; 1 when it still runs
#   file_has_lines FILE N         whether FILE has at least N lines (a condition for wait_for)

wait_for() {
  local tries=$(($1 * 20))
  shift
  while ! "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.05
  done
}

process_ended() { ! kill -0 "$1" 2>/dev/null; }
wait_ended() { wait_for "$1" process_ended "$2"; }

file_has_lines() { [ "$(wc -l <"$1" 2>/dev/null || echo 0)" -ge "$2" ]; }

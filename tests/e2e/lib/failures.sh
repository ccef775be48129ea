# Sourced by end-to-end scripts that check several things and report every failure, not just
# the first: `fail TEXT` notes one, `finish TEXT` ends the script (1 after any failure, else
# TEXT on standard output and 0).
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
finish() {
  [ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
  echo "$1"
}

# `run_groups DIR GROUP...` runs the functions group_GROUP at once, each in a subshell with its
# output in DIR/group-GROUP.out; then shows each one's output but its table lines ("|..."), which
# stay for the caller, and counts its failures here.
run_groups() {
  local dir=$1 group pid pids=()
  shift
  for group in "$@"; do
    "group_$group" >"$dir/group-$group.out" 2>&1 &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || true; done
  for group in "$@"; do
    grep -v '^|' "$dir/group-$group.out" || true
    failures=$((failures + $(grep -c '^FAIL:' "$dir/group-$group.out" || true)))
  done
}

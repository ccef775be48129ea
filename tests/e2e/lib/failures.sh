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

#!/usr/bin/env bash
# The Linux settings window (GTK module) under Xvfb, driven with xdotool, against a real
# rsyslog on loopback; and the interactive run without a display or without the module.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/rsyslog.sh"
source "$here/lib/window.sh"
source "$here/lib/window_scenario.sh"

for tool in Xvfb xdotool import stress-ng; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed" >&2; exit 77; }
done
module="$(dirname "$VC_BIN")/vitalcaster-gtk.so"
[ -f "$module" ] || { echo "skipped: $module is not built" >&2; exit 77; }

work=$(mktemp -d)
cleanup() { rsyslog_stop; xvfb_stop; rm -rf "$work"; }
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# A copy of the program with the module beside it, so its settings file starts absent.
mkdir -p "$work/app" "$work/bare"
cp "$VC_BIN" "$module" "$work/app/"
cp "$VC_BIN" "$work/bare/"

# One line on standard error and exit code 1, at once: no display, then no module.
check_refusal() {
  local label=$1 code=0
  shift
  timeout 10 "$@" >"$work/out" 2>"$work/err" || code=$?
  [ "$code" = 1 ] || fail "$label: exit code $code"
  [ "$(wc -l <"$work/err")" = 1 ] || fail "$label: stderr is not one line: $(cat "$work/err")"
  [ -s "$work/out" ] && fail "$label: wrote to standard output"
  [ -e "$work/app/vitalcaster.ini" ] && fail "$label: wrote a settings file"
  echo "$label: $(cat "$work/err")"
}
check_refusal "no display" env -u DISPLAY -u WAYLAND_DISPLAY "$work/app/vitalcaster"
check_refusal "unreachable display" env -u WAYLAND_DISPLAY DISPLAY=:9999 "$work/app/vitalcaster"

# The batch run never loads the window module or GTK (the dynamic loader lists every library).
LD_DEBUG=libs "$work/app/vitalcaster" run >/dev/null 2>"$work/loader.log" || true
grep -E 'vitalcaster-gtk|libgtk' "$work/loader.log" >/dev/null && fail "the batch run loaded GTK"
grep -q 'calling init' "$work/loader.log" || fail "LD_DEBUG gave no loader trace"

rsyslog_start "$work/rsyslog"
xvfb_start
check_refusal "no module" "$work/bare/vitalcaster"

window_save_run "$work/app" -- env -u WAYLAND_DISPLAY "$work/app/vitalcaster"
rm -f "$work/app/vitalcaster.ini"
window_test_run "$work/app" "stress-ng --cpu 0 --timeout 10s --quiet" yes -- \
  env -u WAYLAND_DISPLAY "$work/app/vitalcaster"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "window (GTK): all checks passed"

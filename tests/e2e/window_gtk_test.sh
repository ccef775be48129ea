#!/usr/bin/env bash
# The Linux settings window (GTK module) under Xvfb, driven with xdotool, against a real
# rsyslog on loopback; and the interactive run without a display or without the module.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/rsyslog.sh"
source "$here/lib/window.sh"
source "$here/lib/window_scenario.sh"

for tool in Xvfb xdotool xclip import stress-ng; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed" >&2; exit 77; }
done
module="$(dirname "$VC_BIN")/vitalcaster-gtk.so"
[ -f "$module" ] || { echo "skipped: $module is not built" >&2; exit 77; }

work=$(mktemp -d)
cleanup() { rsyslog_stop; xvfb_stop; rm -rf "$work"; }
trap cleanup EXIT

source "$here/lib/failures.sh"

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

# Every caption and text whole, at 96 and 120 dpi with GTK's default font: each control's own
# natural size fits the box it got, and no box reaches into another or out of the window.
check_layout() {
  local dpi=$1 report="$work/layout-$1.txt" id
  rm -f "$report"
  GDK_DPI_SCALE=$(awk -v d="$dpi" 'BEGIN { print d / 96 }') VC_GTK_LAYOUT_REPORT="$report" \
    env -u WAYLAND_DISPLAY "$work/app/vitalcaster" >/dev/null 2>&1 &
  local pid=$!
  wait_for 10 test -s "$report" || true
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null || true
  [ -s "$report" ] || { fail "$dpi dpi: no layout report within 10 s"; return; }
  "$PYTHON" - "$report" "$dpi" <<'PY' || fail "$dpi dpi: $(cat "$report")"
import re, sys
lines = open(sys.argv[1]).read().splitlines()
head = dict(field.split("=") for field in lines[0].split())
client_w, client_h = map(int, head["client"].split("x"))
ok = head["dpi"] == sys.argv[2]
if not ok:
    print("the window was laid out for", head["dpi"], "dpi")
boxes = {}
for line in lines[1:]:
    name, natural, allocation, room = re.fullmatch(
        r"(\w+) natural=(\d+x\d+) allocation=(\d+x\d+\+\d+\+\d+) room=(\d+x\d+)", line).groups()
    nw, nh = map(int, natural.split("x"))
    aw, ah, ax, ay = map(int, re.split("[x+]", allocation))
    rw, rh = map(int, room.split("x"))
    if nw > aw or nh > ah:
        print(f"{name}: needs {nw}x{nh}, got {aw}x{ah}"); ok = False
    if aw > rw or ah > rh or ax + aw > client_w or ay + ah > client_h:
        print(f"{name}: {aw}x{ah}+{ax}+{ay} leaves its room {rw}x{rh} or the window"); ok = False
    boxes[name] = (ax, ay, ax + aw, ay + ah)
for a in boxes:
    for b in boxes:
        if a < b and max(boxes[a][0], boxes[b][0]) < min(boxes[a][2], boxes[b][2]) and \
           max(boxes[a][1], boxes[b][1]) < min(boxes[a][3], boxes[b][3]):
            print(f"{a} and {b} overlap"); ok = False
print(f"layout at {sys.argv[2]} dpi: {len(boxes)} controls, font {head['font']}, all whole" if ok else "")
sys.exit(0 if ok and len(boxes) == 16 else 1)
PY
}
check_layout 96
check_layout 120

window_save_run "$work/app" -- env -u WAYLAND_DISPLAY "$work/app/vitalcaster"
rm -f "$work/app/vitalcaster.ini"

# Save writes back what the user did not edit as it was stored, even bytes that the window
# cannot show (Latin-1 under a C or UTF-8 locale), and a pasted line break never reaches the
# file: the port box keeps the first line of what is pasted into it.
printf '%s\r\n' "[Config]" $'SyslogServerIp=ab\xE9' "SyslogServerPort=514" >"$work/app/vitalcaster.ini"
if window_start "$work/app" env -u WAYLAND_DISPLAY "$work/app/vitalcaster"; then
  # xclip serves the clipboard to one paste and ends: then the window has the pasted text.
  printf '1514\n[Pasted]\nk=v\n' | xclip -loops 1 -selection clipboard -i &
  clipboard_pid=$!
  window_click "$WINDOW" $kPortEdit
  xdotool key End shift+Home BackSpace ctrl+v
  wait_ended 10 "$clipboard_pid" || { fail "the window did not take the pasted text"; kill "$clipboard_pid"; }
  window_click "$WINDOW" $kSaveButton
  wait_for 10 grep -aq $'^SyslogServerPort=1514\r$' "$work/app/vitalcaster.ini" || true
  grep -aq $'^SyslogServerIp=ab\xE9\r$' "$work/app/vitalcaster.ini" ||
    fail "the unedited server was not saved as stored: $(od -c "$work/app/vitalcaster.ini" | head -3)"
  grep -aq $'^SyslogServerPort=1514\r$' "$work/app/vitalcaster.ini" ||
    fail "the pasted port was not its first line: $(cat -A "$work/app/vitalcaster.ini")"
  grep -aq 'Pasted' "$work/app/vitalcaster.ini" && fail "a pasted line reached the file"
  window_close_and_wait
fi
rm -f "$work/app/vitalcaster.ini"

# The transport keys have no controls: with them in the file the window is the same 16
# controls, and Save writes them back as they were.
write_transport_keys "$work/app/vitalcaster.ini"
check_layout 96
window_transport_keys_run "$work/app" -- env -u WAYLAND_DISPLAY "$work/app/vitalcaster"
rm -f "$work/app/vitalcaster.ini"
window_test_run "$work/app" "stress-ng --cpu 0 --timeout 10s --quiet" yes -- \
  env -u WAYLAND_DISPLAY "$work/app/vitalcaster"

finish "window (GTK): all checks passed"

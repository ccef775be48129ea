# Sourced by the window tests: one interactive run of the settings window, driven like a user.
# Needs lib/rsyslog.sh and lib/window.sh sourced, rsyslog and Xvfb running, and a `fail`
# function. Usage: window_scenario DIR CPU_LOAD_COMMAND -- PROGRAM_COMMAND...
# DIR holds the program copy (its settings file appears there). CPU_LOAD_COMMAND is run while
# a message box is open, for about five seconds, and must load the processor in a way that
# the program's sampler sees. VC_SCREENSHOT, when set, is where a picture of the window goes.

# Design points (120 dpi) of the controls the scenario uses.
readonly kServerEdit="300 27" kPortEdit="552 27" kCpuCheck="24 116" kDiskCheck="24 156"
readonly kTestButton="52 277" kSaveButton="436 277" kCloseButton="540 277"
readonly kCaptionRegex='^Vitalcaster 1\.0 \(CPU: [0-9]+[.,][0-9]{2}%\)$'

# Presses the OK button of a box, at the bottom middle of the dialog in both toolkits. Under
# Wine without a window manager that click may only activate the box; Enter then presses its
# focused OK.
box_ok() {
  local width height
  eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(WIDTH|HEIGHT)=')"
  width=$WIDTH height=$HEIGHT
  xdotool mousemove --window "$1" $((width / 2)) $((height - 14))
  sleep 0.2
  xdotool click 1
  sleep 0.5
  if xdotool search --onlyvisible --name '^Sent to' >/dev/null 2>&1; then xdotool key Return; fi
}

caption_load() { sed -n 's/^Vitalcaster 1\.0 (CPU: \([0-9]*\)[.,].*/\1/p' <<<"$1"; }

window_scenario() {
  local dir=$1 load_command=$2
  shift 3
  "$@" >"$dir/stdout.log" 2>"$dir/stderr.log" &
  local pid=$! window box i caption
  if ! window=$(window_wait '^Vitalcaster 1\.0' 90); then
    fail "no settings window appeared"; cat "$dir/stderr.log" >&2; kill "$pid"; return
  fi

  # The caption shows the CPU load within three seconds.
  for i in $(seq 1 30); do
    caption=$(window_name "$window")
    [[ $caption =~ $kCaptionRegex ]] && break
    sleep 0.1
  done
  [[ $caption =~ $kCaptionRegex ]] || fail "caption after 3 s: '$caption'"
  if [ -n "${VC_SCREENSHOT:-}" ]; then window_shot "$window" "$VC_SCREENSHOT"; fi

  # Test with the typed receiver: a datagram there and a box titled after it.
  window_type "$window" $kServerEdit 127.0.0.1
  window_type "$window" $kPortEdit "$RSYSLOG_PORT"
  window_click "$window" $kTestButton
  if ! box=$(window_wait "^Sent to 127\.0\.0\.1:$RSYSLOG_PORT\$" 20); then
    fail "no box 'Sent to 127.0.0.1:$RSYSLOG_PORT'"
  fi
  rsyslog_wait_lines 1 || fail "the receiver got no datagram"
  grep -q '"app":"vitalcaster"' "$RSYSLOG_OUT" || fail "datagram not from vitalcaster"

  # While the box is open, the caption keeps refreshing and follows a CPU load.
  local captions=() before peak=0 load
  before=$(caption_load "$(window_name "$window")")
  bash -c "$load_command" >/dev/null 2>&1 &
  local load_pid=$!
  for i in $(seq 1 10); do
    sleep 0.5
    caption=$(window_name "$window")
    captions+=("$caption")
    load=$(caption_load "$caption")
    [ -n "$load" ] && [ "$load" -gt "$peak" ] && peak=$load
  done
  wait "$load_pid" 2>/dev/null || true
  local distinct
  distinct=$(printf '%s\n' "${captions[@]}" | sort -u | wc -l)
  [ "$distinct" -ge 2 ] || fail "caption did not refresh while the box was open: ${captions[0]}"
  [ "$peak" -ge 40 ] || fail "caption did not follow the load (before ${before}%, peak ${peak}%)"
  if [ -n "$box" ]; then
    box_ok "$box"
    sleep 0.5
    xdotool search --onlyvisible --name '^Sent to' >/dev/null 2>&1 && fail "box did not close"
  fi

  # Save with no settings file: the nine lines.
  [ -e "$dir/vitalcaster.ini" ] && fail "a settings file existed before Save"
  window_type "$window" $kPortEdit 514
  window_click "$window" $kCpuCheck
  window_click "$window" $kDiskCheck
  window_click "$window" $kSaveButton
  for i in $(seq 1 50); do [ -s "$dir/vitalcaster.ini" ] && break; sleep 0.1; done
  printf '%s\r\n' "[Config]" "SYSLOGSERVERIP=127.0.0.1" "SYSLOGSERVERPORT=514" "BSDFORMAT=0" \
    "SENDCPUPCT=1" "SENDDISKSTATS=1" "SENDDISKPCT=1" "SENDSPACEALERT=0" "MINFREESPACEPCT=10" \
    >"$dir/expected.ini"
  cmp -s "$dir/expected.ini" "$dir/vitalcaster.ini" ||
    fail "saved settings differ: $(od -c "$dir/vitalcaster.ini" 2>&1 | head -5)"

  # Close ends the program with exit code 0.
  window_click "$window" $kCloseButton
  local code=none
  for i in $(seq 1 100); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid" && code=0 || code=$?
      break
    fi
    sleep 0.1
  done
  if [ "$code" = none ]; then fail "still running 10 s after Close"; kill "$pid"; fi
  [ "$code" = 0 ] || fail "exit code after Close: $code"
}

# Sourced by the window tests: interactive runs of the settings window, driven like a user.
# Needs lib/rsyslog.sh and lib/window.sh sourced, rsyslog and Xvfb running, and a `fail`
# function. DIR holds the program copy; its settings file appears there.
#
#   window_save_run DIR -- COMMAND...
#       caption within 3 s, Save with no settings file writes the nine lines, Close exits 0.
#       VC_SCREENSHOT, when set, is where a picture of the window goes.
#   write_transport_keys FILE
#       a settings file with every TCP and TLS key, in letter cases of their own
#   window_transport_keys_run DIR -- COMMAND...
#       with that file: a port typed and saved; Save writes the transport keys back as they
#       were, in their place and letter case (they have no controls)
#   window_test_run DIR LOAD_COMMAND CLOSE_WITH_BOX -- COMMAND...
#       Test to the receiver opens "Sent to 127.0.0.1:PORT" and delivers the datagram; while
#       the box is open the caption keeps refreshing and follows LOAD_COMMAND (about ten
#       seconds of load that the program's sampler sees; FOLLOW_LOAD=no: refreshes only).
#       CLOSE_WITH_BOX "yes": Close with the box still open ends the program with 0; "no": the
#       program is stopped (under Wine without a window manager the box cannot be dismissed
#       from outside).

# Design points (120 dpi) of the controls the scenario uses.
readonly kServerEdit="300 27" kPortEdit="552 27" kCpuCheck="24 116" kDiskCheck="24 156"
readonly kTestButton="52 277" kSaveButton="436 277" kCloseButton="540 277"
readonly kCaptionRegex='^Vitalcaster 1\.0 \(CPU: [0-9]+[.,][0-9]{2}%\)$'

# The machine's busy and total processor time so far (proc(5), the first line of /proc/stat).
kernel_busy_counters() { awk '/^cpu /{print $2+$3+$4+$7+$8+$9, $2+$3+$4+$5+$6+$7+$8+$9}' /proc/stat; }
# busy_percent BUSY0 TOTAL0 BUSY1 TOTAL1: the busy share between two readings.
busy_percent() { echo $((100 * ($3 - $1) / ($4 - $2 > 0 ? $4 - $2 : 1))); }

caption_load() { sed -n 's/^Vitalcaster 1\.0 (CPU: \([0-9]*\)[.,].*/\1/p' <<<"$1"; }

# Followed a load: well above the value before it, or high when the machine was busy already.
caption_followed() { [ "$2" -ge $(($1 + 15)) ] || [ "$2" -ge 80 ]; }

distinct_lines() { printf '%s\n' "$@" | sort -u | wc -l; }

# Notes the caption when it changed (in `captions`, its highest load in `peak`); true once it
# has refreshed and, unless FOLLOW_LOAD=no, followed the load from `before`.
caption_refreshed_as_asked() {
  local caption load
  caption=$(window_name "$WINDOW")
  [ "${#captions[@]}" -gt 0 ] && [ "${captions[-1]}" = "$caption" ] || captions+=("$caption")
  load=$(caption_load "$caption")
  [ -n "$load" ] && [ "$load" -gt "$peak" ] && peak=$load
  [ "$(distinct_lines "${captions[@]}")" -ge 2 ] &&
    { [ "${FOLLOW_LOAD:-yes}" = no ] || caption_followed "$before" "$peak"; }
}

# Starts COMMAND...; sets PROGRAM_PID and WINDOW. False when no window appeared.
window_start() {
  local dir=$1
  shift
  "$@" >"$dir/stdout.log" 2>"$dir/stderr.log" &
  PROGRAM_PID=$!
  if ! WINDOW=$(window_wait '^Vitalcaster 1\.0' 90); then
    fail "no settings window appeared: $(cat "$dir/stderr.log")"
    kill "$PROGRAM_PID" 2>/dev/null
    return 1
  fi
}

# Clicks Close and expects the program to end with 0 within 10 s.
window_close_and_wait() {
  window_click "$WINDOW" $kCloseButton
  if ! wait_ended 10 "$PROGRAM_PID"; then
    fail "still running 10 s after Close"
    kill "$PROGRAM_PID"
    return
  fi
  local code=0
  wait "$PROGRAM_PID" || code=$?
  [ "$code" = 0 ] || fail "exit code after Close: $code"
}

# Whether the caption shows the CPU load; sets CAPTION.
caption_shows_load() {
  CAPTION=$(window_name "$WINDOW")
  [[ $CAPTION =~ $kCaptionRegex ]]
}

window_save_run() {
  local dir=$1
  shift 2
  window_start "$dir" "$@" || return 0
  wait_for 3 caption_shows_load || fail "caption after 3 s: '$CAPTION'"
  if [ -n "${VC_SCREENSHOT:-}" ]; then window_shot "$WINDOW" "$VC_SCREENSHOT"; fi

  [ -e "$dir/vitalcaster.ini" ] && fail "a settings file existed before Save"
  window_click "$WINDOW" $kCpuCheck
  window_click "$WINDOW" $kDiskCheck
  window_click "$WINDOW" $kSaveButton
  wait_for 5 test -s "$dir/vitalcaster.ini" || fail "no settings file 5 s after Save"
  printf '%s\r\n' "[Config]" "SYSLOGSERVERIP=127.0.0.1" "SYSLOGSERVERPORT=514" "BSDFORMAT=0" \
    "SENDCPUPCT=1" "SENDDISKSTATS=1" "SENDDISKPCT=1" "SENDSPACEALERT=0" "MINFREESPACEPCT=10" \
    >"$dir/expected.ini"
  cmp -s "$dir/expected.ini" "$dir/vitalcaster.ini" ||
    fail "saved settings differ: $(od -c "$dir/vitalcaster.ini" 2>&1 | head -5)"
  window_close_and_wait
}

transport_keys=("Transport=TLS" "tcpframing=lf" "TlsCaFile=/etc/ssl/vc ca.pem"
  "TlsServerName=logs.example" "TlsPinSha256=sha256:AB:cd" "TlsClientCert=/etc/vc/pc01.p12"
  "TLSINSECURE=0")
write_transport_keys() {
  printf '%s\r\n' "[Config]" "SyslogServerIp=127.0.0.1" "${transport_keys[@]}" \
    "SyslogServerPort=514" >"$1"
}

window_transport_keys_run() {
  local dir=$1
  shift 2
  window_start "$dir" "$@" || return 0
  window_type "$WINDOW" $kPortEdit 6515
  window_click "$WINDOW" $kSaveButton
  wait_for 10 grep -aq $'^SyslogServerPort=6515\r$' "$dir/vitalcaster.ini" ||
    fail "Save did not write the port: $(cat -A "$dir/vitalcaster.ini")"
  sed -n '3,9p' "$dir/vitalcaster.ini" | tr -d '\r' >"$dir/kept.txt"
  printf '%s\n' "${transport_keys[@]}" | cmp -s - "$dir/kept.txt" ||
    fail "the transport keys changed in Save: $(cat -A "$dir/vitalcaster.ini")"
  window_close_and_wait
  echo "Save kept the transport keys: $(tr '\n' ' ' <"$dir/kept.txt")"
}

window_test_run() {
  local dir=$1 load_command=$2 close_with_box=$3 i caption
  shift 4
  window_start "$dir" "$@" || return 0
  window_type "$WINDOW" $kServerEdit 127.0.0.1
  window_type "$WINDOW" $kPortEdit "$RSYSLOG_PORT"
  window_click "$WINDOW" $kTestButton
  window_wait "^Sent to 127\.0\.0\.1:$RSYSLOG_PORT\$" 20 >/dev/null ||
    fail "no box 'Sent to 127.0.0.1:$RSYSLOG_PORT'"
  rsyslog_wait_lines 1 || fail "the receiver got no datagram"
  grep -q '"app":"vitalcaster"' "$RSYSLOG_OUT" || fail "datagram not from vitalcaster"

  # The box has no owner: the caption keeps refreshing and follows a load started now. Watched
  # until it has (a load under Wine can take seconds to start on a busy machine), 10 s at most.
  # FOLLOW_LOAD=no (window_win32_test.sh): the refreshing alone is checked.
  local kernel_before
  captions=() before=$(caption_load "$(window_name "$WINDOW")") peak=0
  kernel_before=$(kernel_busy_counters)
  bash -c "$load_command" >/dev/null 2>&1 &
  local load_pid=$!
  wait_for 10 caption_refreshed_as_asked || true
  echo "caption before ${before}%, peak ${peak}%; the kernel saw" \
    "$(busy_percent $kernel_before $(kernel_busy_counters))% busy: $(printf '%s; ' "${captions[@]}")"
  wait "$load_pid" 2>/dev/null || true
  [ "$(distinct_lines "${captions[@]}")" -ge 2 ] ||
    fail "caption did not refresh while the box was open: ${captions[0]}"
  [ "${FOLLOW_LOAD:-yes}" = no ] || caption_followed "$before" "$peak" ||
    fail "caption did not follow the load (before ${before}%, peak ${peak}%)"
  [ -e "$dir/vitalcaster.ini" ] && fail "Test wrote a settings file"

  if [ "$close_with_box" = yes ]; then
    window_close_and_wait
  else
    kill "$PROGRAM_PID"
    wait "$PROGRAM_PID" 2>/dev/null || true
  fi
}

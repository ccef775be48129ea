# Sourced by end-to-end scripts: a private rsyslog on a loopback UDP port that stores every
# message it parses as one JSON line. Never the machine's own syslog.
#
#   rsyslog_start DIR       starts it; sets RSYSLOG_PORT and RSYSLOG_OUT (the JSON lines file)
#   rsyslog_wait_lines N    waits until the file has N lines (10 s at most); 1 on time-out
#   rsyslog_nothing_more N  true when the file has just N lines once a marker sent now has
#                           arrived (loopback keeps the order: what was sent before it is in by
#                           then); the marker is line N+1
#   rsyslog_stop            stops it

source "$(dirname "${BASH_SOURCE[0]}")/wait.sh"

# Debian's own Python: quick to start, and the one that python3-psutil installs into.
PYTHON=/usr/bin/python3

rsyslog_free_port() {
  "$PYTHON" -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

rsyslog_start() {
  local dir=$1
  mkdir -p "$dir"
  RSYSLOG_PORT=${RSYSLOG_PORT:-$(rsyslog_free_port)}
  RSYSLOG_OUT="$dir/messages.json"
  RSYSLOG_DIR=$dir
  : >"$RSYSLOG_OUT"
  cat >"$dir/rsyslog.conf" <<CONF
global(workDirectory="$dir" maxMessageSize="64k")
module(load="imudp")
template(name="vitalcasterJson" type="list" option.jsonf="on") {
  property(outname="pri" name="pri" format="jsonf")
  property(outname="host" name="hostname" format="jsonf")
  property(outname="app" name="app-name" format="jsonf")
  property(outname="procid" name="procid" format="jsonf")
  property(outname="msgid" name="msgid" format="jsonf")
  property(outname="sd" name="structured-data" format="jsonf")
  property(outname="msg" name="msg" format="jsonf")
  property(outname="raw" name="rawmsg" format="jsonf")
}
ruleset(name="store") {
  action(type="omfile" file="$RSYSLOG_OUT" template="vitalcasterJson" flushOnTXEnd="on")
}
input(type="imudp" address="127.0.0.1" port="$RSYSLOG_PORT" ruleset="store")
CONF
  rsyslogd -n -f "$dir/rsyslog.conf" -i "$dir/rsyslog.pid" >"$dir/rsyslog.log" 2>&1 &
  RSYSLOG_PID=$!
  # Ready when the port is bound, or gone when it could not start.
  wait_for 5 rsyslog_bound_or_ended
  if process_ended "$RSYSLOG_PID"; then
    echo "rsyslog did not start:" >&2
    cat "$dir/rsyslog.log" >&2
    return 1
  fi
  rsyslog_bound || { echo "rsyslog did not bind port $RSYSLOG_PORT" >&2; return 1; }
}

rsyslog_bound() { ss -Hlun "sport = :$RSYSLOG_PORT" 2>/dev/null | grep -q .; }
rsyslog_bound_or_ended() { rsyslog_bound || process_ended "$RSYSLOG_PID"; }

rsyslog_wait_lines() { wait_for 10 file_has_lines "$RSYSLOG_OUT" "$1"; }

rsyslog_nothing_more() {
  "$PYTHON" -c 'import socket, sys; socket.socket(socket.AF_INET, socket.SOCK_DGRAM).sendto(b"<166>1 - - vc-marker - - - marker", ("127.0.0.1", int(sys.argv[1])))' "$RSYSLOG_PORT"
  rsyslog_wait_lines $(($1 + 1)) && [ "$(wc -l <"$RSYSLOG_OUT")" -eq $(($1 + 1)) ] &&
    tail -n 1 "$RSYSLOG_OUT" | grep -q '"app":"vc-marker"'
}

rsyslog_stop() {
  if [ -n "${RSYSLOG_PID:-}" ]; then
    kill "$RSYSLOG_PID" 2>/dev/null || true
    wait "$RSYSLOG_PID" 2>/dev/null || true
    RSYSLOG_PID=
  fi
}

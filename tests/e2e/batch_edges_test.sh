#!/usr/bin/env bash
# The batch run's edges on Linux: which command lines select it, what it prints, how it ends.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/rsyslog.sh"
source "$here/lib/netns.sh"

work=$(mktemp -d)
netns=""
cleanup() {
  rsyslog_stop
  [ -z "$netns" ] || ip netns del "$netns" 2>/dev/null || true
  vc_netns_etc_remove "$netns"
  rm -rf "$work"
}
trap cleanup EXIT
rsyslog_start "$work/rsyslog"

source "$here/lib/failures.sh"

dir="$work/prog"
mkdir -p "$dir"
cp "$VC_BIN" "$dir/vitalcaster"
good_settings() {
  printf '[Config]\r\nSyslogServerIp=127.0.0.1\r\nSyslogServerPort=%s\r\n' "$RSYSLOG_PORT" \
    >"$dir/vitalcaster.ini"
}

received=0
# expect ARGS... : runs the program with ARGS; checks exit code, stdout and whether a report came
expect() {
  local label=$1 want_out=$2 want_report=$3 want_code=$4
  shift 4
  local out code=0
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$dir/vitalcaster" "$@" 2>/dev/null) || code=$?
  [ "$code" = "$want_code" ] || fail "$label: exit code $code, expected $want_code"
  [ "$out" = "$want_out" ] || fail "$label: printed '$(printf %q "$out")', expected '$(printf %q "$want_out")'"
  if [ "$want_report" = yes ]; then
    received=$((received + 1))
    rsyslog_wait_lines "$received" || { fail "$label: no report arrived"; received=$((received - 1)); }
  else
    rsyslog_nothing_more "$received" || fail "$label: a report arrived"
    received=$(wc -l <"$RSYSLOG_OUT")
  fi
}

good_settings
# The first argument, upper-cased, must be RUN. Anything else opens the window, which without a
# display ends at once with exit code 1 and sends nothing.
for args in run Run RUN "rUn extra"; do
  # shellcheck disable=SC2086
  expect "args '$args'" "" yes 0 $args
done
for args in /run -run run1 "x run"; do
  # shellcheck disable=SC2086
  expect "args '$args'" "" no 1 $args
done

rm -f "$dir/vitalcaster.ini"
expect "no settings file" $'Could not load settings\r' no 0 run
printf '[Other]\r\nSyslogServerIp=127.0.0.1\r\n[Config]\r\n' >"$dir/vitalcaster.ini"
expect "no Config section" $'Could not load settings\r' no 0 run

# A numeric shorthand that the resolver would read as 127.0.0.1 is neither an address literal nor
# a host name: an error, and nothing reaches the server on 127.0.0.1.
for server in 127.1 0x7f000001 2130706433 127.0.1 0177.1; do
  printf '[Config]\r\nSyslogServerIp=%s\r\nSyslogServerPort=%s\r\n' "$server" "$RSYSLOG_PORT" \
    >"$dir/vitalcaster.ini"
  expect "server $server" "Error sending to $server:$RSYSLOG_PORT"$'\r' no 0 run
done
printf '[Config]\r\nSyslogServerIp=127.1\r\nSyslogServerPort=%s\r\n' "$RSYSLOG_PORT" \
  >"$dir/vitalcaster.ini"
echo "batch run, server 127.1: $(/usr/bin/time -f '%e s %M KB' "$dir/vitalcaster" run 2>&1 >/dev/null)"

# A closed standard output neither hangs nor changes the exit code.
code=0
timeout 20 "$dir/vitalcaster" run >&- 2>/dev/null || code=$?
[ "$code" = 0 ] || fail "closed stdout: exit code $code"

# A pipe whose reader has gone (`vitalcaster run | true`) takes the failure line without
# killing the run: exit code 0, not 141 (SIGPIPE). [::] is refused without a lookup.
printf '[Config]\r\nSyslogServerIp=[::]\r\n' >"$dir/vitalcaster.ini"
code=$("$PYTHON" - "$dir/vitalcaster" <<'PY'
import os, subprocess, sys
read_end, write_end = os.pipe()
os.close(read_end)  # the reader is gone before the program writes
print(subprocess.run([sys.argv[1], "run"], stdout=write_end, timeout=20).returncode)
PY
) || code="none"
[ "$code" = 0 ] || fail "failure line into a closed pipe: exit code $code"

# A host name with a space and a control character (root can set one; here in a UTS namespace of
# the run's own): the HOSTNAME field carries "-" for each, so APP-NAME stays vitalcaster.
good_settings
if unshare --uts true 2>/dev/null; then
  unshare --uts "$PYTHON" - "$dir/vitalcaster" <<'PY' || fail "host name with a space: the run failed"
import socket, subprocess, sys
socket.sethostname("pc one\tx")
sys.exit(subprocess.run([sys.argv[1], "run"], timeout=20).returncode)
PY
  received=$((received + 1))
  if rsyslog_wait_lines "$received"; then
    tail -n 1 "$RSYSLOG_OUT" | "$PYTHON" -c '
import json, sys
report = json.loads(sys.stdin.read())
sys.exit(0 if report["host"] == "pc-one-x" and report["app"] == "vitalcaster" else 1)' ||
      fail "host name with a space: $(tail -n 1 "$RSYSLOG_OUT")"
  else
    fail "host name with a space: no report arrived"
    received=$((received - 1))
  fi
fi

# The user's locale: its decimal separator in the report, its character set for the settings file
# and the printed line. A Latin-1 German locale of the test's own, built with localedef.
latin1=""
if mkdir -p "$work/locale" && localedef -i de_DE -f ISO-8859-1 "$work/locale/de_DE.ISO-8859-1" 2>/dev/null; then
  latin1="LOCPATH=$work/locale LC_ALL=de_DE.ISO-8859-1"
  printf '[Config]\r\nSyslogServerIp=127.0.0.1\r\nSyslogServerPort=%s\r\nSendCpuPct=1\r\n' \
    "$RSYSLOG_PORT" >"$dir/vitalcaster.ini"
  # shellcheck disable=SC2086
  env $latin1 timeout 20 "$dir/vitalcaster" run || fail "German locale: exit code"
  received=$((received + 1))
  if rsyslog_wait_lines "$received"; then
    tail -n 1 "$RSYSLOG_OUT" | grep -Eq 'cpuLoad=\\"[0-9]+,[0-9]{2}%' ||
      fail "German locale: no decimal comma in $(tail -n 1 "$RSYSLOG_OUT")"
  else
    fail "German locale: no report arrived"
  fi
else
  echo "note: localedef cannot build de_DE.ISO-8859-1; locale cases skipped" >&2
fi

# An unanswerable host name and a port text that is no number, in a namespace of the test's own
# whose resolver points at a loopback address with no server: nothing leaves the machine.
if [ "$(id -u)" = 0 ] && ip netns add "vc-edges-$$" 2>/dev/null; then
  netns="vc-edges-$$"
  ip netns exec "$netns" ip link set lo up
  vc_netns_etc "$netns"
  echo "nameserver 127.0.0.1" >"/etc/netns/$netns/resolv.conf"
  printf '[Config]\r\nSyslogServerIp=no-such-host.invalid\r\nSyslogServerPort=1514\r\n' \
    >"$dir/vitalcaster.ini"
  out=$(ip netns exec "$netns" timeout 30 "$dir/vitalcaster" run) || fail "unanswerable host: exit code"
  [ "$out" = $'Error sending to no-such-host.invalid:1514\r' ] ||
    fail "unanswerable host printed '$(printf %q "$out")'"

  # A server name outside ASCII, read from a Latin-1 file and printed back in Latin-1.
  if [ -n "$latin1" ]; then
    printf '[Config]\r\nSyslogServerIp=h\xF4te.invalid\r\nSyslogServerPort=1514\r\n' \
      >"$dir/vitalcaster.ini"
    # shellcheck disable=SC2086
    out=$(ip netns exec "$netns" env $latin1 timeout 30 "$dir/vitalcaster" run | od -An -c | tr -s ' \n' ' ')
    [ "$out" = " E r r o r s e n d i n g t o h 364 t e . i n v a l i d : 1 5 1 4 \r \n " ] ||
      fail "Latin-1 host name printed '$out'"
  fi

  # "abc" is no port number: the report goes to 514, received inside the namespace.
  printf '[Config]\r\nSyslogServerIp=127.0.0.1\r\nSyslogServerPort=abc\r\n' >"$dir/vitalcaster.ini"
  ip netns exec "$netns" "$PYTHON" -c '
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 514))
s.settimeout(20)
print(s.recv(65536).decode())' >"$work/port514" &
  listener=$!
  for _ in $(seq 1 100); do
    ip netns exec "$netns" ss -Huan 'sport = :514' | grep -q . && break
    sleep 0.05
  done
  out=$(ip netns exec "$netns" timeout 20 "$dir/vitalcaster" run) || fail "port abc: exit code"
  [ -z "$out" ] || fail "port abc printed '$out'"
  wait "$listener" || fail "port abc: nothing arrived at port 514"
  grep -q 'vitalcaster - - - Host is alive' "$work/port514" || fail "port abc: wrong datagram"
else
  echo "note: not root or no network namespaces; host name and port 514 cases skipped" >&2
fi

finish "batch edges: all passed"

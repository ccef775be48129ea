#!/usr/bin/env bash
# A batch run that the machine or the network leaves without answers still ends, in seconds:
#   - a network share whose server stopped answering: a FUSE filesystem of the test's own,
#     mounted as fuse.sshfs in a mount namespace of its own, that never answers statfs. The
#     report goes out with the other volumes, without that one, after the volume limit (2 s).
#     A share that answers statfs with an error (EIO) is left out too, never reported as 0/0.
#   - name servers that never answer: a network namespace whose resolv.conf names three silent
#     servers, search domains and the longest resolver waits. "Error sending to" after the
#     lookup limit (5 s), where the resolver alone would wait for many minutes. The Windows
#     build too, under Wine (DnsQuery_W), when it has been built.
# Prints the time and peak memory of each run (/usr/bin/time; under Wine, Wine's loader's).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
PYTHON=/usr/bin/python3
# How long a run may take at most: its limit, and slack for a busy machine.
share_run_limit=12
lookup_run_limit=15

# run_timed LABEL SECONDS COMMAND...: runs COMMAND (a batch run) under /usr/bin/time, its output
# in $work/out; notes a failure when it has not ended after SECONDS. A run that has not ended is
# left to the clean-up: its process group is $run_pid.
run_pid=""
run_timed() {
  local label=$1 seconds=$2 pid i
  shift 2
  setsid /usr/bin/time -f '%e s %M KB' -o "$work/time" "$@" >"$work/out" 2>&1 &
  pid=$!
  run_pid=$pid
  for ((i = 0; i < seconds * 10; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    fail "$label: the run had not ended after $seconds s"
    return 1
  fi
  wait "$pid" || fail "$label: exit code $?"
  run_pid=""
  echo "batch run, $label: $(cat "$work/time")"
}

# --- Inside the mount namespace (and a PID namespace, which takes in the processes that a
# stuck share leaves behind): the network share scenario.
share_scenario() {
  source "$here/lib/failures.sh"
  source "$here/lib/rsyslog.sh"
  local shares="$work/shares" live failing dead
  mkdir -p "$shares/live" "$shares/failing" "$shares/dead"
  # start_share NAME SIZES...: a share at $shares/NAME; its pid in $share_pid.
  start_share() {
    local name=$1 i
    shift
    "$PYTHON" "$here/lib/fuse_share.py" "$shares/$name" "$name@vc-test:/share" "$@" \
      >"$work/$name.log" 2>&1 &
    share_pid=$!
    for i in $(seq 1 100); do
      grep -qs '^mounted$' "$work/$name.log" && return 0
      sleep 0.05
    done
    fail "share $name did not mount: $(cat "$work/$name.log")"
    return 1
  }
  # The volume entries of the newest report ("D:333/777" ...), one a line, from its raw text,
  # where the JSON line writes drv=\"D:333\/777\".
  entries() {
    tail -n 1 "$RSYSLOG_OUT" | sed 's/.*"raw"://' | grep -o 'drv=\\"[A-Z]:[0-9]*\\/[0-9]*' |
      tr -d '\\' | cut -c6- || true
  }

  printf '[Config]\r\nSyslogServerIp=127.0.0.1\r\nSyslogServerPort=%s\r\nSendDiskStats=1\r\n' \
    "$RSYSLOG_PORT" >"$prog_dir/vitalcaster.ini"
  start_share live 777 333 || exit 1
  live=$share_pid
  local received
  received=$(wc -l <"$RSYSLOG_OUT")
  run_timed "a share that answers" "$share_run_limit" "$prog_dir/vitalcaster" run || true
  rsyslog_wait_lines $((received + 1)) || fail "a share that answers: no report arrived"
  local before
  before=$(entries)
  grep -q ':333/777$' <<<"$before" || fail "a share that answers: not reported: [$before]"

  # same_volumes LABEL ENTRIES: as many volumes as before, as many of them 0/0, the answering
  # share among them (letters after a new share move on by one).
  same_volumes() {
    local zero_before zero_after
    zero_before=$(grep -c ':0/0$' <<<"$before" || true)
    zero_after=$(grep -c ':0/0$' <<<"$2" || true)
    if [ "$(wc -l <<<"$2")" != "$(wc -l <<<"$before")" ] || [ "$zero_after" != "$zero_before" ] ||
      ! grep -q ':333/777$' <<<"$2"; then
      fail "$1: reported [$2], before it came [$before]"
    fi
  }

  start_share failing failing || exit 1
  failing=$share_pid
  if run_timed "a share that answers with an error" "$share_run_limit" "$prog_dir/vitalcaster" run
  then
    if rsyslog_wait_lines $((received + 2)); then
      same_volumes "a share that answers with an error" "$(entries)"
    else
      fail "a share that answers with an error: no report arrived"
    fi
  fi
  grep -q '^statfs$' "$work/failing.log" || fail "the failing share was never asked"

  start_share dead silent || exit 1
  dead=$share_pid
  grep -q " $shares/dead .* - fuse.sshfs " /proc/self/mountinfo ||
    fail "the silent share is not mounted as fuse.sshfs"
  if run_timed "a share that never answers" "$share_run_limit" "$prog_dir/vitalcaster" run; then
    if rsyslog_wait_lines $((received + 3)); then
      same_volumes "a share that never answers" "$(entries)"
    else
      fail "a share that never answers: no report arrived"
    fi
  fi
  grep -q '^statfs$' "$work/dead.log" || fail "the silent share was never asked"
  # Gone, the silent share lets go of whatever still waits on it.
  kill "$live" "$failing" "$dead" 2>/dev/null || true
  wait 2>/dev/null || true
  finish "network share: all passed"
}

if [ "${1:-}" = --share-scenario ]; then
  share_scenario
  exit
fi

# --- The test itself.
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: mount and network namespaces need root" >&2
  exit 77
fi
for tool in unshare ip /usr/bin/time rsyslogd "$PYTHON"; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed" >&2; exit 77; }
done
[ -c /dev/fuse ] || { echo "skipped: no /dev/fuse" >&2; exit 77; }

source "$here/lib/rsyslog.sh"
source "$here/lib/failures.sh"
source "$here/lib/netns.sh"
work=$(mktemp -d)
ns="vc-bounds-$$"
ns_made=""
silent_pid=""
cleanup() {
  set +e
  rsyslog_stop
  [ -z "$run_pid" ] || kill -- "-$run_pid" 2>/dev/null
  [ -z "$silent_pid" ] || kill "$silent_pid" 2>/dev/null
  wait 2>/dev/null
  [ -d "$work/wineprefix" ] && WINEPREFIX="$work/wineprefix" /usr/lib/wine/wineserver -k 2>/dev/null
  [ -z "$ns_made" ] || ip netns del "$ns" 2>/dev/null
  vc_netns_etc_remove "$ns"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
prog_dir="$work/prog"
mkdir -p "$prog_dir"
cp "$VC_BIN" "$prog_dir/vitalcaster"

rsyslog_start "$work/rsyslog"
export work prog_dir RSYSLOG_PORT RSYSLOG_OUT share_run_limit
unshare --mount --propagation private --pid --fork --mount-proc bash "$0" --share-scenario ||
  fail "network share scenario"

# Name servers that take every query and never answer, inside the namespace.
ip netns add "$ns"
ns_made=1
ip -n "$ns" link set lo up
vc_netns_etc "$ns"
cat >"/etc/netns/$ns/resolv.conf" <<'CONF'
nameserver 127.0.0.1
nameserver 127.0.0.2
nameserver 127.0.0.3
search one.vc.test two.vc.test three.vc.test
options timeout:30 attempts:5
CONF
ip netns exec "$ns" "$PYTHON" -u -c '
import select, socket
socks = []
for host in ("127.0.0.1", "127.0.0.2", "127.0.0.3"):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind((host, 53))
    socks.append(s)
print("ready")
while True:
    for s in select.select(socks, [], [])[0]:
        s.recv(4096)
        print("query")
' >"$work/silent.log" 2>&1 &
silent_pid=$!
for _ in $(seq 1 100); do
  grep -qs '^ready$' "$work/silent.log" && break
  sleep 0.05
done
printf '[Config]\r\nSyslogServerIp=silent.vc.test\r\nSyslogServerPort=5514\r\n' \
  >"$prog_dir/vitalcaster.ini"
if run_timed "name servers that never answer" "$lookup_run_limit" \
  ip netns exec "$ns" "$prog_dir/vitalcaster" run; then
  [ "$(grep -v '^$' "$work/out")" = $'Error sending to silent.vc.test:5514\r' ] ||
    fail "name servers that never answer: printed [$(cat "$work/out")]"
fi
grep -q '^query$' "$work/silent.log" || fail "the silent name servers were never asked"

# The Windows build under Wine, with a prefix of its own whose wineserver starts inside the
# namespace.
win_bin="${VC_WIN_BUILD_DIR:-}/vitalcaster.exe"
if [ -f "$win_bin" ] && [ -x /usr/lib/wine/wineserver ]; then
  export WINEPREFIX="$work/wineprefix"
  wine_run="$here/../../tools/wine-run"
  cp "$win_bin" "$prog_dir/vitalcaster.exe"
  ip netns exec "$ns" "$wine_run" cmd /c exit >/dev/null 2>&1 || true  # makes the prefix
  asked=$(grep -c '^query$' "$work/silent.log" || true)
  if run_timed "Windows build under Wine, name servers that never answer" "$lookup_run_limit" \
    ip netns exec "$ns" "$wine_run" "$prog_dir/vitalcaster.exe" run; then
    grep -qx $'Error sending to silent.vc.test:5514\r' "$work/out" ||
      fail "Windows build, name servers that never answer: printed [$(cat "$work/out")]"
  fi
  [ "$(grep -c '^query$' "$work/silent.log")" -gt "$asked" ] ||
    fail "Windows build: the silent name servers were never asked"
else
  echo "note: no Windows build at $win_bin; the Wine half was not run" >&2
fi

finish "batch bounds: all passed"

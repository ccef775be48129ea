# Helpers for end-to-end scripts that start a syslog receiver of their own on a loopback port,
# with the configuration from packaging/receivers adapted only in port and log folder (and, when
# VC_RECEIVER_SED is set, by that sed expression: a test of a line an administrator edits).
# Source it; callers set `set -euo pipefail` and a trap that calls vc_stop_receivers.
# Free ports come from rsyslog_free_port (lib/rsyslog.sh).

source "$(dirname "${BASH_SOURCE[0]}")/rsyslog.sh"

VC_RECEIVER_PIDS=()

# vc_send_udp PORT TEXT [FROM]: TEXT, byte for byte, as one datagram to 127.0.0.1:PORT, sent
# from the loopback address FROM (default 127.0.0.1).
vc_send_udp() {
  "$PYTHON" -c 'import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind((sys.argv[3], 0))
s.sendto(sys.argv[2].encode(), ("127.0.0.1", int(sys.argv[1])))' "$1" "$2" "${3:-127.0.0.1}"
}

# vc_report_count LOGDIR: how many reports a receiver has filed, its readiness probes left out.
vc_report_count() {
  find "$1" -name '*.log' ! -name vc-probe.log -exec cat {} + | wc -l
}

# vc_wait_reports LOGDIR COUNT SECONDS: waits until at least COUNT reports are filed.
vc_wait_reports() { wait_for "$3" vc_reports_filed "$1" "$2"; }
vc_reports_filed() { [ "$(vc_report_count "$1")" -ge "$2" ]; }

# vc_wait_ready PORT LOGDIR: a receiver is ready once a probe report has been filed. Probes are
# sent until one arrives, since a datagram sent before the socket is bound is simply lost.
vc_wait_ready() {
  wait_for 15 vc_probe_filed "$1" "$2" ||
    { echo "receiver on port $1 filed no probe within 15 s" >&2; return 1; }
}
# vc_probe_filed PORT LOGDIR: sends a probe unless one has been filed already.
vc_probe_filed() {
  [ -s "$2/vc-probe.log" ] && return 0
  vc_send_udp "$1" '<166>1 - vc-probe vitalcaster - - - probe'
  return 1
}

# vc_start_rsyslog DIR PORT: rsyslogd in the foreground with only the vitalcaster configuration
# (no system inputs or outputs), filing into DIR/log; with VC_RSYSLOG_EXTRA naming a file, that
# file is included after it (more inputs for its ruleset). With VC_RECEIVER_MAKES_LOG=1 the
# receiver makes DIR/log itself, with the configuration's owner and mode.
vc_start_rsyslog() {
  local dir=$1 port=$2
  mkdir -p "$dir/work"
  [ -n "${VC_RECEIVER_MAKES_LOG:-}" ] || mkdir -p "$dir/log"
  sed -e "s/port=\"514\"/port=\"$port\"/" -e "s#/var/log/vitalcaster#$dir/log#" \
    -e "${VC_RECEIVER_SED:-}" \
    "$VC_SOURCE_DIR/packaging/receivers/rsyslog-vitalcaster.conf" >"$dir/vitalcaster.conf"
  printf 'global(workDirectory="%s/work")\ninclude(file="%s/vitalcaster.conf")\n' \
    "$dir" "$dir" >"$dir/rsyslog.conf"
  [ -z "${VC_RSYSLOG_EXTRA:-}" ] || printf 'include(file="%s")\n' "$VC_RSYSLOG_EXTRA" >>"$dir/rsyslog.conf"
  rsyslogd -N1 -f "$dir/rsyslog.conf" >"$dir/check.txt" 2>&1 || {
    cat "$dir/check.txt" >&2
    return 1
  }
  rsyslogd -n -f "$dir/rsyslog.conf" -i "$dir/rsyslogd.pid" >"$dir/rsyslogd.out" 2>&1 &
  VC_RECEIVER_PIDS+=($!)
  vc_wait_ready "$port" "$dir/log"
}

# The syslog-ng daemon: the system's when installed, else the Debian package unpacked by
# tools/syslog-ng-local (syslog-ng-core conflicts with rsyslog, so it cannot be installed beside
# it). Prints the command prefix, or nothing when there is none.
vc_syslog_ng_command() {
  if command -v syslog-ng >/dev/null; then
    echo syslog-ng
  else
    "$VC_SOURCE_DIR/tools/syslog-ng-local" 2>/dev/null || true
  fi
}

# vc_start_syslog_ng DIR PORT COMMAND...: syslog-ng in the foreground, filing into DIR/log; with
# VC_SYSLOG_NG_EXTRA naming a file, that file is included too. VC_RECEIVER_MAKES_LOG: as above.
vc_start_syslog_ng() {
  local dir=$1 port=$2
  shift 2
  mkdir -p "$dir"
  [ -n "${VC_RECEIVER_MAKES_LOG:-}" ] || mkdir -p "$dir/log"
  sed -e "s/port(514)/port($port)/" -e "s#/var/log/vitalcaster#$dir/log#" \
    -e "${VC_RECEIVER_SED:-}" \
    "$VC_SOURCE_DIR/packaging/receivers/syslog-ng-vitalcaster.conf" >"$dir/vitalcaster.conf"
  printf '@version: 3.38\n@include "%s/vitalcaster.conf"\n' "$dir" >"$dir/syslog-ng.conf"
  [ -z "${VC_SYSLOG_NG_EXTRA:-}" ] || printf '@include "%s"\n' "$VC_SYSLOG_NG_EXTRA" >>"$dir/syslog-ng.conf"
  "$@" --syntax-only -f "$dir/syslog-ng.conf" >"$dir/check.txt" 2>&1 || {
    cat "$dir/check.txt" >&2
    return 1
  }
  "$@" -F --no-caps -f "$dir/syslog-ng.conf" -p "$dir/syslog-ng.pid" -R "$dir/persist" \
    -c "$dir/syslog-ng.ctl" >"$dir/syslog-ng.out" 2>&1 &
  VC_RECEIVER_PIDS+=($!)
  vc_wait_ready "$port" "$dir/log"
}

vc_stop_receivers() {
  local pid
  for pid in "${VC_RECEIVER_PIDS[@]}"; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  done
  VC_RECEIVER_PIDS=()
}

#!/usr/bin/env bash
# The Windows build's batch lines in the Application event log, under Wine: each kind of
# outcome writes its line as one entry (source Vitalcaster) with its own event id and level, and
# a report delivered without a notice touches the event log not at all. Wine's advapi32 keeps no
# log; its trace (WINEDEBUG=+eventlog, with +advapi for the call) shows every ReportEventW with
# its type, id and string, which is what this test reads. Against a private rsyslog on loopback
# (UDP, and TLS with certificates made for this run). Skipped (77) without the Windows build,
# Wine or certtool.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
: "${VC_SOURCE_DIR:?}"
source "$here/lib/receivers.sh"
source "$here/lib/tls.sh"
source "$here/lib/failures.sh"
source "$here/lib/wine.sh"
command -v certtool >/dev/null || { echo "certtool (gnutls-bin) is not installed" >&2; exit 77; }
if ! vc_windows_build; then
  echo "no Windows build at $win_exe, or no Wine: skipped" >&2
  exit 77
fi

work=$(mktemp -d)
vc_wine_prefix "$work"
cleanup() {
  vc_stop_receivers
  vc_wine_stop
  [ -n "${VC_KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT

host=$(hostname -s)
certs=$work/certs
VC_CLIENT_CN=$host vc_make_certs "$certs"
VC_CLIENT_CN=$host vc_make_rsa_clients "$certs"
udp_port=$(rsyslog_free_port)
tls_port=$(vc_free_tcp_port)
vc_start_rsyslog_tls "$work/rsyslog" "$udp_port" "$tls_port" "$certs" server "$host"
closed_port=$(vc_free_tcp_port)

wine() { "$VC_SOURCE_DIR/tools/wine-run" "$@"; }
wine cmd /c exit >/dev/null 2>&1 || true
/usr/lib/wine/wineserver -w 2>/dev/null || true
/usr/lib/wine/wineserver -p 600 || true

# outcome NAME ID TYPE LINE [KEY=VALUE...]: one batch run under Wine with these settings keys
# (none at all: no settings file); it must print LINE and write it as exactly one entry of
# event id ID and event type TYPE (1 error, 2 warning), or, with ID "-", print nothing and
# never open the event log.
rows=()
outcome() {
  local name=$1 id=$2 type=$3 line=$4
  shift 4
  local dir=$work/case-${name//[^a-zA-Z0-9]/-}
  mkdir -p "$dir"
  cp "$win_exe" "$dir/vitalcaster.exe"
  [ $# -eq 0 ] || { echo "[Config]"; printf '%s\n' "$@"; } | sed 's/$/\r/' >"$dir/vitalcaster.ini"
  WINEDEBUG=+eventlog,+advapi wine "$dir/vitalcaster.exe" run >"$dir/out" 2>"$dir/trace" ||
    fail "$name: exit code $?"
  local printed
  printed=$(tr -d '\r' <"$dir/out")
  [ "$printed" = "$line" ] || fail "$name: printed '$printed', expected '$line'"
  local calls
  calls=$(grep -c 'fixme:advapi:ReportEventW (' "$dir/trace" || true)
  if [ "$id" = - ]; then
    ! grep -q 'RegisterEventSourceW' "$dir/trace" || fail "$name: the event log was opened"
    rows+=("| $name | - | - | (nothing) |")
    return 0
  fi
  grep -q 'fixme:advapi:RegisterEventSourceW ((null),L"Vitalcaster")' "$dir/trace" ||
    fail "$name: no event source Vitalcaster was registered"
  [ "$calls" -eq 1 ] || fail "$name: $calls entries written, expected 1"
  local hex_type hex_id channel=err
  hex_type=$(printf '0x%04x' "$type")
  hex_id=$(printf '0x%08x' "$id")
  [ "$type" -eq 2 ] && channel=warn
  grep -Eq "ReportEventW \([0-9A-F]+,$hex_type,0x0000,$hex_id," "$dir/trace" ||
    fail "$name: no entry of type $hex_type and id $hex_id: $(grep ReportEventW "$dir/trace")"
  grep -qF "$channel:eventlog:ReportEventW L\"$line\"" "$dir/trace" ||
    fail "$name: the entry's text is not the line: $(grep ReportEventW "$dir/trace")"
  rows+=("| $name | $id | $hex_type | $(grep -F ":eventlog:ReportEventW" "$dir/trace" | sed 's/^[0-9a-f]*://') |")
}

outcome "no settings file" 1 1 "Could not load settings"
local=SyslogServerIp=127.0.0.1
outcome "delivered over udp" - 0 "" "$local" "SyslogServerPort=$udp_port"
vc_wait_reports "$work/rsyslog/log" 1 10 || fail "the UDP report was not filed"
# No datagram goes to the unspecified address (which Wine would deliver to this machine).
outcome "udp, not sent" 2 1 "Error sending to 0.0.0.0:$udp_port" "SyslogServerIp=0.0.0.0" \
  "SyslogServerPort=$udp_port"
outcome "a transport key in error" 3 1 \
  "Error sending to 127.0.0.1:514: settings: Transport=tsl is not udp, tcp or tls" \
  "$local" "SyslogServerPort=514" "Transport=tsl"
outcome "tcp refused" 4 1 "Error sending to 127.0.0.1:$closed_port: connection refused [10061]" \
  "$local" "SyslogServerPort=$closed_port" "Transport=tcp"
# Delivered over TLS without checking the server: a warning.
outcome "tls insecure, delivered" 5 2 \
  "Sent to 127.0.0.1:$tls_port (TlsInsecure=1: the server is not checked)" \
  "$local" "SyslogServerPort=$tls_port" "Transport=tls" "TlsInsecure=1" "TlsClientCert=$certs/client-rsa.p12"
vc_wait_reports "$work/rsyslog/log" 2 10 || fail "the TLS report was not filed"

printf '%s\n' "| outcome | event id | type | Wine's trace of the entry |" "|---|---|---|---|" "${rows[@]}"
finish "eventlog: each outcome's line written once with its id and level, none for a plain delivery"

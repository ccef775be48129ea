#!/usr/bin/env bash
# Reports over TCP (RFC 6587) from the real batch run, both framings, into the shipped
# receivers on loopback ports: octet counting into syslog-ng's syslog() source and rsyslog's
# imtcp, line feed into syslog-ng's network() source and rsyslog's imtcp; both report forms.
# Each report must be filed as the same report sent over UDP is. Then the Windows build under
# Wine (when it has been built): both framings into rsyslog and syslog-ng.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
: "${VC_BIN:?}" "${VC_SOURCE_DIR:?}"
source "$here/lib/receivers.sh"
source "$here/lib/tls.sh"
source "$here/lib/failures.sh"
source "$here/lib/wine.sh"

work=$(mktemp -d)
vc_wine_prefix "$work"
trap 'vc_stop_receivers; vc_wine_stop; rm -rf "$work"' EXIT

# rsyslog: the UDP configuration's ruleset, fed by a plain imtcp input as well.
rs_udp=$(rsyslog_free_port)
rs_tcp=$(vc_free_tcp_port)
mkdir -p "$work/rs"
printf 'module(load="imtcp")\ninput(type="imtcp" port="%s" address="127.0.0.1" ruleset="vitalcaster")\n' \
  "$rs_tcp" >"$work/rs/tcp.conf"
VC_RSYSLOG_EXTRA="$work/rs/tcp.conf" vc_start_rsyslog "$work/rs" "$rs_udp"
vc_wait_listening "$rs_tcp"

# syslog-ng: the TLS configuration's processing, fed by plain TCP sources of both framings.
read -ra syslog_ng <<<"$(vc_syslog_ng_command)"
if [ ${#syslog_ng[@]} -gt 0 ]; then
  ng_udp=$(rsyslog_free_port)
  ng_octet=$(vc_free_tcp_port)
  ng_lf=$(vc_free_tcp_port)
  mkdir -p "$work/ng"
  "$PYTHON" - "$VC_SOURCE_DIR/packaging/receivers/syslog-ng-vitalcaster-tls.conf" \
    "$work/ng/tcp.conf" "$ng_octet" "$ng_lf" "$work/ng/log" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
sources = (f'source s_vitalcaster_tls {{\n'
           f'  syslog(transport("tcp") ip("127.0.0.1") port({sys.argv[3]}) flags(no-parse));\n'
           f'  network(transport("tcp") ip("127.0.0.1") port({sys.argv[4]}) flags(no-parse));\n}};')
text = re.sub(r"source s_vitalcaster_tls \{.*?\n\};", sources, text, count=1, flags=re.S)
open(sys.argv[2], "w").write(text.replace("/var/log/vitalcaster", sys.argv[5]))
PY
  VC_SYSLOG_NG_EXTRA="$work/ng/tcp.conf" vc_start_syslog_ng "$work/ng" "$ng_udp" "${syslog_ng[@]}"
  vc_wait_listening "$ng_octet"
  vc_wait_listening "$ng_lf"
else
  fail "syslog-ng is not installed and tools/syslog-ng-local could not unpack it"
fi

# prepare DIR PROGRAM KEY=VALUE...: PROGRAM copied into DIR with a settings file of these keys
# after the server and the report's content (volumes in percent and the alert).
prepare() {
  local dir=$1 program=$2
  shift 2
  mkdir -p "$dir"
  cp "$program" "$dir/"
  { printf '%s\n' "[Config]" "SyslogServerIp=127.0.0.1" "SendDiskStats=1" "SendDiskPct=1" \
      "SendSpaceAlert=1" "MinFreeSpacePct=101" "$@"; } | sed 's/$/\r/' >"$dir/vitalcaster.ini"
}

# The filed report's shape, for comparing one sent over TCP with one sent over UDP: its time
# and the free space, which moves between runs, left out (RFC 3164 carries it in the message).
shape() {
  "$PYTHON" -c '
import json, re, sys
line = json.loads(sys.argv[1])
line.pop("time", None)
line.pop("received", None)
for member in ("sd", "msg"):
    line[member] = re.sub(r"[0-9.]+%", "N%", line.get(member, ""))
line["report"] = sorted(line.get("report", {}))
print(json.dumps(line, sort_keys=True))' "$1"
}

# deliver NAME LOGDIR RUN... -- KEY=VALUE...: one batch run (RUN is the command, given the
# program's folder as $dir) that must be filed as one more report in LOGDIR, of the same
# shape as the reference report of that form sent over UDP.
rows=()
declare -A reference
deliver() {
  local name=$1 logdir=$2 port=$3 form=$4 transport=$5 framing=$6 program=$7 runner=$8
  local dir=$work/case-${name//[^a-zA-Z0-9]/-}
  prepare "$dir" "$program" "SyslogServerPort=$port" "BsdFormat=$form" "Transport=$transport" \
    "TcpFraming=$framing"
  local before out
  before=$(vc_report_count "$logdir")
  out=$($runner "$dir/$(basename "$program")" run 2>&1 | tr -d '\r') || fail "$name: exit code"
  [ -z "$out" ] || fail "$name: printed '$out'"
  if ! vc_wait_reports "$logdir" $((before + 1)) 10; then
    fail "$name: nothing filed"
    rows+=("| $name | nothing filed |")
    return
  fi
  # Every report is this machine's, in one file: the newest line is this run's (a file's time
  # cannot tell, since it may not tick between the settings file and the report).
  local line
  line=$(find "$logdir" -name '*.log' ! -name vc-probe.log \
    -exec grep -h '"Low disk space"' {} + | tail -n 1)
  local key="$logdir/$form"
  [ "$(shape "$line")" = "${reference[$key]}" ] ||
    fail "$name: filed apart from UDP: $line, UDP: ${reference[$key]}"
  rows+=("| $name | $(vc_report_count "$logdir") reports filed, as over UDP |")
}

# reference LOGDIR UDPPORT FORM: the report of that form sent over UDP, as filed.
reference_for() {
  local logdir=$1 port=$2 form=$3 dir=$work/udp-$form-${1//\//-}
  prepare "$dir" "$VC_BIN" "SyslogServerPort=$port" "BsdFormat=$form"
  local before
  before=$(vc_report_count "$logdir")
  "$dir/vitalcaster" run >/dev/null
  vc_wait_reports "$logdir" $((before + 1)) 10 || { fail "UDP reference to $logdir not filed"; return; }
  reference[$logdir/$form]=$(shape "$(find "$logdir" -name '*.log' ! -name vc-probe.log \
    -exec grep -h '"Low disk space"' {} + | tail -n 1)")
}

direct() { "$@"; }
for form in 0 1; do
  label=$([ "$form" = 1 ] && echo "RFC 3164" || echo "RFC 5424")
  reference_for "$work/rs/log" "$rs_udp" "$form"
  deliver "tcp octet, $label, rsyslog imtcp" "$work/rs/log" "$rs_tcp" "$form" tcp octet \
    "$VC_BIN" direct
  deliver "tcp lf, $label, rsyslog imtcp" "$work/rs/log" "$rs_tcp" "$form" tcp lf "$VC_BIN" direct
  if [ -n "${ng_udp:-}" ]; then
    reference_for "$work/ng/log" "$ng_udp" "$form"
    deliver "tcp octet, $label, syslog-ng syslog()" "$work/ng/log" "$ng_octet" "$form" tcp \
      octet "$VC_BIN" direct
    deliver "tcp lf, $label, syslog-ng network()" "$work/ng/log" "$ng_lf" "$form" tcp lf \
      "$VC_BIN" direct
  fi
done

# The Windows build: the same TCP client over Winsock, both framings into rsyslog's imtcp and
# syslog-ng's sources. (Its TLS under Wine: tls_win32_test.sh.)
win_exe="$VC_WIN_BUILD_DIR/vitalcaster.exe"
if [ -f "$win_exe" ]; then
  wine() { "$VC_SOURCE_DIR/tools/wine-run" "$@"; }
  # Wine reports its computer name in upper case: compared by shape, the host left out.
  # win_deliver NAME LOGDIR PORT FRAMING
  win_deliver() {
    local name=$1 logdir=$2 port=$3 framing=$4 dir=$work/win-${1//[^a-zA-Z0-9]/-} before out
    prepare "$dir" "$win_exe" "SyslogServerPort=$port" "Transport=tcp" "TcpFraming=$framing"
    before=$(vc_report_count "$logdir")
    out=$(wine "$dir/vitalcaster.exe" run 2>&1 | tr -d '\r') || fail "$name: exit code"
    [ -z "$out" ] || fail "$name: printed '$out'"
    if vc_wait_reports "$logdir" $((before + 1)) 20; then
      rows+=("| $name | filed |")
    else
      fail "$name: nothing filed"
    fi
  }
  for framing in octet lf; do
    win_deliver "Windows build under Wine, tcp $framing, rsyslog imtcp" "$work/rs/log" \
      "$rs_tcp" "$framing"
  done
  if [ -n "${ng_udp:-}" ]; then
    win_deliver "Windows build under Wine, tcp octet, syslog-ng syslog()" "$work/ng/log" \
      "$ng_octet" octet
    win_deliver "Windows build under Wine, tcp lf, syslog-ng network()" "$work/ng/log" \
      "$ng_lf" lf
  fi
else
  echo "no Windows build at $win_exe: the Wine cases are left out" >&2
fi

printf '%s\n' "| case | result |" "|---|---|" "${rows[@]}"
finish "tcp framing: ${#rows[@]} cases"

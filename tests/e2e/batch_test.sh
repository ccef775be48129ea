#!/usr/bin/env bash
# The real batch run, Linux and Windows (under Wine), against a real rsyslog on loopback.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/rsyslog.sh"

source "$here/lib/wine.sh"

work=$(mktemp -d)
vc_wine_prefix "$work"
cleanup() { rsyslog_stop; vc_wine_stop; rm -rf "$work"; }
trap cleanup EXIT
rsyslog_start "$work/rsyslog"

source "$here/lib/failures.sh"

# Settings file beside a copy of the program. Arguments: folder, then the Config lines.
write_settings() {
  local dir=$1
  shift
  { echo "[Config]"; printf '%s\n' "$@"; } | sed 's/$/\r/' >"$dir/vitalcaster.ini"
}

settings_for() {  # form content
  local bsd=0 cpu=0 disk=0 pct=0 alert=0 threshold=10
  [ "$1" = bsd ] && bsd=1
  case $2 in
    cpu) cpu=1 ;;
    pct) disk=1; pct=1 ;;
    gb) disk=1 ;;
    alert) alert=1; threshold=101 ;;
    all) cpu=1; disk=1; alert=1; threshold=101 ;;
  esac
  echo "SyslogServerIp=127.0.0.1" "SyslogServerPort=$RSYSLOG_PORT" "BsdFormat=$bsd" \
    "SendCpuPct=$cpu" "SendDiskStats=$disk" "SendDiskPct=$pct" "SendSpaceAlert=$alert" \
    "MinFreeSpacePct=$threshold"
}

received=0
# run_case LABEL DIR HOST ROOT_GB FORM CONTENT -- COMMAND...
run_case() {
  local label=$1 dir=$2 host=$3 root_gb=$4 form=$5 content=$6
  shift 7
  # shellcheck disable=SC2046
  write_settings "$dir" $(settings_for "$form" "$content")
  local out
  if ! out=$("$@" 2>"$work/stderr"); then fail "$label $form $content: exit code"; fi
  [ -z "$out" ] || fail "$label $form $content: printed '$out' on success"
  received=$((received + 1))
  if ! rsyslog_wait_lines "$received"; then
    fail "$label $form $content: no datagram arrived"
    received=$((received - 1))
    return
  fi
  "$PYTHON" "$here/lib/check_report.py" "$RSYSLOG_OUT" "$received" "$form" "$content" "$host" \
    ${root_gb:+"$root_gb"} || fail "$label $form $content"
}

root_gb=$("$PYTHON" -c 'import os; s=os.statvfs("/"); print(s.f_blocks*s.f_frsize >> 30)')
linux_dir="$work/linux"
mkdir -p "$linux_dir"
cp "$VC_BIN" "$linux_dir/vitalcaster"
for form in rfc5424 bsd; do
  for content in nothing cpu pct gb alert all; do
    run_case linux "$linux_dir" "$(hostname -s)" "$root_gb" "$form" "$content" -- \
      "$linux_dir/vitalcaster" run
  done
done

win_exe="$VC_WIN_BUILD_DIR/vitalcaster.exe"
if [ -f "$win_exe" ]; then
  win_dir="$work/win"
  mkdir -p "$win_dir"
  cp "$win_exe" "$win_dir/"
  # Wine's computer name is the host's first label, upper case, at most 15 characters.
  win_host=$(hostname -s | cut -c1-15)
  for form in rfc5424 bsd; do
    for content in nothing cpu pct gb alert all; do
      run_case wine "$win_dir" "$win_host" "" "$form" "$content" -- \
        "$VC_SOURCE_DIR/tools/wine-run" "$win_dir/vitalcaster.exe" run
    done
  done
else
  fail "no Windows build at $win_exe"
fi

finish "batch: $received reports parsed by rsyslog"

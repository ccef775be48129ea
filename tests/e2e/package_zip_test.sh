#!/usr/bin/env bash
# The Windows .zip: exactly the program, the sample settings, the Task Scheduler command and the
# README in one folder; the sample renamed to vitalcaster.ini (only its port changed, to a
# private rsyslog on loopback) makes the unpacked vitalcaster.exe send a report under Wine; the
# Task Scheduler command registers the event log source for the unpacked program.
set -euo pipefail
: "${VC_SOURCE_DIR:?}" "${VC_WIN_BUILD_DIR:?}"
source "$VC_SOURCE_DIR/tests/e2e/lib/receivers.sh"
source "$VC_SOURCE_DIR/tests/e2e/lib/failures.sh"
source "$VC_SOURCE_DIR/tests/e2e/lib/wine.sh"
if [ ! -f "$VC_WIN_BUILD_DIR/CPackConfig.cmake" ] || [ ! -f "$VC_WIN_BUILD_DIR/vitalcaster.exe" ]; then
  echo "no Windows build in $VC_WIN_BUILD_DIR (make build-win)" >&2
  exit 77
fi
work=$(mktemp -d)
vc_wine_prefix "$work"
trap 'vc_stop_receivers; vc_wine_stop; rm -rf "$work"' EXIT

(cd "$work" && cpack --config "$VC_WIN_BUILD_DIR/CPackConfig.cmake" -B "$work/dist") \
  >"$work/cpack.out" 2>&1 || { cat "$work/cpack.out" >&2; exit 1; }
zip=$(find "$work/dist" -maxdepth 1 -name 'vitalcaster-*-win64.zip')
[ -n "$zip" ] || { echo "cpack made no vitalcaster-*-win64.zip" >&2; exit 1; }
top=$(basename "$zip" .zip)
listing=$("$PYTHON" -c 'import sys, zipfile; print("\n".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$zip")
expected=$(printf "$top/%s\n" LICENSE.txt README.md vitalcaster-task.cmd vitalcaster.exe vitalcaster.ini.sample)
[ "$listing" = "$expected" ] || fail "the zip holds:\n$listing\nnot:\n$expected"
"$PYTHON" -m zipfile -e "$zip" "$work/unzipped"
folder="$work/unzipped/$top"

# The sample is the file a first Save writes: nine CR LF lines, keys in upper case.
printf '%s\r\n' "[Config]" "SYSLOGSERVERIP=127.0.0.1" "SYSLOGSERVERPORT=514" "BSDFORMAT=0" \
  "SENDCPUPCT=1" "SENDDISKSTATS=1" "SENDDISKPCT=1" "SENDSPACEALERT=0" "MINFREESPACEPCT=10" \
  >"$work/expected.ini"
cmp -s "$work/expected.ini" "$folder/vitalcaster.ini.sample" || fail "the sample settings differ"

port=$(rsyslog_free_port)
vc_start_rsyslog "$work/rsyslog" "$port"
logs="$work/rsyslog/log"
settings_from_sample() { sed "s/^SYSLOGSERVERPORT=514/SYSLOGSERVERPORT=$port/" "$1" >"$2"; }

# The packaged program is the built one: until the build sends reports, neither can.
mkdir "$work/built"
cp "$VC_WIN_BUILD_DIR/vitalcaster.exe" "$work/built/"
settings_from_sample "$folder/vitalcaster.ini.sample" "$work/built/vitalcaster.ini"
"$VC_SOURCE_DIR/tools/wine-run" "$work/built/vitalcaster.exe" run >/dev/null 2>&1 || true
if ! vc_wait_reports "$logs" 1 30; then
  echo "the Windows build sends no report yet; the zip cannot be tried before it does" >&2
  exit 77
fi

settings_from_sample "$folder/vitalcaster.ini.sample" "$folder/vitalcaster.ini"
"$VC_SOURCE_DIR/tools/wine-run" "$folder/vitalcaster.exe" run >"$work/run.out" 2>&1 ||
  fail "vitalcaster.exe run exited with $?"
vc_wait_reports "$logs" 2 30 || fail "no report from the unpacked vitalcaster.exe reached rsyslog"

# The task command also registers the event log source for the folder's program (Wine's
# schtasks makes no task from /SC, so only the source shows here).
"$VC_SOURCE_DIR/tools/wine-run" cmd /c "Z:$(tr / '\\' <<<"$folder/vitalcaster-task.cmd")" \
  >"$work/task.out" 2>&1 || true
source_values=$("$VC_SOURCE_DIR/tools/wine-run" reg query \
  'HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\Vitalcaster' 2>/dev/null |
  tr -d '\r' | awk 'NF >= 3 && $2 ~ /^REG_/ { $1 = $1; print }' | sort)
expected_values=$(printf '%s\n' \
  "EventMessageFile REG_EXPAND_SZ Z:$(tr / '\\' <<<"$folder/vitalcaster.exe")" \
  'TypesSupported REG_DWORD 0x7')
[ "$source_values" = "$expected_values" ] ||
  fail "vitalcaster-task.cmd registered the event source as: '$source_values'"
finish "zip: four files in $top; the unpacked program reported with the sample settings; its task command registers the event source"

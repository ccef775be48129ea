#!/usr/bin/env bash
# `vitalcaster-watch metrics` read back through prometheus-node-exporter: its textfile collector
# (the only collector enabled) serves the written file on a loopback port, and the values that
# come back over HTTP are the ones the receiver folder holds, in both report forms, with lines
# as the earlier receiver configurations filed them (no time of arrival) and as the current
# ones do. `promtool check metrics` (Debian's prometheus package) finds nothing to lint.
set -euo pipefail
: "${VC_SOURCE_DIR:?}" "${VC_BUILD_DIR:?}"
source "$VC_SOURCE_DIR/tests/e2e/lib/failures.sh"
source "$VC_SOURCE_DIR/tests/e2e/lib/node_exporter.sh"
PYTHON=/usr/bin/python3
watch=$VC_BUILD_DIR/vitalcaster-watch
for program in /usr/bin/prometheus-node-exporter /usr/bin/promtool; do
  [ -x "$program" ] || { echo "$program is not installed (tools/install-deps)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/log" "$work/textfile"

# Lines as the receiver configurations file them: RFC 5424 from a sender with a decimal comma,
# followed by a line that is no report, BSD in the GB form with the alert, "Host is alive" only.
now=$(date -u +%Y-%m-%dT%H:%M:%S.000Z)
cat >"$work/log/pc01.log" <<LINES
{"time":"$now","host":"pc01","severity":"info","sd":"[diskstats\$123456 drv=\"C:45,00%\" drv=\"D:12,89%\"][cpustats\$123456 cpuLoad=\"12,35%\"]","msg":"Host is alive","report":{"drv_C":"45,00%","drv_D":"12,89%","cpuLoad":"12,35%"}}
Dec 16 09:00:00 pc01 sshd[1]: not a report
LINES
cat >"$work/log/pc02.log" <<LINES
{"time":"$now","host":"pc02","severity":"alert","sd":"-","msg":"{\"cpuLoad\":\"97.50%\",\"drv_C\":\"4/100\",\"drv_D\":\"120/931\",\"alert\":\"Low disk space\"}","report":{"cpuLoad":"97.50%","drv_C":"4/100","drv_D":"120/931","alert":"Low disk space"}}
LINES
cat >"$work/log/pc03.log" <<LINES
{"time":"$now","host":"pc03","severity":"info","sd":"-","msg":"Host is alive","report":{}}
LINES
touch -d @1797000000.250 "$work/log/pc03.log"  # the arrival time of pc03's report
# As the current configurations file it: a sender whose clock is 90 s ahead of the receiver's.
cat >"$work/log/pc04.log" <<LINES
{"time":"2026-12-14T07:30:16.000Z","received":"2026-12-14T07:28:46.500+00:00","form":"rfc5424","host":"pc04","severity":"info","sd":"-","msg":"Host is alive","report":{}}
LINES

"$watch" metrics --dir "$work/log" --out "$work/textfile/vitalcaster.prom" ||
  fail "metrics exited with $?"
promtool check metrics <"$work/textfile/vitalcaster.prom" || fail "promtool check metrics: exit $?"

vc_node_exporter_scrape "$work/textfile" "$work/scrape.txt" || fail "node_exporter did not answer"
"$PYTHON" - "$work/scrape.txt" <<'PY' || fail "node_exporter served other values"
import re, sys
text = open(sys.argv[1]).read()
samples = {}
for line in text.splitlines():
    match = re.fullmatch(r"([a-z_]+)(\{[^}]*\})? (\S+)", line)
    if match:
        samples[match[1] + (match[2] or "")] = float(match[3])
expected = {
    'node_textfile_scrape_error': 0,
    'vitalcaster_cpu_load_percent{host="pc01"}': 12.35,
    'vitalcaster_cpu_load_percent{host="pc02"}': 97.5,
    'vitalcaster_volume_free_percent{host="pc01",volume="C"}': 45,
    'vitalcaster_volume_free_percent{host="pc01",volume="D"}': 12.89,
    'vitalcaster_volume_free_percent{host="pc02",volume="C"}': 4,
    'vitalcaster_volume_free_bytes{host="pc02",volume="D"}': 120 * 2**30,
    'vitalcaster_volume_size_bytes{host="pc02",volume="D"}': 931 * 2**30,
    'vitalcaster_low_disk_alert{host="pc01"}': 0,
    'vitalcaster_low_disk_alert{host="pc02"}': 1,
    'vitalcaster_low_disk_alert{host="pc03"}': 0,
    'vitalcaster_last_report_timestamp_seconds{host="pc03"}': 1797000000.25,
    'vitalcaster_last_report_timestamp_seconds{host="pc04"}': 1797233326.5,
    'vitalcaster_clock_offset_seconds{host="pc04"}': 89.5,
    'vitalcaster_host_state{host="pc02",state="low_disk"}': 1,
    'vitalcaster_host_silent{host="pc01"}': 0,
    'vitalcaster_host_silent{host="pc03"}': 1,
    'vitalcaster_watch_hosts': 4,
    'vitalcaster_watch_skipped_lines{reason="not_json"}': 1,
}
bad = [f"{name}: {samples.get(name)} (expected {value})" for name, value in expected.items()
       if samples.get(name) != value]
for name in ('vitalcaster_cpu_load_percent{host="pc03"}',
             'vitalcaster_volume_free_bytes{host="pc01",volume="C"}',
             'vitalcaster_clock_offset_seconds{host="pc01"}'):
    if name in samples:
        bad.append(f"{name} is served, but the report did not carry it")
print("\n".join(line for line in text.splitlines() if line.startswith("vitalcaster_")))
for line in bad:
    print("FAIL:", line, file=sys.stderr)
sys.exit(1 if bad else 0)
PY
finish "node_exporter's textfile collector serves every value of the metrics file"

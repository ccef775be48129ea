# Sourced by the end-to-end scripts that run a real Prometheus server (Debian's prometheus) with
# the shipped alert rules, a 1 s scrape and evaluation, on a loopback port.
#
#   vc_start_prometheus DIR JOB TARGETS   starts it in the background, its configuration,
#                                         storage and log in DIR, scraping TARGETS (a YAML list's
#                                         items: "'127.0.0.1:PORT', ...") as job JOB; sets
#                                         VC_PROMETHEUS_PID and VC_PROMETHEUS_API (its /api/v1)
#   vc_silent_alerts                      its VitalcasterHostSilent alerts, "host state" a line
#   vc_prometheus_query PROMQL [state]    the query's result as "host=value" lines, sorted;
#                                         with "state", "host/state=value" for a series that
#                                         has a state label

vc_start_prometheus() {
  local dir=$1 job=$2 targets=$3 port
  port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  mkdir -p "$dir/data"
  cat >"$dir/prometheus.yml" <<CONFIG
global:
  scrape_interval: 1s
  evaluation_interval: 1s
rule_files:
  - $VC_SOURCE_DIR/packaging/watch/vitalcaster.rules.yml
scrape_configs:
  - job_name: $job
    static_configs:
      - targets: [$targets]
CONFIG
  /usr/bin/prometheus --config.file="$dir/prometheus.yml" --storage.tsdb.path="$dir/data" \
    --web.listen-address="127.0.0.1:$port" >"$dir/prometheus.log" 2>&1 &
  VC_PROMETHEUS_PID=$!
  VC_PROMETHEUS_API="http://127.0.0.1:$port/api/v1"
}

vc_silent_alerts() {
  /usr/bin/python3 - "$VC_PROMETHEUS_API/alerts" <<'PY'
import json, sys, urllib.request
alerts = json.load(urllib.request.urlopen(sys.argv[1], timeout=2))["data"]["alerts"]
for alert in alerts:
    if alert["labels"]["alertname"] == "VitalcasterHostSilent":
        print(alert["labels"]["host"], alert["state"])
PY
}

vc_prometheus_query() {
  /usr/bin/python3 - "$VC_PROMETHEUS_API/query" "$1" "${2:-}" <<'PY'
import json, sys, urllib.parse, urllib.request
url = sys.argv[1] + "?" + urllib.parse.urlencode({"query": sys.argv[2]})
data = json.load(urllib.request.urlopen(url, timeout=2))["data"]["result"]
lines = []
for item in data:
    labels = item["metric"]
    state = "/" + labels["state"] if sys.argv[3] == "state" and "state" in labels else ""
    lines.append(f'{labels.get("host", "")}{state}={item["value"][1]}')
print("\n".join(sorted(lines)))
PY
}

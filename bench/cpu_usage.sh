#!/usr/bin/env bash
# Runs the process-sweep benchmark several times and prints the medians side by side:
# processor time per process of one sweep by the sampler, the bare /proc loop, ps and psutil.
#   bench/cpu_usage.sh [repetitions]        (after: cmake --build --preset linux)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench="${VC_BUILD_DIR:-$here/../build}/bench/CpuUsage_bench"
repetitions="${1:-5}"
[ -x "$bench" ] || { echo "build first: cmake --build --preset linux --target CpuUsage_bench" >&2; exit 1; }
json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$bench" --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
  --benchmark_format=json --benchmark_out="$json" --benchmark_out_format=json >/dev/null
echo "$(nproc) CPUs, load average $(cut -d' ' -f1-3 /proc/loadavg), median of $repetitions runs"
/usr/bin/python3 - "$json" <<'PY'
import json, sys
rows = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("aggregate_name") == "median"]
print("| extra | processes | sampler µs | bare loop µs | ps µs | psutil µs | sampler/bare | psutil/sampler |")
print("|------:|----------:|-----------:|-------------:|------:|----------:|-------------:|---------------:|")
for b in rows:
    extra = b["name"].split("extra:")[1].split("/")[0]
    print(f"| {extra} | {b['processes']:.0f} | {b['sampler_us']:.1f} | {b['bare_us']:.1f} | "
          f"{b['ps_us']:.1f} | {b['psutil_us']:.1f} | {b['sampler_vs_bare']:.2f} | "
          f"{b['psutil_vs_sampler']:.1f} |")
PY

#!/usr/bin/env bash
# Where the batch run's memory lies when it ends: the resident KB of each part of the process,
# read from /proc/PID/smaps at the exit stop by build/bench/resident_at_exit (ptrace, from
# outside), means of RUNS runs for each case, /bin/true beside them.
#   bench/resident.sh [RUNS]      (default 10; VC_BASELINE_DIR: another build's folder beside)
# The layout of the C library in memory moves with every start (address space layout
# randomization), and the kernel maps file pages in 64 KB blocks around each first touch, so
# single runs spread by some 100 KB; the means are steady to about 15 KB.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10}
build=${VC_BUILD_DIR:-build}
baseline=${VC_BASELINE_DIR:-}
probe=$build/bench/resident_at_exit
[ -x "$probe" ] || { echo "build first: cmake --build --preset linux --target resident_at_exit" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
server=("[Config]" "SyslogServerIp=127.0.0.1" "SyslogServerPort=$port")
everything=("${server[@]}" "BsdFormat=0" "SendCpuPct=1" "SendDiskStats=1" "SendDiskPct=1"
  "SendSpaceAlert=1" "MinFreeSpacePct=10")

cases=()
for side in this ${baseline:+baseline}; do
  program=$build/vitalcaster name="this build"
  [ "$side" = baseline ] && program=$baseline/vitalcaster name=$(basename "$baseline")
  for run in none alive all; do
    mkdir -p "$work/$side-$run"
    cp "$program" "$work/$side-$run/vitalcaster"
    case $run in
      alive) printf '%s\r\n' "${server[@]}" >"$work/$side-$run/vitalcaster.ini" ;;
      all) printf '%s\r\n' "${everything[@]}" >"$work/$side-$run/vitalcaster.ini" ;;
    esac
    cases+=("$name|$run|$work/$side-$run/vitalcaster run")
  done
done
cases+=("/bin/true||/bin/true")

for i in $(seq 1 "$runs"); do
  for c in "${!cases[@]}"; do
    IFS='|' read -r _ _ command <<<"${cases[$c]}"
    # shellcheck disable=SC2086
    "$probe" $command >>"$work/out.$c"
  done
done

echo "Resident KB at exit, means of $runs runs ($(date -u +%Y-%m-%d), load average $(cut -d' ' -f1-3 /proc/loadavg)):"
echo
/usr/bin/python3 - "$work" "${cases[@]}" <<'PY'
import statistics, sys
work, cases = sys.argv[1], sys.argv[2:]
columns = ["program", "libc", "ld.so", "files", "heap", "stack", "anon", "total", "peak", "faults"]
print("| build | run | " + " | ".join(columns) + " |")
print("|-------|-----|" + "|".join("---:" for _ in columns) + "|")
for c, case in enumerate(cases):
    name, run, _ = case.split("|", 2)
    rows = [dict(pair.split("=") for pair in line.split()) for line in open(f"{work}/out.{c}")]
    means = [statistics.mean(int(row.get(k, 0)) for row in rows) for k in columns]
    print(f"| {name} | {run} | " + " | ".join(f"{m:.0f}" for m in means) + " |")
PY

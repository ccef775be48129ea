#!/usr/bin/env bash
# The settings window at rest, on a machine running 580 processes: what keeping it open costs.
#   bench/window_idle.sh [SECONDS]      (default 15; needs the Linux build with its benchmarks)
#
# Two figures, both as processor time per one-second tick and as a share of one core:
#   - the sampler's tick: build/bench/WindowIdle_bench times the platform's sampler called once
#     a second, as the window's timer calls it (median of 20 ticks);
#   - the whole window: the program started without `run` under a private Xvfb (when Xvfb and
#     the GTK module are there), its processor time summed over all its threads for SECONDS,
#     from 2 s after it opened.
# With VC_BASELINE_DIR set to a folder holding another build's vitalcaster, vitalcaster-gtk.so
# and WindowIdle_bench, that build is measured in turns with this one, twice each (A B A B), one
# at a time: two samplers at work in the same second would warm the kernel's process records
# for each other. A figure is then the median of the two turns' ticks (sampler) or their sum
# over both turns (window).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-15}
build=${VC_BUILD_DIR:-build}
baseline=${VC_BASELINE_DIR:-}
target_processes=580

work=$(mktemp -d)
sleepers=()
windows=()
cleanup() {
  local pid
  for pid in "${windows[@]}" "${sleepers[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${windows[@]}" "${sleepers[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ -n "${XVFB_PID:-}" ]; then xvfb_stop; fi
  rm -rf "$work"
}
trap cleanup EXIT
source tests/e2e/lib/window.sh

processes() { find /proc -maxdepth 1 -regex '/proc/[0-9]+' | wc -l; }

# label DIR: "this build" or the baseline's folder name.
label() { if [ "$1" = "$build" ]; then echo "this build"; else basename "$1"; fi; }

# Sleeping processes up to the target, started here and ended on exit.
count=$(processes)
while [ "$count" -lt "$target_processes" ]; do
  sleep infinity &
  sleepers+=($!)
  count=$((count + 1))
done

echo "The settings window at rest, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo
dirs=("$build" ${baseline:+"$baseline"})
turns=(0 ${baseline:+1} 0 ${baseline:+1})
[ -n "$baseline" ] || turns=(0)

echo "Sampler tick (the window's timer, once a second), median of 20 ticks a turn:"
echo
echo "| build | processes | CPU per tick ms | share of a core | target |"
echo "|-------|----------:|----------------:|----------------:|--------|"
for t in "${!turns[@]}"; do
  i=${turns[$t]}
  program=${dirs[$i]}/WindowIdle_bench
  [ "$i" = 0 ] && program=$build/bench/WindowIdle_bench
  [ -x "$program" ] || continue
  "$program" --benchmark_format=json --benchmark_out="$work/tick.$i.$t.json" >/dev/null 2>&1 || true
done
for i in "${!dirs[@]}"; do
  /usr/bin/python3 - "$(label "${dirs[$i]}")" "$work"/tick."$i".*.json <<'PY'
import json, statistics, sys
runs = [json.load(open(f))["benchmarks"][0] for f in sys.argv[2:] if not f.endswith("*.json")]
if not runs:
    print(f"| {sys.argv[1]} | not run: no WindowIdle_bench | | | |")
    sys.exit()
tick = statistics.median(b["tick_ms"] for b in runs)
print(f"| {sys.argv[1]} | {runs[0]['processes']:.0f} | {tick:.2f} | {tick / 10:.2f} % | ≤ 0.30 % |")
PY
done

if ! command -v Xvfb >/dev/null || [ ! -f "$build/vitalcaster-gtk.so" ]; then
  echo
  echo "whole window: skipped (needs Xvfb and $build/vitalcaster-gtk.so)"
  exit 0
fi

xvfb_start
# Nanoseconds on the processor, summed over the process's threads (schedstat's first field); a
# thread may end between the listing and the read.
cpu_ns() { { cat /proc/"$1"/task/*/schedstat 2>/dev/null || true; } | awk '{ s += $1 } END { print s + 0 }'; }
# Each build's window from a folder of its own with no settings file.
for i in "${!dirs[@]}"; do
  mkdir -p "$work/app$i"
  cp "${dirs[$i]}/vitalcaster" "${dirs[$i]}/vitalcaster-gtk.so" "$work/app$i/"
done
declare -A spent
for t in "${!turns[@]}"; do
  i=${turns[$t]}
  env -u WAYLAND_DISPLAY "$work/app$i/vitalcaster" >/dev/null 2>&1 &
  windows=($!)
  for _ in $(seq 1 100); do
    xdotool search --onlyvisible --pid "${windows[0]}" >/dev/null 2>&1 && break
    sleep 0.1
  done
  sleep 2  # the window's start-up settles
  start=$(cpu_ns "${windows[0]}")
  sleep "$seconds"
  spent[$i]=$((${spent[$i]:-0} + $(cpu_ns "${windows[0]}") - start))
  kill "${windows[0]}" 2>/dev/null || true
  wait "${windows[0]}" 2>/dev/null || true
  windows=()
done
echo
echo "Whole window (GTK under Xvfb), processor time over $seconds s a turn:"
echo
echo "| build | processes | CPU per second ms | share of a core | target |"
echo "|-------|----------:|------------------:|----------------:|--------|"
for i in "${!dirs[@]}"; do
  awk -v l="$(label "${dirs[$i]}")" -v p="$(processes)" -v ns="${spent[$i]}" \
    -v s="$((seconds * ${#turns[@]} / ${#dirs[@]}))" 'BEGIN {
    ms = ns / 1e6 / s
    printf "| %s | %d | %.2f | %.2f %% | ≤ 0.30 %% |\n", l, p, ms, ms / 10 }'
done

#!/usr/bin/env bash
# The settings window at rest, on a machine running 580 processes: what keeping it open costs.
#   bench/window_idle.sh [SECONDS]      (default 30; needs the Linux build with its benchmarks)
#
# Two figures, both as processor time per one-second tick and as a share of one core:
#   - the sampler's tick: build/bench/WindowIdle_bench times the platform's sampler called once
#     a second, as the window's timer calls it (median of 20 ticks);
#   - the whole window: the program started without `run` under a private Xvfb (when Xvfb and
#     the GTK module are there), its processor time summed over all its threads for SECONDS.
# With VC_BASELINE_DIR set to a folder holding another build's vitalcaster, vitalcaster-gtk.so
# and WindowIdle_bench, that build is measured beside this one, its window open at the same time.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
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
echo "Sampler tick (the window's timer, once a second), median of 20 ticks, builds side by side:"
echo
echo "| build | processes | CPU per tick ms | share of a core | target |"
echo "|-------|----------:|----------------:|----------------:|--------|"
dirs=("$build" ${baseline:+"$baseline"})
ticks=()
for i in "${!dirs[@]}"; do
  program=${dirs[$i]}/WindowIdle_bench
  [ "$i" = 0 ] && program=$build/bench/WindowIdle_bench
  if [ -x "$program" ]; then
    "$program" --benchmark_format=json --benchmark_out="$work/tick.$i.json" >/dev/null 2>&1 &
    ticks+=($!)
  fi
done
for pid in "${ticks[@]}"; do wait "$pid" || true; done
for i in "${!dirs[@]}"; do
  if [ ! -s "$work/tick.$i.json" ]; then
    echo "| $(label "${dirs[$i]}") | not run: no WindowIdle_bench | | | |"
    continue
  fi
  /usr/bin/python3 - "$work/tick.$i.json" "$(label "${dirs[$i]}")" <<'PY'
import json, sys
b = json.load(open(sys.argv[1]))["benchmarks"][0]
print(f"| {sys.argv[2]} | {b['processes']:.0f} | {b['tick_ms']:.2f} | {b['core_pct']:.2f} % | "
      f"≤ 0.30 % |")
PY
done

if ! command -v Xvfb >/dev/null || [ ! -f "$build/vitalcaster-gtk.so" ]; then
  echo
  echo "whole window: skipped (needs Xvfb and $build/vitalcaster-gtk.so)"
  exit 0
fi

xvfb_start
# Each build's window from a folder of its own with no settings file, both open at once.
for dir in "$build" ${baseline:+"$baseline"}; do
  app="$work/app$((${#windows[@]} + 1))"
  mkdir -p "$app"
  cp "$dir/vitalcaster" "$dir/vitalcaster-gtk.so" "$app/"
  env -u WAYLAND_DISPLAY "$app/vitalcaster" >/dev/null 2>&1 &
  windows+=($!)
done
for pid in "${windows[@]}"; do
  for _ in $(seq 1 100); do
    xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1 && break
    sleep 0.1
  done
done
sleep 2  # the window's start-up settles

# Nanoseconds on the processor, summed over the process's threads (schedstat's first field).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { print s + 0 }'; }
declare -A start
for pid in "${windows[@]}"; do start[$pid]=$(cpu_ns "$pid"); done
processes_seen=$(processes)
sleep "$seconds"
echo
echo "Whole window (GTK under Xvfb), processor time over $seconds s, windows open side by side:"
echo
echo "| build | processes | CPU per second ms | share of a core | target |"
echo "|-------|----------:|------------------:|----------------:|--------|"
i=0
for dir in "$build" ${baseline:+"$baseline"}; do
  pid=${windows[$i]}
  i=$((i + 1))
  spent=$(($(cpu_ns "$pid") - start[$pid]))
  awk -v l="$(label "$dir")" -v p="$processes_seen" -v ns="$spent" -v s="$seconds" 'BEGIN {
    ms = ns / 1e6 / s
    printf "| %s | %d | %.2f | %.2f %% | ≤ 0.30 %% |\n", l, p, ms, ms / 10 }'
done

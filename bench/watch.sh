#!/usr/bin/env bash
# vitalcaster-watch over a simulated fleet of 1,000 hosts with 24 hours of reports each (1,440
# lines per host, one a minute: about 1.4 M lines, 317 MB), side by side with jq doing the same
# extraction, as a user would script it otherwise:
#   status, metrics: the newest report of every host (tail -n 1 of each file, then one jq);
#   html:            every report of the 24 hours (host, time, CPU load, volumes), one jq.
# Wall time: hyperfine's median; peak memory: the median maximum resident set of three runs
# under /usr/bin/time. html runs with --all, so that it draws every host as jq reads every line.
#
# Then the scale table: fleets of 1,000, 100,000 and 1,000,000 hosts with one report each (the
# shape of a flood of spoofed host names), each command under /usr/bin/time (median of three
# runs; one run at 1,000,000), beside jq doing the same status (tail -n 1 of every file).
#
# Between them the floor table: processor time beside bench/watch_floor.c, which does only the
# unavoidable reads, on a day of reports per host and on one report per host (see below).
#   bench/watch.sh [RUNS]      (default 10; needs build/vitalcaster-watch, build/bench/watch_fleet)
#   bench/watch.sh 0           (the floor and scale tables alone)
#   WATCH_SCALE="1000 100000" bench/watch.sh     (other fleet sizes; WATCH_SCALE= skips them)
#   VC_BASELINE_DIR=DIR WATCH_SCALE= bench/watch.sh 0     (the floor table, with another build)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10}
watch=build/vitalcaster-watch
for program in "$watch" build/bench/watch_fleet; do
  [ -x "$program" ] || { echo "not built: $program (make build-linux)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The jq side. The newest line of each file; lines that are no JSON are passed over (fromjson?).
status_jq='fromjson? | [.host, .time, (.report.cpuLoad // "-"), ([.report | to_entries[] | select(.key | startswith("drv_")) | "\(.key[4:]) \(.value)"] | join(" ")), (.report.alert // "")] | @tsv'

if [ "$runs" -gt 0 ]; then
/usr/bin/time -f '%e' -o "$work/generated" build/bench/watch_fleet "$work/log" 1000 1440 60
echo "fleet: $(ls "$work/log" | wc -l) hosts, $(cat "$work/log"/*.log | wc -l) lines," \
  "$(du -sm "$work/log" | cut -f1) MB, generated in $(cat "$work/generated") s"

newest='tail -q -n 1 '"$work"'/log/*.log | jq -R -r'
metrics_jq='fromjson? | (.report.cpuLoad // empty | "vitalcaster_cpu_load_percent{host=\"\(.host)\"} \(sub(",";".") | rtrimstr("%"))"), (.report | to_entries[] | select(.key | startswith("drv_")) | "vitalcaster_volume_free{volume=\"\(.key[4:])\"} \(.value)"), "vitalcaster_low_disk_alert{host=\"\(.host)\"} \(if .report.alert then 1 else 0 end)"'
history_jq='fromjson? | [.host, .time, (.report.cpuLoad // "-"), (.report.drv_C // "-"), (.report.drv_D // "-")] | @tsv'

# measure SHELL RUNS COMMAND: median wall seconds and median peak MB, as "SECONDS MB". SHELL
# "-N" runs the command without a shell; "" through sh (pipes), hyperfine taking the shell's own
# start-up off.
measure() {
  local runs=$2
  hyperfine $1 --warmup 1 --runs "$runs" --export-json "$work/h.json" "$3" >/dev/null 2>&1 ||
    { echo "failed: $3" >&2; return 1; }
  local i
  for i in 1 2 3; do /usr/bin/time -f '%M' -o "$work/rss.$i" sh -c "$3" >/dev/null 2>&1; done
  python3 - "$work/h.json" "$work"/rss.* <<'PY'
import json, statistics, sys
result = json.load(open(sys.argv[1]))["results"][0]
rss = statistics.median(int(open(p).read().split()[-1]) for p in sys.argv[2:]) / 1024
print(f"{result['median']:.3f} {rss:.1f}")
PY
}

row() {  # LABEL WATCH_COMMAND JQ_COMMAND WATCH_RUNS JQ_RUNS
  read -r w_s w_mb < <(measure -N "$4" "$2")
  read -r j_s j_mb < <(measure "" "$5" "$3")
  printf '| %-7s | %8s | %8s | %7s | %7s | %7s |\n' "$1" "$w_s" "$j_s" \
    "$(python3 -c "print(f'{$j_s / $w_s:.1f}x')")" "$w_mb" "$j_mb"
}

echo
echo "Medians on $(nproc) cores ($(date -u +%Y-%m-%d)); status and metrics $runs runs, html 3:"
echo
echo "| command | watch s  | jq s     | jq/watch | watch MB | jq MB   |"
echo "|---------|----------|----------|---------|---------|---------|"
row status "$watch status --dir $work/log" "$newest '$status_jq'" "$runs" "$runs"
row metrics "$watch metrics --dir $work/log" "$newest '$metrics_jq'" "$runs" "$runs"
row html "$watch html --all --dir $work/log --out $work/fleet.html" "jq -R -r '$history_jq' $work/log/*.log" 3 3
rm -rf "$work/log"
fi

# timed RUNS COMMAND: median wall seconds and median peak MB under /usr/bin/time, "SECONDS MB".
# Each call has a folder of its own: `read < <(timed ...)` runs it beside the next one.
timed() {
  local runs=$1 i status figures
  figures=$(mktemp -d "$work/timed.XXXXXX")
  for i in $(seq 1 "$runs"); do
    # check exits with its plugin code: any exit status counts, a missing figure does not.
    status=0
    /usr/bin/time -f '%e %M' -o "$figures/$i" sh -c "$2" </dev/null >/dev/null 2>"$figures/err" || status=$?
    [ -s "$figures/$i" ] || { echo "failed ($status): $2: $(cat "$figures/err")" >&2; return 1; }
  done
  rm "$figures/err"
  python3 - "$figures"/* <<'PY'
import statistics, sys
runs = [open(p).read().split()[-2:] for p in sys.argv[1:]]
print(f"{statistics.median(float(s) for s, _ in runs):.2f} {statistics.median(int(k) for _, k in runs) / 1024:.0f}")
PY
}

# The floor table: each command's processor time (user + system) beside bench/watch_floor.c,
# which does only the reads that no fleet view can skip (its 4 KB from each file's end, and once
# more with the watch's own first read of 1 KB), and beside jq doing status, on a day of
# reports per host (the shape a receiver holds) and on fleets of one report per host. Rounds
# are interleaved (bench/cpu_rounds.py); a ratio is the median of the rounds' own ratios to the
# floor. With VC_BASELINE_DIR naming a folder with another build's vitalcaster-watch, its
# commands run in the same rounds ("before"). A shape with ",rsyslog" has its lines laid out as
# rsyslog files them, the others as syslog-ng does; one with ",noload" has no CPU load in any
# report (watch_fleet's SHAPE words).
#   WATCH_FLOOR="10000x1440 100000x1" bench/watch.sh 0    (shapes HOSTSxREPORTS[,WORDS]; empty skips)
#   WATCH_FLOOR_ROUNDS=10 (rounds per shape; 3 at 1,000,000 hosts, where jq is left out)
floor_shapes=${WATCH_FLOOR-10000x1440 10000x1440,rsyslog 10000x1440,noload 100000x1 1000000x1}
if [ -n "$floor_shapes" ]; then
  cc -O2 -o "$work/watch_floor" bench/watch_floor.c
  echo
  echo "Processor time (user + system) in ms, medians over interleaved rounds; ratios to the floor:"
  echo
  echo "| fleet | command | CPU ms | / floor | peak MB | peak bytes per host |"
  echo "|---|---|---:|---:|---:|---:|"
  for shape in $floor_shapes; do
    layout=""
    [ "${shape#*,}" = "$shape" ] || layout=${shape#*,}
    shape=${shape%%,*}
    hosts=${shape%x*}
    reports=${shape#*x}
    build/bench/watch_fleet "$work/floor" "$hosts" "$reports" 60 $layout
    rounds=${WATCH_FLOOR_ROUNDS:-10}
    {
      printf 'floor\t%s %s\n' "$work/watch_floor" "$work/floor"
      printf 'floor, 1 KB reads\t%s %s 1024\n' "$work/watch_floor" "$work/floor"
      for build in "$watch" ${VC_BASELINE_DIR:+"$VC_BASELINE_DIR/vitalcaster-watch"}; do
        tag=""
        [ "$build" = "$watch" ] || tag=" (before)"
        printf 'status%s\t%s status --dir %s\n' "$tag" "$build" "$work/floor"
        printf 'check%s\t%s check --dir %s\n' "$tag" "$build" "$work/floor"
        printf 'metrics%s\t%s metrics --dir %s --out %s\n' "$tag" "$build" "$work/floor" "$work/floor.prom"
        printf 'html%s\t%s html --dir %s --out %s\n' "$tag" "$build" "$work/floor" "$work/floor.html"
      done
      if [ "$hosts" -lt 1000000 ]; then
        printf 'jq status\tfind %s -name "*.log" -exec tail -q -n 1 {} + | jq -R -r '"'"'%s'"'"'\n' \
          "$work/floor" "$status_jq"
      else
        rounds=${WATCH_FLOOR_ROUNDS:-3}
      fi
    } >"$work/floor.commands"
    python3 bench/cpu_rounds.py "$rounds" floor <"$work/floor.commands" |
      while IFS=$'\t' read -r label ms ratio mb; do
        printf '| %s x %s%s | %s | %s | %sx | %s | %s |\n' "$hosts" "$reports" "${layout:+, $layout}" \
          "$label" "$ms" "$ratio" \
          "$mb" "$(python3 -c "print(round($mb * 1048576 / $hosts))")"
      done
    rm -rf "$work/floor" "$work/floor.prom" "$work/floor.html"
  done
fi

scale=${WATCH_SCALE-1000 100000 1000000}
[ -n "$scale" ] || exit 0
echo
echo "One report per host; seconds and peak MB, median of 3 runs (1 run at 1,000,000 hosts):"
echo
echo "| hosts     | status s | MB   | check s | MB   | metrics s | MB   | html s | MB   | jq status s | MB  |"
echo "|-----------|----------|------|---------|------|-----------|------|--------|------|-------------|-----|"
for hosts in $scale; do
  build/bench/watch_fleet "$work/scale" "$hosts" 1 60
  runs=3
  [ "$hosts" -lt 1000000 ] || runs=1
  cells=""
  for command in "status" "check" "metrics --out $work/fleet.prom" "html --out $work/fleet.html"; do
    read -r s mb < <(timed "$runs" "$watch $command --dir $work/scale")
    cells+=$(printf ' %8s | %4s |' "$s" "$mb")
  done
  # The jq side of status: the newest line of every file (find, since a glob of a million names
  # is too long for one command line).
  read -r s mb < <(timed "$runs" "find $work/scale -name '*.log' -exec tail -q -n 1 {} + | jq -R -r '$status_jq'")
  printf '| %9s |%s %11s | %3s |\n' "$hosts" "$cells" "$s" "$mb"
  rm -rf "$work/scale" "$work/fleet.prom" "$work/fleet.html"
done

#!/usr/bin/env bash
# `vitalcaster-watch html --all` over 1,000 hosts with 24 hours of reports each, opened in
# headless Chromium with no network: the page shows every host, trouble first, and its
# screenshot is written to build/watch-fleet.png (VC_UPDATE_DOCS=1 also puts it in docs/, which
# the README shows). Without --all the page lists only the hosts needing attention and counts
# the others.
set -euo pipefail
: "${VC_SOURCE_DIR:?}" "${VC_BUILD_DIR:?}"
source "$VC_SOURCE_DIR/tests/e2e/lib/failures.sh"
PYTHON=/usr/bin/python3
watch=$VC_BUILD_DIR/vitalcaster-watch
fleet=$VC_BUILD_DIR/bench/watch_fleet
for program in "$watch" "$fleet" /usr/bin/chromium; do
  [ -x "$program" ] || { echo "missing $program (make build-linux, tools/install-deps)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$fleet" "$work/log" 1000 1440 60
"$watch" html --dir "$work/log" --all --out "$work/fleet.html" || fail "html exited with $?"
"$watch" html --dir "$work/log" --out "$work/trouble.html" || fail "html exited with $?"
"$watch" status --dir "$work/log" | tail -n 1 >"$work/summary.txt"

# As root, Chromium needs --no-sandbox; the other flags keep it off the (closed) network.
chromium() {
  timeout 120 /usr/bin/chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$work/profile-$1" --hide-scrollbars --window-size=1400,900 "${@:2}" \
    "file://$work/fleet.html" 2>>"$work/chromium.log"
}
chromium dom --dump-dom >"$work/dom.html" || fail "chromium could not load the page"
chromium shot --screenshot="$VC_BUILD_DIR/watch-fleet.png" >/dev/null || fail "no screenshot"

"$PYTHON" - "$work/dom.html" "$VC_BUILD_DIR/watch-fleet.png" "$(cat "$work/summary.txt")" "$work/trouble.html" <<'PY' || fail "the page as Chromium shows it"
import re, struct, sys
dom, png, summary = open(sys.argv[1]).read(), open(sys.argv[2], "rb").read(), sys.argv[3]
rows = re.findall(r'<tr[^>]*>\s*<td class="host"[^>]*>([^<]+)</td>\s*<td><span class="badge (\w+)">', dom)
states = [state for _, state in rows]
rank = {"SILENT": 0, "LOWDISK": 1, "CPUHIGH": 2, "OK": 3}
problems = []
if len(rows) != 1000:
    problems.append(f"{len(rows)} host rows")
if states != sorted(states, key=rank.get):
    problems.append("hosts in trouble are not first")
counts = {s: states.count(s) for s in rank}
# The same counts as `status` gives: "1000 hosts: 11 silent, 66 low disk, 13 cpu high, 910 ok; ..."
said = dict(zip(["SILENT", "LOWDISK", "CPUHIGH", "OK"], map(int, re.findall(r"(\d+) (?:silent|low disk|cpu high|ok)", summary))))
if counts != said:
    problems.append(f"page {counts}, status {said}")
if dom.count("<polyline") < 900:
    problems.append("CPU sparklines missing")
trouble = open(sys.argv[4]).read()
listed = re.findall(r'<td class="host"[^>]*>([^<]+)</td>', trouble)
if len(listed) != len(rows) - counts["OK"] or f'{counts["OK"]} hosts OK, not listed' not in trouble:
    problems.append(f"without --all: {len(listed)} hosts listed")
if "<script" in dom:
    problems.append("a script in the page")
width, height = struct.unpack(">II", png[16:24])
if png[:8] != b"\x89PNG\r\n\x1a\n" or (width, height) != (1400, 900) or len(png) < 50_000:
    problems.append(f"screenshot {width}x{height}, {len(png)} bytes")
print(f"{len(rows)} hosts on the page: {counts}; screenshot {width}x{height}")
for p in problems:
    print("FAIL:", p, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
if [ "${VC_UPDATE_DOCS:-0}" = 1 ]; then cp "$VC_BUILD_DIR/watch-fleet.png" "$VC_SOURCE_DIR/docs/watch-fleet.png"; fi
finish "the page shows all 1,000 hosts, trouble first; screenshot in $VC_BUILD_DIR/watch-fleet.png"

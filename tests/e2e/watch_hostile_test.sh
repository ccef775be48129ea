#!/usr/bin/env bash
# vitalcaster-watch against what any machine on the network may send. Hostile datagrams go to
# both real receivers (rsyslog and syslog-ng with the shipped configurations): escape and OSC
# sequences in an alert, a line break and markup in host names, bidirectional overrides, host
# names that differ only in bytes that are not UTF-8, a report dated 2099, stopped services
# whose names carry a quote, a backslash, an escape sequence, the plugin's "|" and markup
# (a BSD report's JSON, which both receivers file escaped). Then, over each
# receiver's folder (with a FIFO and a link to it added): `status` prints no control character
# and ends; `check` keeps the plugin's syntax; `metrics` passes `promtool check metrics` and
# node_exporter serves one series per host; `--out` refuses a FIFO; the page, opened in
# headless Chromium, runs no script and keeps its table. The screenshot is written to
# build/watch-hostile.png (VC_UPDATE_DOCS=1 also puts it in docs/, which the README shows).
set -euo pipefail
: "${VC_SOURCE_DIR:?}" "${VC_BUILD_DIR:?}"
source "$VC_SOURCE_DIR/tests/e2e/lib/receivers.sh"
source "$VC_SOURCE_DIR/tests/e2e/lib/failures.sh"
source "$VC_SOURCE_DIR/tests/e2e/lib/node_exporter.sh"
watch=$VC_BUILD_DIR/vitalcaster-watch
for program in "$watch" /usr/bin/chromium /usr/bin/promtool /usr/bin/prometheus-node-exporter; do
  [ -x "$program" ] || { echo "missing $program (make build-linux, tools/install-deps)" >&2; exit 1; }
done

work=$(mktemp -d)
cleanup() {
  vc_stop_receivers
  rm -rf "$work"
}
trap cleanup EXIT

# The datagrams, as Python bytes literals: NOW is replaced by the time of sending.
datagrams=$(cat <<'GRAMS'
[b'<161>1 NOW esc vitalcaster - - [cpustats$123456 cpuLoad="12.35%"] \x1b[2J\x1b[H\x1b]0;owned\x07Low disk space',
 b'<166>Dec 14 08:28:46 nl\nCRITICAL vitalcaster: Host is alive',
 b'<166>1 NOW <script>document.title="owned"</script> vitalcaster - - - Host is alive',
 b'<166>1 NOW <img/src=x/onerror=document.title="owned"> vitalcaster - - - Host is alive',
 b'<166>1 NOW rtl\xe2\x80\xaeevil vitalcaster - - - Host is alive',
 b'<166>1 NOW inv\xff vitalcaster - - - Host is alive',
 b'<166>1 NOW inv\xfe vitalcaster - - - Host is alive',
 b'<166>1 NOW pipe|x=1 vitalcaster - - - Host is alive',
 b'<166>Dec 14 08:28:46 svc01 vitalcaster: {"svc_q\\"b\\\\s\\u001b]0;owned\\u0007|x=1":"stopped","svc_<img src=x onerror=alert(1)>":"stopped"}',
 b'<166>1 2099-01-01T00:00:00.000Z future vitalcaster - - - Host is alive',
 b'<166>1 NOW pc-with-a-very-long-name-that-must-not-push-the-columns-off-the-page-0123456789-0123456789-0123456789 vitalcaster - - [diskstats$123456 drv="C:45.00%" drv="D:12.89%"] Host is alive',
 b'<166>1 NOW ok01 vitalcaster - - [diskstats$123456 drv="C:45.00%" drv="D:12.89%"][cpustats$123456 cpuLoad="12.35%"] Host is alive']
GRAMS
)
send_all() {
  "$PYTHON" - "$1" "$datagrams" <<'PY'
import ast, datetime, socket, sys, time
port, grams = int(sys.argv[1]), ast.literal_eval(sys.argv[2])
sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
for gram in grams:
    now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%S.000Z")
    sock.sendto(gram.replace(b"NOW", now.encode()), ("127.0.0.1", port))
    time.sleep(0.02)
PY
}
count=$("$PYTHON" -c 'import ast, sys; print(len(ast.literal_eval(sys.argv[1])))' "$datagrams")

# inspect NAME LOGDIR: every command over one receiver's folder.
inspect() {
  local name=$1 logs=$2 out=$work/$1
  mkdir -p "$out"
  # A FIFO, and a link to it, among the host files: opening either would wait for a writer.
  mkfifo "$logs/fifo.log"
  ln -s "$logs/fifo.log" "$logs/link.log"
  # A line that is no report after the 2099 report (what an earlier receiver might have filed).
  echo 'Dec 16 09:00:00 future sshd[1]: not a report' >>"$logs/future.log"

  local code=0
  timeout 20 "$watch" status --dir "$logs" --color always --max-skew 5m >"$out/status.txt" || code=$?
  [ "$code" -eq 0 ] || fail "$name: status exited with $code (124: it hung)"
  sed 's/\x1b\[[0-9;]*m//g' "$out/status.txt" >"$out/status-plain.txt"  # only our own colours
  cat "$out/status-plain.txt"
  if LC_ALL=C grep -q $'[\x01-\x08\x0b-\x1f\x7f]' "$out/status-plain.txt"; then
    fail "$name: status printed a control character of a sender"
  fi
  # rsyslog writes control characters as #ooo when it receives them; syslog-ng files them as
  # they came, and the watch shows them escaped.
  grep -Eq 'LOW DISK .*(\\x1b|#033)\[2J(\\x1b|#033)\[H(\\x1b|#033)\]0;owned(\\x07|#007)Low disk space$' \
    "$out/status-plain.txt" || fail "$name: the alert's escape sequences are not shown escaped"
  grep -Eq '^nl(\\x0a|#012)CRITICAL ' "$out/status-plain.txt" ||
    fail "$name: the line break in a host name is not shown escaped"
  grep -q '^rtl\\u202eevil ' "$out/status-plain.txt" || fail "$name: the override is not shown escaped"
  grep -Fq 'services: q"b\\s\x1b]0;owned\x07|x=1 stopped, <img src=x onerror=alert(1)> stopped' \
    "$out/status-plain.txt" || fail "$name: the stopped services' names are not shown escaped"
  grep -Eq '^future +CLOCK SKEW +[0-9]+s +\+[0-9]+d' "$out/status-plain.txt" ||
    fail "$name: the report dated 2099 is not judged by the receiver's clock (CLOCK SKEW)"
  [ "$(wc -l <"$out/status-plain.txt")" -eq $((count + 2)) ] || fail "$name: not one line per host"
  tail -n 1 "$out/status-plain.txt" | grep -q '2 FIFOs, devices or sockets passed over$' ||
    fail "$name: the FIFOs are not counted"

  code=0
  timeout 20 "$watch" check --dir "$logs" >"$out/check.txt" || code=$?
  cat "$out/check.txt"
  [ "$code" -eq 2 ] || fail "$name: check exited with $code, expected 2"
  [ "$(head -n 1 "$out/check.txt" | tr -cd '|' | wc -c)" -eq 1 ] ||
    fail "$name: check's first line has more than one |"
  [ "$(grep -vc '^\(VITALCASTER [A-Z]* - \|CRITICAL: \|WARNING: \|UNKNOWN: \)' "$out/check.txt")" -eq 0 ] ||
    fail "$name: a line of check's output is not one of its own"
  [ "$(sed -n '2,$p' "$out/check.txt" | wc -l)" -eq 3 ] ||
    fail "$name: check should detail the alert, the skewed clock and the stopped services, nothing else"
  grep -Fq 'CRITICAL: svc01 SERVICE DOWN q"b\\s\x1b]0;owned\x07\x7cx\x3d1 stopped' "$out/check.txt" ||
    fail "$name: check does not name the stopped service in its own escapes"

  mkdir -p "$out/textfile"
  timeout 20 "$watch" metrics --dir "$logs" --out "$out/textfile/vitalcaster.prom" ||
    fail "$name: metrics exited with $?"
  promtool check metrics <"$out/textfile/vitalcaster.prom" >"$out/promtool.txt" 2>&1 ||
    fail "$name: promtool check metrics: $(cat "$out/promtool.txt")"
  mkfifo "$out/textfile/fifo.prom"
  code=0
  timeout 20 "$watch" metrics --dir "$logs" --out "$out/textfile/fifo.prom" 2>"$out/fifo.err" || code=$?
  [ "$code" -eq 1 ] && grep -q 'a FIFO, not a regular file; nothing written' "$out/fifo.err" &&
    [ -p "$out/textfile/fifo.prom" ] || fail "$name: --out at a FIFO: exit $code, $(cat "$out/fifo.err")"
  rm "$out/textfile/fifo.prom"
  check_exporter "$name" "$out/textfile"
  grep -Fq 'vitalcaster_service_state{host="svc01",service="q\"b\\\\s\\x1b]0;owned\\x07|x=1",state="stopped"} 1' \
    "$work/$name/scrape.txt" || fail "$name: node_exporter does not serve the stopped service's label"

  timeout 60 "$watch" html --dir "$logs" --all --out "$out/fleet.html" || fail "$name: html exited with $?"
  check_page "$name" "$out"
}

# check_exporter NAME TEXTFILE_DIR: node_exporter's textfile collector serves a series for every
# host (two host names differing only in an invalid byte would be "collected before").
check_exporter() {
  vc_node_exporter_scrape "$2" "$work/$1/scrape.txt" || fail "$1: node_exporter did not answer"
  "$PYTHON" - "$work/$1/scrape.txt" "$count" <<'PY' || fail "$1: node_exporter did not serve every host"
import sys
text, hosts = open(sys.argv[1]).read(), int(sys.argv[2])
states = [l for l in text.splitlines() if l.startswith("vitalcaster_host_state{") and l.endswith("} 1")]
errors = [l for l in text.splitlines() if l.startswith("node_textfile_scrape_error")]
print(f"node_exporter: {len(states)} current host_state series for {hosts} hosts; {errors}")
sys.exit(0 if len(states) == hosts and errors == ["node_textfile_scrape_error 0"] else 1)
PY
}

# check_page NAME DIR: the page in Chromium, with no network: no script ran (the title is the
# page's own), every row has its seven cells, and the screenshot.
check_page() {
  local dir=$2
  chromium() {
    timeout 120 /usr/bin/chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
      --disable-background-networking --disable-component-update --disable-sync \
      --user-data-dir="$dir/profile-$1" --hide-scrollbars --window-size=1400,700 "${@:2}" \
      "file://$dir/fleet.html" 2>>"$dir/chromium.log"
  }
  chromium dom --dump-dom >"$dir/dom.html" || fail "$1: chromium could not load the page"
  chromium shot --screenshot="$dir/page.png" >/dev/null || fail "$1: no screenshot"
  "$PYTHON" - "$dir/dom.html" "$count" <<'PY' || fail "$1: the page as Chromium shows it"
import html.parser, sys
class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.tags, self.title, self.rows, self.cells, self.in_title = [], "", [], None, False
    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        self.in_title = tag == "title"
        if tag == "tr":
            self.cells = 0
        elif tag in ("td", "th") and self.cells is not None:
            self.cells += int(dict(attrs).get("colspan", 1))
    def handle_endtag(self, tag):
        if tag == "tr":
            self.rows.append(self.cells)
            self.cells = None
        self.in_title = False
    def handle_data(self, data):
        if self.in_title:
            self.title += data
page = Page()
page.feed(open(sys.argv[1]).read())
problems = []
if page.title != "Vitalcaster fleet":
    problems.append(f"the title is {page.title!r}: a sender's script ran")
for tag in ("script", "img", "iframe"):
    if tag in page.tags:
        problems.append(f"a <{tag}> element in the page")
if len(page.rows) != int(sys.argv[2]) + 1 or set(page.rows) != {7}:
    problems.append(f"rows and their cells: {page.rows}")
print(f"page: title {page.title!r}, {len(page.rows) - 1} host rows of 7 cells")
for p in problems:
    print("FAIL:", p, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
}

port=$(rsyslog_free_port)
vc_start_rsyslog "$work/rsyslog" "$port"
rm -f "$work/rsyslog/log/vc-probe.log"
send_all "$port"
vc_wait_reports "$work/rsyslog/log" "$count" 15 || fail "rsyslog filed $(vc_report_count "$work/rsyslog/log") of $count"
vc_stop_receivers
echo "== rsyslog"
inspect rsyslog "$work/rsyslog/log"

read -ra syslog_ng <<<"$(vc_syslog_ng_command)"
[ ${#syslog_ng[@]} -gt 0 ] || { echo "syslog-ng is not installed and tools/syslog-ng-local could not unpack it" >&2; exit 77; }
port=$(rsyslog_free_port)
vc_start_syslog_ng "$work/syslog-ng" "$port" "${syslog_ng[@]}"
rm -f "$work/syslog-ng/log/vc-probe.log"
send_all "$port"
vc_wait_reports "$work/syslog-ng/log" "$count" 15 || fail "syslog-ng filed $(vc_report_count "$work/syslog-ng/log") of $count"
vc_stop_receivers
echo "== syslog-ng"
inspect syslog-ng "$work/syslog-ng/log"

cp "$work/syslog-ng/page.png" "$VC_BUILD_DIR/watch-hostile.png" 2>/dev/null || true
if [ "${VC_UPDATE_DOCS:-0}" = 1 ]; then cp "$VC_BUILD_DIR/watch-hostile.png" "$VC_SOURCE_DIR/docs/watch-hostile.png"; fi
finish "through rsyslog and syslog-ng, every sink shows the hostile names and texts as text; screenshot in $VC_BUILD_DIR/watch-hostile.png"

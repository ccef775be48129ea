# vc_node_exporter_scrape TEXTFILE_DIR OUT: prometheus-node-exporter with only its textfile
# collector, over TEXTFILE_DIR on a loopback port, scraped once into OUT (its first answer
# waited for 10 s at most), then stopped. Its own output goes to OUT.log.
vc_node_exporter_scrape() {
  local dir=$1 out=$2 port pid code=0
  port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  /usr/bin/prometheus-node-exporter --collector.disable-defaults --collector.textfile \
    --collector.textfile.directory="$dir" --web.listen-address="127.0.0.1:$port" \
    >"$out.log" 2>&1 &
  pid=$!
  /usr/bin/python3 - "$port" "$out" <<'PY' || code=$?
import sys, time, urllib.request
url, deadline = f"http://127.0.0.1:{sys.argv[1]}/metrics", time.time() + 10
while True:
    try:
        text = urllib.request.urlopen(url, timeout=2).read().decode()
        break
    except OSError:
        if time.time() > deadline:
            sys.exit("node_exporter did not answer within 10 s")
        time.sleep(0.1)
open(sys.argv[2], "w").write(text)
PY
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  return "$code"
}

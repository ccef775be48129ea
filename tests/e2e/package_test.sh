#!/usr/bin/env bash
# The Debian packages, installed on this machine: dpkg -i, a settings file beside
# /opt/vitalcaster/vitalcaster, `vitalcaster run` through /usr/bin as an unprivileged user
# against a private rsyslog on loopback (the receiver configuration of packaging/receivers),
# then dpkg --purge, which must leave nothing behind.
set -euo pipefail
: "${VC_SOURCE_DIR:?}" "${VC_BUILD_DIR:?}" "${VC_BIN:?}"
source "$VC_SOURCE_DIR/tests/e2e/lib/receivers.sh"
source "$VC_SOURCE_DIR/tests/e2e/lib/failures.sh"

if [ "$(id -u)" -ne 0 ]; then
  echo "installing a package needs root" >&2
  exit 77
fi
for package in vitalcaster vitalcaster-gtk; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q installed; then
    echo "$package is already installed on this machine; not replacing it" >&2
    exit 77
  fi
done

work=$(mktemp -d)
installed=()
cleanup() {
  vc_stop_receivers
  rm -f /opt/vitalcaster/vitalcaster.ini
  [ ${#installed[@]} -eq 0 ] || dpkg --purge "${installed[@]}" >/dev/null 2>&1 || true
  rmdir /opt/vitalcaster 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

port=$(rsyslog_free_port)
vc_start_rsyslog "$work/rsyslog" "$port"
write_settings() {
  printf '%s\r\n' "[Config]" "SyslogServerIp=127.0.0.1" "SyslogServerPort=$port" "BsdFormat=0" \
    "SendCpuPct=1" "SendDiskStats=1" "SendDiskPct=1" "SendSpaceAlert=0" "MinFreeSpacePct=10" >"$1"
}
logs="$work/rsyslog/log"
# The install rules alone, staged: the layout the package is made from.
DESTDIR="$work/stage" cmake --install "$VC_BUILD_DIR" >"$work/install.out" 2>&1 ||
  { cat "$work/install.out" >&2; exit 1; }
for path in opt/vitalcaster/vitalcaster opt/vitalcaster/vitalcaster.ini.sample \
  usr/lib/systemd/system/vitalcaster.service usr/lib/systemd/system/vitalcaster.timer; do
  [ -f "$work/stage/$path" ] || { echo "cmake --install put no /$path" >&2; exit 1; }
done
[ "$(readlink "$work/stage/usr/bin/vitalcaster")" = /opt/vitalcaster/vitalcaster ] ||
  { echo "cmake --install made no /usr/bin/vitalcaster link" >&2; exit 1; }

# The installed program is the built one: until the build sends reports, neither can.
mkdir "$work/built"
cp "$VC_BIN" "$work/built/vitalcaster"
write_settings "$work/built/vitalcaster.ini"
"$work/built/vitalcaster" run >"$work/built.out" 2>&1 || true
if ! vc_wait_reports "$logs" 1 15; then
  echo "the built program sends no report yet ($(head -c 200 "$work/built.out")); the package" \
    "cannot be tested before it does" >&2
  exit 77
fi

(cd "$work" && cpack --config "$VC_BUILD_DIR/CPackConfig.cmake" -B "$work/dist") \
  >"$work/cpack.out" 2>&1 || { cat "$work/cpack.out" >&2; exit 1; }
mapfile -t debs < <(find "$work/dist" -maxdepth 1 -name '*.deb' | sort)
[ ${#debs[@]} -gt 0 ] || { echo "cpack made no .deb" >&2; exit 1; }
for deb in "${debs[@]}"; do installed+=("$(dpkg-deb -f "$deb" Package)"); done
dpkg -i "${debs[@]}" >"$work/dpkg.out" 2>&1 || { cat "$work/dpkg.out" >&2; exit 1; }

[ -x /opt/vitalcaster/vitalcaster ] || fail "no /opt/vitalcaster/vitalcaster"
[ "$(readlink /usr/bin/vitalcaster)" = /opt/vitalcaster/vitalcaster ] ||
  fail "/usr/bin/vitalcaster does not link to /opt/vitalcaster/vitalcaster"
if [[ " ${installed[*]} " == *" vitalcaster-gtk "* ]]; then
  [ -f /opt/vitalcaster/vitalcaster-gtk.so ] || fail "vitalcaster-gtk installed no module"
fi

# The installed units, as systemd would load them, with the installed program behind ExecStart.
if command -v systemd-analyze >/dev/null; then
  verify=$(systemd-analyze verify /usr/lib/systemd/system/vitalcaster.service \
    /usr/lib/systemd/system/vitalcaster.timer 2>&1) && [ -z "$verify" ] ||
    fail "the installed units: $verify"
fi

# The settings are found beside the real program, through the link, by a user who is not root
# (as the systemd service runs it), started from an unrelated folder.
write_settings /opt/vitalcaster/vitalcaster.ini
chmod 0644 /opt/vitalcaster/vitalcaster.ini
output=$(cd / && setpriv --reuid=nobody --regid=nogroup --clear-groups /usr/bin/vitalcaster run 2>&1) ||
  fail "vitalcaster run exited with $?"
[ -z "$output" ] || fail "vitalcaster run wrote: $output"
if vc_wait_reports "$logs" 2 15; then
  "$PYTHON" - "$(find "$logs" -name '*.log' ! -name vc-probe.log | head -n 1)" <<'PY' || fail "the installed program's report is not as set"
import json, re, sys
report = json.loads(open(sys.argv[1]).read().splitlines()[1])
print("received:", report["sd"], report["msg"])
values = report["report"]
ok = (report["msg"] == "Host is alive" and re.fullmatch(r"\d+\.\d\d%", values.get("cpuLoad", ""))
      and all(re.fullmatch(r"\d+\.\d\d%", v) for k, v in values.items() if k.startswith("drv_")))
sys.exit(0 if ok else 1)
PY
else
  fail "no report from the installed program reached rsyslog"
fi

dpkg --purge "${installed[@]}" >/dev/null 2>&1 || fail "dpkg --purge failed"
installed=()
for path in /usr/bin/vitalcaster /opt/vitalcaster/vitalcaster /usr/lib/systemd/system/vitalcaster.timer; do
  [ ! -e "$path" ] && [ ! -L "$path" ] || fail "$path is left after the purge"
done
finish "package installed, reported through /usr/bin/vitalcaster as nobody, and purged"

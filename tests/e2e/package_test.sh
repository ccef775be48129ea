#!/usr/bin/env bash
# The Debian packages, checked by lintian and installed on this machine: settings left beside
# the program by an earlier package move into the conffile; a fresh install's settings, edited
# by the administrator, drive `vitalcaster run` through /usr/bin as an unprivileged user against
# a private rsyslog on loopback, and stay as they were across an upgrade to a higher version;
# dpkg --purge then leaves nothing behind.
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
for path in /opt/vitalcaster /etc/opt/vitalcaster; do
  [ ! -e "$path" ] || { echo "$path exists on this machine; not touching it" >&2; exit 77; }
done

readonly opt_settings=/opt/vitalcaster/vitalcaster.ini
readonly etc_dir=/etc/opt/vitalcaster
readonly etc_settings=$etc_dir/vitalcaster.ini
work=$(mktemp -d)
purge_all() {
  dpkg --purge vitalcaster-gtk vitalcaster >"$work/purge.out" 2>&1 </dev/null
}
cleanup() {
  vc_stop_receivers
  if dpkg-query -W -f='${Status}' vitalcaster 2>/dev/null | grep -q 'ok \(installed\|unpacked\|config-files\|half\)'; then
    purge_all || true
  fi
  rm -rf /opt/vitalcaster "$etc_dir"
  rm -rf "$work"
}
trap cleanup EXIT

port=$(rsyslog_free_port)
vc_start_rsyslog "$work/rsyslog" "$port"
logs="$work/rsyslog/log"
write_settings() {
  printf '%s\r\n' "[Config]" "SyslogServerIp=127.0.0.1" "SyslogServerPort=$port" "BsdFormat=0" \
    "SendCpuPct=1" "SendDiskStats=1" "SendDiskPct=1" "SendSpaceAlert=0" "MinFreeSpacePct=10" >"$1"
}
# A batch run as a user who is not root (as the systemd service runs it), from an unrelated
# folder: it prints nothing and its report is the COUNTth that reaches the receiver.
run_reports() {
  local count=$1 output
  output=$(cd / && setpriv --reuid=nobody --regid=nogroup --clear-groups /usr/bin/vitalcaster run 2>&1) ||
    { fail "vitalcaster run exited with $?"; return 1; }
  [ -z "$output" ] || { fail "vitalcaster run wrote: $output"; return 1; }
  vc_wait_reports "$logs" "$count" 15 || { fail "no report from the installed program reached rsyslog"; return 1; }
}
install_debs() {
  dpkg -i "$@" >"$work/dpkg.out" 2>&1 </dev/null || { cat "$work/dpkg.out" >&2; fail "dpkg -i $*"; return 1; }
}
nothing_left() {
  local path
  for path in /usr/bin/vitalcaster /opt/vitalcaster /usr/lib/systemd/system/vitalcaster.timer "$etc_dir"; do
    [ ! -e "$path" ] && [ ! -L "$path" ] || fail "$path is left after the purge ($1)"
  done
}

# The install rules alone, staged: the layout the packages are made from.
DESTDIR="$work/stage" cmake --install "$VC_BUILD_DIR" >"$work/install.out" 2>&1 ||
  { cat "$work/install.out" >&2; exit 1; }
for path in opt/vitalcaster/vitalcaster etc/opt/vitalcaster/vitalcaster.ini \
  usr/lib/systemd/system/vitalcaster.service usr/lib/systemd/system/vitalcaster.timer \
  usr/share/doc/vitalcaster/copyright usr/share/man/man1/vitalcaster.1.gz; do
  [ -f "$work/stage/$path" ] || { echo "cmake --install put no /$path" >&2; exit 1; }
done
for link in usr/bin/vitalcaster:/opt/vitalcaster/vitalcaster \
  opt/vitalcaster/vitalcaster.ini:/etc/opt/vitalcaster/vitalcaster.ini; do
  [ "$(readlink "$work/stage/${link%%:*}")" = "${link#*:}" ] ||
    { echo "cmake --install made no /${link%%:*} link to ${link#*:}" >&2; exit 1; }
done
# Installing again keeps settings that are there.
echo "[Config]" >"$work/stage/etc/opt/vitalcaster/vitalcaster.ini"
DESTDIR="$work/stage" cmake --install "$VC_BUILD_DIR" >"$work/install.out" 2>&1
[ "$(cat "$work/stage/etc/opt/vitalcaster/vitalcaster.ini")" = "[Config]" ] ||
  fail "cmake --install replaced the settings that were there"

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

# The packages, and the same build packaged again under a higher version.
make_debs() {
  (cd "$work" && cpack --config "$VC_BUILD_DIR/CPackConfig.cmake" -B "$work/$1" "${@:2}") \
    >"$work/cpack.out" 2>&1 || { cat "$work/cpack.out" >&2; exit 1; }
}
make_debs dist
make_debs dist-next -R 1.0.99
# The agent's two packages; the receiving side's has a test of its own (watch_package_test.sh).
agent_debs() { find "$1" -maxdepth 1 -name '*.deb' ! -name 'vitalcaster-watch_*' | sort; }
mapfile -t debs < <(agent_debs "$work/dist")
mapfile -t next_debs < <(agent_debs "$work/dist-next")
[ ${#debs[@]} -eq 2 ] && [ ${#next_debs[@]} -eq 2 ] ||
  { echo "cpack made no two .debs: ${debs[*]} / ${next_debs[*]}" >&2; exit 1; }
base_deb=$(find "$work/dist" -maxdepth 1 -name 'vitalcaster_*.deb')
version=$(dpkg-deb -f "$base_deb" Version)
dpkg --compare-versions 1.0.99 gt "$version" || { echo "1.0.99 is not above $version" >&2; exit 1; }

# Lintian: no error and no warning; what is overridden says why in the override file.
lintian --tag-display-limit 0 "${debs[@]}" >"$work/lintian.out" 2>&1 || true
grep -v '^running with root privileges' "$work/lintian.out" >"$work/lintian.tags" || true
[ ! -s "$work/lintian.tags" ] || fail "lintian: $(cat "$work/lintian.tags")"
grep -q 'dir-or-file-in-opt' <(lintian --show-overrides "${debs[@]}" 2>/dev/null) ||
  fail "lintian ran no check of the /opt layout"

# Settings that an earlier package left beside the program become the conffile's contents.
mkdir -p /opt/vitalcaster
write_settings "$opt_settings"
install_debs "$base_deb"
[ "$(readlink "$opt_settings")" = "$etc_settings" ] || fail "$opt_settings is no link to $etc_settings"
cmp -s "$work/built/vitalcaster.ini" "$etc_settings" || fail "the earlier settings were not moved"
purge_all || fail "dpkg --purge after the move: $(cat "$work/purge.out")"
nothing_left "moved settings"

# A fresh install: the default settings, edited by the administrator, drive the run.
install_debs "${debs[@]}"
[ -x /opt/vitalcaster/vitalcaster ] || fail "no /opt/vitalcaster/vitalcaster"
[ "$(readlink /usr/bin/vitalcaster)" = /opt/vitalcaster/vitalcaster ] ||
  fail "/usr/bin/vitalcaster does not link to /opt/vitalcaster/vitalcaster"
[ -f /opt/vitalcaster/vitalcaster-gtk.so ] || fail "vitalcaster-gtk installed no module"
[ "$(dpkg-query -W -f='${Conffiles}' vitalcaster | awk 'NF { print $1 }')" = "$etc_settings" ] ||
  fail "$etc_settings is not the package's conffile"
cmp -s "$VC_SOURCE_DIR/packaging/vitalcaster.ini.sample" "$etc_settings" ||
  fail "the installed settings are not the sample"
[ "$(stat -c %a "$etc_settings")" = 644 ] || fail "$etc_settings is not readable by every user"
# The installed units, as systemd would load them, with the installed program behind ExecStart.
if command -v systemd-analyze >/dev/null; then
  verify=$(systemd-analyze verify /usr/lib/systemd/system/vitalcaster.service \
    /usr/lib/systemd/system/vitalcaster.timer 2>&1) && [ -z "$verify" ] ||
    fail "the installed units: $verify"
fi
sed -i -e "s/^SYSLOGSERVERPORT=.*/SYSLOGSERVERPORT=$port/" -e 's/^BSDFORMAT=0/BSDFORMAT=1/' \
  "$etc_settings"
cp "$etc_settings" "$work/edited.ini"
reports=$(($(vc_report_count "$logs") + 1))
run_reports "$reports" || true

# The higher version keeps the edits, without a question from dpkg (its standard input is
# closed), and the run still follows them.
install_debs "${next_debs[@]}"
[ "$(dpkg-query -W -f='${Version}' vitalcaster)" = 1.0.99 ] || fail "the upgrade did not happen"
cmp -s "$work/edited.ini" "$etc_settings" ||
  fail "the upgrade changed the edited settings: $(diff "$work/edited.ini" "$etc_settings")"
[ "$(readlink "$opt_settings")" = "$etc_settings" ] || fail "the upgrade broke the link"
run_reports $((reports + 1)) || true
"$PYTHON" - "$(find "$logs" -name '*.log' ! -name vc-probe.log | head -n 1)" <<'PY' ||
import json, re, sys
reports = [json.loads(line) for line in open(sys.argv[1])][-2:]
for report in reports:
    print("received:", report["msg"], report["report"])
    values = report["report"]
    ok = (report["sd"] in ("", "-") and report["msg"].lstrip().startswith("{")
          and re.fullmatch(r"\d+\.\d\d%", values.get("cpuLoad", ""))
          and all(re.fullmatch(r"\d+\.\d\d%", v) for k, v in values.items() if k.startswith("drv_")))
    if not ok:
        sys.exit(1)
PY
  fail "the installed program's reports are not in the BSD form with CPU load and volumes"

# Purge: the settings go with the package, and so does what a killed Save left beside them.
: >"$etc_settings.tmp4242-0"
purge_all || fail "dpkg --purge failed: $(cat "$work/purge.out")"
nothing_left "upgrade"

# Removed, its settings folder then deleted by hand: the purge still ends the package.
install_debs "$base_deb"
dpkg --remove vitalcaster >"$work/remove.out" 2>&1 </dev/null || fail "dpkg --remove: $(cat "$work/remove.out")"
rm -rf "$etc_dir"
purge_all || fail "dpkg --purge without the settings folder: $(cat "$work/purge.out")"
[ -z "$(dpkg-query -W -f='${Status}' vitalcaster 2>/dev/null | grep -v not-installed)" ] ||
  fail "vitalcaster is still known to dpkg after the purge"
# What an administrator placed beside the settings (the fleet's CA, the client certificate) is
# not the package's: the purge takes the settings and leaves those, with their folder.
install_debs "$base_deb"
printf 'ca\n' >"$etc_dir/fleet-ca.pem"
printf 'p12\n' >"$etc_dir/client.p12"
purge_all || fail "dpkg --purge with certificates beside the settings: $(cat "$work/purge.out")"
[ ! -e "$etc_settings" ] || fail "the purge left the settings beside the certificates"
[ "$(cat "$etc_dir/fleet-ca.pem" "$etc_dir/client.p12" 2>/dev/null)" = $'ca\np12' ] ||
  fail "the purge took the administrator's certificates from $etc_dir"
rm -rf "$etc_dir"
finish "packages lintian-clean, settings moved, edits kept from $version to 1.0.99, purged (the administrator's certificates kept)"

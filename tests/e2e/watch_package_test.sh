#!/usr/bin/env bash
# The vitalcaster-watch package, installed on this machine: its files where the README says,
# none of them in the agent's packages, the units as systemd loads them, a real logrotate run of
# the shipped configuration over a receiver folder (after which the watch still finds every host
# in HOST.log.1), then dpkg --purge, which must leave nothing behind.
set -euo pipefail
: "${VC_SOURCE_DIR:?}" "${VC_BUILD_DIR:?}"
source "$VC_SOURCE_DIR/tests/e2e/lib/failures.sh"

if [ "$(id -u)" -ne 0 ]; then
  echo "installing a package needs root" >&2
  exit 77
fi
if dpkg-query -W -f='${Status}' vitalcaster-watch 2>/dev/null | grep -q installed; then
  echo "vitalcaster-watch is already installed on this machine; not replacing it" >&2
  exit 77
fi
command -v logrotate >/dev/null || { echo "logrotate is not installed (tools/install-deps)" >&2; exit 1; }

work=$(mktemp -d)
installed=0
cleanup() {
  [ "$installed" -eq 0 ] || dpkg --purge vitalcaster-watch >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$work" && cpack --config "$VC_BUILD_DIR/CPackConfig.cmake" -B "$work/dist") \
  >"$work/cpack.out" 2>&1 || { cat "$work/cpack.out" >&2; exit 1; }
deb=$(find "$work/dist" -maxdepth 1 -name 'vitalcaster-watch_*.deb')
[ -n "$deb" ] || { echo "cpack made no vitalcaster-watch package" >&2; exit 1; }
for other in $(find "$work/dist" -maxdepth 1 -name '*.deb' ! -name 'vitalcaster-watch_*'); do
  if dpkg-deb -c "$other" | grep -Eq 'watch|logrotate|/usr/share/vitalcaster|vitalcaster-certs'; then
    fail "$(basename "$other") holds files of the watch"
  fi
done

dpkg -i "$deb" >"$work/dpkg.out" 2>&1 || { cat "$work/dpkg.out" >&2; exit 1; }
installed=1
for path in /usr/bin/vitalcaster-watch /usr/share/man/man1/vitalcaster-watch.1.gz \
  /usr/bin/vitalcaster-certs /usr/share/man/man1/vitalcaster-certs.1.gz \
  /usr/share/doc/vitalcaster-watch/copyright /etc/logrotate.d/vitalcaster-watch \
  /usr/lib/systemd/system/vitalcaster-watch-metrics.service \
  /usr/lib/systemd/system/vitalcaster-watch-metrics.timer; do
  [ -f "$path" ] || fail "no $path"
done
for conf in rsyslog-vitalcaster.conf syslog-ng-vitalcaster.conf rsyslog-vitalcaster-tls.conf \
  syslog-ng-vitalcaster-tls.conf; do
  cmp -s "/usr/share/vitalcaster-watch/$conf" "$VC_SOURCE_DIR/packaging/receivers/$conf" ||
    fail "/usr/share/vitalcaster-watch/$conf is not the shipped receiver configuration"
done
rules=/usr/share/vitalcaster-watch/vitalcaster.rules.yml
cmp -s "$rules" "$VC_SOURCE_DIR/packaging/watch/vitalcaster.rules.yml" ||
  fail "$rules is not the shipped alert rules"
promtool check rules "$rules" >"$work/rules.out" 2>&1 || fail "promtool check rules: $(cat "$work/rules.out")"
dpkg-query -W -f='${Conffiles}\n' vitalcaster-watch | grep -q '/etc/logrotate.d/vitalcaster-watch' ||
  fail "the logrotate configuration is not a conffile"
/usr/bin/vitalcaster-watch --version | grep -q '^vitalcaster-watch ' || fail "the installed program does not run"
/usr/bin/vitalcaster-certs --help | grep -q '^Usage: vitalcaster-certs' || fail "the installed vitalcaster-certs does not run"
if command -v systemd-analyze >/dev/null; then
  verify=$(systemd-analyze verify /usr/lib/systemd/system/vitalcaster-watch-metrics.service \
    /usr/lib/systemd/system/vitalcaster-watch-metrics.timer 2>&1) && [ -z "$verify" ] ||
    fail "the installed units: $verify"
fi

# The installed rotation, run for real over a folder of its own (a state file of its own, the
# path rewritten): HOST.log becomes HOST.log.1, no empty HOST.log is made, and the watch reads
# the host's newest report from HOST.log.1.
mkdir -p "$work/log"
line='{"time":"2026-12-14T07:28:46.123Z","host":"pc01","severity":"alert","sd":"-","msg":"Low disk space","report":{"alert":"Low disk space"}}'
echo "$line" >"$work/log/pc01.log"
sed "s#/var/log/vitalcaster#$work/log#" /etc/logrotate.d/vitalcaster-watch >"$work/logrotate.conf"
logrotate -f -s "$work/logrotate.state" "$work/logrotate.conf" 2>"$work/logrotate.err" ||
  fail "logrotate: $(cat "$work/logrotate.err")"
[ ! -e "$work/log/pc01.log" ] && [ -f "$work/log/pc01.log.1" ] ||
  fail "after rotation: $(ls "$work/log" | tr '\n' ' ')"
/usr/bin/vitalcaster-watch status --dir "$work/log" --silent-after 1d | grep -Eq '^pc01 +LOW DISK ' ||
  fail "the watch lost pc01 after the rotation"

dpkg --purge vitalcaster-watch >/dev/null 2>&1 || fail "dpkg --purge failed"
installed=0
for path in /usr/bin/vitalcaster-watch /usr/bin/vitalcaster-certs /etc/logrotate.d/vitalcaster-watch \
  /usr/share/vitalcaster-watch; do
  [ ! -e "$path" ] || fail "$path is left after the purge"
done
finish "vitalcaster-watch installed, rotated a receiver folder, and purged"

#!/usr/bin/env bash
# Test pressed again and again against a network share whose server stopped answering: each
# report gives up on the share at its limit, and the query it left behind is waited for by the
# next report instead of being asked again. The process keeps at most one such thread (and on
# Linux one free-space child) for the share, however often Test is pressed. The share is a FUSE
# file system of the test's own, mounted as fuse.sshfs in a mount and PID namespace of its own.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
readonly presses=20

if [ "${1:-}" = --inside ]; then
  source "$here/lib/failures.sh"
  source "$here/lib/fuse_share.sh"
  vc_mount_share "$work/share" "dead@vc-test:/share" silent "$work/share.log" ||
    { fail "the share did not mount: $(cat "$work/share.log")"; finish ""; }
  # The report goes to a port on loopback; only the volumes matter here.
  printf '[Config]\r\nSyslogServerIp=127.0.0.1\r\nSyslogServerPort=9\r\nSendDiskStats=1\r\n' \
    >"$work/prog/report_probe.ini"
  "$work/prog/report_probe" "$presses" 200 | tee "$work/presses.out"
  last=$(tail -n 1 "$work/presses.out")
  [[ $last =~ ^press\ $presses:\ sent,\ threads\ ([0-9]+),\ children\ ([0-9]+)$ ]] ||
    { fail "unexpected last line: $last"; finish ""; }
  # The main thread and the one left waiting on the share; its one statfs child.
  [ "${BASH_REMATCH[1]}" -le 2 ] || fail "threads piled up: ${BASH_REMATCH[1]} after $presses presses"
  [ "${BASH_REMATCH[2]}" -le 1 ] || fail "children piled up: ${BASH_REMATCH[2]} after $presses presses"
  [ "$(grep -c '^statfs$' "$work/share.log")" -eq 1 ] ||
    fail "the share was asked $(grep -c '^statfs$' "$work/share.log") times, not once"
  finish "$presses presses against a dead share: ${BASH_REMATCH[1]} threads, ${BASH_REMATCH[2]} child"
  exit
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: mount namespaces need root" >&2
  exit 77
fi
[ -c /dev/fuse ] || { echo "skipped: no /dev/fuse" >&2; exit 77; }
probe="${VC_BUILD_DIR:?}/tests/report_probe"
[ -x "$probe" ] || { echo "report_probe not built at $probe" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/prog"
cp "$probe" "$work/prog/report_probe"
export work presses
unshare --mount --propagation private --pid --fork --mount-proc bash "$0" --inside

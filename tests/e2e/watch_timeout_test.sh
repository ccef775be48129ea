#!/usr/bin/env bash
# `vitalcaster-watch check -t` against a receiver folder that never answers: a FUSE file system
# of the test's own (a network share whose server hung), mounted in a mount and PID namespace
# of its own. The run is bounded whatever it waits for: at the limit, UNKNOWN and exit 3, with
# the plugin's one line (`timeout` around it ends a run that the limit does not).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" = --inside ]; then
  source "$here/lib/failures.sh"
  source "$here/lib/fuse_share.sh"
  vc_mount_share "$work/share" "dead@vc-test:/log" hung "$work/share.log" ||
    { fail "the share did not mount: $(cat "$work/share.log")"; finish ""; }
  for limit in 1 2; do
    start=$(date +%s%N)
    code=0
    timeout -s KILL 20 "$watch" check -t "$limit" --dir "$work/share" >"$work/out.txt" || code=$?
    took_ms=$((($(date +%s%N) - start) / 1000000))
    echo "check -t $limit: exit $code after ${took_ms} ms: $(cat "$work/out.txt")"
    [ "$code" -eq 3 ] || fail "check -t $limit exited $code, not 3 (UNKNOWN)"
    [ "$(cat "$work/out.txt")" = "VITALCASTER UNKNOWN - no answer within the timeout of ${limit}s (reading $work/share)" ] ||
      fail "check -t $limit printed: $(cat "$work/out.txt")"
    # Not before the limit; the bound on the other side is timeout's 20 s.
    [ "$took_ms" -ge $((limit * 1000)) ] || fail "check -t $limit answered after $took_ms ms, before its limit"
  done
  grep -q '^held' "$work/share.log" || fail "the watch never reached the hung share"
  finish "check -t against a hung receiver folder: UNKNOWN at the limit"
  exit
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: mount namespaces need root" >&2
  exit 77
fi
[ -c /dev/fuse ] || { echo "skipped: no /dev/fuse" >&2; exit 77; }
watch="${VC_BUILD_DIR:?}/vitalcaster-watch"
[ -x "$watch" ] || { echo "vitalcaster-watch not built at $watch" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export work watch
unshare --mount --propagation private --pid --fork --mount-proc bash "$0" --inside

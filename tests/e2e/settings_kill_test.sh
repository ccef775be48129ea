#!/usr/bin/env bash
# Saves killed with SIGKILL at random moments, 200 rounds: the settings file is always one whole
# file (the old one or the new one), and what killed saves leave beside it does not pile up:
# each save first clears what ended saves left, so at most the last killed one's file is there,
# and after one more save none.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/failures.sh"
source "$here/lib/wait.sh"

probe="${VC_BUILD_DIR:?}/tests/settings_probe"
work=$(mktemp -d /tmp/vc-settings-kill.XXXXXX)
saver=""
cleanup() {
  [ -z "$saver" ] || kill -9 "$saver" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cp "$probe" "$work/vitalcaster"
ini="$work/vitalcaster.ini"
# 900 KB (under the 1 MiB limit): a save takes long enough to be killed inside it.
awk 'BEGIN { printf "[Config]\r\n[Padding]\r\n";
             for (i = 0; i < 20000; i++) printf "key%05d=%s\r\n", i, "0123456789abcdef0123456789abcdef" }' \
  >"$ini"
"$work/vitalcaster" save 192.0.2.1 || { echo "FAIL: the first save failed" >&2; exit 1; }
whole() { sed 's/192\.0\.2\.[12]/SERVER/' "$ini"; }
whole >"$work/expected"
temps() { find "$work" -maxdepth 1 -name 'vitalcaster.ini.tmp*' | wc -l; }

rounds=200
killed_mid_save=0
most=0
for round in $(seq 1 "$rounds"); do
  "$work/vitalcaster" loop >"$work/loop.out" 2>/dev/null &
  saver=$!
  # Once it saves (its start-up reads every process's times, slow on a busy machine), killed at
  # a random moment of the saves that follow.
  wait_for 10 grep -q '^saving$' "$work/loop.out" || fail "round $round: the loop did not save"
  sleep "0.0$((RANDOM % 60 + 10))"
  kill -9 "$saver" 2>/dev/null || fail "round $round: the saving loop had ended by itself"
  wait "$saver" 2>/dev/null || true
  saver=""
  whole | cmp -s - "$work/expected" || fail "round $round: the settings file is not one whole file"
  left=$(temps)
  [ "$left" -eq 0 ] || killed_mid_save=$((killed_mid_save + 1))
  [ "$left" -le "$most" ] || most=$left
done
echo "killed inside a save in $killed_mid_save of $rounds rounds; at most $most temporary file(s) beside the settings"
[ "$killed_mid_save" -gt 0 ] || fail "no kill landed inside a save: the rounds proved nothing"
[ "$most" -le 1 ] || fail "temporary files piled up: $most beside the settings after a round"

"$work/vitalcaster" save 192.0.2.2 || fail "the save after the rounds failed"
[ "$(temps)" -eq 0 ] || fail "temporary files left after a whole save: $(ls "$work")"
[ "$("$work/vitalcaster" load)" = 192.0.2.2 ] || fail "the last save cannot be read back"
finish "killed saves: every file whole, no temporary files piling up"

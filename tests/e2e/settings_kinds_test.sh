#!/usr/bin/env bash
# Only a regular file of at most 1 MiB is a settings file. Against a FIFO and a 50 MB file at
# the settings path, the batch run says "Could not load settings" at once, with little memory
# (its time and peak memory are printed), and the settings store's Save (through
# settings_probe) fails and leaves the thing as it was; as root, so does a device behind a link.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/failures.sh"

probe="${VC_BUILD_DIR:?}/tests/settings_probe"
work=$(mktemp -d /tmp/vc-settings-kinds.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/batch" "$work/store"
cp "${VC_BIN:?}" "$work/batch/vitalcaster"
cp "$probe" "$work/store/vitalcaster"

# What is at PATH itself and, for a link, behind it: type, device numbers, size, change time.
describe() { stat -L -c '%F %t:%T %s %Z' "$1"; }

# batch LABEL: the batch run against what is at the settings path
batch() {
  local label=$1 out code=0 measured kb
  out=$(timeout 20 /usr/bin/time -f '%e s %M KB' -o "$work/time" "$work/batch/vitalcaster" run) ||
    code=$?
  measured=$(tail -n 1 "$work/time")
  echo "batch run, $label: $measured"
  [ "$code" = 0 ] || fail "batch run, $label: exit code $code (124: it blocked)"
  [ "$out" = $'Could not load settings\r' ] || fail "batch run, $label: printed '$(printf %q "$out")'"
  # A run that reads nothing needs a few MB; reading the 50 MB file took over 1 GB.
  kb=$(awk '{ print $3 }' <<<"$measured")
  [ -n "$kb" ] && [ "$kb" -lt 32768 ] || fail "batch run, $label: peak memory '$measured'"
}

# save LABEL: Save through the settings store fails at once and changes nothing
save() {
  local label=$1 path=$work/store/vitalcaster.ini before code=0
  before=$(describe "$path")
  timeout 20 "$work/store/vitalcaster" save 192.0.2.9 2>"$work/err" || code=$?
  [ "$code" = 1 ] || fail "Save, $label: exit code $code, expected the failure 1 (124: it blocked)"
  grep -q 'Error saving settings' "$work/err" || fail "Save, $label: no error box"
  [ "$(describe "$path")" = "$before" ] || fail "Save, $label: now $(describe "$path"), was $before"
  [ "$(ls "$work/store" | wc -l)" -le 3 ] || fail "Save, $label: left $(ls "$work/store")"
}

for dir in batch store; do mkfifo "$work/$dir/vitalcaster.ini"; done
batch "FIFO"
save "FIFO"

for dir in batch store; do
  rm "$work/$dir/vitalcaster.ini"
  awk 'BEGIN { printf "[Config]\r\nSyslogServerIp=127.0.0.1\r\n";
               for (i = 0; i < 10000000; i++) printf "k=v\r\n" }' >"$work/$dir/vitalcaster.ini"
done
batch "50 MB file"
save "50 MB file"

if [ "$(id -u)" = 0 ] && mknod "$work/null" c 1 3 2>/dev/null; then
  ln -sf "$work/null" "$work/store/vitalcaster.ini"
  save "device behind a link"
  [ -c "$work/null" ] || fail "the device behind the link is no device any more"
else
  echo "note: not root or no device node possible here; the device case did not run" >&2
fi
finish "settings kinds: FIFO, 50 MB file and device are never loaded or replaced"

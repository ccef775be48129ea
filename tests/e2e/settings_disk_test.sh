#!/usr/bin/env bash
# Settings saves against real file systems that a unit test cannot make: a full tmpfs, one out
# of inodes as well (no temporary file can be made in it, yet the file may be written) and a
# read-only mount (all mounted here, as root), permission bits, a group's file and a folder
# closed to the user as an unprivileged user, and the program path through a symbolic link.
# The Linux test program runs each case; the Windows one runs the mount cases under Wine when
# its build exists.
set -euo pipefail
source "$(dirname "$0")/lib/failures.sh"
source "$(dirname "$0")/lib/wine.sh"

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: mounting a tmpfs needs root" >&2
  exit 77
fi
build=${VC_BUILD_DIR:?}
tests="$build/tests/vitalcaster_tests"
probe="$build/tests/settings_probe"
win_tests="${VC_WIN_BUILD_DIR:-}/tests/vitalcaster_tests.exe"
wine_run="${VC_SOURCE_DIR:?}/tools/wine-run"

base=$(mktemp -d /tmp/vc-settings-disk.XXXXXX)
vc_wine_prefix "$base"
cleanup() {
  vc_wine_stop
  for m in "$base/full" "$base/noinodes" "$base/ro"; do
    mountpoint -q "$m" 2>/dev/null && umount -l "$m"
  done
  rm -rf "$base"
}
trap cleanup EXIT

mkdir -p "$base/full"
if ! mount -t tmpfs -o size=64k vc-probe "$base/full" 2>/dev/null; then
  echo "skipped: mounting a tmpfs is not permitted here (no CAP_SYS_ADMIN?)" >&2
  exit 77
fi
umount "$base/full"

old=$'[Config]\r\nSYSLOGSERVERIP=old\r\nMINFREESPACEPCT=10\r\n'

# Runs the test program with a gtest filter; every selected test must run and pass.
run_cases() {  # name filter command...
  local name=$1 filter=$2
  shift 2
  local out
  if ! out=$("$@" --gtest_filter="$filter" 2>&1); then
    echo "FAIL: $name" >&2
    echo "$out" >&2
    return 1
  fi
  if grep -q "SKIPPED \]" <<<"$out" || ! grep -q "PASSED" <<<"$out"; then
    echo "FAIL: $name was skipped or ran nothing" >&2
    echo "$out" >&2
    return 1
  fi
  echo "ok: $name"
}

prepare_mounts() {
  local i m
  for m in full noinodes ro; do
    umount -l "$base/$m" 2>/dev/null || true
  done
  mkdir -p "$base/full" "$base/noinodes" "$base/ro"
  mount -t tmpfs -o size=64k,mode=0777 vc-full "$base/full"
  printf '%s' "$old" >"$base/full/prog.ini"
  dd if=/dev/zero of="$base/full/filler" bs=4k 2>/dev/null || true  # until ENOSPC
  # Space and inodes used up: empty files until no inode is left (ENOSPC too).
  mount -t tmpfs -o size=64k,nr_inodes=16,mode=0777 vc-noinodes "$base/noinodes"
  printf '%s' "$old" >"$base/noinodes/prog.ini"
  dd if=/dev/zero of="$base/noinodes/filler" bs=4k 2>/dev/null || true
  for ((i = 0; i < 100; i++)); do
    { : >"$base/noinodes/inode$i"; } 2>/dev/null || break
  done
  if [ "$i" -ge 100 ] || : 2>/dev/null >"$base/noinodes/probe"; then
    echo "FAIL: the tmpfs without inodes still takes new files" >&2
    exit 1
  fi
  noinodes_files=$(ls "$base/noinodes" | sort | tr '\n' ' ')
  mount -t tmpfs -o size=64k,mode=0777 vc-ro "$base/ro"
  printf '%s' "$old" >"$base/ro/prog.ini"
  mount -o remount,ro "$base/ro"
}

check_unchanged() {  # name
  for f in "$base/full/prog.ini" "$base/noinodes/prog.ini" "$base/ro/prog.ini"; do
    if ! printf '%s' "$old" | cmp -s - "$f"; then
      echo "FAIL: $1 changed $f: $(head -c 80 "$f" | cat -v)" >&2
      return 1
    fi
  done
  if [ "$(ls "$base/full" | sort | tr '\n' ' ')" != "filler prog.ini " ] ||
    [ "$(ls "$base/noinodes" | sort | tr '\n' ' ')" != "$noinodes_files" ]; then
    echo "FAIL: $1 left files behind: $(ls "$base/full" "$base/noinodes")" >&2
    return 1
  fi
}

prepare_mounts
VC_FULL_DISK_FILE="$base/full/prog.ini" VC_NO_INODES_FILE="$base/noinodes/prog.ini" \
  VC_READONLY_FILE="$base/ro/prog.ini" \
  run_cases "full and read-only file systems (Linux)" 'PreparedDisk.*' "$tests"
check_unchanged "Linux"

if [ -x "$win_tests" ] || [ -f "$win_tests" ]; then
  prepare_mounts
  VC_FULL_DISK_FILE="Z:${base//\//\\}\\full\\prog.ini" \
    VC_NO_INODES_FILE="Z:${base//\//\\}\\noinodes\\prog.ini" \
    VC_READONLY_FILE="Z:${base//\//\\}\\ro\\prog.ini" \
    run_cases "full and read-only file systems (Windows build under Wine)" 'PreparedDisk.*' \
    "$wine_run" "$win_tests"
  check_unchanged "Wine"
else
  echo "note: $win_tests not built; the Wine half did not run" >&2
fi

# Permission bits stop an ordinary user only: run those cases as nobody.
chmod 0755 "$base"
mkdir "$base/nobody"
chown 65534:65534 "$base/nobody"
unprivileged=(setpriv --reuid=65534 --regid=65534 --clear-groups env TMPDIR="$base/nobody")
run_cases "read-only file, unreadable file, read-only folder (unprivileged)" \
  'PosixFiles.*:RealFiles.ReadOnlyFileIsLeftAlone:-PosixFiles.DeviceBehindALinkIsNeverReplaced:PosixFiles.SaveKeepsOwnerGroupAndBits' \
  "${unprivileged[@]}" "$tests"

# An ordinary user's Save through the settings store (settings_probe, copied beside the file
# as the program). user_save DIR SERVER [GROUP]: as nobody, a member of GROUP when given.
user_save() {
  local groups=(--clear-groups)
  [ -z "${3:-}" ] || groups=(--groups="$3")
  setpriv --reuid=65534 --regid=65534 "${groups[@]}" "$1/vitalcaster" save "$2" 2>/dev/null
}
settings_folder() {  # DIR OWNER:GROUP MODE: a folder with the probe and the old settings
  mkdir "$1"
  cp "$probe" "$1/vitalcaster"
  printf '%s' "$old" >"$1/vitalcaster.ini"
  chown "$2" "$1" "$1/vitalcaster.ini"
  chmod "$3" "$1"
}

# A file root:staff 664 in a folder of the group, saved by a member of staff: the new file
# cannot be root's, but it stays the group's with the group's write access.
staff=$(getent group staff | cut -d: -f3)
staff=${staff:-50}
settings_folder "$base/group" "0:$staff" 0775
chmod 0664 "$base/group/vitalcaster.ini"
user_save "$base/group" 192.0.2.7 "$staff" || fail "group's file: Save failed"
[ "$(stat -c '%u:%g %a' "$base/group/vitalcaster.ini")" = "65534:$staff 664" ] ||
  fail "group's file: now $(stat -c '%U:%G %a' "$base/group/vitalcaster.ini"), not nobody:staff 664"
grep -q '=192.0.2.7' "$base/group/vitalcaster.ini" || fail "group's file: not saved"

# A file handed to the user in a folder of root's: no temporary file can be made beside it,
# so it is written in place (the same file, nothing left beside it); read-only, it is left.
settings_folder "$base/closed" 0:0 0755
chown 65534:65534 "$base/closed/vitalcaster.ini"
inode=$(stat -c %i "$base/closed/vitalcaster.ini")
user_save "$base/closed" 192.0.2.8 || fail "writable file in a closed folder: Save failed"
[ "$(stat -c '%i %u %a' "$base/closed/vitalcaster.ini")" = "$inode 65534 644" ] ||
  fail "writable file in a closed folder: now $(stat -c '%i %U %a' "$base/closed/vitalcaster.ini")"
grep -q '=192.0.2.8' "$base/closed/vitalcaster.ini" || fail "writable file in a closed folder: not saved"
[ "$(ls "$base/closed" | wc -l)" = 2 ] || fail "closed folder: left $(ls "$base/closed")"
chmod 0444 "$base/closed/vitalcaster.ini"
before=$(cat "$base/closed/vitalcaster.ini")
! user_save "$base/closed" 192.0.2.9 || fail "read-only file in a closed folder: Save succeeded"
[ "$(cat "$base/closed/vitalcaster.ini")" = "$before" ] || fail "read-only file: changed"
[ "$failures" -eq 0 ] && echo "ok: a group's file and a closed folder (unprivileged Save)"

# A program started through a link still finds its settings beside the real file.
mkdir -p "$base/bin"
ln -s "$tests" "$base/bin/vitalcaster"
run_cases "module path through a symbolic link" 'ModulePath.*' "$base/bin/vitalcaster"
finish "settings disk: all passed"

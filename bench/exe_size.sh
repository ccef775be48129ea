#!/usr/bin/env bash
# The programs' size as shipped (stripped), the Windows exe against its 1 MB ceiling; with
# VC_BASELINE_DIR naming another build's folder, its programs beside them.
set -euo pipefail
cd "$(dirname "$0")/.."
builds=("this build|${VC_BUILD_DIR:-build}|${VC_WIN_BUILD_DIR:-build-win}")
[ -z "${VC_BASELINE_DIR:-}" ] ||
  builds+=("$(basename "$VC_BASELINE_DIR")|$VC_BASELINE_DIR|$VC_BASELINE_DIR")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# stripped_size STRIP FILE: bytes of FILE once stripped, "-" when it is not there.
stripped_size() {
  if [ -f "$2" ] && "$1" -o "$work/stripped" "$2" 2>/dev/null; then
    stat -c %s "$work/stripped"
  else
    echo -
  fi
}

echo "Stripped size in bytes ($(date -u +%Y-%m-%d)):"
echo
echo "| build | vitalcaster (Linux) | vitalcaster.exe (Windows) | ceiling of the exe |"
echo "|-------|--------------------:|--------------------------:|-------------------:|"
for entry in "${builds[@]}"; do
  IFS='|' read -r name linux win <<<"$entry"
  echo "| $name | $(stripped_size strip "$linux/vitalcaster") |" \
    "$(stripped_size x86_64-w64-mingw32-strip "$win/vitalcaster.exe") | 1,048,576 |"
done

#!/usr/bin/env bash
# The Windows settings window (vitalcaster.exe under Wine) under Xvfb, driven with xdotool,
# against a real rsyslog on loopback.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/rsyslog.sh"
source "$here/lib/window.sh"
source "$here/lib/window_scenario.sh"
source "$here/lib/wine.sh"

for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed" >&2; exit 77; }
done
exe="$VC_WIN_BUILD_DIR/vitalcaster.exe"
[ -f "$exe" ] || { echo "skipped: $exe is not built" >&2; exit 77; }
wine_run="$VC_SOURCE_DIR/tools/wine-run"

work=$(mktemp -d)
vc_wine_prefix "$work"
cleanup() { rsyslog_stop; xvfb_stop; vc_wine_stop; rm -rf "$work"; }
trap cleanup EXIT

source "$here/lib/failures.sh"

mkdir -p "$work/app"
cp "$exe" "$work/app/"
rsyslog_start "$work/rsyslog"
xvfb_start

# The program's sampler sees Windows processes only: the load runs inside Wine, in cmd's
# counting loop, one per processor; the captions it gives are printed.
burn="for n in \$(seq 1 $(nproc)); do timeout 10 '$wine_run' cmd /c 'for /L %i in (1,1,999999999) do @rem' & done; wait"
window_save_run "$work/app" -- "$wine_run" "$work/app/vitalcaster.exe"
rm -f "$work/app/vitalcaster.ini"
write_transport_keys "$work/app/vitalcaster.ini"
window_transport_keys_run "$work/app" -- "$wine_run" "$work/app/vitalcaster.exe"
rm -f "$work/app/vitalcaster.ini"
# Wine reports another process's processor times only in part (batch runs of this build beside
# two such loops read 0 to 10 % while the kernel saw 95 % busy; the window's caption peaks at 12
# to 30 %): whether the caption follows a load is checked on Linux (window_gtk_test.sh) and by
# the sampler's tests; here, that it keeps refreshing while the box is open.
FOLLOW_LOAD=no window_test_run "$work/app" "$burn" no -- "$wine_run" "$work/app/vitalcaster.exe"

finish "window (Win32 under Wine): all checks passed"

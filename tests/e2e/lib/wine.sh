# Sourced by end-to-end scripts that run the Windows build under Wine: a prefix of the script's
# own inside its work folder, made by tools/wine-run on first use, so no run leans on (or
# changes) a prefix that an earlier run left in $HOME.
#
#   vc_wine_prefix DIR   exports WINEPREFIX=DIR/wineprefix
#   vc_wine_stop         stops that prefix's Wine server (for the clean-up trap, before the
#                        work folder goes)
#   vc_windows_build     sets win_exe to the Windows build's vitalcaster.exe; 1 when it has not
#                        been built or Wine is not installed

vc_wine_prefix() { export WINEPREFIX="$1/wineprefix"; }

vc_wine_stop() {
  [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ] || return 0
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  /usr/lib/wine/wineserver -w 2>/dev/null || true
}

vc_windows_build() {
  win_exe="${VC_WIN_BUILD_DIR:-}/vitalcaster.exe"
  [ -f "$win_exe" ] && [ -x /usr/lib/wine/wineserver ]
}

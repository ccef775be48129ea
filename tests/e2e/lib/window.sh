# Sourced by the window tests: a private Xvfb and xdotool helpers that drive the settings
# window at the design's coordinates (pixels at 120 dpi), scaled to the window's real size.
#
#   xvfb_start                 starts Xvfb on a free display; exports DISPLAY
#   xvfb_stop
#   window_wait REGEX SECONDS  prints the id of the first window whose name matches
#   window_name ID
#   window_click ID X Y        clicks at design point X,Y of the settings window
#   window_type ID X Y TEXT    replaces the text of the edit box at design point X,Y
#   window_shot ID FILE        writes a PNG of the window

source "$(dirname "${BASH_SOURCE[0]}")/wait.sh"

xvfb_start() {
  local fd_file
  fd_file=$(mktemp)
  Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp >"$fd_file" 2>/dev/null &
  XVFB_PID=$!
  wait_for 5 test -s "$fd_file" || true
  export DISPLAY=":$(head -1 "$fd_file")"
  rm -f "$fd_file"
  [ "$DISPLAY" != ":" ]
}

xvfb_stop() {
  if [ -n "${XVFB_PID:-}" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
  fi
}

window_wait() { wait_for "$2" window_found "$1"; }
# Prints the id of the first visible window whose name matches REGEX; 1 when there is none.
window_found() {
  local id
  id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
  [ -n "$id" ] && echo "$id"
}

window_name() { xdotool getwindowname "$1" 2>/dev/null; }

# Clicks design point X,Y: the window's width over the design's 594 pixels gives the scale.
window_click() {
  local id=$1 width x y
  width=$(xdotool getwindowgeometry --shell "$id" | sed -n 's/^WIDTH=//p')
  x=$(awk -v v="$2" -v w="$width" 'BEGIN { printf "%d", v * w / 594 + 0.5 }')
  y=$(awk -v v="$3" -v w="$width" 'BEGIN { printf "%d", v * w / 594 + 0.5 }')
  # The X server takes the move, the click and later keys in this order, and the toolkit
  # handles them in it; --sync waits until the pointer is there.
  xdotool mousemove --sync --window "$id" "$x" "$y" click 1
}

window_type() {
  window_click "$1" "$2" "$3"
  xdotool key End shift+Home BackSpace
  xdotool type --delay 30 "$4"
}

window_shot() { import -window "$1" "$2"; }

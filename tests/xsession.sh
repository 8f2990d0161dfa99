# An X server of its own for the shell checks and benchmarks that run the
# real game, sourced by them (bash). Needs Xvfb and xdotool.
#
#   xsession_start LOG [WxH]   starts Xvfb on the first free display (the
#                              server picks it: -displayfd), its output in
#                              LOG, and exports DISPLAY; xsession_pid is the
#                              server's, for the caller's clean-up. Returns 1,
#                              LOG shown, if no server came up.
#   xsession_window REGEX      prints the visible window named REGEX, waiting
#                              up to 20 s; nothing if none came.
#   xsession_sweep X Y [ARG]   one pass of the pointer over every cell of the
#                              board of the window at X,Y, column by column
#                              from the bottom up, clicking each (ARG: more of
#                              xdotool's click options, e.g. --delay 5).

# The game's board inside its window, where the design puts it, and its cells.
read -r xsession_board_x xsession_board_y _ _ < <(
  /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/../web/design.py" place zumumain Image5)
xsession_cell=33

xsession_start() {
  local log=$1 size=${2:-1280x800} fifo
  fifo=$(mktemp -u "${TMPDIR:-/tmp}/xsession.XXXXXX")
  mkfifo -m 0600 "$fifo"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -ac -nolisten tcp 3>"$fifo" >"$log" 2>&1 &
  xsession_pid=$!
  local number=""
  # The server writes its display number once it listens; a server that
  # dies first closes the pipe, and the read ends empty.
  read -r -t 20 number <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$number" ]; then
    cat "$log" >&2
    return 1
  fi
  export DISPLAY=:$number
}

xsession_window() {
  timeout 20 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true
}

xsession_sweep() {
  local x=$(($1 + xsession_board_x + xsession_cell / 2)) y=$(($2 + xsession_board_y + xsession_cell / 2))
  local sweep=() c r
  for ((c = 0; c < 25; c++)); do
    for ((r = 13; r >= 0; r--)); do
      sweep+=(mousemove $((x + xsession_cell * c)) $((y + xsession_cell * r)) click ${3:-} 1)
    done
  done
  xdotool "${sweep[@]}"
}

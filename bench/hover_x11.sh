#!/usr/bin/env bash
# CPU the running game spends per pointer movement on a real X display
# (Xvfb), read from /proc before and after a burst of xdotool movements.
#   bash bench/hover_x11.sh [path/to/zumu] [moves]
# Prints three figures: movements within one cell (the common case: nothing
# changes on screen), movements jumping between two groups (highlight and
# size field repaint), and the toolkit's own cost of a movement over the
# window before Start (the game's handler returns at once).
# The board is the same every run: the game is started with time() fixed
# (a small preloaded library), so its clock-seeded deal repeats, and the two
# groups below are a group of 4 and one of 5 on that board.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
game=$(readlink -f "${1:-build/zumu}")
moves=${2:-2000}
scratch=$(mktemp -d)
. "$here/../tests/xsession.sh"
trap 'kill "${xsession_pid:-}" 2>/dev/null; rm -rf "$scratch"' EXIT
xsession_start "$scratch/xvfb.log"
cc -shared -fPIC -O2 -o "$scratch/fixed_time.so" "$here/fixed_time.c"

measure() {  # label start? x1 y1 x2 y2 (board cell coordinates in pixels)
  local label=$1 start=$2
  LD_PRELOAD="$scratch/fixed_time.so" "$game" >/dev/null 2>&1 &
  local pid=$!
  local wid
  wid=$(xdotool search --sync --onlyvisible --pid "$pid" | head -1)
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  [ "$start" = yes ] && xdotool mousemove $((X + 50)) $((Y + 24)) click 1
  sleep 0.3
  local a b
  a=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  for _ in $(seq $((moves / 2))); do
    xdotool mousemove $((X + 8 + $3)) $((Y + 48 + $4)) mousemove $((X + 8 + $5)) $((Y + 48 + $6))
  done
  sleep 0.3
  b=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  echo "$label: $(((b - a) * 1000000 / $(getconf CLK_TCK) / moves)) µs of CPU per movement"
}

measure "within one cell      " yes 12 280 20 280
measure "between two groups   " yes 16 280 49 82
measure "before Start (toolkit)" no 12 280 20 280

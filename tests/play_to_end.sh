#!/usr/bin/env bash
# Plays the game at EXE to its end as an ordinary player, under an X server
# of its own: Start, then the pointer swept over every cell, clicking, until
# no move is left and the game-over dialog has been answered with OK. The
# finished game's record must then be in the player's data folder
# (~/.local/share/zumu/, the player's home being a scratch one), and Quit
# must end the game cleanly.
# Usage: play_to_end.sh EXE
set -euo pipefail
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*"; exit 1; }

. "$here/player.sh"
. "$here/xsession.sh"
trap 'kill "${xsession_pid:-}" "${game:-}" 2>/dev/null || true; rm -rf "$player_dir"' EXIT
xsession_start "$player_dir/xvfb.log" || fail "the X server did not start"
# Where the designs put the controls clicked here (web/design.py).
design() { /usr/bin/python3 "$here/../web/design.py" "$@"; }
read -r start_x start_y < <(design centre zumumain Button1)
read -r quit_x quit_y < <(design centre zumumain Button2)
read -r ok_x ok_y < <(design centre GameOver Button1)

"${as_player[@]}" DISPLAY="$DISPLAY" "$exe" >"$player_dir/game.log" 2>&1 &
game=$!
window=$(xsession_window 'ver\.')
[ -n "$window" ] || fail "the game's window did not appear"
eval "$(xdotool getwindowgeometry --shell "$window")"
wx=$X wy=$Y
xdotool mousemove $((wx + start_x)) $((wy + start_y)) click 1  # Start

record="$player_dir/home/.local/share/zumu/ZumuGameSeiseki.txt"
for _ in $(seq 60); do
  xsession_sweep "$wx" "$wy"
  sleep 0.2
  # The dialog opens over the board, where the sweep may click its OK itself.
  [ -s "$record" ] && break
  dialog=$(xdotool search --onlyvisible --name '^　ＺＵＭＵ を探せ！$' 2>/dev/null | head -1 || true)
  if [ -n "$dialog" ]; then
    eval "$(xdotool getwindowgeometry --shell "$dialog")"
    xdotool mousemove $((X + ok_x)) $((Y + ok_y)) click 1  # OK
    break
  fi
done
for _ in $(seq 50); do [ -s "$record" ] && break; sleep 0.1; done
content=$(cat "$record" 2>/dev/null) || fail "no record in the player's data folder"
[[ $content =~ ^[1-9][0-9]*\.000000$ ]] || fail "the record holds '$content'"
echo "record: $content in ~/.local/share/zumu/"

xdotool mousemove $((wx + quit_x)) $((wy + quit_y)) click 1  # Quit
wait "$game" || { cat "$player_dir/game.log"; fail "the game did not end cleanly after Quit"; }
game=

#!/usr/bin/env bash
# A session that ends while the game-over dialog is open, as at logout: the
# game at EXE is played to its end under an X server of its own, then sent
# SIGTERM with the dialog still on screen. The beaten record must be stored
# (beside the game, which runs from a scratch folder of its own) and the game
# must exit with 0. Says it skipped (exit 77) without Xvfb or xdotool.
# Usage: session_end_check.sh EXE
set -euo pipefail
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*"; exit 1; }
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

scratch=$(mktemp -d)
trap 'kill "${xvfb:-}" "${game:-}" 2>/dev/null || true; rm -rf "$scratch"' EXIT
mkdir "$scratch/game" "$scratch/home"
cp "$exe" "$scratch/game/zumu"
record=$scratch/game/ZumuGameSeiseki.txt
# Where the designs put the controls clicked here (web/design.py).
design() { /usr/bin/python3 "$here/../web/design.py" "$@"; }
read -r start_x start_y < <(design centre zumumain Button1)
read -r board_x board_y _ _ < <(design place zumumain Image5)

# A screen large enough that the dialog, centred on it, clears the board at
# its top left: no click meant for the board can press OK.
Xvfb -displayfd 3 -screen 0 2400x1600x24 -ac -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || fail "the X server did not start"
export DISPLAY=:$(cat "$scratch/display")

# No session bus: without an address libdbus would try to start one through
# the X server, and that attempt leaks at exit (LeakSanitizer reports it after
# a plain Quit too).
# The libraries' own leaks that LeakSanitizer would report are listed, with
# their reasons, in lsan.supp.
env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb HOME="$scratch/home" \
  LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/no-bus" "$scratch/game/zumu" >"$scratch/game.log" 2>&1 &
game=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name 'ver\.' | head -1 || true)
[ -n "$window" ] || fail "the game's window did not appear"
xdotool windowmove --sync "$window" 0 0 || true
eval "$(xdotool getwindowgeometry --shell "$window")"
wx=$X wy=$Y
xdotool mousemove $((wx + start_x)) $((wy + start_y)) click 1  # Start

dialog=
for _ in $(seq 60); do
  sweep=()
  for ((c = 0; c < 25; c++)); do
    for ((r = 13; r >= 0; r--)); do
      sweep+=(mousemove $((wx + board_x + 33 * c + 16)) $((wy + board_y + 33 * r + 16)) click --delay 5 1)
    done
  done
  xdotool "${sweep[@]}"
  sleep 0.2
  dialog=$(xdotool search --onlyvisible --name '^　ＺＵＭＵ を探せ！$' 2>/dev/null | head -1 || true)
  [ -n "$dialog" ] && break
done
[ -n "$dialog" ] || fail "the game did not end"
[ ! -e "$record" ] || fail "the record was stored before the session ended"

kill -TERM "$game"
status=0
wait "$game" || status=$?
game=
[ "$status" -eq 0 ] || { cat "$scratch/game.log"; fail "the game exited with $status after SIGTERM"; }
content=$(cat "$record" 2>/dev/null) || fail "no record beside the game after SIGTERM"
[[ $content =~ ^[1-9][0-9]*\.000000$ ]] || fail "the record holds '$content'"
echo "record after SIGTERM with the dialog open: $content; the game exited with 0"

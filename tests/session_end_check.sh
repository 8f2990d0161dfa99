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
. "$(dirname "$0")/xsession.sh"
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

scratch=$(mktemp -d)
trap 'kill "${xsession_pid:-}" "${game:-}" 2>/dev/null || true; rm -rf "$scratch"' EXIT
mkdir "$scratch/game" "$scratch/home"
cp "$exe" "$scratch/game/zumu"
record=$scratch/game/ZumuGameSeiseki.txt
# Where the designs put the controls clicked here (web/design.py).
design() { /usr/bin/python3 "$here/../web/design.py" "$@"; }
read -r start_x start_y < <(design centre zumumain Button1)

# A screen large enough that the dialog, centred on it, clears the board at
# its top left: no click meant for the board can press OK.
xsession_start "$scratch/xvfb.log" 2400x1600 || fail "the X server did not start"

# No session bus: without an address libdbus would try to start one through
# the X server, and that attempt leaks at exit (LeakSanitizer reports it after
# a plain Quit too).
# The libraries' own leaks that LeakSanitizer would report are listed, with
# their reasons, in lsan.supp.
env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb HOME="$scratch/home" \
  LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/no-bus" "$scratch/game/zumu" >"$scratch/game.log" 2>&1 &
game=$!
window=$(xsession_window 'ver\.')
[ -n "$window" ] || fail "the game's window did not appear"
xdotool windowmove --sync "$window" 0 0 || true
eval "$(xdotool getwindowgeometry --shell "$window")"
wx=$X wy=$Y
xdotool mousemove $((wx + start_x)) $((wy + start_y)) click 1  # Start

dialog=
for _ in $(seq 60); do
  xsession_sweep "$wx" "$wy" "--delay 5"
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
